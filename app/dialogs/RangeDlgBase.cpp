/*
 * Lets the user enter a range of a song as measure numbers, optionally with beats and ticks and
 * with one or two staves, and turns it into score locations and tracks. The constructors work out
 * the starting numbers and then call build(), which makes the controls and shows those numbers. On
 * OK, accept() first runs ReadControls, which moves the texts into the members, and then
 * ValidateRange, which derives the locations and staves from those members, so the order matters.
 * When either step refuses, a message appears, a field gets the focus and the dialog stays open.
 */
#include "app/dialogs/RangeDlgBase.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/PromptService.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/MeasureNumbering.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

const char* const CRangeDlg::kBeatMessage =
    "Beat numbers start at 1, and therefore must be greater than or equal to 1.";
const char* const CRangeDlg::kOrderMessage = "'From' location must be less than 'to' location.";
const char* const CRangeDlg::kStaffMessage = "Please select a staff.";
const char* const CRangeDlg::kToStaffMessage = "Please select a 'to' staff.";

// The message comes first and the focus after it, so that the focus is set once the prompt has
// been answered. A line edit also gets its text selected, so typing replaces the bad entry; a
// combo box only gets the focus, and a null field gets the message alone.
void RefuseField(const QString& message, QWidget* field, QWidget* dialog) {
    CPromptService::Current().Ask(message, EPromptButtons::Ok, EPromptIcon::Warning, dialog);
    if (!field) return;
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

// Writes value only on success, so the caller's number survives a refusal. Empty text, "1.5" and
// numbers too large for an int all fail the conversion. Both limits are allowed values: with 1 and
// 9, a 9 passes and a 10 is refused.
bool ReadIntegerField(QLineEdit* edit, int& value, int minimum, int maximum, bool checkRange, QWidget* dialog) {
    bool ok = false;
    const int read = edit->text().trimmed().toInt(&ok);
    if (!ok) {
        RefuseField(QStringLiteral("Please enter an integer."), edit, dialog);
        return false;
    }
    if (checkRange && (read < minimum || read > maximum)) {
        RefuseField(QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum), edit,
                    dialog);
        return false;
    }
    value = read;
    return true;
}

bool ReadIntegerField(QLineEdit* edit, int& value, QWidget* dialog) {
    // The two zeros are not limits: with checkRange false they are ignored, and any integer is
    // accepted, negative ones included.
    return ReadIntegerField(edit, value, 0, 0, false, dialog);
}

void CRangeDlg::GetMeasureNumbers(KE::CSong& song, int& first, int& last) {
    KE::CConductor* conductor = song.GetConductor();
    const size_t count = conductor ? size_t(conductor->GetMeasureCount()) : 0;
    // The song keeps its measure numbers in a list, which is rebuilt here when its length differs
    // from the measure count. Only the length is compared, so a list of the right length is used
    // as it stands.
    if (song.GetMeasureNumberList().size() != count) KE::CMeasureNumbering::Rebuild(song);
    first = song.GetFirstMeasureNumber();
    // The last number is read from the list rather than counted up from the first, so it follows
    // the numbering the list holds. An empty list makes both numbers the same.
    last = song.GetMeasureNumberList().empty() ? first : song.GetMeasureNumberList().back();
}

void CRangeDlg::LocationToNumbers(KE::CSong& song, const KE::CLocation& location, bool isEnd, int& measure, int& beat,
                                  int& tick) {
    KE::CConductor* conductor = song.GetConductor();
    if (!conductor || conductor->GetMeasureCount() == 0) {
        // Without measures there is no meter to split by, so the place inside the measure is
        // dropped: measure index 4 with a first number of 1 shows as measure 5, beat 1, tick 0.
        measure = song.GetFirstMeasureNumber() + int(location.m_measure);
        beat = 1;
        tick = 0;
        return;
    }
    conductor->LocationToMeasureBeatTick(location, measure, beat, tick, isEnd);
}

KE::CLocation CRangeDlg::NumbersToLocation(KE::CSong& song, int measure, int beat, int tick) {
    KE::CConductor* conductor = song.GetConductor();
    // The reverse of the fallback in LocationToNumbers: number 5 with a first number of 1 gives
    // index 4 at its start, and the beat and tick are ignored.
    if (!conductor || conductor->GetMeasureCount() == 0)
        return KE::CLocation(measure - song.GetFirstMeasureNumber(), KE::CSlice::FromTicks(0));
    return conductor->MeasureBeatTickToLocation(measure, beat, tick);
}

// Opens on a given range. A "to" staff is offered only together with a "from" staff, because
// build() makes its combo box inside that branch. Without a song the numbers keep their defaults
// and the controls are still built. The numbers and m_part must be set before build(), which shows
// the numbers and lists the part's staves.
CRangeDlg::CRangeDlg(int templateId, KE::CSong* song, bool fromStaffWanted, bool toStaffWanted, KE::CTrack* fromStaff,
                     KE::CTrack* toStaff, const KE::CLocation& from, const KE::CLocation& to, bool beatAndTickWanted,
                     QWidget* parent)
    : CDialogWithHelp(templateId, parent),
      m_song(song),
      m_fromStaffWanted(fromStaffWanted),
      m_toStaffWanted(fromStaffWanted && toStaffWanted),
      m_beatAndTick(beatAndTickWanted),
      m_fromStaff(fromStaff),
      m_toStaff(toStaff),
      m_from(from),
      m_to(to) {
    if (m_song) {
        m_part = m_song->GetCurrentStaffArrangement();
        GetMeasureNumbers(*m_song, m_firstNumber, m_lastNumber);
        LocationToNumbers(*m_song, m_from, false, m_fromMeasure, m_fromBeat, m_fromTick);
        // The true marks this location as the end of the range, which the conductor may put into
        // numbers differently from a start.
        LocationToNumbers(*m_song, m_to, true, m_toMeasure, m_toBeat, m_toTick);
    }
    build();
}

// Opens on the whole song, from the start of its first measure to the last tick of its last one,
// with a single staff to choose.
CRangeDlg::CRangeDlg(int templateId, KE::CSong* song, KE::CTrack* staff, QWidget* parent)
    : CDialogWithHelp(templateId, parent), m_song(song), m_fromStaffWanted(true), m_fromStaff(staff) {
    if (m_song) {
        m_part = m_song->GetCurrentStaffArrangement();
        GetMeasureNumbers(*m_song, m_firstNumber, m_lastNumber);
        KE::CConductor* conductor = m_song->GetConductor();
        const int count = conductor ? conductor->GetMeasureCount() : 0;
        m_fromMeasure = m_firstNumber;
        m_toMeasure = m_lastNumber;
        m_from = KE::CLocation(0, KE::CSlice::FromTicks(0));
        if (count > 0) {
            // The last tick of the last measure reads back as the song's end.
            const KE::CMeterDef meter = conductor->GetMeter(count - 1);
            LONG beat = 0;
            LONG rest = 0;
            // Splits the measure's last tick into a beat counted from 0 and the ticks left over.
            // In a measure of four beats of 480 ticks, tick 1919 gives beat 3 and rest 479, shown
            // as beat 4, tick 479.
            meter.SplitTicks(meter.GetMeasureTicks() - 1, beat, rest);
            m_toBeat = int(beat) + 1;
            m_toTick = int(rest);
            // The end is the start of the measure after the last: with 10 measures, indexes 0 to
            // 9, it lies at index 10.
            m_to = KE::CLocation(count, KE::CSlice::FromTicks(0));
        }
    }
    build();
}

CRangeDlg::~CRangeDlg() = default;

// Makes only the controls that were asked for. The other methods therefore test m_beatAndTick or
// the control's pointer before they touch an optional one.
void CRangeDlg::build() {
    auto* top = new QVBoxLayout(this);
    auto makeEdit = [this](int width) {
        auto* edit = new QLineEdit(this);
        edit->setMaximumWidth(width);
        return edit;
    };
    m_fromMeasureEdit = makeEdit(80);
    m_toMeasureEdit = makeEdit(80);
    if (m_beatAndTick) {
        m_fromBeatEdit = makeEdit(60);
        m_fromTickEdit = makeEdit(60);
        m_toBeatEdit = makeEdit(60);
        m_toTickEdit = makeEdit(60);
        auto* row = new QHBoxLayout;
        auto group = [this](const QString& title, QLineEdit* m, QLineEdit* b, QLineEdit* t) {
            auto* box = new QGroupBox(title, this);
            auto* form = new QFormLayout(box);
            form->addRow(QStringLiteral(" Measure:"), m);
            form->addRow(QStringLiteral("Beat:"), b);
            form->addRow(QStringLiteral("Tick:"), t);
            return box;
        };
        row->addWidget(group(QStringLiteral("From Location"), m_fromMeasureEdit, m_fromBeatEdit, m_fromTickEdit));
        row->addWidget(group(QStringLiteral("To Location"), m_toMeasureEdit, m_toBeatEdit, m_toTickEdit));
        top->addLayout(row);
    } else {
        auto* row = new QHBoxLayout;
        m_fromMeasureLabel = new QLabel(QStringLiteral("From measure:"), this);
        m_toMeasureLabel = new QLabel(QStringLiteral("to:"), this);
        row->addWidget(m_fromMeasureLabel);
        row->addWidget(m_fromMeasureEdit);
        row->addWidget(m_toMeasureLabel);
        row->addWidget(m_toMeasureEdit);
        row->addStretch();
        top->addLayout(row);
    }
    if (m_fromStaffWanted) {
        m_fromStaffCombo = new QComboBox(this);
        if (m_toStaffWanted) {
            m_toStaffCombo = new QComboBox(this);
            auto* row = new QHBoxLayout;
            auto* fromBox = new QGroupBox(QStringLiteral("From Staff"), this);
            (new QVBoxLayout(fromBox))->addWidget(m_fromStaffCombo);
            auto* toBox = new QGroupBox(QStringLiteral("To Staff"), this);
            (new QVBoxLayout(toBox))->addWidget(m_toStaffCombo);
            row->addWidget(fromBox);
            row->addWidget(toBox);
            top->addLayout(row);
        } else {
            auto* row = new QHBoxLayout;
            m_staffLabel = new QLabel(QStringLiteral("Staff:"), this);
            row->addWidget(m_staffLabel);
            row->addWidget(m_fromStaffCombo, 1);
            top->addLayout(row);
        }
    }
    // Left empty here, between the range fields and the buttons, so that controls added to it
    // later appear above OK and Cancel.
    m_body = new QVBoxLayout;
    top->addLayout(m_body);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    // QDialog::accept is virtual, so this connection reaches CRangeDlg::accept and its checks.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(m_buttons);
    // This runs during construction, when the parts of a derived class do not exist yet, so the
    // call names this class's own version.
    CRangeDlg::WriteControls();
    if (m_fromStaffWanted) fillStaffCombos();
}

// These labels exist only in the layout without beats and ticks; in the other one the call has no
// effect.
void CRangeDlg::SetMeasureLabels(const QString& from, const QString& to) {
    if (m_fromMeasureLabel) m_fromMeasureLabel->setText(from);
    if (m_toMeasureLabel) m_toMeasureLabel->setText(to);
}

void CRangeDlg::SetStaffLabel(const QString& text) {
    // The label is made only when a single staff is asked for, not for a from and to pair.
    if (m_staffLabel) m_staffLabel->setText(text);
}

void CRangeDlg::fillStaffCombos() {
    if (!m_part) return;
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* staff = m_part->GetFirstStaffDescription(pos, false); staff;
         staff = m_part->GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = staff->GetTrack();
        if (!track || track->IsConductor()) continue;
        const int hidden = staff->GetHiddenState();
        // Staves in hidden state 1 or 2 are left out, as are the conductor and staves without a
        // track, so they cannot be chosen.
        if (hidden == 1 || hidden == 2) continue;
        const QString name = QString::fromStdString(track->GetName());
        // Each item carries its track as a void pointer, which ValidateRange casts back. The combo
        // box does not own the track, so the tracks must outlive the dialog.
        const QVariant data = QVariant::fromValue(static_cast<void*>(track));
        m_fromStaffCombo->addItem(name, data);
        // The item just added is the last one, so its index is the count minus 1.
        if (track == m_fromStaff) m_fromStaffCombo->setCurrentIndex(m_fromStaffCombo->count() - 1);
        if (m_toStaffCombo) {
            m_toStaffCombo->addItem(name, data);
            if (track == m_toStaff) m_toStaffCombo->setCurrentIndex(m_toStaffCombo->count() - 1);
        }
    }
    // Nothing preselected stays unselected, so that OK asks for a staff.
    if (!m_fromStaff) m_fromStaffCombo->setCurrentIndex(-1);
    // Qt selects the first item added to an empty combo box, so the selection can only be cleared
    // after the loop.
    if (m_toStaffCombo && !m_toStaff) m_toStaffCombo->setCurrentIndex(-1);
}

void CRangeDlg::WriteControls() {
    m_fromMeasureEdit->setText(QString::number(m_fromMeasure));
    m_toMeasureEdit->setText(QString::number(m_toMeasure));
    if (!m_beatAndTick) return;
    m_fromBeatEdit->setText(QString::number(m_fromBeat));
    m_fromTickEdit->setText(QString::number(m_fromTick));
    m_toBeatEdit->setText(QString::number(m_toBeat));
    m_toTickEdit->setText(QString::number(m_toTick));
}

bool CRangeDlg::ReadControls() {
    // Everything is read into locals first, so a refused field leaves all members as they were.
    // The locals start from the members, which keeps the present beats and ticks when there are no
    // fields for them.
    int fromMeasure = m_fromMeasure, toMeasure = m_toMeasure;
    int fromBeat = m_fromBeat, fromTick = m_fromTick, toBeat = m_toBeat, toTick = m_toTick;
    if (!ReadIntegerField(m_fromMeasureEdit, fromMeasure, this)) return false;
    if (!ReadIntegerField(m_toMeasureEdit, toMeasure, this)) return false;
    if (m_beatAndTick) {
        if (!ReadIntegerField(m_fromBeatEdit, fromBeat, this)) return false;
        if (!ReadIntegerField(m_fromTickEdit, fromTick, this)) return false;
        if (!ReadIntegerField(m_toBeatEdit, toBeat, this)) return false;
        if (!ReadIntegerField(m_toTickEdit, toTick, this)) return false;
        if (fromBeat < 1 || toBeat < 1) {
            // When both beats are too small, the "from" field gets the focus first.
            RefuseField(QString::fromLatin1(kBeatMessage), fromBeat < 1 ? m_fromBeatEdit : m_toBeatEdit, this);
            return false;
        }
    }
    m_fromMeasure = fromMeasure;
    m_toMeasure = toMeasure;
    m_fromBeat = fromBeat;
    m_fromTick = fromTick;
    m_toBeat = toBeat;
    m_toTick = toTick;
    return true;
}

bool CRangeDlg::ValidateRange() {
    if (m_song) {
        // The locations are made anew from the numbers just read. Without a song there is nothing
        // to convert with, and the stored locations are compared as they are.
        m_from = NumbersToLocation(*m_song, m_fromMeasure, m_fromBeat, m_fromTick);
        m_to = NumbersToLocation(*m_song, m_toMeasure, m_toBeat, m_toTick);
    }
    if (m_from > m_to) {
        RefuseField(QString::fromLatin1(kOrderMessage), m_fromMeasureEdit, this);
        return false;
    }
    // No combo box means that no staff was asked for, so the range alone decides.
    if (!m_fromStaffCombo) return true;
    if (m_fromStaffCombo->currentIndex() < 0) {
        RefuseField(QString::fromLatin1(kStaffMessage), m_fromStaffCombo, this);
        return false;
    }
    m_fromStaff = static_cast<KE::CTrack*>(m_fromStaffCombo->currentData().value<void*>());
    if (!m_toStaffCombo) return true;
    if (m_toStaffCombo->currentIndex() < 0) {
        RefuseField(QString::fromLatin1(kToStaffMessage), m_toStaffCombo, this);
        return false;
    }
    m_toStaff = static_cast<KE::CTrack*>(m_toStaffCombo->currentData().value<void*>());
    // "From" is always the upper staff.
    if (m_part && m_part->IsTrackBefore(m_toStaff, m_fromStaff)) std::swap(m_fromStaff, m_toStaff);
    return true;
}

void CRangeDlg::accept() {
    // The short circuit matters: after a failed read the members still hold the old numbers, and
    // checking those could bring up a second message.
    if (!ReadControls() || !ValidateRange()) return;
    QDialog::accept();
}

}  // namespace CX
