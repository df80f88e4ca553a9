/*
 * Builds the chord transcription dialog and runs the engine over the chosen staves within one
 * score edit. Measures appear in two forms: the caller and the engine use indexes from 0, while
 * m_from and m_to hold displayed measure numbers as long as the dialog is open, with m_firstNumber
 * as the offset between the two. OK moves the controls into the members through TakeValues, and
 * Run then works on those members before it returns. During that time m_running is set, which
 * makes a second OK do nothing and turns a request to close into a request to cancel.
 */
#include "app/dialogs/ChordTranscriptionDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "app/dialogs/DialogFields.h"
#include "app/shell/AppSettings.h"
#include "app/shell/HostRequestHandler.h"
#include "app/shell/ProgressDlg.h"
#include "app/shell/PromptService.h"
#include "app/view/CantrixView.h"
#include "scrivel/chords/ChordAnalysisOptions.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/chords/ChordTranscription.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace CX {

// The program's progress request answers through a progress window; this one
// is never shown and hands its value and the cancel on to the dialog.
class CChordTranscriptionDlg::CRunProgress : public CProgressDlg {
public:
    // The window has no parent, so nothing in Qt's object tree deletes it; the dialog does that
    // through m_runProgress.
    explicit CRunProgress(QProgressBar* mirror)
        : CProgressDlg(QStringLiteral("Chord Name Transcription"), QString(), nullptr) {
        // The largest delay an int can hold keeps the window from popping up by itself during a
        // run.
        setMinimumDuration(INT_MAX);
        // The mirror bar is also the context object of the connection, so Qt drops the connection
        // if the bar is destroyed before this window.
        if (auto* bar = findChild<QProgressBar*>())
            connect(bar, &QProgressBar::valueChanged, mirror, [mirror](int v) { mirror->setValue(v); });
    }
};

namespace {

// Walks the arrangement's staves and returns the first one that belongs to the track. Null means
// that there is no arrangement or that the track has no staff in it, so callers have to test the
// result.
KE::CStaffDescription* StaffOfTrack(KE::CStaffArrangement* part, KE::CTrack* track) {
    if (!part) return nullptr;
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, false); s;
         s = part->GetNextStaffDescription(pos, false))
        if (s->GetTrack() == track) return s;
    return nullptr;
}

}  // namespace

// The base class receives the view's score and song, and this constructor adds the range, staff
// and progress controls around the base's chooser. The order at the end matters: the chooser's
// frame must be built before StartChooser, and the staff list and the flags are filled before the
// values are shown.
CChordTranscriptionDlg::CChordTranscriptionDlg(CCantrixView& view, int first, int last, const std::string& iniPath,
                                               CAppSettings* settings, QWidget* parent)
    : CChordStyleDlg(&view, view.GetScore(), view.GetSong(), iniPath, QString(), parent, kTemplateId),
      m_from(first),
      m_to(last),
      m_scoreView(view),
      m_settings(settings) {
    setWindowTitle(QStringLiteral("Chord Name Transcription"));
    if (m_song) {
        // The last index is added to the first number to get the last number: with first number 1
        // and last index 31, the range ends at measure 32. TakeValues clamps the user's input to
        // these two bounds.
        m_firstNumber = m_song->GetFirstMeasureNumber();
        m_lastNumber = m_firstNumber + int(m_score ? m_score->GetLastMeasureIndex() : 0);
    }
    // From here on the range is held as displayed numbers. An index of 4 becomes 5 when the song
    // starts at measure 1.
    m_from += m_firstNumber;
    m_to += m_firstNumber;

    auto* layout = new QVBoxLayout(this);
    auto* range = new QGroupBox(QStringLiteral("Select measure range"), this);
    auto* rangeRow = new QHBoxLayout(range);
    m_fromEdit = new QLineEdit(range);
    m_toEdit = new QLineEdit(range);
    rangeRow->addWidget(new QLabel(QStringLiteral("From: "), range));
    rangeRow->addWidget(m_fromEdit);
    rangeRow->addWidget(new QLabel(QStringLiteral("To:"), range));
    rangeRow->addWidget(m_toEdit);
    layout->addWidget(range);

    auto* analysis = new QGroupBox(QStringLiteral("Chord analysis"), this);
    auto* grid = new QGridLayout(analysis);
    grid->addWidget(new QLabel(QStringLiteral("Select staves which contain chord harmonies:"), analysis), 0, 0, 1, 2);
    auto* viewed = new QPushButton(QStringLiteral("Currently Viewed Staves"), analysis);
    auto* all = new QPushButton(QStringLiteral("All Staves (except drums)"), analysis);
    // Without this, a push button in a dialog can become the default one, and Enter in a range
    // field would refill the staff list instead of pressing OK.
    viewed->setAutoDefault(false);
    all->setAutoDefault(false);
    viewed->setObjectName(QStringLiteral("button1823"));
    all->setObjectName(QStringLiteral("button1822"));
    grid->addWidget(viewed, 1, 0);
    grid->addWidget(all, 1, 1);
    m_list = new QListWidget(analysis);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    grid->addWidget(m_list, 2, 0, 1, 2);
    m_bassBox = new QCheckBox(QStringLiteral("Find slash chords using bass notes in this staff:"), analysis);
    m_bassCombo = new QComboBox(analysis);
    grid->addWidget(m_bassBox, 3, 0);
    grid->addWidget(m_bassCombo, 3, 1);
    layout->addWidget(analysis);
    layout->addWidget(BuildChooser());
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    QDialogButtonBox* buttons = AddDialogButtons(this, layout);
    // The action role gives the button no accept or reject meaning, so a click stops the run but
    // does not close the dialog.
    m_cancelRun = buttons->addButton(QStringLiteral("Cancel Execution"), QDialogButtonBox::ActionRole);
    m_cancelRun->setAutoDefault(false);
    connect(m_cancelRun, &QPushButton::clicked, this, [this] { OnCancelExecution(); });
    connect(viewed, &QPushButton::clicked, this, [this] { FillStaves(false); });
    connect(all, &QPushButton::clicked, this, [this] { FillStaves(true); });
    connect(m_bassBox, &QCheckBox::toggled, m_bassCombo, &QWidget::setEnabled);

    StartChooser();
    FillStaves(false);
    ShowValues();
}

// Deletes the window of the last run, which outlives Run. The QPointer is null when no run was
// started or the window is already gone, and deleting null does nothing.
CChordTranscriptionDlg::~CChordTranscriptionDlg() { delete m_runProgress.data(); }

// Rebuilds the staff list and the bass combo from the song's tracks, in the same order, dropping
// the user's earlier selection. Both hold the track's address as a number in their item data, so
// an entry can be used only while its track exists. Without a song or track list both stay empty.
void CChordTranscriptionDlg::FillStaves(bool all) {
    m_list->clear();
    m_bassCombo->clear();
    if (!m_song || !m_song->GetTrackList()) return;
    KE::CStaffArrangement* part = m_song->GetCurrentStaffArrangement();
    KE::POSITION pos = nullptr;
    for (KE::CTrack* track = m_song->GetTrackList()->GetFirstTrack(pos); track;
         track = m_song->GetTrackList()->GetNextTrack(pos)) {
        // The conductor and drum tracks are left out of both lists, so they can be neither
        // transcribed nor used for the bass.
        if (track->IsConductor() || track->IsDrumTrack()) continue;
        const QString name = QString::fromStdString(track->GetName());
        // Passing the list to the constructor inserts the item at once, which setSelected below
        // depends on: an item outside a list cannot be selected.
        auto* item = new QListWidgetItem(name, m_list);
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(track)));
        m_bassCombo->addItem(name, QVariant::fromValue(reinterpret_cast<quintptr>(track)));
        bool selected = all;
        if (!all) {
            KE::CStaffDescription* staff = StaffOfTrack(part, track);
            // A track without a staff in the current arrangement counts as hidden, so it is listed
            // but not selected.
            const int hidden = staff ? staff->GetHiddenState() : KE::kStaffHidden;
            selected = hidden != KE::kStaffHidden && hidden != KE::kStaffHiddenForNow;
        }
        item->setSelected(selected);
    }
    if (m_bassCombo->count() > 0) m_bassCombo->setCurrentIndex(0);
}

// Moves the members into the controls; TakeValues is the opposite direction. It expects m_from and
// m_to as displayed numbers, not as indexes.
void CChordTranscriptionDlg::ShowValues() {
    m_chooser.Exchange(true);
    m_fromEdit->setText(QString::number(m_from));
    m_toEdit->setText(QString::number(m_to));
    // The toggled signal comes only when the box changes, so the combo's first state has to be set
    // by hand.
    m_bassCombo->setEnabled(m_bassBox->isChecked());
}

// Moves the controls into the members and returns false when a range field is not a whole number,
// after a message and with that field selected for retyping. The chooser's flags have been taken
// by then, but the track list is still the old one.
bool CChordTranscriptionDlg::TakeValues() {
    m_chooser.Exchange(false);
    for (QLineEdit* edit : {m_fromEdit, m_toEdit}) {
        bool ok = false;
        const int value = edit->text().trimmed().toInt(&ok);
        if (!ok) {
            CPromptService::Current().Ask(QString::fromLatin1(kIntegerMessage), EPromptButtons::Ok,
                                          EPromptIcon::Warning, this);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        (edit == m_fromEdit ? m_from : m_to) = value;
    }
    // The start is raised to the first measure and the end lowered to the last. In a song numbered
    // 1 to 32, an entry of 0 to 40 becomes 1 to 32.
    m_from = std::max(m_from, m_firstNumber);
    m_to = std::min(m_to, m_lastNumber);
    // The list is collected anew on each try, so tracks from an earlier failed run do not pile up.
    m_tracks.clear();
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            m_tracks.push_back(reinterpret_cast<KE::CTrack*>(m_list->item(i)->data(Qt::UserRole).value<quintptr>()));
    m_bassCombo->setEnabled(m_bassBox->isChecked());
    return true;
}

// Values outside the bar's range are pulled to its ends: 130 shows as 100 and -5 as 0.
void CChordTranscriptionDlg::SetProgress(int percent) { m_progress->setValue(std::clamp(percent, 0, 100)); }

// Records the request and passes it to the run's progress window, through which the engine can
// learn of it. It does not end the run itself: m_running stays set until Run gets control back and
// finishes.
void CChordTranscriptionDlg::OnCancelExecution() {
    m_cancel = true;
    if (m_runProgress) m_runProgress->OnCancel();
    m_progress->setValue(0);
}

// While Run is still on the call stack the dialog must stay open, because Run goes on using its
// members and controls. Closing therefore only asks for a cancel, and the user can close the
// dialog once the run has ended.
void CChordTranscriptionDlg::reject() {
    if (m_running) {
        OnCancelExecution();
        return;
    }
    CChordStyleDlg::reject();
}

void CChordTranscriptionDlg::accept() {
    if (m_running || !TakeValues()) return;
    // The indexes are computed before Run but stored only after it succeeds, since FromMeasure and
    // ToMeasure promise indexes after OK, while a failed try still needs the numbers.
    const int from = m_from - m_firstNumber;
    const int to = m_to - m_firstNumber;
    m_chosen = m_chooser.GetName();
    if (Run()) {
        m_from = from;
        m_to = to;
        // This goes straight to QDialog and bypasses the accept of CChordStyleDlg; the chosen name
        // that its callers read was already stored above.
        QDialog::accept();
    } else {
        // The range stays shown as numbers for another try.
        ShowValues();
    }
}

// Does the whole transcription in one edit and returns true only when chords were written. It
// reads the range as numbers, and the tracks and style name as accept stored them. Once BeginEdit
// has succeeded, each way out must end the edit and clear m_running, or the dialog would refuse
// both OK and closing.
bool CChordTranscriptionDlg::Run() {
    KE::CSong* song = m_scoreView.GetSong();
    KE::CScore* score = m_scoreView.GetScore();
    if (!song || !score) return false;
    const int from = m_from - m_firstNumber;
    const int to = m_to - m_firstNumber;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on each return below, including the early one when the
    // edit cannot begin.
    struct SRestoreCursor {
        ~SRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restoreCursor;
    if (!m_scoreView.BeginEdit(QStringLiteral("Transcribe Chord Names"))) return false;
    m_running = true;
    m_cancel = false;
    m_scoreView.ShowStatusText(QStringLiteral("Transcribing chord names..."));
    score->WaitForLayout();
    KE::CUndoManager* undo = song->GetActiveUndoManager();

    KE::CConductor* conductor = song->GetConductor();
    // The program's default display options are applied only to a song without chord names, so a
    // song that already has some keeps its own.
    if (conductor && !KE::CChordSymbols::HasChordNames(*conductor) && m_settings) {
        KE::CChordNameDisplayOptions defaults;
        m_settings->GetChordNameDisplay(defaults);
        KE::CChordSymbols::SetChordNameDisplayOptions(*song, defaults);
    }
    // A previous run's audition track goes before the next run.
    if (KE::CTrack* audition = song->GetTrackList()->FindTrackByName(kAuditionTrackName, nullptr)) {
        if (KE::CStaffDescription* staff = StaffOfTrack(song->GetCurrentStaffArrangement(), audition))
            staff->SetHiddenState(undo, KE::kStaffHidden);
        // The track must leave the chosen list before it is deleted, or the engine would be given
        // a dangling pointer. If it was the only one chosen, the list is now empty and the run
        // ends with the request to select a staff.
        m_tracks.erase(std::remove(m_tracks.begin(), m_tracks.end(), audition), m_tracks.end());
        song->GetTrackList()->DeleteTrack(undo, audition);
    }

    KE::CChordAnalysisOptions options;
    // Copies only the ChordStyle part of the chooser, with the flags TakeValues took from the
    // boxes. The name is then set from the combo's text.
    options.chordStyle = static_cast<const KE::ChordStyle&>(m_chooser);
    options.chordStyle.m_strName = m_chosen.toStdString();

    // The dialog's progress bar answers the engine's progress request.
    CHostRequestHandler* host = CHostRequestHandler::Current();
    // The window registered until now is remembered and put back after the engine call, so that
    // other users of the request do not keep reaching this dialog's window.
    CProgressDlg* previous = host ? host->GetProgressWindow(0) : nullptr;
    delete m_runProgress.data();
    // Each run gets a new window, so a cancel given to the window of an earlier run does not carry
    // over.
    m_runProgress = new CRunProgress(m_progress);
    if (host) host->SetProgressWindow(0, m_runProgress);

    KE::CLocation first;
    first.InitAtMeasureStart(from);
    KE::CLocation last;
    // The end is the start of the measure after the last one, so that the last measure is covered
    // in full. Numbers 5 to 8 in a song starting at 1 give indexes 4 to 7, and the end lies at the
    // start of index 8.
    last.InitAtMeasureStart(to + 1);
    std::string message;
    // With no track chosen the engine is not called at all.
    const bool ok = !m_tracks.empty() &&
                    KE::CChordTranscription::TranscribeChordNames(*score, m_tracks, first, last, options, message);
    if (host) host->SetProgressWindow(0, previous);

    if (!ok) {
        // The edit is closed and the flags are cleared before the message appears, so nothing is
        // left open while the user reads it.
        m_scoreView.EndEdit(false);
        m_running = false;
        m_cancel = false;
        m_scoreView.ShowStatusText(QString());
        // A missing selection takes precedence, then the engine's own message, and the general
        // text is used only when the engine gave none.
        if (m_tracks.empty()) message = "Please select at least one staff.";
        if (message.empty()) message = "No chords were found in the selected staves.";
        CPromptService::Current().Ask(QString::fromStdString(message), EPromptButtons::Ok, EPromptIcon::Warning, this);
        return false;
    }

    // This comes after the transcription because it works on the chord symbols the engine has just
    // written. It takes measure indexes with the last one as it is, not the location after it.
    if (m_bassBox->isChecked() && m_bassCombo->count() > 0) {
        // A combo without a current entry reports -1, which is raised to 0 and so means the first
        // track.
        const int index = std::max(0, m_bassCombo->currentIndex());
        if (auto* bass = reinterpret_cast<KE::CTrack*>(m_bassCombo->itemData(index).value<quintptr>()))
            KE::CChordTranscription::SetChordBassFromTrack(*score, *bass, from, to);
    }
    if (KE::CStaffArrangement* part = song->GetCurrentStaffArrangement()) {
        KE::CHideTypesOfObjects types;
        part->GetHiddenObjectTypes(types);
        // If chord names are hidden in this arrangement the result would not be seen, so they are
        // shown again, within the same edit. An arrangement that already shows them is not written
        // to.
        if (types.m_HideChordNames) {
            types.m_HideChordNames = 0;
            part->SetHiddenObjectTypes(undo, types);
        }
    }
    // An index of 4 needs five measures, hence the one added, before that measure's page can be
    // shown below.
    score->SetMinimumMeasureCount(from + 1);
    song->InvalidateMeasureLayouts(undo);
    m_scoreView.EndEditAt(KE::kAllMeasures);
    m_scoreView.ShowPageAtTop(from);
    m_scoreView.ShowStatusText(QString());
    m_running = false;
    m_cancel = false;
    return true;
}

}  // namespace CX
