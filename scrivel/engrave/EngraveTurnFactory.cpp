/*
 * Creates turn symbols and writes out the notes that perform one. PerformNote derives a step
 * length from the note's length and the tempo, and refuses when the steps do not fit. Those
 * refusals come before the top note is repitched or shortened; the rest of the figure is then
 * added as new notes, one step apart.
 */
#include "scrivel/engrave/EngraveTurnFactory.h"

#include <algorithm>
#include <cstdint>

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveTurn.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/OrnamentNotes.h"
#include "scrivel/engrave/OrnamentPerformance.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

namespace {

// A turn whose stretch lasts this long (microseconds) gets the slower figure.
constexpr std::int64_t kLongTurnMicroseconds = 900000;
constexpr LONG kLongestHeldMainNote = 960;

}  // namespace

CEngraveOrnament* CEngraveTurnFactory::CreateOrnament(CUndoManager* undo, CTrack&, CTrackMeasureSlice* anchor,
                                                      const CLocation& start, const CLocation& end,
                                                      const SOrnamentSettings& settings) const {
    return SetUpNeighbourOrnament(undo, new CEngraveTurn(undo, anchor, start, end), settings);
}

// Type 4 plays upper, main, lower, main; type 5 holds the main note first.
// The figure stays in the note's first measure; the last main note runs to the note's end.
bool CEngraveTurnFactory::PerformNote(CUndoManager* undo, CTrack& track, const CLocation& at, LONG resolution,
                                      CLocation& end, int type) const {
    COrnamentPerformance p;
    CEngraveNote* top = p.BeginAtTop(track, at);
    if (!top) return false;
    const int pitch = top->GetPitch();
    const int upper = p.ConcertKey().StepPitch(pitch, true);
    const int lower = pitch - 1;
    LONG d = top->GetWrittenLength(1);
    end = p.After(d);
    CConductor* conductor = track.GetConductor();
    // When the note runs past the next barline, the steps share only the part in this measure,
    // while end keeps the full length for the last note.
    if (end.m_measure > at.m_measure && end != CLocation(at.m_measure + 1, g_sliceZero))
        d = p.Slice()->GetTrackMeasure()->GetLength().ToTicks() - at.m_slice.ToTicks();
    LONG f = 8;
    // At 500000 microseconds per 480 ticks, a stretch of 480 ticks is cut in 4 and one of 960
    // ticks (1000000) in 8, so both start from 120-tick steps.
    if (type != kOrnamentTurnAfterNote) {
        const std::int64_t tempo = std::int64_t(conductor->GetAverageTempo(at, p.After(d), nullptr));
        f = std::int64_t(d) * tempo / 480 >= kLongTurnMicroseconds ? 8 : 4;
    }
    LONG g = d / f;
    if (g < 16) g = 15;
    LONG s = ClampResolution(resolution, g);
    if (!FitStepToTupletZones(track, s, at, end))
        return Refuse(19873, "The turn cannot span across different types of tuplets");
    if (d < f * s) return Refuse(17398, "This note (excluding tied portion) is too short for a turn.");
    const int members = TupletKindOf(s);
    const LONG endTick = conductor->GetTickOfLocation(end);
    const LONG startTick = conductor->GetTickOfLocation(at);
    LONG next = s;
    std::vector<int> figure;
    if (type == kOrnamentTurnAfterNote) {
        // With d 480 and s 60 the main note is held 240; with d 1920 it is held 960, not 1680, and
        // the figure starts there.
        const LONG held = std::min(d - 4 * s, kLongestHeldMainNote);
        top->SetWrittenDuration(undo, held, 1);
        next = held;
        figure = {upper, pitch, lower, pitch};
    } else {
        top->SetPitch(undo, upper);
        top->SetWrittenDuration(undo, s, 1);
        figure = {pitch, lower, pitch};
    }
    for (size_t i = 0; i < figure.size(); ++i, next += s) {
        const bool last = i + 1 == figure.size();
        const LONG length = last ? endTick - (startTick + next) : s;
        // After three 40-tick steps in 480 ticks the last note gets 360, a multiple of 15, so it
        // takes 0 instead of the step's tuplet kind.
        p.Add(undo, *top, next, length, figure[i], last && length % 15 == 0 ? 0 : members, kTickNotGiven);
    }
    return true;
}

}  // namespace KE
