/*
 * Performs a trill by replacing the top note at a location with alternating short steps, and
 * creates the ornament object that describes it.
 */
#include "scrivel/engrave/EngraveTrillFactory.h"

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveTrill.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/OrnamentNotes.h"
#include "scrivel/engrave/OrnamentPerformance.h"

namespace KE {

CEngraveOrnament* CEngraveTrillFactory::CreateOrnament(CUndoManager* undo, CTrack&, CTrackMeasureSlice* anchor,
                                                       const CLocation& start, const CLocation& end,
                                                       const SOrnamentSettings& settings) const {
    auto* trill = new CEngraveTrill(undo, anchor, start, end);
    // The trill ignores the lower setting; trillApply decides whether the notes are adjusted as
    // well.
    trill->SetAccidentals(undo, settings.upper, settings.lower, settings.trillApply != 0);
    trill->SetWavyLine(undo, settings.type == kOrnamentTrillWavy);
    return trill;
}

// The main note alternating with its upper neighbour, starting on the main
// note; what is left over after the last whole step is not filled.
bool CEngraveTrillFactory::PerformNote(CUndoManager* undo, CTrack& track, const CLocation& at, LONG resolution,
                                       CLocation& end, int) const {
    COrnamentPerformance p;
    CEngraveNote* top = p.BeginAtTop(track, at);
    if (!top) return false;
    const int pitch = top->GetPitch();
    const int neighbour = p.ConcertKey().StepPitch(pitch, true);
    // The written length is read before the note is shortened to one step below.
    const LONG d = top->GetWrittenLength(1);
    end = p.After(d);
    LONG s = ClampResolution(resolution, d / 5);
    // The step is fitted before n and members are computed, so both match the step actually used.
    if (!FitStepToTupletZones(track, s, at, end))
        return Refuse(19872, "The trill cannot span across different types of tuplets");
    const LONG n = d / s;
    const int members = TupletKindOf(s);
    top->SetWrittenDuration(undo, s, 1);
    // The shortened top note is step 0. With d = 480 and s = 60, steps 1 to 7 are added at 60 to
    // 420, odd ones on the neighbour, so an even n ends on the neighbour.
    for (LONG i = 1; i < n; ++i) p.Add(undo, *top, i * s, s, i % 2 ? neighbour : pitch, members, kTickNotGiven);
    return true;
}

}  // namespace KE
