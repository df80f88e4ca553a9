#pragma once
// CSymbolLayoutHooks: the steps of building systems that belong to the
// symbols: the clef and key signature at a staff measure's start, the
// barlines of a vertical measure, the endings and spanning pieces of a
// system and its page texts.
#include "scrivel/layout/LayoutHooks.h"

namespace KE {

class CSymbolLayoutHooks : public CLayoutHooks {
public:
    void UpdateMeasureSigns(CMeasure& measure, bool firstInSystem, const CMeasure* previous) override;
    bool MeasureShowsSigns(const CMeasure& measure, bool firstInSystem, const CMeasure* previous) override;
    void SetMeasureBarlines(CSystem& system, CVerticalMeasure& measure, bool firstInSystem, bool lastToLayOut) override;
    void PlaceEndings(CStaff& firstStaff, CLayoutDC* dc) override;
    void ContinueSpanningObjects(CSystem& system, CSystem* previous, CLayoutDC* dc) override;
    void CreateSpanningPieces(CSystem& system, CLayoutDC* dc) override;
    LONG GetSpanningRow(const COndrel& piece) override;
    // A free text left at its anchor (as a file read gives it) that would
    // cover a text before it is raised above that text; texts the user
    // placed stay where they are.
    void SpaceFreeTexts(CStaff& staff, CLayoutDC* dc) override;
    void RebuildPageTexts(CPage& page, bool pageView, CLayoutDC* dc) override;
    // Builds the page's texts to measure them; they are built again once the
    // page is filled.
    LONG GetHeadingRoom(CPage& page, bool pageView, CLayoutDC* dc) override;
    void RebuildAdjustmentBarlines(CSystem& system, LONG& number) override;
    void RebuildLayoutMarks(CSystem& system) override;
    // A resting staff that carries the system's chord names stays: hiding it
    // would hide them with it.
    bool StaffHasContent(const CStaff& staff) override;

    // The clef and key-signature steps of one staff measure.
    static void UpdateClef(CMeasure& measure, bool firstInSystem, const CMeasure* previous);
    static void UpdateKeySignature(CMeasure& measure, bool firstInSystem, const CMeasure* previous);
};

}  // namespace KE
