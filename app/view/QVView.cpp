/*
 * Implements the score view: it engraves and pages a song, draws the page shown into a cached
 * image, and turns keys, mouse and playback notices into scrolling, selection, drags and transport
 * actions. The page shown is kept as its first measure, m_pageMeasure, since layouts replace page
 * objects. A worker may still be laying out later pages, so code that changes the song stops it
 * first. A long song opens with its first page alone, and timer slices engrave the rest while
 * m_restToEngrave is set. The playback engine's threads post to the UI thread, where m_runSerial
 * sorts out notices of earlier runs.
 */
#include "app/view/QVView.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "app/document/UpdateHintDoEngraving.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFrameLink.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/view/EditTextCtl.h"
#include "app/view/HeldKeys.h"
#include "app/view/PracticeCommands.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewDragTool.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/playscore/ScorePlaybackLink.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/score/SelectionRegionList.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "undo/UndoManager.h"

namespace CX {

namespace {

const QString kNoSizeText = QStringLiteral("Cannot determine window or page size.");

// Device pixels per logical unit of a context of that resolution and zoom.
double devicePerLogical(double dpi, int zoom, int fontSize) {
    // The context is built just to be measured with. Zoom and font size both change the scale, so
    // a factor computed for one zoom must not be kept for another.
    KE::CPageDrawingOptions options;
    options.zoom = zoom;
    options.fontSize = fontSize;
    auto dc = KE::CreateMeasuringContext(static_cast<LONG>(dpi), options);
    // The factor is read off a rectangle of 100000 pixels so that rounding to whole units hardly
    // shows: if it maps to 75000 units, the result is 100000 / 75000 = 1.333. An empty result
    // gives 1.0, because callers divide by the factor.
    const KE::CRect logical = dc->DeviceToLogical(KE::CRect(0, 0, 100000, 100000));
    return logical.Width() > 0 ? 100000.0 / logical.Width() : 1.0;
}

// Kept inside the function so that the list is built on first use, whatever the order in which
// other statics start up. The constructor adds a view and the destructor takes it out; the list
// does not own its views.
std::vector<CQVView*>& liveViews() {
    static std::vector<CQVView*> views;
    return views;
}

// These ids are names for OnTimer and the timer queries, not indexes. A new one needs a case in
// timerSlot, a place in the constructor's ids array at that same slot, and a case in OnTimer.
enum ETimer {
    kTimerFollow = 100,
    kTimerPractice = 101,
    kTimerAutoSave = 103,
    kTimerCountIn = 104,
    kTimerClickHoldOff = 124
};

// Maps a timer id to its place in m_timers. The queries and OnTimer check for -1, while the
// methods that start or stop a timer index with the slot directly, so they must pass one of the
// ids above.
int timerSlot(int id) {
    switch (id) {
    case kTimerFollow:
        return 0;
    case kTimerPractice:
        return 1;
    case kTimerAutoSave:
        return 2;
    case kTimerCountIn:
        return 3;
    case kTimerClickHoldOff:
        return 4;
    default:
        return -1;
    }
}

bool isArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

// The static initialiser runs once for the whole program, however many views are made, and C++
// guards it against two threads arriving together. If a registration throws, the static stays
// unset and the next call starts over.
void RegisterDrawingLayers() {
    static const bool done = [] {
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        KE::RegisterChordLayer();
        return true;
    }();
    (void)done;
}

CQVView::CQVView(CShellDocument* document, KE::CSong* song, QWidget* parent)
    : CShellView(parent), m_document(document), m_song(song) {
    RegisterDrawingLayers();
    // Qt no longer clears the widget before paintEvent, so the white or grey ground has to come
    // from the picture that paintEvent draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar->hide();
    m_vbar->hide();
    // Translates Qt's slider actions into the view's scroll codes. Both bars share it, and the bar
    // passed in decides whether the vertical or horizontal handler runs.
    auto action = [this](QScrollBar* bar, int a) {
        const bool vertical = bar == m_vbar;
        EScrollCode code = kThumb;
        switch (a) {
        case QAbstractSlider::SliderSingleStepAdd:
            code = kLineDown;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = kLineUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = kPageDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = kPageUp;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = kTop;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = kBottom;
            break;
        case QAbstractSlider::SliderMove:
            code = kThumb;
            break;
        default:
            return;
        }
        // The view decides every move; the bar only reports the wish.
        const int thumb = bar->sliderPosition();
        // Qt sends actionTriggered once the slider position has moved but before the value
        // follows. Setting the position back cancels Qt's own step: with value 40 and a drag to
        // 90, thumb is 90, the bar returns to 40, and ScrollTo sets 90 within the view's limits.
        // Without this the bar would move by its own step and again by the view's.
        bar->setSliderPosition(bar->value());
        if (vertical)
            OnVScroll(code, thumb);
        else
            OnHScroll(code, thumb);
    };
    connect(m_hbar, &QAbstractSlider::actionTriggered, this, [this, action](int a) { action(m_hbar, a); });
    connect(m_vbar, &QAbstractSlider::actionTriggered, this, [this, action](int a) { action(m_vbar, a); });
    // A steady clock does not jump when the system time is set, so the scroll hold-off measures
    // real intervals. SetClock puts another time source in its place.
    m_clock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    if (CQVApp* app = GetQVApp())
        if (CAppSettings* settings = app->GetSettings()) {
            // A stored percentage of zero or less is raised to 1, and a negative stretch to 0,
            // which MinimumSpace takes as no stretch.
            m_zoomPercent = std::max(1, settings->Get(ESetting::ZoomPercentage));
            m_stretch = std::max(0, settings->Get(ESetting::MinPixelsPerRulerMark));
        }
    // Zoom 64 stands for 100 percent. The division drops fractions: 125 percent gives 80, and 80
    // percent gives 51.
    m_zoom = m_zoomPercent * 64 / 100;
    m_lastScroll = Now();
    m_region = std::make_unique<CRangeSelection>(this);
    m_dragRecord = std::make_unique<KE::COndrelDragRecord>();
    if (KE::CScoreServices* services = KE::CScoreServices::Get())
        m_selectable = {services->NoteHeadClass(), services->RestClass(), &KE::CLyric::classCLyric};
    // The order must match timerSlot, so that m_timers[timerSlot(id)] is the timer whose timeout
    // calls OnTimer with that id.
    static const int ids[] = {kTimerFollow, kTimerPractice, kTimerAutoSave, kTimerCountIn, kTimerClickHoldOff};
    for (int i = 0; i < 5; ++i) {
        // The view is the timer's parent, so Qt deletes the timer together with the view.
        m_timers[i] = new QTimer(this);
        const int id = ids[i];
        connect(m_timers[i], &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    // While a run plays, its queue is fed from the UI thread as the program idles.
    m_pumpTimer = new QTimer(this);
    m_pumpTimer->setInterval(kPumpIntervalMs);
    connect(m_pumpTimer, &QTimer::timeout, this, [this] {
        KE::CRecPlayEngine* engine = Engine();
        // The timer stops itself once this view no longer owns a playing run; StartPlayback starts
        // it again for the next one.
        if (!m_runOwner || !engine || !engine->IsPlaying() || engine->IsRunOver()) {
            m_pumpTimer->stop();
            return;
        }
        engine->Pump();
    });
    // Each slice of the engraving left after the first page runs once the
    // program has nothing else to do.
    m_sliceTimer = new QTimer(this);
    // One shot with no delay fires when the event loop comes round again. A slice asks for its
    // successor only after it has ended, so input and painting get their turn in between.
    m_sliceTimer->setSingleShot(true);
    m_sliceTimer->setInterval(0);
    connect(m_sliceTimer, &QTimer::timeout, this, [this] {
        try {
            // EngraveNextSlice answers true while measures are still owed. An exception ends the
            // chain of slices and is shown as a status text, since it must not travel up into Qt's
            // event loop.
            if (EngraveNextSlice()) StartSliceTimer();
        } catch (const std::exception& e) {
            ShowStatus(QStringLiteral("The score could not be laid out: %1").arg(QString::fromUtf8(e.what())));
        } catch (...) {
            ShowStatus(QStringLiteral("The score could not be laid out."));
        }
    });
    // The result is dropped: the call is made so that the instance exists before the key handlers
    // ask it which keys are down.
    CHeldKeys::Instance();
    // Comes last, so that a constructor that throws earlier leaves no pointer to a half-built view
    // in the list.
    liveViews().push_back(this);
}

CQVView::~CQVView() {
    // The view leaves the list first, so that code walking AllViews during the steps below does
    // not meet a view that is being taken apart.
    auto& views = liveViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    // The run reads the song and the score through this view's link.
    if (m_runOwner)
        if (KE::CRecPlayEngine* engine = Engine(); engine && engine->IsPlaying()) engine->Stop(true);
    // Handles a run let go of point into songs that may go with this view.
    KE::CScorePlaybackLink::FreeReleasedHandles();
    CloseTextEditor();
    ReleaseScore();
}

void CQVView::CloseTextEditor() {
    if (CEditTextCtl* editor = CEditTextCtl::Find(*this)) editor->CloseForView();
}

const std::vector<CQVView*>& CQVView::AllViews() { return liveViews(); }

// Takes the score down in order: the run's handles, the slices, the layout thread, and the score
// itself at the end. With no score it does nothing, so the destructor may call it after
// OnSongReplaced already has.
void CQVView::ReleaseScore() {
    if (!m_score) return;
    // The last run over this score holds handles into the song, queued in
    // the engine and let go of: they go now, while their song still lives.
    KE::CRecPlayEngine* engine = m_playbackLink ? Engine() : nullptr;
    // The engine is shared between views. Its context is reset only when this view owns the run or
    // nothing plays, so a run that another view started goes on.
    if (engine && (m_runOwner || !engine->IsPlaying())) {
        if (engine->IsPlaying()) engine->Stop(true);
        if (engine->GetContext()) engine->GetContext()->Reset();
        KE::CScorePlaybackLink::FreeReleasedHandles();
        m_runOwner = false;
    }
    // The slices go while the score still exists, because lifting their limit writes to the score
    // as well as to the pass.
    StopEngravingSlices();
    m_restToEngrave = false;
    // The worker reads the score and has to end before the score is destroyed.
    m_score->StopLayoutThread();
    m_score.reset();
}

void CQVView::StopLayout() {
    // The song is about to change: the slices stop, and what they left is
    // engraved with the next layout.
    StopEngravingSlices();
    // m_restToEngrave stays set here, unlike in ReleaseScore. That flag is what makes EngraveRest
    // pick up the owed measures in the next layout.
    if (m_score) m_score->StopLayoutThread();
}

// Moves the view to another song. Being given the song it already shows leaves the score alone,
// and a null song leaves the view without a score.
void CQVView::OnSongReplaced(KE::CSong* song) {
    if (song != m_song) {
        OnUnselectRegion();
        ReleaseScore();
        m_song = song;
    }
    // Before the first layout no score is made here, because OnInitialUpdate makes its own for
    // whatever song is set by then.
    if (!m_song || !m_initialUpdateDone || m_score) return;
    // Undo is switched off while the score is built, and the value it had before is put back
    // afterwards.
    const int undo = m_song->SetUndoEnabled(0);
    m_score = std::make_unique<KE::CScore>(m_song, nullptr);
    m_song->SetUndoEnabled(undo);
}

void CQVView::showEvent(QShowEvent* event) {
    CShellView::showEvent(event);
    // The first layout waits for the frame to give the view its size.
    if (!m_initialUpdateDone && m_song)
        QTimer::singleShot(0, this, [this] {
            if (!m_initialUpdateDone) SafeInitialUpdate();
        });
}

// Milliseconds from the replaceable clock. The origin has no meaning, so just differences between
// two readings can be used.
std::int64_t CQVView::Now() const { return m_clock(); }

void CQVView::SetClock(std::function<std::int64_t()> clock) {
    m_clock = std::move(clock);
    // The new clock may count from another origin, so the last scroll time is taken again from it.
    // Otherwise the hold-off would compare readings of two clocks.
    m_lastScroll = Now();
}

// The text is also kept in m_statusText, which OnInitialUpdate reads to tell its own message from
// one that was set during the layout. Without a main window the text is still remembered.
void CQVView::ShowStatus(const QString& text) {
    m_statusText = text;
    if (CQVApp* app = GetQVApp())
        if (CMainFrameLink* frame = app->GetMainFrame()) frame->SetStatusText(text);
}

HWND CQVView::NotifyWindow() const {
    // A window set by hand wins even if it is null, which is why a separate flag tells whether one
    // was set.
    if (m_notifySet) return m_notify;
    if (CQVApp* app = GetQVApp())
        if (auto* frame = dynamic_cast<CMainFrame*>(app->GetMainWindow())) return frame->GetMessageWindow();
    return nullptr;
}

// ---- lifecycle and document updates ----

void CQVView::OnInitialUpdate() {
    // Runs the first layout once. A second call returns here, so showEvent's timer and a direct
    // call may both arrive.
    if (!m_song || m_initialUpdateDone) return;
    ShowStatus(QStringLiteral("Engraving the score . . ."));
    const int undo = m_song->SetUndoEnabled(0);
    if (!m_score) m_score = std::make_unique<KE::CScore>(m_song, nullptr);
    // Answers the score's questions while it engraves and draws. Zero means no answer of the
    // view's own, and unknown requests get it too.
    m_score->SetQueryCallback([this](KE::CScore*, KE::COndrel*, KE::CScoreQuery& query) -> LONG {
        if (query.request == KE::CScoreRequest::ControllerGraph) return AnswerControllerGraph(query);
        if (query.request == KE::CScoreRequest::LoopMarkOfText) {
            // A rehearsal mark that starts (1) or ends (2) the practice loop is filled in colour.
            const CPracticeCommands::SPractice* practice = CPracticeCommands::FindPractice(*this);
            if (!practice || query.text.empty()) return 0;
            const QString text = QString::fromStdString(query.text);
            return text == practice->startText ? 1 : text == practice->endText ? 2 : 0;
        }
        if (query.request == KE::CScoreRequest::KaraokeBreaks) {
            // The main window's switch; the page of a view without one shows no marks.
            CQVApp* app = GetQVApp();
            auto* frame = app ? dynamic_cast<CMainFrame*>(app->GetMainWindow()) : nullptr;
            return frame && frame->KaraokeLineBreaks() ? 1 : 0;
        }
        return 0;
    });
    // Raised before the layout because EngraveAndLayout does nothing while it is false. It stays
    // raised after a failure, so showing the view again does not run the opening a second time.
    m_initialUpdateDone = true;
    try {
        // When the first page was laid out alone it only has to be shown. Otherwise the whole song
        // is engraved and laid out, starting from no particular measure (-1).
        if (LayOutFirstPageAlone())
            AfterLayout(true);
        else
            EngraveAndLayout(-1, false);
    } catch (...) {
        // The undo state is put back on the failing path too, before the exception goes on to the
        // caller.
        m_song->SetUndoEnabled(undo);
        throw;
    }
    // Clears the message only if it is still the one set above. A text set meanwhile, such as the
    // one for a missing page size, stays visible.
    if (m_statusText.startsWith(QStringLiteral("Engraving"))) ShowStatus(QString());
    m_song->SetUndoEnabled(undo);
}

// Runs the opening and turns an exception into a status text; false tells the caller that the
// layout failed.
bool CQVView::SafeInitialUpdate() {
    // Nothing may leave an event handler: a layout that failed is reported.
    try {
        OnInitialUpdate();
        return true;
    } catch (const std::exception& e) {
        ShowStatus(QStringLiteral("The score could not be laid out: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        ShowStatus(QStringLiteral("The score could not be laid out."));
    }
    return false;
}

// Turns a document update into the work it needs. A repaint hint tries, in this order, a changed
// set of staves, measures waiting for engraving and a layout that was cut short, and redraws the
// present page when none of them applies. Unknown hints are ignored.
void CQVView::OnUpdate(int hint, const CUpdateHintDoEngraving* object) {
    switch (hint) {
    case kHintRepaint:
        // An edit that did not say what it changed still left its measures
        // waiting for the engraving pass: lay them out, else the page would
        // show the music as it was.
        if (ShownStavesChanged())
            EngraveAndLayout(0, true);
        else if (const long changed = LowestMeasureToEngrave(); changed >= 0)
            EngraveAndLayout(changed, true);
        else if (!ResumeCutShortLayout())
            InvalidateScore();
        break;
    case kHintEngrave:
        // An update without an object names no measure, and -1 stands for that.
        EngraveAndLayout(object ? object->Measure() : -1, false);
        break;
    case kHintWholeSong1:
    case kHintWholeSong2:
        EngraveAndLayout(-1, false);
        break;
    case kHintRepaginate:
        Repaginate(false);
        break;
    case kHintPageTexts:
        WaitForLayoutAndRefresh();
        break;
    case 6:
    case 7:
        Repaint();
        break;
    case kHintUndo:
        RefreshAfterUndoRedo(true);
        break;
    case kHintRedo:
        RefreshAfterUndoRedo(false);
        break;
    default:
        break;
    }
}

// Lists the tracks of the current part's visible staves in staff order; staves without a track are
// left out. Since the order counts when two lists are compared, moving a staff is a change just as
// adding one is.
std::vector<const KE::CTrack*> CQVView::ShownTracks() const {
    std::vector<const KE::CTrack*> shown;
    KE::CStaffArrangement* part = m_song ? m_song->GetCurrentStaffArrangement() : nullptr;
    if (!part) return shown;
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* staff = part->GetFirstStaffDescription(pos, false); staff;
         staff = part->GetNextStaffDescription(pos, false))
        if (!staff->IsHidden() && staff->GetTrack()) shown.push_back(staff->GetTrack());
    return shown;
}

// Before the first layout there is nothing to compare with, so the answer is no.
bool CQVView::ShownStavesChanged() const { return m_initialUpdateDone && ShownTracks() != m_laidOutTracks; }

// Finds the first measure that still needs engraving on a shown staff; -1 means that none does or
// that there is no layout yet.
long CQVView::LowestMeasureToEngrave() const {
    if (!m_initialUpdateDone || !m_score || !m_song) return -1;
    KE::CStaffArrangement* part = m_song->GetCurrentStaffArrangement();
    if (!part) return -1;
    // Only the shown staves: the pass leaves hidden ones dirty.
    long lowest = -1;
    // Measures after the first page wait for the slices, not for an edit.
    int end = 0;
    // While slices are owed, the search ends with the last measure laid out: if that is index 20,
    // end is 21, and measures from 21 on are not taken for edited ones.
    if (m_restToEngrave) end = int(std::max<LONG>(0, m_score->GetLastMeasureIndex() + 1));
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* staff = part->GetFirstStaffDescription(pos, false); staff;
         staff = part->GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = staff->IsHidden() ? nullptr : staff->GetTrack();
        if (!track) continue;
        // Once a staff has given a result, the following staves are searched only below it. After
        // a hit at measure 12 they look at 0 to 11, so the result can only go down.
        int count = lowest >= 0 ? int(lowest) : track->GetMeasureCount();
        if (m_restToEngrave) count = std::min(count, end);
        // Asking with CreateMissing::No keeps the search from creating measures, and a measure
        // that does not exist counts as needing no engraving.
        for (int i = 0; i < count; ++i)
            if (KE::CTrackMeasure* measure = track->GetMeasure(i, nullptr, KE::CreateMissing::No);
                measure && KE::CMeasureEngravingPass::NeedsEngraving(*measure)) {
                lowest = i;
                break;
            }
    }
    return lowest;
}

// The size that the layout fits its pages to. Window view takes off the room of both scroll bars
// whether they show or not, so that a bar appearing does not change the layout: 1000 by 800 with
// bars of 16 gives 984 by 784. Page view without a usable printer falls back to the window.
QSize CQVView::GetWindowOrPageSize() const {
    if (m_pageView) {
        QPrinter* printer = m_printer ? m_printer : m_pdfPrinter.get();
        if (printer) {
            const QRect page = printer->pageLayout().fullRectPixels(printer->resolution());
            if (page.width() > 0 && page.height() > 0) return page.size();
        }
    }
    const int sx = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return {std::max(0, width() - sx), std::max(0, height() - sx)};
}

// Gives a measuring context and the page size in its logical units. With an empty window or page
// it returns null and leaves logical untouched, so callers must check the pointer before they use
// the size.
std::unique_ptr<KE::CLayoutDC> CQVView::MakeLayoutContext(QSize& logical) const {
    const QSize size = GetWindowOrPageSize();
    if (size.width() <= 0 || size.height() <= 0) return nullptr;
    const bool printer = m_pageView && (m_printer || m_pdfPrinter);
    const double dpi = printer ? (m_printer ? m_printer->resolution() : kPrinterDpi) : ScreenDpi();
    KE::CPageDrawingOptions options;
    // Printer layouts are measured at 64, which is 100 percent, so the window's zoom does not
    // change how a printed page is laid out.
    options.zoom = printer ? 64 : m_zoom;
    options.fontSize = ScoreFontSize(m_score.get());
    auto dc = KE::CreateMeasuringContext(static_cast<LONG>(dpi), options);
    const KE::CRect r = dc->DeviceToLogical(KE::CRect(0, 0, size.width(), size.height()));
    logical = QSize(r.Width(), r.Height());
    return dc;
}

KE::CMinimumSpace CQVView::MinimumSpace(KE::CLayoutDC& dc) const {
    // The stretch: at least so many window pixels per ruler mark (the note
    // tool's step), window view only.
    KE::CMinimumSpace space;
    // A stretch of 0 keeps the default spacing, as page view does at any stretch.
    if (m_pageView || m_stretch <= 0) return space;
    int step = 480;
    if (CQVApp* app = GetQVApp())
        if (CMainFrameLink* frame = app->GetMainFrame()) step = std::max(1, frame->GetNoteStepTicks());
    // The two numbers form a ratio of width to ticks. A stretch of 3 with a step of 480 asks for
    // the logical width of three window pixels for 480 ticks; without a main window the step stays
    // at 480.
    space.numerator = dc.DeviceToLogical(KE::CRect(0, 0, m_stretch, m_stretch)).Width();
    space.denominator = step;
    return space;
}

void CQVView::EnsurePageDevice() {
    // Page view lays out on the printer's page: with none chosen, on a PDF
    // page of the part's paper, never on the window.
    if (!m_pageView || m_printer || m_pdfPrinter || !m_song || !m_song->GetCurrentStaffArrangement()) return;
    double w = 0, h = 0;
    // Width and height come back in inches and in the paper's orientation, so the width can be the
    // larger of the two.
    KE::GetPaperInches(m_song->GetCurrentStaffArrangement()->GetPageOptions(), w, h);
    m_pdfPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_pdfPrinter->setOutputFormat(QPrinter::PdfFormat);
    m_pdfPrinter->setResolution(kPrinterDpi);
    // A page size is described upright and the layout carries the turn. Paper of 11 by 8.5 inches
    // becomes 8.5 by 11 with Landscape; giving the wide size and the turn together would turn it
    // twice.
    const QPageSize paper(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
    m_pdfPrinter->setPageLayout(
        QPageLayout(paper, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

// The common start of a layout: it measures the page, gives its size to the score and fills the
// request. Null means that no size could be found and the status line says so; the caller then
// leaves the old layout as it is.
std::unique_ptr<KE::CLayoutDC> CQVView::PrepareLayout(KE::CRepaginationRequest& request) {
    QSize logical;
    auto dc = MakeLayoutContext(logical);
    // Remembered so that OnWindowSizeChanged can tell a resize that changed nothing.
    m_size = GetWindowOrPageSize();
    if (!dc) {
        ShowStatus(kNoSizeText);
        return nullptr;
    }
    // The comparison has to come before SetPageSize overwrites the old size.
    const bool changed = m_score->GetPageWidth() != logical.width() || m_score->GetPageHeight() != logical.height();
    m_score->SetPageSize(logical.width(), logical.height());
    request.options.pageView = m_pageView;
    request.options.sizeChanged = changed;
    EnsurePass();
    // The request gets a plain pointer. The hooks belong to the view and are made once, so they
    // outlast a worker that still uses them.
    request.hooks = m_layoutHooks.get();
    request.options.minimumSpace = MinimumSpace(*dc);
    request.view = NotifyWindow();
    request.pageWidth = logical.width();
    request.pageHeight = logical.height();
    return dc;
}

// Must run while m_laidOutTracks still holds the previous list. The old pointers are only compared
// and not followed, since a track removed from the song may be gone by now.
void CQVView::MarkNewStavesDirty(const std::vector<const KE::CTrack*>& shown) {
    // A staff's engraving is its track's own: the staves laid out before keep
    // theirs and are only drawn again into the new systems. A staff new to
    // the layout (added, shown again, brought back by undo) is engraved anew.
    for (const KE::CTrack* track : shown)
        if (std::find(m_laidOutTracks.begin(), m_laidOutTracks.end(), track) == m_laidOutTracks.end())
            const_cast<KE::CTrack*>(track)->MarkAllMeasuresDirty();
}

// Makes the engraving pass and its layout hooks together, once for the view. The hooks hold a
// pointer to the pass, so neither may be replaced alone.
KE::CDrawnEngravingPass& CQVView::EnsurePass() {
    if (!m_pass) {
        m_pass = std::make_unique<KE::CDrawnEngravingPass>();
        // A song of many staves that mostly rest holds staff measures for
        // what its pages show, not for every staff and measure.
        m_pass->MakeMeasuresOfNothingOnDemand(true);
        m_layoutHooks = std::make_unique<KE::CEngraveLayoutHooks>();
        m_layoutHooks->DrawRestsFrom(m_pass.get());
    }
    return *m_pass;
}

// Engraves and lays out from the given measure and returns when the pages needed now exist. It
// neither chooses a page nor repaints, so callers follow it with AfterLayout. A failure of the
// layout leaves as an exception.
void CQVView::StartLayout(long measure, bool engrave, bool layOutAll) {
    // A run that starts after the page shown (and a measure on from it, where
    // a tie may reach back) leaves what that page holds as it was.
    if (KE::CScorePage* shown = GetCurrentPage();
        !shown || layOutAll || measure >= KE::kAllMeasures || measure <= shown->GetLastMeasure() + 1)
        ++m_pageGeneration;
    // The lit notes may be gone with the measures engraved again: forget them
    // without touching them; the next beat lights what sounds then.
    m_highlighted.clear();
    // The systems are built again: following starts afresh in the new ones.
    m_followedSystem = nullptr;
    // The page device has to exist before PrepareLayout measures with it.
    EnsurePageDevice();
    KE::CRepaginationRequest request;
    auto dc = PrepareLayout(request);
    if (!dc) return;
    // Whatever the slices left is engraved first, as at the opening.
    EngraveRest();
    // The call returns once the pages up to the one shown exist; the worker
    // lays out the rest.
    long needed = measure;
    if (layOutAll || measure >= KE::kAllMeasures)
        needed = KE::kAllMeasures;
    else
        needed = std::max(measure, m_pageMeasure);
    // The page shown has to be among the finished ones. After an edit in measure 3 with the page
    // that starts at measure 40 on screen, needed is 40, so the call does not return before that
    // page can be drawn.
    request.neededMeasure = needed;
    // A staff added, removed or brought back by undo changes every measure's
    // staves: the layout is built again from the first measure, as on opening.
    if (std::vector<const KE::CTrack*> shown = ShownTracks(); shown != m_laidOutTracks) {
        // An empty list means that nothing was laid out before, so there is nothing to clear.
        if (!m_laidOutTracks.empty()) {
            ++m_pageGeneration;
            // The worker stops before the layout it is writing to is cleared.
            m_score->StopLayoutThread();
            m_score->ClearLayout();
            MarkNewStavesDirty(shown);
            m_score->InvalidateSongLayout();
        }
        // Replaced after MarkNewStavesDirty has compared against the old list.
        m_laidOutTracks = std::move(shown);
    }
    // One pass for the view's life: a running worker may still hold it.
    KE::EngraveAndRepaginate(*m_song, *m_score, std::move(dc), request, &EnsurePass());
    // A failure that the layout kept is raised here, on the thread that asked for the layout.
    if (auto failure = KE::TakeLayoutFailure(*m_score)) throw *failure;
}

namespace {

// About so many staff measures are engraved for a first page before its
// layout shows whether they fill it; a song not much longer opens whole.
constexpr long kFirstPageStaffMeasures = 160;
// Keeps scores of many staves from starting with too little: 40 staves would give 160 / 40 = 4
// measures, and this raises it to 8.
constexpr long kFirstPageMeasuresAtLeast = 8;
// Songs with fewer measures than this are engraved whole at the opening.
constexpr long kSlicedSongMeasuresAtLeast = 48;
// A slice engraves for about this long before the program attends to input
// and paints again.
constexpr qint64 kSliceMilliseconds = 4;
// How long the slices wait before they look again whether an open edit has ended.
constexpr int kSliceRetryMilliseconds = 100;

// The pages before `count` that are whole although the layout stopped after
// measure `last`: those a later page follows whose first system ends before
// `last`, so that the page loop saw that system as it will be, and those
// already overfull (a system taller than the page), which no system joins.
long WholePagesBefore(KE::CScore& score, long last) {
    // Counts from the front and stops at the first doubtful page, so the result is also the index
    // of the first page to delete. The final page is not counted, because nothing follows it that
    // could show it to be full.
    long whole = 0;
    const long count = score.GetPageCount();
    for (long i = 0; i + 1 < count; ++i) {
        auto* page = dynamic_cast<KE::CPage*>(score.GetPage(i));
        auto* next = dynamic_cast<KE::CPage*>(score.GetPage(i + 1));
        KE::CSystem* top = next ? next->GetTopSystem() : nullptr;
        if (!page || !top) break;
        // With last = 19, a following page whose top system ends at 17 proves the page before it
        // whole. If that system ends at 19, the limit may have cut it short, and with more
        // measures it could have turned out differently.
        if (page->GetOverhang() <= 0 && top->GetLastMeasure() >= last) break;
        whole = i + 1;
    }
    return whole;
}

}  // namespace

// Lays out just enough measures to complete the first page and leaves the rest to the slices. True
// means that pages exist and need to be shown; false means that the caller has to run an ordinary
// layout instead.
bool CQVView::LayOutFirstPageAlone() {
    KE::CConductor* conductor = m_song ? m_song->GetConductor() : nullptr;
    const long count = conductor ? conductor->GetMeasureCount() : 0;
    // Slicing pays only for a long song opened at its start. A view that already stands on a later
    // page would need that page and not the first.
    if (!m_engraveInSlices || !m_score || count < kSlicedSongMeasuresAtLeast || m_pageMeasure > 0) return false;
    StopEngravingSlices();
    m_restToEngrave = false;
    const std::vector<const KE::CTrack*> shown = ShownTracks();
    // A staff added or shown again is engraved whole, as StartLayout does.
    if (!m_laidOutTracks.empty() && shown != m_laidOutTracks) return false;
    const long staves = std::max<long>(1, long(shown.size()));
    // The last measure of the first try, as an index. Four staves give 160 / 4 = 40 measures, so
    // last is 39.
    long last = std::max(kFirstPageMeasuresAtLeast, kFirstPageStaffMeasures / staves) - 1;
    // If the estimate reaches the end of the song there is nothing to slice.
    if (last + 1 >= count) return false;
    m_highlighted.clear();
    m_followedSystem = nullptr;
    EnsurePageDevice();
    EnsurePass();
    // Lifts the limit on the pass and on the score together. Each way out that leaves no slices
    // behind calls it, since a limit left in place would make later layouts stop at that measure.
    auto unlimit = [this] {
        m_pass->SetLastMeasure(-1);
        m_score->SetLastMeasureToLayOut(-1);
    };
    ++m_pageGeneration;
    for (;;) {
        KE::CRepaginationRequest request;
        auto dc = PrepareLayout(request);
        if (!dc) {
            unlimit();
            return false;
        }
        // Set here because this method calls EngraveAndRepaginate itself and so does not pass
        // through StartLayout, which otherwise keeps the list.
        m_laidOutTracks = shown;
        // The pass and the score need the same limit, so that the layout does not wait for
        // measures that the pass will not engrave.
        m_pass->SetLastMeasure(last);
        m_score->SetLastMeasureToLayOut(last);
        request.neededMeasure = last;
        try {
            KE::EngraveAndRepaginate(*m_song, *m_score, std::move(dc), request, m_pass.get());
            // Nothing else runs while the slices engrave: the run ends here.
            m_score->WaitForLayout();
        } catch (...) {
            unlimit();
            throw;
        }
        if (auto failure = KE::TakeLayoutFailure(*m_score)) {
            unlimit();
            throw *failure;
        }
        if (last >= count - 1) {
            // The estimate took in the whole song: laid out as it is.
            unlimit();
            return true;
        }
        // The page that the limit cut short goes, and its measures are
        // engraved and laid out again with those after them; the pages
        // before it stay as they are.
        const long whole = WholePagesBefore(*m_score, last);
        // What follows the whole pages is thrown away, since its systems were cut off by the
        // limit. The first slice starts at measure 0 again to take in the measures of these
        // deleted pages.
        m_score->DeletePagesFrom(whole, false, true);
        if (whole > 0) break;
        // Doubles the number of measures when no page came out whole: last goes from 39 to 79 to
        // 159. Held to the final index of the song, it ends in the whole-song case above, so the
        // loop comes to an end.
        last = std::min(count - 1, 2 * last + 1);
    }
    m_restToEngrave = true;
    // EngraveRest measures at this zoom later, even if the user has zoomed since.
    m_slicedZoom = m_zoom;
    m_slicedTo = last;
    m_sliceFrom = 0;
    // Zero says that no slice has been timed yet, and EngraveNextSlice then begins with a fixed
    // number of measures.
    m_sliceMeasures = 0;
    StartSliceTimer();
    return true;
}

void CQVView::StartSliceTimer() {
    // When a fixed slice size was set by hand the timer stays off, and slices run by direct calls
    // of EngraveNextSlice.
    if (m_handSliceMeasures <= 0) m_sliceTimer->start();
}

// Ends the slicing but leaves m_restToEngrave as it is, because the measures are still owed. The
// caller either engraves them or clears the flag.
void CQVView::StopEngravingSlices() {
    if (m_sliceTimer) m_sliceTimer->stop();
    // Only a limit of the slices' own is lifted.
    if (!m_pass || !m_pass->IsLimited()) return;
    m_pass->SetLastMeasure(-1);
    if (m_score) m_score->SetLastMeasureToLayOut(-1);
}

// Engraves a few more measures and returns true if the caller should ask for another slice. False
// means finished, nothing owed, or put off because an edit is open; in the last case the method
// has arranged its own retry.
bool CQVView::EngraveNextSlice() {
    if (!m_restToEngrave || !m_score || !m_song || !m_pass) return false;
    KE::CConductor* conductor = m_song->GetConductor();
    const long count = conductor ? conductor->GetMeasureCount() : 0;
    // An edit under way (its dialog open) engraves all itself once it ends;
    // until then the slices look in now and then.
    if (KE::CUndoManager* undo = m_song->GetActiveUndoManager(); undo && undo->IsTransactionOpen()) {
        // Looks again after a pause. A limit still in place tells that the slices were not stopped
        // meanwhile, and the check for an active timer keeps the wait from setting going what
        // already runs.
        QTimer::singleShot(kSliceRetryMilliseconds, this, [this] {
            if (m_restToEngrave && m_pass && m_pass->IsLimited() && !m_sliceTimer->isActive()) StartSliceTimer();
        });
        return false;
    }
    // No worker reads the song while a slice engraves.
    if (m_score->IsLayoutThreadRunning()) m_score->WaitForLayout();
    QElapsedTimer clock;
    clock.start();
    // The number of measures comes from the size set by hand, else from the speed of the last
    // slice, else from the fixed start value.
    const long step = m_handSliceMeasures > 0 ? long(m_handSliceMeasures)
                      : m_sliceMeasures > 0   ? long(m_sliceMeasures)
                                              : kFirstPageMeasuresAtLeast;
    long done = 0;
    // By the clock, steps go on until the time is used up. With a size set by hand, done == 0 lets
    // exactly one step through.
    while (m_slicedTo < count - 1 && (m_handSliceMeasures > 0 ? done == 0 : clock.elapsed() < kSliceMilliseconds)) {
        const long to = std::min(count - 1, m_slicedTo + step);
        // The first slice starts at the song's start, for the measures of the
        // page that was cut short; later ones where the last one ended.
        m_pass->EngraveMore(*m_song, *m_score, m_sliceFrom, to);
        // The next slice starts at the measure where this one ended and not behind it.
        m_sliceFrom = to;
        done += to - m_slicedTo;
        m_slicedTo = to;
        // The limit moves along with what has been engraved.
        m_pass->SetLastMeasure(to);
    }
    // The next slice takes about as many measures as fit the time.
    const qint64 spent = std::max<qint64>(1, clock.elapsed());
    // Scales the amount to the time allowed: 16 measures in 8 ms give 16 * 4 / 8 = 8 for the next
    // slice. The time spent is at least 1, so there is no division by zero, and the result stays
    // between 1 and 64.
    m_sliceMeasures = int(std::clamp<qint64>(done * kSliceMilliseconds / spent, 1, 64));
    if (m_slicedTo < count - 1) return true;
    FinishEngravingSlices();
    return false;
}

// Engraves at once whatever the slices still owe, and does nothing when they owe nothing. It makes
// no pages; StartLayout and Repaginate call it just before they do that.
void CQVView::EngraveRest() {
    if (!m_restToEngrave || !m_score || !m_song) return;
    StopEngravingSlices();
    // Cleared before the work, so that a layout reached from here does not try to engrave the rest
    // again.
    m_restToEngrave = false;
    if (!m_pass) return;
    // Measured as the first page was, at the zoom of the opening, as one
    // engraving of the whole song then would have measured it.
    const int zoom = m_zoom;
    // The zoom is exchanged only while the context is made, because MakeLayoutContext reads it
    // from the member. It is put back before the check for a missing context.
    m_zoom = m_slicedZoom;
    QSize logical;
    std::unique_ptr<KE::CLayoutDC> dc = MakeLayoutContext(logical);
    m_zoom = zoom;
    if (!dc) return;
    m_score->StopLayoutThread();
    // With the layout suspended, the measures are engraved without being taken onto pages; the
    // caller's layout does that in one go. The suspension is lifted on the failing path too, else
    // later layouts would stay blocked.
    m_score->SuspendLayout(true);
    try {
        m_pass->EngraveMeasures(*m_song, *m_score, *dc);
    } catch (...) {
        m_score->SuspendLayout(false);
        throw;
    }
    m_score->SuspendLayout(false);
}

// Does nothing when no measures are owed, so callers that need the whole song may call it without
// asking first.
void CQVView::FinishEngravingSlices(bool layOutAll) {
    if (!m_restToEngrave || !m_score || !m_song) return;
    // Engraves the rest first; the measures just engraved wait in an
    // engraving system, and the layout takes them onto pages at once.
    Repaginate(layOutAll);
}

// Helps a view whose measure lies on no finished page: it waits for a worker that is still
// running, or else lays out the whole song.
void CQVView::RefreshIfNoPage() {
    if (!m_initialUpdateDone || !m_score || !m_song || GetCurrentPage()) return;
    if (m_score->IsLayoutThreadRunning())
        WaitForLayoutAndRefresh();
    else
        EngraveAndLayout(KE::kAllMeasures, true);
}

void CQVView::EngraveAndLayout(long measure, bool engrave) {
    if (!m_initialUpdateDone || !m_score || !m_song) return;
    // Returns once the page shown exists; later pages may still be on their way when the view
    // repaints.
    StartLayout(measure, engrave, false);
    // The measures engraved again hold new objects: the selected ones are lit again
    // (a raised note is found by its new pitch).
    if (engrave)
        if (KE::CSelectedOndrelList* selection = m_score->GetSelection()) selection->ReapplyHighlights(false);
    AfterLayout(true);
}

// Divides the engraved measures into pages again, for a new size or zoom, without engraving them
// anew. Measures still owed by the slices are the exception and are engraved first.
void CQVView::Repaginate(bool layOutAll) {
    if (!m_score || !m_song) return;
    // A new size or zoom lays out the whole song: engraved whole first.
    EngraveRest();
    KE::CRepaginationRequest request;
    auto dc = PrepareLayout(request);
    if (!dc) return;
    // The page is looked up before the new layout and used only for its last measure, because
    // RepaginateScore may replace the page object.
    KE::CScorePage* page = GetCurrentPage();
    request.neededMeasure = layOutAll || !page ? KE::kAllMeasures : page->GetLastMeasure();
    ++m_pageGeneration;
    KE::RepaginateScore(*m_score, std::move(dc), request);
    if (auto failure = KE::TakeLayoutFailure(*m_score)) throw *failure;
    // With -1 the scroll position is kept, as far as the new page allows.
    if (m_score->GetPageCount() > 0) ShowMeasure(-1);
    Repaint();
}

// Leaves the song completely engraved and paged before it repaints, so what depends on the whole
// song, such as the number of pages, is then final.
void CQVView::WaitForLayoutAndRefresh() {
    FinishEngravingSlices();
    if (m_score) m_score->WaitForLayout();
    Repaint();
}

// Takes up a layout that was stopped before its end. True tells the caller that the pages were
// made and repainted here, so OnUpdate then needs no redraw of its own.
bool CQVView::ResumeCutShortLayout() {
    if (!m_score || !m_song || m_restToEngrave || !KE::WasLayoutCutShort(*m_score)) return false;
    // The song is still changing: the edit's own layout follows.
    if (KE::CUndoManager* undo = m_song->GetActiveUndoManager(); undo && undo->IsTransactionOpen()) return false;
    Repaginate(false);
    return true;
}

void CQVView::RefreshAfterUndoRedo(bool isUndo) {
    (void)isUndo;
    if (!m_score || !m_song) return;
    // Undo and redo alike: the worker must not read the song while it changes back.
    m_score->StopLayoutThread();
    EngraveAndLayout(m_pageMeasure, true);
}

// Forgets which page was drawn and has the picture made again, without any layout.
void CQVView::InvalidateScore() {
    m_drawnPage = -1;
    Repaint();
}

// Shows the page that now holds the measure the view stood on. The measure may have moved to
// another page, and a view that has shown nothing yet starts at measure 0.
void CQVView::AfterLayout(bool keepAnchor) {
    (void)keepAnchor;
    if (m_score->GetPageCount() > 0)
        ShowPageAtTop(m_pageMeasure < 0 ? 0 : m_pageMeasure);
    else
        Repaint();
}

void CQVView::LayOutPagesAgain() {
    if (!m_pageView || !m_score || !m_song) return;
    // The worker ends before the device and the layout state it works with are changed.
    m_score->StopLayoutThread();
    // The PDF printer is made anew so that it takes up the part's present paper.
    m_pdfPrinter.reset();
    EnsurePageDevice();
    // Glyphs and texts are measured at the device's resolution: engrave again too.
    m_song->MarkAllMeasuresDirty(true);
    m_score->InvalidateSongLayout();
    StartLayout(KE::kAllMeasures, true, true);
    // Waits for the whole layout, so that the number of pages is final when the view is shown
    // again.
    m_score->WaitForLayout();
    AfterLayout(true);
}

// Fits the layout to the window or page. With onlyIfChanged an unchanged size merely refreshes the
// scroll bars; without it the pages are made again even at the same size.
void CQVView::OnWindowSizeChanged(bool onlyIfChanged) {
    if (!m_score) return;
    m_score->StopLayoutThread();
    // A forced re-layout (page set-up) reads the part's paper again.
    if (!onlyIfChanged) m_pdfPrinter.reset();
    EnsurePageDevice();
    const QSize size = GetWindowOrPageSize();
    if (size.width() <= 0 || size.height() <= 0) {
        ShowStatus(kNoSizeText);
        return;
    }
    if (onlyIfChanged && size == m_size) {
        ShowMeasure(-1);
        return;
    }
    // Layout state made for the old size is dropped before the pages are divided anew; the
    // engraving of the notes is kept.
    m_score->InvalidateSongLayout();
    m_size = size;
    Repaginate(false);
}

// Has to be called before the song is changed. False refuses the edit, and the caller must then
// leave the song alone. Afterwards no worker reads the song.
bool CQVView::BeginEdit(const QString& name, bool refuseWhilePlaying) {
    (void)name;
    if (refuseWhilePlaying && IsPlaying()) return false;
    // An edit may touch any measure: the whole song is engraved and laid
    // out before it, so that no page is left half made when it changes nothing.
    if (m_restToEngrave) {
        FinishEngravingSlices();
        // Finishing the slices may start a worker, so its end is awaited here; merely stopping it
        // below would leave the layout cut short.
        if (m_score) m_score->WaitForLayout();
    }
    if (m_score) m_score->StopLayoutThread();
    return true;
}

void CQVView::EndEdit(bool commit) {
    // An edit that changed nothing lays nothing out; the run its start
    // stopped still has the rest of the song to lay out.
    if (!commit) ResumeCutShortLayout();
}

// ---- pages ----

KE::CScorePage* CQVView::GetCurrentPage() const {
    // The page is looked up by measure on each call, so no pointer is kept that a layout could
    // leave dangling. Null means that nothing has been shown yet or that the measure is on no
    // finished page.
    if (!m_score || m_pageMeasure < 0) return nullptr;
    return m_score->FindPageOfMeasure(m_pageMeasure);
}

// Finds the index by comparing page objects; -1 means no current page.
long CQVView::GetCurrentPageIndex() const {
    KE::CScorePage* page = GetCurrentPage();
    if (!page) return -1;
    const long count = m_score->GetPageCount();
    for (long i = 0; i < count; ++i)
        if (m_score->GetPage(i) == page) return i;
    return -1;
}

// False with a count of 0 means that there are no pages. A count of -1 means that the number is
// not known yet, because the worker or the slices are still adding pages.
bool CQVView::GetPageInfo(int& index, int& count) const {
    index = static_cast<int>(GetCurrentPageIndex());
    if (!m_score || m_score->GetPageCount() == 0) {
        count = 0;
        return false;
    }
    count = m_score->IsLayoutThreadRunning() || m_restToEngrave ? -1 : static_cast<int>(m_score->GetPageCount());
    return true;
}

// Falls back to 96 so that the factors derived from it are not zero.
double CQVView::ScreenDpi() const {
    const double dpi = logicalDpiX();
    return dpi > 0 ? dpi : 96.0;
}

double CQVView::DevicePerLogical() const { return devicePerLogical(ScreenDpi(), m_zoom, ScoreFontSize(m_score.get())); }

int CQVView::ScoreFontSize(const KE::CScore* score) {
    // The song's full score (its first part) keeps the standard staff; a
    // part whose notes are larger or smaller draws it in proportion.
    const int standardStaff = KE::CPageDrawingOptions().fontSize;
    auto* song = score ? dynamic_cast<KE::CSong*>(score->GetSongOfScore()) : nullptr;
    KE::CSongFontManager* fonts = song ? song->GetFontManager() : nullptr;
    KE::CStaffArrangement* full = song && song->GetPartList() ? song->GetPartList()->GetHead() : nullptr;
    KE::CStaffArrangement* shown = song ? song->GetCurrentStaffArrangement() : nullptr;
    // Falls back to the standard size when one of the parts or the font data is missing, and also
    // when the full score itself is shown.
    if (!fonts || !full || !shown || shown == full) return standardStaff;
    // If the full score uses size 20 and the shown part 28, the staff becomes 28 / 20 = 1.4 times
    // the standard. The product is formed in 64 bits so that it cannot overflow, and the result is
    // held between 20 and 640.
    const std::int64_t size = std::int64_t(standardStaff) * fonts->GetScoreFontSize(shown) /
                              fonts->GetScoreFontSize(full);
    return int(std::clamp<std::int64_t>(size, 20, 640));
}

// The size of the shown page in window pixels, rounded to the nearest. Scroll bars and centring
// depend on it, so it has to use the same factor as the drawing.
QSize CQVView::PageDeviceSize() const {
    if (!m_score) return {};
    const double f = DevicePerLogical();
    // A window page whose system is taller than the window grows by what
    // hangs over, so that the staves below can be scrolled to.
    long height = m_score->GetPageHeight();
    if (!m_pageView)
        if (auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage()); page && page->GetOverhang() > 0)
            height += page->GetOverhang();
    return {static_cast<int>(m_score->GetPageWidth() * f + 0.5), static_cast<int>(double(height) * f + 0.5)};
}

// Draws a page of a score at any resolution and zoom without using the state of a view. The target
// size is the page size times the factor, so the picture matches what PageToDevice computes for
// the same settings.
void CQVView::DrawScorePage(KE::CScore& score, long index, QPainter& painter, double dpi, int zoom) {
    KE::CPageDrawingOptions options;
    options.fontSize = ScoreFontSize(&score);
    const double f = devicePerLogical(dpi, zoom, options.fontSize);
    KE::DrawPage(score, index, painter, score.GetPageWidth() * f, score.GetPageHeight() * f, options);
}

void CQVView::DrawPageContent(QPainter& painter, long pageIndex) {
    DrawScorePage(*m_score, pageIndex, painter, ScreenDpi(), m_zoom);
}

// Marks the picture as stale and asks for a paint; several calls in a row lead to one new picture.
// Changes that only touch the overlays call update() directly instead and keep the picture.
void CQVView::Repaint() {
    m_cacheValid = false;
    update();
}

// Fills the background that the notes are drawn on. Window view is white throughout, while page
// view gets a grey desk with a white rectangle at the page's place.
void CQVView::FillPaper(QImage& image) const {
    image.fill(Qt::white);
    if (!m_pageView) return;
    // The page surround: the desk the paper lies on, around the page on every side.
    image.fill(Qt::lightGray);
    QPainter painter(&image);
    painter.fillRect(QRect(m_origin, PageDeviceSize()), Qt::white);
}

void CQVView::RenderCache() {
    // Asks isHidden and not isVisible, since a child that was shown still reports itself as not
    // visible while its parent is not on screen.
    const QSize client(width() - (!m_vbar->isHidden() ? m_vbar->width() : 0),
                       height() - (!m_hbar->isHidden() ? m_hbar->height() : 0));
    // The picture is drawn over whole: one of the same size is used again, and
    // an old one goes before a new one is made (both at once stay in the heap's peak).
    const QSize size = client.expandedTo(QSize(1, 1));
    // An image whose data is shared would be copied as soon as it is painted on, so it is replaced
    // just like one of the wrong size.
    if (m_cache.size() != size || m_cache.format() != QImage::Format_ARGB32_Premultiplied || !m_cache.isDetached()) {
        m_cache = QImage();
        m_cache = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    m_cache.fill(Qt::white);
    // Set before the early return, so that a view without a page is not rendered again at each
    // paint.
    m_cacheValid = true;
    const long index = GetCurrentPageIndex();
    if (index < 0 || m_blank) return;
    FillPaper(m_cache);
    QPainter painter(&m_cache);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(m_origin);
    // Lit notes are tinted over the picture; drawn lit into it they would stay lit there.
    for (const CLitObject& lit : m_highlighted) SetLitBits(lit, false);
    try {
        // The painter is already shifted by m_origin, so the clip is given in shifted coordinates:
        // with an origin of (-30, -200) the visible part begins at (30, 200).
        painter.setClipRect(QRect(-m_origin, client));
        DrawPageContent(painter, index);
    } catch (...) {
        // The exception ends here so that the lit bits are put back below and nothing escapes from
        // the paint event.
        qWarning("score view: the page could not be drawn");
    }
    for (const CLitObject& lit : m_highlighted) SetLitBits(lit, true);
    m_drawnPage = index;
}

void CQVView::paintEvent(QPaintEvent* event) {
    // The page is drawn anew only after it was marked stale; otherwise a paint copies the exposed
    // part of the picture. The overlays follow in order from bottom to top: region, dragged text,
    // lit notes, cursor.
    if (!m_cacheValid || m_cache.isNull()) RenderCache();
    QPainter painter(this);
    painter.drawImage(event->rect().topLeft(), m_cache, event->rect());
    // The region's tint lies over the page without hiding the notes.
    const std::vector<QRect> rects = m_region->OverlayRects();
    if (!rects.empty()) {
        painter.setClipRect(event->rect());
        // Multiplying leaves black notes black and colours just the light paper, so the tint can
        // be laid over the finished page.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        for (const QRect& r : rects) painter.fillRect(PageToDevice(r), RegionTint());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (m_textDragObject) {
        painter.setClipRect(event->rect());
        DrawDraggedObject(painter);
    }
    if (!m_highlighted.empty()) {
        painter.setClipRect(event->rect());
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        for (const CLitObject& lit : m_highlighted)
            for (const QRect& area : LitAreasOnPage(lit)) painter.fillRect(PageToDevice(area), QColor(255, 140, 140));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        DrawPlayingObjects(painter);
    }
    // The playback cursor: a bar through the system at the play location.
    const QRect cursor = PlaybackCursorRect();
    if (!cursor.isNull() && cursor.intersects(event->rect())) {
        painter.setClipRect(event->rect());
        // PlaybackCursorRect is widened by a pixel on both sides so that updates clean up fully;
        // the bar itself is drawn without that margin.
        painter.fillRect(cursor.adjusted(1, 0, -1, 0), QColor(0, 0, 255, 160));
    }
    QueueFreeDiscardedHistory();
}

void CQVView::QueueFreeDiscardedHistory() {
    // The history an edit discarded is freed when the edit is laid out and
    // shown, and the program is idle: the user waits for neither.
    KE::CUndoManager* undo = m_song ? m_song->GetActiveUndoManager() : nullptr;
    // The flag lets one release wait at a time, however many paints come before it runs.
    if (m_freeQueued || !undo || !undo->HasDiscarded()) return;
    if (m_score && m_score->IsLayoutThreadRunning()) return;
    m_freeQueued = true;
    // The view is the context of the call, so Qt drops it if the view is deleted before it runs.
    QTimer::singleShot(0, this, [this] {
        m_freeQueued = false;
        // Freeing unlinks drawn objects, which a layout started since must
        // not see change: the next paint after it tries again.
        if (m_score && m_score->IsLayoutThreadRunning()) return;
        if (KE::CUndoManager* manager = m_song ? m_song->GetActiveUndoManager() : nullptr) manager->FreeDiscarded();
    });
}

void CQVView::resizeEvent(QResizeEvent* event) {
    CShellView::resizeEvent(event);
    // Without a page there is nothing to lay out yet, and only the scroll bars are brought up to
    // date.
    if (m_pageMeasure >= 0)
        OnWindowSizeChanged(true);
    else
        UpdateScrollBars(ScrollX(), ScrollY());
    m_cacheValid = false;
}

// ---- scrolling ----

void CQVView::UpdateScrollBars(int x, int y) {
    // Works out which bars are needed, where they sit and where the page lies. x and y are the
    // wished scroll position in pixels and are held to what the page allows, so callers may pass
    // too much.
    const QSize page = PageDeviceSize();
    const int W = page.width(), H = page.height();
    const int CW = width(), CH = height();
    const int SX = style()->pixelMetric(QStyle::PM_ScrollBarExtent), SY = SX;
    bool horizontal = false, vertical = false;
    // A bar takes room from the other direction, so one can make the other necessary. A page of
    // 1000 by 1400 in a window of 1010 by 800 needs the vertical bar; with its 16 pixels gone 994
    // remain, and the horizontal bar is needed too. The - 1 forgives one pixel of rounding.
    if (m_pageView && CW < W - 1)
        horizontal = CW - SX < W - 1;
    else if (CH >= H - 1)
        horizontal = false;
    else
        horizontal = m_pageView && CW - SX < W - 1;
    if (!(CH >= H - 1) || horizontal) vertical = CH - (horizontal ? SY : 0) < H - 1;
    // If just one bar is left, its need is tested again with the full length of the window, since
    // the other takes no room.
    if (!vertical && horizontal) horizontal = CW < W;
    if (!horizontal && vertical) vertical = CH < H;
    // Only page view ever scrolls sideways.
    if (!m_pageView) horizontal = false;
    m_hbar->setVisible(horizontal);
    m_vbar->setVisible(vertical);
    const int barW = vertical ? SX : 0, barH = horizontal ? SY : 0;
    // Each bar is shortened by the width of the other one when both show, so they do not overlap
    // in the corner.
    m_hbar->setGeometry(0, CH - SY, CW - barW, SY);
    m_vbar->setGeometry(CW - SX, 0, SX, CH - barH);
    if (horizontal) {
        const int pageW = CW - barW;
        const int max = std::max(0, W - pageW);
        const int pos = std::clamp(x, 0, max);
        // A page step covers nine tenths of what is visible, so that some of the old part stays in
        // sight: 900 pixels give a step of 810 and a line step of 81.
        m_hPage = std::min(W, pageW * 9 / 10);
        m_hLine = std::max(1, m_hPage / 10);
        m_hbar->setRange(0, max);
        m_hbar->setPageStep(pageW);
        m_hbar->setSingleStep(m_hLine);
        m_hbar->setValue(pos);
        m_centre.setX(0);
        // The origin is where the page's left edge lies in the window, so scrolling to the right
        // makes it negative.
        m_origin.setX(-pos);
    } else {
        // Page view puts a page narrower than the window in its middle.
        m_centre.setX(m_pageView ? std::max(0, (CW - barW - W) / 2) : 0);
        m_origin.setX(m_centre.x());
    }
    if (vertical) {
        const int pageH = CH - barH;
        const int max = std::max(0, H - pageH);
        const int pos = std::clamp(y, 0, max);
        // The least values keep scrolling usable in a very low window, where nine tenths of the
        // height could come to nothing.
        m_vPage = std::max(24, std::min(H, pageH * 9 / 10));
        m_vLine = std::max(6, m_vPage / 5);
        m_vbar->setRange(0, max);
        m_vbar->setPageStep(pageH);
        m_vbar->setSingleStep(m_vLine);
        m_vbar->setValue(pos);
        m_centre.setY(0);
        m_origin.setY(-pos);
    } else {
        const int pageH = std::max(0, CH - barH);
        // The steps are set without a bar too, so that they hold usable values in either case.
        m_vPage = std::max(24, std::min(H, pageH * 9 / 10));
        m_vLine = std::max(6, m_vPage / 5);
        m_centre.setY(m_pageView ? std::max(0, (pageH - H) / 2) : 0);
        m_origin.setY(m_centre.y());
    }
    m_cacheValid = false;
}

// Moves the page to a position in pixels. A direction without a bar cannot scroll and is held at
// 0.
void CQVView::ScrollTo(int x, int y) {
    const int xmax = !m_hbar->isHidden() ? m_hbar->maximum() : 0;
    const int ymax = !m_vbar->isHidden() ? m_vbar->maximum() : 0;
    x = std::clamp(x, 0, xmax);
    y = std::clamp(y, 0, ymax);
    // setValue does not send actionTriggered, so this does not come back into the scroll handlers.
    if (!m_hbar->isHidden()) m_hbar->setValue(x);
    if (!m_vbar->isHidden()) m_vbar->setValue(y);
    // Repaints only when the page really moved.
    if (m_centre - QPoint(x, y) != m_origin) {
        m_origin = m_centre - QPoint(x, y);
        Repaint();
    }
}

// True for a short while after the last small scroll step. Line steps and the wheel then do not
// turn the page, so a key that is held down stops at the page's edge first.
bool CQVView::IsWithinScrollHoldOff() const { return Now() - m_lastScroll < kScrollHoldOffMs; }

void CQVView::OnHScroll(EScrollCode code, int thumb) {
    // Sideways there is no page to turn to: without a bar nothing happens, and ScrollTo holds the
    // rest within the range.
    if (!!m_hbar->isHidden()) return;
    int pos = m_hbar->value();
    switch (code) {
    case kLineUp:
        pos -= m_hLine;
        break;
    case kLineDown:
        pos += m_hLine;
        break;
    case kPageUp:
        pos -= m_hPage;
        break;
    case kPageDown:
        pos += m_hPage;
        break;
    case kThumb:
        pos = thumb;
        break;
    case kTop:
        pos = 0;
        break;
    case kBottom:
        pos = m_hbar->maximum();
        break;
    }
    ScrollTo(pos, ScrollY());
}

// Scrolls within the page, or turns it when the page already stands at the edge in that direction.
// Without a vertical bar the maximum is 0, so the first step down goes to the next page.
void CQVView::OnVScroll(EScrollCode code, int thumb) {
    if (!GetCurrentPage()) return;
    const int max = !m_vbar->isHidden() ? m_vbar->maximum() : 0;
    const int pos = ScrollY();
    const long index = GetCurrentPageIndex();
    if ((code == kLineDown || code == kPageDown) && pos >= max) {
        // Just the line step waits for the hold-off; a page step at the edge turns at once.
        if (code == kLineDown && IsWithinScrollHoldOff()) return;
        // Past the last page laid out so far it waits for the rest.
        NextPage(false, kPageTop);
        return;
    }
    if ((code == kLineUp || code == kPageUp) && pos <= 0) {
        // Nothing lies before the first page, so the step is dropped. Turning back shows the
        // bottom of the earlier page, so that reading upwards goes on without a gap.
        if ((code == kLineUp && IsWithinScrollHoldOff()) || index <= 0) return;
        PreviousPage(false, kPageBottom);
        return;
    }
    int target = pos;
    switch (code) {
    case kLineUp:
        // Line steps note the time, and reaching the edge with one of them starts the hold-off.
        m_lastScroll = Now();
        target -= m_vLine;
        break;
    case kLineDown:
        m_lastScroll = Now();
        target += m_vLine;
        break;
    case kPageUp:
        target -= m_vPage;
        break;
    case kPageDown:
        target += m_vPage;
        break;
    case kThumb:
        target = thumb;
        break;
    case kTop:
        target = 0;
        break;
    case kBottom:
        target = max;
        break;
    }
    ScrollTo(ScrollX(), target);
}

void CQVView::ScrollPageWise(bool down) { OnVScroll(down ? kPageDown : kPageUp); }

// A wheel turn that had no effect is passed on, so that an enclosing widget can use it.
void CQVView::wheelEvent(QWheelEvent* event) {
    if (OnMouseWheel(event->angleDelta().y()))
        event->accept();
    else
        event->ignore();
}

// Returns true if the wheel scrolled or turned a page. A negative delta moves down.
bool CQVView::OnMouseWheel(int delta) {
    if (delta == 0) return false;
    // While the page can still move that way the wheel scrolls it.
    if (!m_vbar->isHidden()) {
        const int pos = m_vbar->value();
        const int max = m_vbar->maximum();
        const int metric = fontMetrics().height();
        // Four text lines, but no more than a quarter of the window's width: with a line height of
        // 16 and a width of 800 it is min(64, 200) = 64 pixels.
        const int step = std::max(1, std::min(4 * metric, width() / 4));
        int target = pos;
        if (delta < 0 && pos < max)
            target = std::min(max, pos + step);
        else if (delta > 0 && pos > 0)
            target = std::max(0, pos - step);
        if (target != pos) {
            ScrollTo(ScrollX(), target);
            m_lastScroll = Now();
            // Scrolling inside the page forgets what was collected at an edge, so two full notches
            // are needed again there.
            m_wheelRemainder = 0;
            return true;
        }
    }
    // At the page's end it takes two notches the same way to turn the page,
    // so that a scroll that merely reached the end does not run on.
    m_wheelRemainder += delta;
    // Qt counts 120 for a usual notch, so 240 are two. The first -120 is kept and answered with
    // false; the second makes -240 and goes on to turn the page.
    if (std::abs(m_wheelRemainder) < 240) {
        // A change of direction starts the count afresh: -120 followed by 120 gives 0, and the
        // remainder is then set to 120 and not left at 0.
        if ((m_wheelRemainder < 0) != (delta < 0) || m_wheelRemainder == 0) m_wheelRemainder = delta;
        return false;
    }
    // The sum is kept during the hold-off, so the next notch after it is enough.
    if (IsWithinScrollHoldOff()) return false;
    if (m_wheelRemainder > 0) {
        if (GetCurrentPageIndex() > 0) PreviousPage(false, kPageBottom);
    } else {
        NextPage(false, kPageTop);
    }
    m_wheelRemainder = 0;
    return true;
}

// Handles Enter or an arrow pressed while V, T, Z or R is held, for volume, tempo, zoom and
// stretch. True means that the key is used up and must not scroll or change the selection as well.
bool CQVView::HandleHeldKeyChord(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter && !isArrow(key)) return false;
    const CHeldKeys& held = CHeldKeys::Instance();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool less = key == Qt::Key_Left || key == Qt::Key_Down;
    auto clearQuick = [] {
        if (CQVApp* app = GetQVApp())
            if (auto* frame = dynamic_cast<CMainFrame*>(app->GetMainWindow())) frame->ClearQuickCommand();
    };
    if (held.IsDown(Qt::Key_V)) {
        // The hook gets 0 for Enter and otherwise -1 or 1 for the step. The key counts as used
        // even if no hook is set.
        if (m_hooks.stepVolume) m_hooks.stepVolume(enter ? 0 : less ? -1 : 1);
        return true;
    }
    if (held.IsDown(Qt::Key_T)) {
        if (m_hooks.stepTempo) m_hooks.stepTempo(enter ? 0 : less ? -1 : 1);
        return true;
    }
    if (held.IsDown(Qt::Key_Z)) {
        if (enter)
            NoZoom();
        else if (less)
            ZoomIn();
        else
            ZoomOut();
        clearQuick();
        return true;
    }
    if (held.IsDown(Qt::Key_R)) {
        if (enter)
            OnCommand(CommandId::ViewStretchDefault);
        else
            StepStretch(!less);
        clearQuick();
        return true;
    }
    return false;
}

void CQVView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Accepted in advance because the branches below leave with a plain return; the end of the
    // method takes it back for keys that nobody used.
    event->accept();
    // The preview comes before the view's own keys and may take any of them.
    if (m_hooks.keyPreview && m_hooks.keyPreview(key)) return;
    // Ctrl with Up or Down changes the pitch if a note head is selected; otherwise the same keys
    // go on to scroll below.
    if (ctrl && (key == Qt::Key_Up || key == Qt::Key_Down) && SelectionHoldsNoteHead()) {
        if (m_hooks.changePitch) m_hooks.changePitch(key == Qt::Key_Up);
        return;
    }
    // Does not return, so that held keys and the main window still see the key. The arrow cases
    // further down test for Ctrl so that the page is not scrolled twice.
    if (ctrl && isArrow(key)) {
        if (key == Qt::Key_Left || key == Qt::Key_Right)
            OnHScroll(key == Qt::Key_Left ? kLineUp : kLineDown);
        else
            OnVScroll(key == Qt::Key_Up ? kLineUp : kLineDown);
    }
    if (HandleHeldKeyChord(key)) return;
    if (CQVApp* app = GetQVApp())
        if (auto* frame = dynamic_cast<CMainFrame*>(app->GetMainWindow()))
            if (frame->RouteKeyDown(this, key, shift, ctrl)) return;
    const CHeldKeys& held = CHeldKeys::Instance();
    switch (key) {
    case Qt::Key_PageDown:
        // With P held the page keys belong to the playback cursor.
        if (held.IsDown(Qt::Key_P)) return;
        shift ? NextPage(false, kKeepStaff) : ScrollPageWise(true);
        return;
    case Qt::Key_PageUp:
        if (held.IsDown(Qt::Key_P)) return;
        shift ? PreviousPage(false, kKeepStaff) : ScrollPageWise(false);
        return;
    case Qt::Key_Escape:
        // Escape works in two steps: the first press removes a region, and another one clears the
        // selection.
        if (m_region->State != KE::CRangeSelectionEngine::kNoRange) {
            OnUnselectRegion();
            return;
        }
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (key != Qt::Key_Escape && (held.IsDown(Qt::Key_F4) || held.IsDown(Qt::Key_S))) {
            if (m_hooks.addModeByKey) m_hooks.addModeByKey();
            return;
        }
        if (m_score && m_score->GetSelectionCount() > 0) {
            m_score->ClearSelection(false);
            InvalidateScore();
        }
        return;
    case Qt::Key_Down:
        if (!ctrl) OnVScroll(kLineDown);
        return;
    case Qt::Key_Up:
        if (!ctrl) OnVScroll(kLineUp);
        return;
    case Qt::Key_Left:
        if (!ctrl) OnHScroll(kLineUp);
        return;
    case Qt::Key_Right:
        if (!ctrl) OnHScroll(kLineDown);
        return;
    case Qt::Key_Home:
        if (!ctrl) break;
        Rewind();
        return;
    case Qt::Key_End:
        if (!ctrl || !m_score) break;
        // The last page is known only when the whole song has been laid out, so the jump waits for
        // it.
        WaitForPagesAfterShown();
        if (m_score->GetPageCount() == 0) break;
        GoToPage(m_score->GetPageCount() - 1, true, kPageTop, true);
        return;
    case Qt::Key_Space:
        if (m_hooks.playOrStop)
            m_hooks.playOrStop(shift);
        else
            PlayOrStop(shift);
        return;
    default:
        break;
    }
    // Takes back the early accept, so that the key goes on to the parent widget.
    event->ignore();
    CShellView::keyPressEvent(event);
}

bool CQVView::SelectionHoldsNoteHead() const {
    if (!m_score) return false;
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = m_score->GetFirstSelected(pos); o; o = m_score->GetNextSelected(pos))
        if (dynamic_cast<KE::CNoteHead*>(o)) return true;
    return false;
}

namespace {
// The score view that last gained the focus, program-wide.
const CQVView* g_lastFocusedView = nullptr;
}  // namespace

void CQVView::focusInEvent(QFocusEvent* event) {
    CShellView::focusInEvent(event);
    if (!m_score) return;
    if (m_hooks.applyPlayAlongSound) m_hooks.applyPlayAlongSound();
    // The tool is set up again only if the focus comes from another score view; returning from a
    // dialog leaves it as it was. The remembered pointer is compared and not followed, so it may
    // outlive its view.
    if (g_lastFocusedView != this) {
        g_lastFocusedView = this;
        if (m_hooks.activateTool) m_hooks.activateTool();
    }
}

void CQVView::focusOutEvent(QFocusEvent* event) {
    if (m_score && m_hooks.toolFocusLost) m_hooks.toolFocusLost();
    // A drag loses its button release with the focus: end it now.
    if (m_region->State == KE::CRangeSelectionEngine::kDragging) m_region->Cancel();
    CShellView::focusOutEvent(event);
}

// ---- timers ----

bool CQVView::IsTimerActive(int id) const {
    const int slot = timerSlot(id);
    return slot >= 0 && m_timers[slot]->isActive();
}

int CQVView::TimerInterval(int id) const {
    const int slot = timerSlot(id);
    return slot >= 0 ? m_timers[slot]->interval() : 0;
}

// After the user has moved the page during a run, following rests for four seconds. Another call
// restarts the timer, so repeated paging stretches the pause.
void CQVView::HoldOffFollowing() {
    m_followHeldOff = true;
    m_timers[timerSlot(kTimerFollow)]->start(4000);
}

void CQVView::StartCountInTimer(int milliseconds) {
    // The first second shows at once; each tick counts one more down.
    m_countInTime = std::max(0, milliseconds - 1000);
    // The display counts up to the start in negative seconds: 3000 ms leave 2000 in m_countInTime
    // and show -3, and the ticks that follow show -2 and -1.
    ShowSongTime(-(m_countInTime / 1000) - 1);
    m_timers[timerSlot(kTimerCountIn)]->start(1000);
}

// Zero or a negative number switches automatic saving off. Calling again with another number
// restarts the interval from now.
void CQVView::SetAutoSaveTimer(int minutes) {
    QTimer* timer = m_timers[timerSlot(kTimerAutoSave)];
    if (minutes <= 0) {
        timer->stop();
        return;
    }
    timer->start(minutes * 60000);
}

// Sets a flag that the timer takes back after 600 ms; a further call in the meantime starts the
// time over.
void CQVView::StartClickHoldOff() {
    m_clickHeldOff = true;
    m_timers[timerSlot(kTimerClickHoldOff)]->start(600);
}

// Counts down before the next practice loop. The ticks show the seconds left, and the tick that
// finds none left starts the loop.
void CQVView::StartPracticeCountDown(int loops, int seconds) {
    m_practiceLoops = loops;
    m_practiceCountDown = seconds;
    m_timers[timerSlot(kTimerPractice)]->start(1000);
}

// The common handler of the five timers. They repeat by default, so the cases that should happen
// once stop their timer themselves.
void CQVView::OnTimer(int id) {
    const int slot = timerSlot(id);
    if (slot < 0) return;
    QTimer* timer = m_timers[slot];
    switch (id) {
    case kTimerFollow:
        timer->stop();
        m_followHeldOff = false;
        break;
    case kTimerPractice:
        // With 2 seconds the first tick shows 2, the second shows 1, and the third starts the
        // loop.
        if (m_practiceCountDown <= 0) {
            timer->stop();
            ShowStatus(QStringLiteral("Remaining practice loops: %1").arg(m_practiceLoops));
            if (m_hooks.playPracticeLoop)
                m_hooks.playPracticeLoop();
            else
                PlayPracticeLoop();
        } else {
            ShowStatus(QStringLiteral("Remaining practice loops: %1  COUNT DOWN: %2")
                           .arg(m_practiceLoops)
                           .arg(m_practiceCountDown));
            --m_practiceCountDown;
        }
        break;
    case kTimerAutoSave:
        // The hook decides if it is set, otherwise the song's own mark. The timer keeps running,
        // so the question comes up again after each interval.
        if (m_hooks.isModified ? m_hooks.isModified() : (m_song && m_song->GetModified(0)))
            if (m_hooks.queueAutoSave) m_hooks.queueAutoSave();
        break;
    case kTimerCountIn:
        m_countInTime = std::max(0, m_countInTime - 1000);
        ShowSongTime(-(m_countInTime / 1000) - 1);
        // The count reaching zero stops the timer before playback begins, so that no further tick
        // starts it a second time.
        if (m_countInTime == 0) {
            timer->stop();
            if (m_hooks.startPlayback)
                m_hooks.startPlayback(0, kSongEndTick, true);
            else
                StartPlayback(0, kSongEndTick, true);
        }
        break;
    case kTimerClickHoldOff:
        timer->stop();
        m_clickHeldOff = false;
        break;
    default:
        break;
    }
}

// ---- playback ----

namespace {

CMainFrame* playbackFrame() {
    CQVApp* app = GetQVApp();
    return app ? dynamic_cast<CMainFrame*>(app->GetMainWindow()) : nullptr;
}

CMainToolBar* playbackToolBar() {
    auto* frame = dynamic_cast<CCantrixMainFrame*>(playbackFrame());
    return frame ? frame->MainToolBar() : nullptr;
}

}  // namespace

// A port manager given to this view is preferred over the program's shared one.
KE::CMidiPortManager* CQVView::PortManager() const {
    return m_ports ? m_ports : KE::CMidiPortManager::GetMidiPortManager();
}

KE::CRecPlayEngine* CQVView::Engine() const {
    KE::CMidiPortManager* ports = PortManager();
    return ports ? &ports->GetEngine() : nullptr;
}

// True only for the view that started the run. The engine is shared, so another view's music must
// not move the cursor here or block edits.
bool CQVView::IsPlaying() const {
    const KE::CRecPlayEngine* engine = Engine();
    return m_runOwner && engine && engine->IsPlaying();
}

// Both results are set even when the answer is false, so the caller does not read leftover values.
bool CQVView::IsGraphPaletteShown(int& eventClass, int& controller) const {
    eventClass = CCantrixMainFrame::kNoGraphEvent;
    controller = 0;
    const auto* frame = dynamic_cast<const CCantrixMainFrame*>(playbackFrame());
    if (!frame || !frame->IsGraphPaletteShown()) return false;
    frame->GetGraphEventType(eventClass, controller);
    return true;
}

// Tells the score which events to draw as a graph. With graph mode on and a known event type it
// fills in the query and returns 1; in the other cases it returns 0.
long CQVView::AnswerControllerGraph(KE::CScoreQuery& query) const {
    // The frame the view sits in; a view on its own asks the application's.
    const auto* frame = dynamic_cast<const CCantrixMainFrame*>(window());
    if (!frame) frame = dynamic_cast<const CCantrixMainFrame*>(playbackFrame());
    if (!frame || !frame->IsGraphModeActive()) return 0;
    int eventClass = CCantrixMainFrame::kNoGraphEvent;
    int controller = 0;
    frame->GetGraphEventType(eventClass, controller);
    switch (eventClass) {
    case CCantrixMainFrame::kTempoEvent:
        query.eventClass = &KE::CEventTempo::classCEventTempo;
        break;
    case CCantrixMainFrame::kControlEvent:
        query.eventClass = &KE::CEventControlChange::classCEventControlChange;
        break;
    case CCantrixMainFrame::kPitchBendEvent:
        query.eventClass = &KE::CEventPitchBend::classCEventPitchBend;
        break;
    default:
        return 0;
    }
    query.value = controller;
    return 1;
}

// During a run the answer is the play position, whatever the pointer is over, and track stays
// null. Stopped, the point is looked up on the page; false means outside the page or over no
// measure.
bool CQVView::GetLocationUnderMouse(QPoint point, KE::CTrack*& track, KE::CLocation& location) const {
    track = nullptr;
    if (IsPlaying()) {
        location = m_playbackLocation;
        // A run that has not reported a location yet counts as standing at the song's beginning.
        if (location.m_measure < 0) location = KE::CLocation(0, KE::g_sliceZero);
        return true;
    }
    auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
    if (!page || !rect().contains(point)) return false;
    auto dc = ClientContextForRegion();
    const QPoint p = DeviceToPage(point);
    KE::CFindLocationRequest request;
    request.root = page;
    request.x = p.x();
    request.y = p.y();
    request.dc = dc.get();
    KE::CFindLocation find(request);
    if (!find.Find() || find.m_measureNumber < 0) return false;
    track = find.m_track;
    location.InitValidated(find.m_measureNumber, find.m_slice);
    return true;
}

CShellView::SUnderMouse CQVView::UnderMouseContext() const {
    // The page by its place, not its address: a layout makes a page object
    // anew for measures that did not change, and a new page may take the
    // address of the one it replaced.
    SUnderMouse context;
    if (KE::CScorePage* page = GetCurrentPage()) {
        context.pageIndex = int(GetCurrentPageIndex());
        context.firstMeasure = page->GetFirstMeasure();
        context.measureCount = page->GetMeasureCount();
        // Raised by layouts that may change the page shown. A page with the same place and the
        // same measures can so still be told from an older one with other contents.
        context.generation = m_pageGeneration;
    }
    context.scrollX = ScrollX();
    context.scrollY = ScrollY();
    context.zoom = DevicePerLogical();
    context.pageView = m_pageView;
    context.live = IsPlaying();
    return context;
}

// Empty during a run, because the location then comes from the play position and brings no track.
QString CQVView::TrackUnderMouseText() const {
    KE::CTrack* track = nullptr;
    KE::CLocation location;
    if (!GetLocationUnderMouse(mapFromGlobal(QCursor::pos()), track, location) || !track) return {};
    return QString::fromStdString(track->GetName());
}

QString CQVView::LocationUnderMouseText() const {
    KE::CTrack* track = nullptr;
    KE::CLocation location;
    KE::CConductor* conductor = m_song ? m_song->GetConductor() : nullptr;
    if (!conductor || !GetLocationUnderMouse(mapFromGlobal(QCursor::pos()), track, location)) return {};
    std::string text;
    conductor->FormatLocation(text, location, "%i/%i/%i");
    return QString::fromStdString(text);
}

void CQVView::PostToView(std::function<void()> call) {
    // The engine's threads only post: the call runs later on the UI thread,
    // and not at all once the view is gone.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void CQVView::SetPlaybackLocation(const KE::CLocation& location) {
    KE::CLocation target = location;
    // A location before the part's range shows the range's first measure.
    if (m_score && m_score->GetPageCount() > 0 && target.m_measure < m_score->GetPage(0)->GetFirstMeasure()) {
        target = KE::CLocation();
        target.InitAtMeasureStart(m_score->GetPage(0)->GetFirstMeasure());
    }
    // The cursor is an overlay, so its old and new places are painted again and the page picture
    // is kept. The old rectangle has to be taken before the location changes.
    const QRect before = PlaybackCursorRect();
    m_playbackLocation = target;
    const QRect after = PlaybackCursorRect();
    if (!before.isNull()) update(before);
    if (!after.isNull()) update(after);
}

QRect CQVView::PlaybackCursorRect() const {
    // The bar marks the play position of a run; a stopped view shows the page alone.
    if (!m_showCursor || !IsPlaying()) return {};
    auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
    // A location on another page has no cursor here, and a null rectangle stands for that.
    if (!page || m_playbackLocation.m_measure < page->GetFirstMeasure() ||
        m_playbackLocation.m_measure > page->GetLastMeasure())
        return {};
    for (KE::CSystem* system : page->GetSystems()) {
        if (m_playbackLocation.m_measure < system->GetFirstMeasure() ||
            m_playbackLocation.m_measure > system->GetLastMeasure())
            continue;
        // From the first shown staff's top line through the stack, as the region's tint.
        const KE::CPoint origin = system->GetAbsoluteOrigin();
        // Stays 0 if the system shows no ordinary staff, and the bar then begins at the system's
        // own origin.
        long top = 0;
        for (KE::CStaff* staff : system->GetStaves())
            if (!staff->IsHiddenInSystem() && !staff->IsConductorStaff()) {
                top = staff->GetTopLine();
                break;
            }
        auto dc = ClientContextForRegion();
        const long height = system->GetStaffStackHeight(dc.get());
        const long x = system->GetXOfLocation(m_playbackLocation);
        return PageToDevice(QRect(int(origin.x + x), int(origin.y + top), 1, int(height))).adjusted(-1, -4, 1, 4);
    }
    return {};
}

void CQVView::SetPlaybackCursorFromSelection() {
    KE::CTrack *first = nullptr, *last = nullptr;
    KE::CLocation start, end;
    // Nothing selected keeps the cursor where it is.
    if (GetSelectionRange(true, first, last, start, end)) SetPlaybackLocation(start);
}

// One command for both directions: it ends a practice session, else stops this view's run, else
// starts at the playback location. A start runs to the end of the song without a forced count-in.
void CQVView::PlayOrStop(bool fromSelection) {
    if (m_practiceActive) {
        EndPractice();
        return;
    }
    if (IsPlaying()) {
        StopPlayback(false, false);
        ResetTransportDisplay();
        return;
    }
    if (!m_song) return;
    if (fromSelection) SetPlaybackCursorFromSelection();
    LONG tick = 0;
    // Converts the location into a tick as played, the unit StartPlayback expects and converts
    // back into a location.
    m_song->GetConductor()->GetPlayedTickOfLocation(tick, m_playbackLocation, 0);
    StartPlayback(tick, kSongEndTick, false);
}

// Sets the volume for the staves of the current part and remembers it per track, so that the next
// run starts with it.
void CQVView::ApplyMasterVolume(int volume) {
    volume = std::clamp(volume, 0, 100);
    if (CQVApp* app = GetQVApp()) app->SetMasterVolume(volume);
    m_masterVolume = volume;
    KE::CStaffArrangement* part = m_song ? m_song->GetCurrentStaffArrangement() : nullptr;
    if (!part) return;
    const bool region = m_region->State == KE::CRangeSelectionEngine::kComplete;
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* staff = part->GetFirstStaffDescription(pos, true); staff;
         staff = part->GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = staff->GetTrack();
        if (!track) continue;
        int value = volume;
        // A complete region is brought out against the rest. At volume 80 its tracks get 80 and
        // the others 50; at 30 its tracks get 50 and the others 30.
        if (region) value = m_region->IsTrackInRange(track) ? std::max(volume, 50) : std::min(volume, 50);
        // Adds the track or finds the value it had. An unchanged value is skipped, so the engine
        // is told only about real changes.
        auto [at, added] = m_trackVolumes.try_emplace(track, value);
        if (!added && at->second == value) continue;
        at->second = value;
        // A run that plays takes the change at once.
        if (IsPlaying() && m_runOwner)
            if (KE::CRecPlayEngine* engine = Engine()) engine->SetTrackVolume(track, value);
    }
}

// A track that has not been given a volume of its own takes the master volume.
int CQVView::PlaybackVolumeOf(const KE::CTrack* track) const {
    auto it = m_trackVolumes.find(track);
    return it == m_trackVolumes.end() ? m_masterVolume : it->second;
}

// Reads the volume from the hook if there is one, else from the application, else keeps the view's
// own.
void CQVView::ApplyToolbarVolume() {
    int volume = m_masterVolume;
    if (m_transport.volume)
        volume = m_transport.volume();
    else if (CQVApp* app = GetQVApp())
        volume = app->GetMasterVolume();
    ApplyMasterVolume(volume);
}

// One observer serves the whole program, so its functions are told which view is meant.
CQVView::CPlayListObserver& CQVView::PlayListObserver() {
    static CPlayListObserver observer;
    return observer;
}

// Drops a count-in before its end, so that the playback it was to start does not come.
void CQVView::CancelCountDown() {
    m_timers[timerSlot(kTimerCountIn)]->stop();
    m_countInTime = 0;
    ShowSongTime(0);
}

// Starts a run between two played ticks and returns false if nothing was started. It brings up the
// start page, works out count-in and hangover, fills in the engine's start record and sets up how
// notices come back to this view.
bool CQVView::StartPlayback(long startTick, long endTick, bool playList, bool countInForced, bool closeWhenDone,
                            HWND notify) {
    if (PlayListObserver().started) PlayListObserver().started(*this, playList);
    setFocus();
    m_closeWhenDone = closeWhenDone;
    m_playNotify = notify;
    KE::CStaffArrangement* part = m_song ? m_song->GetCurrentStaffArrangement() : nullptr;
    // A part without a visible staff that has a track gives nothing to play.
    if (!part || !part->HasVisibleTrackStaff()) return false;
    ApplyToolbarVolume();
    KE::CMidiPortManager* ports = PortManager();
    KE::CMidiDeviceConfig* config = ports ? ports->GetConfigManager().GetCurrentConfig() : nullptr;
    if (!config) {
        CPromptService::Current().Ask(
            QStringLiteral("Cannot start playback because no MIDI device configuration has been selected.  Use "
                           "the MIDI Device Config command in the Settings menu."),
            EPromptButtons::Ok, EPromptIcon::Warning, this);
        return false;
    }
    KE::CRecPlayEngine& engine = ports->GetEngine();
    // There is one engine for the views, so a run of another view ends here too.
    if (engine.IsPlaying()) engine.Stop();
    // The run follows and lights notes over the whole song.
    FinishEngravingSlices();
    // Note heads judge a late light by the clock their notes were stamped with.
    KE::CEngraveNote::SetPlaybackClock(&engine.GetClock());
    KE::CConductor& conductor = *m_song->GetConductor();
    KE::CLocation location;
    int pass = 0;
    // A tick that matches no place in the song ends the attempt before the engine is touched
    // further.
    if (!conductor.GetLocationOfPlayedTick(LONG(startTick), location, pass)) return false;
    m_playMeasure = location.m_measure;
    SetPlaybackLocation(location);
    if (m_score) {
        KE::CScorePage* page = m_score->FindPageOfMeasure(location.m_measure);
        // The page is turned only if the start lies on another one, so the scroll position is
        // otherwise kept.
        if (page && page->GetPageIndex() != GetCurrentPageIndex()) {
            if (!GoToPage(page->GetPageIndex(), false, kKeepPosition, true)) return false;
            update();
        }
    }
    // Without a previous system ScrollToFollow treats the start as a new system and brings it into
    // view as a whole.
    m_followedSystem = nullptr;
    ScrollToFollow(location.m_measure, location.m_slice);
    // Count-in and hangover from the song's pickup options.
    CMainFrame* frame = playbackFrame();
    const bool metronome = m_transport.metronome ? m_transport.metronome() : frame && frame->PlaybackMetronome();
    LONG countIn = 0, hangover = 0;
    if (const KE::CPickupBeatsOptions* pickup = m_song->GetPickupOptions()) {
        // A forced count-in overrides the song's options. Otherwise it needs the metronome or the
        // option to count in without it, and it must not be reserved for recording.
        const bool wanted = countInForced ||
                            ((metronome || pickup->m_pickupWithoutMetronome) && !pickup->m_pickupForRecordingOnly);
        if (wanted) {
            countIn = pickup->GetPickupTicks(conductor, location, countInForced);
            // The extra time after the end is added only to a finished region, and not in
            // practice, where the count-in is forced.
            if (!countInForced && m_region->State == KE::CRangeSelectionEngine::kComplete)
                hangover = pickup->GetHangoverTicks(conductor, m_region->EndLocation);
        }
    }
    ShowStatus(QString());
    // At least 1, since the tempo scale divides by it.
    const int percent = std::max(1, TempoPercent());
    CAppSettings* settings = GetQVApp() ? GetQVApp()->GetSettings() : nullptr;
    const auto option = [settings](ESetting id, int fallback) { return settings ? settings->Get(id) : fallback; };
    m_showCursor = option(ESetting::ShowVerticalCursor, 1) != 0;

    KE::CRecPlayEngine::SStart run;
    run.tracks = m_song->GetTrackList();
    run.config = config;
    run.countIn = countIn;
    run.endExtension = hangover;
    // The count-in lies before the music, so the start may be negative: from tick 0 with a
    // count-in of 1920 the run begins at -1920.
    run.start = std::int32_t(startTick - countIn);
    run.end = std::int32_t(endTick);
    run.primeTick = std::int32_t(startTick - countIn + 1000);
    run.pageTurnLead = m_song->GetPageTurnAnticipation();
    run.metronome = metronome;
    run.countInMetronome = countIn > 0;
    // The scale stretches time, so slower playing gives a larger number: 50 percent gives 2.0 and
    // 200 percent gives 0.5.
    run.tempoScale = 100.0 / percent;
    run.highlightNotes = option(ESetting::HighlightActiveNotes, 1) != 0;
    run.highlightLyrics = option(ESetting::HighlightLyrics, 1) != 0;
    run.highlightChordNames = option(ESetting::HighlightChordNames, 1) != 0;
    run.lyricLead = option(ESetting::TickLyricsAnticipation, 240);
    // The toolbar's song time counts the run's seconds.
    run.secondsNotify = true;
    run.volumeScales.insert(m_trackVolumes.begin(), m_trackVolumes.end());
    if (m_score) {
        // The new link replaces that of the last run. The run gets a plain pointer to it, so the
        // link has to stay as long as the engine plays.
        m_playbackLink = std::make_unique<KE::CScorePlaybackLink>(*m_score);
        run.score = m_playbackLink.get();
    }
    QPointer<CQVView> self(this);
    // Each run gets its own number. The notices carry it, and one with an older number is dropped
    // on arrival.
    const int serial = ++m_runSerial;
    // Called on the engine's threads. It does not touch the view's data but posts the work to the
    // UI thread.
    run.procedures.notify = [self, serial](UINT message, WPARAM wParam, LPARAM lParam, HWND, void (*drop)(LPARAM)) {
        // From the engine's threads: the message is posted; the view frees
        // what the message carries on every path.
        if (!self) {
            // Without a view nobody will receive the message, so what it points to is freed here.
            if (drop)
                drop(lParam);
            else if (message == KE::kMsgMetronomeBeat)
                delete reinterpret_cast<KE::SMetronomeBeat*>(lParam);
            return;
        }
        // A posted call that never runs (the view or the program ends first)
        // still frees what the message carries.
        struct SCarried {
            UINT message = 0;
            LPARAM lParam = 0;
            void (*drop)(LPARAM) = nullptr;
            bool taken = false;
            ~SCarried() {
                // Frees the message's data when the posted call goes away, whether it ran or not,
                // unless the handler took it over.
                if (taken) return;
                if (message == KE::kMsgMetronomeBeat)
                    delete reinterpret_cast<KE::SMetronomeBeat*>(lParam);
                else if (drop)
                    drop(lParam);
            }
        };
        // Filled in place: a temporary's destructor would free the record.
        auto carried = std::make_shared<SCarried>();
        carried->message = message;
        carried->lParam = lParam;
        carried->drop = drop;
        QMetaObject::invokeMethod(
            self.data(),
            [self, serial, message, wParam, lParam, carried] {
                std::unique_ptr<KE::SMetronomeBeat> beat;
                if (message == KE::kMsgMetronomeBeat) {
                    beat.reset(reinterpret_cast<KE::SMetronomeBeat*>(lParam));
                    // The beat now belongs to the unique pointer, so the record must not delete it
                    // a second time. Messages with a drop function keep it, and it runs after the
                    // handler.
                    carried->taken = true;
                }
                // Notices of an earlier run (its stop among them) are stale.
                if (self && serial == self->m_runSerial) {
                    switch (message) {
                    case KE::kMsgHighlight:
                        self->OnNoteHighlight(wParam, lParam);
                        break;
                    case KE::kMsgMetronomeBeat:
                        self->OnBeatPosition(wParam, std::move(beat));
                        break;
                    case KE::kMsgPlaybackStopped:
                        self->OnPlaybackStopped();
                        break;
                    case KE::kMsgSeconds:
                        self->OnSecondsElapsed(int(lParam));
                        break;
                    default:
                        break;
                    }
                }
            },
            Qt::QueuedConnection);
    };
    // The notes sent are shown to the live-note listeners (the device
    // window's lights, the delay tap-in, the quick setup): the engine's
    // thread only posts them, after the send.
    if (CQVApp* app = GetQVApp())
        if (CHostMidiProcedures* live = app->GetMidiProcedures())
            run.procedures.send = [ports, live](KE::CMidiOutPort* port, BYTE status, BYTE data1, BYTE data2) {
                // The note goes out before it is reported to the listeners, so that the display
                // does not delay the sound.
                ports->Send(port, status, data1, data2);
                live->PostLiveNoteOut(port, status, data1, data2);
            };
    // Set before the start because IsPlaying answers for the owner only, and the handlers of the
    // notices ask it first.
    m_runOwner = true;
    m_followHeldOff = false;
    // The engine reports its own failures; nothing to play leaves the transport stopped.
    if (!engine.Start(run)) {
        engine.Stop(false);
        m_runOwner = false;
        return false;
    }
    // Fills the queue at once and does not wait for the timer's first interval.
    engine.Pump();
    m_pumpTimer->start();
    repaint();
    if (CQVApp* app = GetQVApp())
        if (auto* frame = dynamic_cast<CMainFrame*>(app->GetMainWindow())) frame->SetPlaybackRunning(true);
    return true;
}

// Stops the engine and switches the transport display. The view's own clean-up, such as the lit
// notes, follows in OnPlaybackStopped when the engine's notice arrives.
void CQVView::StopPlayback(bool keepFocus, bool fromPlayList) {
    if (PlayListObserver().stopped) PlayListObserver().stopped(*this, fromPlayList);
    m_timers[timerSlot(kTimerPractice)]->stop();
    // With no loops left, OnPlaybackStopped ends a practice session and does not start its next
    // loop.
    m_practiceLoops = 0;
    if (KE::CRecPlayEngine* engine = Engine()) engine->Stop(true);
    if (CQVApp* app = GetQVApp())
        if (auto* frame = dynamic_cast<CMainFrame*>(app->GetMainWindow())) frame->SetPlaybackRunning(false);
    if (!keepFocus) setFocus();
}

void CQVView::ResetTransportDisplay() {
    if (CQVApp* app = GetQVApp())
        if (auto* frame = dynamic_cast<CMainFrame*>(app->GetMainWindow())) frame->SetPlaybackRunning(false);
}

void CQVView::OnStopButton() {
    setFocus();
    if (m_practiceActive) {
        EndPractice();
        return;
    }
    if (IsPlaying()) {
        StopPlayback(false, false);
        ResetTransportDisplay();
    }
}

// Moves a running playback to another place by stopping and starting again. The tick is turned
// into a location and that into a played tick, which is what StartPlayback takes.
void CQVView::RelocatePlayback(long tick) {
    if (!IsPlaying() || !m_song) return;
    KE::CConductor& conductor = *m_song->GetConductor();
    const KE::CLocation location = conductor.GetLocationOfTick(LONG(tick));
    LONG played = 0;
    conductor.GetPlayedTickOfLocation(played, location, 0);
    StopPlayback(false, true);
    // The stop's notice is handled before the restart.
    PostToView([this, played] { OnRestartPlayback(played); });
}

void CQVView::OnRestartPlayback(long playedTick) {
    // If another run began before this posted call arrived, that run stays.
    if (IsPlaying()) return;
    StartPlayback(playedTick, kSongEndTick, false);
}

// Stopped, the button turns the page. In a run it switches between normal and fast playing.
void CQVView::FastForward() {
    if (!m_score) return;
    KE::CRecPlayEngine* engine = Engine();
    if (!IsPlaying() || !engine->GetContext()) {
        NextPage(false, kPageTop);
        setFocus();
        return;
    }
    const double scale = engine->GetContext()->GetTempoScale();
    // The tempo scale itself tells the state: 1.0 is above 0.21 and becomes 0.2, and the next
    // press takes it back to 1.0. The limit lies a little above 0.2 to leave room for rounding.
    const bool faster = scale > 0.21;
    engine->GetContext()->SetTempoScale(faster ? scale * 0.2 : scale * 5);
    if (m_transport.showFastForward) m_transport.showFastForward(faster);
}

// Switches the light of a sounding object on or off and repaints just its places. The object sets
// its own flags, and m_highlighted remembers what was set and where.
void CQVView::OnNoteHighlight(WPARAM wParam, LPARAM lParam) {
    if (!IsPlaying() || !GetCurrentPage()) return;
    // A run over the score names the object by a handle; one without, by the object.
    KE::COndrel* object = m_playbackLink ? KE::CScorePlaybackLink::ResolveHandle(lParam)
                                         : reinterpret_cast<KE::COndrel*>(lParam);
    if (!object) return;
    // The low byte tells on from off.
    const bool on = (wParam & 0xff) != 0;
    auto found = std::find_if(m_highlighted.begin(), m_highlighted.end(),
                              [object](const CLitObject& lit) { return lit.object == object; });
    std::vector<QRect> areas;
    if (on) {
        // A second notice for an object that is lit already would add it twice.
        if (found != m_highlighted.end()) return;
        CLitObject lit;
        lit.object = object;
        std::vector<KE::COndrel*> pieces{object};
        if (object->CanPlay()) {
            // The object lights itself: a note head its whole tied series, and
            // a note played too late for its light not at all.
            const DWORD before = object->GetFlags();
            if (!object->SetPlaying(true)) return;
            // Only the bits that this call switched on are remembered: with flags 0x01 before and
            // 0x05 after, 0x04. Clearing them later leaves flags alone that the object had before.
            lit.bits = object->GetFlags() & ~before;
            if (auto* head = dynamic_cast<KE::CNoteHead*>(object)) {
                // A tied series lights up as a whole, so its heads are collected from the first to
                // the last.
                pieces.clear();
                for (KE::CNoteHead* h = head->GetFirstOfSeries(); h; h = h->GetNextTied()) pieces.push_back(h);
            }
        } else {
            lit.bits = KE::kOndrelSounding;
            object->SetFlags(lit.bits, KE::kFlagsSet);
        }
        auto dc = ClientContextForRegion();
        for (KE::COndrel* piece : pieces) {
            KE::CRect bounds;
            piece->GetRedrawBounds(bounds, dc.get());  // on the page already
            lit.pieces.push_back({piece, QRect(int(bounds.left), int(bounds.top), int(bounds.right - bounds.left),
                                               int(bounds.bottom - bounds.top))});
        }
        areas = LitAreasOnPage(lit);
        m_highlighted.push_back(std::move(lit));
    } else {
        // The object switches itself off even if it is not in the list, because a layout in the
        // meantime may have emptied the list.
        if (object->CanPlay()) object->SetPlaying(false);
        if (found == m_highlighted.end()) {
            if (!object->CanPlay()) object->SetFlags(KE::kOndrelSounding, KE::kFlagsClear);
            return;
        }
        SetLitBits(*found, false);
        areas = LitAreasOnPage(*found);
        m_highlighted.erase(found);
    }
    // The lit note is tinted over the page image: only its rectangles are painted again.
    for (const QRect& area : areas)
        if (!area.isNull()) update(PageToDevice(area).adjusted(-2, -2, 2, 2));
}

// The places of a lit object on the page shown. A tied series can run over a page turn, and the
// pieces on the other page are left out.
std::vector<QRect> CQVView::LitAreasOnPage(const CLitObject& lit) const {
    std::vector<QRect> areas;
    KE::CScorePage* page = GetCurrentPage();
    for (const auto& [piece, area] : lit.pieces)
        if (page && piece->FindPage() == page) areas.push_back(area);
    return areas;
}

void CQVView::SetLitBits(const CLitObject& lit, bool on) {
    for (const auto& piece : lit.pieces) piece.first->SetFlags(lit.bits, on ? KE::kFlagsSet : KE::kFlagsClear);
}

// Lets the sounding objects draw themselves once more above the tinted page. The page picture is
// not touched, so nothing has to be drawn anew when a note ends.
void CQVView::DrawPlayingObjects(QPainter& painter) {
    const long index = GetCurrentPageIndex();
    if (!m_score || index < 0 || m_blank) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(m_origin);
    // As the page image is drawn: the score's page fills the page's size on the device.
    KE::CScrivelDC::COptions options;
    QPaintDevice* device = painter.device();
    KE::CScrivelDC probe(device->logicalDpiX(), device->logicalDpiY(), options);
    const double w = probe.LogToDevX(m_score->GetPageWidth());
    const double h = probe.LogToDevY(m_score->GetPageHeight());
    const double f = DevicePerLogical();
    // The drawing context has its own idea of the page's size, and this stretches it to the size
    // on screen: if the context gives 800 pixels where the page takes 1000, the factor is 1.25.
    if (w > 0 && h > 0) painter.scale(m_score->GetPageWidth() * f / w, m_score->GetPageHeight() * f / h);
    try {
        KE::CScrivelDC dc(&painter, options);
        // A sung lyric marks no line of its own here: its tint shows it.
        for (const CLitObject& lit : m_highlighted)
            if ((lit.bits & KE::kOndrelSounding) && !LitAreasOnPage(lit).empty())
                lit.object->DrawPlaying(&dc, DWORD(index));
    } catch (...) {
        qWarning("score view: a sounding note could not be drawn");
    }
    painter.restore();
}

// Moves the page, the scroll position and the cursor with the beat. The beat is owned here and
// freed on return.
int CQVView::OnBeatPosition(WPARAM, std::unique_ptr<KE::SMetronomeBeat> beat) {
    if (!beat || !IsPlaying()) return 0;
    // The window that asked for the run hears each beat (the delay check beeps on it).
    if (m_playNotify) ::PostMessage(m_playNotify, CMidiConfigService::kMsgTestBeat, 0, 0);
    // While the user looks elsewhere neither the page nor the cursor moves; later beats pick up
    // again after the pause.
    if (m_followHeldOff) return -1;
    m_playMeasure = beat->measure;
    m_playSlice = std::abs(beat->position);
    if (m_playMeasure < 0) return -1;
    KE::CConductor& conductor = *m_song->GetConductor();
    long display = m_playMeasure;
    const long measureTicks = conductor.GetMeter(int(m_playMeasure)).GetMeasureTicks();
    // Turns the page early. With 1920 ticks in the measure and an anticipation of 240, the next
    // measure is the one to show from position 1680 on.
    if (m_playSlice >= measureTicks - m_song->GetPageTurnAnticipation()) display = m_playMeasure + 1;
    KE::CScorePage* page = GetCurrentPage();
    if (!page || display < page->GetFirstMeasure() || display > page->GetLastMeasure()) {
        KE::CScorePage* next = m_score ? m_score->FindPageOfMeasure(display) : nullptr;
        if (!next) return -1;
        // Passing false for holdOff matters here: a page turn by playback itself must not suspend
        // the following.
        if (!GoToPage(next->GetPageIndex(), false, kKeepStaff, false)) return 0;
        page = GetCurrentPage();
    }
    // Near a page turn the coming measure's start is brought into sight.
    if (display != m_playMeasure)
        ScrollToFollow(display, KE::g_sliceZero);
    else
        ScrollToFollow(m_playMeasure, KE::CSlice::FromTicks(m_playSlice));
    // After an early turn the sounding measure still lies on the previous page, so the cursor
    // stays where it was until the new page is reached.
    if (page && m_playMeasure >= page->GetFirstMeasure() && m_playMeasure <= page->GetLastMeasure()) {
        const KE::CLocation location(m_playMeasure, KE::CSlice::FromTicks(m_playSlice));
        SetPlaybackLocation(location);
    }
    return 0;
}

// Takes the light off the objects as well. StartLayout merely empties the list, because after
// engraving the objects may no longer exist.
void CQVView::ClearHighlights() {
    for (const CLitObject& lit : m_highlighted) SetLitBits(lit, false);
    m_highlighted.clear();
    update();
}

// Cleans up after a run, whether it reached its end or was stopped, and decides how a practice
// session goes on.
void CQVView::OnPlaybackStopped() {
    m_timers[timerSlot(kTimerFollow)]->stop();
    m_followHeldOff = false;
    if (KE::CRecPlayEngine* engine = Engine())
        if (m_runOwner && engine->IsPlaying()) engine->Stop(false);
    // Given up before the practice code below, which may end the session; EndPractice then no
    // longer sees a run to stop.
    m_runOwner = false;
    m_showCursor = true;
    ClearHighlights();
    // The run's notices are all handled: the handles it let go of can go.
    KE::CScorePlaybackLink::FreeReleasedHandles();
    ResetTransportDisplay();
    if (m_closeWhenDone) {
        m_closeWhenDone = false;
        // Closing is posted because it may delete the view, and this method still uses its
        // members.
        PostToView([this] {
            if (QWidget* frame = parentWidget()) frame->close();
        });
    }
    // The window that asked for the run hears that it ended.
    if (m_playNotify) ::PostMessage(m_playNotify, CMidiConfigService::kMsgTestEnded, 0, 0);
    m_playNotify = nullptr;
    if (CQVApp* app = GetQVApp()) app->NotifyPlaybackStopped();
    QString text;
    if (m_practiceActive) {
        if (m_practiceLoops > 0) {
            text = QStringLiteral("Remaining practice loops: %1").arg(m_practiceLoops);
            if (m_practicePause > 0) {
                // The text set now shows the full pause and the timer goes on from one less: a
                // pause of 5 shows 5 here, then 4 down to 1, and after that the loop starts.
                StartPracticeCountDown(m_practiceLoops, m_practicePause - 1);
                if (m_practicePause - 1 > 0) text += QStringLiteral("  COUNT DOWN: %1").arg(m_practicePause);
            } else {
                PostToView([this] { PlayPracticeLoop(); });
            }
        } else {
            EndPractice();
        }
    }
    ShowStatus(text);
    if (PlayListObserver().ended) PlayListObserver().ended(*this);
}

void CQVView::OnSecondsElapsed(int seconds) { ShowSongTime(seconds); }

// Keeps the seconds and passes them to the display. Negative values are the count-in.
void CQVView::ShowSongTime(int seconds) {
    m_songSeconds = seconds;
    if (m_hooks.showSongTime) m_hooks.showSongTime(seconds);
}

// ---- practice ----

int CQVView::TempoPercent() const {
    // The hook comes first, then the main toolbar, and a view without either keeps a tempo of its
    // own. SetTempoPercent uses the same order, so a value is read where it was written.
    if (m_transport.tempoPercent) return m_transport.tempoPercent();
    if (CMainToolBar* bar = playbackToolBar()) return bar->GetTempoPercent();
    return m_ownTempoPercent;
}

void CQVView::SetTempoPercent(int percent) {
    percent = std::clamp(percent, CMainToolBar::kMinPercent, CMainToolBar::kMaxPercent);
    if (m_transport.setTempoPercent)
        m_transport.setTempoPercent(percent);
    else if (CMainToolBar* bar = playbackToolBar())
        bar->SetTempoPercent(percent);
    else
        m_ownTempoPercent = percent;
}

// Sets up a practice session and plays its first loop. False means that no loops were asked for or
// that the first one could not start.
bool CQVView::StartPracticeRun(long startTick, long endTick, int loops, int fromPercent, int toPercent,
                               int pauseSeconds) {
    if (loops <= 0) return false;
    m_practiceActive = true;
    m_practiceStart = startTick;
    m_practiceEnd = endTick;
    m_practiceTotal = loops;
    m_practiceLoops = loops;
    m_practiceFrom = fromPercent;
    m_practiceTo = toPercent;
    m_practicePause = pauseSeconds;
    // The tempo from before the session, which EndPractice puts back.
    m_savedTempoPercent = TempoPercent();
    if (loops > 1) ShowStatus(QStringLiteral("Remaining practice loops: %1").arg(loops));
    PlayPracticeLoop();
    return m_practiceActive;
}

void CQVView::PlayPracticeLoop() {
    if (!m_practiceActive || m_practiceLoops <= 0) return;
    // Counts the loops already played, from 0. Five loops from 60 to 100 percent play at 60, 70,
    // 80, 90 and 100, since the way is divided by the four steps between them. A single loop takes
    // the first tempo, which also avoids a division by zero.
    const int done = m_practiceTotal - m_practiceLoops;
    // Evenly from the first tempo to the last, the last loop at the last;
    // the toolbar shows the loop's percent and the run plays at it.
    const int percent = m_practiceTotal <= 0 ? 100
                        : m_practiceTotal == 1
                            ? m_practiceFrom
                            : m_practiceFrom + (m_practiceTo - m_practiceFrom) * done / (m_practiceTotal - 1);
    SetTempoPercent(percent);
    // Read back after setting, because the tempo is clamped and the toolbar has the final say.
    m_practiceTempo = TempoPercent();
    --m_practiceLoops;
    // The count is held across StartPlayback and put back after it, so that a stop on the way,
    // which sets it to 0, does not end the session.
    const int remaining = m_practiceLoops;
    if (!StartPlayback(m_practiceStart, m_practiceEnd, false, true)) {
        EndPractice();
        return;
    }
    m_practiceLoops = remaining;
}

void CQVView::EndPractice() {
    const bool wasActive = m_practiceActive;
    // Cleared before the run is stopped, so that the notice of that stop neither starts another
    // loop nor ends the session again.
    m_practiceActive = false;
    m_practiceLoops = 0;
    m_timers[timerSlot(kTimerPractice)]->stop();
    if (IsPlaying()) StopPlayback(false, false);
    // The tempo goes back only if a session was really active; otherwise an old saved value would
    // overwrite the user's.
    if (wasActive) SetTempoPercent(m_savedTempoPercent);
    ResetTransportDisplay();
    ShowStatus(QString());
}

// ---- following the play position ----

namespace {

long staffTop(const KE::CStaff* staff) { return staff->GetAbsoluteTop(); }

// The top on the page plus the distance from the first to the last line, all in page units.
long staffBottom(const KE::CStaff* staff, KE::CLayoutDC* dc) {
    return staff->GetAbsoluteTop() + (staff->GetBottomLine(dc) - staff->GetTopLine());
}

// The origin is not the upper edge: what reaches above it is taken off.
long systemTop(const KE::CSystem* system) { return system->GetAbsoluteOrigin().y - system->GetTopExtent(); }

long systemBottom(const KE::CSystem* system) { return systemTop(system) + system->GetHeight(); }

bool isShown(const KE::CStaff* staff) { return !staff->IsHiddenInSystem() && !staff->IsConductorStaff(); }

}  // namespace

// The visible part of the page in page units, without the scroll bars. The follow methods compare
// staves and systems with it.
QRect CQVView::ClientPageRect() const {
    const QSize client(width() - (!m_vbar->isHidden() ? m_vbar->width() : 0),
                       height() - (!m_hbar->isHidden() ? m_hbar->height() : 0));
    return QRect(DeviceToPage(QPoint(0, 0)), DeviceToPage(QPoint(client.width(), client.height())));
}

// Searches the song's list by comparing pointers. A track that was deleted is not followed, so a
// stale pointer may be passed.
bool CQVView::SongHasTrack(const KE::CTrack* track) const {
    KE::CTrackList* list = m_song && track ? m_song->GetTrackList() : nullptr;
    if (!list) return false;
    KE::POSITION pos = nullptr;
    for (KE::CTrack* t = list->GetFirstTrack(pos); t; t = list->GetNextTrack(pos))
        if (t == track) return true;
    return false;
}

// Null if the followed track has no staff in this system or if its staff is hidden there.
KE::CStaff* CQVView::FollowedStaffIn(KE::CSystem* system) const {
    KE::CStaff* staff = system && m_followResolved ? system->FindStaffOfTrack(m_followResolved) : nullptr;
    return staff && isShown(staff) ? staff : nullptr;
}

// Remembers how far below the window's upper edge the followed staff lies. With a staff at 2000
// and the window at 1500 that is 500; for a staff at 5000 in a later system the window then goes
// to 4500, and the eye finds it at the same height.
void CQVView::NoteFollowHeight(KE::CStaff* staff) {
    if (staff) m_followHeight = staffTop(staff) - ClientPageRect().top();
}

// Takes a place in page units and scrolls there; negative values count as 0, and ScrollTo limits
// the other end.
void CQVView::ScrollToPage(long x, long y) {
    const double f = DevicePerLogical();
    ScrollTo(int(std::lround(std::max(0L, x) * f)), int(std::lround(std::max(0L, y) * f)));
}

// Finds the staff to follow in the present system. The requested track is kept apart from the
// resolved one, so that following returns to it as soon as its staff is shown again.
void CQVView::ResolveFollowedStaff() {
    KE::CSystem* system = m_followedSystem;
    if (!system) return;
    // A track deleted since it was asked for counts as none.
    if (m_followRequested && !SongHasTrack(m_followRequested)) m_followRequested = nullptr;
    KE::CStaff* first = system->GetFirstVisibleStaff();
    if (!m_followRequested) m_followRequested = first ? first->GetTrack() : nullptr;
    const auto shownIn = [system](KE::CTrack* track) {
        KE::CStaff* staff = track ? system->FindStaffOfTrack(track) : nullptr;
        return staff && isShown(staff);
    };
    if (shownIn(m_followRequested)) {
        m_followResolved = m_followRequested;
        return;
    }
    // A staff hidden here (a resting hand): its neighbour in the track list.
    KE::CTrack *before = nullptr, *after = nullptr;
    if (KE::CTrackList* list = m_song ? m_song->GetTrackList() : nullptr) {
        KE::POSITION pos = nullptr;
        KE::CTrack* previous = nullptr;
        for (KE::CTrack* t = list->GetFirstTrack(pos); t; t = list->GetNextTrack(pos)) {
            if (t == m_followRequested) {
                before = previous;
                after = list->GetNextTrack(pos);
                break;
            }
            previous = t;
        }
    }
    // The neighbour above comes first, then the one below, and finally the first visible staff of
    // the system.
    if (shownIn(before))
        m_followResolved = before;
    else if (shownIn(after))
        m_followResolved = after;
    else
        m_followResolved = first ? first->GetTrack() : nullptr;
}

void CQVView::SetFollowedStaff(KE::CTrack* track, long measure) {
    m_followRequested = m_followResolved = track;
    auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
    KE::CSystem* system = page ? page->FindSystemForMeasure(LONG(measure)) : nullptr;
    NoteFollowHeight(FollowedStaffIn(system));
}

bool CQVView::SetFollowAnchor(KE::CTrack* track, long pageY) {
    auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
    if (!page || !track) return false;
    // The clicked system: the one whose staff of the track lies nearest the click.
    auto dc = ClientContextForRegion();
    KE::CSystem* hit = nullptr;
    long best = 0;
    for (KE::CSystem* system : page->GetSystems()) {
        KE::CStaff* staff = system->FindStaffOfTrack(track);
        if (!staff || !isShown(staff)) continue;
        const long top = staffTop(staff), bottom = staffBottom(staff, dc.get());
        // Zero inside the staff, otherwise the distance to its nearer edge.
        const long distance = pageY < top ? top - pageY : pageY > bottom ? pageY - bottom : 0;
        if (!hit || distance < best) hit = system, best = distance;
    }
    if (!hit) return false;
    SetFollowedStaff(track, hit->GetFirstMeasure());
    // Marks the clicked system as the one already followed, so that the next beat in it does not
    // scroll as for a new system.
    m_followedSystem = hit;
    return true;
}

void CQVView::ScrollToFollowIfPlaying(long measure, const KE::CSlice& slice) {
    if (IsPlaying()) ScrollToFollow(measure, slice);
}

// Brings a place in the music into view. Within the system followed so far it scrolls as little as
// needed; a new system is brought in as a whole. A measure that is not on the page shown does
// nothing.
void CQVView::ScrollToFollow(long measure, const KE::CSlice& slice) {
    auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
    KE::CSystem* system = page ? page->FindSystemForMeasure(LONG(measure)) : nullptr;
    if (!system) return;
    KE::CSystem* previous = m_followedSystem;
    m_followedSystem = system;
    ResolveFollowedStaff();
    if (system == previous) {
        PickVisibleFollowedStaff(system);
        ScrollWithinSystem(system, measure, slice);
    } else {
        FollowNewSystem(system);
    }
}

void CQVView::PickVisibleFollowedStaff(KE::CSystem* system) {
    const QRect client = ClientPageRect();
    auto dc = ClientContextForRegion();
    // It is enough that some part of the staff is visible; then it goes on being followed.
    if (KE::CStaff* staff = FollowedStaffIn(system))
        if (staffBottom(staff, dc.get()) >= client.top() + 1 && staffTop(staff) <= client.bottom() - 1) return;
    // Scrolled away by hand: the staff in the window's middle is followed from now on.
    auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
    const long centre = client.center().y();
    KE::CStaff* chosen = nullptr;
    long best = 0;
    for (KE::CSystem* s : page->GetSystems())
        for (KE::CStaff* staff : s->GetStaves()) {
            if (!isShown(staff)) continue;
            const long top = staffTop(staff), bottom = staffBottom(staff, dc.get());
            const long distance = centre < top ? top - centre : centre > bottom ? centre - bottom : 0;
            if (!chosen || distance < best) chosen = staff, best = distance;
        }
    // Makes the nearest staff the requested one too, so that the following does not jump back to
    // the staff that was scrolled away.
    if (!chosen || !chosen->GetTrack()) return;
    m_followRequested = m_followResolved = chosen->GetTrack();
    NoteFollowHeight(chosen);
    Repaint();
}

void CQVView::ScrollWithinSystem(KE::CSystem* system, long measure, const KE::CSlice& slice) {
    const QRect client = ClientPageRect();
    const long w = client.width() / 5;
    const KE::CPoint origin = system->GetAbsoluteOrigin();
    const long x = origin.x + system->GetXOfLocation(KE::CLocation(LONG(measure), slice));
    const long staffEnd = origin.x + system->GetStaffWidth();
    // A fifth of the window is kept free ahead of the play position. With the window from 0 to
    // 1000 and a position of 850, 850 + 200 passes the edge, so it scrolls to 650, unless the end
    // of the staff is already visible.
    const bool out = x < client.left() || (x + w > client.right() && client.right() < staffEnd);
    KE::CStaff* staff = FollowedStaffIn(system);
    if (out) {
        const double f = DevicePerLogical();
        long targetX = x - w;
        long targetY = long(std::lround(ScrollY() / f));
        const long top = systemTop(system), bottom = systemBottom(system);
        if (top < client.top() || bottom > client.bottom()) {
            const bool atBottom = !m_vbar->isHidden() && ScrollY() >= m_vbar->maximum() - 2;
            // A system that fits the window is put at its upper edge. A taller one keeps the
            // followed staff at its height, except when the page cannot go down any further.
            if (bottom - top <= client.height())
                targetY = top;
            else if (!atBottom && staff)
                targetY = staffTop(staff) - m_followHeight;
        }
        ScrollToPage(targetX, targetY);
    }
    NoteFollowHeight(staff);
}

void CQVView::FollowNewSystem(KE::CSystem* system) {
    KE::CStaff* staff = FollowedStaffIn(system);
    if (!staff) return;
    const QRect client = ClientPageRect();
    const long top = systemTop(system), bottom = systemBottom(system);
    const double f = DevicePerLogical();
    long targetY = long(std::lround(ScrollY() / f));
    if (top < client.top() - 1 || bottom > client.bottom() + 1) {
        if (staff == system->GetFirstVisibleStaff())
            targetY = top < 320 ? 0 : top;
        else
            targetY = staffTop(staff) - m_followHeight;
    }
    ScrollToPage(0, targetY);
    NoteFollowHeight(staff);
}

long CQVView::GetMeasureAtCenter() const {
    // Gives the first measure of the system in the middle of the window, or -1 without a page.
    // Zoom and stretch use it to find the same music again after the layout has changed.
    auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
    if (!page) return -1;
    const double f = DevicePerLogical();
    // The origin is negative when scrolled, so its opposite plus half the height is the window's
    // centre measured from the page's top.
    const double centreY = (-m_origin.y() + height() / 2.0) / f;
    // The system under the centre, counting the gap below it as its own.
    const auto& systems = page->GetSystems();
    for (size_t i = 0; i < systems.size(); ++i) {
        const long top = systems[i]->GetRect().top;
        const long bottom = i + 1 < systems.size() ? systems[i + 1]->GetRect().top : systems[i]->GetRect().bottom;
        if (centreY >= top && centreY < bottom) return systems[i]->GetFirstMeasure();
    }
    // A centre above the first or below the last system counts as the beginning of the page.
    return page->GetFirstMeasure();
}

// With -1 it keeps the scroll position and merely fits the bars. A measure moves the view to the
// top of its system, within the page shown.
void CQVView::ShowMeasure(int measure) {
    if (!m_score) return;
    int x = ScrollX(), y = ScrollY();
    if (measure >= 0) {
        x = 0;
        y = 0;
        if (auto* page = dynamic_cast<KE::CPage*>(m_score->FindPageOfMeasure(measure))) {
            const auto& systems = page->GetSystems();
            // For the first system y stays 0, so that the space above it remains visible.
            for (size_t i = 0; i < systems.size(); ++i)
                if (systems[i]->HoldsMeasure(measure) && i > 0)
                    y = static_cast<int>(systems[i]->GetRect().top * DevicePerLogical());
        }
    }
    UpdateScrollBars(x, y);
    Repaint();
}

// ---- page view, zoom and navigation ----

bool CQVView::GoToPage(long index, bool setCursor, int mode, bool holdOff) {
    // Without pages the remembered measure is forgotten, and GetCurrentPage then gives null.
    if (!m_score || m_score->GetPageCount() == 0) {
        m_pageMeasure = -1;
        return false;
    }
    index = std::clamp<long>(index, 0, m_score->GetPageCount() - 1);
    KE::CScorePage* page = m_score->GetPage(index);
    if (!page) return false;
    m_pageMeasure = page->GetFirstMeasure();
    switch (mode) {
    case kPageTop:
        UpdateScrollBars(0, 0);
        break;
    case kPageBottom:
        // The full height of the page is more than can be scrolled, and UpdateScrollBars holds it
        // to the lowest position.
        UpdateScrollBars(0, PageDeviceSize().height());
        break;
    default:
        UpdateScrollBars(ScrollX(), ScrollY());
        break;
    }
    if (setCursor) {
        KE::CLocation start;
        start.InitAtMeasureStart(page->GetFirstMeasure());
        SetPlaybackLocation(start);
    }
    // Held off only when the caller asks for it and a run plays, which is when the next beat would
    // otherwise turn the page back.
    if (holdOff && IsPlaying()) HoldOffFollowing();
    if (!m_printing) Repaint();
    return true;
}

// Goes to the first page and puts the play position at the start of the song. A run goes on from
// there, and a stopped view resets its clock.
void CQVView::Rewind() {
    setFocus();
    GoToPage(0, true, kPageTop, true);
    SetPlaybackLocation(KE::CLocation(0, KE::g_sliceZero));
    if (IsPlaying()) {
        if (m_song) RelocatePlayback(m_song->GetConductor()->GetTickOfLocation(KE::CLocation(0, KE::g_sliceZero)));
    } else {
        // The clock reads what the next Space plays from.
        ShowSongTime(0);
    }
    Repaint();
}

// The kinds are 0 for the first page, 1 for the previous, 2 for the next, and others for the last.
// During a run either the music goes on and following pauses, or, without keepPlaying, playback
// moves to the new page.
void CQVView::PageNavigate(int kind, bool setCursor, bool keepPlaying, bool focus) {
    if (focus) setFocus();
    if (!m_score) return;
    switch (kind) {
    case 0:
        GoToPage(0, setCursor, kPageTop, true);
        break;
    case 1:
        if (IsPlaying())
            ScrollPageWise(false);
        else
            PreviousPage(setCursor, kKeepStaff);
        break;
    case 2:
        NextPage(setCursor, kKeepStaff);
        break;
    default:
        if (m_score->GetPageCount() > 0) GoToPage(m_score->GetPageCount() - 1, setCursor, kPageTop, true);
        break;
    }
    if (IsPlaying()) {
        if (keepPlaying) {
            HoldOffFollowing();
        } else if (KE::CScorePage* page = GetCurrentPage(); page && m_song) {
            RelocatePlayback(
                m_song->GetConductor()->GetTickOfLocation(KE::CLocation(page->GetFirstMeasure(), KE::g_sliceZero)));
        }
    } else if (setCursor && kind == 0) {
        ShowSongTime(0);
    }
    Repaint();
}

// True only if it had to wait for the worker. The caller must then look up its page index again.
bool CQVView::WaitForPagesAfterShown() {
    // Past the pages laid out so far the slices or the worker are still at
    // work: the engraving left is done at once, and the worker ends first.
    FinishEngravingSlices();
    if (!m_score || !m_score->IsLayoutThreadRunning()) return false;
    m_score->WaitForLayout();
    return true;
}

void CQVView::NextPage(bool setCursor, int mode) {
    long index = GetCurrentPageIndex();
    // On the last page known so far it waits for more pages before it decides that there are none,
    // and then finds its index anew.
    if (index >= 0 && index + 1 >= m_score->GetPageCount() && WaitForPagesAfterShown()) index = GetCurrentPageIndex();
    if (index >= 0 && index + 1 < m_score->GetPageCount()) GoToPage(index + 1, setCursor, mode, true);
}

void CQVView::PreviousPage(bool setCursor, int mode) {
    const long index = GetCurrentPageIndex();
    if (index > 0) GoToPage(index - 1, setCursor, mode, true);
}

void CQVView::ShowPageAtTop(long measure) {
    if (!m_score) return;
    // A measure beyond the last one laid out is taken as that last one, and a negative one below
    // as the first.
    measure = std::min<long>(measure, m_score->GetLastMeasureIndex());
    if (KE::CScorePage* page = m_score->FindPageOfMeasure(static_cast<LONG>(std::max(0L, measure))))
        m_pageMeasure = page->GetFirstMeasure();
    else if (m_score->GetPageCount() > 0)
        m_pageMeasure = m_score->GetPage(0)->GetFirstMeasure();
    ShowMeasure(-1);
}

void CQVView::GoToPageNumber(int number) {
    // Page numbers count from 1, so number 1 is index 0, and smaller numbers also lead to the
    // first page.
    if (!m_score || m_score->GetPageCount() == 0) return;
    // A number past the last page goes to the last.
    const long index = std::clamp<long>(number - 1, 0, m_score->GetPageCount() - 1);
    GoToPage(index, true, kPageTop, true);
}

void CQVView::SetPageView(bool leaveLayout) {
    const bool wasPageView = m_pageView;
    if (leaveLayout) m_layoutMode = false;
    m_pageView = true;
    if (!m_score || !m_song || !m_song->GetCurrentStaffArrangement()) return;
    // Entering page view makes the PDF printer anew, so that it has the paper of the part shown
    // now.
    if (!wasPageView) m_pdfPrinter.reset();
    EnsurePageDevice();
    const QSize size = GetWindowOrPageSize();
    if (size.width() <= 0 && size.height() <= 0) {
        CPromptService::Current().Ask(QStringLiteral(
            "Page View shows you what the printed page looks like on your printer. The currently selected printed "
            "could not be found.  Please Use the Print Setup command in the File menu to choose the printer for "
            "Page View."));
        m_pageView = false;
        return;
    }
    if (!wasPageView) {
        // The worker reads the layout states these reset.
        m_score->StopLayoutThread();
        // Symbols were measured at the window's resolution and have to be engraved again for the
        // printer's.
        m_song->MarkAllMeasuresDirty(true);
        m_score->InvalidateSongLayout();
        // A long song shows its first page here early as well; if that does not apply, the
        // ordinary layout runs.
        if (!LayOutFirstPageAlone()) StartLayout(-1, true, false);
        AfterLayout(true);
    }
    ShowMeasure(m_pageMeasure);
}

void CQVView::SetWindowView() {
    m_layoutMode = false;
    m_pageView = false;
    if (!m_score) return;
    m_size = GetWindowOrPageSize();
    LayOutWindowAgain();
}

void CQVView::LayOutWindowAgain() {
    // The worker reads the layout states this resets.
    m_score->StopLayoutThread();
    m_score->InvalidateSongLayout();
    Repaginate(false);
}

void CQVView::ZoomTo(int percent, int zoom) {
    // Taken before the zoom changes, since the place of the centre is computed with the old
    // factor.
    const long centre = GetMeasureAtCenter();
    m_zoomPercent = percent;
    m_zoom = zoom;
    // Page view's layout is the printer's and does not depend on the zoom.
    if (!m_pageView && m_score) {
        LayOutWindowAgain();
        // The systems break differently at the new zoom, so the page has to be found again by its
        // measure.
        if (centre >= 0) ShowPageAtTop(centre);
    }
    ShowMeasure(static_cast<int>(centre));
    Repaint();
}

void CQVView::ZoomIn() {
    if (!CanZoomIn()) return;
    // Whole numbers drop the fraction: 100 goes to 125 and then 156. Zooming out from 156 gives
    // 124, so the steps do not quite lead back; NoZoom sets 100 exactly.
    const int percent = m_zoomPercent * 5 / 4;
    ZoomTo(percent, percent * 64 / 100);
    setFocus();
}

void CQVView::ZoomOut() {
    if (!CanZoomOut()) return;
    const int percent = m_zoomPercent * 8 / 10;
    ZoomTo(percent, percent * 64 / 100);
    setFocus();
}

void CQVView::NoZoom() { ZoomTo(100, 64); }

void CQVView::SetZoomPercent(int percent) {
    if (percent <= 0) return;
    ZoomTo(percent, percent * 64 / 100);
}

void CQVView::StepStretch(bool up) {
    // The stretch has no effect in page view, so it is not changed there.
    if (m_pageView) return;
    if (!up && m_stretch == 0) return;
    m_stretch += up ? 1 : -1;
    ShowStatus(QStringLiteral("Stretch set to minimum of %1 pixels per ruler mark").arg(m_stretch));
    const long centre = GetMeasureAtCenter();
    if (m_score) {
        LayOutWindowAgain();
    }
    ShowMeasure(static_cast<int>(centre));
}

bool CQVView::IsCommandEnabled(int id) const {
    const long index = GetCurrentPageIndex();
    switch (id) {
    case CommandId::ViewZoomIn:
    case CommandId::ToolbarZoomIn:
        return CanZoomIn();
    case CommandId::ViewZoomOut:
    case CommandId::ToolbarZoomOut:
    case CommandId::TransportZoomOut:
        return CanZoomOut();
    case CommandId::ViewStretchDown:
        return m_stretch > 0;
    case CommandId::ViewNextPage:
        return m_score && index >= 0 && index + 1 < m_score->GetPageCount();
    case CommandId::ViewPreviousPage:
        return index > 0;
    case CommandId::ViewPageView:
    case CommandId::ToolbarPageView:
    case CommandId::ViewWindowView:
    case CommandId::ToolbarWindowView:
        return !IsPlaying();
    default:
        return true;
    }
}

// Carries out a command and returns true if it is one of this view's. The practice commands are
// asked first. A command that cannot run now, such as a change of view during playback, still
// counts as handled.
bool CQVView::OnCommand(int id) {
    if (CPracticeCommands::OnCommand(*this, id)) return true;
    switch (id) {
    // The toolbar's and the Play menu's play buttons do what Space does.
    case CommandId::TransportPlayOrStop:
    case CommandId::ToolbarPlay:
    case CommandId::PlayStartOrStop:
    case CommandId::PlayFromSelection: {
        const bool fromSelection = id == CommandId::PlayFromSelection;
        if (m_hooks.playOrStop)
            m_hooks.playOrStop(fromSelection);
        else
            PlayOrStop(fromSelection);
        return true;
    }
    case CommandId::ToolbarStop:
        if (IsPlaying()) StopPlayback(true, false);
        return true;
    case CommandId::ViewPageView:
    case CommandId::ToolbarPageView:
        if (!IsPlaying()) SetPageView(m_layoutMode);
        return true;
    case CommandId::ViewWindowView:
    case CommandId::ToolbarWindowView:
        if (!IsPlaying()) SetWindowView();
        return true;
    case CommandId::ViewZoomIn:
    case CommandId::ToolbarZoomIn:
        ZoomIn();
        return true;
    case CommandId::ViewZoomOut:
    case CommandId::ToolbarZoomOut:
    case CommandId::TransportZoomOut:
        ZoomOut();
        return true;
    case CommandId::ViewNoZoom:
        NoZoom();
        return true;
    case CommandId::ViewStretchUp:
        StepStretch(true);
        return true;
    case CommandId::ViewStretchDown:
        StepStretch(false);
        return true;
    case CommandId::ViewStretchDefault:
        if (m_stretch != 0) {
            m_stretch = 1;
            StepStretch(false);
        }
        return true;
    case CommandId::ViewNextPage:
        NextPage(false, kKeepStaff);
        return true;
    case CommandId::ViewPreviousPage:
        PreviousPage(false, kKeepStaff);
        return true;
    case CommandId::ViewFirstPage:
    case CommandId::PlayRewind:
    case CommandId::PlaySetCursorToStart:
    case CommandId::TransportRewind:
        Rewind();
        return true;
    case CommandId::ToolbarGoToStart:
        PageNavigate(0, true, false, true);
        return true;
    case CommandId::ToolbarPreviousPage:
        PageNavigate(1, true, false, true);
        return true;
    case CommandId::ToolbarNextPageOrFastForward:
        NextPage(true, kKeepStaff);
        return true;
    case CommandId::ToolbarGoToEnd:
        PageNavigate(3, true, false, true);
        return true;
    case CommandId::ViewLastPage:
        if (m_score && m_score->GetPageCount() > 0) GoToPage(m_score->GetPageCount() - 1, true, kPageTop, true);
        return true;
    case CommandId::RegionUnselect:
        OnUnselectRegion();
        return true;
    case CommandId::RegionConvertToNotes:
    case CommandId::RegionConvertToLyrics:
    case CommandId::RegionConvertToLyrics2:
    case CommandId::RegionConvertToRests:
        ConvertRegionToSelection(id);
        return true;
    default:
        return false;
    }
}

// ---- region ----

std::unique_ptr<KE::CLayoutDC> CQVView::ClientContextForRegion() const {
    // Uses the same resolution, zoom and font size as DevicePerLogical, so that what is measured
    // with this context agrees with what is on screen.
    KE::CPageDrawingOptions options;
    options.zoom = m_zoom;
    options.fontSize = ScoreFontSize(m_score.get());
    return KE::CreateMeasuringContext(static_cast<LONG>(ScreenDpi()), options);
}

// Takes off the origin and divides by the factor: with an origin of (-100, 0) and a factor of 0.5,
// the point (50, 40) becomes (300, 80).
QPoint CQVView::DeviceToPage(QPoint point) const {
    const double f = DevicePerLogical();
    const QPoint p = point - m_origin;
    return {static_cast<int>(std::lround(p.x() / f)), static_cast<int>(std::lround(p.y() / f))};
}

// Rounds outwards, so that the result covers the whole area and updates leave no edge behind.
// QRect counts its right and lower edge as inside, hence the - 1.
QRect CQVView::PageToDevice(const QRect& rect) const {
    const double f = DevicePerLogical();
    const int left = static_cast<int>(std::floor(rect.left() * f)) + m_origin.x();
    const int top = static_cast<int>(std::floor(rect.top() * f)) + m_origin.y();
    const int right = static_cast<int>(std::ceil((rect.left() + rect.width()) * f)) + m_origin.x();
    const int bottom = static_cast<int>(std::ceil((rect.top() + rect.height()) * f)) + m_origin.y();
    return {QPoint(left, top), QPoint(right - 1, bottom - 1)};
}

void CQVView::UpdatePageRects(const std::vector<QRect>& rects) {
    for (const QRect& r : rects) update(PageToDevice(r).adjusted(-1, -1, 1, 1));
}

// Windows puts red into the lowest byte, so 0xE0E0FF is red FF, green E0, blue E0, and 0xFFF0E0 is
// red E0, green F0, blue FF.
QColor CQVView::RegionTint() const {
    // Windows colour words 0xE0E0FF and 0xFFF0E0.
    return m_graphPalette ? QColor(0xFF, 0xE0, 0xE0) : QColor(0xE0, 0xF0, 0xFF);
}

KE::CLocation CQVView::SnapToPreviousSlice(const KE::CLocation& location) const {
    auto* page = dynamic_cast<KE::CPage*>(GetCurrentPage());
    KE::CSystem* system = page ? page->FindSystemForMeasure(location.m_measure) : nullptr;
    KE::CVerticalMeasure* measure = system ? system->GetVerticalMeasure(location.m_measure) : nullptr;
    // A location that matches no slice of the page is given back unchanged.
    if (!measure || !measure->GetVerticalSlice(location.m_slice, false)) return location;
    if (KE::CVerticalSlice* before = measure->FindSliceBefore(location.m_slice, true))
        return KE::CLocation(location.m_measure, before->GetPosition());
    for (long m = location.m_measure - 1; m >= 0; --m) {
        KE::CSystem* s = page->FindSystemForMeasure(m);
        KE::CVerticalMeasure* vm = s ? s->GetVerticalMeasure(m) : nullptr;
        // Measures that are not on this page end the search, so the result does not reach back
        // over a page turn.
        if (!vm) break;
        if (KE::CVerticalSlice* last = vm->FindSliceBefore(KE::CSlice(KE::kSliceAfterEnd, 1000), true))
            return KE::CLocation(m, last->GetPosition());
    }
    return KE::CLocation(location.m_measure, KE::CSlice(KE::kSliceAfterEnd, 1000));
}

// Gives the span of tracks and time that a command works on. A complete region counts first if
// asked for; otherwise a temporary one is built around the selected objects, and the region on
// screen is not changed.
bool CQVView::GetSelectionRange(bool useRegion, KE::CTrack*& first, KE::CTrack*& last, KE::CLocation& start,
                                KE::CLocation& end) {
    if (useRegion && m_region->State == KE::CRangeSelectionEngine::kComplete)
        return m_region->GetRange(first, last, start, end);
    if (!m_score || !m_score->GetSelection() || !m_song) return false;
    KE::CSelectionRegionList regions;
    regions.BuildFromSelection(*m_score->GetSelection(), true, false, false, false);
    CRangeSelection copy(m_score.get(), m_song->GetCurrentStaffArrangement());
    copy.SetFromRegionList(regions);
    return copy.GetRange(first, last, start, end);
}

int CQVView::EndRegionDrag(QPoint point) {
    const int kept = m_region->EndAt(point);
    update();
    return kept;
}

// Replaces the selection by the objects of one class inside the region and then removes the
// region. Notes are the default; rests and lyrics have their own commands.
void CQVView::ConvertRegionToSelection(int command) {
    KE::CScoreServices* services = KE::CScoreServices::Get();
    if (!m_score || !services || !m_score->GetSelection()) return;
    const CRuntimeClass* cls = services->NoteHeadClass();
    if (command == CommandId::RegionConvertToRests) cls = services->RestClass();
    if (command == CommandId::RegionConvertToLyrics || command == CommandId::RegionConvertToLyrics2) {
        cls = &KE::CLyric::classCLyric;
        // -1 stands for no particular line, since a region does not point at one as a click does.
        m_lyricLine = -1;
    }
    m_score->ClearSelection(false);
    if (m_region->State == KE::CRangeSelectionEngine::kComplete)
        m_region->SelectObjectsInRange(*m_score->GetSelection(), cls);
    // The region is removed after the objects in it have been collected.
    m_region->Clear();
    InvalidateScore();
}

void CQVView::OnUnselectRegion() {
    m_region->Clear();
    update();
}

// ---- mouse ----

void CQVView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The right button ends a text edit, else switches between adding and selecting.
        if (!(m_hooks.commitTextEdit && m_hooks.commitTextEdit()) && m_hooks.toggleMouseMode) m_hooks.toggleMouseMode();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || !GetCurrentPage()) return CShellView::mousePressEvent(event);
    setFocus();
    const QPoint point = event->position().toPoint();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (ctrl) {
        // Ctrl drags out a region; with Shift too it goes on from its end.
        if (shift && m_region->State == KE::CRangeSelectionEngine::kComplete)
            m_region->ContinueFromEnd(point);
        else
            m_region->BeginAt(point);
        return;
    }
    // A plain click gives up a region before it does anything else.
    if (m_region->State != KE::CRangeSelectionEngine::kNoRange) m_region->Cancel();
    const QPoint page = DeviceToPage(point);
    // The order matters: a handle of a selected object lies over the music, so it is tried first,
    // then a text, and only then does the click select.
    if (BeginHandleDrag(page)) return;
    if (BeginTextHandleDrag(point, false)) return;
    // The click searches a square of three page units around the point, so it may miss by one
    // unit: at (100, 100) from 99 to 101.
    ClickSelect(false, QRect(page - QPoint(1, 1), QSize(3, 3)), page, shift, true, 0);
}

void CQVView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_region->State == KE::CRangeSelectionEngine::kDragging ||
        m_region->State == KE::CRangeSelectionEngine::kPressedOutside) {
        // A move without the left button leaves the region as it is.
        if (event->buttons() & Qt::LeftButton) m_region->ExtendTo(point, false);
        return;
    }
    if (m_handleDrag) {
        ContinueHandleDrag(point);
        return;
    }
    if (m_textDragObject) {
        TrackTextDrag(point, event->modifiers());
        return;
    }
    CShellView::mouseMoveEvent(event);
}

void CQVView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return CShellView::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    if (m_region->State == KE::CRangeSelectionEngine::kDragging ||
        m_region->State == KE::CRangeSelectionEngine::kPressedOutside) {
        EndRegionDrag(point);
        return;
    }
    if (m_handleDrag) {
        // Applies the release point as a last move before the drag ends, so that the final
        // position counts.
        ContinueHandleDrag(point);
        EndHandleDrag();
        return;
    }
    if (m_textDragObject) {
        EndTextDrag(point, event->modifiers());
        return;
    }
    CShellView::mouseReleaseEvent(event);
}

void CQVView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (!(m_hooks.commitTextEdit && m_hooks.commitTextEdit()) && m_hooks.selectModeByKey) m_hooks.selectModeByKey();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || !GetCurrentPage() || IsPlaying())
        return CShellView::mouseDoubleClickEvent(event);
    if (m_region->State != KE::CRangeSelectionEngine::kNoRange) m_region->Cancel();
    const QPoint page = DeviceToPage(event->position().toPoint());
    ClickSelect(false, QRect(page - QPoint(1, 1), QSize(3, 3)), page, false, true, 0);
}

// ---- click selection ----

void CQVView::ClickSelect(bool toggle, const QRect& rect, QPoint point, bool extend, bool singleClick,
                          int paletteCommand) {
    (void)toggle;
    (void)paletteCommand;
    // Selects what lies under the click. Without Shift the old selection is cleared first; with
    // Shift an object is added or, if it was selected, taken out.
    KE::CScorePage* page = GetCurrentPage();
    if (!page || !m_score) return;
    auto dc = ClientContextForRegion();
    KE::CScoreServices* services = KE::CScoreServices::Get();
    KE::POSITION pos = nullptr;
    KE::COndrel* firstSelected = m_score->GetFirstSelected(pos);
    // Read before the selection is cleared. With Shift just this class, or a rest and note
    // counterpart, can join the selection.
    const CRuntimeClass* selectedClass = firstSelected ? firstSelected->GetRuntimeClass() : nullptr;
    if (firstSelected && singleClick) {
        if (extend) {
            KE::COndrel* hit = page->FindObjectAtAbsPoint(dc.get(), rect.left(), rect.top(), nullptr, selectedClass, 0);
            // A rest joins note heads, and a note head rests.
            if (!hit && services) {
                if (selectedClass == services->RestClass())
                    hit = page->FindObjectAtAbsPoint(dc.get(), rect.left(), rect.top(), nullptr,
                                                     services->NoteHeadClass(), 0);
                else if (selectedClass == services->NoteHeadClass())
                    hit = page->FindObjectAtAbsPoint(dc.get(), rect.left(), rect.top(), nullptr, services->RestClass(),
                                                     0);
            }
            if (hit) {
                if (m_score->GetSelection()->IsSelected(hit)) {
                    // A second Shift click on the same object takes it out again.
                    m_score->Deselect(hit);
                } else {
                    // Objects of a class that cannot be selected end the click without any change.
                    if (std::find(m_selectable.begin(), m_selectable.end(), hit->GetRuntimeClass()) ==
                        m_selectable.end())
                        return;
                    m_score->SelectObject(hit, 0);
                    SetLyricLineFromClick(hit, point.y());
                }
                InvalidateScore();
                return;
            }
        } else {
            ShowStatus(QString());
            m_score->ClearSelection(false);
        }
    }
    LONG decide = 1, add = 1;
    KE::COndrel* first = nullptr;
    page->SelectObjectsInRect(dc.get(), decide, add, rect.left(), rect.top(), rect.left() + rect.width(),
                              rect.top() + rect.height(), point.x(), point.y(), m_selectable, true, true, first,
                              nullptr);
    if (first) SetLyricLineFromClick(first, point.y());
    InvalidateScore();
}

void CQVView::SetLyricLineFromClick(KE::COndrel* object, long y) {
    auto* lyric = dynamic_cast<KE::CLyric*>(object);
    if (!lyric) return;
    auto dc = ClientContextForRegion();
    const KE::CRect bounds = lyric->GetAbsoluteBounds(dc.get());
    const long lines = std::max<long>(1, lyric->CountLines());
    // A click at or above the upper edge means the first line; this also catches empty bounds,
    // which would divide by zero below.
    if (y <= bounds.top || bounds.bottom <= bounds.top) {
        m_lyricLine = 0;
        return;
    }
    // Divides the height evenly among the lines: with bounds from 100 to 160, three lines and y =
    // 130 it is 3 * 30 / 60 = 1, the second line. A click below the bounds gives the last line.
    m_lyricLine = static_cast<int>(std::min<long>(lines - 1, lines * (y - bounds.top) / (bounds.bottom - bounds.top)));
}

// ---- handle drags ----

bool CQVView::BeginHandleDrag(QPoint pagePoint, KE::COndrel* stopObject) {
    if (!m_score || !GetCurrentPage()) return false;
    auto dc = ClientContextForRegion();
    KE::COndrel* hit = nullptr;
    KE::POSITION pos = nullptr;
    // Searches the selected objects in order and ends at stopObject if one is given.
    for (KE::COndrel* o = m_score->GetFirstSelected(pos); o && o != stopObject; o = m_score->GetNextSelected(pos)) {
        for (LONG i = 0; i < o->GetHandleCount() && !hit; ++i)
            if (o->HitHandle(dc.get(), i, pagePoint.x(), pagePoint.y())) {
                hit = o;
                *m_dragRecord = KE::COndrelDragRecord{};
                m_dragRecord->handleIndex = i;
                const CPoint handle = o->GetAbsoluteHandlePos(dc.get(), i);
                // The distance from the handle to the pointer, kept so that the handle does not
                // jump to the pointer at the first move.
                m_dragRecord->grab = CPoint(pagePoint.x() - handle.x, pagePoint.y() - handle.y);
                m_dragRecord->start = m_dragRecord->current = handle;
                m_dragRecord->object = o;
            }
        if (hit) break;
    }
    if (!hit || !m_dragTool || !m_dragTool->AllowsHandleDrag()) return false;
    // Refused during playback. The drag flag is set only after this, so a refused press leaves no
    // drag behind.
    if (!BeginEdit(m_dragTool->DragTransactionName(), true)) return false;
    m_handleDrag = true;
    m_lastLogical = pagePoint;
    m_dragTool->BeginHandleDrag(hit, dc.get(), *m_dragRecord);
    return true;
}

bool CQVView::BeginHandleDragOf(KE::COndrel* object, long handleIndex) {
    // The tool asks for this drag itself: its answer to plain presses does not count.
    if (!m_score || !GetCurrentPage() || !object || IsPlaying() || m_handleDrag || !m_dragTool) return false;
    auto dc = ClientContextForRegion();
    if (handleIndex < 0 || handleIndex >= object->GetHandleCount()) return false;
    const KE::CRect square = object->GetHandleRect(dc.get(), handleIndex);
    // An empty rectangle means that there is no handle to take hold of.
    if (square.IsRectEmpty()) return false;
    const CPoint handle = object->GetAbsoluteHandlePos(dc.get(), handleIndex);
    // The drag begins as if the middle of the handle had been pressed, whatever the pointer's real
    // place.
    const QPoint centre((square.left + square.right) / 2, (square.top + square.bottom) / 2);
    *m_dragRecord = KE::COndrelDragRecord{};
    m_dragRecord->handleIndex = handleIndex;
    m_dragRecord->grab = CPoint(centre.x() - handle.x, centre.y() - handle.y);
    m_dragRecord->start = m_dragRecord->current = handle;
    m_dragRecord->object = object;
    if (!BeginEdit(m_dragTool->DragTransactionName(), true)) return false;
    m_handleDrag = true;
    m_lastLogical = centre;
    m_dragTool->BeginHandleDrag(object, dc.get(), *m_dragRecord);
    // The pointer goes onto the handle where the desktop lets a program move it.
    PlaceCursorOnHandle(centre);
    return true;
}

void CQVView::ContinueHandleDrag(QPoint devicePoint) {
    if (!m_handleDrag || !m_score) return;
    const QPoint p = DeviceToPage(devicePoint);
    // Several device positions can fall on the same page unit, and these cause no work.
    if (p == m_lastLogical) return;
    const QPoint delta = p - m_lastLogical;
    m_lastLogical = p;
    auto dc = ClientContextForRegion();
    bool changed = false;
    KE::POSITION pos = nullptr;
    int index = 0, draggedIndex = -1;
    const CRuntimeClass* draggedClass = nullptr;
    for (KE::COndrel* o = m_score->GetFirstSelected(pos); o; o = m_score->GetNextSelected(pos), ++index) {
        const KE::CRect b = o->GetAbsoluteBounds(dc.get());
        // The old place of each selected object is painted again, with a margin for handles that
        // reach beyond its bounds.
        update(PageToDevice(QRect(b.left, b.top, b.Width(), b.Height())).adjusted(-10, -10, 10, 10));
        if (o == m_dragRecord->object) {
            // Position and class are noted now, because the pointer may be useless after the
            // layout below.
            draggedIndex = index;
            draggedClass = o->GetRuntimeClass();
            changed |= m_dragTool->DragMove(o, dc.get(), *m_dragRecord, p.x(), p.y(), delta.x(), delta.y());
        }
    }
    if (changed) {
        EngraveAndLayout(-1, false);
        m_score->GetSelection()->ReapplyHighlights(false);
        // The layout made the dragged object anew: the drag goes on with the
        // selected object in its place (or the last one of its class, where a
        // moved start joined the selection anew).
        KE::COndrel* again = nullptr;
        index = 0;
        pos = nullptr;
        for (KE::COndrel* o = m_score->GetFirstSelected(pos); o; o = m_score->GetNextSelected(pos), ++index) {
            if (o->GetRuntimeClass() != draggedClass) continue;
            if (index == draggedIndex) {
                again = o;
                break;
            }
            again = o;
        }
        // Can be null if the selection holds no object of that class any more; EndHandleDrag
        // checks for it.
        m_dragRecord->object = again;
    }
    // The tools preview the drag in the page tree; the picture follows it.
    InvalidateScore();
}

void CQVView::EndHandleDrag() {
    if (!m_handleDrag) return;
    // Cleared before the tool finishes, so that a mouse event arriving meanwhile does not continue
    // the drag.
    m_handleDrag = false;
    auto dc = ClientContextForRegion();
    if (m_dragTool && m_dragRecord->object)
        m_dragTool->EndHandleDrag(m_dragRecord->object, dc.get(), *m_dragRecord, m_lastLogical.x(), m_lastLogical.y());
    *m_dragRecord = KE::COndrelDragRecord{};
    // The whole drag is the one undo step the press opened.
    EndEdit(true);
    // The document lays its views out again; a view of no document does it itself.
    if (!m_document) EngraveAndLayout(-1, false);
    InvalidateScore();
}

// ---- text drags ----

bool CQVView::BeginTextHandleDrag(QPoint devicePoint, bool byMessage) {
    // Looks for a selected object with text under the pointer and starts dragging it. The text is
    // hidden in the page from here on and drawn separately until EndTextDrag.
    if (!m_score || !GetCurrentPage() || !m_dragTool) return false;
    const QPoint p = DeviceToPage(devicePoint);
    auto dc = ClientContextForRegion();
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = m_score->GetFirstSelected(pos); o; o = m_score->GetNextSelected(pos)) {
        if (!o->HasText()) continue;
        KE::COndrelDragRecord record;
        if (!o->FindHandleAt(dc.get(), record, GetCurrentPage(), p.x(), p.y())) continue;
        *m_dragRecord = record;
        m_dragRecord->object = m_dragRecord->object ? m_dragRecord->object : o;
        // Tells a drag started by a message from a pressed one: until the pointer moves, the
        // release point has no meaning for it.
        m_textDragByMessage = byMessage;
        m_textDragStart = m_textDragLast = p;
        m_textDragObject = o;
        m_pendingRelayout = false;
        // The view gets the mouse even outside its area, so the release that ends the drag is not
        // missed. EndTextDrag gives it back.
        grabMouse();
        o->BeginDrag(*m_dragRecord, dc.get());
        // The background is the page drawn without the dragged text.
        o->SetFlags(KE::kOndrelHiddenForDrag, KE::kFlagsSet);
        m_dragBackground = m_cache.copy();
        {
            QImage background(m_cache.size(), QImage::Format_ARGB32_Premultiplied);
            FillPaper(background);
            QPainter painter(&background);
            painter.translate(m_origin);
            DrawPageContent(painter, GetCurrentPageIndex());
            m_dragBackground = background;
        }
        m_dragTool->TextDragStarted();
        update();
        return true;
    }
    return false;
}

bool CQVView::OnStartTextDragMessage(QPoint devicePoint) {
    if (IsPlaying()) return false;
    return BeginTextHandleDrag(devicePoint, true);
}

void CQVView::PlaceCursorOnHandle(QPoint pagePoint) {
    QCursor::setPos(mapToGlobal(PageToDevice(QRect(pagePoint, QSize(1, 1))).topLeft()));
}

void CQVView::TrackTextDrag(QPoint devicePoint, Qt::KeyboardModifiers keys) {
    if (!m_textDragObject) return;
    // From the first move on, the drop takes place at the pointer.
    m_textDragByMessage = false;
    const QPoint p = DeviceToPage(devicePoint);
    auto dc = ClientContextForRegion();
    LONG word = 0;
    const DWORD constrain = m_dragTool && m_dragTool->ConstrainsMove() ? 1 : 0;
    // The object decides whether the point is possible. If it refuses, the last good point stays
    // valid, and word tells whether the pointer should go back there.
    if (!m_textDragObject->DragHandle(dc.get(), *m_dragRecord, p.x(), p.y(), static_cast<DWORD>(keys), constrain, 0,
                                      word, 0, 0)) {
        // A refused point that the object asks back puts the pointer where the drag stands.
        if (word) PlaceCursorOnHandle(m_textDragLast);
        return;
    }
    m_textDragLast = p;
    update();
}

// Drops the text, shows it in the page again and lays out as far as needed. All drag state is
// reset before the layout, which may replace the dragged object.
void CQVView::EndTextDrag(QPoint devicePoint, Qt::KeyboardModifiers keys) {
    if (!m_textDragObject) return;
    KE::COndrel* object = m_textDragObject;
    // A drag started by the tool's message and never moved drops where it began.
    const QPoint p = m_textDragByMessage ? m_textDragStart : DeviceToPage(devicePoint);
    auto dc = ClientContextForRegion();
    LONG relayout = 0;
    const DWORD constrain = m_dragTool && m_dragTool->ConstrainsMove() ? 1 : 0;
    const bool shift = keys & Qt::ShiftModifier;
    object->FinishDrag(dc.get(), *m_dragRecord, p.x(), p.y(), shift ? 1 : 0, constrain, 0, relayout, 0, 0);
    object->SetFlags(KE::kOndrelHiddenForDrag, KE::kFlagsClear);
    if (m_dragTool) m_dragTool->TextDragEnded();
    releaseMouse();
    m_dragBackground = QImage();
    m_textDragObject = nullptr;
    *m_dragRecord = KE::COndrelDragRecord{};
    if (relayout) {
        EngraveAndLayout(object->GetMeasureIndex(), false);
    } else if (m_pendingRelayout) {
        m_pendingRelayout = false;
        Repaginate(false);
    }
    InvalidateScore();
}

void CQVView::DrawDraggedObject(QPainter& painter) {
    // The page is drawn again with the text in its moved place; the
    // background under it stays as captured.
    if (!m_textDragObject) return;
    const long index = GetCurrentPageIndex();
    if (index < 0) return;
    painter.save();
    painter.translate(m_origin);
    // The text is shown only while this layer is drawn and hidden again afterwards, so that a page
    // picture made during the drag does not hold it at its old place.
    m_textDragObject->SetFlags(KE::kOndrelHiddenForDrag, KE::kFlagsClear);
    QImage layer(m_cache.size(), QImage::Format_ARGB32_Premultiplied);
    FillPaper(layer);
    {
        QPainter p(&layer);
        p.translate(m_origin);
        DrawPageContent(p, index);
    }
    m_textDragObject->SetFlags(KE::kOndrelHiddenForDrag, KE::kFlagsSet);
    painter.restore();
    // The layer covers the window from its corner and has the page's shift in it already, so it is
    // drawn after the painter's own shift was taken back.
    painter.drawImage(0, 0, layer);
}

}  // namespace CX
