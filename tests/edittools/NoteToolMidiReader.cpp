// The note tool tests read MIDI files as the program does: through the MIDI
// document's reader, which the program sets at start.
#include "app/document/MidiDoc.h"
#include "app/shell/HostRequestHandler.h"

namespace {

[[maybe_unused]] const bool g_noteToolReaderSet = [] {
    CX::CHostRequestHandler::SetMidiSongReader(&CX::CMidiDoc::ReadHostSong);
    return true;
}();

}  // namespace
