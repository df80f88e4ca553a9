/*
 * Edits the view's region as two staves and two places, each place given as measure, beat and
 * tick. The constructor fills the controls from a complete region, or else proposes the shown
 * staves from the song's start to the current location. accept() checks the numbers, the staves
 * and the resulting range in turn, and writes to the view's region only when all of them pass. The
 * six fields lie in one array: 0 to 2 for the start, 3 to 5 for the end.
 */
#include "app/dialogs/SelectRangeDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/shell/PromptService.h"
#include "app/shell/UiUtil.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewDialogs.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"

namespace CX {

namespace {

KE::CStaffArrangement* partOf(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    return song ? song->GetCurrentStaffArrangement() : nullptr;
}

// Both results are null without a part or a shown staff, and callers have to allow for that.
void shownStaves(KE::CStaffArrangement* part, KE::CTrack*& first, KE::CTrack*& last) {
    KE::CStaffDescription* top = part ? part->GetFirstVisibleStaffDescription(true) : nullptr;
    KE::CStaffDescription* bottom = part ? part->GetLastVisibleStaffDescription() : nullptr;
    first = top ? top->GetTrack() : nullptr;
    last = bottom ? bottom->GetTrack() : nullptr;
}

// Leaves the combo as it is when the track is not listed.
void selectTrack(QComboBox* combo, KE::CTrack* track) {
    for (int i = 0; i < combo->count(); ++i)
        if (TrackOfItemData(combo->itemData(i)) == track) return combo->setCurrentIndex(i);
}

}  // namespace

CSelectRangeDlg::CSelectRangeDlg(CCantrixView& view, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_view(view) {
    setWindowTitle(QStringLiteral("Select Region"));
    auto* layout = new QVBoxLayout(this);
    QGridLayout* staves = MakeStaffCombos(this, m_fromCombo, m_toCombo);
    auto* all = new QPushButton(QStringLiteral("Select All Staves"), this);
    all->setObjectName(QStringLiteral("1278"));
    staves->addWidget(all, 2, 1, Qt::AlignLeft);
    staves->setColumnStretch(1, 1);
    layout->addLayout(staves);
    connect(all, &QPushButton::clicked, this, [this] { SelectAllStaves(); });

    layout->addWidget(MakeRangeFields(this, m_fields));
    layout->addWidget(MakeButtonBox());

    KE::CStaffArrangement* part = partOf(view);
    KE::CTrack* first = nullptr;
    KE::CTrack* last = nullptr;
    KE::CLocation from, to;
    const CRangeSelection& region = view.Region();
    // Only a completed region is taken over; in any other state its tracks and locations are
    // ignored in favour of the defaults below.
    if (region.State == KE::CRangeSelectionEngine::kComplete) {
        first = region.FromTrack;
        last = region.ToTrack;
        from = region.StartLocation;
        to = region.EndLocation;
    } else {
        shownStaves(part, first, last);
        from = KE::CLocation(0, KE::CSlice(0, KE::kSliceDenominator));
        if (KE::CScore* score = view.GetScore()) {
            const KE::CConductor* conductor = view.GetSong() ? view.GetSong()->GetConductor() : nullptr;
            // The conductor normalizes the score's location for display; without one the location
            // is used as it stands, and showLocation() falls back to 1, 1, 0.
            if (conductor)
                conductor->NormalizeLocation(to, score->GetCurrentLocation(), false);
            else
                to = score->GetCurrentLocation();
        }
    }
    FillStaffCombo(m_fromCombo, part, first);
    FillStaffCombo(m_toCombo, part, last);
    showLocation(from, 0);
    showLocation(to, 3);
}

// `first` is the index of the measure field, with beat and tick in the two after it, so 0 fills
// the start and 3 the end.
void CSelectRangeDlg::showLocation(const KE::CLocation& location, int first) {
    int measure = 1, beat = 1, tick = 0;
    if (KE::CSong* song = m_view.GetSong(); song && song->GetConductor())
        song->GetConductor()->LocationToMeasureBeatTick(location, measure, beat, tick, false);
    m_fields[first]->setText(QString::number(measure));
    m_fields[first + 1]->setText(QString::number(beat));
    m_fields[first + 2]->setText(QString::number(tick));
}

void CSelectRangeDlg::SelectAllStaves() {
    // The combos list the part's staves in order: the first and the last shown.
    KE::CTrack* first = nullptr;
    KE::CTrack* last = nullptr;
    shownStaves(partOf(m_view), first, last);
    // The outermost entries are set first as a fallback; a shown staff found in the list then
    // replaces them, so the order matters.
    if (m_fromCombo->count() > 0) m_fromCombo->setCurrentIndex(0);
    if (m_toCombo->count() > 0) m_toCombo->setCurrentIndex(m_toCombo->count() - 1);
    if (first) selectTrack(m_fromCombo, first);
    if (last) selectTrack(m_toCombo, last);
}

void CSelectRangeDlg::accept() {
    // Shows the message, then puts the focus on the field at fault with its text selected, so
    // typing replaces it. The dialog stays open because the caller returns right after.
    auto refuse = [this](const QString& text, QWidget* focus) {
        CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Warning, this);
        focus->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(focus)) edit->selectAll();
    };
    KE::CSong* song = m_view.GetSong();
    KE::CConductor* conductor = song ? song->GetConductor() : nullptr;
    // With no song or conductor there is nothing to measure against, so OK closes the dialog as a
    // cancel.
    if (!conductor) return CDialogWithHelp::reject();
    int values[6] = {};
    if (QLineEdit* bad = ReadRangeFields(m_fields, values))
        return refuse(QString::fromLatin1(CDialogWithHelp::kIntegerMessage), bad);
    // Indexes 1 and 4 are the two beats, which count from 1; this runs before the numbers are
    // turned into locations.
    for (int i : {1, 4})
        if (values[i] < 1) return refuse(CViewDialogs::BeatMessage(), m_fields[i]);
    // A measure outside the song names no place in it; the end of the song
    // is the start of the measure after the last.
    const int low = song->GetFirstMeasureNumber();
    // One past the last measure on purpose: 8 measures numbered from 1 allow 1 to 9, where 9
    // stands for the end of the song.
    const int high = low + conductor->GetMeasureCount();
    for (int i : {0, 3})
        if (values[i] < low || values[i] > high)
            return refuse(QString::fromLatin1(CDialogWithHelp::kRangeMessage).arg(low).arg(high), m_fields[i]);
    KE::CTrack* fromTrack = TrackOfItemData(m_fromCombo->currentData());
    KE::CTrack* toTrack = TrackOfItemData(m_toCombo->currentData());
    // The focus goes to the combo that has no staff, the upper one if both lack it.
    if (!fromTrack || !toTrack)
        return refuse(QStringLiteral("Please select a staff, or click the Cancel button."),
                      fromTrack ? m_toCombo : m_fromCombo);
    const KE::CLocation from = conductor->MeasureBeatTickToLocation(values[0], values[1], values[2]);
    const KE::CLocation to = conductor->MeasureBeatTickToLocation(values[3], values[4], values[5]);
    // An empty text means the range is accepted. The beats are passed as typed, next to the
    // locations made from them; a refusal points at the start measure whichever end caused it.
    if (const QString why = CViewDialogs::CheckSelectRange(from, to, values[1], values[4]); !why.isEmpty())
        return refuse(why, m_fields[0]);

    // This is a reference to the view's own region, so the writes take effect at once; they come
    // after the last refusal so that a failed OK cannot leave a half-changed region.
    CRangeSelection& region = m_view.Region();
    region.FromTrack = fromTrack;
    region.ToTrack = toTrack;
    region.StartLocation = from;
    // The anchor is set to the start as well, so no anchor from an earlier selection remains.
    region.AnchorLocation = from;
    region.EndLocation = to;
    region.MarkComplete();
    m_view.InvalidateScore();
    m_view.ShowPageAtTop(from.m_measure);
    CDialogWithHelp::accept();
}

}  // namespace CX
