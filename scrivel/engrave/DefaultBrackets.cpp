/*
 * Keeps the brackets in a list on the conductor's first measure and derives braces from a song's
 * tracks. Adding creates that measure and list on demand, while removing only looks for them. The
 * import step walks the tracks once, closing a run where the sound changes and handing matching
 * runs to AddEngraveBracket.
 */
#include "scrivel/engrave/DefaultBrackets.h"

#include <algorithm>
#include <cctype>

#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/foundation/CreateMissing.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {

CConductorMeasure* FirstMeasure(CUndoManager* undo, CConductor& conductor, bool create) {
    return dynamic_cast<CConductorMeasure*>(
        conductor.GetMeasure(0, undo, create ? CreateMissing::Yes : CreateMissing::No));
}

bool SameSound(const CTrack* a, const CTrack* b) {
    return a->GetOutputDeviceName() == b->GetOutputDeviceName() && a->GetBank() == b->GetBank() &&
           a->GetProgram() == b->GetProgram();
}

}  // namespace

CEngraveBracket* AddEngraveBracket(CUndoManager* undo, CConductor& conductor, CTrack* first, CTrack* last, int kind,
                                   const std::string* name) {
    CEngraveBracketList* list = CEngraveBracketList::GetOrAdd(undo, FirstMeasure(undo, conductor, true), true);
    return list ? list->AddBracket(undo, first, last, kind, name) : nullptr;
}

void RemoveEngraveBracketOfTrack(CUndoManager* undo, CConductor& conductor, CTrack* track) {
    if (CEngraveBracketList* list = CEngraveBracketList::GetOrAdd(undo, FirstMeasure(undo, conductor, false), false))
        list->RemoveBracketOfTrack(undo, track);
}

void CreateBracketsFromTrackNames(CUndoManager* undo, CConductor& conductor, const std::vector<std::string>& words) {
    CSong* song = conductor.GetSong();
    if (!song) return;
    std::vector<CTrack*> tracks;
    POSITION pos = nullptr;
    for (CTrack* t = song->GetFirstTrack(pos, 1); t; t = song->GetNextTrack(pos)) tracks.push_back(t);

    size_t start = 0;
    std::string label;
    // Closes the run from start up to but not including end. A single track gets no brace, and an
    // empty song ends here as well, with both bounds at 0.
    auto close = [&](size_t end) {
        if (end - start < 2) return;
        std::string upper = label;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        // The words must be given in upper case, since only the label is converted. A label
        // shorter than a word does not match it: "OR" fails against "ORGAN".
        const bool matches = std::any_of(words.begin(), words.end(),
                                         [&](const std::string& w) { return upper.compare(0, w.size(), w) == 0; });
        if (matches)
            AddEngraveBracket(undo, conductor, tracks[start], tracks[end - 1], kEngraveBrace,
                              label.empty() ? nullptr : &label);
    };
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (i == 0 || !SameSound(tracks[i - 1], tracks[i])) {
            if (i > 0) close(i);
            start = i;
            label = tracks[i]->GetName();
            continue;
        }
        const std::string& name = tracks[i]->GetName();
        size_t n = 0;
        while (n < label.size() && n < name.size() && label[n] == name[n]) ++n;
        // The label shrinks to what the run has in common: "Organ R" followed by "Organ L" leaves
        // "Organ ", including the space.
        label.resize(n);
    }
    // The last run has no following track to close it.
    close(tracks.size());
}

}  // namespace KE
