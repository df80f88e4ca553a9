/*
 * Creates mordent objects and writes out their sound as three notes. PerformNote shortens the
 * existing top note to the first step, then adds the neighbour and the returning main note, so the
 * three together fill the original length.
 */
#include "scrivel/engrave/EngraveMordentFactory.h"

#include "scrivel/engrave/EngraveMordent.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/OrnamentNotes.h"
#include "scrivel/engrave/OrnamentPerformance.h"

namespace KE {

CEngraveOrnament* CEngraveMordentFactory::CreateOrnament(CUndoManager* undo, CTrack&, CTrackMeasureSlice* anchor,
                                                         const CLocation& start, const CLocation& end,
                                                         const SOrnamentSettings& settings) const {
    return SetUpNeighbourOrnament(undo, new CEngraveMordent(undo, anchor, start, end), settings);
}

// Main note, neighbour, main note; only the top note of a chord is ornamented.
bool CEngraveMordentFactory::PerformNote(CUndoManager* undo, CTrack& track, const CLocation& at, LONG resolution,
                                         CLocation& end, int type) const {
    COrnamentPerformance p;
    CEngraveNote* top = p.BeginAtTop(track, at);
    if (!top) return false;
    const int pitch = top->GetPitch();
    // The neighbour is one step away in the concert key, up for kOrnamentMordentUp and down for
    // any other type.
    const int neighbour = p.ConcertKey().StepPitch(pitch, type == kOrnamentMordentUp);
    const LONG d = top->GetWrittenLength(1);
    // Written before the refusals below, so a set end does not mean success; go by the return
    // value.
    end = p.After(d);
    LONG s = ClampResolution(resolution, 60);
    if (!FitStepToTupletZones(track, s, at, end))
        return Refuse(19872, "The trill cannot span across different types of tuplets");
    // Three steps must fit. With s = 60, d = 170 gives 56 and is refused, while d = 180 just
    // passes.
    if (d / 3 < s) return Refuse(17392, "This note (excluding tied portion) is too short for a mordent.");
    const int members = TupletKindOf(s);
    // Comes after both refusals, so neither leaves a shortened note. The full length was already
    // saved in d.
    top->SetWrittenDuration(undo, s, 1);
    p.Add(undo, *top, s, s, neighbour, members, kTickNotGiven);
    // The last note takes the remainder: with d = 480 and s = 60 it starts at 120 and lasts 360.
    // The check above keeps it at least s long.
    p.Add(undo, *top, 2 * s, d - 2 * s, pitch, members, kTickNotGiven);
    return true;
}

}  // namespace KE
