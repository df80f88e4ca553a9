#pragma once
// The dynamic-mark tool: a click adds a mark (pppp to ffff, sp, sf, sfz, fz,
// fp, cresc, dim) where it hits; the commands change the type and position of
// the selected marks. "p" and "f" typed again step through pp, ppp ... .
#include "app/shell/CommandId.h"
#include "app/tools/BarFamilyTool.h"

namespace CX {

class CDynamicMarkTool : public CBarFamilyTool {
public:
    static constexpr int kToolbar = 318;
    static constexpr unsigned kSetDynamicId = 408;
    enum : int {
        kCmdAboveChord = CommandId::DynamicAboveChord,
        kCmdBelowChord = CommandId::DynamicBelowChord,
        kCmdAboveStaff = CommandId::DynamicAboveStaff,
        kCmdBelowStaff = CommandId::DynamicBelowStaff,
    };
    // Unknown command: 7 (f); unknown code: no command (-1).
    static int TypeOfCommand(int command);
    static int CommandOfType(int type);
    // Unknown command: 4 (below staff).
    static int PositionOfCommand(int command);
    static int CommandOfPosition(int position);

    using CBarFamilyTool::CBarFamilyTool;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolDynamic; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return 311; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void EditSelection() override;
    int GetPaletteToolbarId() const override { return kToolbar; }
    bool OnPaletteButton(int newToolbar, int newCommand, int oldToolbar, int oldCommand, int flag) override;
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

    int typeCommand = CommandId::DynamicF;
    int positionCommand = CommandId::DynamicBelowStaff;

    // Add mode: the type for clicks (the position follows sf..fp to the chord).
    void ChooseType(int command);
    bool SetSelectedType(int type);
    bool SetSelectedPosition(int position);
    void Cycle(int command);
};

}  // namespace CX
