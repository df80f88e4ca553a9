#pragma once
// CMidiDeviceConfigManager: the root of the MIDI set-up: all known ports,
// all devices, the named configurations and the current one. It is stored
// whole as "MidiDev.cfg" in the data folder; every change to a stored
// setting below it marks it modified, and the program saves it when idle.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/devices/MidiConfigNode.h"
#include "scrivel/foundation/EngineResult.h"

namespace KE {

class CListMidiDevice;
class CListMidiDeviceConfig;
class CListWindowsMidiPort;
class CMidiDevice;
class CMidiPortSystem;
class CWindowsMidiPort;

// The set-up file, and the name a set-up file that cannot be read is kept under.
constexpr const char* kMidiSetupFileName = "MidiDev.cfg";
constexpr const char* kDamagedMidiSetupFileName = "MidiDev.damaged.cfg";
// Said wherever the ports are looked for and none is found.
constexpr const char* kNoMidiPortText =
    "No MIDI port found: start a software synthesizer such as FluidSynth, or connect a MIDI instrument.";

class CMidiDeviceConfigManager : public CMidiConfigNode {
    DECLARE_SERIAL(CMidiDeviceConfigManager)
public:
    // No lists yet (the archive reads them); modified, auto-select on.
    CMidiDeviceConfigManager();
    ~CMidiDeviceConfigManager() override;

    // A new set-up with empty lists.
    static std::unique_ptr<CMidiDeviceConfigManager> CreateEmpty();
    // The set-up of the file at `path`, else an empty one. A file that
    // exists but cannot be read is renamed to "MidiDev.damaged.cfg" in its
    // folder before the new set-up can replace it, and `result` carries a
    // warning saying so. (Port discovery then fills the set-up.)
    static std::unique_ptr<CMidiDeviceConfigManager> CreateConfigManager(const std::string& path,
                                                                         CEngineResult* result = nullptr);
    // Moves the unreadable set-up file at `path` aside, as "MidiDev.damaged.cfg"
    // in its folder (or "MidiDev.damaged.2.cfg" and on, so that an earlier
    // copy stays), so that no new set-up is ever saved over it. The warning
    // names where it went; `reason` is why it could not be read.
    static CEngineResult KeepDamagedFile(const std::string& path, const std::string& reason);
    // The set-up stored at `path`; null with the reason in `result`.
    static std::unique_ptr<CMidiDeviceConfigManager> Load(const std::string& path, CEngineResult* result = nullptr);
    // The set-up stored in the bytes; null with the reason in `error`.
    static std::unique_ptr<CMidiDeviceConfigManager> Read(const std::uint8_t* data, size_t size,
                                                          std::string* error = nullptr);
    // The file's bytes.
    void Write(std::vector<std::uint8_t>& out);
    // Writes the set-up to `path` whole or not at all; modified is cleared
    // only once the file is in place.
    CEngineResult Save(const std::string& path);

    // Makes empty lists (when asked); modified.
    void InitLists(bool create);
    void DeleteLists();
    // Takes over the other set-up's lists, current configuration and
    // auto-select flag, and destroys the other.
    void ReplaceContent(std::unique_ptr<CMidiDeviceConfigManager> other);

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool on) {
        if (!m_beingReplaced) m_modified = on;
    }
    bool IsBeingReplaced() const { return m_beingReplaced; }

    CListWindowsMidiPort* GetPorts() const { return m_ports; }
    CListMidiDevice* GetDevices() const { return m_devices; }
    CListMidiDeviceConfig* GetConfigs() const { return m_configs; }
    CMidiDeviceConfig* GetCurrentConfig() const { return m_current; }
    // Makes the configuration current and binds its devices.
    void SetCurrentConfig(CMidiDeviceConfig* config);
    bool GetAutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on);

    CMidiDeviceConfig* FindConfig(const std::string& name) const;
    CMidiDevice* FindDevice(const std::string& name) const;
    CWindowsMidiPort* FindPort(const std::string& name) const;
    // The device of the first connection, over all configurations, that
    // uses the port's input or output.
    CMidiDevice* FindDeviceOfPort(const CWindowsMidiPort* port) const;
    int GetConfigCount() const;
    // Another configuration than `except` connects the device usably.
    bool IsDeviceConnectedElsewhere(const CMidiDevice* device, const CMidiDeviceConfig* except) const;
    void AddPortToAllConfigs(CWindowsMidiPort* port, bool add);

    // ---- the ports of the computer, and the configuration chosen at start ----
    // The port system discovery asks and every configuration opens its ports
    // through (not owned).
    CMidiPortSystem* GetPortSystem() const { return m_portSystem; }
    void SetPortSystem(CMidiPortSystem* ports);
    // Brings the port list up to what the port system offers now: every port
    // is detected or not; a new external port is connected in every
    // configuration, a new software synthesizer gets its own device (with
    // the General MIDI bank when that device is made). Nothing is deleted.
    void Discover(bool detectInputs);
    // A new configuration in the list made of the detected ports, after a discovery.
    CMidiDeviceConfig* CreateFromDetectedPorts(const std::string& name, bool detectInputs, bool makeCurrent);
    // The stored configuration that fits the temporary one made from the
    // detected ports: the preferred one when it fits perfectly (or
    // auto-select is off), else the one perfect match, else (with create) a
    // copy of the temporary one as "Newly Detected Configuration", else the
    // best match. Null when two configurations match perfectly, or without
    // create when the best ones tie.
    CMidiDeviceConfig* ChooseConfiguration(CMidiDeviceConfig* temporary, CMidiDeviceConfig* preferred, bool create);
    // The start: discovery and the choice above, with create (a stored
    // configuration that no longer fits gives way to "Newly Detected
    // Configuration"), or a first "Default Configuration"; made current.
    // When two configurations fit perfectly, `tie` says so and `pick` (the
    // user's choice) decides; without a pick the current one stays.
    CMidiDeviceConfig* ChooseAtStart(bool* tie = nullptr, const std::function<CMidiDeviceConfig*()>& pick = {});
    // The whole set-up as text lines for diagnosis, one call of `line` each.
    void Report(const std::function<void(const std::string&)>& line);

    // ---- CMidiConfigNode ----
    CMidiDeviceConfigManager* GetConfigManager() override { return this; }
    void ClearSelection(bool clearRectangles) override;
    // Ports first, then devices, then configurations.
    CMidiConfigNode* HitTest(CPoint point, CMidiDeviceConfig* config) override;
    void Serialize(CArchive& ar) override;
    void VisitOwned(const std::function<void(CMidiConfigNode*)>& visit) override;
    void DropLinks() override;

private:
    void takeLists(CListWindowsMidiPort* ports, CListMidiDevice* devices, CListMidiDeviceConfig* configs);

    bool m_modified = true;
    bool m_beingReplaced = false;
    CListWindowsMidiPort* m_ports = nullptr;
    CListMidiDevice* m_devices = nullptr;
    CListMidiDeviceConfig* m_configs = nullptr;
    CMidiDeviceConfig* m_current = nullptr;
    bool m_autoSelect = true;
    CMidiPortSystem* m_portSystem = nullptr;
};

}  // namespace KE
