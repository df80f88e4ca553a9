/*
 * Builds a one-line editor for a chord name, with a live preview and a table of buttons for
 * special symbols. A change of the text is copied to m_text and repaints the preview, which draws
 * the edit's text through DrawChordText. The symbol buttons go through Insert and so take the same
 * path as typing.
 */
#include "app/dialogs/ChordNameTextDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/ChordPictures.h"
#include "app/dialogs/DialogFields.h"
#include "app/dialogs/MusicPicture.h"

namespace CX {

CChordNameTextDlg::CChordNameTextDlg(const QString& text, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_edit(new QLineEdit(text, this)), m_text(text) {
    setWindowTitle(QStringLiteral("Chord Name"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter chord name text:"), this));
    layout->addWidget(m_edit);
    layout->addWidget(new QLabel(QStringLiteral("Chord name will be displayed as:"), this));
    m_preview = new CMusicPicture(this, QSize(240, 64));
    // Reads the edit at paint time, so a text change needs no more than update(). The margin of 4
    // pixels a side turns a 240 by 64 rectangle into 232 by 56.
    m_preview->SetPainter([this](QPainter& painter, const QRect& rect) {
        DrawChordText(painter, rect.adjusted(4, 4, -4, -4), m_edit->text(), 0.75);
    });
    layout->addWidget(m_preview);

    auto* frame = new QGroupBox(QStringLiteral("Special Chord Symbols"), this);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(QStringLiteral("Click button"), frame), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("or type text ..."), frame), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral(".. for symbol:"), frame), 0, 2);
    struct SSymbol {
        const char* button;
        const char* inserts;
        const char* label;
    };
    // The caption and the inserted text can differ: "0/" inserts "o/", the pair that
    // ChordTextToSymbols turns into one sign.
    const SSymbol symbols[] = {
        {"b", "b", "flat"}, {"#", "#", "sharp"}, {"0", "o", "diminished"}, {"0/", "o/", "half diminished"}};
    int row = 1;
    for (const SSymbol& s : symbols) {
        auto* button = new QPushButton(QString::fromLatin1(s.button), frame);
        // Push buttons in a dialog are auto-default, and Enter could then press a symbol button
        // instead of OK.
        button->setAutoDefault(false);
        const QString inserts = QString::fromLatin1(s.inserts);
        connect(button, &QPushButton::clicked, this, [this, inserts] { Insert(inserts); });
        grid->addWidget(button, row, 0);
        grid->addWidget(new QLabel(QStringLiteral("\"%1\"").arg(inserts), frame), row, 1);
        auto* glyph = new CMusicPicture(frame, QSize(28, 28));
        glyph->setFrameShape(QFrame::NoFrame);
        glyph->SetPainter([inserts](QPainter& painter, const QRect& rect) { DrawChordText(painter, rect, inserts); });
        grid->addWidget(glyph, row, 2);
        grid->addWidget(new QLabel(QString::fromLatin1(s.label), frame), row, 3);
        ++row;
    }
    layout->addWidget(frame);
    AddDialogButtons(this, layout);
    // The starting text is set before this connection exists, which is why the constructor
    // initialises m_text itself.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& now) {
        m_text = now;
        m_preview->update();
    });
}

void CChordNameTextDlg::Insert(const QString& text) {
    m_edit->insert(text);
    // The click may have moved the focus to the button; giving it back lets typing go on after the
    // symbol.
    m_edit->setFocus();
}

void CChordNameTextDlg::accept() {
    m_text = m_edit->text();
    CDialogWithHelp::accept();
}

}  // namespace CX
