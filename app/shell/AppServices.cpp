/*
 * Static helpers that hold no state and work on what the caller passes in. ReadMemoryLoad() yields
 * the percentage that WarnIfMemoryLow() takes as its load, and the -1 of a failed reading is
 * turned away there. A window placement travels as one line of ten comma-separated numbers, which
 * the save writes and the restore takes apart. The last two guard the opening of an address and
 * the commands that need a song.
 */
#include "app/shell/AppServices.h"

#include <QDesktopServices>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "app/shell/MainFrameLink.h"
#include "app/shell/PromptService.h"
#include "platform/core/SettingsStore.h"

namespace CX {

namespace {

// show commands of a kept placement
constexpr unsigned kShowNormal = 1;
constexpr unsigned kShowMinimized = 2;
constexpr unsigned kShowMaximized = 3;
constexpr unsigned kShowRestore = 9;
constexpr unsigned kRestoreToMaximized = 2;

}  // namespace

int CAppServices::ReadMemoryLoad(const QString& meminfoPath) {
    QFile file(meminfoPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    qint64 total = -1, available = -1;
    // The file is read in one go because files under /proc report a size of zero, which makes a
    // loop on atEnd() unreliable.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2) continue;
        if (words[0] == "MemTotal:") total = words[1].toLongLong();
        if (words[0] == "MemAvailable:") available = words[1].toLongLong();
    }
    // A missing line leaves its -1 and ends here, as does a total of 0, which would otherwise be
    // divided by. With 16000 in total and 4000 available the result is 100 - 25 = 75.
    if (total <= 0 || available < 0 || available > total) return -1;
    return int(100 - available * 100 / total);
}

bool CAppServices::WarnIfMemoryLow(CMainFrameLink* frame, bool force, int thresholdPercent, int load) {
    if (!frame || load < 0) return false;
    // Only an empty or "Ready" status is overwritten, even when forced. The warning itself is
    // neither, so it is not set again while it still stands there.
    const QString status = frame->GetStatusText().remove(' ');
    if (!status.isEmpty() && status != QLatin1String("Ready")) return false;
    if (!force && load <= thresholdPercent) return false;
    frame->SetStatusText(QStringLiteral("Remaining memory low (%1%). Use 'Clear Undo History' command in Edit menu "
                                        "to free memory.")
                             .arg(100 - load));
    return true;
}

void CAppServices::SaveWindowPlacement(QWidget* window, const char* key, CSettingsStore& store) {
    if (!window) return;
    unsigned flags = 0, show = kShowNormal;
    if (window->isMaximized()) {
        show = kShowMaximized;
        flags |= kRestoreToMaximized;
    } else if (window->isMinimized()) {
        show = kShowMinimized;
    }
    // A maximised window must keep the rectangle it returns to, not the one that fills the screen.
    const QRect r = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    const QString text = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
                             .arg(flags)
                             .arg(show)
                             .arg(-1)
                             .arg(-1)
                             .arg(-1)
                             .arg(-1)
                             .arg(r.left())
                             .arg(r.top())
                             .arg(r.left() + r.width())
                             .arg(r.top() + r.height());
    store.WriteProfileString(kPlacementSection, key, text.toUtf8().constData());
}

int CAppServices::RestoreWindowPlacement(QWidget* window, const char* key, CSettingsStore& store) {
    if (!window) return 0;
    const QStringList parts = QString::fromStdString(store.GetProfileString(kPlacementSection, key)).split(',');
    if (parts.size() != 10) return 0;
    long long v[10];
    for (int i = 0; i < 10; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toLongLong(&ok);
        if (!ok) return 0;
    }
    const unsigned show = unsigned(v[1]);
    // QRect takes its second corner as inside the rectangle, hence the - 1: 100 and 900 become 100
    // to 899, which is 800 wide again.
    const QRect normal = QRect(QPoint(int(v[6]), int(v[7])), QPoint(int(v[8]) - 1, int(v[9]) - 1));
    bool maximize = show == kShowMaximized;
    // A window kept minimised, or too small to find again, comes back maximised.
    if (show == kShowMinimized || show == 6 || show == 7) maximize = true;
    if ((show == kShowNormal || show == kShowRestore) && (normal.width() < 50 || normal.height() < 50)) maximize = true;
    // The geometry goes in before the state, so that a maximised window has this rectangle to
    // return to.
    if (normal.width() > 0 && normal.height() > 0) window->setGeometry(normal);
    if (maximize)
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    else
        window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    return 1;
}

bool CAppServices::OpenUrl(const QString& address, const std::function<bool(const QString&)>& opener) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) return false;
    if (opener) return opener(url.toString());
    return QDesktopServices::openUrl(url);
}

// The result reads as "stop": a command that gets true has to give up, since the user has just
// been told why.
bool CAppServices::RequireOpenScore(bool scoreViewActive) {
    if (scoreViewActive) return false;
    CPromptService::Current().Ask(
        "Please first open a song file (.ond or .mid) using the Open command in the File menu.  Or, use the Browse "
        "command in the File menu to search for and download a MIDI file from the Internet.");
    return true;
}

}  // namespace CX
