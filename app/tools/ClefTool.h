#pragma once
// The clef tool: a click adds a clef change (at a measure's start the clef
// runs on over the measures that showed the same clef), the clef commands
// change the selected clefs, and the range command sets a clef over measures.
#include "app/shell/CommandId.h"
#include "app/tools/BarFamilyTool.h"

namespace CX {

class CClefTool : public CBarFamilyTool {
public:
    static constexpr int kToolbar = 300;
    enum : int { kCmdPercussion = CommandId::ClefPercussion };
    // ClefPercussion ("d") stands for the percussion clef: it is offered only
    // on a drum staff of one line.
    static long ClefOfCommand(int command);
    static int CommandOfClef(long clef);

    using CBarFamilyTool::CBarFamilyTool;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolClef; }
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

    int clefCommand = CommandId::ClefTreble;

    bool SetSelectedClefs(long clef);
    bool SetClefInRange();
};

}  // namespace CX
