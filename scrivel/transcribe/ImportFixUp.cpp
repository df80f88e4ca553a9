/*
 * Looks through a song's sounding tracks in list order and appends suggestions to the caller's
 * list. One pass proposes at most one keyboard move; a second judges each track by its program,
 * its played notes and, for a hand split, a trial transcription. The second pass names a track in
 * at most one suggestion, though the keyboard move may name it too. Entries keep plain pointers,
 * so the tracks must still exist when Describe reads their names.
 */
#include "scrivel/transcribe/ImportFixUp.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/GrandStaffChoice.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {
namespace {

constexpr int kFirstGuitar = 24;
constexpr int kLastGuitar = 31;
// Attacks closer than this count as one chord.
constexpr long kChordWindow = 30;
// A single-note instrument "has chords" when this share (percent) of its attacks are in chords.
constexpr int kChordSharePercent = 10;

// Text beyond 511 characters is cut off. Track names are passed as arguments, never as the
// pattern, so a percent sign in a name is printed as it is; a pattern with one placeholder ignores
// b.
std::string format(const char* pattern, const std::string& a, const std::string& b = {}) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, a.c_str(), b.c_str());
    return buffer;
}

std::vector<std::pair<long, int>> attacks(const CTrack& track) {
    std::vector<std::pair<long, int>> out;
    if (const CEventStream* stream = track.GetEventStream())
        for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext())
            if (e->IsNoteOn()) out.emplace_back(e->GetTick(), static_cast<CEventNoteOn*>(e)->GetPitch());
    return out;
}

// Returns -1 for a track without notes. For an even count it takes the upper of the two middle
// pitches: 48, 50, 60 and 64 give 60.
int medianPitch(const CTrack& track) {
    std::vector<int> pitches;
    for (const auto& a : attacks(track)) pitches.push_back(a.second);
    if (pitches.empty()) return -1;
    std::nth_element(pitches.begin(), pitches.begin() + std::ptrdiff_t(pitches.size() / 2), pitches.end());
    return pitches[pitches.size() / 2];
}

// Counts the attacks that follow the one before by less than the window, so a three-note chord
// adds two. With 20 attacks, two such followers are enough: 200 against 200.
bool hasChords(const CTrack& track) {
    const auto notes = attacks(track);
    if (notes.size() < 2) return false;
    size_t inChords = 0;
    for (size_t i = 1; i < notes.size(); ++i)
        if (notes[i].first - notes[i - 1].first < kChordWindow) ++inChords;
    return inChords * 100 >= notes.size() * kChordSharePercent;
}

// Reads just the last two characters, in either case and whatever stands before them; a trailing
// space makes the name fail the test.
bool namedAsHand(const std::string& name) {
    if (name.size() < 2) return false;
    const char h = char(std::toupper(static_cast<unsigned char>(name[name.size() - 2])));
    const char last = char(std::toupper(static_cast<unsigned char>(name.back())));
    return (h == 'R' || h == 'L') && last == 'H';
}

}  // namespace

bool CImportFixUp::IsGuitarProgram(int program) { return program >= kFirstGuitar && program <= kLastGuitar; }

bool CImportFixUp::IsSingleNoteProgram(int program) {
    // Brass, reeds, pipes and the synth leads: one note at a time.
    return (program >= 56 && program <= 87) || program == 40 || program == 41 || program == 42 || program == 43;
}

// The question flag changes the wording for splitting and reversing hands only; the other kinds
// read the same both ways. A missing track is shown with an empty name.
std::string CImportFixUp::Describe(bool question) const {
    const std::string a = m_track ? m_track->GetName() : std::string();
    const std::string b = m_second ? m_second->GetName() : std::string();
    switch (m_kind) {
    case kSplitHands:
        return question ? format("Track '%s' probably needs to be split into RH and LH staves", a)
                        : format("Splitting RH and LH staves for: '%s' ...", a);
    case kReverseHands:
        return question
                   ? format("Tracks '%s' and '%s' are probably LH and RH staves which order should be reversed", a, b)
                   : format("Reversing RH and LH order of staves: '%s' and '%s'", a, b);
    case kKeyboardToTop:
        return m_second
                   ? format("Tracks '%s' and '%s' are probably keyboard staves that should be moved to the top", a, b)
                   : format("Track '%s' probably should be moved to the top of the staves", a);
    case kGuitarOctave:
        return format("Track '%s' probably is a guitar which notes should be shown an octave higher", a);
    case kSoloInstrument:
        return format("Track '%s' probably is a single-note instrument that should not have chords", a);
    }
    return {};
}

void CImportFixUp::Analyse(const CSong& song, const SSwitches& switches, std::vector<CImportFixUp>& list) {
    if (!song.GetTrackList()) return;
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, false);
    // With silent tracks and the conductor removed, neighbours below means neighbouring sounding
    // tracks, even if others lie between them in the song.
    std::erase_if(tracks, [](CTrack* t) { return !t || t->IsConductor() || !t->HasSoundingEvents(); });
    if (tracks.empty()) return;
    // Keyboard moves first: the other fix-ups act on the staves where they end up.
    if (switches.keyboardToTop && !IsKeyboardTrack(*tracks.front())) {
        // Only the first keyboard track below the top is proposed, together with the next one if
        // that is a keyboard too. For bass, piano, piano, drums the two pianos move as a pair.
        for (size_t i = 1; i < tracks.size(); ++i) {
            if (!IsKeyboardTrack(*tracks[i])) continue;
            CTrack* next = i + 1 < tracks.size() && IsKeyboardTrack(*tracks[i + 1]) ? tracks[i + 1] : nullptr;
            list.emplace_back(kKeyboardToTop, tracks[i], next);
            break;
        }
    }
    CTranscriptionOptions options;
    for (size_t i = 0; i < tracks.size(); ++i) {
        CTrack* t = tracks[i];
        const bool keyboard = IsKeyboardTrack(*t);
        CTrack* next = i + 1 < tracks.size() ? tracks[i + 1] : nullptr;
        if (switches.reverseHands && keyboard && next && IsKeyboardTrack(*next) &&
            next->GetProgram() == t->GetProgram() && medianPitch(*t) >= 0 && medianPitch(*t) < medianPitch(*next)) {
            list.emplace_back(kReverseHands, t, next);
            // Steps over the second track of the pair as well, so neither hand is also proposed
            // for splitting.
            ++i;
            continue;
        }
        if (switches.splitHands && keyboard && !namedAsHand(t->GetName()) && MayShowTwoHands(*t)) {
            // The trial transcription, made with default options, serves only this decision and is
            // then discarded. It comes after the name and range tests so that tracks they rule out
            // are not transcribed.
            std::unique_ptr<CWrittenTrack> written = TranscribeTrackToWritten(*t, options);
            if (written && ShouldSplitHands(*written)) {
                list.emplace_back(kSplitHands, t);
                continue;
            }
        }
        // A guitar that already has a transposition is left alone, so the octave is not proposed
        // on top of it.
        if (switches.guitarOctave && IsGuitarProgram(t->GetProgram()) && t->GetTransposition() == 0 &&
            !t->IsDrumTrack())
            list.emplace_back(kGuitarOctave, t);
        else if (switches.soloInstrument && IsSingleNoteProgram(t->GetProgram()) && hasChords(*t))
            list.emplace_back(kSoloInstrument, t);
    }
}

}  // namespace KE
