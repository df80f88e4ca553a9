#pragma once
// Staves of an opened song that still play on a device that used to be the
// default output device follow the device's reassign policy: moved to the
// new default device at once (1), or the user asked (2).
#include <vector>

namespace KE {
class CMidiDevice;
class CMidiDeviceConfig;
class CSong;
}  // namespace KE

namespace CX {

class CDeviceReassignment {
public:
    static constexpr const char* kAutoAssignStep = "Auto-Assign Staves to New Default Device";

    // Moves the staves of policy-1 devices (one undo step) and returns the
    // policy-2 devices whose staves the user is to be asked about, each once.
    static std::vector<KE::CMidiDevice*> AutoAssign(KE::CSong& song, KE::CMidiDeviceConfig& config);
    // The above with the current configuration, then the view dialogs' question for each device asked about.
    static void OnSongOpened(KE::CSong& song);
};

}  // namespace CX
