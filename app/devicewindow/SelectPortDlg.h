#pragma once
// Which of the computer's MIDI ports a configuration opens, for input and
// for output. OK changes the configuration's connections; the window then
// opens the ports again.
#include "app/shell/DialogWithHelp.h"

namespace KE {
class CMidiDeviceConfig;
}

namespace CX {

class CPortListBox;

class CSelectPortDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2144;

    explicit CSelectPortDlg(KE::CMidiDeviceConfig& config, QWidget* parent = nullptr);

    CPortListBox* InputList() const { return m_inputs; }
    CPortListBox* OutputList() const { return m_outputs; }

    void accept() override;

private:
    void apply(CPortListBox& list, bool input);

    KE::CMidiDeviceConfig& m_config;
    CPortListBox* m_inputs = nullptr;
    CPortListBox* m_outputs = nullptr;
};

}  // namespace CX
