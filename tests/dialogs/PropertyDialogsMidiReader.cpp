// The dialog tests open songs as the program does: through the MIDI
// document's reader, which the program sets at start.
#include "app/document/MidiDoc.h"
#include "app/shell/HostRequestHandler.h"

namespace {

[[maybe_unused]] const bool g_propertyDialogsReaderSet = [] {
    CX::CHostRequestHandler::SetMidiSongReader(&CX::CMidiDoc::ReadHostSong);
    return true;
}();

}  // namespace
