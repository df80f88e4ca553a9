// The MIDI set-up file: the whole tree round-trips to the same bytes, older
// record schemas load with their defaults, saving is whole or not at all,
// and a damaged, truncated or hostile file is refused with a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "SetupFixture.h"
#include "platform/core/Archive.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiProgram.h"

namespace KE {
namespace {

namespace fs = std::filesystem;

// Serialises to memory, so two trees can be compared whole without touching the disk.
std::vector<std::uint8_t> Bytes(CMidiDeviceConfigManager& manager) {
    std::vector<std::uint8_t> out;
    manager.Write(out);
    return out;
}

std::vector<std::string> Names(const CListWindowsMidiPort& ports) {
    std::vector<std::string> names;
    for (auto* p : ports) names.push_back(p->GetName());
    return names;
}

// Owns a fresh directory for the life of a test. Declare it before any stream on a file inside it,
// so that the stream is closed before the directory is deleted.
class TempFolder {
public:
    TempFolder() {
        // Has to be a writable array: mkdtemp replaces the six X characters in place to make the
        // name unique.
        char pattern[] = "/tmp/midisetupXXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(path); }
    // Only joins the path and creates nothing, so a name with an unknown subfolder gives a path
    // that cannot be written.
    std::string File(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

class SetupFile : public test::SetupFixture {
protected:
    // A second configuration and enough of every kind of node to show the
    // order and the references.
    void Enrich() {
        CWindowsMidiPort* fluid = test::AddPort(*manager, "FLUID Synth", false, true, false);
        // The top bit is set, so the value comes back intact only if all 32 bits are stored and it
        // is compared as unsigned.
        fluid->SetSavedVolume(0x80008000u);
        CMidiDevice* gm = CMidiDevice::Create(manager->GetDevices(), "FluidSynth", true);
        // Port and device are tied by name here, so this text has to equal the name given to the
        // device above.
        fluid->SetInternalDeviceName("FluidSynth");
        gm->SetExternal(false);
        gm->SetHasOutput(true);
        // The returned bank is not needed here; the round-trip test later counts 129 programs in
        // bank 0 of this device.
        gm->GetGeneralMidiBank();
        CMidiBank* gs = synth->AddBank(130, "GS");
        CMidiProgram::Create(gs->GetPrograms(), 5, "Strings")->GetDrumNotes()->InsertBefore(nullptr)->SetName("Kick");
        // Added after GS although its number is lower; the round-trip test still expects GS at
        // index 0.
        synth->AddBank(0, "Plain");
        synth->SetBankSelectMethod(kBankSelectCtl32);
        synth->SetReassignPolicy(3);
        synth->SetSysExSettings(true, true, 8, 512, 20);
        synth->ParseDrumChannels("10,11");
        synth->SetHardwareDelay(600);

        config->GetConnections()->GetAt(0)->SetChannelEnabled(3, false);
        config->SetDefaultOutputDevice(other);
        config->SetMetronomeDefaults(synth);
        config->SetPlayAlong(other, 4, 130, 7, true);
        // With true the configuration starts with connections that have no port, so the two made
        // below are not its only entries.
        second = CMidiDeviceConfig::Create(manager->GetConfigs(), "Second", true);
        second->GetConnections()->Connect(fluid, gm);
        second->GetConnections()->Connect(portB, synth)->SetUse(true, false);
        // Comes after the connections are made, because making a configuration current binds the
        // output connections of its devices.
        manager->SetCurrentConfig(second);
        manager->SetAutoSelect(false);
    }
    // Null until Enrich has run. It points into the configuration list of the manager and must not
    // be deleted here.
    CMidiDeviceConfig* second = nullptr;
};

// Equal bytes alone would not notice a field that the writer leaves out, since both outputs would
// lack it. The field checks that follow cover that, and they also show that references lead to
// objects of the new tree.
TEST_F(SetupFile, TheWholeTreeRoundTripsToTheSameBytes) {
    Enrich();
    const std::vector<std::uint8_t> first = Bytes(*manager);
    std::string error;
    auto loaded = CMidiDeviceConfigManager::Read(first.data(), first.size(), &error);
    ASSERT_TRUE(loaded) << error;
    // Filling in the tree while reading must not count as a change, or a set-up would ask to be
    // saved right after loading.
    EXPECT_FALSE(loaded->IsModified());
    EXPECT_EQ(Bytes(*loaded), first);

    EXPECT_EQ(Names(*loaded->GetPorts()), (std::vector<std::string>{"Port A", "Port B", "FLUID Synth"}));
    // Ends the test on a wrong count, since the three GetAt calls below depend on it.
    ASSERT_EQ(loaded->GetDevices()->GetCount(), 3);
    CMidiDevice* s = loaded->GetDevices()->GetAt(0);
    CMidiDevice* o = loaded->GetDevices()->GetAt(1);
    CMidiDevice* gm = loaded->GetDevices()->GetAt(2);
    EXPECT_EQ(s->GetName(), "Synth");
    EXPECT_EQ(s->GetBankSelectMethod(), kBankSelectCtl32);
    EXPECT_EQ(s->GetReassignPolicy(), 3);
    EXPECT_TRUE(s->GetSysExRecord() && s->GetSysExSend()) << "stored SysEx choices survive loading";
    EXPECT_EQ(s->GetSysExBufferSize(), 512);
    EXPECT_EQ(s->GetHardwareDelay(), 600);
    EXPECT_EQ(s->FormatDrumChannels(), "10,11");
    EXPECT_EQ(s->GetBanks()->GetAt(0)->GetLabel(false, true, true), "(130d)* GS");
    EXPECT_EQ(s->FindProgram(130, 5)->GetDrumNotes()->GetAt(0)->GetName(), "Kick");
    EXPECT_EQ(gm->FindBank(0)->GetPrograms()->GetCount(), 129);
    EXPECT_EQ(loaded->GetPorts()->GetAt(2)->GetSavedVolume(), 0x80008000u);
    EXPECT_FALSE(loaded->GetAutoSelect());

    ASSERT_EQ(loaded->GetConfigCount(), 2);
    CMidiDeviceConfig* c1 = loaded->GetConfigs()->GetAt(0);
    CMidiDeviceConfig* c2 = loaded->GetConfigs()->GetAt(1);
    EXPECT_EQ(loaded->GetCurrentConfig(), c2);
    // Compares pointers, not names: a stored reference must come back as the very object in the
    // loaded device list, not as a second copy.
    EXPECT_EQ(c1->GetStoredDefaultOutputDevice(), o);
    EXPECT_EQ(c1->GetMetronomeDevice(), s);
    EXPECT_EQ(c1->GetPlayAlongDevice(), o);
    EXPECT_EQ(c1->GetPlayAlongChannel(), 4);
    EXPECT_FALSE(c1->GetConnections()->GetAt(0)->IsChannelEnabled(3));
    EXPECT_EQ(c1->GetConnections()->GetAt(0)->GetPort(), loaded->GetPorts()->GetAt(0));
    // The external devices unassigned, then the two connections made.
    ASSERT_EQ(c2->GetConnections()->GetCount(), 3);
    EXPECT_TRUE(c2->GetConnections()->GetAt(0)->HasNoPort());
    CMidiDeviceConnection* fluid = c2->GetConnections()->GetAt(1);
    EXPECT_EQ(fluid->GetDevice(), gm);
    // Enrich called SetUse(true, false) on this connection: input on, output off.
    EXPECT_FALSE(c2->GetConnections()->GetAt(2)->GetUseOutput());
    EXPECT_EQ(c2->GetConnections()->GetAt(2)->GetDevice(), s);
    // The output connections bound when the current configuration was made current.
    EXPECT_EQ(gm->GetOutputConnection(), fluid);
    // Every node reaches the manager and its configuration again.
    EXPECT_EQ(fluid->GetConfigManager(), loaded.get());
    EXPECT_EQ(fluid->GetConfig(), c2);
    // Follows the parent links upwards, from program to bank to device.
    EXPECT_EQ(s->FindProgram(130, 5)->GetBank()->GetDevice(), s);
}

TEST_F(SetupFile, SavingIsWholeAndClearsModifiedOnlyOnceInPlace) {
    Enrich();
    TempFolder folder;
    const std::string path = folder.File(kMidiSetupFileName);
    EXPECT_TRUE(manager->IsModified());
    // The streamed text is evaluated only when the assertion fails, so the second Save does not
    // run in the normal case.
    ASSERT_TRUE(manager->Save(path)) << manager->Save(path).Text();
    EXPECT_FALSE(manager->IsModified());

    CEngineResult result;
    auto loaded = CMidiDeviceConfigManager::Load(path, &result);
    ASSERT_TRUE(loaded) << result.Text();
    // A second file name keeps the first file as it was, so the two can be compared.
    const std::string again = folder.File("again.cfg");
    ASSERT_TRUE(loaded->Save(again));
    std::ifstream a(path, std::ios::binary), b(again, std::ios::binary);
    // Strings built from stream iterators keep zero bytes, so the comparison covers the full
    // contents of both files.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));

    // A save that cannot be made keeps the set-up modified, for the next try,
    // and leaves the old file as it was.
    const auto before = fs::file_size(path);
    // Enrich had set this to false, so it is a real change that marks the set-up modified again.
    // Without it the flag would still be clear from the first save, and the later check would have
    // nothing to find.
    manager->SetAutoSelect(true);
    // The folder "missing" was never created, so the file cannot be opened for writing.
    CEngineResult failed = manager->Save(folder.File("missing/MidiDev.cfg"));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.message.empty());
    EXPECT_TRUE(manager->IsModified());
    EXPECT_EQ(fs::file_size(path), before);
}

// Writes archive records by hand, as older versions of the program did.
class RecordWriter {
public:
    // Keeps writing to the caller's vector, which has to outlive this object.
    explicit RecordWriter(std::vector<std::uint8_t>& out) : ar(out) {}
    // A new object of the class; its index for later references.
    WORD Object(const std::string& cls, WORD schema) {
        // Classes and objects draw on one series of numbers. The first object of a class writes
        // the tag 0xFFFF, schema, name length and name, and uses two numbers: for the manager,
        // class 1 and object 2, then for the port list, class 3 and object 4. A further object of
        // a known class would write 0x8000 with the class number and use one; its schema argument
        // is then ignored.
        auto found = m_classes.find(cls);
        if (found != m_classes.end()) {
            ar << WORD(0x8000 | found->second);
        } else {
            ar << WORD(0xFFFF) << schema << WORD(cls.size());
            ar.Write(cls.data(), cls.size());
            m_classes[cls] = m_next++;
        }
        return m_next++;
    }
    // Takes a number returned by Object, not a class number. The target has to be written earlier
    // in the stream.
    void Ref(WORD index) { ar << index; }
    void Null() { ar << WORD(0); }
    void Longs(int count, std::int32_t value) {
        for (int i = 0; i < count; ++i) ar << value;
    }
    CArchive ar;

private:
    std::map<std::string, WORD> m_classes;
    // Starts at 1 because 0 is written for a null reference.
    WORD m_next = 1;
};

// Holds the schema number of the four records whose layout varies; the lists and the manager stay
// at 1004. A test names just the members it changes, and the rest keep the newest layout.
struct SOldSchemas {
    WORD device = 1004, connection = 1004, config = 1004, port = 1004;
    bool deviceTwice = false;
};

// Writes a small set-up field by field: one port, one device and one configuration with one
// connection. The order is the format itself, so a field moved or given another width shifts all
// that follows. A child record begins with a reference to its parent, which is why the returned
// numbers are kept.
std::vector<std::uint8_t> OldFile(const SOldSchemas& s) {
    std::vector<std::uint8_t> out;
    RecordWriter w(out);
    const WORD manager = w.Object("CMidiDeviceConfigManager", 1004);
    w.Null();
    const WORD portList = w.Object("CListWindowsMidiPort", 1004);
    w.Ref(manager);
    w.ar << BYTE(1) << WORD(1);
    const WORD port = w.Object("CWindowsMidiPort", s.port);
    w.Ref(portList);
    w.Longs(4, 0);
    w.ar << BYTE(1) << BYTE(0) << BYTE(1) << BYTE(1) << BYTE(0) << BYTE(0);
    w.ar.WriteString("Port A");
    w.ar.WriteString("");
    // Four bytes that exist from schema 526 on; a 525 record goes straight to the next object.
    if (s.port >= 526) w.ar << DWORD(0x12345678);
    const WORD deviceList = w.Object("CListMidiDevice", 1004);
    w.Ref(manager);
    // The count has to agree with what follows. With deviceTwice it is 2, and the second entry is
    // a mere reference to the first device, written after its record.
    w.ar << WORD(s.deviceTwice ? 2 : 1);
    const WORD device = w.Object("CMidiDevice", s.device);
    w.Ref(deviceList);
    w.ar << BYTE(0) << BYTE(1) << BYTE(1) << BYTE(1) << std::int16_t(0) << std::int16_t(0);
    w.ar.WriteString("Synth");
    w.ar << std::int16_t(1);
    w.Object("CListMidiBank", 1004);
    w.Ref(device);
    w.ar << WORD(0);
    w.Null();  // output connection
    w.Longs(16, -1);
    w.Longs(16, 0);
    w.Longs(16, 0);
    // Two steps of growth: the SysEx settings exist from 508 and the reassign policy from 1004. A
    // 1003 record therefore has the first and lacks the second.
    if (s.device >= 508) w.ar << BYTE(1) << BYTE(1) << std::int16_t(8) << std::int16_t(256) << std::int16_t(5);
    if (s.device >= 1004) w.ar << std::int16_t(3);
    if (s.deviceTwice) w.Ref(device);
    const WORD configList = w.Object("CListMidiDeviceConfig", 1004);
    w.Ref(manager);
    w.ar << WORD(1);
    const WORD config = w.Object("CMidiDeviceConfig", s.config);
    w.Ref(configList);
    w.ar.WriteString("Old");
    // Records below 498 carry two more references after the name. A reader has to consume them, or
    // the connection list would be read from the wrong place.
    if (s.config < 498) {
        w.Ref(portList);
        w.Null();
    }
    const WORD connections = w.Object("CListMidiDeviceConnection", 1004);
    w.Ref(config);
    w.ar << WORD(1);
    w.Object("CMidiDeviceConnection", s.connection);
    w.Ref(connections);
    w.Longs(4, 0);
    w.Ref(port);
    w.Ref(device);
    // Input off, output on. Records up to 496 lack both bytes, and the connection is then used in
    // both directions.
    if (s.connection > 496) w.ar << BYTE(0) << BYTE(1);
    w.Longs(16, 1);
    w.Ref(device);  // default output device
    w.Null();       // metronome device
    w.ar << std::int16_t(9) << BYTE(76) << BYTE(108) << BYTE(37) << BYTE(76) << BYTE(44) << BYTE(76);
    w.ar << std::int16_t(10) << BYTE(0);
    w.Null();  // play-along device
    w.ar << std::int16_t(0) << std::int16_t(0) << std::int16_t(0) << BYTE(0);
    // Refers back to the configuration already written, so the current one is the same object as
    // the list entry.
    w.Ref(config);  // current configuration
    w.ar << std::int32_t(1);
    return out;
}

// Loads three files: all records at the newest schema, all four at the last schema before a
// change, and one with only the device record at 1003.
TEST(SetupFileSchemas, OlderRecordsLoadWithTheirDefaults) {
    std::string error;
    {
        const auto bytes = OldFile({});
        auto m = CMidiDeviceConfigManager::Read(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(m) << error;
        CMidiDevice* d = m->GetDevices()->GetAt(0);
        EXPECT_EQ(d->GetReassignPolicy(), 3);
        EXPECT_EQ(d->GetSysExBufferCount(), 8);
        EXPECT_EQ(m->GetPorts()->GetAt(0)->GetSavedVolume(), 0x12345678u);
        auto* c = m->GetCurrentConfig()->GetConnections()->GetAt(0);
        EXPECT_FALSE(c->GetUseInput());
        EXPECT_TRUE(c->GetUseOutput());
    }
    {
        // Each number is the highest that still has the old layout: 507 is below 508, 496 is not
        // above 496, 497 is below 498 and 525 is below 526. An off-by-one in the reader's
        // comparison would misread the file.
        const auto bytes = OldFile({.device = 507, .connection = 496, .config = 497, .port = 525});
        auto m = CMidiDeviceConfigManager::Read(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(m) << error;
        CMidiDevice* d = m->GetDevices()->GetAt(0);
        // The missing SysEx fields take the values a newly made device has, 32 buffers of 1024
        // with delay 60, not zeros.
        EXPECT_EQ(d->GetSysExBufferCount(), 32);
        EXPECT_EQ(d->GetSysExBufferSize(), 1024);
        EXPECT_EQ(d->GetSysExDelay(), 60);
        EXPECT_FALSE(d->GetSysExRecord());
        EXPECT_FALSE(d->GetSysExSend());
        EXPECT_EQ(d->GetReassignPolicy(), 0);
        EXPECT_EQ(m->GetPorts()->GetAt(0)->GetSavedVolume(), 0u);
        CMidiDeviceConfig* config = m->GetCurrentConfig();
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->GetName(), "Old");
        // Stored near the end of the file, so it resolves correctly only if the shorter records
        // before it were read to their exact length.
        EXPECT_EQ(config->GetStoredDefaultOutputDevice(), d);
        auto* c = config->GetConnections()->GetAt(0);
        EXPECT_TRUE(c->GetUseInput() && c->GetUseOutput());
        // The extra reference to the port list in the old configuration record must not add a
        // second port.
        EXPECT_EQ(m->GetPorts()->GetCount(), 1);
        // Saved again, it is in today's schema and reads back the same.
        std::vector<std::uint8_t> now;
        // The rewritten bytes are compared with a further rewrite and not with the old file, whose
        // record layouts differ.
        m->Write(now);
        auto again = CMidiDeviceConfigManager::Read(now.data(), now.size(), &error);
        ASSERT_TRUE(again) << error;
        std::vector<std::uint8_t> twice;
        again->Write(twice);
        EXPECT_EQ(twice, now);
    }
    {
        const auto bytes = OldFile({.device = 1003});
        auto m = CMidiDeviceConfigManager::Read(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(m) << error;
        // Policy falls back to 0 while the buffer count keeps the stored 8, which shows that the
        // two device additions are decided separately.
        EXPECT_EQ(m->GetDevices()->GetAt(0)->GetReassignPolicy(), 0);
        EXPECT_EQ(m->GetDevices()->GetAt(0)->GetSysExBufferCount(), 8);
    }
}

TEST_F(SetupFile, DamagedTruncatedAndHostileFilesAreRefusedWithAMessage) {
    // Every kind of node once, and references forward and back.
    CMidiBank* gs = synth->AddBank(130, "GS");
    CMidiProgram::Create(gs->GetPrograms(), 5, "Strings")->GetDrumNotes()->InsertBefore(nullptr)->SetName("Kick");
    config->SetDefaultOutputDevice(other);
    CMidiDeviceConfig::Create(manager->GetConfigs(), "Second", true);
    // Built without Enrich: the loop below parses each shorter prefix, so its work grows with the
    // square of the size, and a bank of 129 programs would make it far slower.
    const std::vector<std::uint8_t> good = Bytes(*manager);
    // Starts with no bytes at all and stops one short of the full length, which is the one prefix
    // that must load.
    for (size_t n = 0; n < good.size(); ++n) {
        std::string error;
        EXPECT_FALSE(CMidiDeviceConfigManager::Read(good.data(), n, &error)) << n;
        EXPECT_FALSE(error.empty()) << n;
        // Where the reading stopped is said once.
        const size_t at = error.find("(at byte ");
        if (at != std::string::npos) {
            // Searches on from one character past the first hit, so it finds only a repeat, as
            // when an outer handler adds the position again.
            EXPECT_EQ(error.find("(at byte ", at + 1), std::string::npos) << error;
        }
    }
    // The first member labels the case in failure output; the last is text the error message has
    // to contain.
    struct SCase {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    std::vector<SCase> cases = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, ""},
        {"a device held twice", OldFile({.deviceTwice = true}), "twice"},
        {"a newer schema", OldFile({.device = 1005}), "newer"},
    };
    // Uses EXPECT throughout, so one failing case does not hide the others.
    for (const SCase& c : cases) {
        std::string error;
        EXPECT_FALSE(CMidiDeviceConfigManager::Read(c.bytes.data(), c.bytes.size(), &error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

TEST(SetupFileStart, AnUnreadableFileIsKeptAsideAndANewSetupStartsModified) {
    TempFolder folder;
    const std::string path = folder.File(kMidiSetupFileName);
    CEngineResult result;
    // With no file at the path the caller still gets a usable set-up and a successful result
    // without a warning. It counts as modified, so it is known to need saving.
    auto fresh = CMidiDeviceConfigManager::CreateConfigManager(path, &result);
    EXPECT_TRUE(result) << "no file yet is no fault";
    EXPECT_FALSE(result.HasWarning());
    EXPECT_TRUE(fresh->IsModified());

    { std::ofstream(path) << "not a set-up"; }
    // The same path now holds text that cannot be parsed. The call still returns an empty set-up,
    // and the trouble is reported as a warning in the result.
    auto replaced = CMidiDeviceConfigManager::CreateConfigManager(path, &result);
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(result.HasWarning());
    // The message has to name the file the old contents went to, so that the user can find them.
    EXPECT_NE(result.message.find(kDamagedMidiSetupFileName), std::string::npos) << result.message;
    EXPECT_TRUE(replaced->IsModified());
    EXPECT_EQ(replaced->GetConfigCount(), 0);
    // The old file is moved, not copied, so a later save to this path cannot overwrite the
    // contents set aside.
    EXPECT_FALSE(fs::exists(path));
    std::ifstream kept(folder.File(kDamagedMidiSetupFileName));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a set-up");
}

TEST_F(SetupFile, ListsMoveByOnePlaceAndHitTestsFindPortsFirst) {
    Enrich();
    CListMidiDevice* devices = manager->GetDevices();
    CMidiDevice* first = devices->GetAt(0);
    CMidiDevice* last = devices->GetAt(devices->GetCount() - 1);
    // True moves towards the front and false towards the end. At either end the call returns false
    // and leaves the order alone.
    EXPECT_FALSE(devices->Move(first, true));
    EXPECT_FALSE(devices->Move(last, false));
    EXPECT_EQ(devices->GetAt(0), first);
    EXPECT_TRUE(devices->Move(last, true));
    // With three devices the last one goes from index 2 to index 1.
    EXPECT_EQ(devices->GetAt(devices->GetCount() - 2), last);

    // Port and connection get the same rectangle, so a point inside hits both and the answer shows
    // which is looked at first.
    portA->SetRect(CRect(0, 0, 100, 20));
    config->GetConnections()->GetAt(0)->SetRect(CRect(0, 0, 100, 20));
    // Passes the first configuration although Enrich made the second one current: the connections
    // searched are those of the argument.
    EXPECT_EQ(manager->HitTest(CPoint(5, 5), config), portA);
    EXPECT_EQ(manager->HitTest(CPoint(5, 25), config), nullptr);
    // An empty rectangle contains no point, which takes the port out of the way and lets the
    // connection beneath be found.
    portA->SetRect(CRect());
    EXPECT_EQ(manager->HitTest(CPoint(5, 5), config), config->GetConnections()->GetAt(0));
}

}  // namespace
}  // namespace KE
