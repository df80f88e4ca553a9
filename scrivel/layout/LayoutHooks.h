#pragma once
// CLayoutHooks: the steps of building systems that belong to the symbols and
// the engraved layer above the layout: the clef and key at a measure's start,
// barlines, endings, spanning objects, beams, page texts and the brackets the
// conductor stores. Re-pagination calls them at their places; the defaults
// do nothing, so measures without symbols lay out as they stand.
#include <vector>

#include "platform/core/Types.h"

namespace KE {

class CBracketItem;
class CConductorMeasure;
class CLayoutDC;
class CMeasure;
class COndrel;
class CPage;
class CStaff;
class CSystem;
class CVerticalMeasure;

class CLayoutHooks {
public:
    virtual ~CLayoutHooks() = default;

    // The staff groups stored with a conductor measure.
    virtual bool HasBrackets(const CConductorMeasure& measure);
    virtual void GetBracketItems(const CConductorMeasure& measure, std::vector<CBracketItem*>& items);
    // The clef and key signature at a staff measure's start, made, kept or deleted.
    virtual void UpdateMeasureSigns(CMeasure& measure, bool firstInSystem, const CMeasure* previous);
    // Whether UpdateMeasureSigns would give a measure that shows nothing yet
    // a sign: a system that makes its measures on demand makes one only then.
    virtual bool MeasureShowsSigns(const CMeasure& measure, bool firstInSystem, const CMeasure* previous);
    // The start, start-repeat and end barlines of a measure in its new system.
    virtual void SetMeasureBarlines(CSystem& system, CVerticalMeasure& measure, bool firstInSystem, bool lastToLayOut);
    virtual void LinkEndBarline(CSystem& system);
    virtual void PlaceEndings(CStaff& firstStaff, CLayoutDC* dc);
    // Pieces of spanning objects that reach into the system, or began before it.
    virtual void ContinueSpanningObjects(CSystem& system, CSystem* previous, CLayoutDC* dc);
    virtual void CreateSpanningPieces(CSystem& system, CLayoutDC* dc);
    // The staff row a spanning piece is stacked in; 0 puts it in no row: it
    // then only widens its staff's top and bottom outlines where it stands.
    virtual LONG GetSpanningRow(const COndrel& piece);
    // Before a staff's free texts widen its outlines: texts that would cover
    // one another are moved apart. Nothing here.
    virtual void SpaceFreeTexts(CStaff& staff, CLayoutDC* dc) {}
    virtual void LayOutBeams(CMeasure& measure, CLayoutDC* dc);
    // The drawn adjustment barlines of a system's measures, one for each
    // stored mark, numbered on from `number` (the run's running count).
    virtual void RebuildAdjustmentBarlines(CSystem& system, LONG& number) {}
    // The drawn marks of the part's page and system breaks and keep marks at
    // the system's measures, one for each setting.
    virtual void RebuildLayoutMarks(CSystem& system) {}
    virtual void RebuildPageTexts(CPage& page, bool pageView, CLayoutDC* dc);
    // The room the page's headings take at the top of its content area (see
    // CPage::GetHeadingRoom), asked before the systems are stacked; 0 here.
    virtual LONG GetHeadingRoom(CPage& page, bool pageView, CLayoutDC* dc);
    // Whether a staff shows something, so that it is not hidden as empty.
    virtual bool StaffHasContent(const CStaff& staff);
    // Once the system knows which staves it hides: fills the measures of the
    // shown ones whose rests an engraving pass left to wait.
    virtual void BuildWaitingRests(CSystem& system, CLayoutDC* dc);
    // Whether the rests of a shown staff's measures of nothing may be built
    // when something asks for its measures (BuildStaffRests, from any thread
    // that reads the system) rather than now; no here.
    virtual bool BuildsStaffRestsLater(const CStaff& staff);
    virtual void BuildStaffRests(CStaff& staff) {}
};

// The hooks used when a run is given none.
CLayoutHooks& DefaultLayoutHooks();

}  // namespace KE
