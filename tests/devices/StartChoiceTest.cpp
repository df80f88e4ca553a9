// The start's choice as the program makes it (the user's pick on a tie), a
// damaged set-up file kept beside the new one, and description files read
// by their kind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/DeviceDescription.h"
#include "scrivel/devices/DeviceDescriptionFile.h"
#include "scrivel/devices/DeviceDescriptionLibrary.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace KE {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so that the bytes compare exactly with what was written. A file that cannot be
// opened gives an empty string, not an error, so a comparison with expected text fails as it
// should.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StartChoice, ATieAsksThePickAndItsCancelKeepsTheCurrentOne) {
    CLoopbackMidiPortSystem ports;
    ports.AddOutput("Soft Synth", EMidiPortKind::softwareSynth);
    struct Row {
        const char* pick;  // null: the user cancels
        const char* expected;
    };
    // One row has the user pick the copy, the other has the user cancel. Each pass builds its own
    // manager over the same ports, so the first choice cannot influence the second.
    for (const Row& row : {Row{"Twin", "Twin"}, Row{nullptr, "Empty"}}) {
        auto manager = CMidiDeviceConfigManager::CreateEmpty();
        manager->SetPortSystem(&ports);
        // The first start makes the default configuration from the one port; its copy fits just as
        // well, which prepares the tie.
        manager->ChooseAtStart()->CopyAs("Twin");
        // The current one does not fit; the other two fit exactly.
        manager->SetCurrentConfig(CMidiDeviceConfig::Create(manager->GetConfigs(), "Empty", false));
        int asked = 0;
        bool tie = false;
        CMidiDeviceConfig* chosen = manager->ChooseAtStart(&tie, [&]() -> CMidiDeviceConfig* {
            ++asked;
            // The temporary configuration is gone before the user is asked.
            EXPECT_EQ(manager->FindConfig("Temporary Configuration"), nullptr);
            return row.pick ? manager->FindConfig(row.pick) : nullptr;
        });
        // The flag tells that several configurations fitted, and it stays true when the user has
        // settled the matter by a pick.
        EXPECT_TRUE(tie);
        EXPECT_EQ(asked, 1);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->GetName(), row.expected);
        EXPECT_EQ(manager->GetCurrentConfig(), chosen);
        // The default one, Twin and Empty: a fourth would mean that the temporary configuration
        // was left behind or a new one was made.
        EXPECT_EQ(manager->GetConfigCount(), 3);
    }
}

TEST(StartChoice, AnotherSynthesizerIsChosenWithoutAskingAndHasThePlaybackPort) {
    CLoopbackMidiPortSystem ports;
    ports.AddOutput("First Synth", EMidiPortKind::softwareSynth);
    auto manager = CMidiDeviceConfigManager::CreateEmpty();
    manager->SetPortSystem(&ports);
    ASSERT_EQ(manager->ChooseAtStart()->GetName(), "Default Configuration");
    ports.Remove("First Synth");
    ports.AddOutput("Second Synth", EMidiPortKind::softwareSynth);
    int asked = 0;
    // If this were called, its null would count as a cancel and keep the current configuration.
    // The count of 0 shows that a start where nothing fits does not ask.
    CMidiDeviceConfig* chosen = manager->ChooseAtStart(nullptr, [&]() -> CMidiDeviceConfig* {
        ++asked;
        return nullptr;
    });
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(chosen->GetName(), "Newly Detected Configuration");
    CMidiDevice* playback = chosen->GetDefaultOutputDevice();
    ASSERT_NE(playback, nullptr);
    // Playback must go to the synthesizer that is there now, not to the device of the removed one.
    EXPECT_EQ(playback, chosen->FindDeviceByOutputPortName("Second Synth"));
}

TEST(DamagedSetupFile, EveryDamagedCopyIsKeptAndTheFileIsMovedAside) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const std::string path = (folder / kMidiSetupFileName).string();
    // Two damaged starts in a row: the first copy is the user's too.
    for (const std::string bytes : {"first damage", "second damage"}) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the manager reads it. The file is written in each pass because the one
        // before moved it away.
        std::ofstream(path, std::ios::binary) << bytes;
        CEngineResult result;
        auto fresh = CMidiDeviceConfigManager::CreateConfigManager(path, &result);
        // Damage is no failure of the call: it still gives a usable manager and reports the
        // trouble as a warning.
        ASSERT_TRUE(fresh);
        EXPECT_TRUE(result.HasWarning());
        EXPECT_FALSE(fs::exists(path)) << "nothing may be saved over it";
    }
    EXPECT_EQ(Slurp(folder / kDamagedMidiSetupFileName), "first damage");
    // The first copy has the plain name and the second gets a number, so neither overwrites the
    // other.
    EXPECT_EQ(Slurp(folder / "MidiDev.damaged.2.cfg"), "second damage");

    // A folder that cannot take the copy: the warning says so and the file stays as it was.
    std::ofstream(path, std::ios::binary) << "third damage";
    // Without write permission on the folder no file can be created in it or renamed out of it, so
    // neither a copy nor a move can work.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    const CEngineResult stuck = CMidiDeviceConfigManager::KeepDamagedFile(path, "why");
    // Given back before the checks, so that the temporary folder can be removed whatever they
    // find.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    // The root user is not held back by the permissions, so the copy may succeed there and these
    // two checks would not apply.
    if (::geteuid() != 0) {
        EXPECT_NE(stuck.message.find("nor kept aside"), std::string::npos) << stuck.message;
        EXPECT_EQ(Slurp(path), "third damage");
    }
    // The caller's reason is handed on whether or not the file could be kept, so this holds for
    // root too.
    EXPECT_EQ(stuck.detail, "why");
}

TEST(DescriptionFileKinds, EachFileIsReadByItsKind) {
    QTemporaryDir dir;
    // Returns the path it wrote, so that a file can be made right inside the table of cases.
    const auto write = [&dir](const std::string& name, const std::string& bytes) {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    std::ifstream sample(KE_TEST_DATA_DIR "/pocketsynth.ins", std::ios::binary);
    const std::string instruments(std::istreambuf_iterator<char>(sample), {});
    // The sample's text is used again under other names below; were it empty, those cases would
    // fail for the wrong reason.
    ASSERT_FALSE(instruments.empty());
    struct Case {
        std::string path;
        bool ok;
        size_t manufacturers;
        const char* says;  // in the message; "" for none
    };
    // LOUD.INS holds the same text as the sample that reads well, so only the capitals in its name
    // can refuse it. The missing file's path becomes "missing.ins.gone.ins", which was never
    // written. An .ins file that is empty of definitions or cannot be opened is still ok, with a
    // warning and one manufacturer; a refused file adds none.
    const Case cases[] = {
        // An instrument definition file is never opened as a ".mdd" first.
        {KE_TEST_DATA_DIR "/pocketsynth.ins", true, 1, ""},
        {write("LOUD.INS", instruments), false, 0, "small letters"},
        {write("notes.ins", "; nothing but a comment\n"), true, 1, "holds no instrument definitions"},
        {write("missing.ins", "").append(".gone.ins"), true, 1, "cannot be opened"},
        {write("foreign.mdd", instruments), false, 0, "not a MIDI Device Description file"},
    };
    for (const Case& c : cases) {
        // A new library for each case, so that the manufacturers counted come from this file
        // alone.
        CDeviceDescriptionLibrary library;
        CDeviceDescriptionFile file;
        const CEngineResult read = library.ReadFileOfKind(c.path, file);
        EXPECT_EQ(read.ok, c.ok) << c.path << ": " << read.Text();
        EXPECT_EQ(library.GetManufacturers().size(), c.manufacturers) << c.path;
        // An empty text stands for a clean read, for which there must be no warning at all.
        if (*c.says)
            EXPECT_NE(read.Text().find(c.says), std::string::npos) << c.path << ": " << read.Text();
        else
            EXPECT_FALSE(read.HasWarning()) << read.Text();
    }
    CDeviceDescriptionLibrary library;
    CDeviceDescriptionFile file;
    // Stops the test on a failed read, before front() is called on a list that could be empty.
    ASSERT_TRUE(library.ReadFileOfKind(KE_TEST_DATA_DIR "/pocketsynth.ins", file));
    const CDeviceManufacturer& maker = *library.GetManufacturers().front();
    EXPECT_EQ(maker.GetName(), "Pocketsynth");
    ASSERT_EQ(maker.GetDevices().size(), 1u);
    EXPECT_EQ(maker.GetDevices().front()->GetName(), "Sound Box");
}

}  // namespace
}  // namespace KE
