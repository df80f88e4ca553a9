#include "app/view/Recording.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "platform/core/MessageReceiver.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/EngineResult.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/sequencer/MidiInQueue.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/PlaybackContext.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/sequencer/RecordInput.h"
#include "scrivel/sequencer/RecordingEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/EventCopyFilter.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TrackHandSplit.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/WrittenTrack.h"
#include "undo/UndoManager.h"

namespace CX {

namespace {

// The inputs of finished takes: an input thread may still be inside one when
// the take ends, so they stay until the program ends.
std::vector<std::unique_ptr<KE::CRecordInput>>& retiredInputs() {
    static std::vector<std::unique_ptr<KE::CRecordInput>> inputs;
    return inputs;
}

CCantrixView* activeView(CCantrixMainFrame& frame) { return dynamic_cast<CCantrixView*>(frame.GetActiveScoreView()); }

// A take's scratch song, made before the record button is pressed: a new
// song asks the host for its part's page setup, which reads the settings.
std::unique_ptr<KE::CSong> newScratch() {
    // Its making belongs to no song's history.
    KE::CUndoManager* current = KE::GetCurrentUndoManager();
    KE::SetCurrentUndoManager(nullptr);
    auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
    KE::SetCurrentUndoManager(current);
    // Like the clipboard it stands for, it keeps no history: the merge cuts
    // and joins the take's notes outside any edit of its own.
    song->SetUndoEnabled(0);
    return song;
}

// The frame keeps the next take's scratch song, made when the program is idle.
class CSpareScratch : public QObject {
public:
    explicit CSpareScratch(QObject* frame) : QObject(frame) { setObjectName(Name()); }
    static const char* Name() { return "spareTakeSong"; }
    static CSpareScratch& Of(QObject& frame) {
        if (auto* found = frame.findChild<QObject*>(QLatin1String(Name()), Qt::FindDirectChildrenOnly))
            return *static_cast<CSpareScratch*>(found);
        return *new CSpareScratch(&frame);
    }
    void Prepare() {
        if (m_song || m_pending) return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            if (!m_song) m_song = newScratch();
        });
    }
    // The next one is made after the take, not while its first keys come in.
    std::unique_ptr<KE::CSong> Take() { return m_song ? std::move(m_song) : newScratch(); }

private:
    std::unique_ptr<KE::CSong> m_song;
    bool m_pending = false;
};

}  // namespace

void CRecording::InstallCommands(CCantrixMainFrame& frame) {
    CCantrixMainFrame* target = &frame;
    frame.SetRecordingQuery([target] {
        CCantrixView* view = activeView(*target);
        return view && view->IsRecording();
    });
    if (CMainToolBar* bar = frame.MainToolBar())
        bar->SetRecordingQuery([target] {
            CCantrixView* view = activeView(*target);
            return view && view->IsRecording();
        });
    frame.LaterParts().startRecording = [target] {
        if (CCantrixView* view = activeView(*target)) StartInView(*view, target);
    };
    frame.LaterParts().stopRecording = [target] {
        if (CCantrixView* view = activeView(*target)) view->EndRecording();
    };
}

void CRecording::AttachView(CCantrixView& view, CCantrixMainFrame& frame) {
    CCantrixMainFrame* target = &frame;
    view.ProductHooks().recordCommand = [target] { target->OnRecord(); };
    CSpareScratch::Of(frame).Prepare();
}

int CRecording::StartInView(CCantrixView& view, CCantrixMainFrame* frame) {
    KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager();
    SSetup setup;
    if (ports) {
        setup.engine = &ports->GetEngine();
        KE::CEngraveNote::SetPlaybackClock(&ports->GetEngine().GetClock());
        setup.config = ports->GetConfigManager().GetCurrentConfig();
    }
    // Read from the settings when the take is saved, not while the button is pressed.
    setup.songsFolderFromSettings = true;
    if (frame) {
        QPointer<CSpareScratch> spare(&CSpareScratch::Of(*frame));
        setup.scratch = [spare] { return spare ? spare->Take() : newScratch(); };
        setup.afterTake = [spare] {
            if (spare) spare->Prepare();
        };
        setup.metronome = frame->GetMetronomeFlag(false);
        if (CMainToolBar* bar = frame->MainToolBar()) setup.tempoScale = 100.0 / std::max(1, bar->GetTempoPercent());
    }
    return view.StartRecording(new CRecording(view, std::move(setup)));
}

namespace {

// The new track copies the source's key signatures measure by measure.
void copyKeys(KE::CUndoManager* undo, KE::CTrack& target, KE::CTrack& source) {
    const int count = std::min(target.GetMeasureCount(), source.GetMeasureCount());
    for (int i = 0; i < count; ++i) {
        KE::CTrackMeasure* from = source.GetMeasure(i, nullptr, KE::CreateMissing::No);
        KE::CTrackMeasure* to = target.GetMeasure(i, undo, KE::CreateMissing::No);
        if (!from || !to) continue;
        to->SetKeySignature(undo, from->GetWrittenKey().m_count, from->GetWrittenKey().m_kind, true);
        to->SetKeyChangeFlag(undo, from->GetKeyChangeFlag());
    }
}

// A new empty staff after `after` in the current part, with the staff
// settings of `like` (when given) and the key signatures of `keys`.
KE::CTrack* addHandTrack(KE::CSong& song, KE::CTrack* after, KE::CTrack* like, KE::CTrack* keys) {
    KE::CUndoManager* undo = song.GetActiveUndoManager();
    KE::CTrack* track = song.GetConductor()->CreateTrack(undo, true, KE::Placement::After, after);
    if (!track) return nullptr;
    track->SetHideWhenEmpty(undo, false);
    if (like) track->CopyStaffSettings(undo, like, true);
    if (keys) copyKeys(undo, *track, *keys);
    if (KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager())
        if (KE::CMidiDeviceConfig* config = ports->GetConfigManager().GetCurrentConfig())
            track->FallBackToDefaultDevice(undo, *config);
    return track;
}

// The take starts while the layout worker may still lay out the pages after
// the one shown; it only reads the song. The song grows at its end while the
// take runs: that waits for the worker first.
void settleLayoutBeforeSongGrows(CCantrixView& view, long tick) {
    KE::CScore* score = view.GetScore();
    KE::CSong* song = view.GetSong();
    if (!score || !song || !song->GetConductor() || !score->IsLayoutThreadRunning()) return;
    KE::CConductor& conductor = *song->GetConductor();
    if (tick >= conductor.GetTickOfLocation(conductor.GetEndLocation())) score->WaitForLayout();
}

void selectStaves(CCantrixView& view, KE::CTrack* first, KE::CTrack* last) {
    CRangeSelection& region = view.Region();
    KE::CConductor* conductor = view.GetSong()->GetConductor();
    if (region.State != KE::CRangeSelectionEngine::kComplete) {
        region.StartLocation = KE::CLocation(0, KE::CSlice::FromTicks(0));
        region.EndLocation = conductor->GetEndLocation();
    }
    region.FromTrack = first;
    region.ToTrack = last;
    region.MarkComplete();
}

}  // namespace

void CRecording::SelectRecordingHands(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part || !song->GetConductor() || view.IsPlaying()) return;
    CRangeSelection& region = view.Region();
    const bool hasRegion = region.State == KE::CRangeSelectionEngine::kComplete && region.FromTrack && region.ToTrack;
    if (hasRegion && region.FromTrack != region.ToTrack) {
        // Two staves: back to the first; the second goes when it holds nothing.
        KE::CTrack* second = region.ToTrack;
        region.ToTrack = region.FromTrack;
        if (!second->HasSoundingEvents() && view.BeginEdit(QStringLiteral("Select Single Hand"))) {
            KE::CUndoManager* undo = song->GetActiveUndoManager();
            song->GetTrackList()->DeleteTrack(undo, second);
            // No part keeps a staff of a track that left the song.
            song->EnsurePartsShowAllTracks(undo);
            view.EndEdit(true);
            view.EngraveAndLayout(0, true);
        }
        view.update();
        return;
    }
    if (hasRegion) {
        KE::CTrack* first = region.FromTrack;
        KE::CTrack* next = part->FindAdjacentTrack(first, true, true, false);
        if (!next) {
            if (!view.BeginEdit(QStringLiteral("Select Two Hands"))) return;
            next = addHandTrack(*song, first, first, first);
            if (!next) return view.EndEdit(false);
            view.EndEdit(true);
            view.EngraveAndLayout(0, true);
        }
        selectStaves(view, first, next);
        view.update();
        return;
    }
    // No region: the part's last two visible staves, made where the part has no empty ones left.
    KE::CStaffDescription* last = part->GetLastVisibleStaffDescription();
    int needed = 2;
    if (last && last->GetTrack() && !last->GetTrack()->IsConductor() && !last->GetTrack()->HasSoundingEvents()) {
        needed = 1;
        for (KE::CStaffDescription* staff = part->GetPreviousStaffDescription(last, true); staff;
             staff = part->GetPreviousStaffDescription(staff, true)) {
            KE::CTrack* track = staff->GetTrack();
            if (!track || track->IsConductor()) continue;
            needed = track->HasSoundingEvents() ? 1 : 0;
            break;
        }
    }
    KE::CTrack* like = last ? last->GetTrack() : nullptr;
    if (needed > 0) {
        if (!view.BeginEdit(QStringLiteral("Select Two Hands"))) return;
        KE::CTrack* after = like;
        for (int i = 0; i < needed; ++i) {
            after = addHandTrack(*song, after, nullptr, like);
            if (!after) return view.EndEdit(false);
        }
        view.EndEdit(true);
        view.EngraveAndLayout(0, true);
    }
    KE::CStaffDescription* bottom = part->GetLastVisibleStaffDescription();
    KE::CStaffDescription* above = bottom ? part->GetPreviousStaffDescription(bottom, true) : nullptr;
    if (!bottom || !above) return;
    selectStaves(view, above->GetTrack(), bottom->GetTrack());
    view.update();
}

CRecording::CRecording(CCantrixView& view, SSetup setup) : m_view(view), m_setup(std::move(setup)) {}

CRecording::~CRecording() {
    // The engine closes its edit before the scratch song goes.
    m_engine.reset();
    detachInput();
    if (m_setup.afterTake) m_setup.afterTake();
}

void CRecording::attachInput() {
    KE::CRecPlayEngine* engine = m_setup.engine;
    KE::CSong* song = m_view.GetSong();
    if (!engine || !song || m_input) return;
    // Input arrived: the view takes it into the take (on its own thread).
    m_inputWindow = std::make_unique<CMessageReceiver>([this](UINT message, WPARAM, LPARAM) {
        if (message != KE::kMsgMidiInput || !m_setup.engine) return;
        if (KE::CMidiInQueue* queue = m_setup.engine->GetRecordQueue()) m_view.OnTakeInput(*queue);
    });
    KE::CRecordInput::SProcedures procedures;
    const HWND window = m_inputWindow->GetSafeHwnd();
    procedures.notify = [window](UINT message) { ::PostMessage(window, message, 0, 0); };
    // What is played already sounds on the take's own sound: the host's
    // input procedures echo it to the thru destination the take set.
    m_input = std::make_unique<KE::CRecordInput>(song->GetConductor(), std::move(procedures),
                                                 m_setup.clock ? *m_setup.clock : CClock::System());
    engine->SetRecordInput(m_input.get());
    if (CQVApp* app = GetQVApp())
        if (CHostMidiProcedures* midi = app->GetMidiProcedures()) midi->SetRecordInput(m_input.get());
}

void CRecording::detachInput() {
    if (!m_input) return;
    if (CQVApp* app = GetQVApp())
        if (CHostMidiProcedures* midi = app->GetMidiProcedures()) midi->SetRecordInput(nullptr);
    if (m_setup.engine) {
        m_setup.engine->StopMidiInput();
        if (m_setup.engine->GetRecordInput() == m_input.get()) m_setup.engine->SetRecordInput(nullptr);
    }
    m_inputWindow.reset();
    retiredInputs().push_back(std::move(m_input));
}

void CRecording::onRunMessage(unsigned message) {
    // A take whose run ran out ends as if stopped by hand.
    if (message == KE::kMsgPlaybackStopped && m_view.GetRecording() == this && IsRecording()) m_view.EndRecording();
}

bool CRecording::Start() {
    KE::CSong* song = m_view.GetSong();
    if (!song || !song->GetConductor()) return false;
    // The engine's threads read the song while it records: nothing is left to engrave meanwhile.
    m_view.FinishEngravingSlices();
    // A scratch song of the take's own: the clipboard keeps what it holds.
    m_scratch = m_setup.scratch ? m_setup.scratch() : newScratch();
    m_scratch->GetConductor()->CopyFrom(nullptr, song->GetConductor());
    m_scratch->GetConductor()->CreateTrack(nullptr, true, KE::Placement::After, nullptr);

    KE::CRecordingEngine::SSetup setup;
    setup.song = song;
    setup.part = song->GetCurrentStaffArrangement();
    setup.take = m_scratch.get();
    setup.engine = m_setup.engine;
    setup.config = m_setup.config;
    setup.error = [this](const std::string& text) { ShowMessage(text); };
    attachInput();
    if (m_inputWindow) setup.notify = m_inputWindow->GetSafeHwnd();
    CRangeSelection& region = m_view.Region();
    if (region.State == KE::CRangeSelectionEngine::kComplete && region.FromTrack && setup.part) {
        setup.range.staffSelection = true;
        setup.range.firstStaff = setup.part->FindStaffDescriptionOfTrack(region.FromTrack);
        setup.range.lastStaff = setup.part->FindStaffDescriptionOfTrack(region.ToTrack);
        setup.range.start = region.StartLocation;
        setup.range.end = region.EndLocation;
    } else {
        setup.range.start = KE::CLocation(0, KE::CSlice(0, 1));
        setup.range.end = song->GetConductor()->GetEndLocation();
    }
    const KE::CLocation start = setup.range.start, end = setup.range.end;
    m_start = start;
    m_end = end;
    m_toSongEnd = end >= song->GetConductor()->GetEndLocation();
    m_engine = std::make_unique<KE::CRecordingEngine>(*this, std::move(setup));
    // A staff made for the take is laid out when the take begins.
    m_deferViewPrepare = true;
    const bool chosen = m_engine->PrepareTarget();
    m_deferViewPrepare = false;
    if (!chosen) {
        m_engine.reset();
        detachInput();
        return false;
    }
    // The take replaces what the region held; inside the take's edit, so an
    // empty or refused take brings it back.
    try {
        KE::CEventCopyFilter everything;
        std::vector<KE::CTrack*> targets = m_engine->GetDrumTargets();
        if (targets.empty()) targets = {m_engine->GetTarget(), m_engine->GetSecondTarget()};
        for (KE::CTrack* target : targets)
            if (target && end > start) target->ClearRegion(song->GetUndoManager(), &everything, start, end, true);
    } catch (const KE::COndrelException& e) {
        m_engine->abortEdit();
        ShowMessage(e.GetMessage());
        m_engine.reset();
        detachInput();
        return false;
    }
    if (!m_engine->Begin()) {
        m_engine.reset();
        detachInput();
        return false;
    }
    return true;
}

void CRecording::ReadInput(KE::CMidiInQueue& queue) {
    if (!m_engine) return;
    m_engine->ReadInput(queue);
    // The view extends the song past the take's last note.
    KE::CScore* score = m_view.GetScore();
    KE::CTrack* take = m_engine->GetTakeTrack();
    if (!score || !take || !score->IsLayoutThreadRunning()) return;
    long reach = 0;
    for (KE::CMidiEvent* e = take->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e))
            reach = std::max(reach, long(on->GetTick() + on->GetDurationOrZero()));
    settleLayoutBeforeSongGrows(m_view, reach);
}

void CRecording::Finish() {
    if (!m_engine) return;
    // What arrived up to the stop still belongs to the take.
    if (m_setup.engine)
        if (KE::CMidiInQueue* queue = m_setup.engine->GetRecordQueue()) m_engine->ReadInput(*queue);
    try {
        m_engine->Finish();
    } catch (const std::exception& e) {
        ShowMessage(e.what());
    }
    m_engine.reset();
    detachInput();
    // An empty take rolled back may have taken away the staff it added: the
    // pages drawn with that staff go before the view lays the score out again.
    if (KE::CScore* score = m_view.GetScore()) {
        score->StopLayoutThread();
        score->ClearLayout();
        if (KE::CSong* song = m_view.GetSong()) song->MarkAllMeasuresDirty(true);
    }
    // The cursor goes back to where the take's count-in began.
    if (KE::CSong* song = m_view.GetSong(); song && song->GetConductor()) {
        KE::CConductor& conductor = *song->GetConductor();
        const long start = conductor.GetTickOfLocation(m_start) - m_countIn;
        m_view.SetPlaybackLocation(start > 0 ? conductor.GetLocationOfTick(LONG(start))
                                             : KE::CLocation(0, KE::CSlice::FromTicks(0)));
    }
}

bool CRecording::IsRecording() const { return m_engine && m_engine->IsRecording(); }

KE::CTrack* CRecording::TakeTrack() const { return m_engine ? m_engine->GetTakeTrack() : nullptr; }

KE::CTrack* CRecording::Target() const { return m_engine ? m_engine->GetTarget() : nullptr; }

void CRecording::WaitForLayout() {
    KE::CScore* score = m_view.GetScore();
    if (!score) return;
    // With the take begun only its scratch song is written: the worker goes on
    // with the pages after the one shown while the take's first page is there.
    if (m_engine && m_engine->IsRecording() && score->IsLayoutThreadRunning())
        if (KE::CScorePage* page = m_view.GetCurrentPage();
            page && page->GetFirstMeasure() <= m_start.m_measure && m_start.m_measure <= page->GetLastMeasure())
            return;
    score->WaitForLayout();
}

void CRecording::PrepareView() {
    if (!m_deferViewPrepare) m_view.EngraveAndLayout(0, true);
}

void CRecording::SelectTrack(KE::CTrack* track) {
    CRangeSelection& region = m_view.Region();
    region.FromTrack = region.ToTrack = track;
}

void CRecording::SelectSongEnd() {}

void CRecording::ShowMessage(const std::string& text) { m_message = QString::fromStdString(text); }

bool CRecording::StartRun(KE::CTrack*, int) {
    KE::CSong& song = *m_view.GetSong();
    KE::CConductor& conductor = *song.GetConductor();
    LONG from = 0, to = 0;
    conductor.GetPlayedTickOfLocation(from, m_start, 0);
    conductor.GetPlayedTickOfLocation(to, m_end, 0);
    // Count-in before the take and hangover after it, as the song's pickup options ask.
    LONG countIn = 0, hangover = 0;
    bool countInClicks = true;
    if (const KE::CPickupBeatsOptions* pickup = song.GetPickupOptions()) {
        countIn = pickup->GetPickupTicks(conductor, m_start, false);
        if (!m_toSongEnd) hangover = pickup->GetHangoverTicks(conductor, m_end);
        countInClicks = pickup->m_pickupWithoutMetronome != 0;
    }
    m_countIn = countIn;
    m_runStart = from - countIn;
    // A take that runs to the song's end goes on while the song grows.
    m_runEnd = m_toSongEnd ? KE::CPlaybackContext::kNoTick : to + hangover;
    if (KE::CScore* score = m_view.GetScore())
        if (KE::CScorePage* page = score->FindPageOfMeasure(m_start.m_measure);
            page && page->GetPageIndex() != m_view.GetCurrentPageIndex())
            m_view.GoToPage(page->GetPageIndex(), false, CQVView::kKeepPosition, true);
    if (!m_setup.engine) return true;
    KE::CRecPlayEngine::SStart run;
    run.tracks = song.GetTrackList();
    run.config = m_setup.config;
    run.record = true;
    run.countIn = std::int32_t(countIn);
    run.endExtension = std::int32_t(hangover);
    run.start = std::int32_t(m_runStart);
    run.end = std::int32_t(m_runEnd);
    run.primeTick = std::int32_t(m_runStart + 1000);
    run.pageTurnLead = song.GetPageTurnAnticipation();
    run.metronome = m_setup.metronome;
    run.countInMetronome = countInClicks;
    run.tempoScale = m_setup.tempoScale;
    run.playAlong = true;
    // The toolbar's clock runs with the take as it runs with playback.
    run.secondsNotify = true;
    // Notes of the take reach the view through the input queue; of the
    // run's notices only its end matters here. Each notice's record is freed.
    QPointer<CCantrixView> view(&m_view);
    run.procedures.notify = [view, this](UINT message, WPARAM, LPARAM lParam, HWND, void (*drop)(LPARAM)) {
        if (message == KE::kMsgMetronomeBeat) {
            std::unique_ptr<KE::SMetronomeBeat> beat(reinterpret_cast<KE::SMetronomeBeat*>(lParam));
            // Each beat keeps the song growing ahead of the take, played or not.
            if (beat && beat->measure >= 0 && view) {
                const KE::CLocation at(beat->measure, KE::CSlice::FromTicks(std::abs(beat->position)));
                QMetaObject::invokeMethod(
                    view.data(),
                    [view, this, at] {
                        if (!view || view->GetRecording() != this || !view->GetSong()) return;
                        const long tick = view->GetSong()->GetConductor()->GetTickOfLocation(at);
                        settleLayoutBeforeSongGrows(*view, tick);
                        view->ExtendSongWhileRecording(tick);
                    },
                    Qt::QueuedConnection);
            }
        } else if (drop) {
            drop(lParam);
        }
        if (message == KE::kMsgSeconds && view)
            QMetaObject::invokeMethod(
                view.data(),
                [view, seconds = int(lParam)] {
                    if (view) view->OnSecondsElapsed(seconds);
                },
                Qt::QueuedConnection);
        if (message == KE::kMsgPlaybackStopped && view)
            QMetaObject::invokeMethod(
                view.data(),
                [view, this] {
                    if (view && view->GetRecording() == this) onRunMessage(KE::kMsgPlaybackStopped);
                },
                Qt::QueuedConnection);
    };
    if (m_setup.engine->Start(run)) return true;
    m_setup.engine->Stop(false);
    return false;
}

void CRecording::StopRun() {
    if (m_setup.engine) m_setup.engine->Stop(true);
}

void CRecording::SaveTake(KE::CSong& take) {
    QString folder = m_setup.songsFolder;
    if (folder.isEmpty() && m_setup.songsFolderFromSettings)
        if (CQVApp* app = GetQVApp())
            if (CAppSettings* settings = app->GetSettings()) folder = settings->GetSongsFolder();
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const std::string path = QDir(folder).filePath(kTakeFileName).toStdString();
    // Written beside and renamed over, so a failed write never leaves half a file.
    const std::string temporary = path + ".part";
    const KE::CEngineResult result = KE::SaveSongAsMidiFile(take, temporary);
    if (!result || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        KE::RaiseEngineError(result.code, result.message.empty() ? path : result.message);
    }
}

void CRecording::TranscribeTake(KE::CSong& take, bool, bool) {
    if (m_setup.transcribe) return m_setup.transcribe(take);
    TranscribeWithRoad(take);
}

void CRecording::TranscribeWithRoad(KE::CSong& take) {
    // The same road as an opened MIDI file; a played take's notes are never locked.
    KE::CTranscriptionOptions options;
    options.splitVoices = 1;
    options.removeOverlaps = 1;
    // The staves chosen for the take decide its hands, not the importer.
    KE::SImportTranscriptionOptions road;
    road.splitHands = false;
    KE::TranscribeImportedSong(take, options, road);
}

void CRecording::SplitHands(KE::CTrack* take, KE::CTrack*& upper, KE::CTrack*& lower) {
    upper = lower = nullptr;
    if (!take) return;
    // The same division as the split command's, on the transcribed take.
    KE::CTranscriptionOptions options;
    options.splitVoices = 1;
    options.removeOverlaps = 1;
    KE::SHandSplitResult hands;
    if (!KE::CTrackHandSplit::Split(*take, nullptr, options, hands) || !hands.rightHand || !hands.leftHand) {
        // The whole take then goes to the upper staff.
        std::string message;
        KE::GetLastEngineError(&message, nullptr);
        ShowMessage(message);
        return;
    }
    upper = hands.rightHand;
    lower = hands.leftHand;
}

void CRecording::SplitDrums(KE::CUndoManager*, KE::CTrack*, const std::vector<KE::CTrack*>&) {}

void CRecording::CopyKeySignatures(KE::CUndoManager*, KE::CTrack*, const KE::CTrack*) {}

void CRecording::RebuildSoundChanges(KE::CUndoManager*, KE::CTrack*) {}

}  // namespace CX
