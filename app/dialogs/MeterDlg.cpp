/*
 * Gathers and checks meters, beam groups, measure positions and note values from dialog fields.
 * The change and insert dialogs share one cycle: WriteMeter puts the members into the widgets,
 * ReadMeter takes them back, and the handlers for user edits run one or both. FinishLayout has to
 * come before either, since it creates the meter widgets. Accepting reads the fields first and
 * then runs the numerator, beam text and beam length checks, each of which can keep the dialog
 * open. The scaling dialog stands apart and reads its results straight from its spin boxes.
 */
#include "app/dialogs/MeterDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/MusicPicture.h"
#include "app/dialogs/RangeDlgBase.h"
#include "app/shell/PromptService.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"

namespace CX {

const char* const CMeterDlg::kNumeratorMessage =
    "Numerator must be one to four digits separated by plus signs (+), such as '4' or '3+2'.";
const char* const CMeterDlg::kBeamMessage = "Invalid beam grouping";
const char* const CMeterDlg::kBeamLengthMessage =
    "The total duration of the note beaming must be equal to exactly the length of a measure for the meter you have "
    "selected.";
const char* const CInsertMeasureDlg::kInsertBeamMessage =
    "The number of beats in the beam pattern does not add up to the number of beats of the meter.";

namespace {

const char* const kDenominators[] = {"2", "4", "8", "16", "32"};

// The seven fixed choices in radio order.
KE::CMeterDef fixedMeter(int choice) {
    // The third argument is the symbol flag: choices 3 and 4 equal choices 0 and 1 in value and
    // differ only in how they are written.
    switch (choice) {
    case 1:
        return KE::CMeterDef(2, 2);
    case 2:
        return KE::CMeterDef(3, 4);
    case 3:
        return KE::CMeterDef(4, 4, 1);
    case 4:
        return KE::CMeterDef(2, 2, 1);
    case 5:
        return KE::CMeterDef(6, 8);
    case 6:
        return KE::CMeterDef(2, 4);
    default:
        return KE::CMeterDef(4, 4);
    }
}

QString choiceText(int choice) {
    static const char* const texts[] = {"4/4", "2/2", "3/4", "4/4 (common time)", "2/2 (cut time)", "6/8", "2/4"};
    return QString::fromLatin1(texts[choice]);
}

}  // namespace

// This relies on meter equality ignoring the symbol flag, which is then looked at separately. So
// 4/4 gives 0 without the symbol and 3 with it, while 5/4 matches nothing and gives 7.
int CMeterDlg::ChoiceOf(const KE::CMeterDef& meter) {
    if (meter == KE::CMeterDef(4, 4)) return meter.m_symbol ? 3 : 0;
    if (meter == KE::CMeterDef(2, 2)) return meter.m_symbol ? 4 : 1;
    if (meter == KE::CMeterDef(3, 4)) return 2;
    if (meter == KE::CMeterDef(6, 8)) return 5;
    if (meter == KE::CMeterDef(2, 4)) return 6;
    return kOtherChoice;
}

KE::CMeterDef CMeterDlg::MeterOfChoice(int choice) { return fixedMeter(choice); }

bool CMeterDlg::ParseGroups(const QString& text, KE::CMeterDef& into) {
    // Digits and plus signs only: the engine's reader would take "3x" as 3.
    for (QChar c : text)
        if (!c.isDigit() && c != u'+') return false;
    // Parsing into a copy keeps the caller's meter whole when the text is refused. Empty text
    // passes the loop above and is left for ParseNumerator to judge.
    KE::CMeterDef parsed = into;
    if (!parsed.ParseNumerator(text.toStdString())) return false;
    into = parsed;
    return true;
}

CMeterDlg::CMeterDlg(int fromIndex, int toIndex, KE::CSong* song, bool split, const KE::CMeterDef& meter,
                     const KE::CMeterDef& grouping, QWidget* parent)
    : CDialogWithHelp(kChangeMeterTemplate, parent),
      m_song(song),
      m_templateId(kChangeMeterTemplate),
      m_meter(meter),
      m_grouping(grouping),
      m_split(split) {
    setWindowTitle(QStringLiteral("Change Meter"));
    if (m_song) {
        m_conductor = m_song->GetConductor();
        CRangeDlg::GetMeasureNumbers(*m_song, m_firstNumber, m_lastNumber);
    }
    // Upbeat and visibility are taken from the first measure of the range alone. Without a song or
    // such a measure the member defaults stand.
    if (m_conductor)
        if (KE::CConductorMeasure* measure = m_conductor->GetMeasureAt(fromIndex)) {
            m_upbeat = measure->IsUpbeat();
            m_showMode = measure->GetMeterVisibility();
        }
    // The arguments are indexes but the fields show measure numbers, so the song's first number
    // must be known by now: index 4 in a song that starts at 1 shows as 5.
    m_from = fromIndex + m_firstNumber;
    m_to = toIndex + m_firstNumber;
    m_top = new QVBoxLayout(this);
    // The range widgets must exist before FinishLayout, whose WriteMeter call fills them in.
    // Elsewhere a non-null m_fromEdit is the test for a dialog with a range.
    buildRangeGroups();
    FinishLayout();
}

// No range widgets are built here, so m_fromEdit stays null and reading, writing and accepting
// skip the range, upbeat, split and visibility.
CMeterDlg::CMeterDlg(const KE::CMeterDef& meter, const KE::CMeterDef& grouping, QWidget* parent)
    : CDialogWithHelp(kMeterOnlyTemplate, parent),
      m_templateId(kMeterOnlyTemplate),
      m_meter(meter),
      m_grouping(grouping) {
    setWindowTitle(QStringLiteral("Change Meter"));
    m_top = new QVBoxLayout(this);
    FinishLayout();
}

// Leaves the layout open so that a subclass can add its own rows first. The subclass must then
// call FinishLayout, because the meter widgets are still null until it runs.
CMeterDlg::CMeterDlg(int templateId, KE::CSong* song, QWidget* parent)
    : CDialogWithHelp(templateId, parent), m_song(song), m_templateId(templateId), m_meter(4, 4) {
    m_grouping = m_meter.GetDefaultBeatGrouping();
    if (m_song) {
        m_conductor = m_song->GetConductor();
        CRangeDlg::GetMeasureNumbers(*m_song, m_firstNumber, m_lastNumber);
    }
    m_top = new QVBoxLayout(this);
}

void CMeterDlg::buildRangeGroups() {
    auto* row = new QHBoxLayout;
    auto* range = new QGroupBox(QStringLiteral("Measure Range"), this);
    auto* rangeForm = new QHBoxLayout(range);
    m_fromEdit = new QLineEdit(QString::number(m_from), this);
    m_toEdit = new QLineEdit(QString::number(m_to), this);
    m_fromEdit->setMaximumWidth(70);
    m_toEdit->setMaximumWidth(70);
    rangeForm->addWidget(new QLabel(QStringLiteral("From:"), this));
    rangeForm->addWidget(m_fromEdit);
    rangeForm->addWidget(new QLabel(QStringLiteral("To:"), this));
    rangeForm->addWidget(m_toEdit);
    rangeForm->addStretch();
    row->addWidget(range);

    auto* show = new QGroupBox(QStringLiteral("Show or Hide"), this);
    auto* showLayout = new QVBoxLayout(show);
    m_showModes = new QButtonGroup(this);
    const char* const modes[] = {"Automatic", "Show", "Hide"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(modes[i]), this);
        m_showModes->addButton(radio, i);
        showLayout->addWidget(radio);
    }
    // The clamp keeps a visibility outside 0 to 2 on one of the three buttons, so one radio is
    // checked.
    if (QAbstractButton* b = m_showModes->button(std::clamp(m_showMode, 0, 2))) b->setChecked(true);
    row->addWidget(show);
    m_top->addLayout(row);

    auto* upbeat = new QGroupBox(QStringLiteral("Upbeat"), this);
    m_upbeatCheck = new QCheckBox(QStringLiteral("This is an upbeat measure"), this);
    m_upbeatCheck->setChecked(m_upbeat);
    (new QVBoxLayout(upbeat))->addWidget(m_upbeatCheck);
    m_top->addWidget(upbeat);

    auto* split = new QGroupBox(QStringLiteral("Split Measure"), this);
    m_splitCheck = new QCheckBox(QStringLiteral("This meter is displayed at beginning of the first (From) measure "
                                                "split by one or more dotted or dashed barlines."),
                                 this);
    m_splitCheck->setChecked(m_split);
    (new QVBoxLayout(split))->addWidget(m_splitCheck);
    m_top->addWidget(split);

    connect(m_fromEdit, &QLineEdit::editingFinished, this, [this] { onFromChanged(); });
    // The split box decides which of a measure's two meters is shown, so toggling it reloads the
    // meter just as a new From number does.
    connect(m_splitCheck, &QCheckBox::clicked, this, [this] { onFromChanged(); });
}

// The order is fixed: the meter widgets are built, the members are written to them, and only then
// are the denominator and the beam controls adjusted.
void CMeterDlg::FinishLayout() {
    buildMeterGroup();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_top->addWidget(buttons);
    WriteMeter();
    // The denominator list opens on 4, then on the "Other" denominator when listed.
    m_denominatorCombo->setCurrentIndex(1);
    const int listed = m_denominatorCombo->findText(m_denominatorText);
    if (listed >= 0) m_denominatorCombo->setCurrentIndex(listed);
    showBeamControls();
}

void CMeterDlg::buildMeterGroup() {
    auto* meterGroup = new QGroupBox(QStringLiteral("Meter"), this);
    auto* grid = new QGridLayout(meterGroup);
    m_choices = new QButtonGroup(this);
    const KE::CMeterDef four(4, 4);
    for (int choice = 0; choice < kOtherChoice; ++choice) {
        auto* radio = new QRadioButton(this);
        radio->setToolTip(choiceText(choice));
        radio->setAccessibleName(choiceText(choice));
        m_choices->addButton(radio, choice);
        auto* picture = new CMusicPicture(this, QSize(36, 44));
        const KE::CMeterDef meter = fixedMeter(choice);
        // The painter runs long after this loop, so it captures the meters by value. The second
        // meter passed to the drawing is 4/4 for all seven pictures.
        picture->SetPainter([meter, four](QPainter& p, const QRect& r) {
            DrawMeterPicture(p, r.adjusted(2, 2, -2, -2), meter, &four);
        });
        picture->SetClicked([this, choice] { onPictureClicked(choice); });
        m_pictures[choice] = picture;
        auto* pair = new QHBoxLayout;
        pair->setSpacing(2);
        pair->addWidget(radio);
        pair->addWidget(picture);
        pair->addStretch();
        grid->addLayout(pair, 0, choice);
    }
    auto* other = new QRadioButton(QStringLiteral("Other:"), this);
    m_choices->addButton(other, kOtherChoice);
    m_numeratorEdit = new QLineEdit(this);
    m_numeratorEdit->setMaximumWidth(90);
    m_denominatorCombo = new QComboBox(this);
    for (const char* d : kDenominators) m_denominatorCombo->addItem(QString::fromLatin1(d));
    auto* fraction = new QVBoxLayout;
    fraction->addWidget(m_numeratorEdit);
    fraction->addWidget(m_denominatorCombo);
    grid->setHorizontalSpacing(14);
    grid->addWidget(other, 1, 0, 1, 2);
    grid->addLayout(fraction, 1, 2, 1, 3);
    m_top->addWidget(meterGroup);

    m_beamGroup = new QGroupBox(QStringLiteral("Beam Groups"), this);
    auto* beamRow = new QHBoxLayout(m_beamGroup);
    m_example = new QLabel(QStringLiteral("For example:\n2 + 2 of"), this);
    m_beamEdit = new QLineEdit(this);
    m_beamEdit->setMaximumWidth(110);
    m_ofLabel = new QLabel(QStringLiteral("of"), this);
    m_unitPicture = new CMusicPicture(this, QSize(30, 40));
    m_unitPicture->SetPainter([this](QPainter& p, const QRect& r) {
        // The grouping is read at each paint, so the picture follows later changes once it is
        // repainted. A whole note is 1920 ticks: denominator 4 draws a note of 480 ticks, 8 one of
        // 240. The zero test avoids a division by zero.
        if (m_split || m_grouping.m_den == 0) return;
        DrawNotePicture(p, r, 1920 / m_grouping.m_den);
    });
    if (m_templateId != kMeterOnlyTemplate) beamRow->addWidget(m_example);
    beamRow->addWidget(m_beamEdit);
    if (m_templateId != kMeterOnlyTemplate) beamRow->addWidget(m_ofLabel);
    beamRow->addWidget(m_unitPicture);
    beamRow->addStretch();
    // Without a range the two labels are created but never put in the layout, so they are hidden
    // to keep them from appearing loose in the dialog.
    if (m_templateId == kMeterOnlyTemplate) {
        m_example->hide();
        m_ofLabel->hide();
        m_beamGroup->setTitle(QString());
        m_beamGroup->setFlat(true);
    }
    m_top->addWidget(m_beamGroup);

    // These three signals come from user actions only. WriteMeter can therefore set radios, text
    // and the list without calling the handlers again.
    connect(m_choices, &QButtonGroup::idClicked, this, [this](int choice) { onChoiceClicked(choice); });
    connect(m_numeratorEdit, &QLineEdit::textEdited, this, [this] { onOtherEdited(); });
    connect(m_denominatorCombo, &QComboBox::activated, this, [this] { onOtherEdited(); });
}

QRadioButton* CMeterDlg::MeterRadio(int choice) const { return static_cast<QRadioButton*>(m_choices->button(choice)); }

CMusicPicture* CMeterDlg::MeterPicture(int choice) const {
    return choice >= 0 && choice < kOtherChoice ? m_pictures[choice] : nullptr;
}

// Gives null in the dialogs that have no visibility group.
QRadioButton* CMeterDlg::ShowRadio(int mode) const {
    return m_showModes ? static_cast<QRadioButton*>(m_showModes->button(mode)) : nullptr;
}

void CMeterDlg::WriteMeter() {
    m_choice = ChoiceOf(m_meter);
    // The Other fields are renewed only from a valid meter of that kind. Choosing a fixed meter
    // keeps what they held, at first 3 over 8, and a numerator that could not be parsed stays
    // visible for the user to correct.
    if (m_choice == kOtherChoice && m_numeratorParsed) {
        m_numeratorText = QString::fromStdString(m_meter.FormatNumerator());
        m_denominatorText = QString::number(m_meter.m_den);
    }
    m_choices->button(m_choice)->setChecked(true);
    m_numeratorEdit->setText(m_numeratorText);
    const int listed = m_denominatorCombo->findText(m_denominatorText);
    if (listed >= 0) m_denominatorCombo->setCurrentIndex(listed);
    m_beamEdit->setText(QString::fromStdString(m_grouping.FormatNumerator()));
    if (m_fromEdit) {
        m_fromEdit->setText(QString::number(m_from));
        m_toEdit->setText(QString::number(m_to));
        m_upbeatCheck->setChecked(m_upbeat);
        m_splitCheck->setChecked(m_split);
        if (QAbstractButton* b = m_showModes->button(std::clamp(m_showMode, 0, 2))) b->setChecked(true);
    }
    update();
}

// Copies the fields to the members without any message. A bad numerator is only noted in
// m_numeratorParsed, which CheckNumeratorAndBeams reports later. The From and To numbers are not
// read here; onFromChanged and accept do that.
void CMeterDlg::ReadMeter() {
    // checkedId is -1 when nothing is checked, which becomes choice 0.
    m_choice = std::max(0, m_choices->checkedId());
    m_numeratorText = m_numeratorEdit->text();
    m_denominatorText = m_denominatorCombo->currentText();
    if (m_choice != kOtherChoice) {
        m_meter = fixedMeter(m_choice);
    } else {
        KE::CMeterDef other = m_meter;
        // The denominator goes in first because ParseGroups replaces only the groups. If parsing
        // fails the copy is dropped, and m_meter keeps its old denominator too.
        other.m_den = BYTE(m_denominatorText.toInt());
        m_numeratorParsed = ParseGroups(m_numeratorText.trimmed(), other);
        if (m_numeratorParsed) {
            // The copy may come from a meter with a symbol. Going from common time to a typed 4
            // over 4 must give plain 4/4, so the flag is cleared.
            other.m_symbol = 0;
            m_meter = other;
        }
    }
    if (m_fromEdit) {
        m_upbeat = m_upbeatCheck->isChecked();
        m_split = m_splitCheck->isChecked();
        m_showMode = std::max(0, m_showModes->checkedId());
    }
}

// Replaces any beam groups the user typed, since they belonged to the previous meter. After a
// numerator such as "3x" m_meter is still the last valid one, and the default is taken from that.
void CMeterDlg::resetGrouping() {
    m_grouping = m_meter.GetDefaultBeatGrouping();
    m_beamEdit->setText(QString::fromStdString(m_grouping.FormatNumerator()));
    update();
}

void CMeterDlg::onChoiceClicked(int) {
    ReadMeter();
    resetGrouping();
}

void CMeterDlg::onPictureClicked(int choice) {
    // WriteMeter is about to overwrite the widgets, so the typed Other text, the upbeat and split
    // boxes and the visibility are saved first.
    ReadMeter();
    m_meter = fixedMeter(choice);
    m_grouping = m_meter.GetDefaultBeatGrouping();
    WriteMeter();
    ReadMeter();
}

void CMeterDlg::onOtherEdited() {
    // The radio must be switched before reading: with a fixed choice still checked, ReadMeter
    // would take that meter and ignore the edit.
    m_choices->button(kOtherChoice)->setChecked(true);
    ReadMeter();
    resetGrouping();
}

void CMeterDlg::onFromChanged() {
    // After accepting, m_from holds an index, and reading the field again would put a measure
    // number back in its place.
    if (m_answered) return;
    // Reading first brings m_split up to date, and the choice of meter below depends on it.
    ReadMeter();
    bool ok = false;
    const int from = m_fromEdit->text().trimmed().toInt(&ok);
    // Text that is not a number keeps the previous m_from, which WriteMeter then puts back in the
    // field.
    if (ok) m_from = from;
    KE::CConductorMeasure* measure = m_conductor ? m_conductor->GetMeasureAt(m_from - m_firstNumber) : nullptr;
    // The displayed meter is used only when the split box is checked and the measure has one. If
    // the number points at no measure, the current meter stays.
    if (measure) m_meter = m_split && measure->HasDisplayedMeter() ? measure->GetDisplayedMeter() : measure->GetMeter();
    WriteMeter();
    showBeamControls();
}

// A split display takes no beam groups, so its controls are hidden, and both beam checks pass
// without looking at them.
void CMeterDlg::showBeamControls() {
    const bool shown = !m_split;
    m_beamEdit->setVisible(shown);
    m_unitPicture->setVisible(shown);
    if (m_templateId != kMeterOnlyTemplate) m_beamGroup->setVisible(shown);
}

// Call ReadMeter first, as this judges the choice and parse result it left behind. The beam text
// is parsed straight into m_grouping, whose denominator stays, so the typed numbers count the note
// shown in the unit picture.
bool CMeterDlg::CheckNumeratorAndBeams() {
    if (m_choice == kOtherChoice && !m_numeratorParsed) {
        RefuseField(QString::fromLatin1(kNumeratorMessage), m_numeratorEdit, this);
        return false;
    }
    if (m_split) return true;
    if (!ParseGroups(m_beamEdit->text().trimmed(), m_grouping)) {
        RefuseField(QString::fromLatin1(kBeamMessage), m_beamEdit, this);
        return false;
    }
    return true;
}

bool CMeterDlg::CheckBeamLength(const QString& message, bool additiveFallback) {
    // Lengths are compared in ticks, so the denominators may differ. At 480 ticks a quarter, 3/4
    // lasts 1440: groups of 3+3 eighths also make 1440 and pass, while 2+2 quarters make 1920 and
    // do not.
    if (m_split || m_grouping.GetMeasureTicks() == m_meter.GetMeasureTicks()) return true;
    // With the fallback, a 3+2 over 8 meter whose beam text has the wrong length takes 3+2 as its
    // beams, and no message appears.
    if (additiveFallback && m_meter.GetGroupCount() >= 2) {
        // An additive meter's own groups are its beam groups.
        m_grouping = m_meter;
        return true;
    }
    RefuseField(message, m_beamEdit, this);
    return false;
}

void CMeterDlg::accept() {
    if (m_fromEdit) {
        int from = m_from;
        int to = m_to;
        // Both numbers go to locals first, so a field that cannot be read leaves the members as
        // they were.
        if (!ReadIntegerField(m_fromEdit, from, this) || !ReadIntegerField(m_toEdit, to, this)) return;
        // Numbers past the ends are pulled in without a message: in a song numbered 1 to 40, a
        // range of 0 to 99 becomes 1 to 40.
        m_from = std::max(from, m_firstNumber);
        m_to = std::min(to, m_lastNumber);
    }
    ReadMeter();
    if (!CheckNumeratorAndBeams()) return;
    if (!CheckBeamLength(QString::fromLatin1(kBeamLengthMessage), true)) return;
    if (m_fromEdit) {
        // The change to indexes waits until the checks have passed, because an open dialog treats
        // these members as measure numbers. With a first number of 1, measure 5 becomes index 4.
        m_from -= m_firstNumber;
        m_to -= m_firstNumber;
    }
    m_answered = true;
    QDialog::accept();
}

// ---- Insert Measures ----

CInsertMeasureDlg::CInsertMeasureDlg(KE::CSong* song, QWidget* parent) : CMeterDlg(kInsertTemplate, song, parent) {
    setWindowTitle(QStringLiteral("Insert Measures"));
    // One past the last measure is the highest number accepted for inserting, and it means the
    // same place as the end of the score.
    m_number = m_lastNumber + 1;
    auto* where = new QGridLayout;
    m_addRadio = new QRadioButton(QStringLiteral("&Add  measure at end of score"), this);
    m_insertRadio = new QRadioButton(QStringLiteral("&Insert measure at measure number: "), this);
    m_numberEdit = new QLineEdit(this);
    m_numberEdit->setMaximumWidth(70);
    m_countEdit = new QLineEdit(this);
    m_countEdit->setMaximumWidth(70);
    where->addWidget(m_addRadio, 0, 0);
    where->addWidget(m_insertRadio, 1, 0);
    where->addWidget(m_numberEdit, 1, 1);
    where->addWidget(new QLabel(QStringLiteral("Number of measures to add or insert: "), this), 2, 0);
    where->addWidget(m_countEdit, 2, 1);
    // The rows for place and count go in before FinishLayout, which appends the meter, the beams
    // and the buttons below them.
    TopLayout()->addLayout(where);
    FinishLayout();
    SetWhere(false, m_number);
    SetCount(1);
    // Typing a number implies inserting, so the radio follows. SetWhere fills the field with
    // setText, which does not fire this signal, so it can still select adding at the end.
    connect(m_numberEdit, &QLineEdit::textEdited, this, [this] { m_insertRadio->setChecked(true); });
}

void CMeterDlg::SetMeterAndGrouping(const KE::CMeterDef& meter, const KE::CMeterDef& grouping) {
    m_meter = meter;
    m_grouping = grouping;
    // The meter now comes from the caller, so an earlier bad numerator no longer counts. Without
    // this WriteMeter would leave the old text in the Other fields.
    m_numeratorParsed = true;
    WriteMeter();
}

void CInsertMeasureDlg::SetMeter(const KE::CMeterDef& meter, const KE::CMeterDef& grouping) {
    SetMeterAndGrouping(meter, grouping);
}

void CInsertMeasureDlg::SetWhere(bool insert, int number) {
    m_insert = insert;
    m_number = number;
    (insert ? m_insertRadio : m_addRadio)->setChecked(true);
    // The number is shown even when adding at the end, ready in case the user switches to
    // inserting.
    m_numberEdit->setText(QString::number(number));
}

void CInsertMeasureDlg::SetCount(int count) {
    m_count = count;
    m_countEdit->setText(QString::number(count));
}

void CInsertMeasureDlg::accept() {
    int count = m_count;
    int number = m_number;
    const bool insert = m_insertRadio->isChecked();
    if (!ReadIntegerField(m_countEdit, count, 1, 1000, true, this)) return;
    // The number matters only when inserting, so its text is not checked when adding at the end.
    if (insert && !ReadIntegerField(m_numberEdit, number, this)) return;
    ReadMeter();
    m_insert = insert;
    m_count = count;
    m_number = number;
    if (m_count > m_confirmAbove) {
        const EPromptAnswer answer = CPromptService::Current().Ask(
            QStringLiteral("Do you really wish to add or insert %1 measures?").arg(m_count), EPromptButtons::YesNo,
            EPromptIcon::Question, this);
        if (answer != EPromptAnswer::Yes) return;
        // Raising the limit avoids asking twice when a later check keeps the dialog open. After
        // Yes to 300, pressing OK again with 300 goes straight on, but 301 asks once more.
        m_confirmAbove = m_count;
    }
    if (m_insert) {
        // One past the end is allowed. With measures 1 to 40 the valid numbers are 1 to 41, and 41
        // gives position 40, just after the last index.
        if (m_number < m_firstNumber || m_number > m_lastNumber + 1) {
            const QString message =
                m_firstNumber < 2
                    ? QStringLiteral(
                          "The new measure(s) must be inserted somewhere before one measure past (%1) the "
                          "end of the song.")
                          .arg(m_lastNumber + 1)
                    : QStringLiteral(
                          "The new measure(s) must be inserted somewhere between the first measure (%1) "
                          "of the song, and one measure past (%2) the end of the song.")
                          .arg(m_firstNumber)
                          .arg(m_lastNumber + 1);
            RefuseField(message, m_numberEdit, this);
            return;
        }
        m_position = m_number - m_firstNumber;
    } else {
        // Without a conductor the count is worked out from the numbers: a last number of 40 and a
        // first of 1 give 40.
        m_position = m_conductor ? m_conductor->GetMeasureCount() : m_lastNumber + 1 - m_firstNumber;
    }
    if (!CheckNumeratorAndBeams()) return;
    // There is no fallback here, so an additive meter with beam groups of the wrong length is
    // refused as well.
    if (!CheckBeamLength(QString::fromLatin1(kInsertBeamMessage), false)) return;
    QDialog::accept();
}

// ---- Scale Meter ----

int CScaleMeterDlg::TicksAt(int position) {
    static constexpr int kTicks[5] = {160, 240, 480, 720, 960};
    // Positions outside the table are clamped to its ends, so 7 gives 960 like 4.
    return kTicks[std::clamp(position, 0, 4)];
}

int CScaleMeterDlg::Step(int position, int delta) {
    const int next = position + delta;
    // A step too far is dropped whole, not cut short: from 3, a delta of 5 stays at 3 and does not
    // stop at 4.
    return next < 0 || next > 4 ? position : next;
}

CScaleMeterDlg::CScaleMeterDlg(QWidget* parent) : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Scale Meter"));
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Scale Note Values"), this);
    auto* row = new QHBoxLayout(group);
    // Builds one side and stores its spin box in the member passed by reference, so the From and
    // To sides cannot drift apart.
    auto makeSide = [this, row](const QString& label, CRuleSpinBox*& spin) {
        spin = new CRuleSpinBox(
            &CScaleMeterDlg::Step, [](int) { return QString(); }, this);
        // Both sides start on position 2, the quarter, so the two values are equal until the user
        // changes one.
        spin->setValue(2);
        spin->setFixedWidth(40);
        auto* picture = new CMusicPicture(this, QSize(36, 48));
        // The painter outlives this call, so it keeps its own copy of the pointer.
        CRuleSpinBox* shown = spin;
        picture->SetPainter([shown](QPainter& p, const QRect& r) { DrawNotePicture(p, r, TicksAt(shown->value())); });
        // The picture reads the spin box only while painting, so each new value has to request a
        // repaint.
        connect(spin, &QSpinBox::valueChanged, picture, [picture] { picture->update(); });
        row->addWidget(new QLabel(label, this));
        row->addWidget(picture);
        row->addWidget(spin);
    };
    makeSide(QStringLiteral("From:"), m_fromSpin);
    makeSide(QStringLiteral("To:"), m_toSpin);
    row->addStretch();
    top->addWidget(group);
    auto* warning = new QLabel(QStringLiteral("Warning: this command discards all music markings, such as accent "
                                              "marks, dynamic marks and slurs. It is meant for use right after "
                                              "opening a MIDI file, before any editing."),
                               this);
    warning->setWordWrap(true);
    top->addWidget(warning);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
}

// Both getters read the live spin boxes, so the opener must call them while the dialog object
// still exists.
int CScaleMeterDlg::FromTicks() const { return TicksAt(m_fromSpin->value()); }
int CScaleMeterDlg::ToTicks() const { return TicksAt(m_toSpin->value()); }

}  // namespace CX
