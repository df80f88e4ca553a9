#pragma once
// Page setup: paper, orientation, margins in inches or millimetres, a
// first-page top margin, a binding gutter, odd pages on the left and the
// first page number. Qt's own page setup has no gutter or unit choice.
#include <QDialog>

#include "scrivel/foundation/PageOptions.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace CX {

class CPageSetupDlg : public QDialog {
public:
    enum EBox { kLeft, kTop, kRight, kBottom, kFirstTop, kGutter, kBoxCount };

    CPageSetupDlg(const KE::CPageOptions& options, int firstPageNumber, bool applyToAll, int partCount,
                  QWidget* parent = nullptr);

    // A stored length as shown: unit 1 thousandths of an inch, 0 hundredths
    // of a millimetre.
    static QString FormatValue(int value, int unit);
    // A box's text read back ("1,5 in" in inches is 1500).
    static std::int16_t ReadValue(const QString& text, int unit);
    // The margins made to fit a paper of `paperWidth` x `paperHeight`
    // (same units); `minimum` is the printer's smallest margin.
    static void ValidateMargins(KE::CPageOptions& options, int paperWidth, int paperHeight, int minimum);

    QLineEdit* Box(EBox box) const { return m_boxes[box]; }
    QComboBox* UnitBox() const { return m_units; }
    QComboBox* PaperBox() const { return m_paper; }
    QRadioButton* AllPartsButton() const { return m_allParts; }
    QRadioButton* ThisPartButton() const { return m_thisPart; }
    QSpinBox* FirstPageBox() const { return m_firstPage; }

    // OK's checks and reading; false keeps the dialog open.
    bool Validate();
    void accept() override;

    const KE::CPageOptions& Options() const { return m_options; }
    int FirstPageNumber() const { return m_firstPageNumber; }
    bool ApplyToAll() const { return m_applyAll; }

private:
    void showValues();
    void onUnitsChanged(int index);
    void saveAsDefault();
    void restoreDefault();

    KE::CPageOptions m_options;
    int m_firstPageNumber = 1;
    bool m_applyAllAtOpen = false;
    bool m_applyAll = false;
    int m_partCount = 1;
    int m_shownUnit = 1;
    QLineEdit* m_boxes[kBoxCount] = {};
    QComboBox* m_units = nullptr;
    QComboBox* m_paper = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    QRadioButton* m_allParts = nullptr;
    QRadioButton* m_thisPart = nullptr;
    QCheckBox* m_oddLeft = nullptr;
    QSpinBox* m_firstPage = nullptr;
};

}  // namespace CX
