#pragma once
// Puts the MIDI set-up windows behind the program's commands: the device
// configuration window (one at a time) and the configuration choice asked
// at start-up.
class QWidget;

namespace KE {
class CMidiDevice;
}

namespace CX {

class CQVApp;
class CMidiDeviceConfigFrameWnd;

void InstallDeviceWindow(CQVApp& app);
// The open device configuration window, or null.
CMidiDeviceConfigFrameWnd* OpenDeviceWindow();
// The delay tap-in for the device (null: the default output device), beside its parent.
void OpenDeviceDelay(CQVApp& app, KE::CMidiDevice* device, QWidget* parent);

}  // namespace CX
