#pragma once
// A dialog of one integer within a range, with an optional "Save As Default"
// that keeps the value as a program setting; the go-to, zoom and ruler
// dialogs are made of it.
#include <optional>

#include "app/shell/AppSettings.h"
#include "app/shell/DialogWithHelp.h"

class QLineEdit;
class QPushButton;

namespace CX {

class CIntegerValueDlg : public CDialogWithHelp {
public:
    struct SField {
        QString caption;
        QString label;
        QString note;  // under the field; empty: none
        int value = 0;
        int minimum = 0;
        int maximum = 0;
        // The setting "Save As Default" writes; none: no such button.
        std::optional<ESetting> defaultSetting;
    };

    CIntegerValueDlg(int templateId, const SField& field, CAppSettings* settings, QWidget* parent = nullptr);

    int Value() const { return m_value; }
    QLineEdit* ValueEdit() const { return m_edit; }
    QPushButton* SaveDefaultButton() const { return m_saveDefault; }

    void accept() override;
    // Reads the field (range-checked) and stores it; the dialog stays open.
    void SaveAsDefault();

private:
    SField m_field;
    CAppSettings* m_settings;
    int m_value;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_saveDefault = nullptr;
};

// "Go to Measure": a measure number within the score's.
class CGoToMeasureDlg : public CIntegerValueDlg {
public:
    static constexpr int kTemplateId = 1606;
    CGoToMeasureDlg(int firstNumber, int lastNumber, QWidget* parent = nullptr);
    int MeasureIndex() const { return Value() - m_first; }

private:
    int m_first;
};

// "Go to Page": a page number within the score's.
class CGoToPageDlg : public CIntegerValueDlg {
public:
    static constexpr int kTemplateId = 304;
    CGoToPageDlg(int firstNumber, int lastNumber, QWidget* parent = nullptr);
    // Counted from 1 whatever the first page's number.
    int PageOrdinal() const { return Value() - m_first + 1; }

private:
    int m_first;
};

// "Zoom": the view's zoom percentage.
class CZoomDlg : public CIntegerValueDlg {
public:
    static constexpr int kTemplateId = 130;
    CZoomDlg(int percent, CAppSettings* settings, QWidget* parent = nullptr);
};

// "Stretch Ruler": the least number of pixels between the ruler's marks.
class CStretchRulerDlg : public CIntegerValueDlg {
public:
    static constexpr int kTemplateId = 2037;
    CStretchRulerDlg(int pixels, CAppSettings* settings, QWidget* parent = nullptr);
};

}  // namespace CX
