#pragma once
// The pedal tool: sustain-pedal marks added by a click and dragged to length,
// and the conversions between the marks and the sustain-pedal controller
// events that the performance plays.
#include "app/shell/CommandId.h"
#include "app/tools/SpanningTool.h"

namespace CX {

class CPedalTool : public CSpanningObjectTool {
public:
    static constexpr int kShowGraph = CommandId::PedalShowGraph, kConvertToMarks = CommandId::PedalConvertToMarks;

    explicit CPedalTool(CToolMgr& manager) : CSpanningObjectTool(manager) {}

    // 0 bracket, 1 "Ped" text.
    int pedalStyle = 0;

    void SetPedalStyle(int command);
    int UpdatePedalStyle(int command) const;
    bool IsPedalGraphShown() const;
    void ShowPedalGraph();
    bool CreatePedalPerformance();
    bool ConvertPerformanceToMarks();

    int GetCommandId() const override { return CommandId::ToolPedal; }
    int GetMenuResourceId() const override { return 1795; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    void EditSelection() override;
    int GetPaletteToolbarId() const override { return 1780; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

protected:
    const CRuntimeClass* MarkClass() const override;
    SMoveCommands MoveCommands() const override {
        return {CommandId::PedalEndNext, CommandId::PedalEndPrevious, CommandId::PedalStartPrevious,
                CommandId::PedalStartNext};
    }
    QString MovePrefix(bool end) const override;
    QString AddName() const override { return QStringLiteral("Add Pedal"); }
    KE::CSpanningObject* AddMark(CCantrixView* view) override;
    long AddedHandle(KE::CSpanningObject* /*mark*/) const override { return 1; }
};

}  // namespace CX
