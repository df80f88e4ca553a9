/*
 * Plays a MIDI file through an output port, and holds the session opening and the interrupt flag
 * that the record command uses too. RunPlayCommand parses the arguments and hands them to play,
 * which reads the file once to check it and the measure range, opens the MIDI session, settles on
 * a device and reads the file again with that configuration. The engine then runs on its own queue
 * while a loop here keeps feeding it, until the run is over or a signal sets the flag. A missing
 * port gives exit status 2, so that scripts can tell it from the other failures, which give 1.
 */
#include "tools/songtool/PlayCommand.h"

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "platform/core/DataFolder.h"
#include "platform/midi/RtMidiPortSystem.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace songtool {

namespace {

const char kUsage[] = "usage: songtool play FILE [--port NAME] [--from M] [--to M] [--tempo PERCENT] [--metronome]\n";
const char kNoOutput[] =
    "No MIDI output port: start a software synthesizer such as FluidSynth, or connect a MIDI instrument.\n";
constexpr int kNoPortStatus = 2;

// Set in a signal handler, where only a lock-free atomic may be touched, and polled by the play
// and record loops. Nothing sets it back to false.
std::atomic<bool> g_interrupted{false};

void onInterrupt(int) { g_interrupted = true; }

struct SPlayArgs {
    std::string file;
    std::string port;
    int from = 0;  // measures counted from 1; 0: not given
    int to = 0;
    int tempo = 100;
    bool metronome = false;
};

// Takes a number only when the whole text is one and it lies in low..high: "12x" stops at the x,
// and an empty text leaves end at its start. A number too big for long comes back as LONG_MAX and
// fails the upper limit. value is left as it was on failure.
bool parseNumber(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || end == text || v < low || v > high) return false;
    value = int(v);
    return true;
}

// Starts at 2, past the program's name and "play". An option that lacks its value matches no
// branch and, as it begins with "--", ends in the last return false; a second file name ends there
// too. When an option is repeated, the last one counts.
bool parse(int argc, char** argv, SPlayArgs& args) {
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue)
            args.port = argv[++i];
        else if (arg == "--from" && hasValue) {
            if (!parseNumber(argv[++i], 1, 1000000, args.from)) return false;
        } else if (arg == "--to" && hasValue) {
            if (!parseNumber(argv[++i], 1, 1000000, args.to)) return false;
        } else if (arg == "--tempo" && hasValue) {
            if (!parseNumber(argv[++i], 1, 100000, args.tempo)) return false;
        } else if (arg == "--metronome")
            args.metronome = true;
        else if (arg.rfind("--", 0) != 0 && args.file.empty())
            args.file = arg;
        else
            return false;
    }
    return !args.file.empty();
}

// The set-up stored in the data folder, else an empty one; read, never written.
std::unique_ptr<KE::CMidiDeviceConfigManager> loadSetup() {
    const std::string path = CDataFolder::GetFilePath(KE::kMidiSetupFileName);
    std::error_code error;
    // A path that cannot be looked up counts as missing, since the error goes into the code
    // instead of an exception. Only a file that exists but does not load gives null.
    if (!std::filesystem::exists(path, error)) return KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CEngineResult result;
    auto manager = KE::CMidiDeviceConfigManager::Load(path, &result);
    if (!manager) std::fprintf(stderr, "songtool: %s\n", result.Text().c_str());
    return manager;
}

int play(const SPlayArgs& args) {
    // Read first without a set-up, so that a bad file or measure number is
    // told before any port opens; read again below with the set-up.
    auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
    KE::CMidiImportOptions options;
    options.makeTrackParts = false;
    options.quiet = true;
    const KE::CEngineResult read = KE::LoadMidiFileIntoSong(args.file, *song, options);
    if (!read.ok) {
        std::fprintf(stderr, "songtool: %s\n", read.Text().c_str());
        return 1;
    }
    if (read.HasWarning()) std::fprintf(stderr, "songtool: warning: %s\n", read.Text().c_str());
    KE::CConductor& conductor = *song->GetConductor();
    // These values stand when no range is given: from tick 0, with no end tick.
    std::int32_t start = 0, end = KE::CPlaybackContext::kNoTick, ignored = 0;
    // The command line counts measures from 1 and the engine from 0, so --from 5 looks for measure
    // 4.
    if (args.from && !KE::CRecPlayEngine::FindPlayedMeasure(conductor, args.from - 1, 0, start, ignored)) {
        std::fprintf(stderr, "songtool: the song has no measure %d\n", args.from);
        return 1;
    }
    // The search for the last measure begins at the start tick found above, so the range follows
    // the order of playing. Here the measure's end is kept and its start ignored, the other way
    // round from the call before.
    if (args.to && !KE::CRecPlayEngine::FindPlayedMeasure(conductor, args.to - 1, start, ignored, end)) {
        std::fprintf(stderr, "songtool: the song plays no measure %d after measure %d\n", args.to,
                     args.from ? args.from : 1);
        return 1;
    }

    // Declared after song and so destroyed before it: the engine is gone before the tracks it was
    // given.
    MidiSession session;
    if (!OpenMidiSession(session)) return 1;
    KE::CMidiDeviceConfig* config = session.config;
    KE::CMidiDeviceConfigManager* manager = session.setup;
    KE::CMidiPortManager& ports = *session.ports;
    KE::CMidiDevice* device = nullptr;
    if (config && !args.port.empty()) {
        KE::CWindowsMidiPort* port = manager->FindPort(args.port);
        // A port can be known to the set-up without being connected now, or can have only an
        // input; neither will do here.
        if (!port || !port->IsDetected() || !port->HasOutput()) {
            std::fprintf(stderr, "songtool: there is no MIDI output port \"%s\"\n", args.port.c_str());
            return kNoPortStatus;
        }
        device = port->GetDeviceInConfig(*config);
    }
    ports.OpenPorts();
    // The named port's device has to be the default before the second reading below, as that is
    // where the tracks get theirs.
    if (config && device) config->SetDefaultOutputDevice(device);
    if (config && !device) device = config->GetDefaultOutputDevice();
    if (!config || !device || !config->GetOutputPortOfDevice(*device)) {
        std::fputs(kNoOutput, stderr);
        return kNoPortStatus;
    }
    // Every track plays on the port chosen, as the program's import gives
    // tracks the default device.
    song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
    // The same options as in the first reading, now with the configuration.
    options.midiConfig = config;
    if (const KE::CEngineResult again = KE::LoadMidiFileIntoSong(args.file, *song, options); !again.ok) {
        std::fprintf(stderr, "songtool: %s\n", again.Text().c_str());
        return 1;
    }
    KE::CTrackList* tracks = song->GetTrackList();
    // A metronome device already chosen in the set-up is kept.
    if (args.metronome && !config->GetMetronomeDevice()) config->SetMetronomeDefaults(device);
    std::printf("Playing %s through %s\n", args.file.c_str(),
                config->FindOutputPortOfDevice(device)->GetName().c_str());
    std::fflush(stdout);

    // A JACK server makes a new connection in one of its next cycles, and
    // what the port passes on before goes nowhere: the program opens its
    // ports long before playing, this command just before.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    KE::CRecPlayEngine& engine = ports.GetEngine();
    KE::CRecPlayEngine::SStart run;
    run.tracks = tracks;
    run.config = config;
    run.start = start;
    run.end = end;
    run.metronome = args.metronome;
    run.countInMetronome = false;
    // The scale stretches time, not speed: --tempo 200 gives 0.5 and --tempo 50 gives 2.0.
    // parseNumber lets no tempo below 1 through, so the division is never by zero.
    run.tempoScale = 100.0 / args.tempo;
    // There is no window to receive the engine's notices, so a payload that comes with a drop
    // function is handed to it at once.
    run.procedures.notify = [](UINT, WPARAM, LPARAM lParam, HWND, void (*drop)(LPARAM)) {
        if (drop) drop(lParam);
    };
    // Until here a Ctrl-C ends the process in the usual way; from here on it only sets the flag,
    // and the loop below must see it.
    CatchInterrupts();
    if (!engine.Start(run)) {
        engine.Stop(false);
        return 0;  // nothing to play
    }
    // The idle loop of the program: feed the queue until the run ends or is interrupted.
    while (!g_interrupted && !engine.IsRunOver()) {
        engine.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The argument is true only for a run cut short by a signal.
    engine.Stop(g_interrupted);
    // Under JACK the last messages leave in the server's next cycles; a port
    // closed at once may take them with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // The shell's convention for a process ended by a signal, 128 + 2 = 130. The flag does not
    // tell which signal came, so SIGTERM gives 130 as well.
    return g_interrupted ? 128 + SIGINT : 0;
}

}  // namespace

bool OpenMidiSession(MidiSession& session) {
    std::unique_ptr<KE::CMidiDeviceConfigManager> setup = loadSetup();
    if (!setup) return false;
    session.system = std::make_unique<KE::CRtMidiPortSystem>();
    // The set-up needs the port system before it chooses a configuration.
    setup->SetPortSystem(session.system.get());
    session.config = setup->ChooseAtStart();
    // The plain pointer is taken before the set-up moves into the port manager, which owns it from
    // then on: session.setup holds only as long as session.ports does.
    session.setup = setup.get();
    session.ports = std::make_unique<KE::CMidiPortManager>(std::move(setup), session.system.get());
    return true;
}

void CatchInterrupts() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool WasInterrupted() { return g_interrupted; }

int RunPlayCommand(int argc, char** argv) {
    SPlayArgs args;
    if (!parse(argc, argv, args)) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    // What the engine or the library throws ends as a message and status 1.
    try {
        return play(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "songtool: %s\n", e.what());
        return 1;
    }
}

}  // namespace songtool
