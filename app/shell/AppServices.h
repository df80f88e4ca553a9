#pragma once
// Small services of the application object: the low-memory warning, window
// placements kept in the settings, web addresses and the open-song guard.
#include <QString>
#include <functional>

class CSettingsStore;
class QWidget;

namespace CX {

class CMainFrameLink;

class CAppServices {
public:
    static constexpr const char* kPlacementSection = "WindowAndToolBarPositions";

    // The memory in use in percent, from the kernel's figures; -1 when they cannot be read.
    static int ReadMemoryLoad(const QString& meminfoPath = QStringLiteral("/proc/meminfo"));
    // Shows the warning on an idle status bar when the load is above the
    // threshold, or at once when forced. Whether it was shown.
    static bool WarnIfMemoryLow(CMainFrameLink* frame, bool force, int thresholdPercent, int load);

    static void SaveWindowPlacement(QWidget* window, const char* key, CSettingsStore& store);
    // 0 and nothing changed when no whole placement is stored.
    static int RestoreWindowPlacement(QWidget* window, const char* key, CSettingsStore& store);

    // Only http, https and mailto addresses are handed to the desktop; others
    // are refused. The opener is the desktop's unless a test gives its own.
    static bool OpenUrl(const QString& address, const std::function<bool(const QString&)>& opener = {});

    // True, after telling the user to open a song, when there is none.
    static bool RequireOpenScore(bool scoreViewActive);
};

}  // namespace CX
