/*
 * Keeps the MIDI inputs of the current device configuration open and hands what they receive to
 * the host's MIDI procedures. GetConfiguredInputs supplies the names and OpenMidiInputs replaces
 * the open set, once the MIDI system is created and again when the configuration is switched.
 * m_inputs and m_inputNames run in parallel, and an input's handle is its index in them plus one.
 */
#include "app/shell/CantrixApp.h"

#include "app/shell/HostMidiProcedures.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/SettingsStore.h"
#include "platform/midi/MidiInPort.h"
#include "platform/midi/MidiPortSystem.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/sequencer/MidiPortManager.h"

namespace CX {

// Null when the application object is of another class or does not exist.
CCantrixApp* GetCantrixApp() { return dynamic_cast<CCantrixApp*>(GetQVApp()); }

CCantrixApp::CCantrixApp() {
    // A save past the file-size limit (ulimit -f) then fails and is reported,
    // instead of ending the program with the song's edits.
    CAtomicFile::IgnoreFileSizeSignal();
    // Another configuration listens on other inputs.
    GetMidiConfig().SetSwitchedProc([this](KE::CMidiDeviceConfig*) { OpenMidiInputs(GetConfiguredInputs()); });
}

CCantrixApp::~CCantrixApp() {
    // Inputs stop calling in before the procedures they call go.
    m_inputs.clear();
}

void CCantrixApp::CreateMidiSystem() {
    // The base goes first: OpenMidiInputs opens nothing while the port manager or the procedures
    // are absent.
    CQVApp::CreateMidiSystem();
    OpenMidiInputs(GetConfiguredInputs());
}

std::vector<std::string> CCantrixApp::GetConfiguredInputs() {
    std::vector<std::string> names;
    KE::CMidiPortManager* manager = KE::CMidiPortManager::GetMidiPortManager();
    if (!manager) return names;
    KE::CMidiDeviceConfigManager& setup = manager->GetConfigManager();
    KE::CMidiDeviceConfig* config = setup.GetCurrentConfig();
    // An empty list is a valid answer; OpenMidiInputs then just closes what was open.
    if (!config || !setup.GetPorts()) return names;
    for (KE::CWindowsMidiPort* port : *setup.GetPorts())
        if (port && config->IsPortUsed(port, true, false)) names.push_back(port->GetName());
    return names;
}

int CCantrixApp::OpenMidiInputs(const std::vector<std::string>& names) {
    // The old inputs close even if the checks below end the call, and handles start again at 1.
    m_inputs.clear();
    m_inputNames.clear();
    KE::CMidiPortManager* manager = KE::CMidiPortManager::GetMidiPortManager();
    KE::CMidiPortSystem* ports = manager ? manager->GetPortSystem() : nullptr;
    CHostMidiProcedures* procedures = GetMidiProcedures();
    if (!ports || !procedures) return 0;
    KE::CMidiDeviceConfig* config = manager->GetConfigManager().GetCurrentConfig();
    for (const std::string& name : names) {
        // A name that fails to open leaves its handle to the next one: with A, B, C and B failing,
        // A gets 1 and C gets 2, matching m_inputNames[1].
        const WPARAM handle = WPARAM(m_inputs.size() + 1);
        // Set before the port opens, as messages may arrive at once. Without a configuration each
        // input is echoed.
        procedures->SetInputThru(handle, !config || config->IsInputEchoed(name));
        try {
            auto port = ports->OpenInput(name, [procedures, handle](const unsigned char* bytes, std::size_t n) {
                procedures->OnMidiIn(handle, bytes, n);
            });
            if (port) {
                m_inputs.push_back(std::move(port));
                m_inputNames.push_back(name);
            }
        } catch (...) {
            // A port another program holds stays closed; the others still open.
        }
    }
    return int(m_inputs.size());
}

void CCantrixApp::RefreshInputThru() {
    KE::CMidiPortManager* manager = KE::CMidiPortManager::GetMidiPortManager();
    CHostMidiProcedures* procedures = GetMidiProcedures();
    if (!manager || !procedures) return;
    KE::CMidiDeviceConfig* config = manager->GetConfigManager().GetCurrentConfig();
    for (std::size_t i = 0; i < m_inputNames.size(); ++i)
        procedures->SetInputThru(WPARAM(i + 1), !config || config->IsInputEchoed(m_inputNames[i]));
}

QString CCantrixApp::GetOpenFileFilter() const {
    return QStringLiteral(
        "Ondrel (*.ond), MIDI (*.mid), or (*.kar) (*.mid *.kar *.ond *.musicxml *.xml);;Ondrel file (*.ond) (*.ond);;"
        "MIDI file (*.mid) (*.mid);;Karaoke file (*.kar) (*.kar);;MusicXML file (*.musicxml *.xml) (*.musicxml *.xml)");
}

}  // namespace CX
