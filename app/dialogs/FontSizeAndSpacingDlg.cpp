/*
 * Edits a font size and three spacing values as text and hands them back through getters, without
 * touching the song itself. OK and "Font Setup..." both go through finish, which has readFields
 * check the input, copies it into the members and closes with a result code. Saving and restoring
 * defaults work on the application settings and leave the dialog open. Gaps are divided by
 * kSpacingUnit on their way into the fields and multiplied by it on the way out.
 */
#include "app/dialogs/FontSizeAndSpacingDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/RangeDlgBase.h"
#include "app/shell/AppSettings.h"
#include "app/shell/PointSizeComboBox.h"
#include "scrivel/song/Song.h"

namespace CX {
namespace {

// The dialog shows gaps in quarter staff spaces; the part stores 1/64 staff space.
constexpr int kSpacingUnit = 16;
// These limits bound the horizontal spacing, in percent, whenever the fields are read.
constexpr int kMinStretchPercent = 25;
constexpr int kMaxStretchPercent = 300;
constexpr int kSpacingDlgSizes[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 36, 40, 48};

}  // namespace

CFontSizeAndSpacingDlg::CFontSizeAndSpacingDlg(KE::CSong& song, int fontSize, int stretch, int staffGap, int systemGap,
                                               int staffMax, int systemMax, CAppSettings* settings, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent),
      m_song(song),
      m_settings(settings),
      m_fontSize(fontSize),
      m_stretch(stretch),
      m_staffGap(staffGap),
      m_systemGap(systemGap),
      m_staffMax(staffMax),
      m_systemMax(systemMax) {
    setWindowTitle(QStringLiteral("Font Size and Spacing"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    m_sizeBox = new CPointSizeComboBox(this);
    // The range is in tenths of a point, so 2 to 64 points are accepted, while the list entries
    // below are whole points.
    m_sizeBox->SetRange(20, 640);
    for (int s : kSpacingDlgSizes) m_sizeBox->addItem(QString::number(s), s);
    m_sizeBox->SetCurrentSize(fontSize);
    m_sizeBox->ShowPointSize(fontSize);
    grid->addWidget(new QLabel(QStringLiteral("Global font size:"), this), 0, 0);
    grid->addWidget(m_sizeBox, 0, 1);
    m_scale = new QCheckBox(QStringLiteral("Scale other font sizes proportionally"), this);
    // The scaling choice stays hidden until the user types a size; the textEdited handler below
    // then shows it already ticked.
    m_scale->setEnabled(false);
    m_scale->setVisible(false);
    grid->addWidget(m_scale, 1, 0, 1, 3);
    m_stretchEdit = new QLineEdit(QString::number(stretch), this);
    grid->addWidget(new QLabel(QStringLiteral("Horizontal spacing:"), this), 2, 0);
    grid->addWidget(m_stretchEdit, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("percent of standard engraver's spacing"), this), 2, 2);
    // Shown in quarter spaces: a stored gap of 64 appears as 4, and 96 as 6.
    m_staffEdit = new QLineEdit(QString::number(staffGap / kSpacingUnit), this);
    grid->addWidget(new QLabel(QStringLiteral("Vertical spacing between staves:"), this), 3, 0);
    grid->addWidget(m_staffEdit, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("1/4 staff spaces (4 units is Cantrix's standard value)"), this), 3, 2);
    m_systemEdit = new QLineEdit(QString::number(systemGap / kSpacingUnit), this);
    grid->addWidget(new QLabel(QStringLiteral("Vertical spacing between systems:"), this), 4, 0);
    grid->addWidget(m_systemEdit, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("1/4 staff spaces (6 units is Cantrix's standard value)"), this), 4, 2);

    layout->addWidget(new QLabel(QStringLiteral("Apply to parts:"), this));
    m_parts = new QListWidget(this);
    m_parts->setSelectionMode(QAbstractItemView::MultiSelection);
    FillFontPartsList(m_parts, song);
    layout->addWidget(m_parts);
    auto* selectAll = new QPushButton(QStringLiteral("Select All Parts"), this);
    connect(selectAll, &QPushButton::clicked, m_parts, &QListWidget::selectAll);
    layout->addWidget(selectAll);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_fontSetup = buttons->addButton(QStringLiteral("Font Setup..."), QDialogButtonBox::ActionRole);
    m_saveDefault = buttons->addButton(QStringLiteral("Save As Default"), QDialogButtonBox::ActionRole);
    m_restoreDefault = buttons->addButton(QStringLiteral("Restore Default"), QDialogButtonBox::ActionRole);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    // Without settings there is nowhere to save to or restore from. Both methods check the pointer
    // again, as they are public and can be called directly.
    m_saveDefault->setEnabled(m_settings != nullptr);
    m_restoreDefault->setEnabled(m_settings != nullptr);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFontSizeAndSpacingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFontSizeAndSpacingDlg::reject);
    // Closes just as OK does, values stored and checked, but with a code that tells the caller
    // what to open next.
    connect(m_fontSetup, &QPushButton::clicked, this, [this] { finish(kFontSetupResult); });
    connect(m_saveDefault, &QPushButton::clicked, this, &CFontSizeAndSpacingDlg::SaveAsDefault);
    connect(m_restoreDefault, &QPushButton::clicked, this, &CFontSizeAndSpacingDlg::RestoreDefault);
    // textEdited reports typing only, not text set by code, so filling in the opening size does
    // not reveal the check box.
    connect(m_sizeBox->lineEdit(), &QLineEdit::textEdited, this, [this] {
        m_scale->setEnabled(true);
        m_scale->setVisible(true);
        m_scale->setChecked(true);
    });
}

// Stops at the first field refused, so a user with several bad entries hears of one at a time.
// Some outputs may already be set when it returns false; callers pass locals and drop them in that
// case.
bool CFontSizeAndSpacingDlg::readFields(int& size, int& stretch, int& staffUnits, int& systemUnits) {
    if (!ReadIntegerField(m_stretchEdit, stretch, kMinStretchPercent, kMaxStretchPercent, true, this)) return false;
    // The limit is converted to the field's unit as well: a maximum of 640 allows 0 to 40.
    if (!ReadIntegerField(m_staffEdit, staffUnits, 0, m_staffMax / kSpacingUnit, true, this)) return false;
    if (!ReadIntegerField(m_systemEdit, systemUnits, 0, m_systemMax / kSpacingUnit, true, this)) return false;
    QString message;
    if (!m_sizeBox->ParsePointSize(size, message)) {
        RefuseField(message, m_sizeBox, this);
        m_sizeBox->ShowPointSize(0);
        return false;
    }
    return true;
}

// Nothing is stored until each field has passed, so a refusal leaves the members unchanged and the
// dialog open.
void CFontSizeAndSpacingDlg::finish(int result) {
    int size = 0, stretch = 0, staff = 0, system = 0;
    if (!readFields(size, stretch, staff, system)) return;
    m_fontSize = size;
    m_stretch = stretch;
    // Back to stored units: 6 in the field becomes 96.
    m_staffGap = staff * kSpacingUnit;
    m_systemGap = system * kSpacingUnit;
    m_scaleOthers = m_scale->isChecked();
    m_chosen = ChosenFontParts(m_parts, m_song);
    done(result);
}

// Replaces the base behaviour so that OK cannot close the dialog past the field checks.
void CFontSizeAndSpacingDlg::accept() { finish(QDialog::Accepted); }

// Stores the fields as defaults for later use. The members and the chosen parts are not updated,
// so this neither applies the values nor closes the dialog.
void CFontSizeAndSpacingDlg::SaveAsDefault() {
    int size = 0, stretch = 0, staff = 0, system = 0;
    if (!m_settings || !readFields(size, stretch, staff, system)) return;
    // The stored default font is fetched first so that only its size changes and its other
    // attributes survive.
    KE::CFontDescription font = m_settings->GetDefaultFont(0);
    font.SetSize(size);
    m_settings->SetDefaultFont(0, font, true);
    m_settings->Set(ESetting::StretchPercentage, stretch);
    // The staff gap goes under the Min key and the system gap under the Max key, in stored units.
    // RestoreDefault reads the same pairs, so the two methods must change together.
    m_settings->Set(ESetting::MinVertSpacingBetweenStaves, staff * kSpacingUnit);
    m_settings->Set(ESetting::MaxVertSpacingBetweenStaves, system * kSpacingUnit);
}

// Fills the fields only; the values reach the getters once finish has read them.
void CFontSizeAndSpacingDlg::RestoreDefault() {
    if (!m_settings) return;
    m_sizeBox->SetCurrentSize(int(m_settings->GetDefaultFont(0).m_size));
    m_sizeBox->ShowPointSize(0);
    m_stretchEdit->setText(QString::number(m_settings->Get(ESetting::StretchPercentage)));
    m_staffEdit->setText(QString::number(m_settings->Get(ESetting::MinVertSpacingBetweenStaves) / kSpacingUnit));
    m_systemEdit->setText(QString::number(m_settings->Get(ESetting::MaxVertSpacingBetweenStaves) / kSpacingUnit));
}

}  // namespace CX
