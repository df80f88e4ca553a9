#pragma once
// The accompaniment bridge's user interface: choosing one of the takes the
// bridge added to the song, the volume and pan of its five instruments,
// and the list of the accompaniment program's styles gathered into one
// tab-separated file.
#include <array>
#include <string>
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QLineEdit;

namespace KE {
class CSong;
class CStaffArrangement;
}  // namespace KE

namespace CX {

class CAppSettings;
class CStaffArrangementListBox;

class CBiabPartDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2294;
    explicit CBiabPartDlg(KE::CSong* song, QWidget* parent = nullptr);

    // checkOnly: whether any part is a bridge take (a message when none);
    // else fills the list with the takes.
    bool FillPartList(bool checkOnly);
    const std::vector<KE::CStaffArrangement*>& ChosenParts() const { return m_chosen; }
    CStaffArrangementListBox* List() const { return m_list; }
    void accept() override;

private:
    KE::CSong* m_song;
    CStaffArrangementListBox* m_list;
    std::vector<KE::CStaffArrangement*> m_chosen;
};

class CBiabInstrumentSettingDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2339;
    // Volume then pan of Bass, Drums, Piano, Guitar, Extra.
    explicit CBiabInstrumentSettingDlg(CAppSettings* settings, QWidget* parent = nullptr);

    const std::array<int, 10>& Values() const { return m_values; }
    QLineEdit* Field(int index) const { return m_edits[size_t(index)]; }
    void accept() override;

private:
    CAppSettings* m_settings;
    std::array<int, 10> m_values{};
    std::array<QLineEdit*, 10> m_edits{};
};

// Builds "OndrelBiabStyleList.txt" in the style folder from its catalogues
// and style files; the count is the lines written. False, with the reason,
// when the list cannot be written.
bool BuildBiabStyleList(const std::string& folder, int& count, std::string& error);

}  // namespace CX
