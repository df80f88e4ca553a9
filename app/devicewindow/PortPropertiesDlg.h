#pragma once
// A port's kind (internal or external) and whether the configuration opens
// it for input and output. The caller applies the answers.
#include <string>

#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QRadioButton;

namespace KE {
class CWindowsMidiPort;
}

namespace CX {

class CPortPropertiesDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 196;
    static constexpr const char* kKindQuestion =
        "Are you sure that this Windows MIDI port is an %1 port, even though Ondrel detected it differently?";

    // found / detectedExternal: what the system reported of the port.
    CPortPropertiesDlg(const KE::CWindowsMidiPort& port, bool found, bool detectedExternal, bool external,
                       bool usesInput, bool usesOutput, QWidget* parent = nullptr);

    bool External() const;
    bool UseInput() const;
    bool UseOutput() const;
    QRadioButton* InternalButton() const { return m_internal; }
    QRadioButton* ExternalButton() const { return m_external; }
    QCheckBox* InputBox() const { return m_input; }
    QCheckBox* OutputBox() const { return m_output; }

    void accept() override;

private:
    bool m_found;
    bool m_detectedExternal;
    QRadioButton* m_internal = nullptr;
    QRadioButton* m_external = nullptr;
    QCheckBox* m_input = nullptr;
    QCheckBox* m_output = nullptr;
};

}  // namespace CX
