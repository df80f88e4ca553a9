#pragma once
// The edit tool that overrides automatic beaming: each command joins a chord
// to its neighbours with beams, breaks it into flags, sets partial beams, or
// returns it to the default beaming.
#include "app/shell/CommandId.h"
#include "app/tools/Tool.h"

namespace KE {
class CChord;
}  // namespace KE

namespace CX {

class CBeamTool : public CTool {
public:
    static constexpr int kRight = CommandId::BeamRight, kFlags = CommandId::BeamFlags,
                         kDefault = CommandId::BeamDefault;

    explicit CBeamTool(CToolMgr& manager);

    int currentCommand = CommandId::BeamBoth;

    struct SBeamState {
        bool rightFull = false, rightPartial = false, leftFull = false, leftPartial = false;
    };
    static SBeamState StateOf(const KE::CChord& chord);
    static bool IsInState(const KE::CChord& chord, int command);
    // Applies a beam command to one chord, inside an open edit.
    static void Apply(KE::CChord& chord, int command);
    // "Change Beams" on the selected chords.
    bool ChangeSelected(int command);

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolBeam; }
    bool OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) override;
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return 316; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void DeleteSelection() override;
    int GetPaletteToolbarId() const override { return 1606; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
};

}  // namespace CX
