#pragma once
// The edit tool for notes. In an add mode it enters notes by click or by the
// keyboard's insertion point; in select mode it edits the selected notes:
// pitch, spelling, rhythm, voices and staves, as-performed timing (piano
// roll) and loudness. Its face (name, menu, palette toolbar) follows the
// palette: notes, grace notes, piano roll or loudness.
#include <memory>

#include "app/shell/CommandId.h"
#include "app/tools/NoteGhost.h"
#include "app/tools/NoteToolEdits.h"
#include "app/tools/NoteToolEntry.h"
#include "app/tools/Tool.h"
#include "scrivel/foundation/Location.h"

namespace KE {
class CNoteHead;
}  // namespace KE

namespace CX {

class CNoteTool : public CTool {
public:
    static constexpr int kAddNotesCommand = CommandId::PaletteAddNotes;
    static constexpr int kVelocityCommand = CommandId::PaletteVelocity;
    static constexpr int kGraceToolbar = 1791;
    static constexpr int kEntryModeToolbar = 1790;
    static constexpr int kVelocityToolbar = 1787;
    static constexpr int kDragPitchesCommand = CommandId::SettingsDragNotePitches;

    explicit CNoteTool(CToolMgr& manager);
    ~CNoteTool() override;

    CNoteToolEntry& Entry();
    CNoteToolEdits& Edits();

    // ---- face ----
    bool IsGraceEntry() const;
    QString GetName(bool withAccelerator) const override;
    int GetMenuResourceId() const override;
    std::vector<SToolMenuItem> GetMenuItems() const override;
    static void AppendPitchMenuRows(std::vector<SToolMenuItem>& items);
    // The menu text of a timing command in a piano-roll mode (0 as-notated,
    // 1 as-performed, 2 both); null for other commands.
    static const char* TimingMenuText(int command, int mode);
    int GetPaletteToolbarId() const override;
    int GetCommandId() const override { return CommandId::ToolNote; }
    bool IsCommand(int paletteCommand) const override;
    bool IsPaletteCommand(int paletteCommand) const override;
    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    bool WantsActivationWithoutSelection() const override;
    bool OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) override;
    bool OnPaletteButton(int newToolbar, int newCommand, int oldToolbar, int oldCommand, int flag) override;
    bool IsOtherToolsCommand(int paletteCommand) const override;
    void OnAfterLeaveAddMode() override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    QString GetMoveActionName() const override { return QStringLiteral("Change Pitch"); }

    // ---- input ----
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    bool OnLButtonUp(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    bool OnMouseMove(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void ConstrainDragPoint(QPoint& point) override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    void OnLeaveAddMode() override;
    void Activate() override;
    void Deactivate(CTool* newTool, bool keepStatus) override;
    void DeleteSelection() override;
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
    void OnSelectionChanged(bool playing) override;
    void OnUndoStateChanged(unsigned undoId) override;

    // The selected notes' span becomes the view's range; nothing stays selected.
    void ConvertSelectionToRegion();
    // ---- ghost note and pitch drag ----
    QRect MeasureFeedback(CCantrixView* view, QPoint point) override;
    void PaintFeedback(CCantrixView* view, QPainter& painter) override;
    const CNoteGhost::SPlace& Ghost() const { return m_ghost; }
    // The text shown beside the cursor in select mode (empty: none).
    const QString& NoteInfoText() const { return m_info.text; }
    // Whether a selected note's pitch follows a drag (the program's setting, off by default).
    bool dragNotePitches = false;
    bool IsPitchDragActive() const { return m_drag.active; }
    int DragPitch() const { return m_drag.pitch; }

    // The text of the status bar's pitch pane: the dragged pitch, the one
    // selected note's, else the pitch under the mouse. False: none.
    bool GetPitchNameText(QString& text);
    void UpdatePitchPane();
    // The note-velocity dialog: one velocity for the selected notes, and
    // for new notes when asked.
    void SetConstantVelocity();
    // The status text of the current face (piano roll, loudness, or none).
    QString StatusText() const;
    void UpdateStatusText();

    int lastPaletteCommand = CommandId::PaletteAddNotes;
    // Keys: the timing step by a key (1 tick, 15 while it repeats).
    static int KeyStep(bool autoRepeat) { return autoRepeat ? 15 : 1; }

    // Notes sound this long when entered, dragged or changed in pitch.
    static constexpr unsigned kAuditionMs = 200;
    void Audition(KE::CTrack* track, long tick, int pitch) const;
    // Each head on its own track's sound.
    void AuditionHeads(const std::vector<KE::CNoteHead*>& heads) const;

private:
    bool Sync() const;
    // Grace entry follows the palette; its settings come from the grace-note tool.
    void SyncGraceEntry();
    // The grace-note tool (null while there is none) and the commands the note tool passes to it.
    CTool* GraceTool() const;
    bool PassToGraceTool(int id);
    bool m_passingToGrace = false;
    // A selection sounds once, when it is new (the tool may hear of it twice).
    void AuditionNewSelection(bool playing);
    long m_auditionedSelection = 0;
    void ShowStatus(const QString& text, bool timed) const;
    bool OnTimingCommand(int id);
    // With the piano roll up, a range and no selection: the range's notes
    // become the selection the timing edit works on.
    void SelectRangeNotesForTiming();
    bool OnVelocityCommand(int id);
    bool OnPitchCommand(int id);
    bool OnRhythmCommand(int id);
    bool OnTypedNumberCommand(int id);
    bool Navigate(int id);
    // The ghost of the add mode at a point: the keyboard's insertion point
    // while it leads, else the hit under the point.
    bool AddModeGhost(QPoint point, CNoteGhost::SPlace& place);
    bool BeginPitchDrag(CCantrixView* view, QPoint point);
    // Add mode: the new note is placed by dragging its pitch, added at button-up.
    bool BeginAddPitchDrag(CCantrixView* view, QPoint point);
    void FollowPitchDrag(CCantrixView* view, QPoint point);
    // Select mode: one "Change Pitch" step when the pitch moved, none
    // otherwise. Add mode: the note at the drag's place and pitch.
    void EndPitchDrag(CCantrixView* view, bool apply);
    // Select mode beside the cursor: the note's as-performed offsets (piano
    // roll) or its velocity (loudness), with the note lit.
    QRect MeasureNoteInfo(CCantrixView* view, QPoint point);

    // A selected note dragged to a new pitch: shown as a ghost of the note's
    // own value until the button goes up.
    struct SPitchDrag {
        bool active = false;
        bool adding = false;
        KE::CLocation end;
        CNoteToolEntry::SHit hit;  // where an added note goes
        KE::CNoteHead* head = nullptr;
        KE::CTrack* track = nullptr;
        KE::CLocation at;
        int startPitch = 0;
        int pitch = 0;
        long startStep = 0;
        long step = 0;
        int x = 0;
        long value = 480;
        int dots = 0;
        int tuplet = 0;
    };
    SPitchDrag m_drag;
    CNoteGhost::SPlace m_ghost;
    struct SNoteInfo {
        QString text;
        QRect textRect;  // view pixels
        QRect noteRect;
    };
    SNoteInfo m_info;
    // Where the mouse was last over the view (the pitch pane's hit test).
    QPoint m_mouse{-1, -1};

    std::unique_ptr<CNoteToolEntry> m_entry;
    std::unique_ptr<CNoteToolEdits> m_edits;
    // The selection as read for one menu's rows (the state pass's number).
    const CNoteToolEdits::SSelectionAnalysis& passAnalysis() const;
    bool passLoudness(CNoteLoudnessStats& stats) const;
    mutable unsigned m_analysisPass = 0;
    mutable CNoteToolEdits::SSelectionAnalysis m_analysis;
    mutable unsigned m_loudnessPass = 0;
    mutable bool m_loudnessOk = false;
    mutable CNoteLoudnessStats m_loudness;
};

}  // namespace CX
