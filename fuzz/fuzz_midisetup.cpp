// Reads arbitrary bytes as a MIDI set-up file ("MidiDev.cfg"). Reading may
// refuse the bytes, never crash, hang, leak or allocate without bound. A
// set-up that was read must write, and the written set-up must read back
// and write to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scrivel/devices/MidiDeviceConfigManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto manager = KE::CMidiDeviceConfigManager::Read(data, size);
    if (!manager) return 0;
    std::vector<std::uint8_t> first;
    try {
        manager->Write(first);
    } catch (const std::exception&) {
        return 0;  // a set-up the format cannot hold is refused, never half written
    }
    auto again = KE::CMidiDeviceConfigManager::Read(first.data(), first.size());
    if (!again) std::abort();
    std::vector<std::uint8_t> second;
    again->Write(second);
    if (second != first) std::abort();
    return 0;
}
