#pragma once
// The MIDI Device Configuration window: a top-level window around the
// diagram view, placed where the user left it when closed with its close
// box. One exists at a time; the program opens it and keeps it.
#include <QMainWindow>

#include <memory>

#include "app/devicewindow/MidiDeviceConfigCommands.h"

class CSettingsStore;

namespace KE {
class CMidiDeviceConfigManager;
}

namespace CX {

class CMidiDeviceConfigView;

class CMidiDeviceConfigFrameWnd : public QMainWindow {
public:
    static constexpr const char* kTitle = "MIDI Device Configuration";
    static constexpr const char* kPlacementKey = "MidiConfigWindowPos";
    static constexpr int kHelpTopic = 4930;

    // The store keeps the placement (null: none kept).
    CMidiDeviceConfigFrameWnd(KE::CMidiDeviceConfigManager& manager, CSettingsStore* store, QWidget* parent = nullptr);

    CMidiDeviceConfigView* View() const { return m_view; }
    // The menus and the view's keys and clicks run the commands with these services.
    void InstallCommands(CMidiDeviceConfigCommands::SServices services);
    CMidiDeviceConfigCommands* Commands() const { return m_commands.get(); }
    // Where a new window goes over the main window: inset a quarter at the
    // left and top, an eighth at the right and bottom.
    static QRect InitialRect(const QRect& mainWindow);
    // Puts the stored placement back; false when none is stored.
    bool RestorePlacement();
    // Closes without keeping the placement (the menu's Exit).
    void Exit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    CMidiDeviceConfigView* m_view = nullptr;
    std::unique_ptr<CMidiDeviceConfigCommands> m_commands;
    CSettingsStore* m_store = nullptr;
    bool m_exiting = false;
};

}  // namespace CX
