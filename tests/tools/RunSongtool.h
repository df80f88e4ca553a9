#pragma once
// songtool run as a user runs it, its arguments as they are (no shell between).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

// The exit status; -1 when it did not exit, 127 when it could not start.
inline int RunSongtool(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(SONGTOOL_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(SONGTOOL_PATH, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SSongtoolOutput {
    int status = -1;
    std::string out, err;
};

// The whole file, bytes as they are; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the program argv[0] (a full path) with its output and its errors
// written to the files; an empty name throws that stream away.
inline pid_t StartCapturing(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto to = [](const std::string& name) {
            return name.empty() ? ::open("/dev/null", O_WRONLY)
                                : ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        };
        ::dup2(to(out), 1);
        ::dup2(to(err), 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

// Its exit status (-1 when it did not exit); ended when it runs past a minute.
inline int WaitBounded(pid_t pid) {
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 6000 && !ended; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// songtool's command line, before it the environment settings given.
inline std::vector<std::string> SongtoolCommand(const std::vector<std::string>& args,
                                                const std::vector<std::string>& env = {}) {
    std::vector<std::string> all;
    if (!env.empty()) {
        all.push_back("/usr/bin/env");
        all.insert(all.end(), env.begin(), env.end());
    }
    all.push_back(SONGTOOL_PATH);
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// songtool run to its end, before it the environment settings given, its
// output and errors kept in files in the folder and read back.
inline SSongtoolOutput RunSongtoolCapturing(const std::vector<std::string>& args, const std::filesystem::path& dir,
                                            const std::vector<std::string>& env = {}) {
    const std::filesystem::path out = dir / "stdout", err = dir / "stderr";
    const pid_t pid = StartCapturing(SongtoolCommand(args, env), out.string(), err.string());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return SSongtoolOutput{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(out), ReadWholeFile(err)};
}

// Each note of the MIDI file (what songtool writes or plays), track by
// track; false when the file cannot be read.
inline bool ForEachNoteOfMidiFile(const std::filesystem::path& file,
                                  const std::function<void(const KE::CEventNoteOn&)>& note) {
    KE::CSong song(nullptr, nullptr, nullptr, 1);
    KE::CMidiImportOptions options;
    options.makeTrackParts = false;
    options.quiet = true;
    if (!KE::LoadMidiFileIntoSong(file.string(), song, options).ok) return false;
    KE::POSITION pos = nullptr;
    KE::CTrackList* tracks = song.GetTrackList();
    for (KE::CTrack* track = tracks->GetFirstTrack(pos); track; track = tracks->GetNextTrack(pos)) {
        if (track->IsConductor() || !track->GetEventStream()) continue;
        for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e)) note(*on);
    }
    return true;
}
