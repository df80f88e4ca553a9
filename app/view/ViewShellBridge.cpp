/*
 * Ties one score view to the application for as long as the view lives. Construction registers the
 * bridge with the document, auto-save and the note listeners and fills the view's hooks;
 * destruction leaves the application's lists again. Edits, undo and redo raise a flag that
 * auto-save reads together with the modified state before it asks for the song's image. Focus on
 * the view arrives through an event filter, shows the score bars and hands the main toolbar
 * callbacks that find the active view or the playback context at the moment of each call.
 */
#include "app/view/ViewShellBridge.h"

#include <QEvent>
#include <algorithm>

#include "app/document/QVDoc.h"
#include "app/shell/AutoSave.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/QVApp.h"
#include "app/view/QVView.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/PlaybackContext.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace {

constexpr const char* kBridgeName = "cxViewShellBridge";

// Looked up on each call and not kept, so the toolbar's callbacks hold no pointer to it. Null
// while there is no port manager; callers test for that.
KE::CPlaybackContext* playbackContext() {
    KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager();
    return ports ? ports->GetEngine().GetContext() : nullptr;
}

}  // namespace

// The view holds no pointer to its bridge: the object name set in the constructor is the key, so
// no other direct child of the view may use it. A null view gives null.
CViewShellBridge* CViewShellBridge::Of(const CQVView* view) {
    return view ? view->findChild<CViewShellBridge*>(QLatin1String(kBridgeName), Qt::FindDirectChildrenOnly) : nullptr;
}

// Calling it again returns the existing bridge, so the registrations in the constructor happen
// once per view. A new bridge is owned by the view through the QObject parent.
CViewShellBridge* CViewShellBridge::Attach(CQVView* view) {
    if (!view) return nullptr;
    if (CViewShellBridge* bridge = Of(view)) return bridge;
    return new CViewShellBridge(view);
}

CViewShellBridge::CViewShellBridge(CQVView* view) : QObject(view), m_view(view), m_receiver(this) {
    setObjectName(QLatin1String(kBridgeName));
    view->installEventFilter(this);
    // Joins the document the view has at this moment; a view without one is not joined later by
    // this class.
    if (CQVDoc* doc = Doc()) doc->AddView(this);
    if (CQVApp* app = GetQVApp()) {
        if (CAutoSave* autoSave = app->GetAutoSave()) {
            autoSave->AddView(this);
            // Remembered so that the destructor leaves the auto-save list only if this bridge
            // entered it.
            m_joinedAutoSave = true;
        }
        app->AddMidiNoteListener(this);
    }
    // The view's own timer asks through this hook; the application's queue serialises through us.
    CQVView::CHooks& hooks = view->Hooks();
    hooks.queueAutoSave = [this] {
        if (CQVApp* app = GetQVApp()) app->QueueAutoSave(this);
    };
    hooks.showSongTime = [this](int seconds) {
        auto* frame = dynamic_cast<CCantrixMainFrame*>(Frame());
        if (!frame || !frame->MainToolBar()) return;
        // Another window in front keeps its own clock; this one shows again when it is active.
        const CShellView* active = frame->GetActiveScoreView();
        // With no active score view at all the time is still shown.
        if (!active || active == m_view) frame->MainToolBar()->ShowSongTime(seconds);
    };
    hooks.stepVolume = [this](int delta) {
        auto* frame = dynamic_cast<CCantrixMainFrame*>(Frame());
        // The sign of delta becomes the toolbar's step code: 5 gives 0, -3 gives 1 and 0 gives 2.
        // The tempo hook below uses the same codes.
        if (frame && frame->MainToolBar()) frame->MainToolBar()->StepVolume(delta == 0 ? 2 : delta < 0 ? 1 : 0);
    };
    hooks.stepTempo = [this](int delta) {
        auto* frame = dynamic_cast<CCantrixMainFrame*>(Frame());
        if (frame && frame->MainToolBar()) frame->MainToolBar()->StepTempoPercent(delta == 0 ? 2 : delta < 0 ? 1 : 0);
    };
    // A view that already has the focus sends no further FocusIn, so the bars and the toolbar are
    // set up here.
    if (view->hasFocus()) OnFocus();
}

// Runs while the view is taken apart: its document (owned by the view) is
// already gone and took its list of views with it, so only the
// application's lists are left to leave.
CViewShellBridge::~CViewShellBridge() {
    if (CQVApp* app = GetQVApp()) {
        app->RemoveFromAutoSaveQueue(this);
        if (m_joinedAutoSave && app->GetAutoSave()) app->GetAutoSave()->RemoveView(this);
        app->RemoveMidiNoteListener(this);
    }
}

CMainFrame* CViewShellBridge::Frame() const {
    // Starts at the view itself and climbs the parents; null while the view is not inside a main
    // frame, which callers must allow for.
    for (QWidget* w = m_view; w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CMainFrame*>(w)) return frame;
    return nullptr;
}

CQVDoc* CViewShellBridge::Doc() const { return dynamic_cast<CQVDoc*>(m_view->Document()); }

// ---- auto-save

QString CViewShellBridge::AutoSavePath() const {
    const CQVDoc* doc = Doc();
    return doc ? doc->GetPathName() : QString();
}

// An exception from the save and an empty image both count as failure. After a throw the image may
// hold part of the data, so the caller must go by the result.
bool CViewShellBridge::SerializeForAutoSave(std::vector<std::uint8_t>& image) {
    KE::CSong* song = m_view->GetSong();
    if (!song) return false;
    try {
        song->SaveToMemory(image);
    } catch (...) {
        return false;
    }
    return !image.empty();
}

bool CViewShellBridge::IsAutoSaveNeeded() const {
    // A save clears the modified flags and with them the need; an edit
    // marks the song, undo and redo the document.
    const CQVDoc* doc = Doc();
    const KE::CSong* song = doc ? doc->GetSong() : nullptr;
    // The flag alone is not enough: after an undo and then a save it is still set, but nothing is
    // modified and the answer is false. Without a document the flag decides alone.
    return m_autoSaveNeeded && (!doc || doc->IsModified() || (song && song->GetModified(0)));
}

void CViewShellBridge::OnUpdate(int hint, const CUpdateHintDoEngraving* engraving) {
    (void)engraving;
    // Other hints are ignored; direct edits raise the flag through OnSongEdited.
    if (hint == kAfterUndo || hint == kAfterRedo) m_autoSaveNeeded = true;
}

// ---- live notes

void CViewShellBridge::OnMidiNote(int direction, WPARAM port, int status, int channel, int key, int velocity) {
    (void)port;
    if (m_noteHandler) m_noteHandler(direction, status, channel, key, velocity);
}

HWND CViewShellBridge::GetListenerWindow() const { return m_receiver.GetSafeHwnd(); }

// ---- main toolbar

bool CViewShellBridge::GetTempo(int& microsPerQuarter, int& beatLength) const {
    const KE::CSong* song = m_view->GetSong();
    const KE::CConductor* conductor = song ? song->GetConductor() : nullptr;
    if (!conductor || !conductor->GetConductorMeasures() || conductor->GetConductorMeasures()->GetSize() == 0)
        return false;
    const int count = int(conductor->GetConductorMeasures()->GetSize());
    // The empty case has returned above, so the upper bound is never below 0. With 12 measures, a
    // page measure of -1 becomes 0 and 40 becomes 11.
    const int measure = std::clamp(int(m_view->GetCurrentPageMeasure()), 0, count - 1);
    try {
        // Read at the start of the measure, so a tempo change further inside it does not show.
        microsPerQuarter = conductor->GetTempoAtTick(conductor->GetMeasureStartTick(measure), false, nullptr, nullptr);
        beatLength = int(conductor->GetTempoBeatTicks(measure));
    } catch (...) {
        return false;
    }
    return microsPerQuarter > 0 && beatLength > 0;
}

void CViewShellBridge::ConnectToolBar() {
    auto* frame = dynamic_cast<CCantrixMainFrame*>(Frame());
    CMainToolBar* bar = frame ? frame->MainToolBar() : nullptr;
    if (!bar) return;
    // The bar outlives the views: it asks whichever view is active now.
    bar->SetTempoSource([frame](int& micros, int& beat) {
        const CViewShellBridge* bridge = Of(dynamic_cast<const CQVView*>(frame->GetActiveScoreView()));
        return bridge && bridge->GetTempo(micros, beat);
    });
    bar->SetTempoScaleSink([](double scale) {
        if (KE::CPlaybackContext* context = playbackContext()) context->SetTempoScale(scale);
    });
    bar->SetTempoScaleQuery([] {
        KE::CPlaybackContext* context = playbackContext();
        // With no playback context the scale reads as 1.0, the unscaled tempo.
        return context ? context->GetTempoScale() : 1.0;
    });
    bar->SetVolumeSink([](int volume) {
        if (CQVApp* app = GetQVApp()) app->SetMasterVolume(volume);
    });
}

void CViewShellBridge::OnFocus() {
    CMainFrame* frame = Frame();
    if (!frame) return;
    frame->ShowBarsForView(EViewKind::Score);
    ConnectToolBar();
}

bool CViewShellBridge::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::FocusIn) OnFocus();
    // The event is only observed: false lets the view handle its own focus as usual.
    return false;
}

}  // namespace CX
