#pragma once
// The slur tool: slurs dragged across several notes, slurs between a note and
// the next, an accent with a slur to the next note; fitting above or below
// the notes, moving in steps and bowing out or in.
#include "app/tools/SpanningTool.h"

namespace KE {
class CSlur;
}  // namespace KE

namespace CX {

class CSlurTool : public CSpanningObjectTool {
public:
    static constexpr int kPaletteCommand = 42234;
    static constexpr int kAcross = 42975, kPair = 42976, kAccentAndSlur = 42977;
    static constexpr int kFitAbove = 42740, kFitBelow = 42741;
    static constexpr int kMoveUp = 42980, kMoveDown = 42981, kMoveLeft = 42982, kMoveRight = 42983;
    static constexpr int kBowOut = 42985, kBowIn = 42986;
    static constexpr int kEndNext = 42736, kEndPrevious = 42737, kStartPrevious = 42738, kStartNext = 42739;
    // Repeated moves in one direction join one undo step.
    static constexpr unsigned kMoveUpId = 402, kMoveDownId = 403, kMoveLeftId = 404, kMoveRightId = 405;

    explicit CSlurTool(CToolMgr& manager) : CSpanningObjectTool(manager) {}

    int above = 1;
    int addKind = kAcross;

    void SetAddKind(int command) { addKind = command; }
    bool FitAboveOrBelow(bool fitAbove);
    // Direction: one of the move commands.
    bool MoveSlur(int command);
    bool BowSlur(bool out);

    int GetCommandId() const override { return kPaletteCommand; }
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
    SMoveCommands MoveCommands() const override { return {kEndNext, kEndPrevious, kStartPrevious, kStartNext}; }
    QString MovePrefix(bool end) const override;
    QString AddName() const override { return QStringLiteral("Add Slur"); }
    KE::CSpanningObject* AddMark(CCantrixView* view) override;
    long AddedHandle(KE::CSpanningObject* /*mark*/) const override { return addKind == kAcross ? 3 : -1; }
    long AddLayoutMeasure() const override { return HitMeasure(); }
    void OnAddDragFinished() override;
    bool OnPlainArrow(CCantrixView* view, int key) override;

private:
    bool m_cursorHidden = false;
};

}  // namespace CX
