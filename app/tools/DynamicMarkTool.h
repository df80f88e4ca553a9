#pragma once
// The dynamic-mark tool: a click adds a mark (pppp to ffff, sp, sf, sfz, fz,
// fp, cresc, dim) where it hits; the commands change the type and position of
// the selected marks. "p" and "f" typed again step through pp, ppp ... .
#include "app/tools/BarFamilyTool.h"

namespace CX {

class CDynamicMarkTool : public CBarFamilyTool {
public:
    static constexpr int kPaletteCommand = 42232;
    static constexpr int kToolbar = 318;
    static constexpr unsigned kSetDynamicId = 408;
    enum : int {
        kCmdP = 34759,
        kCmdF = 34762,
        kCmdFirstType = 34752,
        kCmdLastType = 34799,
        kCmdAboveChord = 34802,
        kCmdBelowChord = 34803,
        kCmdAboveStaff = 34804,
        kCmdBelowStaff = 34805,
        kCmdFirstPosition = 34802,
        kCmdLastPosition = 34820,
        kCmdCycleP = 38421,
        kCmdCycleF = 38422,
    };
    // Unknown command: 7 (f); unknown code: no command (-1).
    static int TypeOfCommand(int command);
    static int CommandOfType(int type);
    // Unknown command: 4 (below staff).
    static int PositionOfCommand(int command);
    static int CommandOfPosition(int position);

    using CBarFamilyTool::CBarFamilyTool;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return kPaletteCommand; }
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

    int typeCommand = kCmdF;
    int positionCommand = kCmdBelowStaff;

    // Add mode: the type for clicks (the position follows sf..fp to the chord).
    void ChooseType(int command);
    bool SetSelectedType(int type);
    bool SetSelectedPosition(int position);
    void Cycle(int command);
};

}  // namespace CX
