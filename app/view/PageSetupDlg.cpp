/*
 * Lets the user edit a copy of the page options and hands them back once OK has checked them.
 * Lengths are whole numbers in one of two units, and m_shownUnit says which one the box texts are
 * in, so a text may be read only together with it. showValues copies m_options into the controls,
 * and Validate goes the other way: it reads the controls into a local copy, fits the margins to
 * the paper, may ask about the parts, and only then stores the result. The default buttons
 * exchange the same values with the application settings.
 */
#include "app/view/PageSetupDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

#include "app/shell/AppSettings.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "scrivel/layout/PageDrawing.h"

namespace CX {

namespace {

// The paper codes the dialog offers (Windows codes, as songs store them).
constexpr int kPaperCodes[] = {1, 5, 9, 11, 8, 7, 3, 4, 13, 6};

// Margins the stand-in PDF printer cannot go below: none, but a page with no
// margin at all is rarely meant, so fall back to a quarter inch.
int minimumMargin(int unit) { return unit == 1 ? 250 : 635; }

// Maps a box number to its member, so that reading and showing can loop over the boxes. Any number
// not named here, kGutter included, gives the gutter.
std::int16_t* field(KE::CPageOptions& o, int box) {
    switch (box) {
    case CPageSetupDlg::kLeft:
        return &o.LeftMargin;
    case CPageSetupDlg::kTop:
        return &o.TopMargin;
    case CPageSetupDlg::kRight:
        return &o.RightMargin;
    case CPageSetupDlg::kBottom:
        return &o.BottomMargin;
    case CPageSetupDlg::kFirstTop:
        return &o.FirstPageTopMargin;
    default:
        return &o.Gutter;
    }
}

}  // namespace

// In inches 1250 gives "1.25", 1500 goes from "1.50" to "1.5", and 2000 goes from "2.00" through
// "2." to "2". In millimetres 1270 gives "12.7".
QString CPageSetupDlg::FormatValue(int value, int unit) {
    QString text = unit == 1 ? QString::asprintf("%1.2f", value / 1000.0) : QString::asprintf("%1.1f", value / 100.0);
    if (text.contains('.')) {
        while (text.endsWith('0')) text.chop(1);
        // Looked at only after the zeros are gone, since the point is last only then.
        if (text.endsWith('.')) text.chop(1);
    }
    return text;
}

std::int16_t CPageSetupDlg::ReadValue(const QString& input, int unit) {
    QString text = input.trimmed();
    // Done before the trailing unit is cut off: "1,5 in" becomes "1.5 in", then "1.5", and is
    // returned as 1500. Both steps let a decimal comma and a typed unit through.
    text.replace(',', '.');
    while (!text.isEmpty() && !text.back().isDigit() && text.back() != '.') text.chop(1);
    // An empty box, or one holding only letters, counts as 0.
    if (text.isEmpty()) return 0;
    // In inches a typed 1.256 is shown as 1.26 and therefore read as 1260, not 1256.
    const double read = std::strtod(text.toLatin1().constData(), nullptr);
    // Rounded as the box shows it, so what is read is what was seen.
    const double shown = std::strtod(
        (unit == 1 ? QString::asprintf("%1.2f", read) : QString::asprintf("%1.1f", read)).toLatin1().constData(),
        nullptr);
    // lround rather than a plain cast, because a product that lands just under a whole number
    // would otherwise lose one unit.
    return std::int16_t(std::lround(shown * (unit == 1 ? 1000.0 : 100.0)));
}

// The order of the checks matters: the gutter is cut first because the width check adds it in, and
// the first page's margin comes last because it is compared with the final top margin.
void CPageSetupDlg::ValidateMargins(KE::CPageOptions& o, int paperWidth, int paperHeight, int minimum) {
    if (o.Gutter > paperWidth / 2) o.Gutter = std::int16_t(paperWidth / 2);
    // Left, gutter and right may take nine tenths of the width. On paper 8500 wide the limit is
    // 7650, so 4000 + 500 + 3500 resets left and right to the minimum, while the gutter stays.
    if (o.LeftMargin + o.Gutter + o.RightMargin > paperWidth - paperWidth / 10)
        o.LeftMargin = o.RightMargin = std::int16_t(minimum);
    // The same limit for the height: on 11000 the two margins may add up to 9900.
    if (o.TopMargin + o.BottomMargin > paperHeight - paperHeight / 10)
        o.TopMargin = o.BottomMargin = std::int16_t(minimum);
    // The first page may start lower than the others but not higher: 500 with a top margin of 1000
    // becomes 1000.
    if (o.FirstPageTopMargin < o.TopMargin) o.FirstPageTopMargin = o.TopMargin;
}

// Works on its own copy of the options, so the caller sees changes only by reading Options()
// afterwards. Any margin unit other than 1 is shown as millimetres.
CPageSetupDlg::CPageSetupDlg(const KE::CPageOptions& options, int firstPageNumber, bool applyToAll, int partCount,
                             QWidget* parent)
    : QDialog(parent),
      m_options(options),
      m_firstPageNumber(firstPageNumber),
      m_applyAllAtOpen(applyToAll),
      m_applyAll(applyToAll),
      m_partCount(partCount),
      m_shownUnit(options.MarginUnits == 1 ? 1 : 0) {
    setWindowTitle(tr("Page Setup"));
    auto* layout = new QVBoxLayout(this);
    auto* paperBox = new QGroupBox(tr("Paper"), this);
    auto* paperForm = new QFormLayout(paperBox);
    m_paper = new QComboBox(paperBox);
    // Each item carries its paper code as data; showValues finds papers by it and Validate reads
    // it back.
    for (int code : kPaperCodes) m_paper->addItem(CPrinterPageSetupMgr::PageSizeOfPaperCode(code).name(), code);
    paperForm->addRow(tr("Size:"), m_paper);
    auto* orientation = new QHBoxLayout;
    m_portrait = new QRadioButton(tr("Portrait"), paperBox);
    m_landscape = new QRadioButton(tr("Landscape"), paperBox);
    orientation->addWidget(m_portrait);
    orientation->addWidget(m_landscape);
    paperForm->addRow(tr("Orientation:"), orientation);
    layout->addWidget(paperBox);

    auto* marginBox = new QGroupBox(tr("Margins"), this);
    auto* marginForm = new QFormLayout(marginBox);
    m_units = new QComboBox(marginBox);
    // The item data are the unit codes used throughout, 1 and 0, not positions in the list.
    m_units->addItem(tr("Inches"), 1);
    m_units->addItem(tr("Millimeters"), 0);
    marginForm->addRow(tr("Units:"), m_units);
    // Must follow the order of EBox, since the loop uses one index for both the label and the box.
    const char* labels[kBoxCount] = {"Left:", "Top:", "Right:", "Bottom:", "First page top:", "Gutter:"};
    for (int i = 0; i < kBoxCount; ++i) {
        m_boxes[i] = new QLineEdit(marginBox);
        marginForm->addRow(tr(labels[i]), m_boxes[i]);
        // Leaving a box shows what was read.
        connect(m_boxes[i], &QLineEdit::editingFinished, this, [this, i] {
            // m_shownUnit is looked up when the box is left, so the text is read in the unit shown
            // at that moment.
            m_boxes[i]->setText(FormatValue(ReadValue(m_boxes[i]->text(), m_shownUnit), m_shownUnit));
        });
    }
    m_oddLeft = new QCheckBox(tr("Odd-numbered pages on left"), marginBox);
    marginForm->addRow(m_oddLeft);
    layout->addWidget(marginBox);

    auto* partBox = new QGroupBox(tr("Apply to"), this);
    auto* partLayout = new QVBoxLayout(partBox);
    m_allParts = new QRadioButton(tr("Apply to all part arrangements"), partBox);
    m_thisPart = new QRadioButton(tr("Apply to the current part arrangement only"), partBox);
    partLayout->addWidget(m_allParts);
    partLayout->addWidget(m_thisPart);
    layout->addWidget(partBox);

    auto* pageRow = new QFormLayout;
    m_firstPage = new QSpinBox(this);
    m_firstPage->setRange(-9999, 9999);
    pageRow->addRow(tr("First page number:"), m_firstPage);
    layout->addLayout(pageRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The action role keeps these two buttons from closing the dialog.
    QPushButton* saveDefault = buttons->addButton(tr("Save As Default"), QDialogButtonBox::ActionRole);
    QPushButton* restore = buttons->addButton(tr("Restore Default"), QDialogButtonBox::ActionRole);
    connect(saveDefault, &QPushButton::clicked, this, [this] { saveAsDefault(); });
    connect(restore, &QPushButton::clicked, this, [this] { restoreDefault(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CPageSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    (applyToAll ? m_allParts : m_thisPart)->setChecked(true);
    m_firstPage->setValue(firstPageNumber);
    showValues();
    connect(m_units, &QComboBox::currentIndexChanged, this, [this](int index) { onUnitsChanged(index); });
}

void CPageSetupDlg::showValues() {
    int index = m_paper->findData(int(m_options.DevModePaperSize));
    if (index < 0) {
        // A paper the list does not offer is added at the end, so that opening the dialog and
        // pressing OK keeps the song's own size.
        m_paper->addItem(CPrinterPageSetupMgr::PageSizeOfPaperCode(int(m_options.DevModePaperSize)).name(),
                         int(m_options.DevModePaperSize));
        index = m_paper->count() - 1;
    }
    m_paper->setCurrentIndex(index);
    (m_options.PortraitOrientation ? m_portrait : m_landscape)->setChecked(true);
    // Only this copy is converted; m_options keeps its stored unit and values.
    KE::CPageOptions shown = m_options;
    if (shown.MarginUnits != m_shownUnit) shown.ConvertUnits(m_shownUnit);
    {
        // Keeps onUnitsChanged out of a change the dialog makes itself, as the boxes are filled
        // with converted values just below.
        const QSignalBlocker block(m_units);
        m_units->setCurrentIndex(m_units->findData(m_shownUnit));
    }
    for (int i = 0; i < kBoxCount; ++i) m_boxes[i]->setText(FormatValue(*field(shown, i), m_shownUnit));
    m_oddLeft->setChecked(m_options.OddNumberPagesOnLeft != 0);
}

// Rewrites each box in the new unit, starting from its text: "1" in inches is read as 1000,
// becomes 2540 and is shown as "25.4". m_options is not touched.
void CPageSetupDlg::onUnitsChanged(int index) {
    const int unit = m_units->itemData(index).toInt();
    if (unit == m_shownUnit) return;
    for (QLineEdit* box : m_boxes)
        box->setText(FormatValue(int(KE::ConvertLength(m_shownUnit, ReadValue(box->text(), m_shownUnit), unit)), unit));
    // Set only after the loop, which still needs the old unit to read the texts.
    m_shownUnit = unit;
}

// Collects everything in o, so that cancelling the question leaves m_options, the part choice and
// the page number as they were.
bool CPageSetupDlg::Validate() {
    KE::CPageOptions o = m_options;
    // Must match the unit the boxes are read in below, or the stored numbers would be taken for
    // another length.
    o.MarginUnits = m_shownUnit;
    o.DevModePaperSize = m_paper->currentData().toInt();
    o.PortraitOrientation = m_portrait->isChecked() ? 1 : 0;
    o.OddNumberPagesOnLeft = m_oddLeft->isChecked() ? 1 : 0;
    for (int i = 0; i < kBoxCount; ++i) *field(o, i) = ReadValue(m_boxes[i]->text(), m_shownUnit);
    double w = 0, h = 0;
    KE::GetPaperInches(o, w, h);
    // Brings the paper's inches to the margins' unit: 8.5 inches is 8500 thousandths of an inch or
    // 21590 hundredths of a millimetre.
    const double scale = m_shownUnit == 1 ? 1000.0 : 2540.0;
    ValidateMargins(o, int(w * scale), int(h * scale), minimumMargin(m_shownUnit));

    bool all = m_allParts->isChecked();
    // Asked only when the dialog opened with all parts chosen, the user has switched to one part,
    // and there is more than one. No turns the choice back to all parts, Yes keeps it.
    if (m_applyAllAtOpen && !all && m_partCount > 1) {
        const EPromptAnswer answer = CPromptService::Current().Ask(
            QStringLiteral("The song has more than one part, but you have chosen to apply\n"
                           "this new page setup to only the currently viewed part.\n"
                           "Is this your intention?\n\n"
                           "Click 'Yes' do apply the new page setup to only the currently viewed part.\n"
                           "Click 'No' to apply the new page setup to all parts."),
            EPromptButtons::YesNoCancel, EPromptIcon::Question, this);
        if (answer == EPromptAnswer::Cancel) return false;
        if (answer == EPromptAnswer::No) all = true;
    }
    m_options = o;
    m_applyAll = all;
    // The spin box goes down to -9999, but zero and below are stored as 1.
    m_firstPageNumber = m_firstPage->value() <= 0 ? 1 : m_firstPage->value();
    // Shows the margins as they were fitted, which may differ from what was typed.
    showValues();
    return true;
}

void CPageSetupDlg::accept() {
    if (Validate()) QDialog::accept();
}

// Reads the controls rather than m_options, which does not hold the user's edits until Validate
// has run. The lengths are saved together with the unit they are in.
void CPageSetupDlg::saveAsDefault() {
    CQVApp* app = GetQVApp();
    CAppSettings* settings = app ? app->GetSettings() : nullptr;
    if (!settings) return;
    SPageSetupDefaults d;
    d.portrait = m_portrait->isChecked() ? 1 : 0;
    d.paperSize = m_paper->currentData().toInt();
    d.unit = m_shownUnit;
    d.leftMargin = ReadValue(m_boxes[kLeft]->text(), m_shownUnit);
    d.topMargin = ReadValue(m_boxes[kTop]->text(), m_shownUnit);
    d.rightMargin = ReadValue(m_boxes[kRight]->text(), m_shownUnit);
    d.bottomMargin = ReadValue(m_boxes[kBottom]->text(), m_shownUnit);
    d.firstPageTopMargin = ReadValue(m_boxes[kFirstTop]->text(), m_shownUnit);
    d.gutter = ReadValue(m_boxes[kGutter]->text(), m_shownUnit);
    d.oddPagesOnLeft = m_oddLeft->isChecked() ? 1 : 0;
    settings->SetPageSetupOptions(d);
}

void CPageSetupDlg::restoreDefault() {
    CQVApp* app = GetQVApp();
    CAppSettings* settings = app ? app->GetSettings() : nullptr;
    if (!settings) return;
    // Replaces what was typed, because showValues refills the boxes from m_options. The first page
    // number and the part choice stay as they are.
    settings->ApplyPageSetupDefaults(m_options);
    showValues();
}

}  // namespace CX
