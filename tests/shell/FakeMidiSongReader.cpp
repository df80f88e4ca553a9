#include "tests/shell/FakeMidiSongReader.h"

#include "app/shell/HostRequestHandler.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Song.h"

namespace CX {

KE::CEngineResult FakeMidiSongReader(const std::string& path, std::unique_ptr<KE::CSong>& song) {
    song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
    KE::CMidiImportOptions options;
    options.quiet = true;
    KE::CEngineResult result = KE::LoadMidiFileIntoSong(path, *song, options);
    if (!result) song.reset();
    return result;
}

namespace {

// Set before any test runs, as the program sets the real one at start.
[[maybe_unused]] const bool g_readerSet = [] {
    CHostRequestHandler::SetMidiSongReader(&FakeMidiSongReader);
    return true;
}();

}  // namespace
}  // namespace CX
