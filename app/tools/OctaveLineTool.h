#pragma once
// The octave tool: 8va, 8va basso and 15ma lines added by a click and dragged
// to length; typed "8va", "8vb" or "15ma" switches the selected lines.
#include "app/shell/CommandId.h"
#include "app/tools/SpanningTool.h"

namespace CX {

class COctaveTool : public CSpanningObjectTool {
public:
    explicit COctaveTool(CToolMgr& manager) : CSpanningObjectTool(manager) {}

    // 0 8va, 1 8va basso, 2 15ma.
    int octaveType = 0;

    void SetOctaveType(int command);
    int UpdateOctaveType(int command) const;

    int GetCommandId() const override { return CommandId::ToolOctave; }
    int GetMenuResourceId() const override { return 1799; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    void EditSelection() override;
    int GetPaletteToolbarId() const override { return 1783; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

protected:
    const CRuntimeClass* MarkClass() const override;
    SMoveCommands MoveCommands() const override {
        return {CommandId::OctaveEndNext, CommandId::OctaveEndPrevious, CommandId::OctaveStartPrevious,
                CommandId::OctaveStartNext};
    }
    QString MovePrefix(bool end) const override;
    QString AddName() const override { return QStringLiteral("Add 8va"); }
    KE::CSpanningObject* AddMark(CCantrixView* view) override;
    long AddedHandle(KE::CSpanningObject* /*mark*/) const override { return 1; }
};

}  // namespace CX
