/*
 * Lets the user type text mixed with escaped music symbols and paints it live in the music font.
 * Each change in the edit field copies its text to m_text and repaints the rendering widget, which
 * hands painting back to PaintRendering. Symbols clicked in the grid arrive through InsertSymbol
 * and take the same path, since it changes the edit field. The grid itself comes from a factory
 * that has to be set before the dialog is constructed.
 */
#include "app/dialogs/MixedTextDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "app/dialogs/DialogFields.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/SongFontManager.h"

namespace CX {
namespace {

// Holds a plain reference to the dialog, which is sound because the widget is the dialog's child
// and is destroyed with it.
class CMixedTextRendering : public QWidget {
public:
    explicit CMixedTextRendering(CMixedTextDlg& dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog) {
        setMinimumSize(360, 60);
    }

protected:
    void paintEvent(QPaintEvent*) override { m_dialog.PaintRendering(this); }

private:
    CMixedTextDlg& m_dialog;
};

}  // namespace

// Shared by all dialogs and empty until someone assigns it; the constructor then leaves out the
// grid.
CMixedTextDlg::CGridFactory& CMixedTextDlg::SymbolGridFactory() {
    static CGridFactory factory;
    return factory;
}

// Pads with zeros to three digits, so 7 becomes "\007".
QString CMixedTextDlg::SymbolEscape(int code) { return QStringLiteral("\\%1").arg(code, 3, 10, QLatin1Char('0')); }

// Scales from zoom 64 so that the text fills the box, within 1 to kMaxZoom. A box of 60 and a text
// of 120 give 32; a text of 20 would give 192 and is held at 96. A text without height gets 64.
int CMixedTextDlg::RenderZoom(int boxHeight, int textHeight) {
    if (textHeight <= 0) return 64;
    return std::max(1, std::min(kMaxZoom, boxHeight * 64 / textHeight));
}

CMixedTextDlg::CMixedTextDlg(const QString& text, KE::CSongFontManager* fonts, KE::CPartFonts* part,
                             const KE::CFontDescription& font, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_text(text), m_fonts(fonts), m_part(part), m_font(font) {
    setWindowTitle(QStringLiteral("Enter Mix of Ordinay Text and Symbols"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter free text:"), this));
    m_edit = new QPlainTextEdit(text, this);
    m_edit->setMaximumHeight(90);
    layout->addWidget(m_edit);
    layout->addWidget(new QLabel(QStringLiteral("Displayed as:"), this));
    m_rendering = new CMixedTextRendering(*this, this);
    layout->addWidget(m_rendering);
    layout->addWidget(new QLabel(QStringLiteral("Symbol Category:"), this));
    m_categories = new QComboBox(this);
    layout->addWidget(m_categories);
    layout->addWidget(new QLabel(QStringLiteral("Add symbol by clicking entry listed below:"), this));
    if (SymbolGridFactory())
        if (QWidget* grid = SymbolGridFactory()(*this, m_categories)) layout->addWidget(grid);
    AddDialogButtons(this, layout);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        m_text = m_edit->toPlainText();
        m_rendering->update();
    });
}

void CMixedTextDlg::InsertSymbol(int code) {
    QTextCursor cursor = m_edit->textCursor();
    // Taken before the text is replaced, because setPlainText resets the cursor. With "ab" and the
    // caret after "a", code 65 gives "a\065b" and the caret goes to 1 + 4 = 5.
    const int at = cursor.selectionEnd();
    const QString escape = SymbolEscape(code);
    QString text = m_edit->toPlainText();
    text.insert(at, escape);
    m_edit->setPlainText(text);
    m_edit->setFocus();
    cursor = m_edit->textCursor();
    cursor.setPosition(at + int(escape.size()));
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
}

void CMixedTextDlg::PaintRendering(QWidget* target) {
    QPainter painter(target);
    painter.fillRect(target->rect(), Qt::white);
    if (!m_fonts) return;
    const std::string text = m_text.toStdString();
    try {
        const LONG font = m_fonts->GetGlobalFontIndex(m_part, KE::kFontSlotDialogLetters);
        KE::CScrivelDC::COptions options;
        // Measures the text at the options' initial zoom to learn its height, from which the
        // fitting zoom follows.
        KE::CScrivelDC measure(target->logicalDpiX(), target->logicalDpiY(), options);
        const KE::CScrivelDC::CMultilineExtent extent = measure.MeasureMultilineText(text, 0, 0, font,
                                                                                     measure.GetFontSize());
        // The measure gives an empty text a line's height; it has none to fit.
        m_lastZoom = RenderZoom(target->height(), text.empty() ? 0 : int(measure.LogToDevY(extent.rect.Height())));
        options.zoom = m_lastZoom;
        KE::CScrivelDC dc(&painter, options);
        // Measured again at the final zoom, because the offset that brings the text's top edge to
        // the top of the box depends on it.
        const KE::CScrivelDC::CMultilineExtent drawn = dc.MeasureMultilineText(text, 0, 0, font, dc.GetFontSize());
        dc.DrawMultilineText(0, -drawn.rect.top, text, font, dc.GetFontSize(), nullptr);
    } catch (const std::exception&) {
        // A text the music font cannot show stays unrendered; the edit keeps it.
    }
}

}  // namespace CX
