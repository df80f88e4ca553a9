#pragma once
// CDrawnEngravingPass: the measure engraving pass as re-pagination runs it.
// After the written steps it builds the drawn symbols of every staff measure
// engraved now or new to the score (measures no page holds yet get
// engraving systems).
//
// The pass may stop at a measure: a long song then engraves and lays out
// only the measures its first page needs, and the rest follows a slice at a
// time (EngraveMore, the written layer alone) until the limit is lifted and
// the next run builds their drawn symbols as an unlimited run would.
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/layout/EngravingPass.h"

namespace KE {

class COndrelDC;
class CWaitingRests;

class CDrawnEngravingPass : public CMeasureEngravingPass, public CEngravingPass {
public:
    explicit CDrawnEngravingPass(SEngravingPassOptions options = {});
    ~CDrawnEngravingPass() override;

    // Re-pagination's call: the song's viewed range with the part's filter,
    // then the drawn symbols. Limited, the viewed range only up to the limit,
    // and only the measures up to it get their engraving system; the score's
    // end stays where an unlimited run leaves it.
    void EngraveMeasures(CSong& song, CScore& score, CLayoutDC& dc) override;

    // Below 0 (the default): no limit.
    void SetLastMeasure(LONG measure) { m_lastMeasure = measure; }
    LONG GetLastMeasure() const { return m_lastMeasure; }
    bool IsLimited() const { return m_lastMeasure >= 0; }

    // The written layer of the viewed measures from `first` to `last` (below
    // 0: the range's end), with the part's filter. Clean measures are passed
    // over as a whole run passes them, so that a slice that starts at the
    // last measure engraved follows on as one run would. The pages are left
    // alone and the score's end stays past the viewed range: the drawn
    // symbols come with the next EngraveMeasures. Returns the staff measures
    // engraved.
    int EngraveMore(CSong& song, CScore& score, LONG first, LONG last);

    // The drawn symbols of the score's staff measures from the results:
    // those of measures `firstNew` and later, and those the last run
    // engraved again (within the measures drawn now, all unless a slice is
    // being drawn). Returns the number of staff measures built.
    // Goes through BuildDrawnObjectsOfPart over the current part.
    int BuildDrawnMeasures(CSong& song, CScore& score, COndrelDC* dc, LONG firstNew);
    // The same for one track (what CTrack::BuildDrawnObjects runs).
    int BuildDrawnObjects(CTrack& track, CSong& song, CScore& score, COndrelDC* dc, LONG firstNew);

    // With keepBlankMeasuresAsState, the rests of measures of nothing may
    // wait there for the layout's hooks to build where a system shows them
    // (CEngraveLayoutHooks given the same); null, the default, builds all.
    void LeaveRestsWaiting(CWaitingRests* waiting) { m_waitingRests = waiting; }

    // The staff measures of measures of nothing (those tracks keep as their
    // state) are made where something needs them, not for every staff and
    // measure: those of one kind of rests stand for the rest of their column,
    // an edit makes the one it changes, and a system makes those of the
    // staves it shows (CEngraveLayoutHooks given this pass builds their rests
    // then). A window's pass: its song stays editable.
    void MakeMeasuresOfNothingOnDemand(bool on) { m_measuresOnDemand = on; }

private:
    // The viewed range's written layer up to `last` (below 0: its end).
    SEngravingPassResult EngraveUpTo(CSong& song, CScore& score, LONG first, LONG last);
    // Whether the rests of measures of nothing may wait: pages alone, with a
    // table to wait in, and no undo to record the measures' states.
    bool RestsMayWait(CSong& song) const;
    // On demand, the staff measures of the columns where the conductor's
    // marks stand are made before any track's objects are built.
    void MakeConductorColumns(CSong& song, CScore& score, LONG firstNew);

    LONG m_lastMeasure = -1;
    // The measures BuildDrawnObjects builds (a slice, with sliceStaffMeasures).
    LONG m_drawFirst = 0;
    LONG m_drawLast = std::numeric_limits<LONG>::max();
    CWaitingRests* m_waitingRests = nullptr;
    bool m_measuresOnDemand = false;
    // The kinds of rests each column of a run's new measures was given.
    std::unique_ptr<CWaitingRests> m_columnRests;
    // The measures whose staves a run found holding no drawn twin (see ClearDrawnSliceObjects).
    std::vector<bool> m_twinlessColumns;
};

}  // namespace KE
