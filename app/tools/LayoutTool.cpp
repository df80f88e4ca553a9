/*
 * Edits how the score is divided into pages and systems, and resets layout settings. The mark
 * kinds are the numbers 1 to 4, which link the commands, the undo names, the clicks and the menu
 * checks: OnToolCommand stores a kind in kindToAdd, and a later click in add mode places that mark
 * through the score. Choosing the tool shows the layout marks and switches to page view if needed,
 * and Deactivate takes both back when another tool takes over. The changes to the layout run
 * inside RunEdit, under a name that tells what was done.
 */
#include "app/tools/LayoutTool.h"

#include "app/shell/CantrixMainFrame.h"
#include "app/tools/BarToolDialogs.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/NoObjectSelectedTool.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/HeldKeys.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/VerticalMeasureLayoutObject.h"

namespace CX {

namespace {

// Kind 4 has no case of its own, here or in deleteNameOf. Kind 0 would also get the keep-system
// name, so callers have to rule it out first.
const char* addNameOf(int kind) {
    switch (kind) {
    case 1:
        return "Add Page Break";
    case 2:
        return "Add System Break";
    case 3:
        return "Keep Measure With Previous";
    default:
        return "Keep System With Previous";
    }
}

const char* deleteNameOf(int kind) {
    switch (kind) {
    case 1:
        return "Delete Page Break";
    case 2:
        return "Delete System Break";
    case 3:
        return "Do Not Keep Measure With Previous";
    default:
        return "Do Not Keep System With Previous";
    }
}

// Zero means that the id is none of the four mark commands. Callers can therefore use the result
// both as a test and as the kind, and it agrees with the "none chosen" value of kindToAdd.
int kindOfCommand(int id) {
    switch (id) {
    case CommandId::LayoutPageBreak:
        return 1;
    case CommandId::LayoutSystemBreak:
        return 2;
    case CommandId::LayoutKeepMeasure:
        return 3;
    case CommandId::LayoutKeepSystem:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

// While the marks are hidden the list stays untouched, so this tool offers no class for selection.
bool CLayoutTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    KE::CScore* score = Score();
    if (!score || !score->ShowsLayoutMarks()) return false;
    classes.push_back((&KE::CSystem::classCSystem));
    classes.push_back((&KE::CStaff::classCStaff));
    classes.push_back((&KE::CVerticalMeasureLayoutObject::classCVerticalMeasureLayoutObject));
    classes.push_back((&KE::CBarline::classCBarline));
    return true;
}

void CLayoutTool::Activate() {
    CTool::Activate();
    if (KE::CScore* score = Score()) score->SetShowLayoutMarks(true);
    if (CCantrixView* view = ActiveView()) view->update();
}

void CLayoutTool::Deactivate(CTool* newTool, bool keepStatus) {
    ClearSelectionAndStatus();
    CTool::Deactivate(newTool, keepStatus);
    // Choosing this tool again, or falling back to the no-object tool, keeps the marks visible and
    // the view as it is. The lines below run only when a different tool takes over.
    if (newTool == this || newTool == reinterpret_cast<CTool*>(Manager().NoObjectTool())) return;
    if (KE::CScore* score = Score()) score->SetShowLayoutMarks(false);
    if (CCantrixView* view = ActiveView()) {
        // Window view comes back only if this tool left it. A user who was already in page view
        // stays there.
        if (switchedToPageView) view->SetWindowView();
        view->update();
    }
}

bool CLayoutTool::OnChosenFromPalette(int& /*command*/, int& /*toolbar*/, int /*previousCommand*/, int /*flag*/) {
    // Refused before anything is touched, so playback keeps its view and its marks.
    if (IsPlaying()) return false;
    CCantrixView* view = ActiveView();
    // Cleared before the test, so that a view found in page view is not moved to window view later
    // by Deactivate.
    switchedToPageView = false;
    if (view && !view->IsPageView()) {
        switchedToPageView = true;
        view->SetPageView(false);
    }
    if (KE::CScore* score = Score()) score->SetShowLayoutMarks(true);
    return true;
}

// While the marks are shown, the first selected object is accepted whatever its class; the code
// does not check for a layout mark.
KE::COndrel* CLayoutTool::AcceptsSelection(int /*paletteCommand*/) {
    KE::CScore* score = Score();
    return score && score->ShowsLayoutMarks() ? FirstSelected() : nullptr;
}

void CLayoutTool::OnAfterLeaveAddMode() {
    if (CCantrixView* view = ActiveView()) view->update();
}

QString CLayoutTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Layout") : QStringLiteral("Page Layout");
}

std::vector<SToolMenuItem> CLayoutTool::GetMenuItems() const {
    return {{CommandId::LayoutFreeze, "Freeze System and Page Breaks\tf"},
            {0, nullptr},
            {CommandId::LayoutPageBreak, "Page break\tpb"},
            {CommandId::LayoutSystemBreak, "System break\tsb"},
            {CommandId::LayoutKeepMeasure, "Keep measure with previous\tkm"},
            {CommandId::LayoutKeepSystem, "      system with previous\tks"},
            {0, nullptr},
            {CommandId::LayoutBarsPerLine, "Fixed number of bars per line...\tbpl"},
            {CommandId::LayoutDefault, "Default layout...\td"},
            {0, nullptr},
            {CommandId::ViewFontSizeUp, "Font size increase\tF + Up Arrow"},
            {CommandId::ViewFontSizeDown, "      decrease\tF + Down Arrow"},
            {CommandId::ViewSpacingUpLarge, "Increase horizontal spacing in large increments\tH + Up Arrow"},
            {CommandId::ViewSpacingDownLarge, "      decrease\tH + Down Arrow"},
            {CommandId::ViewSpacingUpSmall, "Increase horizontal spacing in small increments\tH + Right Arrow"},
            {CommandId::ViewSpacingDownSmall, "      decrease\tH + Left Arrow"}};
}

const std::vector<STypedCommand>* CLayoutTool::GetTypedCommands() const {
    static const std::vector<STypedCommand> table = {
        {"pb", CommandId::LayoutPageBreak},   {"sb", CommandId::LayoutSystemBreak},
        {"km", CommandId::LayoutKeepMeasure}, {"ks", CommandId::LayoutKeepSystem},
        {"d", CommandId::LayoutDefault},      {"f", CommandId::LayoutFreeze},
        {"bpl", CommandId::LayoutBarsPerLine}};
    return &table;
}

// H takes precedence over F: with both held, Up gives ViewSpacingUpLarge, and a key that is not an
// arrow gives 0 without F being looked at. With H the vertical arrows make large steps and the
// horizontal ones small steps. With F there is one step size, so Up and Right do the same, as do
// Down and Left.
int CLayoutTool::KeyCommand(int key, bool hHeld, bool fHeld) {
    if (hHeld) {
        switch (key) {
        case Qt::Key_Up:
            return CommandId::ViewSpacingUpLarge;
        case Qt::Key_Right:
            return CommandId::ViewSpacingUpSmall;
        case Qt::Key_Down:
            return CommandId::ViewSpacingDownLarge;
        case Qt::Key_Left:
            return CommandId::ViewSpacingDownSmall;
        default:
            return 0;
        }
    }
    if (fHeld) {
        if (key == Qt::Key_Up || key == Qt::Key_Right) return CommandId::ViewFontSizeUp;
        if (key == Qt::Key_Down || key == Qt::Key_Left) return CommandId::ViewFontSizeDown;
    }
    return 0;
}

bool CLayoutTool::OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) {
    const CHeldKeys& held = CHeldKeys::Instance();
    const int command = KeyCommand(key, held.IsDown(Qt::Key_H), held.IsDown(Qt::Key_F));
    // Zero lets the base class handle the key. The repeat flag is not consulted here, so a
    // repeated key event posts its command again.
    if (command) {
        Frame()->PostCommand(command);
        return true;
    }
    return CTool::OnKeyDown(view, key, autoRepeat, shift, ctrl);
}

bool CLayoutTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!IsAddMode() || !view) return false;
    // Without this test kind 0 would reach the default branch below and add a keep-system mark.
    // The click is reported as handled, because the user has been told what to do.
    if (kindToAdd == 0) {
        Inform(QStringLiteral("Choose from the palette or menu the type of pagination object you wish to add."), false);
        return true;
    }
    SHitOptions options;
    options.mode = KE::kFindNearest;
    if (!HitTest(view, point, options)) return false;
    const long measure = HitMeasure();
    KE::CScore* score = Score();
    // The score's calls answer with a number, and comparing it with 0 turns it into the success
    // value handed back to RunEdit.
    return RunEdit(QString::fromLatin1(addNameOf(kindToAdd)), measure, [&] {
        switch (kindToAdd) {
        case 1:
            return score->AddPageBreak(measure) != 0;
        case 2:
            return score->AddSystemBreak(measure) != 0;
        case 3:
            return score->KeepMeasureWithPrevious(measure) != 0;
        default:
            return score->KeepSystemWithPrevious(measure) != 0;
        }
    });
}

void CLayoutTool::DeleteSelection() {
    std::vector<KE::CVerticalMeasureLayoutObject*> marks = Selected<KE::CVerticalMeasureLayoutObject>();
    if (marks.empty()) return;
    KE::CScore* score = Score();
    // The name comes from the first mark only, even when marks of several kinds are removed
    // together. The empty test above makes front() valid.
    RunEdit(QString::fromLatin1(deleteNameOf(marks.front()->GetKind())), 0, [&] {
        // The marks were copied into the vector beforehand, so the loop does not depend on the
        // selection. Clearing it first means that no removed mark is still selected when the next
        // layout drops it.
        score->ClearSelection(false);
        // Removing a mark clears its setting; the next layout drops the drawn mark.
        for (KE::CVerticalMeasureLayoutObject* mark : marks) mark->OnRemoved();
        score->InvalidateSongLayout();
        return true;
    });
}

bool CLayoutTool::Freeze() {
    KE::CSong* song = Song();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part) return false;
    // Read once before the edit, since it picks both the name and the direction of the toggle.
    // Reading it again after the change would give the opposite answer.
    const bool frozen = part->GetBreaksFrozen();
    KE::CScore* score = Score();
    return RunEdit(
        frozen ? QStringLiteral("UnFreeze Page and System Breaks") : QStringLiteral("Freeze Page and System Breaks"), 0,
        [&] { return (frozen ? score->UnfreezeBreaks() : score->FreezeBreaks()) != 0; });
}

bool CLayoutTool::BarsPerLine() {
    int count = 4;
    CBarToolDialogs::SMeasureRange range;
    // The dialog counts measures from 1 and the score from 0. A last index of 31 is offered as 32,
    // and an answer of 5 to 12 reaches SetBarsPerLine as 4 to 11.
    range.to = Score() ? Score()->GetLastMeasureIndex() + 1 : 1;
    auto& dialog = CBarToolDialogs::Current().barsPerLine;
    // A count of zero or less is treated like a cancelled dialog, so the score never receives it
    // from here.
    if (!dialog || !dialog(count, range) || count <= 0) return false;
    KE::CScore* score = Score();
    return RunEdit(QStringLiteral("Number of Bars Per Line"), range.from - 1,
                   [&] { return score->SetBarsPerLine(count, range.from - 1, range.to - 1) != 0; });
}

// Works in one of two ways. In select mode, a selection with something to reset is put back to
// default at once; in other cases a dialog asks for a range of measures and for the settings to
// reset.
bool CLayoutTool::DefaultLayout() {
    KE::CScore* score = Score();
    KE::CSong* song = Song();
    if (!score || !song) return false;
    if (IsSelectMode()) {
        std::vector<KE::COndrel*> objects;
        KE::POSITION pos = nullptr;
        bool starts = false;
        for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) {
            objects.push_back(o);
            if (dynamic_cast<KE::CVerticalMeasureLayoutObject*>(o)) starts = true;
            // A barline counts only if its width was changed. A selection of nothing but barlines
            // at default width therefore leads to the dialog.
            if (auto* b = dynamic_cast<KE::CBarline*>(o); b && !b->HasDefaultWidth()) starts = true;
        }
        if (starts)
            return RunEdit(QStringLiteral("Set Layout Objects to Default"), 0, [&] {
                // One object that qualifies is enough to start, and then the whole selection is
                // processed. Barlines already at default width are reset too, and objects of other
                // classes are passed over.
                for (KE::COndrel* o : objects) {
                    if (auto* mark = dynamic_cast<KE::CVerticalMeasureLayoutObject*>(o)) mark->OnRemoved();
                    if (auto* b = dynamic_cast<KE::CBarline*>(o)) b->ResetWidth();
                }
                score->ClearSelection(false);
                score->InvalidateSongLayout();
                return true;
            });
    }
    CBarToolDialogs::SMeasureRange range;
    range.to = score->GetLastMeasureIndex() + 1;
    // Starts with everything marked for reset; the dialog receives the mask along with the range.
    int mask = KE::CStaffArrangement::kResetAllLayout;
    auto& dialog = CBarToolDialogs::Current().layoutDefault;
    if (!dialog || !dialog(range, mask)) return false;
    KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
    if (!part) return false;
    // The same shift by one as in BarsPerLine: an answer of 1 to 32 resets indexes 0 to 31.
    return RunEdit(QStringLiteral("Set Layout Default"), range.from - 1, [&] {
        part->ResetLayout(int(range.from - 1), int(range.to - 1), mask);
        score->InvalidateSongLayout();
        return true;
    });
}

void CLayoutTool::EditSelection() { DefaultLayout(); }

bool CLayoutTool::OnToolCommand(int id) {
    // A mark command adds nothing by itself. It leaves select mode if necessary and remembers the
    // kind, which stays in force for further clicks until another is chosen.
    if (const int kind = kindOfCommand(id)) {
        if (IsSelectMode()) MouseModes().OnAddMode();
        kindToAdd = kind;
        return true;
    }
    switch (id) {
    // True says that the id belongs to this tool, not that the layout changed, so the results of
    // these calls are dropped, even after a cancelled dialog.
    case CommandId::LayoutFreeze:
        Freeze();
        return true;
    case CommandId::LayoutBarsPerLine:
        BarsPerLine();
        return true;
    case CommandId::LayoutDefault:
        DefaultLayout();
        return true;
    case CommandId::LayoutSelectMode:
        MouseModes().OnSelectMode();
        return true;
    default:
        return CTool::OnToolCommand(id);
    }
}

bool CLayoutTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    if (const int kind = kindOfCommand(command)) {
        enabled = !IsPlaying();
        // The check has two meanings: in add mode it shows the kind that a click would place,
        // otherwise the kind of the first selected object.
        if (IsAddMode()) {
            checked = kindToAdd == kind ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        } else {
            // The cast gives null both for an empty selection and for an object of another class,
            // and either way the command stays unchecked.
            auto* mark = dynamic_cast<KE::CVerticalMeasureLayoutObject*>(FirstSelected());
            checked = mark && mark->GetKind() == kind ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        }
        return true;
    }
    switch (command) {
    case CommandId::LayoutFreeze: {
        enabled = !IsPlaying();
        KE::CSong* song = Song();
        KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
        checked = part && part->GetBreaksFrozen() ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        return true;
    }
    case CommandId::LayoutBarsPerLine:
        enabled = true;
        return true;
    case CommandId::LayoutDefault:
        enabled = !IsPlaying();
        return true;
    case CommandId::LayoutSelectMode:
        enabled = !IsPlaying();
        checked = IsSelectMode() ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        return true;
    default:
        return CTool::UpdateCmdUI(command, enabled, checked);
    }
}

}  // namespace CX
