#pragma once
// The symbol tool: a free text whose text is one glyph of the music font. A
// click in an add mode opens the symbol dialog and adds the chosen glyph
// there; the dialog on selected symbols changes their glyph.
#include "app/shell/CommandId.h"
#include "app/tools/TextTool.h"

namespace CX {

class CSymbolTool : public CTextTool {
public:
    static constexpr int kSetSymbol = CommandId::SymbolSet;
    static constexpr unsigned kAddSymbolId = 136;

    explicit CSymbolTool(CToolMgr& manager) : CTextTool(manager) {}

    // The code the next added symbol gets.
    int currentCode = 37;

    // Opens the dialog on the first selected symbol and gives every selected
    // symbol the chosen glyph in one step; in an add mode it only explains.
    void EditSelection() override;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolSymbol; }
    bool IsCommand(int paletteCommand) const override { return paletteCommand == CommandId::ToolSymbol; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    bool CanDragSelection() const override { return true; }
    int GetMenuResourceId() const override { return 1803; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnEnterKey() override;
    int GetPaletteToolbarId() const override { return 1786; }
    bool IsPaletteCommand(int paletteCommand) const override { return paletteCommand == CommandId::ToolSymbol; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
    const CRuntimeClass* GetTextClass() const override;

    // ---- CTextTool ----
    bool ReusesObjectAtPlace() const override { return true; }
    unsigned GetAddEditId() const override { return kAddSymbolId; }
    bool AddAtPoint(CCantrixView* view, QPoint point) override;
    KE::COndrel* CreateObject() override;
};

}  // namespace CX
