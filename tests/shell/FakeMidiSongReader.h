#pragma once
// The shell's tests read MIDI files without the document layer above them:
// the file is read into a song as it stands, not transcribed.
#include <memory>
#include <string>

#include "scrivel/foundation/EngineResult.h"

namespace KE {
class CSong;
}

namespace CX {

KE::CEngineResult FakeMidiSongReader(const std::string& path, std::unique_ptr<KE::CSong>& song);

}  // namespace CX
