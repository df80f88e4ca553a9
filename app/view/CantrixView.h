#pragma once
// The product's score view: the score view of an opened song document, which
// it owns, joined to the edit cycle.
#include <functional>
#include <memory>

#include "app/shell/CommandId.h"
#include "app/view/DisplayCommands.h"
#include "app/view/QVView.h"
#include "app/view/StepTimeKeys.h"
#include "app/view/TrackControls.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/foundation/Location.h"

namespace KE {
class CMeterDef;
class CMidiInQueue;
class CStaffArrangement;
class CStaffDescription;
class CUndoManager;
}  // namespace KE

namespace CX {

class CQVDoc;
class CRecording;
class CViewEditLink;

class CCantrixView : public CQVView {
public:
    // Shows a song that someone else owns.
    CCantrixView(CShellDocument* document, KE::CSong* song, QWidget* parent = nullptr);
    // Owns the document and shows its song.
    explicit CCantrixView(std::unique_ptr<CQVDoc> document, QWidget* parent = nullptr);
    ~CCantrixView() override;

    // Makes the main frame open files as documents shown in this view.
    static void RegisterDocumentTemplate();

    CViewEditLink* EditLink() const { return m_editLink.get(); }

    bool OnCommand(int id) override;
    // The menu bar's part selector: the listed parts, the current one's
    // index, and choosing one (one "Select Part" step).
    QStringList PartNames() const override;
    int CurrentPart() const override;
    void SelectPart(int index) override;
    // The part's per-staff play and mute states onto its tracks, the
    // conductor's left alone (it sounds no notes, and its undo state does
    // not keep the mute flag).
    static void PushPartSoundToTracks(KE::CStaffArrangement& part, KE::CUndoManager* undo);
    // Makes the part current inside the open transaction, its sounds pushed
    // to the tracks; nothing without a part.
    static void MakePartCurrent(KE::CSong& song, KE::CStaffArrangement* part);
    // Menu state of the view's commands; false for a command it does not know.
    bool OnUpdateCommand(int id, bool& enabled, bool& checked, QString& text);
    // Edits go through the edit cycle once the view has joined it.
    bool BeginEdit(const QString& name, bool refuseWhilePlaying = true) override;
    void EndEdit(bool commit = true) override;
    // Ends the open edit with the layout needed up to `measure`
    // (KE::kAllMeasures: the whole song). 1 when the edit was kept.
    int EndEditAt(long measure);
    // The status bar's text (empty: cleared).
    void ShowStatusText(const QString& text) { ShowStatus(text); }

    // The dialogs the view's commands open.
    CViewCommandDialogs& CommandDialogs() { return m_dialogs; }
    // The buttons in the margin of the top system.
    CTrackControls& TrackControls() { return m_trackControls; }
    // The room the controls take at the left of the staves, in page units;
    // 0 in page view or while they are hidden.
    long GetTrackControlsMargin();
    // The region drag's and the feedback picture's state.
    SDisplayState& DisplayState() { return m_displayState; }
    // The staff the staff menu acts on (set by S + click).
    KE::CTrack* StaffMenuTrack() const { return m_staffMenuTrack; }
    void SetStaffMenuTrack(KE::CTrack* track) { m_staffMenuTrack = track; }

    // Joins after the first layout: the undo state needs the score.
    void JoinEditCycle();
    // Lets go of the song's undo history before the document replaces the song.
    void LeaveEditCycle();

    // Menu commands of this view.
    enum ECommand {
        kCmdAddKeyboardStaves = CommandId::StaffAddKeyboardStaves,
        kCmdInsertMeasures = CommandId::MeasuresInsert,
        kCmdShowAllStaves = CommandId::StaffShowAll,
    };

    // What the playback side, the dialogs and the note tool do for this view;
    // unset ones do nothing (a dialog hook unset is cancelled).
    struct CProductHooks {
        // The playback cursor takes the location; while playing playback restarts there.
        std::function<void(const KE::CLocation&)> setPlaybackLocation;
        std::function<void(const KE::CLocation&)> relocatePlayback;
        std::function<void(KE::CTrack* track, int systemIndex, long y)> setFollowAnchor;
        std::function<void(KE::CTrack* track)> setPlayAlongSound;
        // Position (from 0) and count in, OK out.
        std::function<bool(int& position, int& count)> insertMeasuresDialog;
        // The same with the new measures' meter and beam grouping (in: the
        // measure before's); preferred when set.
        std::function<bool(int& position, int& count, KE::CMeterDef& meter, KE::CMeterDef& grouping)>
            insertMeasuresMeterDialog;
        std::function<bool(KE::CTrack* track)> staffSetup;
        // The note tool's insertion point; false: none.
        std::function<bool(KE::CTrack*& track, KE::CLocation& location, int& voice)> insertionPoint;
        std::function<int()> stepLength;
        // The note tool's entry mode (unset: on): the step moves on to the next chord.
        std::function<bool()> stepEntryMode;
        std::function<void(int status, int data1, int data2)> thruOutput;
        // Space with Ctrl, or Space while recording.
        std::function<void()> recordCommand;
        // The status bar's place under the mouse as the active tool sees it
        // in add mode (the note tool's insertion point, a held barline);
        // false: the page's own hit test.
        std::function<bool(QPoint point, KE::CTrack*& track, KE::CLocation& location)> toolLocationAt;
    };
    CProductHooks& ProductHooks() { return m_productHooks; }

    // How the page shows notes' performances: the frame's piano roll
    // decides (CPianoRollDisplay); 0 without one.
    int PerformanceBarMode() const;
    void DrawPageContent(QPainter& painter, long pageIndex) override;

    // The status bar's track and location under the mouse.
    QString TrackUnderMouseText() const override;
    QString LocationUnderMouseText() const override;

    // ---- gestures ----
    // Hit test of a device point on the current page.
    bool HitTestAt(QPoint point, KE::CTrack*& track, KE::CLocation& location) const;
    bool SetPlaybackPositionAt(QPoint point, bool moveCursor, bool anchor);
    bool TogglePlayAlongStaffAt(QPoint point);
    // S or F4 + click: the staff menu for the staff under the point.
    bool OpenStaffMenuAt(QPoint point);
    // Alt + Space: a practice run (mode 1: over the region when there is one).
    void StartPractice(int mode) override;

    // ---- staff and measure commands ----
    void OnInsertMeasures();
    // Where a new staff goes: after the region's last staff, else the part's last visible one.
    KE::CTrack* StaffToInsertAfter(KE::CSong& song);
    void OnAddStaff();
    void OnAddKeyboardStaves();
    void OnShowAllStaves();

    // ---- recording ----
    int StartRecording(CRecording* recording);
    bool IsRecording() const;
    CRecording* GetRecording() const { return m_recording.get(); }
    void EndRecording();
    // Keeps the song three measures ahead of the take.
    void ExtendSongWhileRecording(long tick);
    // Live bars of the take's notes (page units), drawn by paintEvent.
    const std::vector<QRect>& RecordedNoteRects() const { return m_recordedRects; }
    // A note of the take: the song grows ahead of it and its bar is drawn.
    void OnRecordedNote(long tick, int pitch, long length);
    // What arrived on the input goes to the take and is drawn.
    void OnTakeInput(KE::CMidiInQueue& queue);
    static constexpr int kMeasuresAheadOfTake = 3;
    static constexpr unsigned kStepTimeCommand = 400;

    // ---- step time ----
    void OnStepTimeNote(int status, int data1, int data2);
    const CStepTimeKeys& StepTimeKeys() const { return m_stepKeys; }
    // Where the last step left the insertion point (without the entry mode).
    const KE::CLocation& LastStepLocation() const { return m_lastStepLocation; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool OnGraphKind(int kind);
    bool ToolLocationUnderMouse(KE::CTrack*& track, KE::CLocation& location) const;
    bool BeginCommandEdit(const QString& name, unsigned commandId);
    void EndCommandEdit(bool commit, long measure);
    static constexpr double kStaffSpaceUnits = 64.0;
    static constexpr long kUnfinishedNoteTicks = 120;
    static constexpr long kUnfinishedNoteWidth = 320;
    static constexpr long kDefaultStepTicks = 480;
    static constexpr int kStaffMiddlePitch = 71;
    static constexpr int kUnitsPerSemitone = 8;
    static constexpr int kRecordedBarHeight = 32;

private:
    CViewCommandDialogs m_dialogs;
    CTrackControls m_trackControls{this};
    SDisplayState m_displayState;
    KE::CTrack* m_staffMenuTrack = nullptr;
    std::unique_ptr<CQVDoc> m_ownedDocument;
    std::unique_ptr<CViewEditLink> m_editLink;
    CProductHooks m_productHooks;
    std::unique_ptr<CRecording> m_recording;
    std::vector<QRect> m_recordedRects;
    // The performance-bar mode the cached page was drawn with.
    int m_drawnBarMode = 0;
    int m_drawnTakeNotes = 0;
    CStepTimeKeys m_stepKeys;
    // Puts the pointer (global coordinates remembered) on the track's staff at the location.
    void MoveStepPointerTo(KE::CTrack* track, const KE::CLocation& location);
    QPoint m_stepPointer;
    bool m_stepPointerSet = false;
    KE::CLocation m_lastStepLocation;
};

}  // namespace CX
