/*
 * Implements a spin button that steps through a fixed table of clefs, and the two dialogs built on
 * it. The spin works with positions, the dialogs with clef codes, and the ClefSpin functions
 * translate between them. Both dialogs use makeClefRow, which ties the spin and the sample picture
 * to the dialog's own m_clef: a change of the spin updates that member and repaints the picture.
 * The caller reads the member after the dialog closes.
 */
#include "app/dialogs/ClefDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/MusicPicture.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace CX {

namespace ClefSpin {

namespace {
// The order is the order in which the spin button steps. CodeAt and Step have the bounds 0 and 7
// written out, so a change of the table's length must be made there and in PositionOf too.
constexpr int kCodes[8] = {int(KE::kClefPercussion), int(KE::kClefTreble8vb), int(KE::kClefTreble8va),
                           int(KE::kClefTenor),      int(KE::kClefAlto),      int(KE::kClefBass),
                           int(KE::kClefTreble),     int(KE::kClefPercussion)};
}

// Positions outside the table are pulled to the nearest end, so 9 reads entry 7 and -1 reads entry
// 0.
int CodeAt(int position) { return kCodes[std::clamp(position, 0, 7)]; }

// Percussion stands at 0 and 7, and the search from the front finds it at 0.
int PositionOf(int clefCode) {
    for (int i = 0; i < 8; ++i)
        if (kCodes[i] == clefCode) return i;
    return 0;
}

// Going past an end lands on the opposite end whatever the size of the step: 7 plus 1 gives 0, and
// so does 6 plus 3. As both ends are percussion, the step from 7 to 0 changes the position but not
// the clef.
int Step(int position, int delta) {
    const int next = position + delta;
    if (next < 0) return 7;
    if (next > 7) return 0;
    return next;
}

// A code that is not in the table gives an empty string.
QString Name(int clefCode) {
    switch (clefCode) {
    case KE::kClefPercussion:
        return QStringLiteral("Percussion");
    case KE::kClefTreble8vb:
        return QStringLiteral("Treble 8vb");
    case KE::kClefTreble8va:
        return QStringLiteral("Treble 8va");
    case KE::kClefTenor:
        return QStringLiteral("Tenor");
    case KE::kClefAlto:
        return QStringLiteral("Alto");
    case KE::kClefBass:
        return QStringLiteral("Bass");
    case KE::kClefTreble:
        return QStringLiteral("Treble");
    default:
        return QString();
    }
}

}  // namespace ClefSpin

namespace {

// The picture and the spin button of both dialogs; the clef follows the spin.
QHBoxLayout* makeClefRow(QWidget* dialog, int& clef, CRuleSpinBox*& spin, CMusicPicture*& picture) {
    // The row has no parent yet; it gets its owner when the caller adds it to a layout. The
    // painter and the spin's handler both keep a reference to clef, so it must live as long as the
    // widgets are in use, which is why the dialogs pass a member.
    auto* row = new QHBoxLayout;
    picture = new CMusicPicture(dialog, QSize(120, 72));
    picture->SetPainter([&clef](QPainter& p, const QRect& r) { DrawClefPicture(p, r, clef); });
    spin = new CRuleSpinBox(
        &ClefSpin::Step, [](int position) { return ClefSpin::Name(ClefSpin::CodeAt(position)); }, dialog);
    // The position is set before the handler is connected, so opening the dialog does not write to
    // the clef.
    spin->setValue(ClefSpin::PositionOf(clef));
    CMusicPicture* shown = picture;
    QObject::connect(spin, &QSpinBox::valueChanged, dialog, [&clef, shown](int position) {
        clef = ClefSpin::CodeAt(position);
        shown->repaint();
    });
    row->addWidget(picture);
    row->addWidget(spin);
    row->addStretch();
    return row;
}

}  // namespace

// The clef member is initialised before the body runs, as makeClefRow reads it for the starting
// position and then stores the two widgets in their members.
CClefDlg::CClefDlg(int clefCode, QWidget* parent) : CDialogWithHelp(kTemplateId, parent), m_clef(clefCode) {
    setWindowTitle(QStringLiteral("Clef"));
    auto* top = new QVBoxLayout(this);
    top->addLayout(makeClefRow(this, m_clef, m_spin, m_picture));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
}

namespace {

// Looks the measure up without creating it, so that opening the dialog does not change the track.
// Without a staff or a measure the answer is treble.
int clefOfStaffAt(KE::CTrack* staff, const KE::CLocation& at) {
    KE::CTrackMeasure* measure = staff ? staff->GetMeasure(int(at.m_measure), nullptr, KE::CreateMissing::No) : nullptr;
    return measure ? int(measure->GetClef()) : int(KE::kClefTreble);
}

}  // namespace

CSetClefInRangeDlg::CSetClefInRangeDlg(KE::CSong* song, KE::CTrack* staff, const KE::CLocation& from,
                                       const KE::CLocation& to, QWidget* parent)
    : CRangeDlg(kTemplateId, song, true, false, staff, nullptr, from, to, false, parent),
      m_clef(clefOfStaffAt(staff, from)) {
    setWindowTitle(QStringLiteral("Set Clef In Range"));
    SetMeasureLabels(QStringLiteral("From measure:"), QStringLiteral("To measure:"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Clef:"), this));
    row->addLayout(makeClefRow(this, m_clef, m_spin, m_picture));
    // The base class has already laid out the staff and measure controls, and the clef row is
    // added to the same body layout.
    BodyLayout()->addLayout(row);
}

}  // namespace CX
