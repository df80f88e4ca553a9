#pragma once
// The tool the manager falls back to when no other tool takes the selection
// or a command: it edits nothing, keeps menu and palette sensible, offers the
// piano-roll typed commands and passes other commands to the current tool.
#include "app/tools/Tool.h"

namespace CX {

class CNoObjectSelectedTool : public CTool {
public:
    static constexpr int kMenuResource = 309;
    static constexpr int kTopToolbar = 1721;
    static constexpr int kAdjustmentTopToolbar = 1772;
    // The palette's page of graph kinds (Shift + X).
    static constexpr int kGraphKindsToolbar = 1601;
    static constexpr const char* kSelectFirstMessage =
        "First select an object with the mouse before using this button to update the object properties.";

    explicit CNoObjectSelectedTool(CToolMgr& manager);

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    void Activate() override;
    int GetCommandId() const override { return 0; }
    KE::COndrel* AcceptsSelection(int /*paletteCommand*/) override { return nullptr; }
    int GetMenuResourceId() const override { return kMenuResource; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnChar(CCantrixView* view, QChar c, bool shift, bool ctrl) override;
    void EditSelection() override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
    int GetPaletteToolbarId() const override;
    bool IsOtherToolsCommand(int paletteCommand) const override;
    bool OnToolCommand(int id) override;
};

}  // namespace CX
