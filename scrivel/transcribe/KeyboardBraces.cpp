#include "scrivel/transcribe/KeyboardBraces.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "scrivel/engrave/DefaultBrackets.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {

// Middle C and the pitches around it that bound the two clefs' ranges.
constexpr int kLowestTrebleMedian = 55;  // G3
constexpr int kHighestBassMedian = 62;   // D4
constexpr int kLeastHandDistance = 7;    // a fifth between the hands' medians

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool isSeparator(char c) { return c == ' ' || c == '-' || c == '_' || c == ':' || c == '(' || c == ')' || c == '.'; }

std::string trimEnd(std::string s) {
    while (!s.empty() && isSeparator(s.back())) {
        // A parenthesis that closes one of the name's own stays: "Pad 3 (polysynth)".
        if (s.back() == ')' && std::count(s.begin(), s.end(), '(') >= std::count(s.begin(), s.end(), ')')) break;
        s.pop_back();
    }
    return s;
}

struct SHandWord {
    const char* word;
    EHand hand;
};

// The words a name may end in to say its hand.
constexpr SHandWord kHandWords[] = {
    {"right hand", EHand::Right}, {"left hand", EHand::Left}, {"r.h.", EHand::Right},  {"l.h.", EHand::Left},
    {"r.h", EHand::Right},        {"l.h", EHand::Left},       {"right", EHand::Right}, {"left", EHand::Left},
    {"rh", EHand::Right},         {"lh", EHand::Left},
};

// The hand word the name ends in, as a word of its own, and where it starts.
EHand findHand(const std::string& name, size_t& start) {
    const std::string s = lower(name);
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == ')')) --end;
    for (const SHandWord& w : kHandWords) {
        const size_t n = std::char_traits<char>::length(w.word);
        if (n > end || s.compare(end - n, n, w.word) != 0) continue;
        if (end - n > 0 && !isSeparator(s[end - n - 1])) continue;
        start = end - n;
        return w.hand;
    }
    return EHand::None;
}

bool saysPiano(const std::string& name) {
    const std::string s = lower(name);
    return s.find("piano") != std::string::npos || s.find("pno") != std::string::npos ||
           s.find("klavier") != std::string::npos;
}

bool isPianoProgram(int program) { return program >= 0 && program <= 7; }

std::string gmName(int program, bool abbreviated) {
    std::string name, abbreviation;
    if (!GetGMProgramNames(program, name, abbreviation)) return {};
    return abbreviated ? abbreviation : name;
}

// A name the import gave from the program says nothing of its own.
bool namedForProgram(const CTrack& track) {
    return track.GetName().empty() || track.GetName() == gmName(track.GetProgram(), false);
}

bool saysPianoTrack(const CTrack& track) {
    if (saysPiano(track.GetName()) || HandOfName(track.GetName()) != EHand::None) return true;
    return isPianoProgram(track.GetProgram()) && namedForProgram(track);
}

// -1 for a track without notes.
int medianPitch(const CTrack& track) {
    std::vector<int> pitches;
    if (const CEventStream* stream = track.GetEventStream())
        for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext())
            if (e->IsNoteOn()) pitches.push_back(static_cast<CEventNoteOn*>(e)->GetPitch());
    if (pitches.empty()) return -1;
    std::nth_element(pitches.begin(), pitches.begin() + long(pitches.size() / 2), pitches.end());
    return pitches[pitches.size() / 2];
}

bool mayBePianoHand(const CTrack& track) {
    return !track.IsConductor() && track.GetMidiChannel() != kDrumChannel && track.HasSoundingEvents() &&
           saysPianoTrack(track);
}

// The group's long and short name: what the two names share once their
// hands are gone; else the instrument the sound names ("Piano" for every
// piano sound, which is what a reader looks for).
std::pair<std::string, std::string> groupNames(const CTrack& right, const CTrack& left) {
    const int program = right.GetProgram();
    const std::string name = NameWithoutHand(right.GetName());
    if (!name.empty() && name == NameWithoutHand(left.GetName())) {
        std::string shortName = NameWithoutHand(right.GetShortName());
        if (shortName.empty() || shortName != NameWithoutHand(left.GetShortName()))
            shortName = name == gmName(program, false) ? gmName(program, true) : name;
        return {name, shortName};
    }
    const std::string sound = isPianoProgram(program) ? gmName(program, false) : std::string();
    if (sound.empty() || saysPiano(sound)) return {"Piano", "Pno"};
    return {sound, gmName(program, true)};
}

// How surely two neighbouring tracks are one piano's hands, compared where
// a track could pair with the one above or the one below it: hands that say
// so first, then one instrument's name on both, then names that say piano
// (a track named only for its sound may be any line played with that sound),
// then the lower pair, since the left hand is the piano's lowest part.
struct SPairFit {
    int namedHands = 0;
    int sharedName = 0;
    int pianoNames = 0;
    int lowerDepth = 0;

    auto Key() const { return std::tie(namedHands, sharedName, pianoNames, lowerDepth); }
};

SPairFit pairFit(const CTrack& upper, const CTrack& lower) {
    SPairFit fit;
    fit.namedHands = HandOfName(upper.GetName()) == EHand::Right && HandOfName(lower.GetName()) == EHand::Left;
    const std::string name = NameWithoutHand(upper.GetName());
    fit.sharedName = !name.empty() && name == NameWithoutHand(lower.GetName()) && !namedForProgram(upper);
    const auto ownPianoName = [](const CTrack& t) { return saysPiano(t.GetName()) && !namedForProgram(t); };
    fit.pianoNames = int(ownPianoName(upper)) + int(ownPianoName(lower));
    fit.lowerDepth = -medianPitch(lower);
    return fit;
}

// The two-track pianos among the shown tracks: of two candidate pairs that
// share a track the better fitting one wins.
std::vector<std::pair<CTrack*, CTrack*>> twoTrackPianos(const std::vector<CTrack*>& shown) {
    std::vector<std::pair<size_t, SPairFit>> candidates;
    for (size_t i = 0; i + 1 < shown.size(); ++i)
        if (IsTwoTrackPiano(*shown[i], *shown[i + 1])) candidates.emplace_back(i, pairFit(*shown[i], *shown[i + 1]));
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second.Key() > b.second.Key(); });
    std::vector<bool> taken(shown.size(), false);
    std::vector<size_t> chosen;
    for (const auto& [i, fit] : candidates) {
        if (taken[i] || taken[i + 1]) continue;
        taken[i] = taken[i + 1] = true;
        chosen.push_back(i);
    }
    std::sort(chosen.begin(), chosen.end());
    std::vector<std::pair<CTrack*, CTrack*>> pairs;
    for (size_t i : chosen) pairs.emplace_back(shown[i], shown[i + 1]);
    return pairs;
}

bool inGroup(const CStaffArrangement* part, const CEngraveBracketList* list, const CTrack* track) {
    if (!list) return false;
    for (const CEngraveBracket* b : list->GetBrackets()) {
        if (b->GetFirstTrack() == track || b->GetLastTrack() == track) return true;
        if (part && b->GetFirstTrack() && b->GetLastTrack() &&
            part->IsTrackBetween(track, b->GetFirstTrack(), b->GetLastTrack()))
            return true;
    }
    return false;
}

}  // namespace

EHand HandOfName(const std::string& name) {
    size_t start = 0;
    return findHand(name, start);
}

std::string NameWithoutHand(const std::string& name) {
    size_t start = 0;
    if (findHand(name, start) == EHand::None) return trimEnd(name);
    return trimEnd(name.substr(0, start));
}

bool IsTwoTrackPiano(const CTrack& upper, const CTrack& lower) {
    if (!mayBePianoHand(upper) || !mayBePianoHand(lower)) return false;
    const EHand up = HandOfName(upper.GetName()), down = HandOfName(lower.GetName());
    if (up == EHand::Left || down == EHand::Right) return false;
    const bool namedHands = up == EHand::Right && down == EHand::Left;
    if (!namedHands && upper.GetProgram() != lower.GetProgram()) return false;
    // Hands that say so are a piano's however far they cross: a left hand
    // may run up above the right one's chord.
    if (namedHands) return true;
    const int high = medianPitch(upper), low = medianPitch(lower);
    return low >= 0 && high >= kLowestTrebleMedian && low <= kHighestBassMedian && high - low >= kLeastHandDistance;
}

void AddKeyboardBraces(CSong& song, CUndoManager* undo, const std::vector<std::pair<CTrack*, CTrack*>>& splitPairs) {
    CConductor* conductor = song.GetConductor();
    if (!conductor) return;
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    std::vector<std::pair<CTrack*, CTrack*>> pairs = splitPairs;
    if (part) {
        std::vector<CTrack*> shown;
        part->CollectStaffTracks(shown, true, true);
        for (const auto& pair : twoTrackPianos(shown)) pairs.push_back(pair);
    }
    for (const auto& [right, left] : pairs) {
        const CConductorMeasure* first = conductor->GetMeasureAt(0);
        const auto* list = first ? dynamic_cast<const CEngraveBracketList*>(first->GetBracketList()) : nullptr;
        if (!right || !left || inGroup(part, list, right) || inGroup(part, list, left)) continue;
        const auto [name, shortName] = groupNames(*right, *left);
        if (CEngraveBracket* brace = AddEngraveBracket(undo, *conductor, right, left, kEngraveBrace, &name))
            brace->SetGroupNames(undo, name, shortName);
    }
}

}  // namespace KE
