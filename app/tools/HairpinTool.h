/*
 * Declares the tool as a set of overrides on CSpanningObjectTool, which is given the mark class,
 * the move commands, the step names and the creation of the mark. The only state added here is the
 * kind for the next hairpin, shared by palette choice, menu commands and AddMark.
 */
#pragma once
// The hairpin tool: crescendo and decrescendo hairpins added by a click and
// dragged to length, switched between the two kinds and centred vertically.
#include "app/shell/CommandId.h"
#include "app/tools/SpanningTool.h"

namespace KE {
class CCrescendo;
}  // namespace KE

namespace CX {

class CCrescendoTool : public CSpanningObjectTool {
public:
    static constexpr int kCrescendo = CommandId::HairpinCrescendo, kDecrescendo = CommandId::HairpinDecrescendo;
    static constexpr int kEndNext = CommandId::HairpinEndNext;

    explicit CCrescendoTool(CToolMgr& manager) : CSpanningObjectTool(manager) {}

    // The kind of the next hairpin (a command id).
    int kind = CommandId::HairpinCrescendo;

    // Takes one of the two hairpin kind command ids; an id other than HairpinDecrescendo makes
    // selected hairpins crescendos.
    void SetKind(int command);
    // Returns a CToolMenu check state, not a command id.
    int UpdateKind(int command) const;
    bool CenterVertically();

    int GetCommandId() const override { return CommandId::ToolHairpin; }
    bool OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) override;
    int GetMenuResourceId() const override { return 318; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    int GetPaletteToolbarId() const override { return 1605; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

protected:
    const CRuntimeClass* MarkClass() const override;
    SMoveCommands MoveCommands() const override {
        // The order is positional and not symmetrical: the end pair runs next then previous, the
        // start pair previous then next, so each pair names the lengthening move first.
        return {CommandId::HairpinEndNext, CommandId::HairpinEndPrevious, CommandId::HairpinStartPrevious,
                CommandId::HairpinStartNext};
    }
    QString MovePrefix(bool end) const override;
    QString AddName() const override { return QStringLiteral("Add Hairpin"); }
    KE::CSpanningObject* AddMark(CCantrixView* view) override;
    long AddedHandle(KE::CSpanningObject* mark) const override;
    bool MoveNeedsSelection() const override { return true; }
    void OnAddDragFinished() override;
};

}  // namespace CX
