#pragma once
// The page-text tool: titles, headers and footers that belong to the song and
// repeat on the pages their page selection names. A click anchors the new
// text to the nearer margins; field tokens ("<page>", "<songtitle>" ...) are
// filled in when a page draws the text.
#include <array>

#include "app/shell/CommandId.h"
#include "app/tools/TextTool.h"

namespace KE {
class CPage;
class CPageText;
}  // namespace KE

namespace CX {

class CPageTextTool : public CTextTool {
public:
    static constexpr int kMenuId = 1714;
    static constexpr int kToolbar = 1609;
    static constexpr int kToolbarWithTime = 1882;
    static constexpr int kPageTextPurpose = 12;
    static constexpr unsigned kAddPageTextId = 127;
    static constexpr unsigned kMovePageTextId = 407;
    enum : int {
        kCmdFieldTitle = CommandId::PageTextFieldTitle,
        kCmdLeftPages = CommandId::PageTextLeftPages,
        kCmdLeftJustify = CommandId::PageTextLeftJustify,
    };

    using CTextTool::CTextTool;

    // The field token of a field command ("" for others).
    static QString FieldToken(int command);
    // {first page, left pages, right pages} of a page-selection command.
    static std::array<long, 3> PageFlags(int command);

    int pendingField = 0;
    int pageSelection = CommandId::PageTextAllPages;

    bool AddPageTextAt(CCantrixView* view, QPoint point);
    bool PageSelectionFitsPage(int selection) const;
    void InsertField(int command);
    bool SetPageSelection(const QString& name, int command);
    bool SetFirstPageOnly();
    bool SetJustification(const QString& name, long justification);

    // ---- CTool / CTextTool ----
    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    void Deactivate(CTool* newTool, bool keepStatus) override;
    int GetCommandId() const override { return CommandId::ToolPageText; }
    bool IsCommand(int paletteCommand) const override {
        return paletteCommand == CommandId::ToolPageText || paletteCommand == CommandId::ToolPageTextAlt;
    }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    bool WantsTypedChars() const override;
    bool CanDragSelection() const override { return true; }
    bool PrefersSelectionDrag() const override { return true; }
    int GetMenuResourceId() const override { return kMenuId; }
    bool ClaimsKey(int key, Qt::KeyboardModifiers modifiers) const override;
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override { return nullptr; }
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void OnSelectionChanged(bool playing) override;
    int GetPaletteToolbarId() const override;
    bool IsPaletteCommand(int paletteCommand) const override { return IsCommand(paletteCommand); }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
    int GetFontPurpose() const override { return kPageTextPurpose; }
    unsigned GetAddEditId() const override { return kAddPageTextId; }
    const CRuntimeClass* GetTextClass() const override;
    QString GetFontCaption() const override { return QStringLiteral("Select Font for Page Text"); }

private:
    std::vector<KE::CPageText*> SelectedPageTexts() const;
    // Check state of a page-selection or justification button in select mode.
    int ButtonState(int command) const;
};

}  // namespace CX
