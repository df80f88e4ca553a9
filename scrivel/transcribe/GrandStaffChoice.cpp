#include "scrivel/transcribe/GrandStaffChoice.h"

#include <algorithm>
#include <vector>

#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/ClefChooser.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/OctaveLineChooser.h"
#include "scrivel/transcribe/StaffReach.h"
#include "scrivel/transcribe/WrittenSegment.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

// G3 and G4: a staff holding both hands reaches below the one and above the other.
constexpr int kSplitLowReach = 55;
constexpr int kSplitHighReach = 67;
constexpr int kSplitSpan = 24;
// Beyond these even "15ma" over a treble staff, or "8va bassa" under a bass
// staff, leaves a note far off: a second staff brings it no nearer.
constexpr int kHighestNearUnderALine = kFourLinesAboveTreble + 2 * kOctave - 1;
constexpr int kLowestNearUnderALine = kFourLinesBelowBass - kOctave + 1;
// A few stray notes far off the staff are not worth a second one; one in a
// hundred is more than a reader accepts.
constexpr int kFewestFarOffNotes = 8;
constexpr std::size_t kNotesPerFarOffNote = 100;
// An octave and a fifth: more than one hand spans in a beat.
constexpr int kWideBeatSpan = 19;
constexpr int kBeatTicks = 480;
// Wide chords, or wide beats, in more than this share (percent) make a part two-handed.
constexpr int kWidePercent = 4;

struct SShiftedSpan {
    std::int64_t start;
    std::int64_t end;
    int shift;
};

int lineShift(int kind) {
    switch (kind) {
    case kOctaveLine8va:
        return -kOctave;
    case kOctaveLine15ma:
        return -2 * kOctave;
    case kOctaveLine8vb:
        return kOctave;
    default:
        return 0;
    }
}

// Whether a note, as the staff shows it (octave lines and octave clefs
// applied), stands four ledger lines or more off a treble or bass staff.
bool farOff(int clef, int shown) {
    switch (clef) {
    case kClefTreble8va:
        shown -= kOctave;
        [[fallthrough]];
    case kClefTreble:
        return shown >= kFourLinesAboveTreble || shown <= kFourLinesBelowTreble;
    case kClefTreble8vb:
        shown += kOctave;
        return shown >= kFourLinesAboveTreble || shown <= kFourLinesBelowTreble;
    case kClefBass:
        return shown >= kFourLinesAboveBass || shown <= kFourLinesBelowBass;
    default:
        return false;
    }
}

// Whether the piece shows a note head of its own: struck there, or held
// into the measure and written again at its start. A bass held for bars
// under chords stands off the staff in every one of them.
bool GrandStaffWrittenHere(const CWrittenSlice& slice, const CWrittenSegment& piece) {
    return !piece.IsTied() || slice.GetTick() == 0;
}

}  // namespace

bool MayShowTwoHands(const CTrack& track) {
    // ShouldSplitHands asks for notes this far apart, in one chord or one beat.
    constexpr int kNarrowestSplit = std::min(kSplitSpan, kWideBeatSpan);
    const CEventStream* stream = track.GetEventStream();
    if (!stream) return false;
    int low = 128, high = -1;
    for (const CMidiEvent* e = stream->GetHead(); e; e = e->GetNext()) {
        if (!e->IsNoteOn()) continue;
        const int pitch = static_cast<const CEventNoteOn*>(e)->GetPitch();
        low = std::min(low, pitch);
        high = std::max(high, pitch);
        if (high - low >= kNarrowestSplit) return true;
    }
    return false;
}

bool IsOneStaffProgram(int program) {
    // Not the sections (strings, brass, synth brass): they play chords.
    return (program >= 32 && program <= 43) || (program >= 52 && program <= 54) || (program >= 56 && program <= 60) ||
           (program >= 64 && program <= 87) || (program >= 109 && program <= 111);
}

int CountFarOffNotes(const CWrittenTrack& written, int writtenShift) {
    std::vector<SShiftedSpan> lines;
    for (int i = 0; i < written.GetMeasureCount(); ++i) {
        const CWrittenMeasure& m = *written.GetMeasure(i);
        for (const CWrittenMeasure::SOctaveLine& l : m.octaveLines) {
            const std::int64_t start = std::int64_t(m.GetStartTick()) + l.tick;
            lines.push_back({start, start + l.length, lineShift(l.kind)});
        }
    }
    int far = 0;
    for (int i = 0; i < written.GetMeasureCount(); ++i) {
        const CWrittenMeasure& m = *written.GetMeasure(i);
        for (const auto& s : m.GetSlices()) {
            const std::int64_t tick = std::int64_t(m.GetStartTick()) + s->GetTick();
            int shift = writtenShift;
            for (const SShiftedSpan& l : lines)
                if (l.start <= tick && tick < l.end) shift += l.shift;
            const int clef = ClefAt(m, s->GetTick());
            for (const CWrittenSegment* p : s->GetPieces()) {
                const int pitch = p->GetPitch() + writtenShift;
                if (GrandStaffWrittenHere(*s, *p) && pitch >= kLowestNearUnderALine &&
                    pitch <= kHighestNearUnderALine && farOff(clef, p->GetPitch() + shift))
                    ++far;
            }
        }
    }
    return far;
}

SBeatSpread MeasureBeatSpread(const CWrittenTrack& written) {
    SBeatSpread spread;
    for (int i = 0; i < written.GetMeasureCount(); ++i) {
        const CWrittenMeasure& m = *written.GetMeasure(i);
        std::int32_t beat = -1;
        int top = 0, bottom = 0;
        auto close = [&] {
            if (beat < 0) return;
            ++spread.beats;
            if (top - bottom >= kWideBeatSpan) ++spread.wide;
        };
        for (const auto& s : m.GetSlices())
            for (const CWrittenSegment* p : s->GetPieces()) {
                if (!GrandStaffWrittenHere(*s, *p)) continue;
                const int pitch = p->GetPitch();
                if (s->GetTick() / kBeatTicks != beat) {
                    close();
                    beat = s->GetTick() / kBeatTicks;
                    top = bottom = pitch;
                }
                top = std::max(top, pitch);
                bottom = std::min(bottom, pitch);
            }
        close();
    }
    return spread;
}

// Two staves for a part that fills both staves' ranges with wide chords, or
// whose wide chords and figures leave a single staff with many notes far off it.
bool ShouldSplitHands(const CWrittenTrack& written) {
    const CTrack* source = written.GetSource();
    long wide = 0, total = 0;
    std::vector<int> pitches;
    for (int i = 0; i < written.GetMeasureCount(); ++i)
        for (const auto& s : written.GetMeasure(i)->GetSlices()) {
            const std::vector<CWrittenSegment*>& pieces = s->GetPieces();
            if (pieces.empty()) continue;
            // Pieces are held highest first.
            if (pieces.front()->GetPitch() >= pieces.back()->GetPitch() + kOctave) ++wide;
            ++total;
            for (const CWrittenSegment* p : pieces)
                if (!p->IsTied()) pitches.push_back(p->GetPitch());
        }
    if (total == 0 || pitches.empty()) return false;
    // Both staves are needed: the notes reach well into the bass staff and
    // well into the treble staff (outliers aside), two octaves apart or more.
    if (wide * 100 / total > kWidePercent) {
        std::sort(pitches.begin(), pitches.end());
        const int low = pitches[pitches.size() * 5 / 100];
        const int high = pitches[std::min(pitches.size() - 1, pitches.size() * 95 / 100)];
        if (low <= kSplitLowReach && high >= kSplitHighReach && high - low >= kSplitSpan) return true;
    }
    // One staff cannot hold it: no clef or octave line keeps the far notes
    // near it without pushing the notes struck with them as far off. Wide
    // leaps alone make no two-handed part of a line that one player plays
    // (chords over both staves, above, are no line whatever its sound).
    if (source && IsOneStaffProgram(source->GetProgram())) return false;
    const int far = CountFarOffNotes(written, source ? SClefSettings::FromTrack(*source).writtenShift : 0);
    if (far < kFewestFarOffNotes || std::size_t(far) * kNotesPerFarOffNote < pitches.size()) return false;
    const SBeatSpread spread = MeasureBeatSpread(written);
    return spread.wide * 100 > spread.beats * kWidePercent;
}

}  // namespace KE
