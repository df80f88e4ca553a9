#pragma once
// The key-signature tool: every change goes through the key dialog, for a
// range of measures of one staff or of all staves.
#include "app/shell/CommandId.h"
#include "app/tools/BarFamilyTool.h"

namespace CX {

class CKeySigTool : public CBarFamilyTool {
public:
    static constexpr int kToolbar = 314;

    using CBarFamilyTool::CBarFamilyTool;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolKeySig; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return 304; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void EditSelection() override;
    int GetPaletteToolbarId() const override { return kToolbar; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

    // The last answer of the dialog.
    int keyCount = 0;
    int keyKind = 16;
    bool allStaves = false;
    bool naturals = false;

    // The dialog on first..last of the track (null: the first shown staff's);
    // false when it was cancelled or the track has no measure at first.
    bool RunDialog(long& first, long& last, KE::CTrack*& track);
    bool Apply(KE::CTrack* track, long first, long last);

private:
    bool ShowsTransposed() const;
};

}  // namespace CX
