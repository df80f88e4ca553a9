#pragma once
// The clef tool: a click adds a clef change (at a measure's start the clef
// runs on over the measures that showed the same clef), the clef commands
// change the selected clefs, and the range command sets a clef over measures.
#include "app/tools/BarFamilyTool.h"

namespace CX {

class CClefTool : public CBarFamilyTool {
public:
    static constexpr int kPaletteCommand = 42225;
    static constexpr int kToolbar = 300;
    enum : int {
        kCmdTreble = 9000,
        kCmdPercussion = 9006,
        kCmdLastClef = 9009,
        kCmdInRange = 42990,
        kCmdDialog = 43189
    };
    // Command 9006 ("d") stands for the percussion clef: it is offered only
    // on a drum staff of one line.
    static long ClefOfCommand(int command);
    static int CommandOfClef(long clef);

    using CBarFamilyTool::CBarFamilyTool;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return kPaletteCommand; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return 303; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void EditSelection() override;
    int GetPaletteToolbarId() const override { return kToolbar; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

    int clefCommand = kCmdTreble;

    bool SetSelectedClefs(long clef);
    bool SetClefInRange();
};

}  // namespace CX
