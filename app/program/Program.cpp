#include "app/program/Program.h"

#include "app/program/FileCommands.h"
#include "app/program/HelpCommands.h"
#include "app/program/ViewHooks.h"

#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "app/devicewindow/DeviceWindowOpener.h"
#include "app/devicewindow/DrumNotesDlg.h"
#include "app/dialogs/PlayListBar.h"
#include "app/dialogs/PlayListProgram.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/ShellDialogs.h"
#include "app/document/DocumentTemplates.h"
#include "app/document/MidiDoc.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixDocManager.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/HostRequestHandler.h"
#include "app/shell/StandInMainFrame.h"
#include "app/tools/LyricTool.h"
#include "app/tools/ToolFactory.h"
#include "app/tools/ToolGeometryFile.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/DeviceTestSong.h"
#include "app/view/DrumNotesSong.h"
#include "app/view/Recording.h"
#include "app/view/StaffCommands.h"
#include "app/view/ViewShellBridge.h"
#include "scrivel/engrave/EngineAppTexts.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#ifdef KE_HAVE_APP_WEB
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>

#include <unistd.h>

#include "app/shell/CustomStatusBar.h"
#include "app/shell/WebPageOpener.h"

// The browser engine draws through the application's shared drawing context;
// it makes one itself only while it is loaded before the application object.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE
#endif

namespace CX {

namespace {

// The palette's bar of the adjustment-barline tool.
constexpr int kAdjustmentBarlineBar = 1795;

// Geometry lines, in screen pixels, for the play-list bar while it shows:
//   playlist play X Y W H
//   playlist song INDEX X Y W H
QStringList PlayListGeometryLines() {
    QStringList lines;
    CPlayListBar* bar = ProgramPlayListBar();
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

#ifdef KE_HAVE_APP_WEB
QOpenGLContext* g_webShareContext = nullptr;

void DeleteWebShareContext() {
    if (qt_gl_global_share_context() == g_webShareContext) qt_gl_set_global_share_context(nullptr);
    delete g_webShareContext;
    g_webShareContext = nullptr;
}

// Made before the engine loads, as the engine would have made it before the application object.
void ShareDrawingContexts() {
    if (qt_gl_global_share_context()) return;
    g_webShareContext = new QOpenGLContext;
    g_webShareContext->setFormat(QSurfaceFormat::defaultFormat());
    g_webShareContext->create();
    qAddPostRoutine(DeleteWebShareContext);
    qt_gl_set_global_share_context(g_webShareContext);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Loads the web page window's module from the program's own folder (never a
// path from outside) and lets it take the addresses; false where it cannot.
bool LoadWebPageModule(CMainFrame* frame) {
    // Run as root the engine refuses to start without its sandbox, and takes
    // the whole program (and its unsaved songs) with it.
    if (!CWebPageOpener::BuiltInBrowserCanStart(unsigned(geteuid()), qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                                                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))) {
        qWarning("The built-in browser does not run as root without QTWEBENGINE_DISABLE_SANDBOX");
        return false;
    }
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(CANTRIX_WEB_MODULE));
    if (!QFileInfo(path).isFile()) {
        qWarning("The web page window's module %s is missing", qPrintable(path));
        return false;
    }
    ShareDrawingContexts();
    QLibrary module(path);
    // Every symbol is bound now: one missing fails here, not mid-call.
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    using FInstall = void (*)(CMainFrame*);
    const auto install = reinterpret_cast<FInstall>(module.resolve("CantrixWebInstall"));
    if (!install) {
        qWarning("The web page window's module did not load: %s", qPrintable(module.errorString()));
        return false;
    }
    // The module stays loaded: its windows live on after this QLibrary.
    install(frame);
    return true;
}

// Until the first web address the engine is not loaded; then the module
// replaces this opener with its own and takes the address.
void InstallWebPageStandIn(CMainFrame* frame) {
    CWebPageOpener::SetBuiltInBrowser([frame](const QString& address) {
        // Either way this opener is replaced, which ends it: only locals are used after that.
        CMainFrame* const target = frame;
        if (!LoadWebPageModule(target)) {
            CWebPageOpener::SetBuiltInBrowser({});
            if (target && target->GetStatusBar())
                target->GetStatusBar()->SetMessage(
                    QStringLiteral("The built-in browser could not start: the page opens in the desktop browser."));
        }
        return CWebPageOpener::OpenUrl(address);
    });
}
#endif

}  // namespace

CProgram::CProgram() {
    // The engine's messages and exports name the program.
    KE::SetEngineAppName("Cantrix");
    KE::SetEngineAppShortName("Cantrix");
    // Files open as song and MIDI documents shown in the score view.
    CCantrixView::RegisterDocumentTemplate();
    // The engine's requests for a song of no document read as MIDI documents do.
    CHostRequestHandler::SetMidiSongReader(&CMidiDoc::ReadHostSong);
    // Views opened from here on ask the program's dialogs.
    InstallProgramDialogs();
    m_app = std::make_unique<CCantrixApp>();
    // The MIDI set-up's windows, the start-up choice among them.
    InstallDeviceWindow(*m_app);
    // What the device window changes reaches every score view: the parts' mute states apply again.
    SetConfigChangedBroadcast([](KE::CMidiDeviceConfig*) {
        for (CQVView* view : std::vector(CQVView::AllViews()))
            if (auto* score = dynamic_cast<CCantrixView*>(view)) CStaffCommands::OnMuteStatesChanged(*score);
    });
    // The set-up's commands make the open songs look up their devices again.
    m_app->SetOpenSongs([] {
        std::vector<KE::CSong*> songs;
        for (CQVView* view : CQVView::AllViews())
            if (KE::CSong* song = view->GetSong(); song && std::find(songs.begin(), songs.end(), song) == songs.end())
                songs.push_back(song);
        return songs;
    });
    CDeviceTestSong::Install(*m_app);
    CDrumNoteDlg::ProgramSongMaker() = [app = m_app.get()](KE::CMidiProgram& program, bool recording) {
        return CDrumNotesSong::Open(*app, program, recording);
    };
}

CProgram::~CProgram() { Stop(); }

void CProgram::UsePortSystem(KE::CMidiPortSystem* ports) { m_app->SetPortSystem(ports); }

int CProgram::ExitCode() const { return m_app->ExitCode(); }

bool CProgram::Start(const QStringList& arguments) {
    if (!m_app->InitInstance(arguments)) return false;
    m_started = true;
    auto* link = dynamic_cast<CStandInMainFrame*>(m_app->GetMainFrame());
    m_frame = link ? link->Frame() : nullptr;
    if (!m_frame) return true;
    installCommands();
    installFrameHooks();
    return true;
}

void CProgram::installCommands() {
    CCantrixMainFrame& frame = *m_frame;
    InstallShellDialogs(*m_app, frame);
    InstallFileCommands(*m_app, frame);
    InstallHelpCommands(*m_app, frame);
    CRecording::InstallCommands(frame);
    // New songs: the wizard's, or the clipboard's music; the first window of a run opens maximised.
    m_docs = std::make_unique<CCantrixDocManager>(&frame, [this](bool buildSong) -> CShellView* {
        return buildSong ? CDocumentTemplates::NewSongFromClipboard(m_app->GetClipboard()) : NewSongWizardView();
    });
    m_docs->SetMaximizeNext(true);
    m_app->SetCommandHandler(CommandId::FileNew, [this] { m_docs->OnFileNew(); });
    m_app->SetCommandHandler(CommandId::EditNewFromClipboard, [this] { m_docs->NewDocumentFromClipboard(); });
#ifdef KE_HAVE_APP_WEB
    InstallWebPageStandIn(&frame);
#endif
}

void CProgram::installFrameHooks() {
    CCantrixMainFrame& frame = *m_frame;
    // The engine's questions about the score view and its tools.
    CHostRequestHandler::SViewAnswers answers;
    answers.lyricVerse = [this] {
        if (!m_frame || !m_frame->GetActiveScoreView()) return -1;
        KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager();
        if (ports && ports->GetEngine().IsPlaying() && ports->GetEngine().GetContext()) return -2;
        auto* lyric = m_tools ? dynamic_cast<CLyricTool*>(m_tools->Tool(CToolMgr::kLyric)) : nullptr;
        return lyric && m_frame->GetCurrentTool() == lyric ? lyric->CurrentVerse() : -1;
    };
    answers.adjustmentBarlinesDrawn = [this] {
        auto* view = m_frame ? dynamic_cast<CQVView*>(m_frame->GetActiveScoreView()) : nullptr;
        return view && view->GetSong() && m_frame->GetCurrentPaletteBarId() == kAdjustmentBarlineBar;
    };
    answers.clearDragFlag = [this] {
        if (auto* view = m_frame ? dynamic_cast<CQVView*>(m_frame->GetActiveScoreView()) : nullptr)
            view->ClearDragFlag();
    };
    CHostRequestHandler::SetViewAnswers(std::move(answers));
    // The edit tools live as long as the frame's window and take every score view's input.
    m_tools = std::make_unique<CToolMgr>(frame, &MakeProgramTool);
    InstallFrameHooks(*m_app, frame, m_tools.get());
    for (CQVView* view : CQVView::AllViews())
        if (auto* score = dynamic_cast<CCantrixView*>(view)) {
            m_tools->AttachView(score);
            InstallViewHooks(*m_app, frame, m_tools.get(), *score);
        }
    // Score views join auto-save, the live notes and the toolbar as the frame takes them in.
    frame.SetSongOfView([](CShellView* view) -> KE::CSong* {
        auto* score = dynamic_cast<CQVView*>(view);
        return score ? score->GetSong() : nullptr;
    });
    frame.SetChildViewHook([this](CShellView* view) {
        if (auto* score = dynamic_cast<CQVView*>(view)) CViewShellBridge::Attach(score);
        if (auto* score = dynamic_cast<CCantrixView*>(view); score && m_tools) {
            m_tools->AttachView(score);
            CRecording::AttachView(*score, *m_frame);
            InstallViewHooks(*m_app, *m_frame, m_tools.get(), *score);
            // Where the notes, measures and play-list rows lie, when the environment asks.
            CToolGeometryFile::InstallIfAsked(score, [this] {
                return (m_tools ? m_tools->TestStateLines() : QStringList()) + PlayListGeometryLines();
            });
        }
    });
}

void CProgram::Stop() {
    if (!m_started) return;
    m_started = false;
    CHostRequestHandler::SetViewAnswers({});
    m_tools.reset();
    m_app->ExitInstance();
    m_docs.reset();
    m_frame = nullptr;
}

}  // namespace CX
