#pragma once
// CMidiDeviceConfigManager: the root of the MIDI set-up: all known ports,
// all devices, the named configurations and the current one. It is stored
// whole as "MidiDev.cfg" in the data folder; every change to a stored
// setting below it marks it modified, and the program saves it when idle.
#include <cstdint>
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
class CWindowsMidiPort;

// The set-up file, and the name a set-up file that cannot be read is kept under.
constexpr const char* kMidiSetupFileName = "MidiDev.cfg";
constexpr const char* kDamagedMidiSetupFileName = "MidiDev.damaged.cfg";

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
};

}  // namespace KE
