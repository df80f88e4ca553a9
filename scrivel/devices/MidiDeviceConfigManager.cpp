/*
 * Loads, saves and holds the user's MIDI set-up: one tree of ports, devices and configurations,
 * with one configuration marked as current. Reading goes from the file's bytes through the archive
 * to a check of the whole tree, and a set-up leaves Read only when that check passes; otherwise
 * every object made on the way is freed. At start the ports of the computer are matched by name
 * with the stored ones, a temporary configuration is built from them, and the stored configuration
 * that fits it best becomes current. The port system has to be set before that, because without
 * one every port counts as undetected. Changes raise a modified flag, which a successful save or
 * read lowers.
 */
#include "scrivel/devices/MidiDeviceConfigManager.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <new>
#include <unordered_set>

#include "platform/core/Archive.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/InputFile.h"
#include "platform/midi/MidiPortSystem.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiConfigReport.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_SERIAL(CMidiDeviceConfigManager, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

namespace {

// A set-up holds a few hundred objects; a file far larger is no set-up.
constexpr std::uint64_t kMaxSetupFileSize = 64u << 20;

// The set-up's archive section is registered while the manager is stored or read.
class CSectionScope {
public:
    // Registration is tied to a scope because reading can throw in the middle of Serialize, and
    // the archive must not keep a pointer to a section that is gone.
    CSectionScope(CIncrementalSection& section, CArchive& ar) : m_ar(ar) { RegisterArchiveContext(&section, ar); }
    ~CSectionScope() { UnregisterArchiveContext(m_ar); }
    CSectionScope(const CSectionScope&) = delete;
    CSectionScope& operator=(const CSectionScope&) = delete;

private:
    CArchive& m_ar;
};

[[noreturn]] void damaged(CArchive& ar, const std::string& what) { ar.Fail(CArchiveException::badFormat, what); }

// Frees every object a failed read made, each alone: the links between
// them may be anything at all.
void freeFailedRead(CArchive& ar) {
    // Two passes are needed: all nodes let go of their links first, and only then is anything
    // deleted. With a single pass, the destructor of one node could follow a link to another that
    // is already freed, or free a child that this loop frees again.
    const std::vector<CObject*> created = ar.LoadedObjects();
    for (CObject* o : created)
        if (auto* node = dynamic_cast<CMidiConfigNode*>(o)) node->DropLinks();
    for (CObject* o : created) delete o;
}

// Checks that what was read is one tree: every node owned once, every
// object the file made is in the tree (so every reference leads into it),
// and sets each node's parent from its owner. Ports of the port lists that
// old configurations carried join the manager's ports.
void adoptTree(CArchive& ar, CMidiDeviceConfigManager& manager) {
    // The old port lists are taken out of their configurations before any check. If a check then
    // fails, nothing leaks, since the lists are still among the archive's loaded objects.
    std::vector<CListWindowsMidiPort*> discarded;
    for (CObject* o : ar.LoadedObjects())
        if (auto* config = dynamic_cast<CMidiDeviceConfig*>(o))
            for (CListWindowsMidiPort* list : config->TakeDiscardedPortLists()) discarded.push_back(list);

    // Serialize accepts null lists, so they are refused here, before the lines below use them.
    if (!manager.GetPorts() || !manager.GetDevices() || !manager.GetConfigs())
        damaged(ar, "a set-up without its lists");
    manager.GetPorts()->SetOwnsElements(true);
    // The manager itself counts as seen, so a node that claims the root as its child is reported
    // as held twice. The walk keeps its own stack instead of recursing, so a deeply nested file
    // costs heap and not call stack.
    std::unordered_set<const CMidiConfigNode*> seen{&manager};
    std::vector<CMidiConfigNode*> pending{&manager};
    while (!pending.empty()) {
        CMidiConfigNode* node = pending.back();
        pending.pop_back();
        node->VisitOwned([&](CMidiConfigNode* child) {
            if (!child) damaged(ar, "an empty place in a list of the set-up");
            // A node with two owners would later be deleted twice, and a cycle would keep this
            // walk running for ever. The failed insert catches both.
            if (!seen.insert(child).second) damaged(ar, "a part of the set-up held twice");
            child->SetParentNode(node);
            pending.push_back(child);
        });
    }

    // Starts with the tree and grows by the discarded lists and their ports. What the file made
    // and is still not in here belongs to nobody.
    std::unordered_set<const CObject*> accounted(seen.begin(), seen.end());
    std::vector<CWindowsMidiPort*> adopted;
    std::vector<CListWindowsMidiPort*> dropped;
    for (CListWindowsMidiPort* list : discarded) {
        // Skips a list that is part of the tree after all, and one that several configurations
        // handed over, so no list is deleted twice below.
        if (seen.count(list) || !accounted.insert(list).second) continue;
        dropped.push_back(list);
        // A port that the tree already holds, or that an earlier discarded list brought, fails the
        // insert and is not adopted a second time.
        for (CWindowsMidiPort* port : *list)
            if (port && accounted.insert(port).second) adopted.push_back(port);
    }
    // This check also covers plain references such as the current configuration: the object they
    // lead to was made by the file, so it must be in the tree.
    for (CObject* o : ar.LoadedObjects())
        if (!accounted.count(o))
            damaged(ar, std::string("a ") + o->GetRuntimeClass()->m_lpszClassName + " outside the set-up");

    // Deleting starts only after the last check. A failure reported after this point would make
    // freeFailedRead delete the same lists again.
    for (CListWindowsMidiPort* list : dropped) {
        // The list forgets its ports before it goes, because the manager's own list takes them
        // over just below.
        list->DropLinks();
        delete list;
    }
    for (CWindowsMidiPort* port : adopted) manager.GetPorts()->Add(port);
}

}  // namespace

// Leaves the three lists null for the archive or ReplaceContent to fill. A set-up that is to be
// used at once comes from CreateEmpty.
CMidiDeviceConfigManager::CMidiDeviceConfigManager() { InitLists(false); }

CMidiDeviceConfigManager::~CMidiDeviceConfigManager() {
    // Raised before the lists are destroyed, as in ReplaceContent, so that it is already set while
    // the destructors of the nodes run.
    m_beingReplaced = true;
    DeleteLists();
}

std::unique_ptr<CMidiDeviceConfigManager> CMidiDeviceConfigManager::CreateEmpty() {
    auto manager = std::make_unique<CMidiDeviceConfigManager>();
    manager->InitLists(true);
    return manager;
}

// Does not return null: when loading fails the caller gets an empty set-up. A path where no file
// exists is a normal first start and reports success; a file that exists but cannot be loaded
// gives a warning from KeepDamagedFile.
std::unique_ptr<CMidiDeviceConfigManager> CMidiDeviceConfigManager::CreateConfigManager(const std::string& path,
                                                                                        CEngineResult* result) {
    CEngineResult loaded;
    if (auto manager = Load(path, &loaded)) {
        if (result) *result = CEngineResult::Success();
        return manager;
    }
    CEngineResult outcome = CEngineResult::Success();
    std::error_code ec;
    // Kept aside before the new set-up is saved over it.
    if (std::filesystem::exists(path, ec)) outcome = KeepDamagedFile(path, loaded.Text());
    if (result) *result = outcome;
    return CreateEmpty();
}

// Moves the unreadable file to a free name in its own folder: first the plain damaged-file name,
// then the same stem with .2.cfg, .3.cfg and so on. Both outcomes are warnings, since the program
// goes on with a new set-up either way. symlink_status looks at a link itself, so a link without a
// target also counts as a taken name.
CEngineResult CMidiDeviceConfigManager::KeepDamagedFile(const std::string& path, const std::string& reason) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::string stem = std::filesystem::path(kDamagedMidiSetupFileName).stem().string();
    std::filesystem::path kept = folder / kDamagedMidiSetupFileName;
    std::error_code ec;
    // An earlier damaged copy is the user's too: never replaced.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(kept, ec)) && n < 1000; ++n)
        kept = folder / (stem + "." + std::to_string(n) + ".cfg");
    // The search for a free name can end with a not-found error in ec, and only the outcome of the
    // rename may count below.
    ec.clear();
    std::filesystem::rename(path, kept, ec);
    if (ec)
        return CEngineResult::Warning(kDamagedFileError,
                                      "The MIDI set-up \"" + path + "\" cannot be read, nor kept aside as \"" +
                                          kept.string() + "\": " + ec.message() + ". A new set-up is made.",
                                      reason);
    return CEngineResult::Warning(kDamagedFileError,
                                  "The MIDI set-up \"" + path + "\" cannot be read. It is kept as \"" + kept.string() +
                                      "\", and a new set-up is made.",
                                  reason);
}

// The error code tells the caller what went wrong: kFileOpenError when the bytes could not be had,
// kDamagedFileError when they were there but make no set-up.
std::unique_ptr<CMidiDeviceConfigManager> CMidiDeviceConfigManager::Load(const std::string& path,
                                                                         CEngineResult* result) {
    CInputFile file;
    std::string error;
    std::vector<std::uint8_t> bytes;
    if (!file.Open(path, &error)) {
        if (result) *result = CEngineResult::Failure(kFileOpenError, "The MIDI set-up cannot be opened.", error);
        return nullptr;
    }
    // Checked before ReadAll so that no buffer is allocated for an oversized file. A file of
    // exactly 64 MiB (67,108,864 bytes) is still read.
    if (file.GetSize() > kMaxSetupFileSize) {
        if (result)
            *result = CEngineResult::Failure(kDamagedFileError, "The MIDI set-up \"" + path + "\" is damaged.",
                                             "The file is far too large for a MIDI set-up.");
        return nullptr;
    }
    if (!file.ReadAll(bytes, &error)) {
        if (result) *result = CEngineResult::Failure(kFileOpenError, "The MIDI set-up cannot be read.", error);
        return nullptr;
    }
    auto manager = Read(bytes.data(), bytes.size(), &error);
    if (result)
        *result = manager ? CEngineResult::Success()
                          : CEngineResult::Failure(kDamagedFileError, "The MIDI set-up \"" + path + "\" is damaged.",
                                                   error);
    return manager;
}

// Until adoptTree has passed, the objects belong to nobody but the archive's list of loaded
// objects, so the manager is held as a raw pointer. An owning pointer here would destroy the tree
// through links not yet checked, and freeFailedRead would then free it again.
std::unique_ptr<CMidiDeviceConfigManager> CMidiDeviceConfigManager::Read(const std::uint8_t* data, size_t size,
                                                                         std::string* error) {
    CArchive ar(data, size);
    try {
        auto* manager = ar.ReadObjectAs<CMidiDeviceConfigManager>();
        if (!manager) damaged(ar, "the file holds no MIDI set-up");
        adoptTree(ar, *manager);
        // The constructor marks each manager as modified; one just read matches its file, so the
        // mark is taken back.
        manager->m_modified = false;
        return std::unique_ptr<CMidiDeviceConfigManager>(manager);
    } catch (const CArchiveException& e) {
        // The archive's text already says where the reading stopped.
        if (error) *error = e.what();
    } catch (const COndrelException& e) {
        if (error) *error = e.GetMessage();
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory";
    }
    // Reached only from the handlers above, as the try block ends in a return. The manager is one
    // of the loaded objects and is freed with the rest.
    freeFailedRead(ar);
    return nullptr;
}

void CMidiDeviceConfigManager::Write(std::vector<std::uint8_t>& out) {
    out.clear();
    CArchive ar(out);
    ar.WriteObject(this);
}

// The whole set-up is written to memory first, so an archive error leaves the file on disk
// untouched. On failure the modified flag stays up and the changes still count as unsaved.
CEngineResult CMidiDeviceConfigManager::Save(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    try {
        Write(bytes);
    } catch (const CArchiveException& e) {
        return CEngineResult::Failure(kFileWriteError, "The MIDI set-up cannot be written.", e.what());
    }
    std::string error;
    if (!CAtomicFile::Write(path, bytes.data(), bytes.size(), &error))
        return CEngineResult::Failure(kFileWriteError, "The MIDI set-up cannot be saved as \"" + path + "\".", error);
    m_modified = false;
    return CEngineResult::Success();
}

// With create false it only marks the set-up as modified. With create true it overwrites the list
// pointers without freeing what they held, so the lists must be null or already deleted.
void CMidiDeviceConfigManager::InitLists(bool create) {
    m_modified = true;
    if (!create) return;
    takeLists(new CListWindowsMidiPort, new CListMidiDevice, new CListMidiDeviceConfig);
    m_ports->SetOwnsElements(true);
}

void CMidiDeviceConfigManager::takeLists(CListWindowsMidiPort* ports, CListMidiDevice* devices,
                                         CListMidiDeviceConfig* configs) {
    m_ports = ports;
    m_devices = devices;
    m_configs = configs;
    // The lists need this manager as parent even when they come from another one, which
    // ReplaceContent destroys right after. A null list is passed over.
    for (CMidiConfigNode* list : {static_cast<CMidiConfigNode*>(m_ports), static_cast<CMidiConfigNode*>(m_devices),
                                  static_cast<CMidiConfigNode*>(m_configs)})
        if (list) list->SetParentNode(this);
}

// Each pointer is cleared as soon as its list is gone, so code that runs during the next
// destruction finds null and not a freed list. The current configuration belongs to m_configs and
// is therefore only forgotten, not destroyed.
void CMidiDeviceConfigManager::DeleteLists() {
    DestroyOwned(m_ports);
    m_ports = nullptr;
    DestroyOwned(m_devices);
    m_devices = nullptr;
    DestroyOwned(m_configs);
    m_configs = nullptr;
    m_current = nullptr;
}

// Takes the content of another manager while this object keeps its address, so pointers to the
// manager stay valid; pointers to its old ports, devices and configurations do not. With a null
// argument the manager is left without lists. The modified flag is up afterwards, even when the
// other manager came fresh from a file.
void CMidiDeviceConfigManager::ReplaceContent(std::unique_ptr<CMidiDeviceConfigManager> other) {
    m_beingReplaced = true;
    DeleteLists();
    InitLists(false);
    if (other) {
        takeLists(other->m_ports, other->m_devices, other->m_configs);
        m_current = other->m_current;
        m_autoSelect = other->m_autoSelect;
        // The other manager has to let go of the lists before it is destroyed, or its destructor
        // would free what was just taken over.
        other->m_ports = nullptr;
        other->m_devices = nullptr;
        other->m_configs = nullptr;
        other->m_current = nullptr;
        other.reset();
    }
    m_beingReplaced = false;
}

// Configurations share the manager's devices, and a device holds the output connection of one
// configuration at a time. A change of the current one therefore has to bind the devices anew.
// Null is allowed and binds nothing.
void CMidiDeviceConfigManager::SetCurrentConfig(CMidiDeviceConfig* config) {
    m_modified = true;
    m_current = config;
    if (config) config->BindDevices();
}

void CMidiDeviceConfigManager::SetAutoSelect(bool on) {
    m_autoSelect = on;
    m_modified = true;
}

// Like the two searches below, it compares names exactly, returns the first match in list order,
// and gives null when the list itself is missing.
CMidiDeviceConfig* CMidiDeviceConfigManager::FindConfig(const std::string& name) const {
    if (m_configs)
        for (CMidiDeviceConfig* config : *m_configs)
            if (config->GetName() == name) return config;
    return nullptr;
}

CMidiDevice* CMidiDeviceConfigManager::FindDevice(const std::string& name) const {
    if (m_devices)
        for (CMidiDevice* device : *m_devices)
            if (device->GetName() == name) return device;
    return nullptr;
}

CWindowsMidiPort* CMidiDeviceConfigManager::FindPort(const std::string& name) const {
    if (m_ports)
        for (CWindowsMidiPort* port : *m_ports)
            if (port->GetName() == name) return port;
    return nullptr;
}

// Searches every configuration in list order, not just the current one, and returns the device of
// the first usable connection on the port.
CMidiDevice* CMidiDeviceConfigManager::FindDeviceOfPort(const CWindowsMidiPort* port) const {
    if (!m_configs || !port) return nullptr;
    for (CMidiDeviceConfig* config : *m_configs)
        if (CListMidiDeviceConnection* connections = config->GetConnections())
            for (CMidiDeviceConnection* c : *connections)
                if (c->GetPort() == port && c->IsUsable(nullptr, nullptr)) return c->GetDevice();
    return nullptr;
}

int CMidiDeviceConfigManager::GetConfigCount() const { return m_configs ? m_configs->GetCount() : 0; }

// With a null except no configuration is left out, so the answer covers the whole set-up.
bool CMidiDeviceConfigManager::IsDeviceConnectedElsewhere(const CMidiDevice* device,
                                                          const CMidiDeviceConfig* except) const {
    if (!m_configs) return false;
    for (CMidiDeviceConfig* config : *m_configs)
        if (config != except && config->GetConnections() && config->GetConnections()->IsDeviceConnected(device))
            return true;
    return false;
}

void CMidiDeviceConfigManager::AddPortToAllConfigs(CWindowsMidiPort* port, bool add) {
    if (m_configs)
        for (CMidiDeviceConfig* config : *m_configs) config->AddPort(port, add);
}

// ---- the ports of the computer, and the configuration chosen at start

namespace {

// Names shorter than this are no port's (the Windows rule, kept for stored set-ups).
constexpr size_t kShortestPortName = 5;
// This text is also the key by which ChooseConfiguration finds the configuration it made earlier
// and removes it. With a changed text, those in stored set-ups would no longer be replaced.
constexpr const char* kNewlyDetectedName = "Newly Detected Configuration";

// A port system that cannot list its ports offers none.
template <class List>
std::vector<SMidiPortInfo> listed(List list) {
    try {
        return list();
    } catch (const CMidiPortError&) {
        return {};
    }
}

}  // namespace

// Kept for configurations made later, which CreateFromDetectedPorts hands it to, and passed on to
// those that exist now.
void CMidiDeviceConfigManager::SetPortSystem(CMidiPortSystem* ports) {
    m_portSystem = ports;
    if (m_configs)
        for (CMidiDeviceConfig* config : *m_configs) config->SetPortSystem(ports);
}

// Brings the stored port list in line with what the port system offers now. Ports are added or
// marked but not removed, so connections to a device that is unplugged for the moment survive.
void CMidiDeviceConfigManager::Discover(bool detectInputs) {
    if (!m_ports || !m_devices) return;
    // Every mark is cleared first, and the passes below set it again for the ports found. Without
    // a port system the function ends here with all ports undetected.
    for (CWindowsMidiPort* port : *m_ports) port->SetDetected(false);
    m_modified = true;
    if (!m_portSystem) return;
    // An input and an output with the same name share one port object, and a stored port is found
    // again by name, so its connections keep their target.
    auto portNamed = [&](const std::string& name) {
        CWindowsMidiPort* port = FindPort(name);
        return port ? port : CWindowsMidiPort::Create(m_ports, name);
    };
    if (detectInputs)
        for (const SMidiPortInfo& info : listed([&] { return m_portSystem->GetInputPorts(); })) {
            const std::string name = CWindowsMidiPort::NormalisePortName(info.name);
            // The length is taken after the name is normalised: a name of four characters is
            // skipped, one of five is kept.
            if (name.size() < kShortestPortName) continue;
            CWindowsMidiPort* port = portNamed(name);
            // The new mark is left alone here, so that a port found first as an input is still
            // sorted into external or internal by the output pass.
            port->SetHasInput(true);
            port->SetExternal(true);
            port->SetDetected(true);
        }
    for (const SMidiPortInfo& info : listed([&] { return m_portSystem->GetOutputPorts(); })) {
        const std::string name = CWindowsMidiPort::NormalisePortName(info.name);
        if (name.size() < kShortestPortName) continue;
        CWindowsMidiPort* port = portNamed(name);
        port->SetHasOutput(true);
        // Runs once in the life of a port, as the mark is cleared at the end of the block. Later
        // discoveries leave the stored choice of device as it is.
        if (port->IsNew()) {
            if (info.kind == EMidiPortKind::external) {
                port->SetExternal(true);
            } else {
                // A device that already has the port's name is reused and turned internal; only
                // when there is none is a new one made.
                CMidiDevice* device = FindDevice(name);
                const bool made = !device;
                if (made) device = CMidiDevice::Create(m_devices, name, true);
                device->SetExternal(false);
                port->SetInternalDeviceName(device->GetName());
                port->SetHasInternalDevice(true);
                port->SetExternal(false);
                // Filled when the device is made, never again over the user's edits.
                if (made && port->LacksGpoName()) device->GetGeneralMidiBank();
            }
            port->SetNew(false);
        }
        port->SetDetected(true);
    }
}

// Builds a configuration from the ports present now; null when one of the manager's lists is
// missing. Stored configurations are not changed, though new ports and devices join the shared
// lists and stay there.
CMidiDeviceConfig* CMidiDeviceConfigManager::CreateFromDetectedPorts(const std::string& name, bool detectInputs,
                                                                     bool makeCurrent) {
    if (!m_ports || !m_devices || !m_configs) return nullptr;
    m_modified = true;
    // Copied before Discover, which can add devices itself. Comparing with this copy afterwards
    // tells new devices from those the user had.
    const std::vector<CMidiDevice*> before = m_devices->Elements();
    Discover(detectInputs);
    CMidiDeviceConfig* config = CMidiDeviceConfig::Create(m_configs, name, true);
    config->SetPortSystem(m_portSystem);
    for (CWindowsMidiPort* port : m_ports->Elements()) {
        if (!port->IsDetected()) continue;
        CMidiDevice* device = port->GetDeviceInConfig(*config);
        // Only a device absent from the copy gets the General MIDI bank. One that existed before
        // is left alone even if it lacks that bank, since the user may have removed it.
        const bool made = device && std::find(before.begin(), before.end(), device) == before.end();
        if (made && device->HasOutput() && port->LacksGpoName() && !device->FindBankByNamePrefix("General MIDI"))
            device->GetGeneralMidiBank();
    }
    // Comes last so that the devices are bound to the finished configuration.
    if (makeCurrent) SetCurrentConfig(config);
    return config;
}

// Measures the stored configurations against the temporary one, which stands for the ports present
// now. Null means that no single answer exists: two perfect matches or, with create false, several
// equally good best ones or no candidate at all.
CMidiDeviceConfig* CMidiDeviceConfigManager::ChooseConfiguration(CMidiDeviceConfig* temporary,
                                                                 CMidiDeviceConfig* preferred, bool create) {
    if (!temporary || !m_configs) return preferred;
    int undetected = 0, missingInOther = 0, missingHere = 0, fourth = 0;
    // Fills the counters declared above as a side effect, and the ranking key in the loop reads
    // them. The key must therefore be built directly after the call for the same configuration.
    auto perfect = [&](const CMidiDeviceConfig& config) {
        config.CompareWith(*temporary, undetected, missingInOther, missingHere, fourth);
        return undetected == 0 && missingInOther == 0 && missingHere == 0 && fourth == 0;
    };
    // With automatic selection off the preferred configuration wins without being compared; with
    // it on, it must fit perfectly.
    if (preferred && (!m_autoSelect || perfect(*preferred))) return preferred;
    CMidiDeviceConfig* match = nullptr;
    CMidiDeviceConfig* best = nullptr;
    std::array<int, 3> bestKey{1000, 1000, 1000};
    bool tie = false;
    for (CMidiDeviceConfig* config : *m_configs) {
        if (config == temporary) continue;
        if (perfect(*config)) {
            if (match) return nullptr;
            match = config;
            continue;
        }
        // Arrays compare from the first element on, so detected ports that the configuration does
        // not connect weigh most: {0, 3, 2} beats {1, 0, 0}.
        const std::array<int, 3> key{missingHere, missingInOther, undetected};
        if (key < bestKey) {
            best = config;
            bestKey = key;
            // A better key ends an earlier tie. For the keys {1,0,0}, {1,0,0}, {0,2,0} the second
            // sets the tie and the third clears it and becomes the best.
            tie = false;
        } else if (key == bestKey) {
            tie = true;
        }
    }
    if (match) return match;
    if (!create) return tie ? nullptr : best;
    // The previous configuration of this name goes before the copy is made, so repeated starts on
    // changing hardware do not pile them up. It was no perfect match, or the function would have
    // returned above.
    if (CMidiDeviceConfig* old = FindConfig(kNewlyDetectedName); old && old != temporary) old->Delete();
    return temporary->CopyAs(kNewlyDetectedName);
}

// Leaves a current configuration with bound devices on each path that finds one. pick is called
// only when the choice is open, and may be empty or return null.
CMidiDeviceConfig* CMidiDeviceConfigManager::ChooseAtStart(bool* tie, const std::function<CMidiDeviceConfig*()>& pick) {
    if (tie) *tie = false;
    if (!m_configs) return nullptr;
    if (m_configs->IsEmpty()) return CreateFromDetectedPorts("Default Configuration", true, true);
    // Not made current, so m_current is still the user's last choice when it is passed on as the
    // preferred one.
    CMidiDeviceConfig* temporary = CreateFromDetectedPorts("Temporary Configuration", true, false);
    CMidiDeviceConfig* chosen = ChooseConfiguration(temporary, m_current, true);
    // The choice is never the temporary configuration itself, at most a copy of it, so it can go
    // now. It goes before pick runs and is thus not among the configurations to pick from.
    if (temporary) temporary->Delete();
    if (!chosen) {
        // Two perfect matches: the user's pick, which keeps the current one unless made.
        if (tie) *tie = true;
        if (pick) chosen = pick();
        if (!chosen) chosen = m_current ? m_current : m_configs->GetFirst();
    }
    // Called even when the choice was already current, because the devices still have to be bound.
    SetCurrentConfig(chosen);
    return chosen;
}

void CMidiDeviceConfigManager::Report(const std::function<void(const std::string&)>& line) {
    CMidiConfigReport::Report(*this, line);
}

void CMidiDeviceConfigManager::ClearSelection(bool clearRectangles) {
    CMidiConfigNode::ClearSelection(clearRectangles);
    if (m_ports) m_ports->ClearSelection(clearRectangles);
    if (m_devices) m_devices->ClearSelection(clearRectangles);
    if (m_configs) m_configs->ClearSelection(clearRectangles);
}

// The order decides when areas overlap: ports come before devices, and devices before
// configurations.
CMidiConfigNode* CMidiDeviceConfigManager::HitTest(CPoint point, CMidiDeviceConfig* config) {
    CMidiConfigNode* hit = m_ports ? m_ports->HitTest(point, config) : nullptr;
    if (!hit && m_devices) hit = m_devices->HitTest(point, config);
    if (!hit && m_configs) hit = m_configs->HitTest(point, config);
    return hit;
}

void CMidiDeviceConfigManager::Serialize(CArchive& ar) {
    // Declared before the scope object, so it is destroyed after it and still exists when the
    // scope unregisters it.
    CIncrementalSection section;
    section.AddPass(WORD(kMidiConfigVersion));
    section.SelectVersion(0);
    CSectionScope scope(section, ar);
    if (SerializeNodeBase(ar) < 0) return;
    if (ar.IsStoring()) {
        // The reading part below must take the objects in exactly this order.
        ar.WriteObject(m_ports);
        ar.WriteObject(m_devices);
        ar.WriteObject(m_configs);
        ar.WriteObject(m_current);
        ar << std::int32_t(m_autoSelect ? 1 : 0);
        return;
    }
    // Only fills the pointers. Parents are not set and nulls not refused here; adoptTree does both
    // once the whole file is read.
    m_ports = ar.ReadObjectAs<CListWindowsMidiPort>();
    m_devices = ar.ReadObjectAs<CListMidiDevice>();
    m_configs = ar.ReadObjectAs<CListMidiDeviceConfig>();
    m_current = ar.ReadObjectAs<CMidiDeviceConfig>();
    m_autoSelect = ar.ReadLong() != 0;
}

// Names only what the manager owns. The current configuration is left out because m_configs
// already owns it; visiting it here would make adoptTree report it as held twice.
void CMidiDeviceConfigManager::VisitOwned(const std::function<void(CMidiConfigNode*)>& visit) {
    visit(m_ports);
    visit(m_devices);
    visit(m_configs);
}

// Forgets the lists without destroying them. After a failed read this leaves the destructor
// nothing to free, as freeFailedRead deletes each object by itself.
void CMidiDeviceConfigManager::DropLinks() {
    m_ports = nullptr;
    m_devices = nullptr;
    m_configs = nullptr;
    m_current = nullptr;
    CMidiConfigNode::DropLinks();
}

}  // namespace KE
