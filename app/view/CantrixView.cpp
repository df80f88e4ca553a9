/*
 * Turns commands, mouse, key and MIDI input into edits, playback moves and recordings on one song,
 * and paints the score with the overlays they need. Song edits run between BeginEdit and EndEdit,
 * which go to the edit cycle once JoinEditCycle has made the link and to the base view before
 * that; edits that change the layout are followed by EngraveAndLayout. Optional callbacks in
 * m_productHooks and m_dialogs supply dialogs, playback and sound, and are tested before use. A
 * take lives in m_recording until EndRecording, while its notes are shown as page rectangles kept
 * beside it.
 */
#include "app/view/CantrixView.h"
#include "app/view/DeviceReassignment.h"

#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/document/DocumentTemplates.h"
#include "app/document/QVDoc.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/HostRequestHandler.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixViewPianoRoll.h"
#include "app/view/CleanUpCommands.h"
#include "app/view/ClipboardCommands.h"
#include "app/view/DisplayCommands.h"
#include "app/view/EditCycle.h"
#include "app/view/FontSpacingCommands.h"
#include "app/view/HeldKeys.h"
#include "app/view/MeasureCommands.h"
#include "app/view/NavigationCommands.h"
#include "app/view/PracticeCommands.h"
#include "app/view/PrintCommands.h"
#include "app/view/RangeSelection.h"
#include "app/view/Recording.h"
#include "app/view/SplitCommands.h"
#include "app/view/StaffCommands.h"
#include "app/view/StaffInsertion.h"
#include "app/view/StepTimeEntry.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX {

namespace {

// The layout asks for the track controls' room through the host.
void registerTrackControlsMeasure() {
    // The initializer of a local static runs once in the program, so the first view built sets the
    // callback and later views skip it.
    static const bool done = [] {
        CHostRequestHandler::SetTrackControlsMeasure(&CTrackControls::MeasureForLayout);
        return true;
    }();
    (void)done;
}

}  // namespace

// The document stays with its owner here: m_ownedDocument is left empty, so the destructor makes
// no RemoveView call for it.
CCantrixView::CCantrixView(CShellDocument* document, KE::CSong* song, QWidget* parent)
    : CQVView(document, song, parent) {
    registerTrackControlsMeasure();
    // Without a filler the callbacks stay unset; the code that uses them tests for that, as
    // listedPartsOf does.
    if (CViewCommandDialogs::ProgramFiller()) CViewCommandDialogs::ProgramFiller()(m_dialogs);
}

// The base class is built before the members, so the document and its song are read from the
// parameter while it still holds them, and only then is it moved into m_ownedDocument. A null
// document gives the base a null song.
CCantrixView::CCantrixView(std::unique_ptr<CQVDoc> document, QWidget* parent)
    : CQVView(document.get(), document ? document->GetSong() : nullptr, parent), m_ownedDocument(std::move(document)) {
    registerTrackControlsMeasure();
    if (CViewCommandDialogs::ProgramFiller()) CViewCommandDialogs::ProgramFiller()(m_dialogs);
    // Pairs with RemoveView in the destructor, which also runs only for an owned document.
    if (m_ownedDocument) m_ownedDocument->AddView(this);
}

// Returns false when no frame with a selectGraphKind callback is found, so the command then counts
// as not handled.
bool CCantrixView::OnGraphKind(int kind) {
    // The graph tool's kinds while that tool is not current: its page and the tool.
    auto* frame = dynamic_cast<CCantrixMainFrame*>(window());
    // A view whose top-level window is not the main frame falls back to the application's main
    // window.
    if (!frame)
        if (CQVApp* app = GetQVApp()) frame = dynamic_cast<CCantrixMainFrame*>(app->GetMainWindow());
    if (!frame || !frame->LaterParts().selectGraphKind) return false;
    frame->LaterParts().selectGraphKind(kind);
    return true;
}

CCantrixView::~CCantrixView() {
    // The editor's edit ends in the edit cycle, which goes below.
    CloseTextEditor();
    // A take still open is closed (and its edit rolled back) before the song goes.
    m_recording.reset();
    // The edit cycle and the page tree go before the song they point into.
    m_editLink.reset();
    // The owned document is still alive here, since members are destroyed only after this body has
    // run.
    if (m_ownedDocument) m_ownedDocument->RemoveView(this);
    // Must happen in the body: m_ownedDocument, and the song with it, is destroyed with the
    // members, before the base class destructor gets its turn.
    ReleaseScore();
}

// Handlers are offered the id in turn, and the first to return true ends the search; the base view
// comes last. Graph kinds differ: OnGraphKind's answer is final for them, so a false there reaches
// no other handler.
bool CCantrixView::OnCommand(int id) {
    // The graph tool's kinds: handed on when that tool is not current.
    if (id >= CommandId::GraphTypePitchBend && id <= CommandId::GraphTypeLast) return OnGraphKind(id);
    // Stop during a take ends the take as the record button does: stopping
    // only the run left the take open and still taking input.
    if (id == CommandId::ToolbarStop && m_recording) {
        EndRecording();
        return true;
    }
    switch (id) {
    case kCmdInsertMeasures:
        OnInsertMeasures();
        return true;
    case CommandId::StaffAdd:
        OnAddStaff();
        return true;
    case kCmdAddKeyboardStaves:
        OnAddKeyboardStaves();
        return true;
    case kCmdShowAllStaves:
        OnShowAllStaves();
        return true;
    default:
        break;
    }
    // Undo and redo go through the edit cycle, which stops the layout worker
    // first and brings the view's page, selection and tool back with the song.
    if (m_editLink && m_editLink->Cycle().OnUndoRedoCommand(id)) return true;
    if (CPrintCommands::OnCommand(*this, id)) return true;
    if (CStaffCommands::OnCommand(*this, id)) return true;
    if (CSplitCommands::OnCommand(*this, id)) return true;
    if (CMeasureCommands::OnCommand(*this, id)) return true;
    if (CFontSpacingCommands::OnCommand(*this, id)) return true;
    if (CNavigationCommands::OnCommand(*this, id)) return true;
    if (CClipboardCommands::OnCommand(*this, id) || CDisplayCommands::OnCommand(*this, id) ||
        CCleanUpCommands::OnCommand(*this, id))
        return true;
    return CQVView::OnCommand(id);
}

// The first handler that knows the id fills in the state and ends the search. False tells the
// caller that none of them did.
bool CCantrixView::OnUpdateCommand(int id, bool& enabled, bool& checked, QString& text) {
    if (CStaffCommands::OnUpdate(*this, id, enabled, checked, text)) return true;
    if (CMeasureCommands::OnUpdate(*this, id, enabled, checked, text)) return true;
    if (CFontSpacingCommands::OnUpdate(*this, id, enabled, checked, text)) return true;
    if (CDisplayCommands::OnUpdate(*this, id, enabled, checked) ||
        CCleanUpCommands::OnUpdate(*this, id, enabled, checked, text))
        return true;
    return false;
}

// True means an edit is open, and each path after it has to close it with EndEdit. The cycle gets
// command id 0 here; an edit that must be recognised afterwards, such as a step entry, goes
// through BeginCommandEdit instead.
bool CCantrixView::BeginEdit(const QString& name, bool refuseWhilePlaying) {
    if (!m_editLink) return CQVView::BeginEdit(name, refuseWhilePlaying);
    return m_editLink->Cycle().BeginEdit(name.toStdString(), 0, refuseWhilePlaying) != 0;
}

// With the link, commit false aborts the edit in the cycle. The -1 stands where EndEditAt and
// EndCommandEdit pass a measure.
void CCantrixView::EndEdit(bool commit) {
    if (!m_editLink) return CQVView::EndEdit(commit);
    if (commit)
        m_editLink->Cycle().EndEdit(-1, true);
    else
        m_editLink->Cycle().AbortEdit();
}

// Always commits. Before the link exists the measure is dropped and the result is 1; afterwards
// the result is the cycle's own.
int CCantrixView::EndEditAt(long measure) {
    if (!m_editLink) {
        CQVView::EndEdit(true);
        return 1;
    }
    return m_editLink->Cycle().EndEditAt(measure, true);
}

// Needs both the song and its score, so it has to follow the first layout. Called too early it
// does nothing and edits keep going through the base view; called again it keeps the link it has.
void CCantrixView::JoinEditCycle() {
    if (!m_editLink && GetSong() && GetScore()) m_editLink = std::make_unique<CViewEditLink>(*this);
}

// From here on BeginEdit and EndEdit use the base view again, until JoinEditCycle makes a new
// link.
void CCantrixView::LeaveEditCycle() { m_editLink.reset(); }

namespace {

// PartNames, CurrentPart and SelectPart all take their list from here, which is what makes an
// index mean the same part in each of them. The callback, when set, replaces the song's own list
// entirely. A null song gives an empty list.
std::vector<KE::CStaffArrangement*> listedPartsOf(const CViewCommandDialogs& dialogs, KE::CSong* song) {
    std::vector<KE::CStaffArrangement*> parts;
    if (!song) return parts;
    if (dialogs.listedParts) return dialogs.listedParts(*song);
    if (KE::CListStaffArrangement* list = song->GetPartList())
        for (KE::CStaffArrangement* part = list->GetHead(); part; part = part->GetNext()) parts.push_back(part);
    return parts;
}

}  // namespace

// Brings the tracks' mute and play flags in line with the part. A silent staff gives muted 1 and
// play 0, a hidden staff that is not silent gives muted 0 and play 1, and a visible one that is
// not silent gives 0 and 0.
void CCantrixView::PushPartSoundToTracks(KE::CStaffArrangement& part, KE::CUndoManager* undo) {
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* staff = part.GetFirstStaffDescription(pos, false); staff;
         staff = part.GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = staff->GetTrack();
        // Staves without a track have nothing to set, and the conductor's flags are left alone.
        if (!track || track->IsConductor()) continue;
        const int silent = part.IsStaffSilent(staff);
        // The setters are called only on a difference, so a track that already agrees adds nothing
        // to the edit.
        if (track->IsMuted() != silent) track->SetMuted(undo, silent != 0);
        const int plays = !silent && staff->IsHidden() ? 1 : 0;
        if (track->GetPlayFlag() != plays) track->SetPlayFlag(undo, plays != 0);
    }
}

QStringList CCantrixView::PartNames() const {
    QStringList names;
    for (KE::CStaffArrangement* part : listedPartsOf(m_dialogs, GetSong()))
        names << QString::fromStdString(part->GetName());
    return names;
}

// Returns 0 also when the list is empty or does not hold the current part, so 0 alone does not
// prove that the first part is current.
int CCantrixView::CurrentPart() const {
    KE::CSong* song = GetSong();
    const auto parts = listedPartsOf(m_dialogs, song);
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i] == song->GetCurrentStaffArrangement()) return int(i);
    return 0;
}

// The index counts in the order of PartNames. An index out of range, a running playback or a
// refused edit leaves the song as it was.
void CCantrixView::SelectPart(int index) {
    KE::CSong* song = GetSong();
    const auto parts = listedPartsOf(m_dialogs, song);
    if (index < 0 || index >= int(parts.size()) || IsPlaying()) return;
    if (!BeginEdit(QStringLiteral("Select Part"), true)) return;
    MakePartCurrent(*song, parts[size_t(index)]);
    EndEdit(true);
    // Layout starts only once the edit is closed, from the first measure, because another part can
    // show other staves throughout the song.
    EngraveAndLayout(0, true);
}

// Callers open the edit first, as SelectPart does, because the changes are handed to the song's
// active undo manager. The sound flags are pushed after the switch so that the tracks match the
// new part; a null part changes nothing.
void CCantrixView::MakePartCurrent(KE::CSong& song, KE::CStaffArrangement* part) {
    if (!part) return;
    KE::CUndoManager* undo = song.GetActiveUndoManager();
    song.SetCurrentStaffArrangement(undo, part);
    PushPartSoundToTracks(*part, undo);
    song.MarkAllMeasuresDirty(true);
}

// ---- gestures ----

bool CCantrixView::HitTestAt(QPoint point, KE::CTrack*& track, KE::CLocation& location) const {
    // The outputs are written only on success: a false result leaves track and location as the
    // caller set them.
    auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
    if (!page) return false;
    // The request below holds only a raw pointer to this context, so it has to live until the
    // search is over.
    auto dc = ClientContextForRegion();
    const QPoint p = DeviceToPage(point);
    KE::CFindLocationRequest request;
    request.root = page;
    request.x = p.x();
    request.y = p.y();
    request.dc = dc.get();
    request.mode = KE::kFindEarlier;
    KE::CFindLocation find(request);
    // A hit without a track counts as a miss, so callers may use the track without testing it
    // after a true result.
    if (!find.Find() || !find.m_track) return false;
    track = find.m_track;
    location.InitValidated(find.m_measureNumber, find.m_slice);
    return true;
}

// The two flags act independently. A press passes one or the other: with F7 or V held it sets only
// the anchor, otherwise only the position. A double click during playback passes both. The result
// says whether the point hit a staff, not whether a callback was there to act on it.
bool CCantrixView::SetPlaybackPositionAt(QPoint point, bool moveCursor, bool anchor) {
    KE::CTrack* track = nullptr;
    KE::CLocation location;
    if (!HitTestAt(point, track, location)) return false;
    if (anchor && m_productHooks.setFollowAnchor) m_productHooks.setFollowAnchor(track, 0, DeviceToPage(point).y());
    if (moveCursor) {
        if (m_productHooks.setPlaybackLocation) m_productHooks.setPlaybackLocation(location);
        // A running playback has to be moved to the new place; when stopped, a repaint is enough
        // to show it.
        if (IsPlaying()) {
            if (m_productHooks.relocatePlayback) m_productHooks.relocatePlayback(location);
        } else {
            update();
        }
    }
    return true;
}

bool CCantrixView::TogglePlayAlongStaffAt(QPoint point) {
    KE::CTrack* track = nullptr;
    KE::CLocation location;
    if (!HitTestAt(point, track, location) || !GetSong()) return false;
    KE::CStaffArrangement* part = GetSong()->GetCurrentStaffArrangement();
    // A track can be hit without having a staff in the current part; that ends here, before an
    // edit is opened.
    KE::CStaffDescription* staff = part ? part->FindStaffDescriptionOfTrack(track) : nullptr;
    if (!staff) return false;
    if (!BeginEdit(QStringLiteral("Change Play-Along Staff"))) return false;
    part->TogglePlayAlongStaff(staff, GetSong()->GetActiveUndoManager());
    // The toggle may just as well have switched the staff off, so the part is asked again, and the
    // sound is set only if this staff is now the play-along staff.
    if (part->FindPlayAlongStaff() == staff && m_productHooks.setPlayAlongSound)
        m_productHooks.setPlayAlongSound(track);
    EndEdit(true);
    update();
    return true;
}

// Returns true for a hit even when no menu callback is set.
bool CCantrixView::OpenStaffMenuAt(QPoint point) {
    KE::CTrack* track = nullptr;
    KE::CLocation location;
    if (!HitTestAt(point, track, location)) return false;
    // Set before the menu opens, so that whatever is chosen from it finds the staff that was
    // clicked.
    SetStaffMenuTrack(track);
    if (m_dialogs.staffMenu) m_dialogs.staffMenu(point);
    return true;
}

void CCantrixView::StartPractice(int mode) { CPracticeCommands::StartPractice(*this, mode != 0); }

// False during playback, without a page or a callback, or with the pointer outside the view. The
// two text methods below then fall back to the base view's text.
bool CCantrixView::ToolLocationUnderMouse(KE::CTrack*& track, KE::CLocation& location) const {
    if (IsPlaying() || !m_productHooks.toolLocationAt || !GetCurrentPage()) return false;
    // The pointer is read at the moment of the call, in screen coordinates, so it has to be mapped
    // before the test against the view's own rectangle.
    const QPoint point = mapFromGlobal(QCursor::pos());
    return rect().contains(point) && m_productHooks.toolLocationAt(point, track, location);
}

QString CCantrixView::TrackUnderMouseText() const {
    KE::CTrack* track = nullptr;
    KE::CLocation location;
    if (!ToolLocationUnderMouse(track, location)) return CQVView::TrackUnderMouseText();
    return track ? QString::fromStdString(track->GetName()) : QString();
}

// The conductor is tested first because it does the formatting; a song without one gets the base
// view's text.
QString CCantrixView::LocationUnderMouseText() const {
    KE::CTrack* track = nullptr;
    KE::CLocation location;
    KE::CConductor* conductor = GetSong() ? GetSong()->GetConductor() : nullptr;
    if (!conductor || !ToolLocationUnderMouse(track, location)) return CQVView::LocationUnderMouseText();
    std::string text;
    conductor->FormatLocation(text, location, "%i/%i/%i");
    return QString::fromStdString(text);
}

// Lays out the controls as well as measuring them, and paintEvent calls it for that effect alone.
// The layout works in device units while the result is in logical ones: at 0.5 device units per
// logical unit, a margin 30 wide comes back as 60. Page view has no margin.
long CCantrixView::GetTrackControlsMargin() {
    if (IsPageView() || !m_trackControls.IsShown()) return 0;
    m_trackControls.ComputeLayout(kStaffSpaceUnits * DevicePerLogical(),
                                  GetSong() ? GetSong()->GetCurrentStaffArrangement() : nullptr);
    return std::lround(m_trackControls.MarginWidth() / DevicePerLogical());
}

bool CCantrixView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_trackControls.IsShown() && !IsPageView()) {
        auto* help = static_cast<QHelpEvent*>(event);
        auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
        int id = 0;
        KE::CTrack* track = nullptr;
        KE::CStaffDescription* staff = nullptr;
        QRect rect;
        // The list of systems must be tested before front() is called on it. Only the page's first
        // system is searched for controls.
        if (page && !page->GetSystems().empty() &&
            m_trackControls.HitTest(help->pos(), page->GetSystems().front(), id, track, staff, rect)) {
            QToolTip::showText(help->globalPos(), CTrackControls::ToolTipText(id), this, rect);
        } else {
            // Away from the controls a tip still showing is taken down, and the event is marked
            // ignored although it counts as handled here.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return CQVView::event(event);
}

// The order of the tests decides what a left press means: margin controls first, then playback,
// then the held-key gestures, and only then the base view's selecting and tools. A gesture accepts
// the press even if it hit no staff, so a miss does not turn into a selection.
void CCantrixView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && GetCurrentPage()) {
        const CHeldKeys& keys = CHeldKeys::Instance();
        const QPoint point = event->position().toPoint();
        // The margin's buttons come before every other click.
        if (CStaffCommands::OnStaffControlsClick(*this, point, false, event->modifiers() & Qt::ShiftModifier)) {
            event->accept();
            return;
        }
        const bool anchor = keys.IsDown(Qt::Key_F7) || keys.IsDown(Qt::Key_V);
        // During playback every left press outside the controls moves the playing position, so
        // nothing is selected or edited by it.
        if (IsPlaying() || anchor || keys.IsDown(Qt::Key_F1) || keys.IsDown(Qt::Key_P)) {
            SetPlaybackPositionAt(point, !anchor, anchor);
            event->accept();
            return;
        }
        if (keys.IsDown(Qt::Key_F3) || keys.IsDown(Qt::Key_R)) {
            TogglePlayAlongStaffAt(point);
            event->accept();
            return;
        }
        if (keys.IsDown(Qt::Key_F4) || keys.IsDown(Qt::Key_S)) {
            OpenStaffMenuAt(point);
            event->accept();
            return;
        }
    }
    CQVView::mousePressEvent(event);
    // A plain press beside every object goes on as a drag sweeping over
    // objects; a press on one leaves its drag to the tools.
    const QPoint point = event->position().toPoint();
    // Evaluated after the base view has handled the press, because the tests ask about its
    // outcome: no handle or text drag begun, no range started and nothing selected. With Ctrl or
    // Alt held the sweep is never armed.
    m_displayState.dragArmed = event->button() == Qt::LeftButton && GetCurrentPage() && !IsPlaying() &&
                               !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !IsHandleDragging() &&
                               !IsTextDragging() && Region().State == KE::CRangeSelectionEngine::kNoRange &&
                               GetScore() && GetScore()->GetSelectionCount() == 0;
    if (m_displayState.dragArmed) {
        // The sweep's starting point is kept twice, in device and in page coordinates, for
        // TrackRegionDrag to go on from.
        m_displayState.lastDevice = point;
        m_displayState.previous = DeviceToPage(point);
        m_displayState.movingRight = m_displayState.movingDown = true;
        m_displayState.dragAdds = true;
    }
}

void CCantrixView::mouseMoveEvent(QMouseEvent* event) {
    // A plain press that selected goes on as a sweep over the objects.
    SDisplayState& state = m_displayState;
    // The conditions are tested again on each move, since playback, a handle or text drag, or a
    // range may have started after the press armed the sweep.
    if (state.dragArmed && (event->buttons() & Qt::LeftButton) && !IsPlaying() && !IsHandleDragging() &&
        !IsTextDragging() && Region().State == KE::CRangeSelectionEngine::kNoRange) {
        CDisplayCommands::TrackRegionDrag(*this, event->position().toPoint(), event->modifiers() & Qt::ShiftModifier,
                                          state.dragAdds);
        event->accept();
        return;
    }
    CQVView::mouseMoveEvent(event);
}

void CCantrixView::mouseReleaseEvent(QMouseEvent* event) {
    // Ends the sweep, so that a later move with the button down needs a new press to arm it.
    if (event->button() == Qt::LeftButton) m_displayState.dragArmed = false;
    CQVView::mouseReleaseEvent(event);
}

void CCantrixView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The controls come first here too; the true tells them that this is a double click, where
    // mousePressEvent passes false.
    if (event->button() == Qt::LeftButton &&
        CStaffCommands::OnStaffControlsClick(*this, event->position().toPoint(), true,
                                             event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && IsPlaying()) {
        // Both flags are set, so the place becomes the playing position and the follow anchor at
        // once.
        SetPlaybackPositionAt(event->position().toPoint(), true, true);
        event->accept();
        return;
    }
    CQVView::mouseDoubleClickEvent(event);
}

// The loop shortcut is tested before the record shortcut, which needs only Ctrl and would match it
// too. During a take the first test fails, so Space with or without modifiers reaches the record
// command. Auto-repeat goes to the base view, so holding the key down does not fire the command
// over and over.
void CCantrixView::keyPressEvent(QKeyEvent* event) {
    // Ctrl + Shift + Space loops the selected region; it records nothing.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && !IsRecording() &&
        (event->modifiers() & Qt::ControlModifier) && (event->modifiers() & Qt::ShiftModifier)) {
        CPracticeCommands::OnCommand(*this, CPracticeCommands::kCmdLoopSelectedRegion);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() &&
        ((event->modifiers() & Qt::ControlModifier) || IsRecording())) {
        if (m_productHooks.recordCommand) m_productHooks.recordCommand();
        event->accept();
        return;
    }
    CQVView::keyPressEvent(event);
}

// ---- staff and measure commands ----

void CCantrixView::OnInsertMeasures() {
    KE::CSong* song = GetSong();
    KE::CScore* score = GetScore();
    if (!song || !score || !song->GetConductor()) return;
    CRangeSelection& region = Region();
    const bool hasRegion = region.State == KE::CRangeSelectionEngine::kComplete;
    const int measures = song->GetConductor()->GetMeasureCount();
    // A complete selected region shapes the suggestion; the dialogs below may still change it.
    const CStaffInsertion::SMeasureProposal proposal = CStaffInsertion::ProposeMeasures(hasRegion, region.StartLocation,
                                                                                        region.EndLocation, measures);
    int position = proposal.position;
    int count = proposal.count > 0 ? proposal.count : 1;
    // The dialog starts with the meter of the measure before the insertion point.
    KE::CConductorMeasure* before = position > 0 ? song->GetConductor()->GetMeasure(std::min(position, measures) - 1,
                                                                                    nullptr, KE::CreateMissing::No,
                                                                                    KE::FinalBarline::Stays)
                                                 : nullptr;
    // The position counts the measures in front of the insertion point: 3 reads the measure with
    // index 2, and one past the end reads the last measure. At position 0 there is none, so 4/4
    // with its default grouping is offered.
    KE::CMeterDef meter = before ? before->GetMeter() : KE::CMeterDef(4, 4);
    KE::CMeterDef grouping = before ? before->GetBeatGrouping() : meter.GetDefaultBeatGrouping();
    bool chosenMeter = false;
    if (m_productHooks.insertMeasuresMeterDialog) {
        // The dialog changes its arguments in place, so position, count and meter can all differ
        // from here on. False means cancelled, and no edit has been opened yet.
        if (!m_productHooks.insertMeasuresMeterDialog(position, count, meter, grouping)) return;
        chosenMeter = true;
    } else if (!m_productHooks.insertMeasuresDialog || !m_productHooks.insertMeasuresDialog(position, count)) {
        return;
    }
    // Checked again, because the values now come from the dialog and not from the proposal.
    if (count < 1 || position < 0) return;
    ShowStatus(QStringLiteral("Inserting measure . . ."));
    if (!BeginEdit(QStringLiteral("Insert Measure"))) return;
    try {
        // In a song of 8 measures, positions 0 to 7 insert in front of an existing measure; 8 and
        // above append at the end.
        if (position < measures) {
            // The new measures take the meter chosen, else that of the measure before them.
            if (!chosenMeter) {
                // Looked up afresh, because the plain dialog may have moved the position after the
                // first lookup was made.
                KE::CConductorMeasure* previous = position > 0 ? song->GetConductor()->GetMeasure(
                                                                     position - 1, nullptr, KE::CreateMissing::No,
                                                                     KE::FinalBarline::Stays)
                                                               : nullptr;
                meter = previous ? previous->GetMeter() : KE::CMeterDef(4, 4);
                grouping = previous ? previous->GetBeatGrouping() : meter.GetDefaultBeatGrouping();
            }
            score->InsertMeasures(position, count, meter, grouping);
            region.ShiftForInsertedMeasures(position, count);
        } else {
            // Null pointers mark that no meter was chosen, so the one read above only to prefill
            // the dialog is not passed as a choice.
            score->AppendMeasures(count, chosenMeter ? &meter : nullptr, chosenMeter ? &grouping : nullptr, true);
        }
    } catch (const std::exception& e) {
        // An exception part way through rolls the edit back, so the song is not left with only
        // some of the measures, and its text goes to the status line.
        EndEdit(false);
        ShowStatus(QString::fromUtf8(e.what()));
        return;
    }
    // New measures are empty on every staff: hiding resting staves would hide
    // what the user just made room for, unless the user asked to keep them hidden.
    CAppSettings* settings = GetQVApp() ? GetQVApp()->GetSettings() : nullptr;
    // Without application settings the default is to show the staves.
    const bool autoShow = !settings || settings->Get(ESetting::AutoShowEmptyStavesForNewMeasures) != 0;
    if (autoShow && song->GetHideRestingStaves()) song->SetHideRestingStaves(0);
    EndEdit(true);
    ShowStatus(QString());
    EngraveAndLayout(position, true);
}

// Prefers the last track of a complete selection, then the last visible staff of the current part.
// Null means there is no staff to follow, which the callers pass on as it is.
KE::CTrack* CCantrixView::StaffToInsertAfter(KE::CSong& song) {
    if (Region().State == KE::CRangeSelectionEngine::kComplete && Region().ToTrack) return Region().ToTrack;
    if (KE::CStaffArrangement* part = song.GetCurrentStaffArrangement())
        if (KE::CStaffDescription* last = part->GetLastVisibleStaffDescription()) return last->GetTrack();
    return nullptr;
}

// The track is made before the setup dialog runs, so the dialog works on a real track inside the
// open edit. Cancelling, or having no setup callback, ends the edit without commit and takes the
// new track away again.
void CCantrixView::OnAddStaff() {
    KE::CSong* song = GetSong();
    if (!song || !song->GetConductor()) return;
    KE::CTrack* after = StaffToInsertAfter(*song);
    if (!BeginEdit(QStringLiteral("Add Staff"))) return;
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    KE::CTrack* track = song->GetConductor()->CreateTrack(undo, false, KE::Placement::After, after);
    if (!track) return EndEdit(false);
    track->SetHideWhenEmpty(undo, false);
    if (after) track->CopyStaffSettings(undo, after, true);
    // Comes after the copy, so the new staff gets this volume whatever the copied settings brought
    // along.
    track->SetVolume(undo, CStaffInsertion::kKeyboardVolume);
    if (!m_productHooks.staffSetup || !m_productHooks.staffSetup(track)) return EndEdit(false);
    // The part for the new track is made only once the setup has been accepted.
    if (song->GetPartList()) song->GetPartList()->CreatePartForTrack(undo, track);
    EndEdit(true);
    EngraveAndLayout(0, true);
}

// Follows the same pattern as OnAddStaff: create, ask, then commit or roll back. Only the upper
// track is handed to the dialog.
void CCantrixView::OnAddKeyboardStaves() {
    KE::CSong* song = GetSong();
    if (!song || !song->GetConductor()) return;
    KE::CTrack* after = StaffToInsertAfter(*song);
    if (!BeginEdit(QStringLiteral("Add Keyboard Staves"))) return;
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    KE::CTrack* upper = CStaffInsertion::CreateKeyboardTrack(*song, undo, after);
    if (!upper) return EndEdit(false);
    if (!m_productHooks.staffSetup || !m_productHooks.staffSetup(upper)) return EndEdit(false);
    // Runs after the dialog, so the staves are completed from the upper track as the user has set
    // it up.
    CStaffInsertion::CompleteKeyboardStaves(*song, undo, upper);
    EndEdit(true);
    EngraveAndLayout(0, true);
}

void CCantrixView::OnShowAllStaves() {
    KE::CSong* song = GetSong();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    KE::CListStaffArrangement* parts = song ? song->GetPartList() : nullptr;
    if (!part || !parts) return;
    if (!BeginEdit(QStringLiteral("Show All Staves"))) return;
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    // Notes whether anything was really altered. If not, the edit is aborted at the end, so the
    // command leaves no empty undo step.
    bool changed = false;
    // Where the song leaves resting staves out, a track allowed to hide when
    // empty keeps its staff away while it rests: showing all takes that away.
    if (song->GetHideRestingStaves()) {
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* staff = part->GetFirstStaffDescription(pos, false); staff;
             staff = part->GetNextStaffDescription(pos, false)) {
            KE::CTrack* track = staff->GetTrack();
            if (track && !track->IsConductor() && track->GetHideWhenEmpty()) {
                track->SetHideWhenEmpty(undo, false);
                changed = true;
            }
        }
    }
    // The current part stays as it is: a part like it with every staff shown
    // becomes current, one the song has already or else a copy.
    if (KE::CStaffArrangement* shown = CStaffInsertion::PartWithAllStavesShown(*song, undo, *part)) {
        song->SetCurrentStaffArrangement(undo, shown);
        changed = true;
    }
    if (!changed) return EndEdit(false);
    EndEdit(true);
    EngraveAndLayout(0, true);
}

// ---- recording ----

int CCantrixView::StartRecording(CRecording* recording) {
    // Takes ownership: a take held before is deleted here, and the caller must not delete the new
    // one. When the start fails it is deleted below, so after a result of 0 the caller's pointer
    // is no longer valid.
    m_recording.reset(recording);
    m_recordedRects.clear();
    m_drawnTakeNotes = 0;
    if (!m_recording || !m_recording->Start()) {
        // The message belongs to the take, so it has to be shown before the reset.
        if (m_recording) ShowStatus(m_recording->LastMessage());
        m_recording.reset();
        return 0;
    }
    return 1;
}

// Holding a take is not the same as recording: the take itself is asked too. The Stop command
// tests only m_recording, and so also ends a take that is not recording at that moment.
bool CCantrixView::IsRecording() const { return m_recording && m_recording->IsRecording(); }

void CCantrixView::OnTakeInput(KE::CMidiInQueue& queue) {
    if (!m_recording) return;
    // Has to come first: it takes in the waiting input, and the loop below then looks for the new
    // notes in the take's track.
    m_recording->ReadInput(queue);
    KE::CTrack* take = m_recording->TakeTrack();
    if (!take) return;
    // Only the notes that came since the last call are drawn: earlier ones stay in the list.
    int index = 0;
    for (KE::CMidiEvent* e = take->GetEventStream()->GetHead(); e; e = e->GetNext()) {
        auto* on = dynamic_cast<KE::CEventNoteOn*>(e);
        if (!on) continue;
        // The index counts note-ons from the head of the stream. With 5 drawn and 7 present,
        // indexes 0 to 4 are skipped and 5 and 6 are drawn, after which m_drawnTakeNotes is 7.
        if (index++ < m_drawnTakeNotes) continue;
        OnRecordedNote(on->GetTick(), on->GetPitch(), on->GetDurationOrZero());
        ++m_drawnTakeNotes;
    }
}

// Finish runs before the message is read and the take deleted. The bars are dropped and the whole
// score is engraved again, so that the notes appear as notation.
void CCantrixView::EndRecording() {
    if (!m_recording) return;
    m_recording->Finish();
    if (!m_recording->LastMessage().isEmpty()) ShowStatus(m_recording->LastMessage());
    m_recording.reset();
    m_recordedRects.clear();
    m_drawnTakeNotes = 0;
    EngraveAndLayout(0, true);
}

// Does nothing while the tick lies inside the song, so it can be called for each note.
void CCantrixView::ExtendSongWhileRecording(long tick) {
    KE::CSong* song = GetSong();
    if (!IsRecording() || !song || !song->GetConductor()) return;
    KE::CConductor* conductor = song->GetConductor();
    const int count = conductor->GetMeasureCount();
    if (count < 1) return;
    const long lastStart = conductor->GetMeasureStartTick(count - 1);
    // The last measure has no following start to measure against, so its length comes from the
    // song's end location.
    const long lastLength = conductor->GetTickOfLocation(conductor->GetEndLocation()) - lastStart;
    // For 4 measures of 960 ticks the last starts at 2880 and the song ends at 3840. Tick 3839
    // returns here, while 3840 already needs a new measure.
    if (tick < lastStart + lastLength) return;
    // Past the end: the measure the tick would fall in, in the last measure's meter.
    const int measure = count + int((tick - lastStart - lastLength) / std::max(1L, lastLength));
    // In that example tick 5000 gives 4 + 1160 / 960 = 5 as the index of the measure it falls in.
    // Some measures are added beyond it, so that the song need not grow again at each note. The
    // target is used as a count below, which makes target - 1 the last index.
    const int target = measure + kMeasuresAheadOfTake;
    KE::CConductorMeasure* last = conductor->GetMeasure(count - 1, nullptr, KE::CreateMissing::No,
                                                        KE::FinalBarline::Stays);
    const KE::CMeterDef meter = last ? last->GetMeter() : KE::CMeterDef(4, 4);
    const KE::CMeterDef grouping = last ? last->GetBeatGrouping() : meter.GetDefaultBeatGrouping();
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    conductor->AddMeasures(undo, meter, grouping, target, KE::FinalBarline::MovesToEnd);
    song->SetViewRangeEnd(undo, target - 1);
    EngraveAndLayout(0, true);
    // The page the take has reached comes into view; following then pauses as after a page turned by hand.
    KE::CScore* score = GetScore();
    if (!score) return;
    // The page search below needs the new measures to be on pages, so the layout has to be
    // complete first.
    score->WaitForLayout();
    KE::CScorePage* page = GetCurrentPage();
    // The page in view already reaches the last new measure, so it is not turned.
    if (!page || page->GetLastMeasure() >= target - 1) return;
    KE::CScorePage* holding = score->FindPageOfMeasure(target - 1);
    // GoToPage takes an index, so the page found is looked up among the score's pages.
    for (long i = 0; holding && i < score->GetPageCount(); ++i)
        if (score->GetPage(i) == holding) {
            GoToPage(i, false, kKeepPosition, true);
            break;
        }
}

// Adds one bar for a recorded note, in page coordinates. The bar is an overlay: the song's notes
// are not touched, though measures may be added to make room.
void CCantrixView::OnRecordedNote(long tick, int pitch, long length) {
    if (!GetCurrentPage()) return;
    ExtendSongWhileRecording(tick + length);
    KE::CSong* song = GetSong();
    // Fetched only after the song was extended, since that can lay out the score again and turn
    // the page.
    auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
    KE::CTrack* target = m_recording ? m_recording->Target() : nullptr;
    if (!page || !target || !song) return;
    KE::CConductor* conductor = song->GetConductor();
    const long end = tick + (length > 0 ? length : kUnfinishedNoteTicks);
    KE::CPoint from;
    KE::CPoint to;
    // A note that starts at a place this page does not show gets no bar.
    if (!page->GetStaffPointOfLocation(target, conductor->GetLocationOfTick(tick), from)) return;
    // If the end is not on the page, lies at another height as after a system break, or is not to
    // the right of the start, the bar gets a fixed width from its start.
    if (!page->GetStaffPointOfLocation(target, conductor->GetLocationOfTick(end), to) || to.y != from.y ||
        to.x <= from.x)
        to.x = from.x + kUnfinishedNoteWidth;
    // The bar stands a step of the staff lower for each semitone below the staff's middle.
    const long y = from.y + (kStaffMiddlePitch - pitch) * kUnitsPerSemitone;
    m_recordedRects.push_back(QRect(QPoint(int(from.x), int(y - kRecordedBarHeight)), QPoint(int(to.x), int(y))));
    UpdatePageRects({m_recordedRects.back()});
}

// Returns 0 for no performance bars, also when the window is no main frame or has no piano roll.
// The value decides between the two ways of drawing in DrawPageContent.
int CCantrixView::PerformanceBarMode() const {
    const auto* frame = dynamic_cast<const CMainFrame*>(window());
    const CCommandTarget* roll = frame ? frame->Target(CMainFrame::ETarget::PianoRollManager) : nullptr;
    const auto* display = dynamic_cast<const CPianoRollDisplay*>(roll);
    return display ? display->PerformanceBarMode(*this) : 0;
}

void CCantrixView::DrawPageContent(QPainter& painter, long pageIndex) {
    // Remembered so that paintEvent can tell when the mode has changed since the page was last
    // drawn.
    m_drawnBarMode = PerformanceBarMode();
    KE::CScore* score = GetScore();
    if (m_drawnBarMode == 0 || !score) {
        CQVView::DrawPageContent(painter, pageIndex);
        return;
    }
    KE::CPageDrawingOptions options;
    options.performanceBarMode = m_drawnBarMode;
    options.fontSize = ScoreFontSize(score);
    // The drawing wants the page's size in device units, while the score gives it in logical ones.
    const double f = DevicePerLogical();
    KE::DrawPage(*score, pageIndex, painter, score->GetPageWidth() * f, score->GetPageHeight() * f, options);
}

void CCantrixView::paintEvent(QPaintEvent* event) {
    // The piano roll switched on or off, or its mode changed: the cached page goes.
    if (PerformanceBarMode() != m_drawnBarMode) InvalidateScore();
    // The score is painted first; the controls and the take's bars are drawn over it.
    CQVView::paintEvent(event);
    if (m_trackControls.IsShown() && !IsPageView() && GetCurrentPage()) {
        // Called for the layout it computes, not for the margin it returns: the controls are then
        // drawn for the current scale and part.
        GetTrackControlsMargin();
        QPainter controls(this);
        controls.setClipRect(event->rect());
        m_trackControls.Draw(controls);
    }
    if (m_recordedRects.empty()) return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.setBrush(QColor(255, 192, 192));
    // The bars are stored in page coordinates and converted at each paint, so they keep their
    // place on the music when the view is scrolled or zoomed.
    for (const QRect& rect : m_recordedRects) painter.drawRect(PageToDevice(rect));
}

// ---- step time ----

bool CCantrixView::BeginCommandEdit(const QString& name, unsigned commandId) {
    // The command id is stored with the edit. OnStepTimeNote reads it back from the last completed
    // transaction to see whether the previous edit was a step entry.
    if (!m_editLink)
        return CQVView::BeginEdit(name, true) && GetScore() &&
               GetScore()->BeginEdit(name.toStdString(), commandId, false) != 0;
    return m_editLink->Cycle().BeginEdit(name.toStdString(), commandId, true) != 0;
}

// With the link, the measure counts only for a commit; an abort through the cycle takes none, and
// the failing paths pass -1.
void CCantrixView::EndCommandEdit(bool commit, long measure) {
    if (!m_editLink) {
        if (GetScore()) {
            if (commit)
                GetScore()->EndEdit(measure, true);
            else
                GetScore()->AbortEdit(measure);
        }
        return;
    }
    if (commit)
        m_editLink->Cycle().EndEdit(measure, true);
    else
        m_editLink->Cycle().AbortEdit();
}

void CCantrixView::MoveStepPointerTo(KE::CTrack* track, const KE::CLocation& location) {
    KE::CScore* score = GetScore();
    if (!score) return;
    // The page that shows the place comes into view, the scroll position kept.
    if (KE::CScorePage* holding = score->FindPageOfMeasure(location.m_measure))
        if (holding->GetPageIndex() != GetCurrentPageIndex())
            GoToPage(holding->GetPageIndex(), false, kKeepPosition, false);
    // Fetched after the page was turned, so the point is looked up on the page now in view.
    auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
    KE::CPoint at;
    // A place the page cannot give a point for leaves the pointer and its remembered position
    // alone.
    if (!page || !page->GetStaffPointOfLocation(track, location, at)) return;
    const QPoint device = PageToDevice(QRect(int(at.x), int(at.y), 1, 1)).topLeft();
    // Wayland ignores the move; the position remembered is where the pointer was meant to be.
    m_stepPointer = mapToGlobal(device);
    m_stepPointerSet = true;
    QCursor::setPos(m_stepPointer);
}

// Collects key messages until a chord is complete, then enters its notes as one edit at the
// insertion point and moves on by one step. Messages that do not finish a chord change nothing in
// the song.
void CCantrixView::OnStepTimeNote(int status, int data1, int data2) {
    KE::CTrack* track = nullptr;
    KE::CLocation at;
    int voice = 0;
    if (!m_productHooks.insertionPoint || !m_productHooks.insertionPoint(track, at, voice) || !track) {
        // With no place to enter notes, keys gathered so far are forgotten, so they do not turn up
        // in a chord played later.
        if (m_stepKeys.HeldCount() > 0) m_stepKeys.Clear();
        return;
    }
    const CStepTimeKeys::SResult result = m_stepKeys.OnMessage(status, data1, data2);
    if (!result.channelMessage) return;
    // Echoed before the test for a finished chord, so notes sound while the chord is still being
    // held.
    if (result.echo && m_productHooks.thruOutput) m_productHooks.thruOutput(status, data1, data2);
    if (!result.chordDone) return;
    // A copy is taken because the keys are cleared at once, which lets the next chord start empty
    // even if this one cannot be entered.
    const std::vector<std::pair<int, int>> chord = m_stepKeys.Chord();
    m_stepKeys.Clear();
    KE::CScore* score = GetScore();
    KE::CSong* song = GetSong();
    if (chord.empty() || !score || !song) return;
    // Right after a step, with the pointer where the step left it, the chord
    // played replaces the one there; once the pointer was moved, it joins it.
    const KE::CUndoTransaction* last = song->GetUndoManager()->GetLastCompletedTransaction();
    const bool afterStep = last && unsigned(last->GetCommandId()) == kStepTimeCommand;
    const bool pointerUnmoved = m_stepPointerSet && QCursor::pos() == m_stepPointer;
    if (!BeginCommandEdit(QStringLiteral("Step-time Record"), kStepTimeCommand)) return;
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    // The chord already there is kept in one case only: the last completed edit was a step entry
    // and the pointer has moved since. If the last edit was something else, the chord is removed
    // wherever the pointer is.
    if (!afterStep || pointerUnmoved) {
        try {
            CStepTimeEntry::RemoveChordAt(*score, undo, track, at, voice);
        } catch (const std::exception& e) {
            ShowStatus(QString::fromUtf8(e.what()));
            EndCommandEdit(false, -1);
            return;
        }
    }
    // Cleared so that the chord selected at the end is not added to an older selection.
    score->ClearSelection(false);
    const long length = m_productHooks.stepLength ? m_productHooks.stepLength() : kDefaultStepTicks;
    bool first = true;
    for (const auto& [pitch, velocity] : chord) {
        KE::SNewNote note;
        note.start = at;
        note.length = length;
        note.voice = voice;
        note.pitch = pitch;
        note.velocity = velocity;
        // The chord holds only pitch and velocity for each key, so every note gets the middle
        // value of MIDI's 0 to 127 range.
        note.releaseVelocity = 64;
        QString failure;
        try {
            // The last argument is false for the first note and true for those after it: a chord
            // of three passes false, true, true.
            if (!KE::CTrackNoteEditing::AddNoteToTrack(*track, note, !first))
                failure = QStringLiteral("The note could not be entered here.");
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // One failing note aborts the whole edit, including the removal of the old chord, so the
        // chord played goes in complete or not at all.
        if (!failure.isEmpty()) {
            ShowStatus(failure);
            EndCommandEdit(false, -1);
            return;
        }
        first = false;
    }
    EndCommandEdit(true, at.m_measure + 1);
    KE::CConductor* conductor = song->GetConductor();
    // Without a callback to ask, entry mode is assumed.
    const bool entryMode = !m_productHooks.stepEntryMode || m_productHooks.stepEntryMode();
    if (entryMode) {
        // The chord a step later is where the next one goes: the pointer moves
        // onto it and the notes just entered stay selected.
        // The chords found must be the ones drawn after this entry.
        EngraveAndLayout(at.m_measure, true);
        score->WaitForLayout();
        int foundVoice = voice;
        // Finding no later chord leaves the pointer where it is and selects nothing.
        if (KE::CChord* later = CStepTimeEntry::FindNextChord(*score, track, at, length, voice, foundVoice)) {
            KE::CLocation next = later->GetChordLocation();
            MoveStepPointerTo(track, next);
            // Looked up in the voice that FindNextChord reported, which can differ from the one
            // asked for.
            if (KE::CChord* entered = KE::FindChordAt(*score, track, at.m_measure, at.m_slice, foundVoice)) {
                score->SelectObject(entered, 0);
                score->GetSelection()->SwapChordsAndNoteHeads(false);
            }
        }
    } else if (conductor) {
        // Outside entry mode the next place is worked out from the step length alone, so no chord
        // has to stand there.
        m_lastStepLocation = at;
        conductor->OffsetLocation(m_lastStepLocation, length);
        MoveStepPointerTo(track, m_lastStepLocation);
    }
    update();
}

void CCantrixView::RegisterDocumentTemplate() {
    // Opened files and new songs alike are shown in the score view.
    CDocumentTemplates::Register([](std::unique_ptr<CQVDoc> document) -> CShellView* {
        if (!document) return nullptr;
        // A MIDI file under any name; never a song or MusicXML file.
        const bool fromMidi = document->IsFromMidi();
        const bool karaoke = document->IsKaraoke();
        auto* view = new CCantrixView(std::move(document));
        // A long song shows its first page before the rest is engraved.
        view->SetEngraveInSlices(true);
        // The first layout runs once the frame has sized the view; the edit
        // cycle joins after it.
        QTimer::singleShot(0, view, [view, fromMidi, karaoke] {
            // Passing the view as the timer's context drops the call if the view is destroyed
            // first. When the first update fails, neither the edit cycle nor the offers that
            // follow are started.
            if (!view->SafeInitialUpdate()) return;
            // Comes before the steps below, so that edits made through the view from here on go to
            // the edit cycle.
            view->JoinEditCycle();
            // Staves still on a former default device move or ask (an undo step of their own).
            if (KE::CSong* song = view->GetSong()) CDeviceReassignment::OnSongOpened(*song);
            // A transcribed MIDI file may want the fix-ups the song recommends.
            if (fromMidi)
                QTimer::singleShot(0, view, [view, karaoke] {
                    // Queued with a timer of its own, so these offers come up only after the
                    // current call has returned to the event loop.
                    CSplitCommands::OfferImportFixUps(*view);
                    // A karaoke file is offered its sing-along part; other
                    // MIDI files with lyrics open as they are.
                    if (karaoke) CDisplayCommands::OnLyricsImported(*view);
                });
        });
        return view;
    });
}

}  // namespace CX
