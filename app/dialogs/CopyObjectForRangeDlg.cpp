/*
 * Lets the user pick two staves and a range, and hands the choice back as track pointers and
 * locations. The constructor shows the given locations in six text fields through showLocation();
 * accept() reads the fields, checks them and turns them back with locationOf(). The result members
 * keep the constructor's values until every check has passed, so a refused or cancelled dialog
 * changes none of them. The fields count measures and beats from 1 and ticks from 0, while a
 * location's measure index counts from 0.
 */
#include "app/dialogs/CopyObjectForRangeDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dialogs/DialogFields.h"
#include "app/shell/DialogWithHelp.h"
#include "app/shell/PromptService.h"
#include "app/shell/UiUtil.h"
#include "app/view/ViewDialogs.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

// The meter of a measure index; past the last measure the last one's.
KE::CMeterDef meterAt(const KE::CConductor& conductor, int index) {
    // With 4 measures, index 4 is clamped to 3. The inner max keeps the upper bound at 0 for an
    // empty song, since clamp needs a lower bound that is not above the upper one.
    const int count = conductor.GetMeasureCount();
    return conductor.GetMeter(std::clamp(index, 0, std::max(0, count - 1)));
}

// A track counts as hidden only if the part describes it with hidden state 1 or 2. With no part,
// or no description of the track, it counts as shown.
bool shownInPart(const KE::CStaffArrangement* part, const KE::CTrack* track) {
    const KE::CStaffDescription* staff = part ? part->FindStaffDescriptionOfTrack(track) : nullptr;
    return !staff || (staff->GetHiddenState() != 1 && staff->GetHiddenState() != 2);
}

}  // namespace

CCopyObjectForRangeDlg::CCopyObjectForRangeDlg(const QString& caption, int objectKind, KE::CSong& song,
                                               KE::CTrack* from, KE::CTrack* to, const KE::CLocation& fromLocation,
                                               const KE::CLocation& toLocation, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent),
      m_objectKind(objectKind),
      m_song(song),
      m_fromStaff(from),
      m_toStaff(to),
      m_fromLocation(fromLocation),
      m_toLocation(toLocation) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    QGridLayout* staves = MakeStaffCombos(this, m_fromCombo, m_toCombo);
    staves->setColumnStretch(1, 1);
    layout->addLayout(staves);

    layout->addWidget(MakeRangeFields(this, m_fields));
    layout->addWidget(MakeButtonBox());

    // Both calls write into m_fields, so MakeRangeFields must have filled the array first.
    showLocation(fromLocation, 0);
    showLocation(toLocation, 3);
    // Every staff of the song but the conductor and those the current part hides.
    const KE::CStaffArrangement* part = song.GetCurrentStaffArrangement();
    KE::POSITION pos = nullptr;
    for (KE::CTrack* track = song.GetFirstTrack(pos, 1); track; track = song.GetNextTrack(pos)) {
        if (track->IsConductor() || !shownInPart(part, track)) continue;
        const QString name = QString::fromStdString(track->GetName());
        // The pointer is stored as a quintptr, and the findData calls below must wrap theirs the
        // same way to match it.
        const QVariant data = QVariant::fromValue(quintptr(track));
        m_fromCombo->addItem(name, data);
        m_toCombo->addItem(name, data);
    }
    // Adding the first item to an empty combo makes it current, so a missing staff needs an
    // explicit -1. A given staff that the loop left out is not found and ends at -1 too, leaving
    // the choice to the user.
    m_fromCombo->setCurrentIndex(from ? m_fromCombo->findData(QVariant::fromValue(quintptr(from))) : -1);
    m_toCombo->setCurrentIndex(to ? m_toCombo->findData(QVariant::fromValue(quintptr(to))) : -1);
}

void CCopyObjectForRangeDlg::showLocation(const KE::CLocation& location, int first) {
    LONG beat = 0, tick = 0;
    const KE::CConductor* conductor = m_song.GetConductor();
    // Without a conductor there is no meter to split by, and the beat and tick fields show 1 and
    // 0.
    if (conductor) {
        const KE::CMeterDef meter = meterAt(*conductor, location.m_measure);
        // A slice that is not a normal position counts as tick 0, except one after the end, which
        // counts as the full length of the measure. Negative ticks are raised to 0 before the
        // split.
        LONG ticks = location.m_slice.IsNormal() ? location.m_slice.ToTicks() : 0;
        if (location.m_slice.IsAfterEnd()) ticks = meter.GetMeasureTicks();
        meter.SplitTicks(std::max<LONG>(ticks, 0), beat, tick);
    }
    m_fields[first]->setText(QString::number(location.m_measure + 1));
    m_fields[first + 1]->setText(QString::number(beat + 1));
    m_fields[first + 2]->setText(QString::number(tick));
}

KE::CLocation CCopyObjectForRangeDlg::locationOf(int measure, int beat, int tick) const {
    // The reverse of showLocation(): measure 3, beat 2, tick 10 becomes index 2 with
    // BeatToTicks(1, 10) in that measure's meter. The conductor is used without a null check
    // because accept() counts 0 measures when there is none, and then refuses the 'from' measure
    // before it gets here.
    const int index = measure - 1;
    const KE::CMeterDef meter = meterAt(*m_song.GetConductor(), index);
    return KE::CLocation(index, KE::CSlice::FromTicks(meter.BeatToTicks(beat - 1, tick)));
}

void CCopyObjectForRangeDlg::accept() {
    // Shows the message and moves the focus to the field at fault, with its text selected for
    // retyping. It returns void, so accept() can leave with "return refuse(...)" and the dialog
    // stays open.
    auto refuse = [this](const QString& text, QWidget* focus) {
        CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Warning, this);
        if (focus) {
            focus->setFocus();
            if (auto* edit = qobject_cast<QLineEdit*>(focus)) edit->selectAll();
        }
    };
    int values[6] = {};
    // Reading stops at the first field that is not an integer, so the values may be used only
    // after this check.
    if (QLineEdit* bad = ReadRangeFields(m_fields, values))
        return refuse(QString::fromLatin1(CDialogWithHelp::kIntegerMessage), bad);
    const KE::CConductor* conductor = m_song.GetConductor();
    // The highest measure named in the message is this count for 'from' and one more for 'to',
    // because the range may end at the start of the measure after the last.
    const int count = conductor ? conductor->GetMeasureCount() : 0;
    // Measures below 1 and beats below 1 stand for no place in the song.
    for (int i : {0, 3})
        if (values[i] < 1)
            return refuse(QString::fromLatin1(CDialogWithHelp::kRangeMessage).arg(1).arg(i == 0 ? count : count + 1),
                          m_fields[i]);
    for (int i : {1, 4})
        if (values[i] < 1) return refuse(CViewDialogs::BeatMessage(), m_fields[i]);

    KE::CTrack* from = TrackOfItemData(m_fromCombo->currentData());
    KE::CTrack* to = TrackOfItemData(m_toCombo->currentData());
    if (m_fromCombo->currentIndex() < 0 || !from)
        return refuse(QStringLiteral("Please select a 'from' staff."), m_fromCombo);
    if (m_toCombo->currentIndex() < 0 || !to) return refuse(QStringLiteral("Please select a 'to' staff."), m_toCombo);
    if (from == to) return refuse(QStringLiteral("The 'from' and 'to' staves must be different."), m_toCombo);
    // Unlike the 'to' measure, which is pulled back below, a 'from' measure past the end is
    // refused: with 8 measures, 8 passes and 9 does not.
    if (values[0] > count)
        return refuse(
            QStringLiteral("The 'from' measure cannot be past the end of the song, which has %1 measures.").arg(count),
            m_fields[0]);
    // In a song of 8 measures, a 'to' of measure 12, beat 3, tick 5 becomes measure 9, beat 1,
    // tick 0, which locationOf() turns into index 8. Beat and tick are reset too, as they were
    // meant for another measure.
    if (values[3] > count) {
        // The start of the measure after the last.
        values[3] = count + 1;
        values[4] = 1;
        values[5] = 0;
    }
    m_fromStaff = from;
    m_toStaff = to;
    m_fromLocation = locationOf(values[0], values[1], values[2]);
    m_toLocation = locationOf(values[3], values[4], values[5]);
    CDialogWithHelp::accept();
}

}  // namespace CX
