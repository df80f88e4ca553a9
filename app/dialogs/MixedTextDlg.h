#pragma once
// "Enter Mix of Ordinay Text and Symbols": a free text whose music symbols
// are written as a backslash and three digits, with a live rendering.
#include <QString>

#include <functional>

#include "app/shell/DialogWithHelp.h"
#include "scrivel/foundation/FontDescription.h"

class QComboBox;
class QPlainTextEdit;
class QVBoxLayout;

namespace KE {
class CPartFonts;
class CSongFontManager;
}  // namespace KE

namespace CX {

class CMixedTextDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2013;
    static constexpr int kMaxZoom = 96;

    // The fonts may be null (no rendering then); the part's dialog-letter
    // font draws the rendering.
    CMixedTextDlg(const QString& text, KE::CSongFontManager* fonts, KE::CPartFonts* part,
                  const KE::CFontDescription& font, QWidget* parent = nullptr);

    // The symbol grid comes from the symbol tool's side: it is given the
    // dialog and the category combo and calls InsertSymbol on a click.
    using CGridFactory = std::function<QWidget*(CMixedTextDlg& dialog, QComboBox* categories)>;
    static CGridFactory& SymbolGridFactory();

    // "\065" for 65, after the end of the selection (which stays); the caret
    // goes after it.
    void InsertSymbol(int code);
    static QString SymbolEscape(int code);
    // The rendering's zoom for a text height (device pixels at zoom 64) in a
    // box of that height.
    static int RenderZoom(int boxHeight, int textHeight);

    QString Text() const { return m_text; }
    const KE::CFontDescription& Font() const { return m_font; }
    QPlainTextEdit* TextEdit() const { return m_edit; }
    QComboBox* CategoryBox() const { return m_categories; }
    QWidget* Rendering() const { return m_rendering; }
    // The zoom of the last rendering.
    int LastZoom() const { return m_lastZoom; }
    void PaintRendering(QWidget* target);

private:
    QString m_text;
    KE::CSongFontManager* m_fonts;
    KE::CPartFonts* m_part;
    KE::CFontDescription m_font;
    int m_lastZoom = 64;
    QPlainTextEdit* m_edit = nullptr;
    QComboBox* m_categories = nullptr;
    QWidget* m_rendering = nullptr;
};

}  // namespace CX
