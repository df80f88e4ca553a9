#pragma once
// The layout tool: page and system breaks and the keep-with-previous marks
// of the current part, freezing the present breaks, a fixed number of bars
// per line and the reset of layout settings to their defaults. While it is
// chosen the score shows its layout marks, in page view.
#include "app/shell/CommandId.h"
#include "app/tools/BarFamilyTool.h"

namespace CX {

class CLayoutTool : public CBarFamilyTool {
public:
    static constexpr int kPaletteCommand = CommandId::ToolLayout;
    static constexpr int kToolbar = 1785;
    enum : int {
        kCmdSystemBreak = CommandId::LayoutSystemBreak,
    };

    using CBarFamilyTool::CBarFamilyTool;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    void Activate() override;
    void Deactivate(CTool* newTool, bool keepStatus) override;
    int GetCommandId() const override { return CommandId::ToolLayout; }
    bool OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) override;
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    void OnAfterLeaveAddMode() override;
    int GetMenuResourceId() const override { return 1802; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void DeleteSelection() override;
    void EditSelection() override;
    int GetPaletteToolbarId() const override { return kToolbar; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

    // 0 none chosen, 1 page break, 2 system break, 3 keep measure, 4 keep system.
    int kindToAdd = 0;
    bool switchedToPageView = true;

    bool Freeze();
    bool BarsPerLine();
    bool DefaultLayout();
    // The command an arrow key posts while H or F is held (0: none).
    static int KeyCommand(int key, bool hHeld, bool fHeld);
};

}  // namespace CX
