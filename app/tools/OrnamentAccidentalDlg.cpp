/*
 * Shows an ornament's accidentals as radio buttons and reads the choice back into the same
 * structure. AddGroup builds a group for a side the ornament has, with button ids 0 to 5, and
 * IndexOfCode and CodeOfIndex translate between those ids and the accidental codes. Result starts
 * from the copy in m_start, so a side without a group comes back as it went in. Run writes to the
 * caller's structure on OK only.
 */
#include "app/tools/OrnamentAccidentalDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QVBoxLayout>

#include "scrivel/draw/MusicFont.h"
#include "scrivel/foundation/Accidental.h"

namespace CX {

namespace {

// Radio order: none, sharp, natural, flat, double sharp, double flat.
constexpr int kCodes[6] = {16, 1, 3, 4, 2, 5};
// Runs parallel to kCodes: one index gives both code and label, so the two arrays and the loops up
// to 6 must change together.
constexpr const char* kNames[6] = {"no accidental", "sharp", "natural", "flat", "double sharp", "double flat"};

// The accidental's glyph of the music font, fitted into a small picture.
QPixmap AccidentalPicture(int code, QSize size) {
    // Twice the pixels at a ratio of 2: a 20 by 24 picture holds 40 by 48 pixels but is still
    // painted in 20 by 24 coordinates.
    QPixmap pixmap(size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainterPath path;
    try {
        const auto font = KE::CMusicFont::Get();
        const QRawFont raw = font->Load(-200);
        path = raw.pathForGlyph(font->GlyphIndex(BYTE(KE::GetAccidentalGlyph(code))));
    } catch (...) {
        // Without the music font the radio button's text still names it.
    }
    const QRectF b = path.boundingRect();
    // The path stays empty if the font fails to load. Going on would divide by a zero width or
    // height below.
    if (b.isEmpty()) return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 1, size.width() - 2, size.height() - 2);
    // The smaller ratio fits both directions and keeps the proportions. A 9 by 22 outline in the
    // 18 by 22 box gets min(2, 1) = 1.
    const qreal scale = std::min(box.width() / b.width(), box.height() / b.height());
    // The calls act on the path in reverse order: its centre goes to the origin, it is scaled
    // there, then it moves to the middle of the box.
    p.translate(box.center());
    p.scale(scale, scale);
    p.translate(-b.center());
    p.fillPath(path, Qt::black);
    return pixmap;
}

QButtonGroup* AddGroup(QDialog* dialog, QVBoxLayout* layout, const QString& title, int code) {
    auto* box = new QGroupBox(title, dialog);
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(dialog);
    for (int i = 0; i < 6; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kNames[i]), box);
        group->addButton(radio, i);
        grid->addWidget(radio, i, 0);
        if (i > 0) {
            auto* picture = new QLabel(box);
            picture->setPixmap(AccidentalPicture(kCodes[i], QSize(20, 24)));
            grid->addWidget(picture, i, 1);
        }
    }
    // IndexOfCode gives 0 for an unknown code, so one button is checked from the start.
    if (QAbstractButton* chosen = group->button(COrnamentAccidentalDlg::IndexOfCode(code))) chosen->setChecked(true);
    layout->addWidget(box);
    return group;
}

int TemplateOf(const SOrnamentAccidentals& a) {
    if (a.aboveOnly) return 2039;
    if (a.belowOnly) return 2040;
    return 2038;
}

}  // namespace

int COrnamentAccidentalDlg::IndexOfCode(int code) {
    for (int i = 0; i < 6; ++i)
        if (kCodes[i] == code) return i;
    return 0;
}

// An id outside the table, such as the -1 QButtonGroup reports when nothing is checked, becomes
// 16, the code for no accidental.
int COrnamentAccidentalDlg::CodeOfIndex(int index) { return index >= 0 && index < 6 ? kCodes[index] : 16; }

COrnamentAccidentalDlg::COrnamentAccidentalDlg(const QString& title, const SOrnamentAccidentals& accidentals,
                                               QWidget* parent)
    : CDialogWithHelp(TemplateOf(accidentals), parent), m_start(accidentals) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    const bool both = !accidentals.aboveOnly && !accidentals.belowOnly;
    m_regenerate = new QCheckBox(both ? QStringLiteral("Change pitches according to new accidentals")
                                      : QStringLiteral("Change pitch according to new accidental"),
                                 this);
    // The box starts checked whatever accidentals.regenerate holds on entry.
    m_regenerate->setChecked(true);
    layout->addWidget(m_regenerate);
    if (!accidentals.belowOnly)
        m_above = AddGroup(this, layout, QStringLiteral("Accidental Above Ornament"), accidentals.above);
    if (!accidentals.aboveOnly)
        m_below = AddGroup(this, layout, QStringLiteral("Accidental Below Ornament"), accidentals.below);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

SOrnamentAccidentals COrnamentAccidentalDlg::Result() const {
    SOrnamentAccidentals out = m_start;
    if (m_above) out.above = CodeOfIndex(m_above->checkedId());
    if (m_below) out.below = CodeOfIndex(m_below->checkedId());
    out.regenerate = m_regenerate->isChecked();
    return out;
}

bool COrnamentAccidentalDlg::Run(const QString& title, SOrnamentAccidentals& accidentals) {
    COrnamentAccidentalDlg dialog(title, accidentals);
    if (dialog.exec() != QDialog::Accepted) return false;
    accidentals = dialog.Result();
    return true;
}

}  // namespace CX
