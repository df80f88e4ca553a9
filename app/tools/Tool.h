#pragma once
// The base of every edit tool: one mouse-and-keyboard editing mode for one
// kind of score object. The tool manager forwards the score view's mouse,
// characters, keys and commands to the current tool; this class supplies the
// shared state (typed-command buffer state, last hit test) and the default
// answer to each of them.
#include <QPoint>
#include <QRect>
#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/CommandId.h"
#include "app/shell/EditTool.h"
#include "app/shell/PaletteTool.h"
#include "app/tools/GraceEntrySettings.h"
#include "app/view/UndoableTool.h"
#include "app/view/ViewDragTool.h"
#include "scrivel/foundation/Slice.h"

class QMenu;
class QPainter;
class QWidget;
struct CRuntimeClass;

namespace KE {
class COndrel;
class CRangeSelectionEngine;
class CScore;
class CSong;
class CTrack;
class CUndoTransaction;
}  // namespace KE

namespace CX {

class CCantrixMainFrame;
class CCantrixView;
class CCustomStatusBar;
class CMouseModeMgr;
class CPianoRollMgr;
class CToolMgr;
class CToolSelection;
class CViewUndoSnapshot;

// One row of a tool's typed-command table: the typed text and the command it
// sends. A text ending in an operator and "#" takes a number in place of "#".
struct STypedCommand {
    const char* text;
    int command;
};

// One row of a tool or context menu: command, text ("\t" then the shortcut
// hint); command 0 is a separator.
struct SToolMenuItem {
    int command;
    const char* text;
};

class CTool : public CEditTool, public CPaletteTool, public CUndoableTool, public CViewDragTool {
public:
    // Undo ids with this bit never reopen the last step.
    static constexpr unsigned kNoReopenBit = 4096;
    // The edit-object command every tool answers.
    static constexpr int kEditObjectCommand = CommandId::ToolEditObject;

    explicit CTool(CToolMgr& manager);
    ~CTool() override;
    CTool(const CTool&) = delete;
    CTool& operator=(const CTool&) = delete;

    // ---- what the routing calls (defaults as every tool shares them) ----
    virtual bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes);
    virtual void Activate();
    virtual void Reactivate();
    virtual void Deactivate(CTool* newTool, bool keepStatus);
    virtual void OnSelectModeCommand(bool& handled);
    virtual void OnViewKillFocus() {}
    virtual bool HasOpenTextEdit() const { return false; }
    virtual int GetCommandId() const { return 0; }
    virtual bool IsCommand(int paletteCommand) const { return paletteCommand != 0 && paletteCommand == GetCommandId(); }
    virtual bool OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag);
    // The first selected object the tool edits, or null.
    virtual KE::COndrel* AcceptsSelection(int paletteCommand);
    virtual bool WantsActivationWithoutSelection() const { return false; }
    virtual bool WantsTypedChars() const { return false; }
    virtual bool CanDragSelection() const { return false; }
    virtual bool PrefersSelectionDrag() const { return false; }
    virtual bool AllowsObjectDrag() const { return true; }
    virtual QString GetMoveActionName() const { return QStringLiteral("Move Object"); }
    virtual void EndDrag(CCantrixView* view, QPoint point);
    virtual void OnBeforeAddMode() {}
    virtual void OnLeaveAddMode() {}
    virtual void OnAfterLeaveAddMode();
    virtual void OnEnterAddMode(QPoint point);
    virtual void OnDragFinished() {}
    virtual bool ClearsSelectionOnAddMode() const { return true; }
    virtual bool SelectInRange(KE::CRangeSelectionEngine& range);
    virtual int GetMenuResourceId() const { return 0; }
    // The tool's menu rows (the menu of GetMenuResourceId).
    virtual std::vector<SToolMenuItem> GetMenuItems() const { return {}; }
    virtual QString GetName(bool withAccelerator) const;
    virtual const std::vector<STypedCommand>* GetTypedCommands() const { return nullptr; }
    virtual bool OnChar(CCantrixView* view, QChar c, bool shift, bool ctrl);
    virtual bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl);
    virtual bool OnEnterKey() { return false; }
    virtual bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point);
    virtual bool OnLButtonUp(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point);
    virtual bool OnLButtonDblClk(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point);
    virtual bool OnMouseMove(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point);
    virtual void DeleteSelection();
    virtual void ConstrainDragPoint(QPoint& /*point*/) {}
    virtual void EditSelection();
    // Enabled state of a command by the shared rule; true when the tool answers it.
    virtual bool UpdateCmdUI(int command, bool& enabled, int& checked) const;
    virtual void OnSelectionChanged(bool playing);
    virtual void OnUndoStateChanged(unsigned /*undoId*/) {}
    // The view's undo state: whether the piano roll counts as shown and the
    // step's command id, which the tool hears of once undo or redo is done.
    void SaveUndoState(CViewUndoSnapshot& snapshot) override;
    void RestoreUndoState(CViewUndoSnapshot& snapshot) override;
    virtual bool ConstrainsObjectDrag() const { return false; }
    virtual void OnBeginObjectDrag() {}
    // After a handle drag finished its object, still inside the drag's step.
    virtual void OnObjectDragFinished() {}
    virtual void OnEndObjectDrag() {}
    virtual int GetPaletteToolbarId() const { return 0; }
    virtual bool IsPaletteCommand(int paletteCommand) const;
    virtual bool IsOtherToolsCommand(int paletteCommand) const;
    virtual void OnPaletteKeyRepeat(int /*command*/) {}
    virtual bool OnPaletteButton(int newToolbar, int newCommand, int oldToolbar, int oldCommand, int flag);
    // Feedback: a shape painted over the view after its page. A tool with a
    // moving shape answers its view rectangle at the point (empty: none) and
    // paints it; only the old and new rectangles are repainted.
    virtual QRect MeasureFeedback(CCantrixView* /*view*/, QPoint /*point*/) { return {}; }
    virtual void PaintFeedback(CCantrixView* view, QPainter& painter);
    virtual bool ShowFeedback(CCantrixView* view, QPoint point);
    virtual void HideFeedback(CCantrixView* view);
    const QRect& FeedbackRect() const { return m_feedbackRect; }
    virtual int GetHitTestMode() const { return 4; }
    virtual bool TrackInsertionMeasure(CCantrixView* /*view*/, QPoint /*point*/) { return false; }
    // The grace-note tool answers what a grace note entered by the note tool
    // gets; other tools leave the defaults.
    virtual bool GetGraceEntrySettings(SGraceEntrySettings& /*settings*/) const { return false; }
    // The tool's own commands; false passes the command on.
    virtual bool OnToolCommand(int id);

    // ---- typed commands ----
    int MatchTypedCommand(const QString& buffer, bool& noPrefix);
    int ParseTypedNumber(const QString& buffer);
    bool GetTypedNumber(int command, int& value);
    // Enter while a typed number is collected: in an add mode it is dropped
    // (false: the key goes on); in select mode the command is sent at once
    // with the number. False too when no number is being collected.
    bool OnTypedNumberEnter();
    // False when the tool's update rule for the command disables it.
    bool IsTypedCommandEnabled(int command) const;
    // The number of a numeric command: typed (after its operator) or, for a
    // menu command, from the numeric-entry dialog. False: do nothing.
    bool GetNumberForCommand(int command, int& value);
    bool IsNumberPending() const { return m_typedNumberFlag; }
    int PendingTypedCommand() const { return m_pendingCommand; }
    void SetPendingTypedCommand(int command) { m_pendingCommand = command; }
    void ClearTypedNumber() { m_typedNumberFlag = false; }

    // ---- hit test ----
    struct SHitOptions {
        bool wantNoteHead = false;
        long voice = 3;
        long mode = -1;  // -1: GetHitTestMode
        KE::CTrack* trackHint = nullptr;
    };
    bool HitTest(CCantrixView* view, QPoint devicePoint, const SHitOptions& options);
    bool HitTest(CCantrixView* view, QPoint devicePoint) { return HitTest(view, devicePoint, SHitOptions{}); }
    long HitMeasure() const { return m_hitMeasure; }
    const KE::CSlice& HitSlice() const { return m_hitSlice; }
    KE::CTrack* HitTrack() const { return m_hitTrack; }
    KE::COndrel* HitStaff() const { return m_hitStaff; }
    KE::COndrel* HitNoteHead() const { return m_hitNoteHead; }
    long HitVoice() const { return m_hitVoice; }
    int HitPitch() const { return m_hitPitch; }
    long HitStaffPosition() const { return m_hitStaffPosition; }
    long HitXOffset() const { return m_hitXOffset; }
    long HitYInStaff() const { return m_hitYInStaff; }
    long HitStepRemainder() const { return m_hitStepRemainder; }

    // ---- shared helpers ----
    CToolMgr& Manager() const { return m_manager; }
    CCantrixMainFrame* Frame() const;
    CCantrixView* ActiveView() const;
    KE::CScore* Score() const;
    KE::CSong* Song() const;
    KE::COndrel* FirstSelected() const;
    int SelectionCount() const;
    bool AllSelectedAreNotes() const;
    CCustomStatusBar* StatusBar() const;
    CMouseModeMgr& MouseModes() const;
    CPianoRollMgr& PianoRoll() const;
    bool IsPlaying() const;
    bool IsAddMode() const;
    bool IsSelectMode() const;
    int PianoRollMode() const;
    void ClearSelectionAndStatus();
    void SetSelfSwitchGuard(bool on) { m_selfSwitch = on; }
    bool SelfSwitchGuard() const { return m_selfSwitch; }
    // The command id of a repeatable edit: the base id with the selection's
    // change counter above bit 13, so repeats on one selection join a step.
    unsigned GetUndoCommandId(unsigned baseId) const;
    // Opens a named undo step on the active view, or reopens the last one
    // when its command id equals the given one (and lacks the no-reopen bit).
    bool BeginToolEdit(const QString& name, unsigned commandId = 0, bool refuseWhilePlaying = true);
    // The edit changed this measure: it is engraved again when the step ends.
    void MarkChangedMeasure(long measure) { m_changedMeasure = std::min(m_changedMeasure, measure); }
    // Ends the step: kept (true) or rolled back. Measure: how far the layout is
    // needed (-1: the page on screen).
    bool EndToolEdit(bool keep = true, long measure = -1);
    // Builds the tool's menu (GetMenuItems) titled with its name.
    QMenu* BuildToolMenu(QWidget* parent) const;
    // Shows a timed refusal on the status bar.
    void ShowRefusal(const QString& text) const;

    // Note values in ticks: dots add halves, tuplet 3 gives two thirds, 5 four fifths.
    static long TicksOf(long value, int dots, int tuplet);

    // ---- the shell's and the view's interfaces ----
    bool OnCommand(int id) final;
    bool OnMouseDown(CShellView* view, Qt::KeyboardModifiers flags, QPoint point) final;
    void TrackPointer(CShellView* view, QPoint point) final;
    void OnMouseMove(CShellView* view, Qt::KeyboardModifiers flags, QPoint point) final;
    void OnMouseUp(CShellView* view, Qt::KeyboardModifiers flags, QPoint point) final;
    bool OnKeyDown(CShellView* view, int key, bool shift, bool ctrl) final;
    bool OnChar(CShellView* view, QChar c) final;
    void DeleteSelection(CShellView* view) final;
    bool EnterFinishesEntry() const final { return const_cast<CTool*>(this)->OnEnterKey(); }
    bool TakesTypedChars() const final { return WantsTypedChars(); }
    bool OfferSwitch(int newTool, int newCommand, int oldTool, int oldCommand, int typedChar) final;
    bool AcceptChosen(int& command, int& tool, int oldTool, int typedChar) final;
    void OnKeyTypedAgain(int tool) final { OnPaletteKeyRepeat(tool); }
    // The view drags a selected object's handles for the current tool: the
    // object moves its own handle, the tool hears of the drag's start and end.
    void BeginHandleDrag(KE::COndrel* object, KE::COndrelDC* dc, KE::COndrelDragRecord& drag) override;
    bool DragMove(KE::COndrel* object, KE::COndrelDC* dc, KE::COndrelDragRecord& drag, long x, long y, long dx,
                  long dy) override;
    void EndHandleDrag(KE::COndrel* object, KE::COndrelDC* dc, KE::COndrelDragRecord& drag, long x, long y) override;
    bool AllowsHandleDrag() const override { return AllowsObjectDrag(); }
    QString DragTransactionName() const override { return GetMoveActionName(); }

private:
    CToolMgr& m_manager;
    bool m_typedNumberFlag = false;
    int m_pendingCommand = 0;
    int m_typedNumber = 0;
    bool m_selfSwitch = false;
    long m_hitMeasure = -1;
    KE::CSlice m_hitSlice;
    KE::CTrack* m_hitTrack = nullptr;
    KE::COndrel* m_hitStaff = nullptr;
    KE::COndrel* m_hitNoteHead = nullptr;
    long m_hitVoice = 3;
    int m_hitPitch = 0;
    long m_hitStaffPosition = 0;
    long m_hitXOffset = 0;
    long m_hitYInStaff = 0;
    long m_hitStepRemainder = 0;
    QRect m_feedbackRect;
    long m_changedMeasure = 0x7fffffff;
};

}  // namespace CX
