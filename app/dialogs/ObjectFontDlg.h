#pragma once
// "Select Font": the font of one kind of score text (free text, page text,
// rehearsal marks ...) as the text tools' "Font properties..." edits it.
// Each of face, size and boldness may be left to the kind's default, and
// the user may take the kind's default font as a whole; the dialog itself
// changes nothing in the song.
#include <QString>

#include "app/shell/DialogWithHelp.h"
#include "scrivel/foundation/FontDescription.h"

class QCheckBox;
class QComboBox;

namespace KE {
class CPartFonts;
class CSongFontManager;
}  // namespace KE

namespace CX {

class CPointSizeComboBox;

class CObjectFontDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1796;
    static constexpr int kMinSize = 20;
    static constexpr int kMaxSize = 640;

    // `description` is edited in place (read at start, written on OK); the
    // part gives the kind's font and the fallback font.
    CObjectFontDlg(KE::CSongFontManager& fonts, KE::CPartFonts* part, KE::CFontDescription& description, int purpose,
                   const QString& caption, QWidget* parent = nullptr);

    // After OK: the user chose the kind's default font.
    bool UsePurposeFont() const { return m_usePurposeValue; }

    QCheckBox* UsePurposeBox() const { return m_usePurpose; }
    QCheckBox* DefaultFaceBox() const { return m_defaultFace; }
    QCheckBox* DefaultSizeBox() const { return m_defaultSize; }
    QCheckBox* DefaultBoldBox() const { return m_defaultBold; }
    QCheckBox* BoldBox() const { return m_bold; }
    QCheckBox* ItalicBox() const { return m_italic; }
    QComboBox* FaceBox() const { return m_face; }
    CPointSizeComboBox* SizeBox() const { return m_size; }

    void accept() override;

private:
    // The controls into the description; false (with the message shown
    // when asked) when the size cannot be read.
    bool ApplyControls(KE::CFontDescription& target, bool showMessage);
    // Sets the "use the kind's font" box from the description.
    void Compare();
    void FillFrom(const KE::CFontDescription& font);
    void SelectFace(const QString& face);
    QString FallbackFace() const;
    int FallbackSize() const;

    KE::CFontDescription& m_description;
    KE::CFontDescription m_purposeFont;
    KE::CFontDescription m_fallback;
    bool m_usePurposeValue = false;
    bool m_filling = false;

    QCheckBox* m_usePurpose = nullptr;
    QCheckBox* m_defaultFace = nullptr;
    QCheckBox* m_defaultSize = nullptr;
    QCheckBox* m_defaultBold = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QComboBox* m_face = nullptr;
    CPointSizeComboBox* m_size = nullptr;
};

}  // namespace CX
