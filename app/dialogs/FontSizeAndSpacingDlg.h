#pragma once
// "Font Size and Spacing": a part's global font size and its horizontal and
// vertical spacing, for several parts at once. The view applies the result.
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace KE {
class CSong;
class CStaffArrangement;
}  // namespace KE

namespace CX {

class CAppSettings;
class CPointSizeComboBox;

class CFontSizeAndSpacingDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 473;
    // The end code of "Font Setup...": the view applies the values, then opens the fonts dialog.
    static constexpr int kFontSetupResult = 42941;

    // Size in tenths of a point; gaps and their maxima in stored units (1/64 staff space).
    CFontSizeAndSpacingDlg(KE::CSong& song, int fontSize, int stretch, int staffGap, int systemGap, int staffMax,
                           int systemMax, CAppSettings* settings, QWidget* parent = nullptr);

    int FontSize() const { return m_fontSize; }
    bool ScaleOthers() const { return m_scaleOthers; }
    int Stretch() const { return m_stretch; }
    int StaffGap() const { return m_staffGap; }
    int SystemGap() const { return m_systemGap; }
    const std::vector<KE::CStaffArrangement*>& Parts() const { return m_chosen; }

    CPointSizeComboBox* SizeBox() const { return m_sizeBox; }
    QLineEdit* StretchEdit() const { return m_stretchEdit; }
    QLineEdit* StaffGapEdit() const { return m_staffEdit; }
    QLineEdit* SystemGapEdit() const { return m_systemEdit; }
    QCheckBox* ScaleBox() const { return m_scale; }
    QListWidget* PartsList() const { return m_parts; }
    QPushButton* FontSetupButton() const { return m_fontSetup; }
    QPushButton* SaveDefaultButton() const { return m_saveDefault; }
    QPushButton* RestoreDefaultButton() const { return m_restoreDefault; }

    void accept() override;
    void SaveAsDefault();
    void RestoreDefault();

private:
    // Reads every field; false after telling the user.
    bool readFields(int& size, int& stretch, int& staffUnits, int& systemUnits);
    void finish(int result);

    KE::CSong& m_song;
    CAppSettings* m_settings;
    int m_fontSize;
    int m_stretch;
    int m_staffGap;
    int m_systemGap;
    int m_staffMax;
    int m_systemMax;
    bool m_scaleOthers = false;
    std::vector<KE::CStaffArrangement*> m_chosen;

    CPointSizeComboBox* m_sizeBox = nullptr;
    QLineEdit* m_stretchEdit = nullptr;
    QLineEdit* m_staffEdit = nullptr;
    QLineEdit* m_systemEdit = nullptr;
    QCheckBox* m_scale = nullptr;
    QListWidget* m_parts = nullptr;
    QPushButton* m_fontSetup = nullptr;
    QPushButton* m_saveDefault = nullptr;
    QPushButton* m_restoreDefault = nullptr;
};

}  // namespace CX
