/*
 * Records a take from a MIDI input port and saves it as a MIDI file. Two songs are at work: the
 * engine runs over one, and the take is built in the other. The input's callback only raises a
 * flag; the loop in record sees it and passes the input's queue to the recording engine, which
 * calls back through CommandLink to start and stop the run and to transcribe and save the take.
 * The session must be open and the input attached to the playing engine before the recording
 * begins, and the input is detached before it goes away.
 */
#include "tools/songtool/RecordCommand.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/AtomicFile.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/foundation/EngineResult.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/sequencer/RecordInput.h"
#include "scrivel/sequencer/RecordingEngine.h"
#include "scrivel/sequencer/RecordingLink.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "tools/songtool/PlayCommand.h"
#include "tools/songtool/Road.h"

namespace songtool {

namespace {

const char kUsage[] = "usage: songtool record OUT --seconds N [--port NAME]\n";
const char kNoInput[] = "No MIDI input port: connect a MIDI instrument or keyboard.\n";
constexpr int kNoPortStatus = 2;
// One day. The limit also bounds the measures made in advance: 86400 seconds give 43202.
constexpr int kMostSeconds = 24 * 60 * 60;

struct SRecordArgs {
    std::string out;
    std::string port;
    int seconds = 0;
};

// Both the file name and --seconds are required; seconds left at 0 means it was not given, as a
// given value is at least 1. A second file name or an option without its value fails.
bool parse(int argc, char** argv, SRecordArgs& args) {
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            args.port = argv[++i];
        } else if (arg == "--seconds" && hasValue) {
            char* end = nullptr;
            const char* text = argv[++i];
            const long v = std::strtol(text, &end, 10);
            if (!end || *end || end == text || v < 1 || v > kMostSeconds) return false;
            args.seconds = int(v);
        } else if (arg.rfind("--", 0) != 0 && args.out.empty()) {
            args.out = arg;
        } else {
            return false;
        }
    }
    return !args.out.empty() && args.seconds > 0;
}

// Looks at the text from the last dot on, in lower case, so "take.MID" passes and "take.mid.txt"
// does not.
bool isMidiFileName(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot);
    // The cast matters: tolower is undefined for a negative char, which a byte of a UTF-8 name can
    // be.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".mid" || ext == ".midi";
}

// The command line stands in for the view: no score to show, the run is the
// engine's own, the take goes to OUT.
class CommandLink : public KE::CRecordingLink {
public:
    // Keeps references to the engine and the song and a plain pointer to the configuration, so all
    // three must outlive the link.
    CommandLink(KE::CRecPlayEngine& engine, KE::CSong& song, KE::CMidiDeviceConfig* config, std::string out)
        : m_engine(engine), m_song(song), m_config(config), m_out(std::move(out)) {}

    void WaitForLayout() override {}
    void PrepareView() override {}
    void SelectTrack(KE::CTrack*) override {}
    void SelectSongEnd() override {}
    // Any message shown makes the command fail: record turns the flag into exit status 1.
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        failed = true;
    }
    // The track and number passed in are not used. The run is given no end tick, because the loop
    // in record decides when the time is up.
    bool StartRun(KE::CTrack*, int) override {
        KE::CRecPlayEngine::SStart run;
        run.tracks = m_song.GetTrackList();
        run.config = m_config;
        run.record = true;
        run.end = KE::CPlaybackContext::kNoTick;
        run.countInMetronome = false;
        // As in play: no window takes the notices, so their payloads are dropped at once.
        run.procedures.notify = [](UINT, WPARAM, LPARAM lParam, HWND, void (*drop)(LPARAM)) {
            if (drop) drop(lParam);
        };
        if (m_engine.Start(run)) return true;
        m_engine.Stop(false);
        std::fputs("songtool: the recording could not start\n", stderr);
        failed = true;
        return false;
    }
    void StopRun() override { m_engine.Stop(true); }
    bool HasDrumTrack() const override { return false; }
    // A failed save is raised as an engine error, with the file's name as its text when the result
    // has none.
    void SaveTake(KE::CSong& take) override {
        const KE::CEngineResult result = KE::SaveSongAsMidiFile(take, m_out);
        if (!result) KE::RaiseEngineError(result.code, result.message.empty() ? m_out : result.message);
        saved = true;
    }
    // A take that cannot be transcribed gives only a warning and leaves failed alone, so it does
    // not by itself make the command fail. The hands are not split, so the take stays on its one
    // staff.
    void TranscribeTake(KE::CSong& take, bool, bool) override {
        RoadOptions road;
        road.splitHands = false;
        const KE::CEngineResult result = TranscribeForRoad(take, road);
        if (!result) std::fprintf(stderr, "songtool: warning: %s\n", result.Text().c_str());
    }
    void SplitHands(KE::CTrack*, KE::CTrack*&, KE::CTrack*&) override {}
    void SplitDrums(KE::CUndoManager*, KE::CTrack*, const std::vector<KE::CTrack*>&) override {}
    void CopyKeySignatures(KE::CUndoManager*, KE::CTrack*, const KE::CTrack*) override {}
    void RebuildSoundChanges(KE::CUndoManager*, KE::CTrack*) override {}

    bool failed = false;
    bool saved = false;

private:
    KE::CRecPlayEngine& m_engine;
    KE::CSong& m_song;
    KE::CMidiDeviceConfig* m_config;
    std::string m_out;
};

// The input port named, else the first one found; null after the message.
const KE::CWindowsMidiPort* findInput(KE::CMidiDeviceConfigManager& setup, const std::string& name) {
    // A port asked for by name is never replaced by another one; only without a name does the
    // first connected input in the set-up's list serve.
    if (!name.empty()) {
        const KE::CWindowsMidiPort* port = setup.FindPort(name);
        if (port && port->IsDetected() && port->HasInput()) return port;
        std::fprintf(stderr, "songtool: there is no MIDI input port \"%s\"\n", name.c_str());
        return nullptr;
    }
    for (const KE::CWindowsMidiPort* port : *setup.GetPorts())
        if (port->IsDetected() && port->HasInput()) return port;
    std::fputs(kNoInput, stderr);
    return nullptr;
}

// Room for the take: measures of 4/4 at the song's tempo past its length.
void addMeasures(KE::CSong& song, int seconds) {
    const KE::CMeterDef meter(4, 4);
    // Counts two seconds a measure, which is 4/4 at 120 quarter notes a minute, plus two measures
    // to spare: 10 seconds give 5 + 2 = 7 measures, or 14 seconds of room.
    song.GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), seconds / 2 + 2,
                                     KE::FinalBarline::MovesToEnd);
}

int record(const SRecordArgs& args) {
    // Checked before any port opens, so that a wrong name is told before the user has played
    // anything.
    if (!isMidiFileName(args.out)) {
        std::fprintf(stderr, "songtool: %s: a take is saved as a MIDI file (.mid or .midi)\n", args.out.c_str());
        return 1;
    }
    MidiSession session;
    if (!OpenMidiSession(session)) return 1;
    const KE::CWindowsMidiPort* port = findInput(*session.setup, args.port);
    if (!port) return kNoPortStatus;

    // TranscribeForRoad needs the engraved layer registered, and the take is transcribed through
    // it.
    KE::RegisterEngraveLayer();
    KE::CSong song(nullptr, nullptr, nullptr, 1);
    KE::CSong take(nullptr, nullptr, nullptr, 1);
    // Both songs get the same measures, so a place in one exists in the other.
    addMeasures(song, args.seconds);
    addMeasures(take, args.seconds);
    // On a staff of its own: a MIDI file holds the part's staves.
    take.GetConductor()->CreateTrack(nullptr, true, KE::Placement::After, nullptr);

    // Declared before the input, whose callback refers to it, so that it is destroyed after it.
    std::atomic<bool> arrived{false};
    KE::CRecordInput input(song.GetConductor(), {{}, {}, [&arrived](UINT) { arrived = true; }});
    input.OpenPort(*session.system, port->GetName());
    session.ports->OpenPorts();
    // A JACK server makes a new connection in one of its next cycles: what
    // is played before goes nowhere.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    KE::CRecPlayEngine& engine = session.ports->GetEngine();
    engine.SetRecordInput(&input);

    CommandLink link(engine, song, session.config, args.out);
    KE::CRecordingEngine::SSetup setup;
    setup.song = &song;
    setup.part = song.GetCurrentStaffArrangement();
    setup.take = &take;
    // The range is the whole of the song, from its first measure to the end of the measures just
    // added.
    setup.range.start = KE::CLocation(0, KE::CSlice(0, 1));
    setup.range.end = song.GetConductor()->GetEndLocation();
    std::string error;
    setup.error = [&error](const std::string& text) { error = text; };
    KE::CRecordingEngine rec(link, std::move(setup));
    // Begin is tried only once the target is prepared. On failure the input is detached first: the
    // engine belongs to the session and outlives it.
    if (!rec.PrepareTarget() || !rec.Begin()) {
        engine.SetRecordInput(nullptr);
        return 1;
    }

    CatchInterrupts();
    // The take's seconds count from when the run records, which is when the user may play.
    bool told = false;
    // Only a first value: the deadline counts once told is true, and it is then set anew.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(args.seconds);
    while (!WasInterrupted() && (!told || std::chrono::steady_clock::now() < end) && !engine.IsRunOver()) {
        engine.Pump();
        if (!told && input.IsRecording()) {
            told = true;
            end = std::chrono::steady_clock::now() + std::chrono::seconds(args.seconds);
            std::printf("Recording from %s for %d seconds into %s\n", port->GetName().c_str(), args.seconds,
                        args.out.c_str());
            std::fflush(stdout);
        }
        // The flag is read and cleared in one step before the queue is read. Input that arrives
        // during the reading raises it again and is picked up on the next pass, at most a pause
        // later.
        if (arrived.exchange(false)) rec.ReadInput(input.GetQueue());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Takes what came in after the loop's last reading, before the take is finished.
    rec.ReadInput(input.GetQueue());
    rec.Finish();
    // Detached only after Finish, and before input is destroyed at the end of this function.
    engine.SetRecordInput(nullptr);
    input.ClosePorts();
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Success needs the file saved and no message shown. A recording ended early by Ctrl-C gives 0
    // too if its take was saved, unlike play.
    return link.failed || !link.saved ? 1 : 0;
}

}  // namespace

int RunRecordCommand(int argc, char** argv) {
    SRecordArgs args;
    if (!parse(argc, argv, args)) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    try {
        return record(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "songtool: %s\n", e.what());
        return 1;
    }
}

}  // namespace songtool
