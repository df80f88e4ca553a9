#pragma once
// The product's application object: the Cantrix MIDI system with its MIDI
// input hooked, the product options and its open filter.
#include <memory>
#include <string>
#include <vector>

#include "app/shell/QVApp.h"

namespace KE {
class CMidiInPort;
}

namespace CX {

class CCantrixApp : public CQVApp {
public:
    CCantrixApp();
    ~CCantrixApp() override;

    void CreateMidiSystem() override;
    QString GetOpenFileFilter() const override;

    // Opens the inputs of these names, each handing its messages to the
    // host's MIDI-in procedure. How many opened.
    int OpenMidiInputs(const std::vector<std::string>& names);
    // The inputs the current MIDI configuration uses.
    static std::vector<std::string> GetConfiguredInputs();
    // The open inputs' thru switches follow their devices' echo flags again.
    void RefreshInputThru();
    // The name of the open input a message came from (its handle), else empty.
    std::string GetInputName(WPARAM handle) const {
        return handle && handle <= m_inputNames.size() ? m_inputNames[handle - 1] : std::string();
    }

private:
    std::vector<std::unique_ptr<KE::CMidiInPort>> m_inputs;
    std::vector<std::string> m_inputNames;  // by handle - 1
};

CCantrixApp* GetCantrixApp();

}  // namespace CX
