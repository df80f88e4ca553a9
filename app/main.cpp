// The program's entry. Test and benchmark hooks, read from the environment:
//   CANTRIX_TEST_REPORT=1      prints "shown" once the main window first paints,
//                               "opened PATH" for every document opened and
//                               "page shown" once a score view has painted a page
//   CANTRIX_TEST_SCREENSHOT=F  writes the main window's picture to F once shown
//   CANTRIX_TEST_QUIT=1        ends the program once shown (and pictured)
//   CANTRIX_MIDI=loopback      opens no system MIDI ports
//   CANTRIX_MIDI_EXTRA_PORT=N  with the loopback ports, a second output port N
//   CANTRIX_TEST_GEOMETRY=F    writes where the score view's notes and measures lie to F,
//                               and the play-list bar's Play button and song rows
#include <QDir>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app/program/Program.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/QVApp.h"
#include "app/shell/ShellApplication.h"
#include "app/shell/StandInMainFrame.h"
#include "app/view/QVView.h"
#include "platform/core/AllocatorPolicy.h"
#include "platform/core/AtomicFile.h"
#include "platform/midi/LoopbackMidiPortSystem.h"

namespace {

class CShownWatch : public QObject {
public:
    explicit CShownWatch(QWidget* window) : m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, this, [this] { shown(); });
        }
        return false;
    }

private:
    void shown() {
        // The picture is written before "shown", so that a watcher may stop the program then.
        const QString picture = qEnvironmentVariable("CANTRIX_TEST_SCREENSHOT");
        if (!picture.isEmpty()) m_window->grab().save(picture);
        if (qEnvironmentVariableIntValue("CANTRIX_TEST_REPORT")) {
            std::printf("shown\n");
            std::fflush(stdout);
        }
        if (qEnvironmentVariableIntValue("CANTRIX_TEST_QUIT")) QCoreApplication::quit();
    }

    QWidget* m_window;
    bool m_done = false;
};

// After each document opened, the first paint of a score view that shows a page.
class CPageShownWatch : public QObject {
public:
    CPageShownWatch() { qApp->installEventFilter(this); }
    ~CPageShownWatch() override {
        if (qApp) qApp->removeEventFilter(this);
    }
    void Opened() { m_waiting = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_waiting || event->type() != QEvent::Paint) return false;
        auto* view = dynamic_cast<CX::CQVView*>(watched);
        if (!view || !view->GetCurrentPage()) return false;
        m_waiting = false;
        QTimer::singleShot(0, this, [] {
            std::printf("page shown\n");
            std::fflush(stdout);
        });
        return false;
    }

private:
    bool m_waiting = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Past the file-size limit a write fails and is reported; the signal would end the program.
    CAtomicFile::IgnoreFileSizeSignal();
    KE::CAllocatorPolicy::Apply();
    // A later start hands its file over before it connects to the display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (CX::CQVApp::HandOverToRunningCopy(arguments)) return 0;

    CX::CShellApplication qapp(argc, argv);
    QApplication::setOrganizationName("Ondrel");
    QApplication::setApplicationName("Cantrix");

    CX::CProgram program;
    KE::CLoopbackMidiPortSystem loopback;
    if (qEnvironmentVariable("CANTRIX_MIDI") == QLatin1String("loopback")) program.UsePortSystem(&loopback);
    if (!program.Start(QCoreApplication::arguments().mid(1))) return program.ExitCode();

    std::unique_ptr<CShownWatch> watch;
    std::unique_ptr<CPageShownWatch> pageWatch;
    if (QWidget* window = program.App().GetMainWindow()) {
        watch = std::make_unique<CShownWatch>(window);
        if (qEnvironmentVariableIntValue("CANTRIX_TEST_REPORT")) {
            pageWatch = std::make_unique<CPageShownWatch>();
            if (auto* frame = dynamic_cast<CX::CStandInMainFrame*>(program.App().GetMainFrame()))
                frame->SetOpenedHandler([pages = pageWatch.get()](const QString& path) {
                    std::printf("opened %s\n", QDir::toNativeSeparators(path).toLocal8Bit().constData());
                    std::fflush(stdout);
                    pages->Opened();
                });
        }
    }
    const int result = qapp.exec();
    pageWatch.reset();
    watch.reset();
    program.Stop();
    return result;
}
