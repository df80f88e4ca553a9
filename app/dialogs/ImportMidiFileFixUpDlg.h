#pragma once
// "Recommended corrections": the fix-ups the score view found after a MIDI
// import, each with a check box; the unchecked ones leave the list on OK.
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QListWidget;

namespace KE {
class CImportFixUp;
}

namespace CX {

class CImportMidiFileFixUpDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1663;

    // The list is the opener's; it changes only on OK.
    explicit CImportMidiFileFixUpDlg(std::vector<KE::CImportFixUp>& list, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    void accept() override;

private:
    std::vector<KE::CImportFixUp>& m_fixUps;
    QListWidget* m_list = nullptr;
};

}  // namespace CX
