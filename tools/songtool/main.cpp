// songtool: the command-line road from a song or MIDI file to its description
// and to other formats. Used by the end-to-end tests and for batch work.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/AtomicFile.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/song/Song.h"
#include "tools/songtool/SongDump.h"

namespace {

const char kHelp[] =
    "usage: songtool dump FILE\n"
    "       songtool convert IN OUT\n"
    "\n"
    "dump prints a JSON description of the song read from FILE (.mid, .kar, .rmi, .ond):\n"
    "  {\"tracks\": [{\"name\": str, \"channel\": int, \"program\": int,\n"
    "               \"notes\": [[tick, pitch, velocity, duration], ...],\n"
    "               \"lyrics\": [[tick, text], ...]}, ...],\n"
    "   \"measures\": [{\"start\": tick, \"meter\": \"4/4\"}, ...],\n"
    "   \"tempi\": [[tick, microsecondsPerQuarter], ...],\n"
    "   \"keys\": [[measureIndex, accidentals], ...]}\n"
    "Ticks are 480 per quarter note; measure indexes count from 0; accidentals are\n"
    "positive for sharps and negative for flats; the conductor track is not listed.\n"
    "\n"
    "convert reads IN and writes OUT in the format its extension names (.ond, .mid).\n"
    "On failure the exit status is 1, the error goes to standard error and no OUT is left.\n";

enum class Kind { midi, song, unknown };

Kind kindOf(const std::string& path, bool forWriting) {
    std::string ext;
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "mid" || ext == "midi") return Kind::midi;
    if (!forWriting && (ext == "kar" || ext == "rmi")) return Kind::midi;
    if (ext == "ond") return Kind::song;
    return Kind::unknown;
}

// A failure that ends the command: its text goes to standard error.
struct Failure {
    std::string text;
};

std::string engineErrorText() {
    std::string message, detail;
    KE::GetLastEngineError(&message, &detail);
    if (message.empty()) message = "unknown error";
    return detail.empty() ? message : message + "\n" + detail;
}

std::unique_ptr<KE::CSong> newSong() { return std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0); }

std::unique_ptr<KE::CSong> readSongFile(const std::string& path) {
    std::string error;
    std::unique_ptr<KE::CSong> song(KE::CSong::LoadFromFile(path, 1, nullptr, nullptr, nullptr, &error));
    if (!song) throw Failure{path + ": " + error};
    // A file whose end is missing opens with what could be read; say so.
    if (song->WasReadIncomplete())
        std::fprintf(stderr, "songtool: %s: warning: the file is damaged; only the part that could be read is used\n",
                     path.c_str());
    return song;
}

void writeSongFile(KE::CSong& song, const std::string& path) {
    std::string error;
    if (!song.SaveToFile(path, &error)) throw Failure{path + ": " + error};
}

std::unique_ptr<KE::CSong> readSong(const std::string& path) {
    switch (kindOf(path, false)) {
    case Kind::song: return readSongFile(path);
    case Kind::midi: {
        auto song = newSong();
        int karaoke = 0;
        if (!KE::LoadMidiFileIntoSong(path, 1, song.get(), nullptr, 1, nullptr, 0, nullptr, &karaoke, nullptr))
            throw Failure{path + ": " + engineErrorText()};
        return song;
    }
    case Kind::unknown: break;
    }
    throw Failure{path + ": unknown kind of file (expected .mid, .midi, .kar, .rmi or .ond)"};
}

void writeMidi(KE::CSong& song, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    int outOfChannels = 0;
    try {
        KE::SaveSongAsMidiFile(song.GetCurrentStaffArrangement(), &song, bytes, nullptr, &outOfChannels, 1, 1);
    } catch (const KE::COndrelException& e) {
        throw Failure{path + ": " + e.GetMessage() + (e.GetDetail().empty() ? "" : "\n" + e.GetDetail())};
    }
    std::string error;
    if (!CAtomicFile::Write(path, bytes.data(), bytes.size(), &error)) throw Failure{path + ": " + error};
}

void writeSong(KE::CSong& song, const std::string& path) {
    switch (kindOf(path, true)) {
    case Kind::song: writeSongFile(song, path); return;
    case Kind::midi: writeMidi(song, path); return;
    case Kind::unknown: break;
    }
    throw Failure{path + ": unknown kind of file to write (expected .mid, .midi or .ond)"};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(kHelp, argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    std::string cmd = argv[1];
    try {
        if (cmd == "dump" && argc == 3) {
            auto song = readSong(argv[2]);
            std::string json = songtool::DumpSongAsJson(*song);
            std::fwrite(json.data(), 1, json.size(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (cmd == "convert" && argc == 4) {
            // Refuse an output kind we cannot write before reading anything.
            if (kindOf(argv[3], true) == Kind::unknown)
                throw Failure{std::string(argv[3]) + ": unknown kind of file to write (expected .mid, .midi or .ond)"};
            auto song = readSong(argv[2]);
            writeSong(*song, argv[3]);
            return 0;
        }
    } catch (const Failure& f) {
        std::fprintf(stderr, "songtool: %s\n", f.text.c_str());
        return 1;
    } catch (const KE::COndrelException& e) {
        std::fprintf(stderr, "songtool: %s\n", e.GetMessage().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "songtool: %s\n", e.what());
        return 1;
    }
    std::fputs(kHelp, stderr);
    return 1;
}
