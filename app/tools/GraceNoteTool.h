#pragma once
// The edit tool for grace notes: converts selected notes into grace notes
// (borrowing time from the note on the left or right, with a slur or an
// accent), changes the side of existing grace groups, sets their stem
// direction and slash, converts them back to normal notes and transcribes
// grace notes over a range. While it is current in an add mode its clicks,
// mouse moves and entry keys go to the note tool's entry, which adds grace
// notes with the entry settings kept here and shows their ghost.
#include "app/shell/CommandId.h"
#include "app/tools/Tool.h"

namespace CX {

class CNoteTool;

class CGraceNoteTool : public CTool {
public:
    static constexpr int kSlurLeft = CommandId::GraceSlurLeft, kBorrowRight = CommandId::GraceBorrowRight;

    explicit CGraceNoteTool(CToolMgr& manager);

    // Entry settings the note tool reads for new grace notes.
    int entryConversion = CommandId::GraceBorrowLeft;
    int slur = 0;
    int slash = 1;
    int duration = 60;
    int tuplet = 0;
    int stemDirection = 3;
    long EntryDuration() const { return TicksOf(duration, 0, tuplet); }
    // Each conversion's step id: one undo step for the conversion and its slurs and accents.
    unsigned transactionCounter = 401;

    bool Convert(int command);
    bool ConvertNotesToGrace(bool right, bool slurred, bool accented);
    bool ChangeGroupSide(bool right, bool slurred, bool accented);
    bool SetStemOrSlash(int command);
    // Whether the selected grace notes start slurs: -1 nothing selected, 0 none, 1 all, 2 some.
    int SlurState() const;
    // Adds a slur to every selected grace note, or removes them when some have one.
    bool ToggleSlurs();

    bool GetGraceEntrySettings(SGraceEntrySettings& settings) const override;

    // ---- add mode: the note tool's entry does the work ----
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    bool OnLButtonUp(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    bool OnMouseMove(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void ConstrainDragPoint(QPoint& point) override;
    QRect MeasureFeedback(CCantrixView* view, QPoint point) override;
    void PaintFeedback(CCantrixView* view, QPainter& painter) override;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    void Deactivate(CTool* newTool, bool keepStatus) override;
    void OnSelectModeCommand(bool& handled) override { handled = true; }
    int GetCommandId() const override { return CommandId::ToolGraceNote; }
    bool IsCommand(int paletteCommand) const override { return paletteCommand == CommandId::ToolGraceNote; }
    bool OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) override;
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    void OnLeaveAddMode() override;
    int GetMenuResourceId() const override { return 1806; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    void DeleteSelection() override;
    int GetPaletteToolbarId() const override { return 1791; }
    int GetHitTestMode() const override { return 5; }
    bool OnToolCommand(int id) override;
    // Commands of the note tool that the grace-note menu shows and passes on.
    static bool IsNoteToolCommand(int id);
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

private:
    // The note tool that enters the grace notes; null when there is none.
    CNoteTool* EntryTool() const;
    // The ghost the note tool measured is painted as this tool's feedback,
    // since the view paints the current tool's.
    void FollowEntryFeedback(CCantrixView* view);
    void HideEntryFeedback();
};

}  // namespace CX
