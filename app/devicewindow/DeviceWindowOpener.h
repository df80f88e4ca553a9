#pragma once
// Puts the MIDI set-up windows behind the program's commands: the device
// configuration window (one at a time) and the configuration choice asked
// at start-up.
#include <functional>

class QWidget;

namespace KE {
class CMidiDevice;
class CMidiDeviceConfig;
}  // namespace KE

namespace CX {

class CQVApp;
class CMidiDeviceConfigFrameWnd;

void InstallDeviceWindow(CQVApp& app);
// The open device configuration window, or null.
CMidiDeviceConfigFrameWnd* OpenDeviceWindow();
// What the device window's changes tell the windows it does not reach
// itself (the score views); set by the program.
void SetConfigChangedBroadcast(std::function<void(KE::CMidiDeviceConfig*)> broadcast);
// Space in the set-up windows: starts or stops the main window's active score.
void PlayOrStopActiveScore(CQVApp& app);
// The delay tap-in for the device (null: the default output device), beside its parent.
void OpenDeviceDelay(CQVApp& app, KE::CMidiDevice* device, QWidget* parent);

}  // namespace CX
