/*
 * Places texts on the page, anchored to its margins, and edits which pages show them and how they
 * are justified. In add mode a click creates a text from two settings kept on the tool, the page
 * selection and a pending field; in select mode a click edits the text at the point. Menu commands
 * and most Ctrl keys meet in OnToolCommand, which sorts them into fields, page selections and
 * justifications; changes to the score run inside RunEdit. What is not handled here falls through
 * to CTextTool.
 */
#include "app/tools/PageTextTool.h"

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/tools/ToolMenu.h"
#include "app/view/CantrixView.h"
#include "app/view/EditTextCtl.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/PageText.h"

namespace CX {

namespace {

struct SField {
    int command;
    const char* token;
};
// The token is the literal text stored in the page text. UpdateCmdUI finds fields again by
// searching for it, and OnSelectionChanged spells out the song title token itself, so a new
// spelling must be changed there too and would not match texts already written.
constexpr SField kFields[] = {
    {CommandId::PageTextFieldPage, "<page>"},     {CommandId::PageTextFieldTitle, "<songtitle>"},
    {CommandId::PageTextFieldFile, "<filename>"}, {CommandId::PageTextFieldPart, "<partname>"},
    {CommandId::PageTextFieldDate, "<date>"},     {CommandId::PageTextFieldTime, "<time>"}};

bool isPageSelection(int id) {
    return id == CommandId::PageTextAllPages || id == CommandId::PageTextFirstPageOnly ||
           id == CommandId::PageTextAllButFirst || id == CommandId::PageTextLeftPages ||
           id == CommandId::PageTextRightPages;
}

bool isJustification(int id) {
    return id == CommandId::PageTextLeftJustify || id == CommandId::PageTextRightJustify ||
           id == CommandId::PageTextCentre;
}

long justificationOf(int id) {
    return id == CommandId::PageTextLeftJustify    ? KE::kPageTextLeft
           : id == CommandId::PageTextRightJustify ? KE::kPageTextRight
                                                   : KE::kPageTextCentred;
}

}  // namespace

// An empty result means the command is no field command. OnToolCommand and UpdateCmdUI use that as
// their test, and AddPageTextAt uses it to tell that no field is pending.
QString CPageTextTool::FieldToken(int command) {
    for (const SField& f : kFields)
        if (f.command == command) return QString::fromLatin1(f.token);
    return {};
}

// The flags stand in the order first page, left pages, right pages. PageTextAllButFirst gives {0,
// 1, 1}: off on the first page, on for both sides after it. The default serves PageTextAllPages
// but also takes any unknown id, so a wrong id goes unnoticed.
std::array<long, 3> CPageTextTool::PageFlags(int command) {
    switch (command) {
    case CommandId::PageTextAllButFirst:
        return {0, 1, 1};
    case CommandId::PageTextLeftPages:
        return {0, 1, 0};
    case CommandId::PageTextRightPages:
        return {0, 0, 1};
    case CommandId::PageTextFirstPageOnly:
        return {1, 0, 0};
    default:
        return {1, 1, 1};
    }
}

bool CPageTextTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back(&KE::CPageText::classCPageText);
    return false;
}

void CPageTextTool::Deactivate(CTool* newTool, bool keepStatus) {
    // The base deactivation only: the editor's own text stays until its commit.
    CTool::Deactivate(newTool, keepStatus);
}

KE::COndrel* CPageTextTool::AcceptsSelection(int /*paletteCommand*/) { return FirstSelectedOf<KE::CPageText>(); }

bool CPageTextTool::WantsTypedChars() const { return FirstSelectedOf<KE::CPageText>() != nullptr; }

const CRuntimeClass* CPageTextTool::GetTextClass() const { return &KE::CPageText::classCPageText; }

QString CPageTextTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&PageText") : QStringLiteral("Page Text");
}

// The part of a label after the tab only shows a key. What the key does is decided in OnKeyDown or
// the base tool, so a changed shortcut has to be changed in both places.
std::vector<SToolMenuItem> CPageTextTool::GetMenuItems() const {
    return {{CommandId::TextFinishEntry, "&Finish text entry\tEsc or Enter"},
            {CommandId::TextDelete, "&Delete text\tDel"},
            {0, nullptr},
            {CommandId::TextFontProperties, "Font properties...\tCtrl + F"},
            {CommandId::TextLarger, "      increase size\tCtrl + NumPad+"},
            {CommandId::TextSmaller, "      decrease size\tCtrl + NumPad-"},
            {CommandId::TextBold, "      bold\tCtrl + B"},
            {CommandId::TextItalic, "      italic\tCtrl + I"},
            {0, nullptr},
            {CommandId::PageTextFirstPageOnly, "Display on first page only\tCtrl + 1"},
            {CommandId::PageTextAllPages, "      all pages\tCtrl + A"},
            {CommandId::PageTextAllButFirst, "      all pages except first\tCtrl + 2"},
            {CommandId::PageTextLeftPages, "      left pages only\tCtrl + L"},
            {CommandId::PageTextRightPages, "      right pages only\tCtrl + r"},
            {0, nullptr},
            {CommandId::PageTextLeftJustify, "Left justify\tCtrl + Left Arrow"},
            {CommandId::PageTextCentre, "Center (&middle) on page\tCtrl + M"},
            {CommandId::PageTextRightJustify, "Right justify\tCtrl + Right Arrow"},
            {0, nullptr},
            {CommandId::TextAlignTop, "Align top edges\tCtrl + Up Arrow"},
            {CommandId::TextAlignBottom, "      top edges\tCtrl + Down Arrow"},
            {0, nullptr},
            {CommandId::PageTextFieldPage, "Insert page number\tCtrl + Shift + p"},
            {CommandId::PageTextFieldTitle, "      song title\tCtrl + Shift + t"},
            {CommandId::PageTextFieldFile, "      file path\tCtrl + Shift + f"},
            {CommandId::PageTextFieldPart, "      part name\tCtrl + Shift + i"}};
}

int CPageTextTool::GetPaletteToolbarId() const {
    // The palette keeps no parent toolbar here: the page's own toolbar serves.
    return kToolbar;
}

std::vector<KE::CPageText*> CPageTextTool::SelectedPageTexts() const { return Selected<KE::CPageText>(); }

// Decides both whether a click may add a text and whether a page selection is enabled in add mode.
// Without a view, or when the current page is no CPage, nothing fits. The flags are converted one
// by one because LONG and long need not be the same type.
bool CPageTextTool::PageSelectionFitsPage(int selection) const {
    CCantrixView* view = ActiveView();
    auto* page = view ? dynamic_cast<KE::CPage*>(view->GetCurrentPage()) : nullptr;
    if (!page) return false;
    const std::array<long, 3> flags = PageFlags(selection);
    return page->AppliesTo(std::array<LONG, 3>{LONG(flags[0]), LONG(flags[1]), LONG(flags[2])});
}

// Returns false when nothing was added. A refusal outside page view leaves text entry and
// selection alone; the later refusals come after both have been ended.
bool CPageTextTool::AddPageTextAt(CCantrixView* view, QPoint point) {
    if (!view->IsPageView()) {
        Inform(QStringLiteral("Use the View menu Page View command before adding page text."), false);
        return false;
    }
    EndTextEntry();
    ClearSelectionAndStatus();
    auto* page = dynamic_cast<KE::CPage*>(view->GetCurrentPage());
    KE::CScore* score = Score();
    if (!page || !score) return false;
    QPoint at = view->DeviceToPage(point);
    // Moved up by half an em before the nearer margin is chosen: with a page 800 high and an em of
    // 20, a click at y 405 becomes 395 and still anchors to the top.
    at.ry() -= int(MeasureEm(kPageTextPurpose) / 2);
    // Anchored to the nearer margins, as a moved page text is.
    const KE::CRect margin = page->GetContentRect();
    // Offsets are signed distances from the chosen margin. With a page 600 wide and content from
    // 50 to 550, a click at x 100 gives left and 50, while a click at 500 gives right and -50. The
    // exact middle counts as right or bottom.
    const bool left = at.x() < score->GetPageWidth() / 2;
    const bool top = at.y() < score->GetPageHeight() / 2;
    const LONG x = at.x() - (left ? margin.left : margin.right);
    const LONG y = at.y() - (top ? margin.top : margin.bottom);
    score->WaitForLayout();
    if (!PageSelectionFitsPage(pageSelection)) {
        const std::array<long, 3> flags = PageFlags(pageSelection);
        QStringList words;
        if (flags[0]) words << QStringLiteral("first ");
        if (flags[1]) words << QStringLiteral("left ");
        if (flags[2]) words << QStringLiteral("right ");
        Inform(QStringLiteral("The current page number %1 does not match the settings for\n")
                       .arg(page->GetDisplayedPageNumber()) +
                   words.join(QStringLiteral("and ")) +
                   QStringLiteral("pages.\n\nSelect a one of the first/left/right page selection options."),
               false);
        return false;
    }
    const QString field = FieldToken(pendingField);
    const std::array<long, 3> flags = PageFlags(pageSelection);
    SetLastEditPlace(nullptr, KE::CLocation());
    // The new text becomes the selection and the edited object inside the edit, which is where
    // OnLButtonDown picks it up to open the editor. If no text could be made, pendingField is kept
    // for the next click.
    const bool added = RunEdit(
        QStringLiteral("Add Page Text"), -1,
        [&] {
            KE::CPageText* text = KE::CPageText::AddPageText(*page, top, left, x, y);
            if (!text) return false;
            if (!field.isEmpty()) text->SetText(field.toStdString());
            text->SetPageOptions({LONG(flags[0]), LONG(flags[1]), LONG(flags[2])});
            score->ClearSelection(false);
            score->SelectObject(text, 1);
            SetEditedObject(text);
            return true;
        },
        kAddPageTextId | kNoReopenBit);
    if (!added) return false;
    if (!field.isEmpty()) {
        // A pending field serves one text only; the next click adds a text without it.
        pendingField = 0;
        // Nothing is left to type.
        EndTextEntry();
    }
    return true;
}

// In add mode the handles of a selected object come first, since otherwise a drag on a handle
// would add a new text there. The result is false when the tool is in neither mode or nothing was
// added.
bool CPageTextTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!view) return false;
    if (IsSelectMode()) return EditAtPoint(view, point);
    if (!IsAddMode()) return false;
    if (SelectionCount() > 0 && view->BeginHandleDrag(view->DeviceToPage(point))) return true;
    if (!AddPageTextAt(view, point)) return false;
    KE::COndrel* object = EditedObject();
    // Adding and typing are one step: the editor continues the add.
    if (object && object->GetText() && SelectionCount() > 0) StartEditor(view, object, true, 0);
    return true;
}

// With an editor open on a page text the token goes in at the editor's selection; an editor on
// another kind of object does not count. Otherwise the command is remembered until AddPageTextAt
// makes the next text from it, and a second field chosen before that replaces the first.
void CPageTextTool::InsertField(int command) {
    const QString token = FieldToken(command);
    if (token.isEmpty()) return;
    CEditTextCtl* editor = ActiveEditor();
    if (editor && dynamic_cast<KE::CPageText*>(editor->GetEditedObject()))
        editor->InsertTextAtSelection(token);
    else
        pendingField = command;
    // Only a warning: the token is already inserted or pending and stays so.
    if (command == CommandId::PageTextFieldPart) {
        KE::CSong* song = Song();
        KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
        if (!part || part->GetName().empty())
            Inform(QStringLiteral("Warning: The current part has no name. Therefore, you will not see anything "
                                  "displayed at the text cursor.  After you use the Edit Part Name command in the "
                                  "Part menu to add the part name, you will see the part name displayed where you "
                                  "added this page text."),
                   false);
    }
}

// Changes all selected texts in one edit, then turns the view to a page chosen for the new flags.
// The first-page-only command must go to SetFirstPageOnly instead, because the page choice here
// leaves the first page out.
bool CPageTextTool::SetPageSelection(const QString& name, int command) {
    std::vector<KE::CPageText*> texts = SelectedPageTexts();
    CCantrixView* view = ActiveView();
    if (texts.empty() || !view) return false;
    const std::array<long, 3> flags = PageFlags(command);
    // A page where the texts show afterwards.
    const long index = view->GetCurrentPageIndex();
    auto* page = dynamic_cast<KE::CPage*>(view->GetCurrentPage());
    // Page indexes start at 0. From the first page the view goes to index 1. A later page that the
    // flags leave out gives way to a neighbour: the next page from index 1 or 2, so that index 1
    // does not fall back to the first page, and the previous one after that, such as 3 from 4.
    long show = index;
    if (index == 0) {
        show = 1;
    } else if (page && !page->AppliesTo(std::array<LONG, 3>{0, LONG(flags[1]), LONG(flags[2])})) {
        show = index <= 2 ? index + 1 : index - 1;
    }
    const bool done = RunEdit(name, -1, [&] {
        for (KE::CPageText* t : texts) t->SetPageOptions({LONG(flags[0]), LONG(flags[1]), LONG(flags[2])});
        return true;
    });
    KE::CScore* score = Score();
    // The target may not exist, for instance index 1 in a score of one page; the view then stays
    // where it is.
    if (done && score && show < score->GetPageCount()) view->GoToPage(int(show));
    return done;
}

bool CPageTextTool::SetFirstPageOnly() {
    std::vector<KE::CPageText*> texts = SelectedPageTexts();
    CCantrixView* view = ActiveView();
    if (texts.empty() || !view) return false;
    const bool done = RunEdit(QStringLiteral("Show on First Page Only"), -1, [&] {
        for (KE::CPageText* t : texts) t->SetPageOptions({1, 0, 0});
        return true;
    });
    if (done) view->GoToPage(0);
    return done;
}

// Works as a toggle over the whole selection. With one left and one centred text, the left command
// makes both left; given again, it finds that all match and frees them. The comparison is finished
// before the edit, since SetAlignment changes the values compared.
bool CPageTextTool::SetJustification(const QString& name, long justification) {
    std::vector<KE::CPageText*> texts = SelectedPageTexts();
    CCantrixView* view = ActiveView();
    if (texts.empty() || !view) return false;
    bool allSame = true;
    for (KE::CPageText* t : texts)
        if (t->GetPageAlignment() != justification) allSame = false;
    auto dc = view->ClientContextForRegion();
    return RunEdit(name, -1, [&] {
        // Pressed again: the texts stay where they stand, placed freely.
        for (KE::CPageText* t : texts) {
            if (allSame)
                t->MakeFreePosition(dc.get());
            else
                t->SetAlignment(LONG(justification));
        }
        return true;
    });
}

// Three selected texts of which two match give the indeterminate state. The test for no match
// comes first because an empty selection would otherwise count as fully matching, 0 of 0.
int CPageTextTool::ButtonState(int command) const {
    std::vector<KE::CPageText*> texts = SelectedPageTexts();
    int matching = 0;
    for (KE::CPageText* t : texts) {
        bool match = false;
        if (isJustification(command)) {
            match = t->GetPageAlignment() == justificationOf(command);
        } else {
            const std::array<LONG, 3> o = t->GetPageOptions();
            const std::array<long, 3> f = PageFlags(command);
            match = (o[0] != 0) == (f[0] != 0) && (o[1] != 0) == (f[1] != 0) && (o[2] != 0) == (f[2] != 0);
        }
        if (match) ++matching;
    }
    if (matching == 0) return CToolMenu::kUnchecked;
    return matching == int(texts.size()) ? CToolMenu::kChecked : CToolMenu::kIndeterminate;
}

bool CPageTextTool::ClaimsKey(int key, Qt::KeyboardModifiers modifiers) const {
    // Its Ctrl keys (Ctrl+A, Ctrl+M among them) are the tool's while it is current.
    const Qt::KeyboardModifiers held = modifiers &
                                       (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == (Qt::ControlModifier | Qt::ShiftModifier))
        return key == Qt::Key_F || key == Qt::Key_P || key == Qt::Key_T;
    // The keypad modifier is masked out of held, so it is tested here: Ctrl with 1 or 2 on the
    // keypad goes on to the base tool, while the same digits on the main row are claimed.
    if (held == Qt::ControlModifier && !(modifiers & Qt::KeypadModifier)) switch (key) {
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_A:
        case Qt::Key_L:
        case Qt::Key_R:
        case Qt::Key_M:
            return true;
        default:
            break;
        }
    return CTextTool::ClaimsKey(key, modifiers);
}

bool CPageTextTool::OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) {
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Plain arrows end here: with nothing selected, or during playback, the key is reported as
    // unhandled without asking the base tool. Ctrl with an arrow goes on to the alignment commands
    // below.
    if (arrow && !ctrl)
        return SelectionCount() > 0 && !IsPlaying() &&
               NudgeSelection(view, key, QStringLiteral("Move Page Text"), kMovePageTextId, GetTextClass());
    // Tested before the plain Ctrl keys, because the block below does not look at shift and takes
    // any Ctrl+Shift key that has no field here.
    if (ctrl && shift) {
        const int field = key == Qt::Key_F   ? CommandId::PageTextFieldFile
                          : key == Qt::Key_P ? CommandId::PageTextFieldPage
                          : key == Qt::Key_T ? CommandId::PageTextFieldTitle
                                             : 0;
        if (field) {
            InsertField(field);
            return true;
        }
    }
    if (ctrl) {
        int command = 0;
        switch (key) {
        case Qt::Key_Left:
            command = CommandId::PageTextLeftJustify;
            break;
        case Qt::Key_Right:
            command = CommandId::PageTextRightJustify;
            break;
        case Qt::Key_Up:
            command = CommandId::TextAlignTop;
            break;
        case Qt::Key_Down:
            command = CommandId::TextAlignBottom;
            break;
        case Qt::Key_1:
            command = CommandId::PageTextFirstPageOnly;
            break;
        case Qt::Key_2:
            command = CommandId::PageTextAllButFirst;
            break;
        case Qt::Key_A:
            command = CommandId::PageTextAllPages;
            break;
        case Qt::Key_L:
            command = CommandId::PageTextLeftPages;
            break;
        case Qt::Key_R:
            command = CommandId::PageTextRightPages;
            break;
        case Qt::Key_M:
            command = CommandId::PageTextCentre;
            break;
        default:
            break;
        }
        // True tells only that the key was recognised; the command may have changed nothing, for
        // instance with no page text selected.
        if (command) {
            OnToolCommand(command);
            return true;
        }
    }
    return CTextTool::OnKeyDown(view, key, autoRepeat, shift, ctrl);
}

void CPageTextTool::OnSelectionChanged(bool playing) {
    for (KE::CPageText* t : SelectedPageTexts())
        if (t->GetTextPtr().find("<songtitle>") != std::string::npos) {
            StatusBar()->ShowTimedMessage(QStringLiteral("Use Song Title command in Score menu to update song title."),
                                          nullptr, 2);
            // One hint is enough, however many selected texts hold the field.
            break;
        }
    CTextTool::OnSelectionChanged(playing);
}

bool CPageTextTool::OnToolCommand(int id) {
    if (!FieldToken(id).isEmpty()) {
        InsertField(id);
        return true;
    }
    if (isPageSelection(id)) {
        // In add mode the choice only sets up later clicks and changes no text; outside it the
        // selected texts are edited at once.
        if (IsAddMode()) {
            pageSelection = id;
        } else if (id == CommandId::PageTextFirstPageOnly) {
            SetFirstPageOnly();
        } else {
            const QString name = id == CommandId::PageTextAllPages      ? QStringLiteral("Show Text on All Pages")
                                 : id == CommandId::PageTextAllButFirst ? QStringLiteral("Show Text on Both L/R Pages")
                                 : id == CommandId::PageTextLeftPages   ? QStringLiteral("Show Text on Left Pages Only")
                                                                      : QStringLiteral("Show Text on Right Pages Only");
            SetPageSelection(name, id);
        }
        return true;
    }
    if (isJustification(id)) {
        SetJustification(id == CommandId::PageTextLeftJustify    ? QStringLiteral("Left-Justify Page Text")
                         : id == CommandId::PageTextRightJustify ? QStringLiteral("Right-Justify Page Text")
                                                                 : QStringLiteral("Center Page Text"),
                         justificationOf(id));
        return true;
    }
    return CTextTool::OnToolCommand(id);
}

bool CPageTextTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    const bool idle = !IsPlaying();
    if (!FieldToken(command).isEmpty()) {
        enabled = idle;
        // While adding, the check marks the field that the next new text will get. Otherwise it
        // marks a field found in at least one selected text, so a mixed selection shows as
        // checked, not as indeterminate as in ButtonState.
        if (IsAddMode()) {
            checked = command == pendingField ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        } else {
            std::vector<KE::CPageText*> texts = SelectedPageTexts();
            enabled = idle && !texts.empty();
            checked = CToolMenu::kUnchecked;
            for (KE::CPageText* t : texts)
                if (t->GetTextPtr().find(FieldToken(command).toStdString()) != std::string::npos)
                    checked = CToolMenu::kChecked;
        }
        return true;
    }
    // A selection that leaves out the current page is disabled, in line with the refusal in
    // AddPageTextAt. This case must come before the next one, which looks at the selected texts
    // instead of pageSelection.
    if (isPageSelection(command) && IsAddMode()) {
        enabled = PageSelectionFitsPage(command);
        checked = command == pageSelection ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        return true;
    }
    if (isPageSelection(command) || isJustification(command)) {
        enabled = idle && SelectionCount() > 0;
        checked = enabled ? ButtonState(command) : CToolMenu::kUnchecked;
        return true;
    }
    // Aligning edges needs a second text to align with.
    if (command == CommandId::TextAlignTop || command == CommandId::TextAlignBottom) {
        enabled = idle && SelectedPageTexts().size() >= 2;
        return true;
    }
    if (command == CommandId::TextFontProperties) {
        enabled = idle && SelectionCount() > 0;
        return true;
    }
    return CTextTool::UpdateCmdUI(command, enabled, checked);
}

}  // namespace CX
