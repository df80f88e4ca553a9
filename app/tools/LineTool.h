#pragma once
// The line tool: solid, dotted, dashed and wave lines (with glissando or
// portamento text) added by a click and dragged to length, lines between
// dynamic marks, and centring of a line's ends.
#include "app/shell/CommandId.h"
#include "app/tools/SpanningTool.h"

namespace CX {

class CShapeTool : public CSpanningObjectTool {
public:
    static constexpr int kGlissando = CommandId::LineGlissando;

    explicit CShapeTool(CToolMgr& manager) : CSpanningObjectTool(manager) {}

    // The next line's type (0 solid, 1 dotted, 2 dashed, 3 wave, 5 glissando,
    // 6 portamento) and dynamic-mark line mode (0 none, 1 above, 2 below, 3 centred).
    int lineType = 0;
    int dynamicsMode = 0;

    static int TypeOfCommand(int command);
    static int CommandOfType(int type);
    void SetLineType(int command);
    int UpdateLineType(int command) const;
    bool Center(bool horizontal, bool vertical);
    bool SetDynamicsLine(int mode);
    int UpdateDynamicsLine(int mode) const;

    void Activate() override;
    int GetCommandId() const override;
    bool IsCommand(int paletteCommand) const override;
    bool OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) override;
    int GetMenuResourceId() const override { return 2043; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    void EditSelection() override;
    int GetPaletteToolbarId() const override;
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

protected:
    const CRuntimeClass* MarkClass() const override;
    SMoveCommands MoveCommands() const override {
        return {CommandId::LineEndNext, CommandId::LineEndPrevious, CommandId::LineStartPrevious,
                CommandId::LineStartNext};
    }
    QString MovePrefix(bool end) const override;
    QString AddName() const override { return QStringLiteral("Add Line"); }
    KE::CSpanningObject* AddMark(CCantrixView* view) override;
    long AddedHandle(KE::CSpanningObject* /*mark*/) const override { return 1; }

private:
    void KeepOnlyLines();
};

}  // namespace CX
