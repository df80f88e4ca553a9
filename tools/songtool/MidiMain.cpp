// songtool-midi: "songtool midi [--setup FILE]" (play and record have files
// of their own): finds the computer's MIDI
// ports as the program does at start, chooses the configuration to use and
// prints the whole MIDI set-up as text. The set-up file is read, never
// written: this only looks.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/core/DataFolder.h"
#include "platform/midi/RtMidiPortSystem.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "tools/songtool/PlayCommand.h"
#include "tools/songtool/RecordCommand.h"

namespace {

const char kUsage[] = "usage: songtool midi [--setup FILE]\n";

// The set-up stored at the path; an empty one when there is no file yet.
std::unique_ptr<KE::CMidiDeviceConfigManager> loadSetup(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CEngineResult result;
    auto manager = KE::CMidiDeviceConfigManager::Load(path, &result);
    if (!manager) std::fprintf(stderr, "songtool: %s\n", result.Text().c_str());
    return manager;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "play") return songtool::RunPlayCommand(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "record") return songtool::RunRecordCommand(argc, argv);
    std::string path;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--setup" && i + 1 < argc && path.empty()) {
            path = argv[++i];
        } else {
            std::fputs(kUsage, stderr);
            return 1;
        }
    }
    if (path.empty()) path = CDataFolder::GetFilePath(KE::kMidiSetupFileName);
    try {
        std::unique_ptr<KE::CMidiDeviceConfigManager> manager = loadSetup(path);
        if (!manager) return 1;
        KE::CRtMidiPortSystem ports;
        manager->SetPortSystem(&ports);
        bool tie = false;
        // The program's own choice at start (the same call), without its dialog.
        KE::CMidiDeviceConfig* config = manager->ChooseAtStart(&tie);
        bool anyPort = false;
        for (const KE::CWindowsMidiPort* port : *manager->GetPorts()) anyPort = anyPort || port->IsDetected();
        if (!anyPort) std::fprintf(stderr, "%s\n", KE::kNoMidiPortText);
        if (tie && config)
            std::fprintf(stderr,
                         "Two configurations fit the MIDI ports found equally well: the current one, \"%s\", is "
                         "kept.\n",
                         config->GetName().c_str());
        if (config) {
            // The default output is the first open port's, as when playing.
            config->GetDefaultOutputDevice();
            config->CloseAllPorts();
        }
        manager->Report([](const std::string& line) { std::printf("%s\n", line.c_str()); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "songtool: %s\n", e.what());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
