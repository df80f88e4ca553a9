// Reads arbitrary bytes as an instrument definition file (".ins"). Reading
// never crashes, hangs, leaks or allocates without bound, and what it reads
// turns into set-up devices.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scrivel/devices/DeviceManufacturer.h"
#include "scrivel/devices/InstrumentDefinitionReader.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KE::CDeviceManufacturer manufacturer("Fuzz");
    KE::CInstrumentDefinitionReader reader(manufacturer);
    if (!reader.Read(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    auto manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    int made = 0;
    for (const auto& device : manufacturer.GetDevices())
        if (made++ < 4) device->ToDevice(*manager, true);
    return 0;
}
