/*
 * Edits the playback highlighting settings: three switches, three colours and how far ahead lyrics
 * light up. The constructor copies the settings into widgets and m_colors, and accept() writes
 * them back, so changes made in between are lost on Cancel. A click on a swatch calls PickColor(),
 * which asks through the replaceable chooseColor function, stores the answer and repaints the
 * swatch. Swatches hold no colour themselves but read the dialog's at each paint.
 */
#include "app/dialogs/ActiveHighlightingDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <vector>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/RangeDlgBase.h"
#include "app/dialogs/TickSpin.h"
#include "app/shell/AppSettings.h"
#include "scrivel/draw/SymbolPreview.h"

namespace CX {
namespace {

const std::vector<int> kAnticipationSteps = {480, 360, 240, 180, 120, 90, 60, 45, 30, 0};
// An index into the steps above, not a number of ticks: position 2 is 240.
constexpr int kAnticipationStart = 2;
constexpr int kSwatchNoteTicks = 240;

// The settings keep a colour as one integer with red in the lowest byte, so 255 is pure red.
// QColor packs its channels the other way round, hence the conversion channel by channel here and
// in settingOfColor().
QColor colorOfSetting(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
int settingOfColor(const QColor& c) { return int(RGB(BYTE(c.red()), BYTE(c.green()), BYTE(c.blue()))); }

// A sample of one colour: a note, the cursor's bar or a word.
class CHighlightSwatch : public QWidget {
public:
    // The index serves both as the key for the dialog's colour and as the choice of drawing. The
    // swatch keeps a reference to the dialog, so it must not outlive it.
    CHighlightSwatch(CActiveHighlightingDlg& dialog, int which, QWidget* parent)
        : QWidget(parent), m_dialog(dialog), m_which(which) {
        setFixedSize(48, 36);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const QColor color = m_dialog.Color(m_which);
        switch (m_which) {
        case CActiveHighlightingDlg::kNoteSwatch: {
            // The preview draws in the music's own colour: tint its shape.
            QImage note(size(), QImage::Format_ARGB32_Premultiplied);
            // The image must start fully transparent: the tinting below colours whatever has
            // opacity, and an unfilled image holds undefined pixels.
            note.fill(Qt::transparent);
            {
                // The inner block ends this painter before the image is drawn onto the widget.
                QPainter shape(&note);
                KE::CSymbolPreview::Draw(&shape, note.rect(), kSwatchNoteTicks);
                // SourceIn keeps the opacity already drawn and replaces the colour, so only the
                // note's shape is filled and a half-transparent edge stays half transparent.
                shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
                shape.fillRect(note.rect(), color);
            }
            painter.drawImage(0, 0, note);
            break;
        }
        case CActiveHighlightingDlg::kCursorSwatch:
            // A bar two pixels wide in the middle: at width 48 it starts at 23 and covers columns
            // 23 and 24.
            painter.fillRect(QRect(width() / 2 - 1, 0, 2, height()), color);
            break;
        default:
            painter.setPen(color);
            // The text rectangle spans the full height: at 36 pixels it is 24 plus 12. The word
            // thus rests on the bottom edge.
            painter.drawText(QRect(0, 0, width(), height() * 2 / 3 + height() / 3), Qt::AlignHCenter | Qt::AlignBottom,
                             QStringLiteral("word"));
            break;
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) m_dialog.PickColor(m_which);
    }

private:
    CActiveHighlightingDlg& m_dialog;
    int m_which;
};

}  // namespace

CActiveHighlightingDlg::CActiveHighlightingDlg(CAppSettings& settings, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_settings(settings) {
    setWindowTitle(QStringLiteral("Playback Highlighting Options"));
    m_colors[kNoteSwatch] = colorOfSetting(COLORREF(settings.Get(ESetting::PlaybackNoteColor)));
    m_colors[kCursorSwatch] = colorOfSetting(COLORREF(settings.Get(ESetting::PlaybackCursorColor)));
    m_colors[kLyricsSwatch] = colorOfSetting(COLORREF(settings.Get(ESetting::PlaybackLyricsColor)));
    // The default chooser. A cancelled colour dialog returns an invalid colour; the function then
    // answers false and leaves its argument alone.
    chooseColor = [this](QColor& color) {
        const QColor chosen = QColorDialog::getColor(color, this);
        if (!chosen.isValid()) return false;
        color = chosen;
        return true;
    };
    for (int i = 0; i < kSwatchCount; ++i) m_swatches[size_t(i)] = new CHighlightSwatch(*this, i, this);

    auto* layout = new QVBoxLayout(this);
    // Row 1 of the grid is left free between the check box and the colour. The grid is returned so
    // that the lyrics group can put its anticipation field there.
    auto group = [&](const QString& title, QCheckBox* box, QWidget* swatch) {
        auto* g = new QGroupBox(title, this);
        auto* grid = new QGridLayout(g);
        grid->addWidget(box, 0, 0, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("Color:"), g), 2, 0);
        grid->addWidget(swatch, 2, 1, Qt::AlignLeft);
        layout->addWidget(g);
        return grid;
    };
    m_notes = new QCheckBox(QStringLiteral("Highlight notes during playback"), this);
    m_cursor = new QCheckBox(QStringLiteral("Indicate beats during playback with vertical cursor"), this);
    m_lyrics = new QCheckBox(QStringLiteral("Highlight lyrics during playback"), this);
    m_notes->setChecked(settings.Get(ESetting::HighlightActiveNotes) != 0);
    m_cursor->setChecked(settings.Get(ESetting::ShowVerticalCursor) != 0);
    m_lyrics->setChecked(settings.Get(ESetting::HighlightLyrics) != 0);
    group(QStringLiteral("Notes"), m_notes, m_swatches[kNoteSwatch]);
    group(QStringLiteral("Playback Cursor"), m_cursor, m_swatches[kCursorSwatch]);
    QGridLayout* lyrics = group(QStringLiteral("Lyrics"), m_lyrics, m_swatches[kLyricsSwatch]);
    const int anticipation = settings.Get(ESetting::TickLyricsAnticipation);
    m_spin = new CTickSpin(kAnticipationSteps,
                           CTickSpin::PositionOf(kAnticipationSteps, anticipation, kAnticipationStart), this);
    m_spin->SetValue(anticipation);
    lyrics->addWidget(new QLabel(QStringLiteral("Highlight lyrics ahead of time by:"), this), 1, 0);
    lyrics->addWidget(m_spin, 1, 1);
    AddDialogButtons(this, layout);
}

int CActiveHighlightingDlg::Anticipation() const { return m_spin->Value(); }

void CActiveHighlightingDlg::PickColor(int swatch) {
    // Color() and m_colors do no range check of their own, so a bad index is stopped here, as is
    // an empty chooseColor, which would throw when called.
    if (swatch < 0 || swatch >= kSwatchCount || !chooseColor) return;
    // The chooser works on a copy, so a refused choice cannot alter the stored colour even if the
    // function changed its argument.
    QColor color = m_colors[size_t(swatch)];
    if (!chooseColor(color)) return;
    m_colors[size_t(swatch)] = color;
    // This only schedules a repaint; the swatch fetches the new colour when it paints, so the
    // colour must be stored first.
    m_swatches[size_t(swatch)]->update();
}

void CActiveHighlightingDlg::accept() {
    int anticipation = 0;
    // The only check comes before the first Set(). A refused number therefore leaves all the
    // settings as they were and the dialog open.
    if (!ReadIntegerField(m_spin->Edit(), anticipation, this)) return;
    m_settings.Set(ESetting::HighlightActiveNotes, m_notes->isChecked());
    m_settings.Set(ESetting::ShowVerticalCursor, m_cursor->isChecked());
    m_settings.Set(ESetting::HighlightLyrics, m_lyrics->isChecked());
    m_settings.Set(ESetting::TickLyricsAnticipation, anticipation);
    m_settings.Set(ESetting::PlaybackNoteColor, settingOfColor(m_colors[kNoteSwatch]));
    m_settings.Set(ESetting::PlaybackCursorColor, settingOfColor(m_colors[kCursorSwatch]));
    m_settings.Set(ESetting::PlaybackLyricsColor, settingOfColor(m_colors[kLyricsSwatch]));
    CDialogWithHelp::accept();
}

}  // namespace CX
