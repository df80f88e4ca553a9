// Reads arbitrary bytes as a MusicXML file into a new song: it may fail, but
// never crash, hang or allocate without bound, and a failure leaves no song.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/song/Song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (KE::RegisterEngraveLayer(), true);
    (void)registered;
    std::unique_ptr<KE::CSong> song;
    const KE::CEngineResult result = KE::LoadMusicXmlIntoSong(reinterpret_cast<const char*>(data), size, song);
    if (!result.ok && song) std::abort();
    return 0;
}
