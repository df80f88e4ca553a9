#pragma once
// "Display and Define Parts": the song's parts and, for the chosen one, the
// staves it shows; adds, renames, re-staffs, deletes and displays parts.
// The whole dialog is one "Define Parts" step: "Display Part and Exit"
// keeps it, Cancel rolls it back.
#include "app/shell/DialogWithHelp.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace KE {
class CSong;
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

class CPartsDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2244;
    static constexpr const char* kUnnamed = "<unnamed part>";
    static constexpr const char* kNewPart = "New Part";

    CPartsDlg(KE::CSong& song, QWidget* parent = nullptr);

    QListWidget* PartsList() const { return m_parts; }
    QListWidget* StavesList() const { return m_staves; }
    QLineEdit* NameEdit() const { return m_name; }
    QPushButton* DisplayButton() const { return m_display; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* RenameButton() const { return m_rename; }
    QPushButton* RestaffButton() const { return m_restaff; }
    QPushButton* SelectAllButton() const { return m_selectAll; }
    QPushButton* UnselectAllButton() const { return m_unselectAll; }
    QPushButton* DisplayAndExitButton() const { return m_displayExit; }
    KE::CStaffArrangement* ChosenPart() const { return m_chosen; }

    // The name a new part gets when its wanted name is taken; empty when all
    // 21 candidates are.
    static QString FreePartName(const KE::CSong& song, const QString& wanted);

    void OnPartChosen();
    void OnRename();
    void OnRestaff();
    void OnAdd();
    void OnDelete();
    void OnDisplay();
    void OnDisplayAndExit();
    void reject() override;

private:
    void fillParts();
    void showStavesOf(KE::CStaffArrangement* part);
    // Asks about unsaved name or staves edits; false never (the question
    // only decides whether they are kept).
    void askPending(bool exiting);
    void applyName();
    void applyStaves();
    KE::CStaffArrangement* partAt(int row) const;
    int rowOf(const KE::CStaffArrangement* part) const;

    KE::CSong& m_song;
    KE::CStaffArrangement* m_chosen;
    bool m_open = false;
    QListWidget* m_parts;
    QListWidget* m_staves;
    QLineEdit* m_name;
    QPushButton* m_display;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_rename;
    QPushButton* m_restaff;
    QPushButton* m_selectAll;
    QPushButton* m_unselectAll;
    QPushButton* m_displayExit;
};

}  // namespace CX
