#pragma once
// Puts the MIDI set-up windows behind the program's commands: the device
// configuration window (one at a time) and the configuration choice asked
// at start-up.
namespace CX {

class CQVApp;
class CMidiDeviceConfigFrameWnd;

void InstallDeviceWindow(CQVApp& app);
// The open device configuration window, or null.
CMidiDeviceConfigFrameWnd* OpenDeviceWindow();

}  // namespace CX
