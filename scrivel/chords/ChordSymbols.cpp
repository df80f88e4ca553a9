/*
 * Adds, finds, moves and removes the chord symbols attached to the conductor's time slices, and
 * keeps the objects drawn on the page in step with them. Edits pass along the undo manager of the
 * score's song. Range work such as removal, the search for a neighbour and the presence tests
 * starts from NamesIn, which gathers symbols with their locations in song order; moving is built
 * from finding, adding and deleting.
 */
#include "scrivel/chords/ChordSymbols.h"

#include <vector>

#include "scrivel/chords/ChordNameRespelling.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/ChordName.h"

namespace KE {

namespace {

// Null when the score's song object is not a CSong; UndoOf then gives null as well.
CSong* SongOf(CScore& score) { return dynamic_cast<CSong*>(score.GetSongOfScore()); }

CUndoManager* UndoOf(CScore& score) {
    CSong* song = SongOf(score);
    return song ? song->GetActiveUndoManager() : nullptr;
}

// Only the first chord symbol on a slice is seen, so the code here works with one symbol per
// slice.
CEngraveChordName* ChordNameOn(const CTrackMeasureSlice& slice) {
    for (CTrackMeasureSliceEngrave* object : slice.GetAttachedObjects())
        if (object->IsChordName()) return static_cast<CEngraveChordName*>(object);
    return nullptr;
}

// The symbols of the conductor's measures first..last with their locations, in order.
struct SFoundName {
    CLocation at;
    CEngraveChordName* name;
};

// A negative or too large last means the final measure, and a negative first means 0: with 8
// measures, 0 and -1 cover 0..7. A null measure is skipped.
std::vector<SFoundName> NamesIn(CConductor& conductor, int first, int last) {
    std::vector<SFoundName> names;
    const int count = conductor.GetMeasureCount();
    if (last < 0 || last >= count) last = count - 1;
    for (int m = std::max(first, 0); m <= last; ++m) {
        CConductorMeasure* measure = conductor.GetMeasureAt(m);
        for (CTrackMeasureSlice* slice = measure ? measure->GetFirstSlice() : nullptr; slice; slice = slice->GetNext())
            if (CEngraveChordName* name = ChordNameOn(*slice)) names.push_back({CLocation(m, slice->GetValue()), name});
    }
    return names;
}

}  // namespace

CEngraveChordName* CChordSymbols::AddChordName(CScore& score, const CLocation& at, bool spellingFixed) {
    CConductor* conductor = score.GetConductor();
    // A symbol may stand only before the score's current location; a place at or after it is
    // refused.
    if (!conductor || !at.IsValid() || at >= score.GetCurrentLocation()) return nullptr;
    CUndoManager* undo = UndoOf(score);
    CEngraveChordName* name = FindOrAddEngraveChordNameAt(conductor, int(at.m_measure), at.m_slice, undo, 1);
    if (!name) return nullptr;
    // With the flag at 0 the root's spelling stays open for a later respelling; 1 keeps it as
    // written.
    name->SetSpellingFixed(undo, spellingFixed ? 1 : 0);
    // On the page at once when its measure is laid out; the next engraving
    // pass rebuilds it with the rest of the measure.
    if (!name->GetLinkedOndrel() && score.FindSystemOfMeasure(at.m_measure)) {
        auto* drawn = new CChordName(undo, &score, conductor, at.m_measure, at.m_slice, name);
        score.SelectObjectIfAllowed(drawn);
    }
    return name;
}

CEngraveChordName* CChordSymbols::FindChordName(CConductor& conductor, const CLocation& at) {
    // The final 0 asks for a search only, so no undo manager is needed.
    return FindOrAddEngraveChordNameAt(&conductor, int(at.m_measure), at.m_slice, nullptr, 0);
}

bool CChordSymbols::MoveTo(CScore& score, CEngraveChordName& name, const CLocation& target, std::string& message) {
    CConductor* conductor = score.GetConductor();
    CEngraveChordName* moved = nullptr;
    // An occupied target refuses the move, which also covers moving a symbol onto its own place.
    if (conductor && !FindChordName(*conductor, target)) {
        // The selection is cleared before adding, because AddChordName may select the newly drawn
        // symbol.
        score.ClearSelection(false);
        moved = AddChordName(score, target, true);
    }
    if (!moved) {
        message = "Cannot move chord to " + target.Format(true);
        return false;
    }
    CUndoManager* undo = UndoOf(score);
    // The text must be copied before name is deleted. The new symbol was added with its spelling
    // fixed, so the root keeps the spelling it had.
    moved->SetText(undo, name.GetTextValue());
    // The drawn object is reached through the symbol's link, so it goes before the symbol does.
    if (COndrel* drawn = name.GetLinkedOndrel()) score.DeleteDrawnObject(drawn);
    name.Delete(undo, 1);
    return true;
}

// Returns the nearest symbol strictly after at, or strictly before it when backward, so the symbol
// at the starting place is not found again. A target limits the search: if the next symbol lies
// beyond it, the target's place is used instead. For example, going forward from measure 5 with a
// target in measure 6 and the next symbol in measure 8, a symbol is added in measure 6 if create
// is set; otherwise the result is null.
CEngraveChordName* CChordSymbols::FindAdjacentChordName(CScore& score, const CLocation& at, bool backward, bool create,
                                                        const CLocation* target) {
    CConductor* conductor = score.GetConductor();
    CScorePage* page = conductor ? score.FindPageOfMeasure(at.m_measure) : nullptr;
    if (!page) return nullptr;
    const auto atTarget = [&]() { return create && target ? AddChordName(score, *target, false) : nullptr; };
    // This page and the next (or previous) one, at most.
    LONG first = page->GetFirstMeasure(), last = page->GetLastMeasure();
    const LONG index = page->GetPageIndex();
    // Only one end of the range moves: backward from page 3, it runs from the first measure of
    // page 2 to the last of page 3.
    if (CScorePage* other = score.GetPage(backward ? index - 1 : index + 1)) {
        if (backward)
            first = other->GetFirstMeasure();
        else
            last = other->GetLastMeasure();
    }
    std::vector<SFoundName> names = NamesIn(*conductor, int(first), int(last));
    if (!backward) {
        for (const SFoundName& found : names) {
            if (found.at <= at) continue;
            if (target && found.at >= *target) return atTarget();
            return found.name;
        }
        // With no later symbol found, the target is used only if its measure lies within the pages
        // searched.
        if (target && last >= target->m_measure) return atTarget();
    } else {
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            if (it->at >= at) continue;
            if (target && it->at < *target) return atTarget();
            return it->name;
        }
    }
    return nullptr;
}

void CChordSymbols::RemoveChordNames(CScore& score, int first, int last) {
    CConductor* conductor = score.GetConductor();
    if (!conductor) return;
    CUndoManager* undo = UndoOf(score);
    // The symbols are gathered before the first deletion, so deleting does not disturb the walk
    // over slices and their attached objects.
    for (const SFoundName& found : NamesIn(*conductor, first, last)) {
        if (COndrel* drawn = found.name->GetLinkedOndrel()) score.DeleteDrawnObject(drawn);
        found.name->Delete(undo, 1);
    }
}

void CChordSymbols::SetChordNameDisplayOptions(CSong& song, const CChordNameDisplayOptions& options) {
    // The options must be stored first, since Refresh is told to use the song's own.
    song.SetChordNameDisplayOptions(options.ToStored());
    CChordNameRespelling::Refresh(song, song.GetActiveUndoManager(), 0, -1, true, nullptr);
}

bool CChordSymbols::HasChordNames(CConductor& conductor) { return !NamesIn(conductor, 0, -1).empty(); }

// The range includes from but not to, and an empty or reversed one gives false. NamesIn returns
// whole measures, so each location is compared too: with to at the start of measure 4, a symbol
// standing exactly there does not count.
bool CChordSymbols::HasChordNamesInRange(CConductor& conductor, const CLocation& from, const CLocation& to) {
    if (!(from < to)) return false;
    for (const SFoundName& found : NamesIn(conductor, int(from.m_measure), int(to.m_measure)))
        if (!(found.at < from) && found.at < to) return true;
    return false;
}

}  // namespace KE
