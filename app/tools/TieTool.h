#pragma once
// The edit tool for ties: a click on a note head ties it to its adjacent
// note of the same pitch (or, in collapse mode, replaces a tie by one
// collapsed note); in select mode its commands add and delete ties, set
// their arcs and collapse them.
#include "app/shell/CommandId.h"
#include "app/tools/Tool.h"
#include "platform/core/Point.h"

namespace KE {
class CNoteHead;
class CTie;
}  // namespace KE

namespace CX {

class CTieTool : public CTool {
public:
    static constexpr int kAddTie = CommandId::NoteAddTie, kCollapse = CommandId::NoteCollapseTie;
    static constexpr int kArcDown = CommandId::TieArcDown;

    explicit CTieTool(CToolMgr& manager);

    int addTieMode = 1;
    int collapseMode = 0;

    // The note a head ties with: the earlier note into it (laterIsHead) or
    // it into the later note; null without one.
    KE::CNoteHead* FindPartner(KE::CNoteHead& head, bool& headIsLater) const;
    bool AddTiesToSelection();
    bool SetArcs(int command);
    bool CollapseSelection();
    std::vector<KE::CTie*> SelectedTies() const;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolTie; }
    bool OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) override;
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return 310; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void DeleteSelection() override;
    int GetPaletteToolbarId() const override { return 317; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
    // The tie a click would add, shown while the mouse is over a note head
    // that has a partner.
    QRect MeasureFeedback(CCantrixView* view, QPoint point) override;
    void PaintFeedback(CCantrixView* view, QPainter& painter) override;

    // The previewed curve in page units: the staff measure's origin and the
    // curve's arguments relative to it.
    struct SPreview {
        CPoint origin;
        long x0 = 0, x1 = 0, step = 0, height = 0, yOffset = 0;
    };
    const SPreview& Preview() const { return m_preview; }

private:
    bool ClickAddTie(CCantrixView* view, QPoint point);
    bool ClickCollapse(CCantrixView* view, QPoint point);
    bool FindPreview(CCantrixView& view, QPoint point, SPreview& preview) const;

    SPreview m_preview;
    QPoint m_previewPoint;
};

}  // namespace CX
