#pragma once
// The rehearsal-mark tool: a click adds a boxed mark to the conductor at the
// clicked place (drawn above the top staff) and opens the editor on it; the
// rest is the text tool's.
#include "app/shell/CommandId.h"
#include "app/tools/TextTool.h"

namespace CX {

class CRehearsalMarkTool : public CTextTool {
public:
    static constexpr int kMenuId = 1713;
    static constexpr int kToolbar = 1613;
    static constexpr int kRehearsalPurpose = 6;
    static constexpr unsigned kAddRehearsalId = 126;

    using CTextTool::CTextTool;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolRehearsal; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return kMenuId; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnEnterKey() override;
    void EditSelection() override;
    int GetPaletteToolbarId() const override { return kToolbar; }
    bool IsPaletteCommand(int paletteCommand) const override;
    bool OnToolCommand(int id) override;
    int GetFontPurpose() const override { return kRehearsalPurpose; }
    bool ReusesObjectAtPlace() const override { return true; }
    unsigned GetAddEditId() const override { return kAddRehearsalId; }
    bool AddAtPoint(CCantrixView* view, QPoint point) override;
    KE::COndrel* FindObjectAt(KE::CTrack* track, KE::COndrel* hit, const KE::CLocation& location) override;
    const CRuntimeClass* GetTextClass() const override;
    QString GetFontCaption() const override { return QStringLiteral("Select Font for Rehearsal Mark"); }
};

}  // namespace CX
