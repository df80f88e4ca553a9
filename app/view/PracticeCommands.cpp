/*
 * Runs the commands around practice loops: the set-up dialog, looping a selected region or the
 * stretch between rehearsal marks, and the dialogs for pickup beats and page turns. OnCommand
 * sends an id to its handler. The practice handlers share one SPractice per view, held by a child
 * object of the view, whose two ends are texts: a tick with a prefix, or the name of a rehearsal
 * mark. StartPractice turns those texts into ticks, then into played ticks, and starts the run at
 * once or after a count-down that comes back through the view's loop hook.
 */
#include "app/view/PracticeCommands.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/view/PageTurnDlg.h"
#include "app/view/PickupBeatsDlg.h"
#include "app/view/QVView.h"
#include "app/view/RangeSelection.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/RehearsalMark.h"

namespace CX {

namespace {

// One runner for the whole process, built on first use. It starts out empty, and RunDialog then
// falls back to exec().
CPracticeCommands::DialogRunner& Runner() {
    static CPracticeCommands::DialogRunner runner;
    return runner;
}

// A runner that is set stands in for exec(), so it must return a dialog code: the handlers compare
// it with Accepted, kSaveAndExit and kSaveAndBegin.
int RunDialog(QDialog& dialog) { return Runner() ? Runner()(dialog) : dialog.exec(); }

// Null when there is no application object, so callers check before use.
CAppSettings* Settings() { return GetQVApp() ? GetQVApp()->GetSettings() : nullptr; }

// Copies field by field because the two types name their values differently: m_pickupMeasures
// becomes countPartialStartMeasure, m_hangoverMeasures becomes additionalHangoverMeasures.
// OnPickupBeats writes the values back in this same order.
SPickupOptions ToSettings(const KE::CPickupBeatsOptions& o) {
    SPickupOptions s;
    s.additionalBeats = int(o.m_additionalPickupBeats);
    s.countPartialStartMeasure = int(o.m_pickupMeasures);
    s.fullMeasures = int(o.m_fullMeasures);
    s.countHangoverBeats = int(o.m_countHangoverBeats);
    s.additionalHangoverMeasures = int(o.m_hangoverMeasures);
    s.evenWithoutMetronome = int(o.m_pickupWithoutMetronome);
    s.recordingOnly = int(o.m_pickupForRecordingOnly);
    s.practiceMeasureCount = int(o.m_practicePickupMeasures);
    return s;
}

// The prefix alone tells a tick from a mark's name, so a mark whose text begins with it would be
// read as a tick.
bool IsTickText(const QString& text) { return text.startsWith(QLatin1String(CPracticeCommands::kTickPrefix)); }

// Expects a text that passed IsTickText, since it cuts off the prefix's length unseen. A rest that
// is not a number gives 0.
long TickOfText(const QString& text) { return text.mid(int(qstrlen(CPracticeCommands::kTickPrefix))).toLong(); }

// The practice state lives with its view and goes with it.
class CPracticeState : public QObject {
public:
    // The class has no Q_OBJECT, so findChild matches it by this name alone. No other direct child
    // of the view may carry the same name, or StateOf would cast the wrong object.
    static constexpr const char* kName = "cxPracticeState";
    explicit CPracticeState(QObject* view) : QObject(view) {
        setObjectName(QLatin1String(kName));
        // The loop values start from the user's saved defaults; the range texts are left as
        // SPractice sets them. Without settings the loop values keep their SPractice defaults too.
        if (CAppSettings* settings = Settings()) {
            practice.loops = settings->Get(ESetting::RepeatCount);
            practice.initialPause = settings->Get(ESetting::InitialPause);
            practice.pauseBetween = settings->Get(ESetting::PauseBetweenLoops);
            practice.startPercent = settings->Get(ESetting::StartTempoPercent);
            practice.endPercent = settings->Get(ESetting::StartEndPercent);
        }
    }
    CPracticeCommands::SPractice practice;
    // A run waiting for its initial count-down: its played ticks.
    bool pending = false;
    long pendingStart = 0;
    long pendingEnd = 0;
};

// Null when there is no score, the text is empty or the search finds no such mark.
KE::CRehearsalMark* MarkNamed(CQVView& view, const QString& text) {
    KE::CScore* score = view.GetScore();
    return score && !text.isEmpty() ? KE::CRehearsalMark::FindRehearsalMarkByName(*score, text.toStdString()) : nullptr;
}

long TickOfMark(CQVView& view, KE::CRehearsalMark& mark) {
    KE::CLocation at;
    // -1 stands for a mark without a place. It lies below the real ticks, so callers can test for
    // a negative value.
    if (!mark.GetCellLocation(at) || !view.GetSong()) return -1;
    return view.GetSong()->GetConductor()->GetTickOfLocation(at);
}

// The score's marks with their ticks, in score order.
std::vector<std::pair<KE::CRehearsalMark*, long>> MarksOf(CQVView& view) {
    std::vector<std::pair<KE::CRehearsalMark*, long>> list;
    KE::CScore* score = view.GetScore();
    if (!score) return list;
    std::vector<KE::CRehearsalMark*> marks;
    KE::CRehearsalMark::CollectRehearsalMarks(*score, marks);
    for (KE::CRehearsalMark* mark : marks) list.push_back({mark, TickOfMark(view, *mark)});
    // The sort is stable, so marks on the same tick keep the order in which they were collected.
    // Marks without a place, at -1, come first.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return list;
}

// The page of the practice start becomes current, the scroll position kept.
void ShowPracticeStartPage(CQVView& view) {
    KE::CSong* song = view.GetSong();
    KE::CScore* score = view.GetScore();
    // A start text that names a mark which can't be found gives -1, and the page then stays as it
    // is.
    const long tick = CPracticeCommands::StartTickOf(view, CPracticeCommands::Practice(view).startText);
    if (!song || !score || tick < 0) return;
    const KE::CLocation at = song->GetConductor()->GetLocationOfTick(tick);
    if (KE::CScorePage* page = score->FindPageOfMeasure(at.m_measure))
        view.GoToPage(page->GetPageIndex(), false, CQVView::kKeepPosition, true);
}

// Goes by way of the location, since the conductor gives played ticks for locations. Both ends of
// a run pass through here before StartPracticeRun gets them.
long PlayedTick(KE::CConductor& conductor, long tick) {
    const KE::CLocation at = conductor.GetLocationOfTick(LONG(tick));
    LONG played = 0;
    conductor.GetPlayedTickOfLocation(played, at, 0);
    return played;
}

// ---- the set-up dialog ----

class CPracticeDlg : public QDialog {
public:
    static constexpr const char* kOrderMessage = "The 'stopping at' location must be after the starting location.";
    static constexpr const char* kRangeMessage =
        "The 'to' location must be past the 'from' location in the practice range.";

    // The view must have a song with a conductor, which OnPracticeSetup checks before it builds
    // the dialog. The score may be null.
    CPracticeDlg(CQVView& view, const CPracticeCommands::SPractice& practice, int countIn)
        : QDialog(&view), m_view(view), m_practice(practice) {
        setWindowTitle(QStringLiteral("Practice Setup"));
        KE::CSong* song = view.GetSong();
        KE::CScore* score = view.GetScore();
        KE::CConductor* conductor = song->GetConductor();
        m_first = song->GetFirstMeasureNumber();
        // At least one measure is assumed, so m_last never falls below m_first. With first number
        // 5 and 10 measures, m_last is 14.
        m_count = std::max(1, conductor->GetMeasureCount());
        m_last = m_first + m_count - 1;
        // This is an index counted from 0, unlike m_first and m_last, which are measure numbers.
        const int lastLaidOut = score ? int(score->GetLastMeasureIndex()) : m_count - 1;

        auto* top = new QVBoxLayout(this);
        auto* range = new QGroupBox(QStringLiteral("Practice range"), this);
        auto* grid = new QGridLayout(range);
        m_fromMeasureRadio = addRadio(QStringLiteral("Measure number:"), "fromMeasureRadio");
        m_fromMarkRadio = addRadio(QStringLiteral("Rehearsal mark:"), "fromMarkRadio");
        m_throughRadio = addRadio(QStringLiteral("Through measure number:"), "throughMeasureRadio");
        m_toMarkRadio = addRadio(QStringLiteral("To rehearsal mark:"), "toMarkRadio");
        m_toEndRadio = addRadio(QStringLiteral("To end of song"), "toEndRadio");
        // All five radio buttons share one parent, and without groups Qt would let just one of
        // them be on. Two groups give the start and the stop a choice each.
        auto* fromGroup = new QButtonGroup(this);
        fromGroup->addButton(m_fromMeasureRadio);
        fromGroup->addButton(m_fromMarkRadio);
        auto* toGroup = new QButtonGroup(this);
        toGroup->addButton(m_throughRadio);
        toGroup->addButton(m_toMarkRadio);
        toGroup->addButton(m_toEndRadio);
        // The wide limits let measure numbers be negative or large while the user types; close()
        // later brings them into the song's own range.
        m_fromMeasure = addSpin("fromMeasure", -100000, 100000);
        m_throughMeasure = addSpin("throughMeasure", -100000, 100000);
        m_fromMark = new QComboBox(this);
        m_fromMark->setObjectName(QStringLiteral("fromMark"));
        m_toMark = new QComboBox(this);
        m_toMark->setObjectName(QStringLiteral("toMark"));
        grid->addWidget(new QLabel(QStringLiteral("From:"), this), 0, 0);
        grid->addWidget(m_fromMeasureRadio, 1, 0);
        grid->addWidget(m_fromMeasure, 1, 1);
        grid->addWidget(m_fromMarkRadio, 2, 0);
        grid->addWidget(m_fromMark, 2, 1);
        grid->addWidget(new QLabel(QStringLiteral("Stopping at:"), this), 3, 0);
        grid->addWidget(m_throughRadio, 4, 0);
        grid->addWidget(m_throughMeasure, 4, 1);
        grid->addWidget(m_toMarkRadio, 5, 0);
        grid->addWidget(m_toMark, 5, 1);
        grid->addWidget(m_toEndRadio, 6, 0);
        top->addWidget(range);

        auto* loops = new QGroupBox(QStringLiteral("Loops"), this);
        auto* form = new QGridLayout(loops);
        m_loops = addSpin("loops", 1, 999);
        m_initialPause = addSpin("initialPause", 0, 999);
        m_pauseBetween = addSpin("pauseBetween", 0, 999);
        m_startTempo = addSpin("startTempo", 10, 150);
        m_endTempo = addSpin("endTempo", 10, 150);
        m_countIn = addSpin("countIn", 0, 8);
        const std::pair<QString, QSpinBox*> rows[] = {
            {QStringLiteral("Number of repeats per each practice"), m_loops},
            {QStringLiteral("Initial pause (seconds)"), m_initialPause},
            {QStringLiteral("Pause between loops (seconds)"), m_pauseBetween},
            {QStringLiteral("Tempo of the first loop (percent)"), m_startTempo},
            {QStringLiteral("Tempo of the last loop (percent)"), m_endTempo},
            {QStringLiteral("Count-in measures before each loop"), m_countIn},
        };
        int row = 0;
        for (const auto& [label, spin] : rows) {
            form->addWidget(new QLabel(label, this), row, 0);
            form->addWidget(spin, row++, 1);
        }
        top->addWidget(loops);

        auto* buttons = new QHBoxLayout;
        auto* saveExit = addButton(buttons, QStringLiteral("Save and Exit"));
        auto* saveBegin = addButton(buttons, QStringLiteral("Save and Begin Practice"));
        auto* saveDefault = addButton(buttons, QStringLiteral("Save As Default"));
        auto* restoreDefault = addButton(buttons, QStringLiteral("Restore Default"));
        auto* cancel = addButton(buttons, QStringLiteral("Cancel"));
        top->addLayout(buttons);
        // addButton turns autoDefault off, so Enter stays with this button even when another one
        // has the focus row's last click.
        saveBegin->setDefault(true);
        connect(saveExit, &QPushButton::clicked, this, [this] { close(CPracticeCommands::kSaveAndExit); });
        connect(saveBegin, &QPushButton::clicked, this, [this] { close(CPracticeCommands::kSaveAndBegin); });
        connect(saveDefault, &QPushButton::clicked, this, [this] { saveDefaults(); });
        connect(restoreDefault, &QPushButton::clicked, this, [this] { restoreDefaults(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

        // The marks in score order, by text.
        const auto marks = MarksOf(view);
        // Each combo item carries its index into m_marks as data, and close() uses it to find the
        // tick.
        m_marks = marks;
        int fromIndex = -1, toIndex = -1;
        for (size_t i = 0; i < marks.size(); ++i) {
            const QString text = QString::fromStdString(marks[i].first->GetTextPtr());
            m_fromMark->addItem(text, int(i));
            m_toMark->addItem(text, int(i));
            // With several marks of the same text the first one wins, as the index is set just
            // once.
            if (fromIndex < 0 && text == practice.startText) fromIndex = int(i);
            if (toIndex < 0 && text == practice.endText) toIndex = int(i);
        }
        // A blank item with data -1 keeps the combo boxes from being empty; close() reads -1 as no
        // mark.
        if (marks.empty()) {
            m_fromMark->addItem(QStringLiteral(" "), -1);
            m_toMark->addItem(QStringLiteral(" "), -1);
        }
        m_fromMark->setCurrentIndex(fromIndex >= 0 ? fromIndex : 0);
        // Without a stored end the second mark is offered, so the pair runs from the first to the
        // second. With one item, min(1, 0) picks item 0.
        m_toMark->setCurrentIndex(toIndex >= 0 ? toIndex : std::min(1, m_toMark->count() - 1));

        // Where the range starts and stops, in measure numbers as the user sees them.
        int from = m_first;
        int through = m_first + lastLaidOut;
        bool fromMark = false;
        int toKind = 0;  // 0 through, 1 mark, 2 end of song
        CRangeSelection& region = view.Region();
        // A finished selection in the score takes precedence over the stored range when the fields
        // are filled.
        if (region.State == KE::CRangeSelectionEngine::kComplete) {
            from = m_first + int(region.StartLocation.m_measure);
            KE::CLocation end = region.EndLocation;
            // The end is exclusive, while the field names the last measure included. With m_first
            // 1, an end at the start of index 8 steps back into index 7 and shows as 8. close()
            // turns 8 into the start of index 8 again.
            if (end.m_slice.IsZero() && end.m_measure > 0) conductor->StepLocationBack(end);
            through = m_first + int(end.m_measure);
        } else {
            // A tick text fills the measure field, and any other text that isn't empty selects the
            // mark button. An empty start leaves the first measure in place.
            if (IsTickText(practice.startText))
                from = m_first + int(conductor->GetLocationOfTick(LONG(TickOfText(practice.startText))).m_measure);
            else if (!practice.startText.isEmpty())
                fromMark = true;
            if (IsTickText(practice.endText)) {
                KE::CLocation end = conductor->GetLocationOfTick(LONG(TickOfText(practice.endText)));
                if (end.m_slice.IsZero() && end.m_measure > 0) conductor->StepLocationBack(end);
                through = m_first + int(end.m_measure);
                // An end beyond the last laid-out measure is shown as the end of the song.
                if (end.m_measure > lastLaidOut) toKind = 2;
            } else if (!practice.endText.isEmpty()) {
                toKind = 1;
            }
        }
        // The values are set before the signals below are connected. Otherwise setValue would
        // raise valueChanged and switch the choice to the measure buttons, even when a mark was
        // stored.
        m_fromMeasure->setValue(from);
        m_throughMeasure->setValue(through);
        (fromMark ? m_fromMarkRadio : m_fromMeasureRadio)->setChecked(true);
        (toKind == 1 ? m_toMarkRadio : toKind == 2 ? m_toEndRadio : m_throughRadio)->setChecked(true);
        m_loops->setValue(practice.loops);
        m_initialPause->setValue(practice.initialPause);
        m_pauseBetween->setValue(practice.pauseBetween);
        m_startTempo->setValue(practice.startPercent);
        m_endTempo->setValue(practice.endPercent);
        m_countIn->setValue(countIn);

        // Typing or choosing in a field picks its radio.
        connect(m_fromMeasure, &QSpinBox::valueChanged, this, [this] { m_fromMeasureRadio->setChecked(true); });
        connect(m_fromMark, &QComboBox::activated, this, [this] { m_fromMarkRadio->setChecked(true); });
        connect(m_throughMeasure, &QSpinBox::valueChanged, this, [this] { m_throughRadio->setChecked(true); });
        connect(m_toMark, &QComboBox::activated, this, [this] { m_toMarkRadio->setChecked(true); });
    }

    // Holds the values the dialog opened with until close() has accepted the fields.
    const CPracticeCommands::SPractice& Result() const { return m_practice; }
    int CountIn() const { return m_countIn->value(); }

private:
    QRadioButton* addRadio(const QString& text, const char* name) {
        auto* radio = new QRadioButton(text, this);
        radio->setObjectName(QLatin1String(name));
        return radio;
    }
    QSpinBox* addSpin(const char* name, int low, int high) {
        auto* spin = new QSpinBox(this);
        spin->setObjectName(QLatin1String(name));
        spin->setRange(low, high);
        return spin;
    }
    QPushButton* addButton(QHBoxLayout* row, const QString& text) {
        auto* button = new QPushButton(text, this);
        // Push buttons in a dialog are autoDefault from the start and would take over Enter when
        // focused.
        button->setAutoDefault(false);
        row->addWidget(button);
        return button;
    }
    // Leaves the dialog open, with the focus in the field to correct, so callers must return right
    // after it.
    void refuse(const QString& text, QWidget* field) {
        CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Warning, this);
        field->setFocus();
    }
    // Takes an index from 0, not a measure number. An index at or past the measure count gives the
    // song's end tick and a negative one counts as 0, so the end of the last measure needs no
    // special case.
    long measureStart(int index) const {
        KE::CConductor* conductor = m_view.GetSong()->GetConductor();
        if (index >= conductor->GetMeasureCount()) return conductor->GetSongEndTick();
        return conductor->GetMeasureStartTick(std::max(0, index));
    }
    // Reads and checks the fields; the dialog ends with the button's code.
    void close(int code) {
        // Each number is clamped on the side where it could leave the song, and the field shows
        // the result. With measures 1 to 40, a start of 0 becomes 1 and a stop of 99 becomes 40.
        int from = std::max(m_fromMeasure->value(), m_first);
        int through = std::min(m_throughMeasure->value(), m_last);
        m_fromMeasure->setValue(from);
        m_throughMeasure->setValue(through);
        // Applies when both ends are given as numbers. Equal numbers are refused too, so from 5
        // through 5 does not pass.
        if (m_fromMeasureRadio->isChecked() && m_throughRadio->isChecked() && from >= through) {
            refuse(QString::fromLatin1(kOrderMessage), m_throughMeasure);
            return;
        }
        long start = 0, end = 0;
        QString startText, endText;
        if (m_fromMeasureRadio->isChecked()) {
            start = measureStart(from - m_first);
            startText = CPracticeCommands::TickText(start);
        } else {
            const int i = m_fromMark->currentData().toInt();
            // Without a usable mark the start is tick 0 with an empty text, which StartTickOf also
            // reads as 0.
            start = i >= 0 && i < int(m_marks.size()) ? m_marks[size_t(i)].second : 0;
            startText = i >= 0 && i < int(m_marks.size()) ? m_fromMark->currentText() : QString();
        }
        if (m_throughRadio->isChecked()) {
            // The stop measure is included, so the range ends where the next one starts. With
            // m_first 1, through 8 gives index 8, the start of measure 9.
            end = measureStart(through - m_first + 1);
            endText = CPracticeCommands::TickText(end);
        } else if (m_toMarkRadio->isChecked()) {
            const int i = m_toMark->currentData().toInt();
            const bool mark = i >= 0 && i < int(m_marks.size());
            // With no mark to stop at, the range runs to the end of the song and is stored as a
            // tick.
            end = mark ? m_marks[size_t(i)].second : m_view.GetSong()->GetConductor()->GetSongEndTick();
            endText = mark ? m_toMark->currentText() : CPracticeCommands::TickText(end);
        } else {
            end = measureStart(m_last - m_first + 1);
            endText = CPracticeCommands::TickText(end);
        }
        // Compares ticks because marks and measures can be mixed, and two marks may be chosen in
        // the wrong order. An empty range is refused as well.
        if (start >= end) {
            refuse(QString::fromLatin1(kRangeMessage), m_throughMeasure);
            return;
        }
        // Written after the checks have passed, so a refused entry leaves the earlier result
        // whole.
        m_practice.startText = startText;
        m_practice.endText = endText;
        m_practice.loops = m_loops->value();
        m_practice.initialPause = m_initialPause->value();
        m_practice.pauseBetween = m_pauseBetween->value();
        m_practice.startPercent = m_startTempo->value();
        m_practice.endPercent = m_endTempo->value();
        done(code);
    }
    // Saves the five loop values. The range and the count-in belong to the song at hand and are
    // not stored as defaults.
    void saveDefaults() {
        CAppSettings* settings = Settings();
        if (!settings) return;
        settings->Set(ESetting::RepeatCount, m_loops->value());
        settings->Set(ESetting::InitialPause, m_initialPause->value());
        settings->Set(ESetting::PauseBetweenLoops, m_pauseBetween->value());
        settings->Set(ESetting::StartTempoPercent, m_startTempo->value());
        settings->Set(ESetting::StartEndPercent, m_endTempo->value());
    }
    void restoreDefaults() {
        CAppSettings* settings = Settings();
        if (!settings) return;
        // Fills the fields and nothing else; the practice itself changes when one of the save
        // buttons closes the dialog.
        m_loops->setValue(settings->Get(ESetting::RepeatCount));
        m_initialPause->setValue(settings->Get(ESetting::InitialPause));
        m_pauseBetween->setValue(settings->Get(ESetting::PauseBetweenLoops));
        m_startTempo->setValue(settings->Get(ESetting::StartTempoPercent));
        m_endTempo->setValue(settings->Get(ESetting::StartEndPercent));
    }

    CQVView& m_view;
    CPracticeCommands::SPractice m_practice;
    // A copy of the list in the order of the combo boxes. The mark pointers are not owned here.
    std::vector<std::pair<KE::CRehearsalMark*, long>> m_marks;
    // The number of the song's first measure: an index is a measure number minus m_first.
    int m_first = 1;
    int m_last = 1;
    int m_count = 1;
    QRadioButton* m_fromMeasureRadio = nullptr;
    QRadioButton* m_fromMarkRadio = nullptr;
    QRadioButton* m_throughRadio = nullptr;
    QRadioButton* m_toMarkRadio = nullptr;
    QRadioButton* m_toEndRadio = nullptr;
    QSpinBox* m_fromMeasure = nullptr;
    QSpinBox* m_throughMeasure = nullptr;
    QComboBox* m_fromMark = nullptr;
    QComboBox* m_toMark = nullptr;
    QSpinBox* m_loops = nullptr;
    QSpinBox* m_initialPause = nullptr;
    QSpinBox* m_pauseBetween = nullptr;
    QSpinBox* m_startTempo = nullptr;
    QSpinBox* m_endTempo = nullptr;
    QSpinBox* m_countIn = nullptr;
};

// Creates the state on first use and leaves its deletion to the view as parent, so the reference
// holds while the view lives.
CPracticeState& StateOf(CQVView& view) {
    auto* state = view.findChild<CPracticeState*>(QLatin1String(CPracticeState::kName), Qt::FindDirectChildrenOnly);
    return state ? *state : *new CPracticeState(&view);
}

}  // namespace

CPracticeCommands::SPractice& CPracticeCommands::Practice(CQVView& view) { return StateOf(view).practice; }

// Unlike Practice, this creates nothing: it returns null until some command has made the state,
// which lets it work on a const view.
const CPracticeCommands::SPractice* CPracticeCommands::FindPractice(const CQVView& view) {
    const auto* state = view.findChild<const CPracticeState*>(QLatin1String(CPracticeState::kName),
                                                              Qt::FindDirectChildrenOnly);
    return state ? &state->practice : nullptr;
}

void CPracticeCommands::SetDialogRunner(DialogRunner runner) { Runner() = std::move(runner); }

// True means the id belongs here, even if its handler did nothing, for example because the song
// was playing.
bool CPracticeCommands::OnCommand(CQVView& view, int id) {
    switch (id) {
    case kCmdPageTurnAnticipation:
        OnPageTurnAnticipation(view);
        return true;
    case kCmdPickupBeats:
        OnPickupBeats(view);
        return true;
    case kCmdSetup:
        OnPracticeSetup(view);
        return true;
    case kCmdStart:
        StartPractice(view, true);
        return true;
    case kCmdLoopSelectedRegion:
        OnLoopSelectedRegion(view);
        return true;
    case kCmdLoopPreviousMark:
    case kCmdLoopNextMark:
        OnLoopAtRehearsalMark(view, id == kCmdLoopNextMark);
        return true;
    case kCmdSetPositionHelp:
        CPromptService::Current().Ask(QString::fromLatin1(kPositionHelp), EPromptButtons::Ok, EPromptIcon::Information,
                                      &view);
        return true;
    default:
        return false;
    }
}

void CPracticeCommands::OnPageTurnAnticipation(CQVView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || view.IsPlaying()) return;
    const int old = song->GetPageTurnAnticipation();
    CPageTurnDlg dialog(old, Settings(), &view);
    // An unchanged value returns before BeginEdit, so it leaves no undo step.
    if (RunDialog(dialog) != QDialog::Accepted || dialog.GetTicks() == old) return;
    if (!view.BeginEdit(QStringLiteral("Page Turn Anticipation"))) return;
    song->SetPageTurnAnticipation(song->GetActiveUndoManager(), dialog.GetTicks());
    view.EndEdit(true);
}

void CPracticeCommands::OnPickupBeats(CQVView& view) {
    KE::CSong* song = view.GetSong();
    KE::CPickupBeatsOptions* options = song ? song->GetPickupOptions() : nullptr;
    if (!options || view.IsPlaying()) return;
    CPickupBeatsDlg dialog(ToSettings(*options), Settings(), &view);
    if (RunDialog(dialog) != QDialog::Accepted) return;
    // The count-in may change while a song plays: the edit is not refused then.
    if (!view.BeginEdit(QStringLiteral("Pickup Beats Options"), false)) return;
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    const SPickupOptions o = dialog.GetOptions();
    // The arguments are matched by position, so their order must stay that of the fields in
    // ToSettings. The five values the dialog doesn't show go back with the rest.
    options->SetOptions(undo, o.additionalBeats, o.countPartialStartMeasure, o.fullMeasures, o.countHangoverBeats,
                        o.additionalHangoverMeasures, o.evenWithoutMetronome, o.recordingOnly, o.practiceMeasureCount);
    song->InvalidateMeasureLayouts(undo);
    view.EndEdit(true);
}

// ---- practice ----

long CPracticeCommands::StartTickOf(CQVView& view, const QString& text) {
    // Three kinds of text are told apart: a tick, an empty text for the start of the song, and a
    // mark's name. An unknown name gives -1.
    if (IsTickText(text)) return TickOfText(text);
    if (text.isEmpty()) return 0;
    KE::CRehearsalMark* mark = MarkNamed(view, text);
    return mark ? TickOfMark(view, *mark) : -1;
}

// Takes a tick or a mark's name. For an empty or unknown text the end is the current location, or
// the end of the song if that location is at tick 0 or there is no score.
long CPracticeCommands::EndTickOf(CQVView& view, const QString& text) {
    if (IsTickText(text)) return TickOfText(text);
    if (KE::CRehearsalMark* mark = MarkNamed(view, text)) return TickOfMark(view, *mark);
    KE::CSong* song = view.GetSong();
    KE::CScore* score = view.GetScore();
    if (!song) return 0;
    KE::CConductor* conductor = song->GetConductor();
    const long current = score ? conductor->GetTickOfLocation(score->GetCurrentLocation()) : 0;
    return current > 0 ? current : conductor->GetSongEndTick();
}

void CPracticeCommands::StartPractice(CQVView& view, bool regionOption) {
    KE::CSong* song = view.GetSong();
    if (!song || view.IsPlaying() || view.IsPracticing()) return;
    CPracticeState& state = StateOf(view);
    SPractice& practice = state.practice;
    KE::CConductor& conductor = *song->GetConductor();
    CRangeSelection& region = view.Region();
    // Here the selection replaces the stored range and stays stored afterwards. Callers that have
    // just set the range pass false to keep it.
    if (regionOption && region.State == KE::CRangeSelectionEngine::kComplete) {
        practice.startText = TickText(conductor.GetTickOfLocation(region.StartLocation));
        practice.endText = TickText(conductor.GetTickOfLocation(region.EndLocation));
        view.InvalidateScore();
    }
    ShowPracticeStartPage(view);
    // A start mark that can't be found gives -1, which is raised to the beginning of the song.
    const long start = std::max(0L, StartTickOf(view, practice.startText));
    const long end = EndTickOf(view, practice.endText);
    // No message is shown for an empty or reversed range, but a range taken from the selection and
    // the page shown stay changed.
    if (end <= start) return;
    const int loops = std::max(1, practice.loops);
    // The played ticks are fixed now and kept in the state, because the hook may need them after
    // this method has returned.
    state.pendingStart = PlayedTick(conductor, start);
    state.pendingEnd = PlayedTick(conductor, end);
    // The count-down ends in the view's loop hook: the first loop starts the run.
    QPointer<CQVView> guard(&view);
    // The hook outlives this call, so it holds a guarded pointer and looks the state up again
    // instead of capturing local references.
    view.Hooks().playPracticeLoop = [guard] {
        if (!guard) return;
        CPracticeState& s = StateOf(*guard);
        // Once a run is under way, the hook passes each call on to the view's own loop playing.
        if (guard->IsPracticing()) return guard->PlayPracticeLoop();
        // A call with no run waiting, or while something else is playing, drops the waiting run
        // instead of starting it late.
        if (!s.pending || guard->IsPlaying()) {
            s.pending = false;
            return;
        }
        s.pending = false;
        const SPractice& p = s.practice;
        // Loops, tempos and pause are read at this moment, so changes made in the set-up during
        // the count-down count, while the two ticks remain those of the start.
        guard->StartPracticeRun(s.pendingStart, s.pendingEnd, std::max(1, p.loops), p.startPercent, p.endPercent,
                                p.pauseBetween);
    };
    if (practice.initialPause > 0) {
        // Set before the count-down begins, because the hook starts the run only if it finds this
        // flag. A pause of 3 passes 2 on, and a pause of 1 passes 0.
        state.pending = true;
        view.StartPracticeCountDown(loops, practice.initialPause - 1);
        return;
    }
    // Clears a wait left from an earlier count-down, so the hook can't start a second run from it.
    state.pending = false;
    view.StartPracticeRun(state.pendingStart, state.pendingEnd, loops, practice.startPercent, practice.endPercent,
                          practice.pauseBetween);
}

void CPracticeCommands::OnLoopSelectedRegion(CQVView& view) {
    KE::CSong* song = view.GetSong();
    if (!song) return;
    CRangeSelection& region = view.Region();
    // Without a finished selection there is nothing to loop, so the set-up dialog opens instead.
    if (region.State != KE::CRangeSelectionEngine::kComplete) return OnPracticeSetup(view);
    if (view.IsPlaying()) return;
    KE::CConductor& conductor = *song->GetConductor();
    SPractice& practice = Practice(view);
    practice.startText = TickText(conductor.GetTickOfLocation(region.StartLocation));
    practice.endText = TickText(conductor.GetTickOfLocation(region.EndLocation));
    // Both ends are already stored as ticks, so the range no longer depends on the selection.
    // StartPractice gets false and won't read the region again.
    if (KE::CScore* score = view.GetScore()) score->ClearSelection(false);
    StartPractice(view, false);
}

// Moves the stored range to the neighbouring pair of marks and shows its page, but doesn't start
// playing.
void CPracticeCommands::OnLoopAtRehearsalMark(CQVView& view, bool next) {
    KE::CSong* song = view.GetSong();
    KE::CScore* score = view.GetScore();
    if (!song || !score || view.IsPlaying()) return;
    SPractice& practice = Practice(view);
    const long current = StartTickOf(view, practice.startText);
    const auto marks = MarksOf(view);
    const std::pair<KE::CRehearsalMark*, long>* start = nullptr;
    const std::pair<KE::CRehearsalMark*, long>* end = nullptr;
    for (size_t i = 0; i < marks.size(); ++i) {
        // With marks at 1000, 2000 and 3000 and the range starting at 2000, next finds 3000, with
        // no mark to end it. Previous finds 2000 as the new end and takes 1000 as the start.
        if (next ? marks[i].second > current : marks[i].second >= current) {
            if (next) {
                start = &marks[i];
                end = i + 1 < marks.size() ? &marks[i + 1] : nullptr;
            } else {
                end = &marks[i];
                start = i > 0 ? &marks[i - 1] : nullptr;
            }
            break;
        }
        // Remembers the last mark passed. If no mark lies at or after the current start, the
        // previous stretch runs from that mark to the fallback end below.
        if (!next) start = &marks[i];
    }
    KE::CConductor& conductor = *song->GetConductor();
    // The name is stored rather than the tick, so the place is looked up again each time the range
    // is used.
    const auto textOf = [](const std::pair<KE::CRehearsalMark*, long>* mark) {
        return QString::fromStdString(mark->first->GetTextPtr());
    };
    if (start) {
        practice.startText = textOf(start);
    } else {
        // Used before the first mark, or when next finds no later one. The clamp keeps the index
        // within the song, and at 0 if it has no measures.
        const int first = std::clamp(song->GetViewRangeStart(), 0, std::max(0, conductor.GetMeasureCount() - 1));
        practice.startText = TickText(conductor.GetMeasureStartTick(first));
    }
    if (end) {
        practice.endText = textOf(end);
    } else {
        // The fallback end follows the last laid-out measure. If its index is 7, the end is the
        // start of index 8, or the song's end tick when there are just 8 measures.
        const int after = int(score->GetLastMeasureIndex()) + 1;
        practice.endText = TickText(after < conductor.GetMeasureCount() ? conductor.GetMeasureStartTick(after)
                                                                        : conductor.GetSongEndTick());
    }
    ShowPracticeStartPage(view);
    // The marks at the loop's ends change colour.
    view.InvalidateScore();
}

void CPracticeCommands::OnPracticeSetup(CQVView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || !song->GetConductor() || view.IsPlaying()) return;
    KE::CPickupBeatsOptions* options = song->GetPickupOptions();
    CPracticeDlg dialog(view, Practice(view), options ? int(options->m_practicePickupMeasures) : 0);
    const int code = RunDialog(dialog);
    // Cancel and closing the window return other codes and leave both the practice and the song as
    // they were.
    if (code != kSaveAndExit && code != kSaveAndBegin) return;
    Practice(view) = dialog.Result();
    // The count-in before each loop is the song's, kept without an undo step.
    if (options && options->m_practicePickupMeasures != dialog.CountIn())
        options->SetOptions(nullptr, options->m_additionalPickupBeats, options->m_pickupMeasures,
                            options->m_fullMeasures, options->m_countHangoverBeats, options->m_hangoverMeasures,
                            options->m_pickupWithoutMetronome, options->m_pickupForRecordingOnly, dialog.CountIn());
    view.InvalidateScore();
    // False keeps the range confirmed in the dialog, even if a selection is still there. Playing
    // is checked again because the dialog ran in between.
    if (code == kSaveAndBegin && !view.IsPlaying()) StartPractice(view, false);
}

}  // namespace CX
