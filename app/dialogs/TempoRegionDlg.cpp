/*
 * Sets the tempo of a region as a constant, a percentage or a linear ramp, with a trial playback
 * before the user keeps or drops it; a second dialog sets the scale of the tempo graph. The region
 * dialog is modeless, one per view, and works inside an edit opened on that view by its
 * constructor. Audition and OK both go through ApplyTempo, which rolls back the former trial
 * before writing the next. OK ends the edit keeping the change; Cancel and closing drop it. While
 * m_auditionView is set, Cancel stops the music instead of closing.
 */
#include "app/dialogs/TempoRegionDlg.h"

#include <QAbstractSlider>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/dialogs/CustomSlider.h"
#include "app/dialogs/MusicPicture.h"
#include "app/shell/AppSettings.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "scrivel/events/EventContinuous.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/score/Score.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/PlaybackContext.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace {

// A quarter has 480 ticks, and 480 / 16 = 30. Ramp tempos are worked out at this spacing.
constexpr int kRampStep = 30;  // a 64th note

// One dialog per view.
QMap<const CCantrixView*, QPointer<CTempoDlg>>& openDialogs() {
    // A QPointer entry reads as null once its dialog is destroyed, so a stale entry does not yield
    // a dead dialog.
    static QMap<const CCantrixView*, QPointer<CTempoDlg>> dialogs;
    return dialogs;
}

KE::CRecPlayEngine* engineOf(CCantrixView* view) {
    // Without a view the shared port manager is used. The result can be null, so callers test it.
    KE::CMidiPortManager* ports = view ? view->PortManager() : KE::CMidiPortManager::GetMidiPortManager();
    return ports ? &ports->GetEngine() : nullptr;
}

CMainFrame* mainFrame() {
    CQVApp* app = GetQVApp();
    return app ? dynamic_cast<CMainFrame*>(app->GetMainWindow()) : nullptr;
}

}  // namespace

// ---- rules ----

int CTempoDlg::SliderPosition(int tempo) { return int(std::sqrt(double(std::max(tempo, 0))) * 100); }

// Undoes SliderPosition's square-root scale, which gives slow tempos more of the slider's length.
// Tempo 120 sits at position 1095; 10.95 squared is 119.9, which rounds back to 120. The rounding
// is needed because SliderPosition cuts off its decimals.
int CTempoDlg::SliderTempo(int position) { return int(std::lround(std::pow(position * 0.01, 2))); }

int CTempoDlg::ScrollTempo(int tempo, int action, int position) {
    // Steps count in beats per minute, not slider units, so an arrow press changes the tempo by 2
    // at both ends of the uneven scale. Just a drag reads the position.
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        tempo -= 2;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        tempo += 2;
        break;
    case QAbstractSlider::SliderPageStepSub:
        tempo -= 4;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        tempo += 4;
        break;
    case QAbstractSlider::SliderMove:
        tempo = SliderTempo(position);
        break;
    default:
        // Other actions leave the tempo as it was, without the clamp below.
        return tempo;
    }
    return std::clamp(tempo, kSliderMinTempo, kMaxTempo);
}

// Turns beats per minute into microseconds per quarter. At 80 with a dotted-quarter beat of 720
// ticks, a beat lasts 750000 and a quarter 750000 * 480 / 720 = 500000. The lower limits of 1 keep
// zero out of both divisions.
int CTempoDlg::MicrosPerQuarter(int tempo, int beatLength) {
    const long long perBeat = std::llround(60000000.0 / std::max(tempo, 1));
    return int(perBeat * 480 / std::max(beatLength, 1));
}

// Gives the tempo at a location in beats of its measure's meter, and that beat's length through
// beatLength. A song without measures yields 120 on a 480-tick beat.
int CTempoDlg::TempoAt(KE::CSong& song, const KE::CLocation& location, int& beatLength) {
    beatLength = 480;
    KE::CConductor* conductor = song.GetConductor();
    if (!conductor || conductor->GetMeasureCount() == 0) return 120;
    // The clamp serves the beat lookup; the tick below is taken from the location as given.
    const int index = std::clamp(int(location.m_measure), 0, conductor->GetMeasureCount() - 1);
    beatLength = int(conductor->GetTempoBeatTicks(index));
    const LONG tick = conductor->GetTickOfLocation(location);
    const std::int32_t micros = conductor->GetTempoAtTick(tick, false, nullptr, nullptr);
    // The quarter tempo is rounded to a whole number first and converted to beats after that.
    // 500000 microseconds give 120 quarters, and with a 720-tick beat (57600 + 360) / 720 gives
    // 80.
    const long long quarter = std::llround(60000000.0 / std::max<std::int32_t>(micros, 1));
    // MulDiv: rounded to the nearest.
    return int((quarter * 480 + beatLength / 2) / beatLength);
}

void CTempoDlg::ApplyLinearTempo(KE::CSong& song, KE::CUndoManager* undo, long fromTick, long toTick, int beginQuarter,
                                 int endQuarter) {
    KE::CConductor* conductor = song.GetConductor();
    KE::CEventStream* stream = conductor ? conductor->GetEventStream() : nullptr;
    if (!stream) return;
    const CRuntimeClass* tempoClass = &KE::CEventTempo::classCEventTempo;
    // The exact tempo in force at the end, so the music after the region keeps it.
    std::int32_t after = KE::kDefaultTempo;
    // Keeps the last tempo at or before the region's end, or the default when there is none. This
    // must run before the removal below, which can take that very event away.
    for (KE::CMidiEvent* e = stream->GetHead(); e && e->GetTick() <= toTick; e = e->GetNext())
        if (e->IsTempo()) after = static_cast<const KE::CEventTempo*>(e)->GetTempo();
    conductor->RemoveMatchingEvents(undo, tempoClass, 0, std::int32_t(fromTick), std::int32_t(toTick), nullptr, nullptr,
                                    nullptr);
    // An empty region ends here, which also keeps a zero span out of the division below.
    if (fromTick == toTick) return;
    // When the region reaches the song's end no music follows, so no old tempo is put back and the
    // ramp may write its last value at toTick.
    const bool restore = toTick < conductor->GetSongEndTick();
    const long long span = toTick - fromTick;
    int previous = -1;
    for (long t = fromTick; t <= toTick; t += kRampStep) {
        // Truncating toward zero, so a ritardando rounds up.
        const int v = int(beginQuarter + (long long)(endQuarter - beginQuarter) * (t - fromTick) / span);
        // Steps with an unchanged whole tempo add no event. From 120 to 60 over 1920 ticks, tick
        // 30 gives an offset of -0.94, cut to 0, so nothing is written; tick 60 gives -1.875, cut
        // to -1, and writes 119. Starting previous at -1 lets the first value through.
        if (v == previous) continue;
        previous = v;
        if (t == toTick && restore) break;  // the old tempo takes over here
        if (v > 0) KE::InsertContinuousEvent(undo, tempoClass, 0, stream, std::int32_t(t), v, true);
    }
    // Written at toTick itself even when the region's length is no multiple of 30 and the loop
    // steps over that tick. The value is the stored one in microseconds, not a rounded tempo.
    if (restore) new KE::CEventTempo(undo, stream, std::int32_t(toTick), after, false);
}

// ---- the dialog ----

CTempoDlg::CTempoDlg(CMainToolBar* toolbar, CCantrixView* view, const KE::CLocation& from, const KE::CLocation& to,
                     int percent, QWidget* parent)
    : CRangeDlg(kTemplateId, view ? view->GetSong() : nullptr, false, false, nullptr, nullptr, from, to, true, parent),
      m_toolbar(toolbar),
      m_view(view),
      m_score(view ? view->GetScore() : nullptr),
      m_percent(percent) {
    setWindowTitle(QStringLiteral("Set Tempo in Region"));
    if (KE::CSong* song = Song()) {
        // The start tempo fills both the constant and the Begin field, and stays in m_startTempo
        // as the reference for the live scaling in onSliderAction.
        m_startTempo = TempoAt(*song, from, m_constant.beatLength);
        m_constant.tempo = m_startTempo;
        m_begin.beatLength = m_constant.beatLength;
        m_begin.tempo = m_startTempo;
        // The end's tempo is the one in force just before the region ends.
        KE::CLocation before = to;
        if (KE::CConductor* conductor = song->GetConductor(); conductor && conductor->GetMeasureCount() > 0) {
            // A region ending at the start of measure 5 thus shows the tempo that holds at the end
            // of measure 4, not a new one set at measure 5. A location past the last measure is
            // pulled back to that measure's start.
            conductor->StepLocationBack(before);
            if (before.m_measure >= conductor->GetMeasureCount())
                before = KE::CLocation(conductor->GetMeasureCount() - 1, KE::CSlice::FromTicks(0));
        }
        m_end.tempo = TempoAt(*song, before, m_end.beatLength);
    }
    buildFields();
    WriteControls();
    beginEdit();
    // Music already playing counts as a running trial, so the first press of Audition or Cancel
    // stops it.
    if (view && view->IsPlaying()) m_auditionView = view;
}

CTempoDlg::~CTempoDlg() {
    // Playback stops before the edit is rolled back, so the tempos do not change under the music.
    stopAudition();
    // A dialog that never closed leaves nothing behind.
    if (m_editOpen) endEdit(false);
    if (m_view) openDialogs().remove(m_view.data());
}

// A view with no entry gives an empty QPointer and so null.
CTempoDlg* CTempoDlg::OpenFor(const CCantrixView* view) { return openDialogs().value(view).data(); }

CTempoDlg* CTempoDlg::Open(CMainToolBar* toolbar, CCantrixView* view, const KE::CLocation& from,
                           const KE::CLocation& to, int percent) {
    if (!view || !view->GetSong() || !view->GetScore()) return nullptr;
    if (CTempoDlg* open = OpenFor(view)) {
        // The dialog already open keeps its own region and percentage; the arguments of this call
        // are not used.
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* dialog = new CTempoDlg(toolbar, view, from, to, percent, view->window());
    // Nobody waits for a modeless dialog, so it deletes itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    openDialogs().insert(view, dialog);
    dialog->adjustSize();
    // Bottom-right corner on the view's window's bottom-right corner.
    const QRect area = view->window()->frameGeometry();
    dialog->move(area.right() - dialog->frameGeometry().width(), area.bottom() - dialog->frameGeometry().height());
    dialog->show();
    return dialog;
}

void CTempoDlg::makeField(STempoField& field, int mode) {
    field.edit = new QLineEdit(this);
    field.edit->setMaximumWidth(60);
    field.picture = new CMusicPicture(this, QSize(26, 36));
    // The painter keeps the address of the beat length, so a later value shows at the next
    // repaint. The field must therefore outlive its picture and stay where it is, as must the
    // pointer captured for the slider and text handlers.
    const int* beat = &field.beatLength;
    field.picture->SetPainter([beat](QPainter& p, const QRect& r) { DrawNotePicture(p, r, *beat); });
    field.slider = new CCustomSliderCtrl(this);
    // The range is in SliderPosition units, so it has to be set before a position is.
    field.slider->setRange(SliderPosition(kSliderMinTempo), SliderPosition(kMaxTempo));
    field.slider->setSingleStep(int(std::sqrt(2.0) * 100));
    field.slider->setPageStep(int(std::sqrt(4.0) * 100));
    field.slider->setMinimumWidth(160);
    STempoField* f = &field;
    connect(field.slider, &QAbstractSlider::actionTriggered, this,
            [this, f, mode](int action) { onSliderAction(*f, action, mode); });
    connect(field.edit, &QLineEdit::textEdited, this, [this, f, mode] { onTyped(f, mode); });
}

void CTempoDlg::buildFields() {
    auto* note = new QHBoxLayout;
    auto* beatPicture = new CMusicPicture(this, QSize(26, 36));
    beatPicture->SetPainter([this](QPainter& p, const QRect& r) { DrawNotePicture(p, r, m_constant.beatLength); });
    auto* meterPicture = new CMusicPicture(this, QSize(30, 40));
    meterPicture->SetPainter([this](QPainter& p, const QRect& r) {
        KE::CSong* song = Song();
        KE::CConductor* conductor = song ? song->GetConductor() : nullptr;
        if (!conductor || conductor->GetMeasureCount() == 0) return;
        const KE::CMeterDef meter = conductor->GetMeter(std::max(0, int(FromLocation().m_measure)));
        DrawMeterPicture(p, r.adjusted(2, 2, -2, -2), meter, &meter);
    });
    note->addWidget(new QLabel(QStringLiteral("Note: The"), this));
    note->addWidget(beatPicture);
    note->addWidget(new QLabel(QStringLiteral("beat is based on the"), this));
    note->addWidget(meterPicture);
    note->addWidget(new QLabel(QStringLiteral("meter at the beginning\nof the region specified below."), this));
    note->addStretch();
    BodyLayout()->insertLayout(0, note);

    m_modes = new QButtonGroup(this);
    auto* grid = new QGridLayout;
    const char* const names[] = {"Constant tempo", "Percentage adjustment to tempo", "Linear tempo accel or decel"};
    // The loop index becomes the button's id, so the names must stand in the order of the mode
    // constants used to look the buttons up.
    for (int mode = 0; mode < 3; ++mode)
        m_modes->addButton(new QRadioButton(QString::fromLatin1(names[mode]), this), mode);
    makeField(m_constant, kConstant);
    makeField(m_begin, kLinear);
    makeField(m_end, kLinear);
    m_percentEdit = new QLineEdit(this);
    m_percentEdit->setMaximumWidth(60);
    connect(m_percentEdit, &QLineEdit::textEdited, this, [this] { onTyped(nullptr, kPercent); });

    grid->addWidget(m_modes->button(kConstant), 0, 0, 1, 4);
    grid->addWidget(m_constant.edit, 1, 1);
    grid->addWidget(m_constant.picture, 1, 2);
    grid->addWidget(m_constant.slider, 1, 3);
    grid->addWidget(m_modes->button(kPercent), 2, 0, 1, 4);
    auto* percentRow = new QHBoxLayout;
    percentRow->addWidget(m_percentEdit);
    percentRow->addWidget(new QLabel(QStringLiteral("percent"), this));
    percentRow->addStretch();
    grid->addLayout(percentRow, 3, 1, 1, 3);
    grid->addWidget(m_modes->button(kLinear), 4, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Begin:"), this), 5, 0);
    grid->addWidget(m_begin.edit, 5, 1);
    grid->addWidget(m_begin.picture, 5, 2);
    grid->addWidget(m_begin.slider, 5, 3);
    grid->addWidget(new QLabel(QStringLiteral("End:"), this), 6, 0);
    grid->addWidget(m_end.edit, 6, 1);
    grid->addWidget(m_end.picture, 6, 2);
    grid->addWidget(m_end.slider, 6, 3);
    BodyLayout()->addLayout(grid);

    m_audition = ButtonBox()->addButton(QStringLiteral("Audition Tempo"), QDialogButtonBox::ActionRole);
    connect(m_audition, &QPushButton::clicked, this, [this] { OnAudition(); });
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int mode) { m_mode = mode; });
    m_playbackWatch = new QTimer(this);
    m_playbackWatch->setInterval(100);
    // Polls ten times a second for playback that ended by itself, so that OnPlaybackStopped can
    // put the metronome back.
    connect(m_playbackWatch, &QTimer::timeout, this, [this] {
        if (m_auditionView && !m_auditionView->IsPlaying()) OnPlaybackStopped();
    });
}

QRadioButton* CTempoDlg::ModeRadio(int mode) const { return static_cast<QRadioButton*>(m_modes->button(mode)); }

void CTempoDlg::setMode(int mode) {
    m_mode = mode;
    if (QAbstractButton* b = m_modes->button(mode)) b->setChecked(true);
}

void CTempoDlg::WriteControls() {
    CRangeDlg::WriteControls();
    // Until buildFields has run there are no fields to fill.
    if (!m_modes) return;
    setMode(m_mode);
    for (STempoField* f : {&m_constant, &m_begin, &m_end}) {
        f->edit->setText(QString::number(f->tempo));
        f->slider->setSliderPosition(SliderPosition(f->tempo));
        f->picture->update();
    }
    m_percentEdit->setText(QString::number(m_percent));
}

bool CTempoDlg::readTempoField(STempoField& field) {
    return ReadIntegerField(field.edit, field.tempo, kMinTempo, kMaxTempo, !m_skipRangeChecks, this);
}

bool CTempoDlg::ReadControls() {
    if (!CRangeDlg::ReadControls()) return false;
    // checkedId is -1 when no radio button is checked; that falls back to mode 0.
    m_mode = std::max(0, m_modes->checkedId());
    if (!readTempoField(m_constant)) return false;
    // Percentage and ramp fields are read in every mode, so an unreadable value stops the dialog
    // even when its mode is not chosen.
    if (!ReadIntegerField(m_percentEdit, m_percent, 10, 500, !m_skipRangeChecks, this)) return false;
    return readTempoField(m_begin) && readTempoField(m_end);
}

void CTempoDlg::onTyped(STempoField* field, int mode) {
    // Typing in a field selects its mode. The percentage passes no field, as it has no slider to
    // move, and its value waits for ReadControls.
    setMode(mode);
    if (!field || field->edit->text().trimmed().isEmpty()) return;
    // The slider follows a typed tempo; the range is checked on apply.
    bool ok = false;
    const int tempo = field->edit->text().trimmed().toInt(&ok);
    if (!ok) return;
    field->tempo = tempo;
    field->slider->setSliderPosition(SliderPosition(tempo));
}

void CTempoDlg::onSliderAction(STempoField& field, int action, int mode) {
    bool ok = false;
    // Takes up the text first, so a step starts from the number on show. Text that is no number
    // leaves the last tempo as the start.
    const int typed = field.edit->text().trimmed().toInt(&ok);
    if (ok) field.tempo = typed;
    const int tempo = ScrollTempo(field.tempo, action, field.slider->sliderPosition());
    setMode(mode);
    field.tempo = tempo;
    field.edit->setText(QString::number(tempo));
    // After a drag the slider is left alone. Position 1097 reads as tempo 120, whose own position
    // is 1095, so setting it again would pull the handle away from the mouse.
    if (action != QAbstractSlider::SliderMove) field.slider->setSliderPosition(SliderPosition(tempo));
    // The constant tempo is heard at once while the music plays.
    if (&field == &m_constant) {
        KE::CRecPlayEngine* engine = engineOf(m_view);
        if (engine && engine->IsPlaying() && engine->GetContext() && tempo > 0) {
            // The scale is old tempo over new: from 120 to 60 it is 2, from 120 to 240 it is 0.5.
            // Ratios of 5 and more or 0.2 and less are not passed on, so 120 to 24 leaves playback
            // as it is. The song itself is not changed here.
            const double scale = double(m_startTempo) / tempo;
            if (scale > 0.2 && scale < 5) engine->GetContext()->SetTempoScale(scale);
        }
    }
}

bool CTempoDlg::beginEdit() {
    // An edit already open counts as success; without a view there is none to open.
    if (m_editOpen || !m_view) return m_editOpen;
    m_editOpen = m_view->BeginEdit(QStringLiteral("Set Tempo"), false);
    return m_editOpen;
}

void CTempoDlg::endEdit(bool keep) {
    if (!m_editOpen || !m_view) return;
    // Cleared before the view is called, so a nested endEdit finds nothing left to close.
    m_editOpen = false;
    m_view->EndEdit(keep);
}

// Writes the chosen tempo into the open edit and leaves that edit open, so the caller decides
// whether to keep it. False means that nothing new was written. The fields and the range are
// checked before the former trial is dropped, so refused input leaves that trial in place.
bool CTempoDlg::ApplyTempo() {
    if (!ReadControls() || !ValidateRange()) return false;
    KE::CSong* song = Song();
    KE::CConductor* conductor = song ? song->GetConductor() : nullptr;
    if (!conductor) return false;
    // Each trial replaces the one before.
    if (m_applied) {
        // Without this roll-back trials would add up: 90 percent applied twice to 120 would give
        // 97.2 instead of 108.
        endEdit(false);
        m_applied = false;
    }
    if (!beginEdit()) return false;
    const LONG fromTick = conductor->GetTickOfLocation(FromLocation());
    const LONG toTick = conductor->GetTickOfLocation(ToLocation());
    // Fetched after beginEdit, since the roll-back above may have ended the edit that was active
    // before.
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    switch (m_mode) {
    case kConstant:
        conductor->SetTempoInRange(MicrosPerQuarter(m_constant.tempo, m_constant.beatLength), fromTick, toTick, 0);
        break;
    case kPercent:
        KE::ScaleTempoInRange(undo, conductor->GetEventStream(), float(m_percent * 0.01), fromTick, toTick);
        break;
    default:
        // The stream takes quarter tempos, so each end is converted with its own beat length; the
        // meter may differ between them.
        ApplyLinearTempo(*song, undo, fromTick, toTick, QuarterTempo(m_begin.tempo, m_begin.beatLength),
                         QuarterTempo(m_end.tempo, m_end.beatLength));
        break;
    }
    m_applied = true;
    return true;
}

void CTempoDlg::stopAudition() {
    if (!m_auditionView) return;
    // The watch stops and the mark is cleared before playback ends, so the timer does not report
    // this stop a second time.
    m_playbackWatch->stop();
    CCantrixView* view = m_auditionView;
    m_auditionView = nullptr;
    if (view->IsPlaying()) view->StopPlayback(true, false);
}

void CTempoDlg::OnAudition() {
    if (m_auditionView) {
        // The button toggles: a second press stops the trial.
        stopAudition();
        return;
    }
    // Refused fields start no trial and leave the dialog open.
    if (!ApplyTempo()) return;
    KE::CRecPlayEngine* engine = engineOf(m_view);
    if (!m_view || (engine && engine->IsPlaying())) return;
    // A toolbar percentage other than 100 would scale the tempo just written, and the trial would
    // not sound as entered.
    if (m_toolbar) m_toolbar->SetTempoPercent(100);
    if (CMainFrame* frame = mainFrame()) {
        // Remembers the user's setting before turning the metronome on, so that OnPlaybackStopped
        // can restore it.
        m_metronomeWasOn = frame->IsMetronomeOn();
        if (!m_metronomeWasOn) frame->ToggleMetronome();
    }
    m_auditionView = m_view;
    m_view->update();
    m_view->PlayOrStop(false);
    // If playback did not start, the clean-up runs at once instead of waiting for a timer that was
    // not started.
    if (m_view->IsPlaying())
        m_playbackWatch->start();
    else
        OnPlaybackStopped();
}

// Ends a trial but not the edit: the tempo stays applied until the next trial, OK or Cancel.
void CTempoDlg::OnPlaybackStopped() {
    m_playbackWatch->stop();
    m_auditionView = nullptr;
    if (CMainFrame* frame = mainFrame())
        if (!m_metronomeWasOn && frame->IsMetronomeOn()) frame->ToggleMetronome();
    // Makes a repeated call leave the metronome alone.
    m_metronomeWasOn = true;
}

void CTempoDlg::showToolbarTempo() {
    KE::CSong* song = Song();
    // Without measures there is no tempo or beat to show, so the toolbar keeps its display.
    if (!m_toolbar || !song || !song->GetConductor() || song->GetConductor()->GetMeasureCount() == 0) return;
    KE::CConductor* conductor = song->GetConductor();
    const LONG tick = conductor->GetTickOfLocation(FromLocation());
    m_toolbar->ShowTempo(conductor->GetTempoAtTick(tick, false, nullptr, nullptr),
                         int(conductor->GetTempoBeatTicks(std::max(0, int(FromLocation().m_measure)))));
}

// Common end of accept and reject, which must set the result first, as it is passed on from
// result(). m_closed is set before QDialog::done, so a close event from then on does not reject
// again.
void CTempoDlg::finish() {
    m_closed = true;
    // Removed at once because deletion can come later; Open would otherwise raise a dialog that is
    // already closed.
    if (m_view) openDialogs().remove(m_view.data());
    QDialog::done(result());
}

void CTempoDlg::accept() {
    stopAudition();
    // Stops playback that was not started as a trial too, before the tempos are rewritten.
    if (KE::CRecPlayEngine* engine = engineOf(m_view); engine && engine->IsPlaying() && m_view)
        m_view->StopPlayback(true, false);
    // Refused input keeps the dialog and its edit open.
    if (!ApplyTempo()) return;
    endEdit(true);
    if (m_toolbar) {
        m_toolbar->SetTempoPercent(100);
        m_toolbar->StepTempoPercent(2);
    }
    showToolbarTempo();
    if (m_view) m_view->update();
    setResult(QDialog::Accepted);
    finish();
}

void CTempoDlg::reject() {
    // A playing trial is stopped first; the dialog stays.
    if (m_auditionView) {
        stopAudition();
        return;
    }
    // The edit is rolled back before the toolbar is refreshed, so the toolbar shows the restored
    // tempo.
    endEdit(false);
    m_applied = false;
    showToolbarTempo();
    setResult(QDialog::Rejected);
    finish();
}

void CTempoDlg::closeEvent(QCloseEvent* event) {
    if (m_closed) return QDialog::closeEvent(event);
    // Clears m_auditionView first; otherwise reject would just stop the trial and return without
    // closing the edit.
    stopAudition();
    reject();
    QDialog::closeEvent(event);
}

// ---- tempo graph range ----

const char* const CTempoGraphMinMaxDlg::kGapMessage =
    "The minimum tempo value must be at least 10 less than the maximum value";

CTempoGraphMinMaxDlg::CTempoGraphMinMaxDlg(KE::CSong* song, CCantrixView* view, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_song(song), m_view(view) {
    setWindowTitle(QStringLiteral("Tempo Graph Min and Max Values"));
    // Without a song the members keep their initial values, and the fields start from those.
    if (m_song) m_song->GetTempoGraphRange(&m_minimum, &m_maximum);
    auto* top = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("The following min and max values determine the scale for the tempo graph:"),
                            this);
    text->setWordWrap(true);
    top->addWidget(text);
    auto* grid = new QGridLayout;
    m_minEdit = new QLineEdit(QString::number(m_minimum), this);
    m_maxEdit = new QLineEdit(QString::number(m_maximum), this);
    grid->addWidget(new QLabel(QStringLiteral("Minimum Value:"), this), 0, 0);
    grid->addWidget(m_minEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("beats per minute"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Maximum Value:"), this), 1, 0);
    grid->addWidget(m_maxEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("beats per minute"), this), 1, 2);
    top->addLayout(grid);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Save for Current Song"), QDialogButtonBox::AcceptRole);
    // An ActionRole button does not emit accepted, so saving the default leaves the dialog open,
    // while the AcceptRole button above leads to accept.
    m_saveDefault = buttons->addButton(QStringLiteral("Save As Default"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_saveDefault, &QPushButton::clicked, this, [this] { SaveAsDefault(); });
    top->addWidget(buttons);
}

// Reads into local copies, so a refused entry leaves both members as they were. They change
// together, once both numbers and the gap between them have passed.
bool CTempoGraphMinMaxDlg::readFields() {
    int minimum = m_minimum;
    int maximum = m_maximum;
    if (!ReadIntegerField(m_minEdit, minimum, 10, 500, true, this)) return false;
    if (!ReadIntegerField(m_maxEdit, maximum, 10, 500, true, this)) return false;
    if (!(minimum < maximum - 10)) {
        RefuseField(QString::fromLatin1(kGapMessage), m_minEdit, this);
        return false;
    }
    m_minimum = minimum;
    m_maximum = maximum;
    return true;
}

// Writes the application settings and not the song. Without an application or settings object
// nothing is stored, though valid fields still return true.
bool CTempoGraphMinMaxDlg::SaveAsDefault() {
    if (!readFields()) return false;
    CQVApp* app = GetQVApp();
    if (CAppSettings* settings = app ? app->GetSettings() : nullptr) {
        settings->Set(ESetting::TempoGraphMin, m_minimum);
        settings->Set(ESetting::TempoGraphMax, m_maximum);
    }
    return true;
}

void CTempoGraphMinMaxDlg::accept() {
    if (!readFields()) return;
    if (m_song) {
        // The edit is closed just when it was opened here; without a view, or when the view
        // declines, the range is set all the same.
        const bool viaView = m_view && m_view->BeginEdit(QStringLiteral("Set Tempo Graph Range"));
        m_song->SetTempoGraphRange(m_minimum, m_maximum);
        if (viaView) m_view->EndEdit(true);
    }
    QDialog::accept();
}

}  // namespace CX
