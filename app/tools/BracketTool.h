#pragma once
// The bracket tool: adds brackets and braces joining staves at the systems'
// left edge, changes their type and edits their staff-group names.
#include "app/tools/BarFamilyTool.h"

namespace CX {

class CBracketTool : public CBarFamilyTool {
public:
    static constexpr int kPaletteCommand = 42224;
    static constexpr int kToolbar = 1614;
    enum : int { kCmdShowBrackets = 43049, kCmdBrace = 36002, kCmdBracket = 36003, kCmdGroupNames = 44012 };
    static int BracketTypeOfCommand(int command) { return command == kCmdBrace ? 0 : 1; }
    static int BracketCommandOfType(long type) { return type == 0 ? kCmdBrace : kCmdBracket; }

    using CBarFamilyTool::CBarFamilyTool;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return kPaletteCommand; }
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

    int typeCommand = kCmdBracket;

    bool ChangeSelectedType(int type);
    bool EditGroupNames();
};

}  // namespace CX
