#pragma once
// The slur tool: slurs dragged across several notes, slurs between a note and
// the next, an accent with a slur to the next note; fitting above or below
// the notes, moving in steps and bowing out or in.
#include "app/shell/CommandId.h"
#include "app/tools/SpanningTool.h"

namespace KE {
class CSlur;
}  // namespace KE

namespace CX {

class CSlurTool : public CSpanningObjectTool {
public:
    static constexpr int kPair = CommandId::SlurPair, kAccentAndSlur = CommandId::SlurAccentAndSlur;
    // Repeated moves in one direction join one undo step.
    static constexpr unsigned kMoveUpId = 402, kMoveDownId = 403, kMoveLeftId = 404, kMoveRightId = 405;

    explicit CSlurTool(CToolMgr& manager) : CSpanningObjectTool(manager) {}

    int above = 1;
    int addKind = CommandId::SlurAcross;

    void SetAddKind(int command) { addKind = command; }
    bool FitAboveOrBelow(bool fitAbove);
    // Direction: one of the move commands.
    bool MoveSlur(int command);
    bool BowSlur(bool out);

    int GetCommandId() const override { return CommandId::ToolSlur; }
    bool AllowsObjectDrag() const override { return false; }
    int GetMenuResourceId() const override { return 1800; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    void EditSelection() override;
    void OnBeginObjectDrag() override;
    void OnEndObjectDrag() override;
    int GetPaletteToolbarId() const override { return 1749; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

protected:
    const CRuntimeClass* MarkClass() const override;
    SMoveCommands MoveCommands() const override {
        return {CommandId::SlurEndNext, CommandId::SlurEndPrevious, CommandId::SlurStartPrevious,
                CommandId::SlurStartNext};
    }
    QString MovePrefix(bool end) const override;
    QString AddName() const override { return QStringLiteral("Add Slur"); }
    KE::CSpanningObject* AddMark(CCantrixView* view) override;
    long AddedHandle(KE::CSpanningObject* /*mark*/) const override { return addKind == CommandId::SlurAcross ? 3 : -1; }
    long AddLayoutMeasure() const override { return HitMeasure(); }
    void OnAddDragFinished() override;
    bool OnPlainArrow(CCantrixView* view, int key) override;

private:
    bool m_cursorHidden = false;
};

}  // namespace CX
