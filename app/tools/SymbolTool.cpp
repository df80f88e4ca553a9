/*
 * Places single glyphs of the music font in a score and changes the glyph of symbols already
 * there. The class hooks point the inherited picking, nudging and aligning at CSymbol. A click
 * runs through AddAtPoint, which asks for a code, stores it with the click point and the place,
 * and then has RunEdit call CreateObject, which reads those stored values. EditSelection asks the
 * same dialog but applies the answer to the selected symbols. Keys and commands not handled here
 * fall through to CTextTool.
 */
#include "app/tools/SymbolTool.h"

#include "app/shell/PromptService.h"
#include "app/tools/SpanToolDialogs.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/FreeText.h"

namespace CX {

bool CSymbolTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back(&KE::CSymbol::classCSymbol);
    return false;
}

const CRuntimeClass* CSymbolTool::GetTextClass() const { return &KE::CSymbol::classCSymbol; }

// The class must match exactly, unlike an IsKindOf test, so a plain free text stays with the text
// tool, which makes the mirror-image test.
KE::COndrel* CSymbolTool::AcceptsSelection(int /*paletteCommand*/) {
    KE::COndrel* first = FirstSelected();
    return first && first->GetRuntimeClass() == &KE::CSymbol::classCSymbol ? first : nullptr;
}

QString CSymbolTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Symbol") : QStringLiteral("Symbol");
}

std::vector<SToolMenuItem> CSymbolTool::GetMenuItems() const {
    return {{CommandId::ToolDelete, "&Delete\tDel"},
            {0, nullptr},
            {CommandId::TextFontProperties, "Font properties...\tCtrl + F"},
            {CommandId::TextLarger, "      increase size\tCtrl + NumPad+"},
            {CommandId::TextSmaller, "      decrease size\tCtrl + NumPad-"},
            {0, nullptr},
            {CommandId::TextBold, "Bold\tCtrl + B"},
            {CommandId::TextItalic, "Italic\tCtrl + I"}};
}

// The result is false even after a symbol was added: the base's OnLButtonDown takes false as the
// end of the click and so never reaches the step that opens the in-place editor.
bool CSymbolTool::AddAtPoint(CCantrixView* view, QPoint point) {
    EndTextEntry();
    SHitOptions options;
    options.mode = KE::kFindNearest;
    if (!HitTest(view, point, options)) return false;
    KE::CLocation at(HitMeasure(), HitSlice());
    if (!at.m_slice.IsNormal()) at.m_slice = KE::CSlice::FromTicks(0);
    // A symbol already at this place is selected instead, before the dialog is asked, so no second
    // one is stacked on it.
    if (KE::COndrel* existing = FindObjectAt(HitTrack(), HitStaff(), at)) {
        Score()->ClearSelection(false);
        Score()->SelectObject(existing, 1);
        view->update();
        return false;
    }
    ClearSelectionAndStatus();
    // The dialog works on a copy, so cancelling leaves the code for the next symbol as it was.
    int code = currentCode;
    const auto& ask = CSpanToolDialogs::Current().selectSymbol;
    if (!ask || !ask(code, IsAddMode())) return false;
    currentCode = code;
    // The click point and the place must be stored before RunEdit, because CreateObject takes no
    // arguments and reads them back.
    SetClickPagePoint(view->DeviceToPage(point));
    SetLastEditPlace(HitTrack(), at);
    RunEdit(
        QStringLiteral("Add ") + GetName(false), at.m_measure, [this] { return CreateObject() != nullptr; },
        kAddSymbolId | kNoReopenBit);
    view->update();
    // The symbol is complete: no editor opens on it.
    ForgetEditedObject();
    return false;
}

KE::COndrel* CSymbolTool::CreateObject() {
    KE::CScore* score = Score();
    CCantrixView* view = ActiveView();
    if (!score || !view || !LastEditTrack()) return nullptr;
    auto* symbol = dynamic_cast<KE::CSymbol*>(KE::CFreeText::AddSymbol(*score, LastEditTrack(), LastEditLocation()));
    if (!symbol) return nullptr;
    // Set before the origin is measured below, so that the offset is worked out with the chosen
    // glyph in place.
    symbol->SetSymbolCode(currentCode);
    if (auto dc = view->ClientContextForRegion()) {
        // The glyph's origin goes to the click, half an "M" higher.
        const KE::CPoint origin = symbol->GetTextOrigin(dc.get());
        const QPoint click = ClickPagePoint();
        LONG x = 0, y = 0;
        symbol->GetTextOffset(x, y);
        // The offset is corrected by the distance from the present origin to the wanted one. With
        // a click at y 1000, an origin at 700, an old offset of 0 and an "M" of 240, the new y
        // offset is 1000 - 120 - 700 = 180.
        symbol->SetTextOffset(x + (click.x() - origin.x),
                              y + (click.y() - LONG(MeasureEm(GetFontPurpose()) / 2) - origin.y));
    }
    score->ClearSelection(false);
    score->SelectObject(symbol, 1);
    SetEditedObject(symbol);
    return symbol;
}

void CSymbolTool::EditSelection() {
    if (IsAddMode()) {
        CPromptService::Current().Ask(
            QStringLiteral("In Add Mode, click mouse in score to add a music symbol.  You will then be presented with "
                           "a dialog box in which you can select the type of symbol."),
            EPromptButtons::Ok);
        return;
    }
    auto* first = dynamic_cast<KE::CSymbol*>(FirstSelected());
    if (!first) return;
    int code = int(first->GetSymbolCode());
    const auto& ask = CSpanToolDialogs::Current().selectSymbol;
    if (!ask || !ask(code, false)) return;
    std::vector<KE::CSymbol*> symbols;
    for (KE::COndrel* o : SelectedTexts())
        if (auto* symbol = dynamic_cast<KE::CSymbol*>(o)) symbols.push_back(symbol);
    // Starts at the largest 32-bit value so that any real index replaces it: symbols in measures
    // 7, 3 and 5 give 3, the earliest measure touched.
    long measure = 0x7fffffff;
    for (KE::CSymbol* s : symbols) measure = std::min<long>(measure, s->GetMeasureIndex());
    RunEdit(QStringLiteral("Set Symbol"), -1, [&] {
        for (KE::CSymbol* s : symbols) s->SetSymbolCode(code);
        MarkChangedMeasure(measure);
        return !symbols.empty();
    });
    if (CCantrixView* view = ActiveView()) view->update();
}

// Shift+Enter is caught before the base sees it, since the base ignores Shift and would end the
// text entry as for a plain Enter.
bool CSymbolTool::OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) {
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && shift) {
        EditSelection();
        return true;
    }
    return CTextTool::OnKeyDown(view, key, autoRepeat, shift, ctrl);
}

bool CSymbolTool::OnEnterKey() {
    if (SelectionCount() == 0) return false;
    EndTextEntry();
    return true;
}

bool CSymbolTool::OnToolCommand(int id) {
    switch (id) {
    // Taken here because the base sends ToolEditObject to EditMixedText, which edits a text and
    // not a symbol code.
    case CommandId::ToolEditObject:
    case CommandId::SymbolSet:
        EditSelection();
        return true;
    case CommandId::TextFontProperties:
        // A symbol's face is the music font's: there is nothing to choose.
        return true;
    default:
        return CTextTool::OnToolCommand(id);
    }
}

bool CSymbolTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    switch (command) {
    case CommandId::SymbolSet:
        // No selection is needed: EditSelection explains itself in an add mode and otherwise
        // returns when no symbol is selected.
        enabled = !IsPlaying();
        return true;
    case CommandId::TextFontProperties:
        enabled = SelectionCount() > 0 && !IsPlaying();
        return true;
    default:
        return CTextTool::UpdateCmdUI(command, enabled, checked);
    }
}

}  // namespace CX
