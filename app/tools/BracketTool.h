/*
 * Declares the tool that turns clicks into new brackets and commands into changes of type or name.
 * Two static functions translate between command ids and the stored bracket type, so that menu
 * state and edits agree.
 */
#pragma once
// The bracket tool: adds brackets and braces joining staves at the systems'
// left edge, changes their type and edits their staff-group names.
#include "app/shell/CommandId.h"
#include "app/tools/BarFamilyTool.h"

namespace CX {

class CBracketTool : public CBarFamilyTool {
public:
    static constexpr int kToolbar = 1614;
    enum : int { kCmdBrace = CommandId::BracketBrace, kCmdBracket = CommandId::BracketBracket };
    // Any command other than BracketBrace yields 1, so a command has to be known as a bracket
    // command before it comes here.
    static int BracketTypeOfCommand(int command) { return command == CommandId::BracketBrace ? 0 : 1; }
    // Type 0 is the brace and every other value shows as a bracket; a type 2 would come back as 1.
    static int BracketCommandOfType(long type) {
        return type == 0 ? CommandId::BracketBrace : CommandId::BracketBracket;
    }

    using CBarFamilyTool::CBarFamilyTool;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolBracket; }
    bool OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) override;
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return 317; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    int GetPaletteToolbarId() const override { return kToolbar; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

    // The type the next click adds. Commands given in select mode leave it alone.
    int typeCommand = CommandId::BracketBracket;

    bool ChangeSelectedType(int type);
    bool EditGroupNames();
};

}  // namespace CX
