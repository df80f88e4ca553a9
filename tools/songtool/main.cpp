// songtool: the command-line road from a song or MIDI file to its description
// and to other formats. Used by the end-to-end tests and for batch work.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/AtomicFile.h"
#include "scrivel/foundation/EngineResult.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/song/Song.h"
#include "tools/songtool/PageOutput.h"
#include "tools/songtool/SongDump.h"

namespace {

const char kHelp[] =
    "usage: songtool dump FILE\n"
    "       songtool convert [--dpi N] IN OUT\n"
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
    "convert reads IN and writes OUT in the format its extension names (.ond, .mid,\n"
    ".pdf, .svg, .png). For .pdf, .svg and .png the song's current part is laid out\n"
    "on the paper of its page options and every page is drawn: one PDF of all pages,\n"
    "or one file per page numbered from 1 (out.svg gives out-1.svg, out-2.svg ...;\n"
    "out.png gives out-1.png ...). --dpi N sets the resolution of PNG pages\n"
    "(10 to 600, default 150).\n"
    "On failure the exit status is 1, the error goes to standard error and no OUT is left.\n"
    "A damaged file that can be read in part is used as far as it goes, with a warning\n"
    "on standard error.\n";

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

std::unique_ptr<KE::CSong> newSong() { return std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0); }

// A failure with the file's name in front of its message (a warning names
// the file itself).
KE::CEngineResult named(const std::string& path, KE::CEngineResult result) {
    if (!result.ok) result.message = path + ": " + result.message;
    return result;
}

KE::CEngineResult readSong(const std::string& path, std::unique_ptr<KE::CSong>& song) {
    // The engine shows nothing itself: a damaged file's warning comes back in the result.
    switch (kindOf(path, false)) {
    case Kind::song: {
        KE::CSongLoadOptions options;
        options.quiet = true;
        return KE::CSong::LoadFromFile(path, options, song);
    }
    case Kind::midi: {
        song = newSong();
        KE::CMidiImportOptions options;
        options.makeTrackParts = false;
        options.quiet = true;
        KE::CEngineResult result = KE::LoadMidiFileIntoSong(path, *song, options);
        if (!result) song.reset();
        return result;
    }
    case Kind::unknown:
        break;
    }
    return KE::CEngineResult::Failure(KE::kFileOpenError,
                                      "unknown kind of file (expected .mid, .midi, .kar, .rmi or .ond)");
}

KE::CEngineResult writeMidi(KE::CSong& song, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    KE::CEngineResult result = KE::SaveSongAsMidiFile(song, bytes, KE::CMidiExportOptions{});
    if (!result) return result;
    std::string error;
    if (!CAtomicFile::Write(path, bytes.data(), bytes.size(), &error))
        return KE::CEngineResult::Failure(KE::kFileWriteError, error);
    return result;
}

KE::CEngineResult writeSong(KE::CSong& song, const std::string& path) {
    switch (kindOf(path, true)) {
    case Kind::song:
        return song.SaveToFile(path);
    case Kind::midi:
        return writeMidi(song, path);
    case Kind::unknown:
        break;
    }
    return KE::CEngineResult::Failure(KE::kFileWriteError,
                                      "unknown kind of file to write (expected .mid, .midi or .ond)");
}

// Output that did not reach its file (a full disk, a closed pipe) is a failure.
KE::CEngineResult writeOut(const std::string& text) {
    errno = 0;
    const size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    const bool flushed = std::fflush(stdout) == 0;
    if (written == text.size() && flushed && !std::ferror(stdout)) return KE::CEngineResult::Success();
    const int err = errno;
    return KE::CEngineResult::Failure(KE::kFileWriteError, "cannot write to standard output",
                                      err ? std::strerror(err) : "write error");
}

// A damaged file that was read in part is used; the result carries its warning.
KE::CEngineResult dump(const std::string& path) {
    std::unique_ptr<KE::CSong> song;
    KE::CEngineResult result = named(path, readSong(path, song));
    if (!result) return result;
    KE::CEngineResult written = writeOut(songtool::DumpSongAsJson(*song));
    return written ? result : written;
}

KE::CEngineResult convert(const std::string& in, const std::string& out, const songtool::PageOutputOptions& pages) {
    // Refuse an output kind we cannot write before reading anything.
    songtool::PageFormat format{};
    const bool drawn = songtool::PageFormatOf(out, format);
    if (!drawn && kindOf(out, true) == Kind::unknown)
        return named(out, KE::CEngineResult::Failure(
                              KE::kFileWriteError,
                              "unknown kind of file to write (expected .mid, .midi, .ond, .pdf, .svg or .png)"));
    std::unique_ptr<KE::CSong> song;
    KE::CEngineResult result = named(in, readSong(in, song));
    if (!result) return result;
    // Page files name themselves in their failures (one output may be many files).
    KE::CEngineResult written = drawn ? songtool::WritePages(*song, out, format, pages)
                                      : named(out, writeSong(*song, out));
    return written ? result : written;
}

// "--dpi N" anywhere after "convert"; the rest are the file names. False on a
// malformed or out-of-range resolution.
bool parseConvertArgs(int argc, char** argv, songtool::PageOutputOptions& pages, std::vector<std::string>& files) {
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg != "--dpi") {
            files.push_back(arg);
            continue;
        }
        if (++i >= argc) return false;
        const std::string value = argv[i];
        if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos)
            return false;
        pages.dpi = std::stol(value);
        if (pages.dpi < songtool::kMinDpi || pages.dpi > songtool::kMaxDpi) return false;
    }
    return true;
}

// Failures and warnings go to standard error; the exit status is 1 on failure.
int finish(const KE::CEngineResult& result) {
    if (!result.ok)
        std::fprintf(stderr, "songtool: %s\n", result.Text().c_str());
    else if (result.HasWarning())
        std::fprintf(stderr, "songtool: warning: %s\n", result.Text().c_str());
    return result.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A file over the size limit then fails with a message instead of ending the program.
    CAtomicFile::IgnoreFileSizeSignal();
    if (argc < 2) {
        std::fputs(kHelp, stderr);
        return 1;
    }
    const std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h") return finish(writeOut(kHelp));
    try {
        if (cmd == "dump" && argc == 3) return finish(dump(argv[2]));
        if (cmd == "convert") {
            songtool::PageOutputOptions pages;
            std::vector<std::string> files;
            if (!parseConvertArgs(argc, argv, pages, files)) {
                std::fprintf(stderr, "songtool: --dpi needs a whole number from %ld to %ld\n", songtool::kMinDpi,
                             songtool::kMaxDpi);
                return 1;
            }
            if (files.size() == 2) return finish(convert(files[0], files[1], pages));
        }
    } catch (const std::exception& e) {
        // The entry points report their own failures; this is the description or an internal fault.
        std::fprintf(stderr, "songtool: %s\n", e.what());
        return 1;
    }
    std::fputs(kHelp, stderr);
    return 1;
}
