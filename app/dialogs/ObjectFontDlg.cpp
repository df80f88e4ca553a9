/*
 * Lets the user compose a font from face, size, bold and italic controls, or take the default font
 * of the text's kind as a whole. The controls are filled from the caller's description, and user
 * changes lead to Compare(), which builds a trial font from them and ticks the "use the default"
 * box when it equals the kind's font. Only accept() writes the description. m_filling is raised
 * while code sets the face or size, so that their change handlers do not mistake this for a user's
 * choice.
 */
#include "app/dialogs/ObjectFontDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/shell/PointSizeComboBox.h"
#include "app/shell/PromptService.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/foundation/SongFontManager.h"

namespace CX {

namespace {

// Whole points for the list; the item data and the font descriptions count tenths, so 12 is stored
// as 120. The limits kMinSize and kMaxSize are therefore 2 and 64 points.
constexpr int kObjectFontSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 36, 40, 48};

}  // namespace

// The description is kept by reference and must outlive the dialog, while the kind's font and the
// fallback font are held as copies.
CObjectFontDlg::CObjectFontDlg(KE::CSongFontManager& fonts, KE::CPartFonts* part, KE::CFontDescription& description,
                               int purpose, const QString& caption, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent),
      m_description(description),
      m_purposeFont(fonts.GetPurposeFontDescription(part, purpose)),
      m_fallback(fonts.GetDefaultFontDescription(part)) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_usePurpose = new QCheckBox(QStringLiteral("Use the font that is the default for (type of text)"), this);
    layout->addWidget(m_usePurpose);

    auto* faceGroup = new QGroupBox(QStringLiteral("Font Type"), this);
    auto* faceLayout = new QVBoxLayout(faceGroup);
    m_face = new QComboBox(faceGroup);
    m_face->addItem(QStringLiteral("(default)"));
    // A family name that the list already holds in the same spelling is skipped.
    for (const QString& family : QFontDatabase::families())
        if (m_face->findText(family, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) m_face->addItem(family);
    m_defaultFace = new QCheckBox(QStringLiteral("Use default font type"), faceGroup);
    faceLayout->addWidget(m_face);
    faceLayout->addWidget(m_defaultFace);
    layout->addWidget(faceGroup);

    auto* sizeGroup = new QGroupBox(QStringLiteral("Point Size"), this);
    auto* sizeLayout = new QVBoxLayout(sizeGroup);
    m_size = new CPointSizeComboBox(sizeGroup);
    m_size->SetRange(kMinSize, kMaxSize);
    m_size->addItem(QStringLiteral("(default)"), 0);
    for (int s : kObjectFontSizes) m_size->addItem(QString::number(s), s * 10);
    m_defaultSize = new QCheckBox(QStringLiteral("Use default point size"), sizeGroup);
    sizeLayout->addWidget(m_size);
    sizeLayout->addWidget(m_defaultSize);
    layout->addWidget(sizeGroup);

    auto* boldGroup = new QGroupBox(QStringLiteral("Bold"), this);
    auto* boldLayout = new QVBoxLayout(boldGroup);
    m_defaultBold = new QCheckBox(QStringLiteral("Use default"), boldGroup);
    m_bold = new QCheckBox(QStringLiteral("Bold"), boldGroup);
    boldLayout->addWidget(m_defaultBold);
    boldLayout->addWidget(m_bold);
    layout->addWidget(boldGroup);
    m_italic = new QCheckBox(QStringLiteral("Italic"), this);
    layout->addWidget(m_italic);
    layout->addWidget(MakeButtonBox());

    // Filled before the signals are connected, so none of the handlers below runs during setup.
    FillFrom(m_description);
    Compare();
    m_size->SetCurrentSize(m_description.m_size > 0 ? int(m_description.m_size) : FallbackSize());
    // The music font's face is not the user's to change here.
    if (m_face->currentText().compare(QString::fromLatin1(KE::kMusicFontFace), Qt::CaseInsensitive) == 0) {
        m_face->setEnabled(false);
        m_defaultFace->setEnabled(false);
    }

    // clicked comes only from the user, not from setChecked(), so Compare() can set this box
    // without starting the handler. Unticking it changes no other control; accept() then takes the
    // controls as they stand.
    connect(m_usePurpose, &QCheckBox::clicked, this, [this](bool checked) {
        if (!checked) return;
        FillFrom(m_purposeFont);
        Compare();
    });
    connect(m_defaultFace, &QCheckBox::clicked, this, [this] {
        // A face name shorter than two characters counts as none, and the fallback font's face is
        // used.
        SelectFace(m_purposeFont.m_face.size() >= 2 ? QString::fromStdString(m_purposeFont.m_face) : FallbackFace());
        Compare();
    });
    connect(m_defaultSize, &QCheckBox::clicked, this, [this] {
        m_size->SetCurrentSize(m_purposeFont.m_size > 0 ? int(m_purposeFont.m_size) : FallbackSize());
        m_filling = true;
        m_size->ShowPointSize(0);
        m_filling = false;
        Compare();
    });
    connect(m_defaultBold, &QCheckBox::clicked, this, [this] {
        // When the kind's font itself inherits its weight, the real weight comes from the fallback
        // font.
        const KE::CFontDescription& from = m_purposeFont.m_inheritWeight ? m_fallback : m_purposeFont;
        // Weights from 600 up show as bold, so 700 ticks the box; ApplyControls writes 600 or 400
        // back.
        m_bold->setChecked(from.m_weight >= 600);
        Compare();
    });
    // An explicit choice of boldness ends the inheriting.
    connect(m_bold, &QCheckBox::clicked, this, [this] {
        m_defaultBold->setChecked(false);
        Compare();
    });
    connect(m_italic, &QCheckBox::clicked, this, [this] { Compare(); });
    // Unlike clicked, this signal also fires when code changes the selection, hence the m_filling
    // test here and in the size handler below.
    connect(m_face, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling) return;
        m_defaultFace->setChecked(false);
        Compare();
    });
    connect(m_size, &QComboBox::editTextChanged, this, [this] {
        if (m_filling) return;
        m_defaultSize->setChecked(false);
        Compare();
    });
    // A chosen size is read once the combo box shows its text.
    connect(m_size, &QComboBox::activated, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { Compare(); }, Qt::QueuedConnection);
    });
}

QString CObjectFontDlg::FallbackFace() const { return QString::fromStdString(m_fallback.m_face); }

// The last resort is 120, that is 12 points.
int CObjectFontDlg::FallbackSize() const { return m_fallback.m_size > 0 ? int(m_fallback.m_size) : 120; }

// Selects a face regardless of case. One that is not installed is appended to the list, so the
// font's own name is kept instead of being replaced; an empty name that matches nothing leaves the
// selection alone.
void CObjectFontDlg::SelectFace(const QString& face) {
    m_filling = true;
    const int index = m_face->findText(face, Qt::MatchFixedString);
    if (index >= 0)
        m_face->setCurrentIndex(index);
    else if (!face.isEmpty()) {
        m_face->addItem(face);
        m_face->setCurrentIndex(m_face->count() - 1);
    }
    // Lowers the flag even if the caller had raised it, which is why FillFrom raises it again
    // after the call.
    m_filling = false;
}

void CObjectFontDlg::FillFrom(const KE::CFontDescription& font) {
    m_filling = true;
    m_defaultFace->setChecked(font.m_inheritFace != 0);
    m_defaultSize->setChecked(font.m_inheritSize != 0);
    m_defaultBold->setChecked(font.m_inheritWeight != 0);
    // The first name of at least two characters wins: the font's own, then the kind's, then the
    // fallback's.
    QString face = QString::fromStdString(font.m_face);
    if (face.size() < 2) face = QString::fromStdString(m_purposeFont.m_face);
    if (face.size() < 2) face = FallbackFace();
    SelectFace(face);
    m_filling = true;
    // An inherited size, or one of 0 or less, is shown as the fallback size.
    m_size->SetCurrentSize(font.m_inheritSize || font.m_size <= 0 ? FallbackSize() : int(font.m_size));
    m_size->ShowPointSize(0);
    const KE::CFontDescription& weight = font.m_inheritWeight ? m_fallback : font;
    m_bold->setChecked(weight.m_weight >= 600);
    m_italic->setChecked(font.m_italic != 0);
    m_filling = false;
}

// The face is written before the size is parsed, so on failure the target already has the new face
// but its old size, weight and slant. Callers therefore pass a copy, not m_description.
bool CObjectFontDlg::ApplyControls(KE::CFontDescription& target, bool showMessage) {
    // An empty face name stands for the default; Compare() fills in the kind's face for it.
    target.SetFaceName(m_defaultFace->isChecked() ? std::string() : m_face->currentText().toStdString());
    int size = 0;
    QString message;
    if (!m_size->ParsePointSize(size, message)) {
        // Typing may pass through sizes not yet whole: only a check tells.
        if (showMessage) {
            CPromptService::Current().Ask(message, EPromptButtons::Ok, EPromptIcon::Warning);
            // The flag keeps the rewritten text from clearing the "default size" tick.
            m_filling = true;
            m_size->ShowPointSize(0);
            m_filling = false;
        }
        return false;
    }
    target.SetSize(size);
    target.SetWeight(m_bold->isChecked() ? 600 : 400);
    // Set after SetWeight, so the tick has the last word on inheriting.
    target.m_inheritWeight = m_defaultBold->isChecked() ? 1 : 0;
    target.m_italic = m_italic->isChecked() ? 1 : 0;
    return true;
}

void CObjectFontDlg::Compare() {
    // A copy: a size typed half-way never reaches the description.
    KE::CFontDescription probe = m_description;
    ApplyControls(probe, false);
    // Parts left to the default are replaced by the kind's own values before comparing. With
    // "default size" ticked and a kind's size of 120, the trial font gets 120 whatever the size
    // box shows.
    if (m_defaultSize->isChecked() || probe.m_inheritSize) probe.SetSize(m_purposeFont.m_size);
    if (probe.m_face.empty()) probe.SetFaceName(m_purposeFont.m_face);
    KE::CFontDescription purpose = m_purposeFont;
    m_usePurposeValue = probe.Equal(purpose);
    m_usePurpose->setChecked(m_usePurposeValue);
}

// The state of the box decides: ticked, the kind's font is taken whole; unticked, the controls are
// read. An unreadable size shows its message, returns the focus to the size box and leaves the
// dialog open with the description unchanged.
void CObjectFontDlg::accept() {
    m_usePurposeValue = m_usePurpose->isChecked();
    if (!m_usePurposeValue) {
        KE::CFontDescription chosen = m_description;
        if (!ApplyControls(chosen, true)) {
            m_size->setFocus();
            return;
        }
        // Size 0 records "use the default", replacing the number that was read from the box;
        // FillFrom shows such a size as the fallback.
        if (m_defaultSize->isChecked()) chosen.SetSize(0);
        m_description = chosen;
    } else {
        m_description = m_purposeFont;
    }
    CDialogWithHelp::accept();
}

}  // namespace CX
