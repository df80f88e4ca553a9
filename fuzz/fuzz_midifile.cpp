// Reads arbitrary bytes as a Standard MIDI File through every callback.
#include <cstddef>
#include <cstdint>

#include "scrivel/events/MidiFile.h"
#include "scrivel/foundation/OndrelException.h"

namespace {
class Reader : public KE::CMidiFile {
public:
    void OnHeader(int, int, int d) override { division = d; }
    // 25 frames of 40 ticks give 1000; a product of zero or less becomes 1, so division stays
    // positive here.
    void OnSmpteHeader(int, int, int fps, int tpf) override { division = fps * tpf > 0 ? fps * tpf : 1; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader r;
    // An odd input length turns this on, so inputs of differing lengths reach both settings.
    r.holdUnterminatedSysEx = size & 1;
    r.SetInput(data, size);
    try {
        r.ReadHeader();
        while (r.ReadTrack()) {
        }
    } catch (const KE::COndrelException&) {
    }
    return 0;
}
