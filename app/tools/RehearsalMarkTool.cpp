/*
 * Adds rehearsal marks to the conductor and hands their text to the text tool's editor. A click
 * runs AddAtPoint, which closes an open entry, finds the place, and then either selects a mark
 * already there or adds one and makes it the edited object. The lookup and the add both use the
 * conductor, whichever staff was clicked. Keys and commands not handled here go on to the text
 * tool.
 */
#include "app/tools/RehearsalMarkTool.h"

#include "app/view/CantrixView.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/symbols/RehearsalMark.h"

namespace CX {

bool CRehearsalMarkTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back(&KE::CRehearsalMark::classCRehearsalMark);
    return false;
}

KE::COndrel* CRehearsalMarkTool::AcceptsSelection(int /*paletteCommand*/) {
    return FirstSelectedOf<KE::CRehearsalMark>();
}

const CRuntimeClass* CRehearsalMarkTool::GetTextClass() const { return &KE::CRehearsalMark::classCRehearsalMark; }

QString CRehearsalMarkTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Rehearsal") : QStringLiteral("Rehearsal Mark");
}

std::vector<SToolMenuItem> CRehearsalMarkTool::GetMenuItems() const {
    return {{CommandId::TextFinishEntry, "&Finish text entry\tEsc or Enter"},
            {CommandId::ToolDelete, "&Delete\tDel"},
            {0, nullptr},
            {CommandId::TextFontProperties, "Font properties...\tCtrl + F"},
            {CommandId::TextLarger, "      increase size\tCtrl + NumPad+"},
            {CommandId::TextSmaller, "      decrease size\tCtrl + NumPad-"},
            {CommandId::TextBold, "      bold\tCtrl + B"},
            {CommandId::TextItalic, "      italic\tCtrl + I"}};
}

bool CRehearsalMarkTool::IsPaletteCommand(int paletteCommand) const {
    return paletteCommand == CommandId::ToolRehearsal || paletteCommand == CommandId::RehearsalWrite ||
           paletteCommand == CommandId::RehearsalFormat;
}

bool CRehearsalMarkTool::OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) {
    // Shift with Enter shows the hint from EditSelection; plain Enter goes on to the text tool.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && shift) {
        EditSelection();
        return true;
    }
    return CTextTool::OnKeyDown(view, key, autoRepeat, shift, ctrl);
}

bool CRehearsalMarkTool::OnEnterKey() {
    // With nothing selected there is no entry to end, and Enter is left to others.
    if (SelectionCount() == 0) return false;
    EndTextEntry();
    return true;
}

void CRehearsalMarkTool::EditSelection() {
    Inform(IsSelectMode() ? QStringLiteral("Use the keyboard to edit the rehearsal mark text, and the Right and Left "
                                           "Arrow keys to change the editing position.")
                          : QStringLiteral("Click the mouse where you want the rehearsal mark to be added. But note, "
                                           "the rehearsal mark is always moved above the top staff."));
}

bool CRehearsalMarkTool::OnToolCommand(int id) {
    if (id == CommandId::ToolEditObject) {
        EditSelection();
        return true;
    }
    return CTextTool::OnToolCommand(id);
}

KE::COndrel* CRehearsalMarkTool::FindObjectAt(KE::CTrack* /*track*/, KE::COndrel* /*hit*/,
                                              const KE::CLocation& location) {
    // Track and hit object play no part, since the marks are kept on the conductor.
    KE::CScore* score = Score();
    KE::CConductor* conductor = Conductor();
    if (!score || !conductor) return nullptr;
    return KE::CRehearsalMark::FindRehearsalMark(*score, conductor, location.m_measure, location.m_slice);
}

bool CRehearsalMarkTool::AddAtPoint(CCantrixView* view, QPoint point) {
    // First of all, so that an open entry is closed even when the click hits nothing.
    EndTextEntry();
    SHitOptions options;
    options.mode = KE::kFindNearest;
    if (!view || !HitTest(view, point, options)) return false;
    KE::CLocation at(HitMeasure(), HitSlice());
    // A slice that is not a normal one is replaced by the start of its measure, so such a hit in
    // measure 5 adds the mark at tick 0 of measure 5.
    if (!at.m_slice.IsNormal()) at.m_slice = KE::CSlice::FromTicks(0);
    KE::CScore* score = Score();
    KE::CConductor* conductor = Conductor();
    if (!score || !conductor) return false;
    if (KE::COndrel* existing = FindObjectAt(conductor, HitStaff(), at)) {
        // No second mark at one place: the old one is selected and no edit is opened, so undo
        // gains nothing.
        score->ClearSelection(false);
        score->SelectObject(existing, 1);
        view->update();
        return false;
    }
    ClearSelectionAndStatus();
    SetLastEditPlace(conductor, at);
    return RunEdit(
        QStringLiteral("Add ") + GetName(false), at.m_measure,
        [&] {
            KE::CRehearsalMark* mark = KE::CRehearsalMark::AddRehearsalMark(*score, conductor, at);
            // A refused add ends the edit as failed, with the selection untouched.
            if (!mark) return false;
            // The new mark becomes the whole selection before it is made the edited object.
            score->ClearSelection(false);
            score->SelectObject(mark, 1);
            SetEditedObject(mark);
            return true;
        },
        kAddRehearsalId | kNoReopenBit);
}

}  // namespace CX
