#pragma once
// The "Staff Setup" window: every staff of the part in a grid, and below it
// the sound and drum controls of the staff of the current row. Staves can be
// added, deleted and moved. Everything done here goes into the opener's one
// edit, which OK keeps and Cancel rolls back.
#include <vector>

#include "app/dialogs/StaffSetupDlg.h"

class CSettingsStore;
class QComboBox;
class QPushButton;

namespace KE {
class CStaffArrangement;
}  // namespace KE

namespace CX {

class CTrackGridCtl;

class CMultiTrackSetupDlg : public COneTrackSetupDlg {
public:
    static constexpr int kTemplateId = 142;
    static constexpr int kDefinePartResult = 48931;
    static constexpr const char* kPositionKey = "TrackSetupDlgPos";
    static constexpr const char* kNoVisibleStaffText =
        "At least one staff must be visible.  Turn on the 'Show' checkmark for at least one of the staves.";
    static constexpr const char* kOnlyStaffText = "This is the only staff in the song. It cannot be deleted.";
    static constexpr const char* kHideOptionText =
        "PLEASE NOTE: The Staff Setup window no longer includes a Hide option\nfor each staff.  Instead, you can hide "
        "or show staves using the\nChange Part command in the Part menu.";

    // The initial track is the view's current staff, else the part's first visible one.
    CMultiTrackSetupDlg(KE::CUndoManager* undo, KE::CSong& song, KE::CStaffArrangement* part, KE::CTrack* initial,
                        KE::CMidiDeviceConfig* config, CQVView* view, CSettingsStore* profile,
                        QWidget* parent = nullptr);
    ~CMultiTrackSetupDlg() override;

    CTrackGridCtl* Grid() const { return m_grid; }
    QPushButton* MoveUpButton() const { return m_up; }
    QPushButton* MoveDownButton() const { return m_down; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* DefinePartButton() const { return m_definePart; }
    QComboBox* PartList() const { return m_parts; }
    KE::CStaffArrangement* Part() const { return m_part; }

    void OnRowChanged(int row);
    void ShowRow(int row);
    void OnAdd();
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();
    void OnPartChosen(int index);
    bool CheckVisibleStaff();
    bool IsAddedStaff(const KE::CTrack* track) const;

    void OnPatchChosen(int patch) override;
    void accept() override;
    // Saves the column widths and the window's place first.
    void done(int result) override;

protected:
    void NameAndAbbrChanged(const QString& name, const QString& abbreviation) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void enableMoveButtons();
    void restorePosition();
    void savePosition();

    KE::CStaffArrangement* m_part;
    CSettingsStore* m_profile;
    CTrackGridCtl* m_grid = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_definePart = nullptr;
    QComboBox* m_parts = nullptr;
    std::vector<KE::CTrack*> m_added;
    bool m_saved = false;
};

}  // namespace CX
