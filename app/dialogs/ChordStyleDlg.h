#pragma once
// Chord styles: the chooser (a style-name combo and the five flags it
// detects) that several dialogs embed, the "Chord Style" dialog that shows
// it, and "Add Chord Style", which asks for a new style's name. Styles live
// in the program's INI file; the flags change there only through Add, Save
// and Remove, while every change of the chosen style records it as the
// most recent one.
#include <QString>

#include <array>
#include <functional>
#include <string>

#include "app/shell/DialogWithHelp.h"
#include "scrivel/chords/ChordStyle.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace KE {
class CScore;
class CSong;
}  // namespace KE

namespace CX {

class CCantrixView;

// The program's INI file, where chord styles live (empty without an application).
std::string ProgramChordStyleFile();

class CChordStyleChooser : public KE::ChordStyle {
public:
    // The combo and the five boxes (9th/11th/13th, major 7th, 6th, sus4, aug).
    void Attach(QWidget* owner, QComboBox* combo, const std::array<QCheckBox*, 5>& boxes, const std::string& iniPath);
    // A frame "Detect types of chords" holding a new combo, the three
    // buttons (null when not wanted), the boxes and the explanatory texts;
    // attaches to them.
    QGroupBox* Build(QWidget* owner, const std::string& iniPath, bool withButtons);

    // Shows the flags in the boxes (toControls) or takes them from the boxes.
    void Exchange(bool toControls);
    void Init();
    void FillCombo();
    QString GetName() const;
    // The first item that begins with the name (case ignored); false when none.
    bool SelectName(const QString& name);
    void EnableCombo(bool enable);
    void OnSelChange();
    void Save();
    // False when the user cancelled the name.
    bool Add();
    void Remove();

    // How Add asks for a name; unset: the "Add Chord Style" dialog.
    void SetNameAsker(std::function<bool(QString& name)> ask) { m_ask = std::move(ask); }

    QComboBox* Combo() const { return m_combo; }
    QCheckBox* Box(int i) const { return m_boxes[size_t(i)]; }
    const std::string& IniPath() const { return m_ini; }
    // The first item beginning with the text (case ignored), or -1.
    int FindPrefix(const QString& text) const;

private:
    void AddStyle(const QString& name);
    // Writes the current flags under the name; false when refused (message shown).
    bool Write(const QString& name);

    QWidget* m_owner = nullptr;
    QComboBox* m_combo = nullptr;
    std::array<QCheckBox*, 5> m_boxes{};
    std::string m_ini;
    std::function<bool(QString&)> m_ask;
};

class CAddChordStyleDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1733;
    explicit CAddChordStyleDlg(QWidget* parent = nullptr);
    QString Name() const;
    QLineEdit* NameEdit() const { return m_edit; }

private:
    QLineEdit* m_edit = nullptr;
};

class CChordStyleDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1746;
    // Opened for the view, its score and song (all may be null: the dialog
    // uses the INI file only); the initial name, when not empty, is selected.
    CChordStyleDlg(CCantrixView* view, KE::CScore* score, KE::CSong* song, const std::string& iniPath,
                   const QString& initialName = QString(), QWidget* parent = nullptr, int templateId = kTemplateId);

    // After OK: the combo's text.
    QString ChosenName() const { return m_chosen; }
    CChordStyleChooser& Chooser() { return m_chooser; }

    void OnAdd();
    void OnRemove();
    void OnSave();
    void accept() override;

protected:
    // Lays the chooser's frame out with its buttons and starts it.
    QGroupBox* BuildChooser();
    void StartChooser();

    QString m_chosen;
    CChordStyleChooser m_chooser;
    CCantrixView* m_view;
    KE::CScore* m_score;
    KE::CSong* m_song;
    QString m_initial;
    std::string m_ini;
};

}  // namespace CX
