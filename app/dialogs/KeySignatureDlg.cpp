/*
 * Edits one key signature as a count and kind of accidentals, together with the staves and
 * measures it is for. The spin control and the two name lists all go through setKey, which stores
 * the key, brings the lists into line and repaints the preview. The key changes while the dialog
 * is open, but the staff choice, naturals and range are read from their controls only in accept,
 * so the getters give a whole result only after OK. Measures count from 1 on screen and from 0 in
 * the constructor's arguments and the getters.
 */
#include "app/dialogs/KeySignatureDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "app/dialogs/KeyNameLists.h"
#include "app/dialogs/MusicPicture.h"
#include "app/dialogs/RangeDlgBase.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace KeySpin {

// Any overshoot lands on the opposite end without carrying the remainder: 7 plus 1 gives -7, and
// so does 5 plus 10.
int Step(int position, int delta) {
    const int next = position + delta;
    if (next <= -8) return 7;
    if (next >= 8) return -7;
    return next;
}

// Only flats are negated, so count 0 gives 0 whatever its kind, and KeyOf turns it back into no
// accidentals. Three flats become -3 and back.
int PositionOf(int count, int kind) { return kind == KE::kKeyFlats ? -count : count; }

void KeyOf(int position, int& count, int& kind) {
    count = std::abs(position);
    kind = position == 0 ? int(KE::kKeyNoAccidentals) : position < 0 ? int(KE::kKeyFlats) : int(KE::kKeySharps);
}

}  // namespace KeySpin

CKeySigDialog::CKeySigDialog(int count, int kind, KE::CSong* song, KE::CTrack* track, bool concertPitches,
                             bool naturals, long first, long last, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent),
      m_count(count),
      m_kind(kind),
      m_naturals(naturals),
      m_first(first),
      m_last(last) {
    setWindowTitle(QStringLiteral("Key Signature"));
    if (song) {
        // The view range's end stands for "to the end" when past the last measure.
        const long count = song->GetConductor() ? long(song->GetConductor()->GetMeasureCount()) : 0;
        // Here count is the number of measures, not the parameter. With 32 measures and a view
        // range of 0 to 99, end is 31 and the dialog accepts 1 to 32.
        const long end = std::min<long>(song->GetViewRangeEnd(), std::max(0L, count - 1));
        m_lowest = std::max(0, song->GetViewRangeStart()) + 1;
        // The highest is never below the lowest, even for a song without measures; std::clamp
        // further down needs that order.
        m_highest = int(std::max<long>(m_lowest, end + 1));
    } else {
        m_lowest = 1;
        m_highest = int(std::max(first, last)) + 1;
    }
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_spin = new CRuleSpinBox(
        KeySpin::Step, [](int) { return QString(); }, this);
    m_spin->setFixedWidth(m_spin->sizeHint().height() + 16);
    // Set before valueChanged is connected, since setKey uses the lists and the preview, which
    // don't exist yet.
    m_spin->setValue(KeySpin::PositionOf(count, kind));
    top->addWidget(m_spin);
    m_preview = new CMusicPicture(this, QSize(150, 72));
    m_preview->SetPainter([this](QPainter& painter, const QRect& rect) {
        KE::CScrivelDC::DrawKeyPreview(&painter, m_count, m_kind, KE::kClefTreble, 90, rect);
    });
    top->addWidget(m_preview);
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Major Key:"), this), 0, 0);
    m_majorList = new CKeyNameComboBox(this);
    m_majorList->Init(true, song);
    lists->addWidget(m_majorList, 0, 1);
    lists->addWidget(new QLabel(QStringLiteral("Minor Key:"), this), 1, 0);
    m_minorList = new CKeyNameComboBox(this);
    m_minorList->Init(false, song);
    lists->addWidget(m_minorList, 1, 1);
    top->addLayout(lists, 1);
    layout->addLayout(top);

    // The two radio buttons share the dialog as parent, and Qt makes such siblings exclusive
    // without a button group.
    m_allButton = new QRadioButton(QStringLiteral("Apply key signature to all staves"), this);
    m_staffButton = new QRadioButton(QStringLiteral("Apply key signature to selected staff:"), this);
    m_staffName = new QLabel(QStringLiteral("selected staff name"), this);
    m_note = new QLabel(QStringLiteral("NOTE: The key signature is transposed for this instrument."), this);
    layout->addWidget(m_allButton);
    auto* staffRow = new QHBoxLayout;
    staffRow->addWidget(m_staffButton);
    staffRow->addWidget(m_staffName, 1);
    layout->addLayout(staffRow);
    layout->addWidget(m_note);
    const bool transposing = track && track->GetTransposition() != 0;
    if (track) {
        // A transposing staff shown at written pitch has a key of its own.
        if (!concertPitches && transposing) {
            m_allStaves = false;
            m_allButton->setEnabled(false);
        }
        m_staffName->setText(QString::fromStdString(track->GetName()));
    } else {
        m_staffButton->setEnabled(false);
        m_staffName->hide();
    }
    m_note->setVisible(transposing);
    (m_allStaves ? m_allButton : m_staffButton)->setChecked(true);

    m_naturalsBox = new QCheckBox(QStringLiteral("Use natural accidentals to cancel previous"), this);
    m_naturalsBox->setChecked(naturals);
    layout->addWidget(m_naturalsBox);
    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("Apply to measures: "), this));
    // The opener's range is kept within the measures the dialog accepts, so
    // that its own presets always pass OK ("to the end" becomes the last one).
    const long shownFrom = std::clamp<long>(first + 1, m_lowest, m_highest);
    // The lower bound is shownFrom, so the preset is never reversed. With 32 measures, indexes 4
    // to 999 show as 5 to 32.
    const long shownTo = std::clamp<long>(last + 1, shownFrom, m_highest);
    m_fromEdit = new QLineEdit(QString::number(shownFrom), this);
    range->addWidget(m_fromEdit);
    range->addWidget(new QLabel(QStringLiteral("to:"), this));
    m_toEdit = new QLineEdit(QString::number(shownTo), this);
    range->addWidget(m_toEdit);
    range->addStretch(1);
    layout->addLayout(range);
    layout->addWidget(MakeButtonBox());

    m_majorList->SelectKey(count, kind);
    m_minorList->SelectKey(count, kind);
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int position) {
        int c = 0, k = 0;
        KeySpin::KeyOf(position, c, k);
        setKey(c, k, nullptr);
    });
    // The spin keeps its own position when a list is used.
    for (CKeyNameComboBox* list : {m_majorList, m_minorList})
        connect(list, &QComboBox::activated, this, [this, list](int) {
            const KE::CKeySigDef key = list->GetKey();
            setKey(int(key.m_count), int(key.m_kind), list);
        });
}

// chosenIn is the list the user picked from, which already shows the key, or null for the spin,
// when both lists must follow. SelectKey causes no activated signal, so this doesn't lead back
// here.
void CKeySigDialog::setKey(int count, int kind, CKeyNameComboBox* chosenIn) {
    m_count = count;
    m_kind = kind;
    if (chosenIn != m_majorList) m_majorList->SelectKey(count, kind);
    if (chosenIn != m_minorList) m_minorList->SelectKey(count, kind);
    m_preview->update();
}

void CKeySigDialog::accept() {
    int from = 0, to = 0;
    if (!ReadIntegerField(m_fromEdit, from, m_lowest, m_highest, true, this)) return;
    if (!ReadIntegerField(m_toEdit, to, m_lowest, m_highest, true, this)) return;
    if (to < from) {
        RefuseField(QString::fromLatin1(kOrderMessage), m_toEdit, this);
        return;
    }
    // The members are written only after all checks pass, so a refused entry leaves them as they
    // were. Equal ends are allowed; 5 to 8 is stored as 4 to 7.
    m_allStaves = m_allButton->isChecked();
    m_naturals = m_naturalsBox->isChecked();
    m_first = from - 1;
    m_last = to - 1;
    CDialogWithHelp::accept();
}

}  // namespace CX
