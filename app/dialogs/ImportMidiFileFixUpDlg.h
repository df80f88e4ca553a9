#pragma once
// "Recommended corrections": the fix-ups the score view found after a MIDI
// import, each with a check box; the unchecked ones leave the list on OK.
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QLabel;
class QListWidget;

namespace KE {
class CImportFixUp;
}

namespace CX {

class CImportMidiFileFixUpDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1663;
    // The program's name as its texts show it.
    static constexpr const char* kProgramName = "Cantrix";

    // The list is the opener's; it changes only on OK.
    explicit CImportMidiFileFixUpDlg(std::vector<KE::CImportFixUp>& list, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    QLabel* Intro() const { return m_intro; }
    // The help page on opening MIDI files, where the corrections are told;
    // false when it could not be shown.
    bool ShowHelp();
    // The topic ShowHelp shows.
    static int HelpTopic();
    void accept() override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::vector<KE::CImportFixUp>& m_fixUps;
    QLabel* m_intro = nullptr;
    QListWidget* m_list = nullptr;
};

}  // namespace CX
