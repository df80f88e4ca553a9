#pragma once
// The barline tool: barline styles, start and end repeats, endings, and the
// measure structure (a click splits a measure by a new barline, deleting a
// barline joins its measure with the next, "Shift barlines" moves every
// barline of a range by re-metering it).
#include "app/shell/CommandId.h"
#include "app/tools/BarFamilyTool.h"

namespace KE {
class CBarline;
}  // namespace KE

namespace CX {

class CBarlineTool : public CBarFamilyTool {
public:
    static constexpr int kToolbar = 1603;
    enum : int {
        kCmdDouble = CommandId::BarlineDouble,
        kCmdStart = CommandId::BarlineStart,
        kCmdEndRepeat = CommandId::BarlineEndRepeat,
        kCmdEnding = CommandId::BarlineEnding,
        kCmdInsertBarline = CommandId::BarlineInsert,
        kCmdShiftBarlines = CommandId::BarlineShift,
    };
    static int StyleOfCommand(int command);
    static int CommandOfStyle(int style);

    using CBarFamilyTool::CBarFamilyTool;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolBarline; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return 314; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void DeleteSelection() override;
    void EditSelection() override;
    int GetPaletteToolbarId() const override { return kToolbar; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
    // In split and shift mode: the barline a click would insert, through the system.
    QRect MeasureFeedback(CCantrixView* view, QPoint point) override;
    void PaintFeedback(CCantrixView* view, QPainter& painter) override;

    // What a click adds.
    int style = 0;
    bool startRepeat = false;
    bool endRepeat = false;
    bool ending = false;
    bool splitMode = false;
    bool shiftMode = false;

    // The edits, also reached by the commands.
    bool SplitAt(CCantrixView* view, QPoint point);
    bool ShiftAt(CCantrixView* view, QPoint point);
    bool SetSelectedStyle(int newStyle);
    bool ToggleSelectedStartRepeat();
    bool ToggleSelectedEndRepeat();
    bool EditEnding();

private:
    bool ClickInAddMode(CCantrixView* view, QPoint point);
    // The hit slice checked for a new barline: false when not handled;
    // `refused` when a tuplet is in the way (the message shows).
    bool CheckBarlineSlice(CCantrixView* view, QPoint point, KE::CSlice& slice, bool& refused);
    int EndStyleOf(long measure) const;
    QRect m_preview;  // device line of the barline preview
    void SetEndStyle(long measure, int newStyle);
};

}  // namespace CX
