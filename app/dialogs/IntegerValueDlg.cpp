/*
 * Asks for one whole number within limits; the measure, page, zoom and ruler dialogs differ just
 * in the field description they hand to the shared base class. The value starts as the field's own
 * and is read again from the edit line on OK. A field that names a setting also gets a button that
 * stores the number as the program default.
 */
#include "app/dialogs/IntegerValueDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/RangeDlgBase.h"

namespace CX {

CIntegerValueDlg::CIntegerValueDlg(int templateId, const SField& field, CAppSettings* settings, QWidget* parent)
    : CDialogWithHelp(templateId, parent), m_field(field), m_settings(settings), m_value(field.value) {
    setWindowTitle(field.caption);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    row->addWidget(new QLabel(field.label, this));
    m_edit = new QLineEdit(QString::number(field.value), this);
    row->addWidget(m_edit);
    if (!field.note.isEmpty()) {
        auto* note = new QLabel(field.note, this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    QDialogButtonBox* buttons = AddDialogButtons(this, layout);
    if (field.defaultSetting) {
        m_saveDefault = buttons->addButton(QStringLiteral("Save As Default"), QDialogButtonBox::ActionRole);
        // Without a settings object the button is shown but disabled.
        m_saveDefault->setEnabled(settings != nullptr);
        connect(m_saveDefault, &QPushButton::clicked, this, &CIntegerValueDlg::SaveAsDefault);
    }
    // The number starts selected, so typing replaces it at once.
    m_edit->selectAll();
    m_edit->setFocus();
}

void CIntegerValueDlg::accept() {
    // When the number is not accepted, the dialog stays open for another try.
    if (!ReadIntegerField(m_edit, m_value, m_field.minimum, m_field.maximum, true, this)) return;
    CDialogWithHelp::accept();
}

void CIntegerValueDlg::SaveAsDefault() {
    // Read into a local so that m_value changes on OK alone: a default can be saved and the dialog
    // then cancelled.
    int value = 0;
    if (!m_settings || !m_field.defaultSetting ||
        !ReadIntegerField(m_edit, value, m_field.minimum, m_field.maximum, true, this))
        return;
    m_settings->Set(*m_field.defaultSetting, value);
}

// The field is filled by position, so firstNumber stands twice: as the starting value and as the
// minimum. std::max keeps the range from turning upside down: first 5 and last 3 allow just 5. The
// empty setting leaves out the default button.
CGoToMeasureDlg::CGoToMeasureDlg(int firstNumber, int lastNumber, QWidget* parent)
    : CIntegerValueDlg(kTemplateId,
                       {QStringLiteral("Go to Measure"),
                        QStringLiteral("Measure Number:"),
                        {},
                        firstNumber,
                        firstNumber,
                        std::max(firstNumber, lastNumber),
                        std::nullopt},
                       nullptr, parent),
      m_first(firstNumber) {}

CGoToPageDlg::CGoToPageDlg(int firstNumber, int lastNumber, QWidget* parent)
    : CIntegerValueDlg(kTemplateId,
                       {QStringLiteral("Go to Page"),
                        QStringLiteral("Page Number:"),
                        {},
                        firstNumber,
                        firstNumber,
                        std::max(firstNumber, lastNumber),
                        std::nullopt},
                       nullptr, parent),
      m_first(firstNumber) {}

// Opens on the given percentage even if it lies outside 10 to 1000; the limits are applied when
// the number is read.
CZoomDlg::CZoomDlg(int percent, CAppSettings* settings, QWidget* parent)
    : CIntegerValueDlg(
          kTemplateId,
          {QStringLiteral("Zoom"), QStringLiteral("Zoom Percentage:"), {}, percent, 10, 1000, ESetting::ZoomPercentage},
          settings, parent) {}

// Here 0 is a valid entry, and the note tells the user where the ruler's interval is set instead.
CStretchRulerDlg::CStretchRulerDlg(int pixels, CAppSettings* settings, QWidget* parent)
    : CIntegerValueDlg(kTemplateId,
                       {QStringLiteral("Stretch Ruler"), QStringLiteral("Minimum pixels per ruler mark: "),
                        QStringLiteral("The ruler's interval is changed from the ruler palette."), pixels, 0, 20,
                        ESetting::MinPixelsPerRulerMark},
                       settings, parent) {}

}  // namespace CX
