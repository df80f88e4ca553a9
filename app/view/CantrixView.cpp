#include "app/view/CantrixView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <exception>

#include "app/document/DocumentTemplates.h"
#include "app/document/QVDoc.h"
#include "app/shell/StandInMainFrame.h"
#include "app/view/EditCycle.h"
#include "app/view/HeldKeys.h"
#include "app/view/PrintCommands.h"
#include "app/view/RangeSelection.h"
#include "app/view/Recording.h"
#include "app/view/StaffInsertion.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

CCantrixView::CCantrixView(CShellDocument* document, KE::CSong* song, QWidget* parent)
    : CQVView(document, song, parent) {}

CCantrixView::CCantrixView(std::unique_ptr<CQVDoc> document, QWidget* parent)
    : CQVView(document.get(), document ? document->GetSong() : nullptr, parent), m_ownedDocument(std::move(document)) {
    if (m_ownedDocument) m_ownedDocument->AddView(this);
}

CCantrixView::~CCantrixView() {
    // A take still open is closed (and its edit rolled back) before the song goes.
    m_recording.reset();
    // The edit cycle and the page tree go before the song they point into.
    m_editLink.reset();
    if (m_ownedDocument) m_ownedDocument->RemoveView(this);
    ReleaseScore();
}

bool CCantrixView::OnCommand(int id) {
    switch (id) {
    case kCmdInsertMeasures:
        OnInsertMeasures();
        return true;
    case kCmdAddStaff:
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
    return CQVView::OnCommand(id);
}

bool CCantrixView::BeginEdit(const QString& name, bool refuseWhilePlaying) {
    if (!m_editLink) return CQVView::BeginEdit(name, refuseWhilePlaying);
    return m_editLink->Cycle().BeginEdit(name.toStdString(), 0, refuseWhilePlaying) != 0;
}

void CCantrixView::EndEdit(bool commit) {
    if (!m_editLink) return CQVView::EndEdit(commit);
    if (commit)
        m_editLink->Cycle().EndEdit(-1, true);
    else
        m_editLink->Cycle().AbortEdit();
}

void CCantrixView::JoinEditCycle() {
    if (!m_editLink && GetSong() && GetScore()) m_editLink = std::make_unique<CViewEditLink>(*this);
}

// ---- gestures ----

bool CCantrixView::HitTestAt(QPoint point, KE::CTrack*& track, KE::CLocation& location) const {
    auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
    if (!page) return false;
    auto dc = ClientContextForRegion();
    const QPoint p = DeviceToPage(point);
    KE::CFindLocationRequest request;
    request.root = page;
    request.x = p.x();
    request.y = p.y();
    request.dc = dc.get();
    request.mode = KE::kFindEarlier;
    KE::CFindLocation find(request);
    if (!find.Find() || !find.m_track) return false;
    track = find.m_track;
    location.InitValidated(find.m_measureNumber, find.m_slice);
    return true;
}

bool CCantrixView::SetPlaybackPositionAt(QPoint point, bool moveCursor, bool anchor) {
    KE::CTrack* track = nullptr;
    KE::CLocation location;
    if (!HitTestAt(point, track, location)) return false;
    if (anchor && m_productHooks.setFollowAnchor) m_productHooks.setFollowAnchor(track, 0, DeviceToPage(point).y());
    if (moveCursor) {
        if (m_productHooks.setPlaybackLocation) m_productHooks.setPlaybackLocation(location);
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
    KE::CStaffDescription* staff = part ? part->FindStaffDescriptionOfTrack(track) : nullptr;
    if (!staff) return false;
    if (!BeginEdit(QStringLiteral("Change Play-Along Staff"))) return false;
    part->TogglePlayAlongStaff(staff, GetSong()->GetUndoManager());
    if (part->FindPlayAlongStaff() == staff && m_productHooks.setPlayAlongSound)
        m_productHooks.setPlayAlongSound(track);
    EndEdit(true);
    update();
    return true;
}

void CCantrixView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && GetCurrentPage()) {
        const CHeldKeys& keys = CHeldKeys::Instance();
        const QPoint point = event->position().toPoint();
        const bool anchor = keys.IsDown(Qt::Key_F7) || keys.IsDown(Qt::Key_V);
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
    }
    CQVView::mousePressEvent(event);
}

void CCantrixView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && IsPlaying()) {
        SetPlaybackPositionAt(event->position().toPoint(), true, true);
        event->accept();
        return;
    }
    CQVView::mouseDoubleClickEvent(event);
}

void CCantrixView::keyPressEvent(QKeyEvent* event) {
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
    const int measures = int(score->GetMeasureCount());
    const CStaffInsertion::SMeasureProposal proposal = CStaffInsertion::ProposeMeasures(hasRegion, region.StartLocation,
                                                                                        region.EndLocation, measures);
    int position = proposal.position;
    int count = proposal.count > 0 ? proposal.count : 1;
    if (!m_productHooks.insertMeasuresDialog || !m_productHooks.insertMeasuresDialog(position, count)) return;
    if (count < 1 || position < 0) return;
    ShowStatus(QStringLiteral("Inserting measure . . ."));
    if (!BeginEdit(QStringLiteral("Insert Measure"))) return;
    try {
        if (position < measures) {
            // The new measures take the meter of the measure before them.
            KE::CConductorMeasure* before = position > 0 ? song->GetConductor()->GetMeasure(position - 1, nullptr,
                                                                                            KE::CreateMissing::No,
                                                                                            KE::FinalBarline::Stays)
                                                         : nullptr;
            const KE::CMeterDef meter = before ? before->GetMeter() : KE::CMeterDef(4, 4);
            const KE::CMeterDef grouping = before ? before->GetBeatGrouping() : meter.GetDefaultBeatGrouping();
            score->InsertMeasures(position, count, meter, grouping);
            region.ShiftForInsertedMeasures(position, count);
        } else {
            score->AppendMeasures(count, nullptr, nullptr, true);
        }
    } catch (const std::exception& e) {
        EndEdit(false);
        ShowStatus(QString::fromUtf8(e.what()));
        return;
    }
    if (song->GetHideRestingStaves()) song->SetHideRestingStaves(0);
    EndEdit(true);
    ShowStatus(QString());
    EngraveAndLayout(position, true);
}

void CCantrixView::OnAddStaff() {
    KE::CSong* song = GetSong();
    if (!song || !song->GetConductor()) return;
    KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
    KE::CTrack* after = Region().State == KE::CRangeSelectionEngine::kComplete ? Region().ToTrack : nullptr;
    if (!after && part)
        if (KE::CStaffDescription* last = part->GetLastVisibleStaffDescription()) after = last->GetTrack();
    if (!BeginEdit(QStringLiteral("Add Staff"))) return;
    KE::CUndoManager* undo = song->GetUndoManager();
    KE::CTrack* track = song->GetConductor()->CreateTrack(undo, false, KE::Placement::After, after);
    if (!track) return EndEdit(false);
    track->SetHideWhenEmpty(undo, false);
    if (after) track->CopyStaffSettings(undo, after, true);
    track->SetVolume(undo, CStaffInsertion::kKeyboardVolume);
    if (!m_productHooks.staffSetup || !m_productHooks.staffSetup(track)) return EndEdit(false);
    if (song->GetPartList()) song->GetPartList()->CreatePartForTrack(undo, track);
    EndEdit(true);
    EngraveAndLayout(0, true);
}

void CCantrixView::OnAddKeyboardStaves() {
    KE::CSong* song = GetSong();
    if (!song || !song->GetConductor()) return;
    KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
    KE::CTrack* after = Region().State == KE::CRangeSelectionEngine::kComplete ? Region().ToTrack : nullptr;
    if (!after && part)
        if (KE::CStaffDescription* last = part->GetLastVisibleStaffDescription()) after = last->GetTrack();
    if (!BeginEdit(QStringLiteral("Add Keyboard Staves"))) return;
    KE::CUndoManager* undo = song->GetUndoManager();
    KE::CTrack* upper = CStaffInsertion::CreateKeyboardTrack(*song, undo, after);
    if (!upper) return EndEdit(false);
    if (!m_productHooks.staffSetup || !m_productHooks.staffSetup(upper)) return EndEdit(false);
    CStaffInsertion::CompleteKeyboardStaves(*song, undo, upper);
    EndEdit(true);
    EngraveAndLayout(0, true);
}

void CCantrixView::OnShowAllStaves() {}

// ---- recording ----

int CCantrixView::StartRecording(CRecording* recording) {
    m_recording.reset(recording);
    m_recordedRects.clear();
    if (!m_recording || !m_recording->Start()) {
        if (m_recording) ShowStatus(m_recording->LastMessage());
        m_recording.reset();
        return 0;
    }
    return 1;
}

bool CCantrixView::IsRecording() const { return m_recording && m_recording->IsRecording(); }

void CCantrixView::EndRecording() {
    if (!m_recording) return;
    m_recording->Finish();
    m_recording.reset();
    m_recordedRects.clear();
    EngraveAndLayout(0, true);
}

void CCantrixView::ExtendSongWhileRecording(long tick) { (void)tick; }

void CCantrixView::OnRecordedNote(long tick, int pitch) {
    (void)tick;
    (void)pitch;
}

void CCantrixView::paintEvent(QPaintEvent* event) { CQVView::paintEvent(event); }

// ---- step time ----

void CCantrixView::OnStepTimeNote(int status, int data1, int data2) {
    (void)status;
    (void)data1;
    (void)data2;
}

void CCantrixView::RegisterDocumentTemplate() {
    CStandInMainFrame::SetDocumentTemplate([](const QString& path) -> CShellView* {
        std::unique_ptr<CQVDoc> document = CDocumentTemplates::OpenDocument(path);
        if (!document) return nullptr;
        auto* view = new CCantrixView(std::move(document));
        // The first layout runs once the frame has sized the view; the edit
        // cycle joins after it.
        QTimer::singleShot(0, view, [view] {
            if (view->SafeInitialUpdate()) view->JoinEditCycle();
        });
        return view;
    });
}

}  // namespace CX
