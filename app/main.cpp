// The program's entry. Test and benchmark hooks, read from the environment:
//   CANTRIX_TEST_REPORT=1      prints "shown" once the main window first paints
//                               and "opened PATH" for every document opened
//   CANTRIX_TEST_SCREENSHOT=F  writes the main window's picture to F once shown
//   CANTRIX_TEST_QUIT=1        ends the program once shown (and pictured)
//   CANTRIX_MIDI=loopback      opens no system MIDI ports
//   CANTRIX_MIDI_EXTRA_PORT=N  with the loopback ports, a second output port N
//   CANTRIX_TEST_GEOMETRY=F    writes where the score view's notes and measures lie to F,
//                               and the play-list bar's Play button and song rows
#include <QDir>
#include <QEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app/devicewindow/DeviceWindowOpener.h"
#include "app/devicewindow/DrumNotesDlg.h"
#include "app/dialogs/PlayListBar.h"
#include "app/dialogs/PlayListProgram.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/ShellDialogs.h"
#include "app/document/DocumentTemplates.h"
#include "app/document/MidiDoc.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/HostRequestHandler.h"
#include "app/shell/ShellApplication.h"
#include "app/shell/StandInMainFrame.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolFactory.h"
#include "app/tools/ToolGeometryFile.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/DeviceTestSong.h"
#include "app/view/DrumNotesSong.h"
#include "app/view/Recording.h"
#include "app/view/ViewShellBridge.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#ifdef CANTRIX_HAVE_WEBENGINE
#include "app/web/WebSiteView.h"
#endif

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

// Geometry lines, in screen pixels, for the play-list bar while it shows:
//   playlist play X Y W H
//   playlist song INDEX X Y W H
QStringList PlayListGeometryLines() {
    QStringList lines;
    CX::CPlayListBar* bar = CX::ProgramPlayListBar();
    if (!bar || !bar->isVisible()) return lines;
    const auto line = [](const QString& head, const QWidget* widget, const QRect& rect) {
        const QPoint origin = widget->mapToGlobal(rect.topLeft());
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(head)
            .arg(origin.x())
            .arg(origin.y())
            .arg(rect.width())
            .arg(rect.height());
    };
    lines << line(QStringLiteral("playlist play"), bar->PlayButton(), bar->PlayButton()->rect());
    const QListWidget* songs = bar->SongList();
    for (int i = 0; i < songs->count(); ++i)
        lines << line(QStringLiteral("playlist song %1").arg(i), songs->viewport(),
                      songs->visualItemRect(songs->item(i)));
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    // A later start hands its file over before it connects to the display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (CX::CQVApp::HandOverToRunningCopy(arguments)) return 0;

#ifdef CANTRIX_HAVE_WEBENGINE
    // The browser engine shares its drawing contexts; this must precede the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    CX::CShellApplication qapp(argc, argv);
    QApplication::setOrganizationName("Ondrel");
    QApplication::setApplicationName("Cantrix");

    // Files open as song and MIDI documents shown in the score view.
    CX::CCantrixView::RegisterDocumentTemplate();
    // The engine's requests for a song of no document read as MIDI documents do.
    CX::CHostRequestHandler::SetMidiSongReader(&CX::CMidiDoc::ReadHostSong);
    // Views opened from here on ask the program's dialogs.
    CX::InstallProgramDialogs();
    CX::CCantrixApp app;
    KE::CLoopbackMidiPortSystem loopback;
    if (qEnvironmentVariable("CANTRIX_MIDI") == QLatin1String("loopback")) app.SetPortSystem(&loopback);
    // The MIDI set-up's windows, the start-up choice among them.
    CX::InstallDeviceWindow(app);
    // The device test song for the set-up's windows.
    CX::CDeviceTestSong::Install(app);
    // The drum notes dialog's songs of a patch's drum notes.
    CX::CDrumNoteDlg::ProgramSongMaker() = [&app](KE::CMidiProgram& program, bool recording) {
        return CX::CDrumNotesSong::Open(app, program, recording);
    };
    if (!app.InitInstance(QCoreApplication::arguments().mid(1))) return app.ExitCode();

    // The edit tools live as long as the frame's window and take every score view's input.
    std::unique_ptr<CX::CToolMgr> tools;
    if (auto* link = dynamic_cast<CX::CStandInMainFrame*>(app.GetMainFrame())) {
        CX::CCantrixMainFrame* frame = link->Frame();
        CX::InstallShellDialogs(app, *frame);
        CX::CRecording::InstallCommands(*frame);
        tools = std::make_unique<CX::CToolMgr>(*frame, &CX::MakeProgramTool);
        for (CX::CQVView* view : CX::CQVView::AllViews()) tools->AttachView(dynamic_cast<CX::CCantrixView*>(view));
        // Score views join auto-save, the live notes and the toolbar as the frame takes them in.
        frame->SetSongOfView([](CX::CShellView* view) -> KE::CSong* {
            auto* score = dynamic_cast<CX::CQVView*>(view);
            return score ? score->GetSong() : nullptr;
        });
        frame->SetChildViewHook([&tools, frame](CX::CShellView* view) {
            if (auto* score = dynamic_cast<CX::CQVView*>(view)) CX::CViewShellBridge::Attach(score);
            if (auto* score = dynamic_cast<CX::CCantrixView*>(view); score && tools) {
                tools->AttachView(score);
                CX::CRecording::AttachView(*score, *frame);
                CX::CToolGeometryFile::InstallIfAsked(score, [&tools] {
                    return (tools ? tools->TestStateLines() : QStringList()) + PlayListGeometryLines();
                });
            }
        });
        app.SetCommandStandIn(41002, [&app, frame] {
            if (CX::CShellView* view = CX::CDocumentTemplates::NewSongFromClipboard(app.GetClipboard()))
                frame->AddChild(view)->showMaximized();
        });
#ifdef CANTRIX_HAVE_WEBENGINE
        CX::CWebSiteView::Install(frame);
#endif
    }
    std::unique_ptr<CShownWatch> watch;
    if (QWidget* window = app.GetMainWindow()) {
        watch = std::make_unique<CShownWatch>(window);
        if (qEnvironmentVariableIntValue("CANTRIX_TEST_REPORT"))
            if (auto* frame = dynamic_cast<CX::CStandInMainFrame*>(app.GetMainFrame()))
                frame->SetOpenedHandler([](const QString& path) {
                    std::printf("opened %s\n", QDir::toNativeSeparators(path).toLocal8Bit().constData());
                    std::fflush(stdout);
                });
    }
    const int result = qapp.exec();
    watch.reset();
    tools.reset();
    app.ExitInstance();
    return result;
}
