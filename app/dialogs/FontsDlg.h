/*
 * Keeps a working font description for each of the twenty purposes while the controls show one
 * type at a time. The chosen type is held in m_type and goes through PurposeOfType to an index
 * into m_fonts, which is how current() finds the description being edited. The type list has 12
 * entries against 20 purposes, so some purposes can't be reached through current().
 */
#pragma once
// "Default Font": the twenty purpose fonts of one or more parts, changed in
// one undo step "Change Font Attributes".
#include <array>
#include <vector>

#include "app/shell/DialogWithHelp.h"
#include "scrivel/foundation/FontDescription.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

namespace KE {
class CStaffArrangement;
}

namespace CX {

class CAppSettings;
class CCantrixView;
class CPointSizeComboBox;

class CFontsDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 211;
    static constexpr int kPurposeCount = 20;
    static constexpr int kTypeCount = 12;

    // `purpose` picks the type shown first (the view passes 0, a text tool its own).
    CFontsDlg(CCantrixView& view, int purpose, CAppSettings* settings, QWidget* parent = nullptr);

    // The purpose of each entry of the type list.
    static int PurposeOfType(int type);
    int CurrentType() const { return m_type; }
    // The index is not checked, so purpose must lie in 0 to kPurposeCount - 1, that is 0 to 19.
    // The result refers into the dialog's own array and ends with the dialog.
    const KE::CFontDescription& Working(int purpose) const { return m_fonts[size_t(purpose)]; }
    // The parts OK changed.
    const std::vector<KE::CStaffArrangement*>& ChosenParts() const { return m_chosen; }

    QComboBox* TypeBox() const { return m_typeBox; }
    CPointSizeComboBox* SizeBox() const { return m_sizeBox; }
    QComboBox* FaceBox() const { return m_faceBox; }
    QCheckBox* BoldBox() const { return m_bold; }
    QCheckBox* ItalicBox() const { return m_italic; }
    QCheckBox* DefaultFaceBox() const { return m_defaultFace; }
    QCheckBox* DefaultSizeBox() const { return m_defaultSize; }
    QCheckBox* ScaleBox() const { return m_scale; }
    QListWidget* PartsList() const { return m_parts; }
    QPushButton* SaveDefaultButton() const { return m_saveDefault; }
    QPushButton* RestoreDefaultButton() const { return m_restoreDefault; }

    void SaveAsDefault();
    void RestoreDefault();
    void accept() override;

private:
    // Gives a reference into m_fonts, so writing through it changes the working description at
    // once. Which description that is depends on m_type at the time of the call, so anything still
    // to be stored for the old type must be stored before m_type moves on.
    KE::CFontDescription& current() { return m_fonts[size_t(PurposeOfType(m_type))]; }
    void showType();
    void onTypeChanged(int type);
    void onFaceChosen(int index);
    void onSizeTyped();
    bool commitSize();

    CCantrixView& m_view;
    CAppSettings* m_settings;
    std::array<KE::CFontDescription, kPurposeCount> m_fonts;
    std::array<long, kPurposeCount> m_openSizes{};
    std::array<bool, kPurposeCount> m_sizeSet{};
    int m_partDefaultSize = 0;
    int m_type = 0;
    bool m_loading = false;
    bool m_committing = false;
    // Plain pointers that don't own the parts, so they are usable only while the parts themselves
    // exist.
    std::vector<KE::CStaffArrangement*> m_chosen;

    QComboBox* m_typeBox = nullptr;
    CPointSizeComboBox* m_sizeBox = nullptr;
    QComboBox* m_faceBox = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_defaultFace = nullptr;
    QCheckBox* m_defaultSize = nullptr;
    QCheckBox* m_scale = nullptr;
    QListWidget* m_parts = nullptr;
    QPushButton* m_saveDefault = nullptr;
    QPushButton* m_restoreDefault = nullptr;
};

}  // namespace CX
