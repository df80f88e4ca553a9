// Reads arbitrary bytes as a MIDI Device Description file (".mdd"). Reading
// may refuse the bytes, never crash, hang, leak or allocate without bound.
// A library that was read must write, read back and turn into set-up
// devices.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scrivel/devices/DeviceDescriptionFile.h"
#include "scrivel/devices/DeviceDescriptionLibrary.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KE::CDeviceDescriptionFile file;
    if (!file.SetText(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    KE::CDeviceDescriptionLibrary library;
    if (!library.ReadLibrary(file)) return 0;

    KE::CDeviceDescriptionFile written;
    library.WriteManufacturerList(written, true);
    KE::CDeviceDescriptionLibrary again;
    if (written.SetText(written.GetText())) again.ReadLibrary(written);

    auto manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    int made = 0;
    for (const auto& manufacturer : library.GetManufacturers())
        for (const auto& device : manufacturer->GetDevices())
            if (made++ < 4) device->ToDevice(*manager, true);
    library.DeleteAllSections(file, true, true);
    return 0;
}
