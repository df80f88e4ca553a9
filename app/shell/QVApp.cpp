/*
 * Carries the application from start to exit and does its work between events. InitInstance first
 * tries to hand over to a running copy, then brings up the engine, MIDI, settings, auto-save and
 * main frame in that order; ExitInstance takes them down so that users go before what they use.
 * With ports of its own, the choice of MIDI configuration is put off until FinishMidiStart, which
 * the port worker, a key or click, or an opening document may trigger first. Afterwards
 * eventFilter restarts a zero-interval timer on events that matter, and its idle turn handles port
 * changes, unsaved set-ups, controls and queued auto-saves. Exceptions that reach DeliverGuarded
 * end in ProcessException, which cleans up and tells the user.
 */
#include "app/shell/QVApp.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimerEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "app/shell/AppFolders.h"
#include "app/shell/AppServices.h"
#include "app/shell/AppSettings.h"
#include "app/shell/AssociateWithMidFileDlg.h"
#include "app/shell/AutoSave.h"
#include "app/shell/AutoSaveFreqDlg.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/FileAssociations.h"
#include "app/shell/FileVersionInfo.h"
#include "app/shell/HelpService.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFrameLink.h"
#include "app/shell/PreparedMidiPortSystem.h"
#include "app/shell/PromptService.h"
#include "app/shell/StandInMainFrame.h"
#include "platform/core/SettingsStore.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "platform/midi/RtMidiPortSystem.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/PageOptions.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/NoteAuditionPlayer.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Clipboard.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

// Set by the constructor and cleared by the destructor, so GetQVApp answers null outside the
// object's life.
CQVApp* g_app = nullptr;

constexpr const char* kRecentSection = "Recent File List";
// Looked for anywhere within a path, upper and lower case told apart, so a folder or extension
// around the text makes no difference.
constexpr const char* kPseudoPaths[] = {"MIDI Device Test", "Next PlayList Song", "Drum Notes of Patch"};

// The framework's own prompts for a failure inside a handler.
constexpr const char* kCommandFailed = "Command failed.";
constexpr const char* kInternalFailure = "Internal application error.";

void deleteMidiSystem() { KE::CMidiPortManager::DeleteMidiPortManager(); }

}  // namespace

CQVApp* GetQVApp() { return g_app; }

CQVApp::CQVApp() : m_clipboard(std::make_unique<KE::CClipboard>()) {
    g_app = this;
    m_clock.start();
    m_midi = std::make_unique<CHostMidiProcedures>(nullptr, nullptr);
    m_audition = std::make_unique<KE::CNoteAuditionPlayer>(
        [this](KE::CMidiOutPort* port, BYTE status, BYTE data1, BYTE data2) {
            if (m_midi) m_midi->SendOut(port, status, data1, data2);
        });
    m_idleTimer.setSingleShot(true);
    // A zero interval lets the timer fire once the event loop has dealt with what is waiting. It
    // is single-shot, so runIdle decides whether another turn follows.
    m_idleTimer.setInterval(0);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { runIdle(); });
    m_portChangeTimer.setInterval(1000);
    // IsIdleMessage reads this property. Without it the port check would set off a full idle turn
    // every second in a program nobody is using.
    m_portChangeTimer.setProperty("cxQuietTimer", true);
    connect(&m_portChangeTimer, &QTimer::timeout, this, [this] { HandleMidiPortChanges(); });
}

CQVApp::~CQVApp() {
    // ExitInstance clears both conditions, so one called earlier is not repeated here. This also
    // cleans up after a start that failed half-way.
    if (m_engineStarted || m_frame) ExitInstance();
    if (g_app == this) g_app = nullptr;
}

QString CQVApp::GetPath(int kind) const {
    // A path provider replaces the standard folders completely; without one they are made at first
    // use.
    if (m_pathProvider) return m_pathProvider(kind);
    if (!m_folders) m_folders = std::make_unique<CAppFolders>();
    return m_folders->GetPath(kind);
}

bool CQVApp::InitInstance(const QStringList& arguments) {
    m_commandLine = COndrelCommandLineInfo();
    m_commandLine.Parse(arguments);

    // One running copy: a later start hands its file over and ends quietly.
    const QString socket = m_socketPath.isEmpty() ? CSingleInstance::SocketPath() : m_socketPath;
    // A file handed over leaves this copy nothing to do: false ends the start, and exit code 0
    // marks it as no failure.
    if (HandOverToRunningCopy(arguments, socket)) {
        m_exitCode = 0;
        return false;
    }
    // Made absolute now, because the file is opened later from the event loop and a relative name
    // depends on the working directory of that moment.
    const QString file = m_commandLine.GetFileName().isEmpty()
                             ? QString()
                             : QFileInfo(m_commandLine.GetFileName()).absoluteFilePath();
    m_instance = std::make_unique<CSingleInstance>();
    m_instance->SetActivatedHandler([this](const QString& path) { onActivated(path); });
    // Two copies started together: the one that lost the socket hands over.
    if (!m_instance->Listen(socket) && HandOverToRunningCopy(arguments, socket)) {
        m_instance.reset();
        m_exitCode = 0;
        return false;
    }

    // The settings a start writes (dozens on the first) are written and synced once.
    m_startSettings = std::make_unique<CSettingsChangeSet>();
    m_host.SetPathProvider([this](int kind) { return GetPath(kind); });
    CFileVersionInfo version;
    if (version.CreateFromModule()) m_host.SetFileVersion(version.GetFileVersionText());
    m_host.Register();
    // The host is registered before this point because startTrace asks it for the product text.
    if (m_commandLine.IsTraceOn()) {
        KE::EngineSetTraceToFile(true);
        startTrace();
    }

    KE::CEngineServices services;
    services.buildMusicFontCharClasses = &KE::BuildMusicFontCharClasses;
    services.removeMusicFont = &KE::RemoveMusicFont;
    services.deleteMidiSystem = &deleteMidiSystem;
    KE::EngineInit(nullptr, services);
    KE::RegisterEngraveDrawLayer();
    // From here on ExitInstance has an engine to shut down.
    m_engineStarted = true;

    if (m_commandLine.IsReportErrorsOn()) KE::EngineSetReportErrors(true);

    Trace(QStringLiteral("engine started"));
    // Comes before the settings are read, so the pitch-to-command values it passes on are still
    // the members' initial ones; they are sent again once read.
    CreateMidiSystem();
    Trace(QStringLiteral("MIDI system made"));

    if (!m_folders) m_folders = std::make_unique<CAppFolders>();
    GetPath(kPathIniFile);
    // Before the first read: the store rewrites a damaged file with what it could parse.
    if (const QString damaged = CAppSettings::KeepDamagedStore(QString::fromStdString(CSettingsStore().FilePath()));
        !damaged.isEmpty())
        CPromptService::Current().Ask(damaged, EPromptButtons::Ok, EPromptIcon::Warning);
    // m_midiConfig, m_autoSave and the page set-up source below all use this object, which is why
    // ExitInstance drops it after them.
    m_settings = std::make_unique<CAppSettings>(*m_folders);
    m_settings->LoadMusicFontOptions();
    m_settings->LoadSettings();
    m_lowMemoryPercent = m_settings->Get(ESetting::LowMemoryPercentage);
    m_host.SetPageSetupSource([this](KE::CPageOptions& options) { m_settings->ApplyPageSetupDefaults(options); });
    // Set directly, without telling m_midi: the trigger key call on the next line passes both
    // values on together.
    m_pitchCommands = m_settings->Get(ESetting::EnablePitchToCommand) != 0;
    SetPitchToCommandTriggerKey(m_settings->Get(ESetting::PitchToCommandTriggerKey));
    Trace(QStringLiteral("settings read"));
    m_midiConfig.SetSettings(m_settings.get());
    // Ports of the computer's own are chosen once the window is up (FinishMidiStart).
    if (m_preparedPorts) {
        m_midiStartPending = true;
    } else {
        m_midiConfig.ChooseMidiConfigAtStart();
        Trace(QStringLiteral("MIDI configuration chosen"));
    }
    // The folder is looked up and made whenever it is asked for; an empty answer means it could
    // not be made.
    m_autoSave = std::make_unique<CAutoSave>(*m_settings, [this] {
        const QString folder = GetPath(kPathRecover);
        return QDir().mkpath(folder) ? folder : QString();
    });
    // Settings outlive m_autoSave during the exit, so the handler checks that there is still
    // something to rearm.
    m_settings->SetAutoSaveHandler([this] {
        if (m_autoSave) m_autoSave->RearmTimers();
    });
    // The frame does not exist yet, so both hooks look at m_frame when they run and do without it
    // when it is null.
    m_autoSave->SetStatusHooks([this] { return m_frame ? m_frame->GetStatusText() : QString(); },
                               [this](const QString& text) {
                                   if (m_frame) m_frame->SetStatusText(text);
                               });
    LoadProductOptions();

    m_frame = CreateMainFrame();
    Trace(QStringLiteral("main frame made"));
    // A frame without a window counts as a failed start. What was built so far is taken down by
    // the destructor.
    if (!m_frame || !m_frame->GetWindow()) {
        m_exitCode = 1;
        return false;
    }
    m_host.SetMainFrame(m_frame.get());
    // The commands that belong to no document end the frame's chain here.
    if (auto* main = dynamic_cast<CMainFrame*>(m_frame.get())) main->SetTarget(CMainFrame::ETarget::Application, this);
    if (auto* standIn = dynamic_cast<CStandInMainFrame*>(m_frame.get())) {
        m_midi->SetMainWindow(standIn->GetMessageWindow());
        // The window shown sits behind the link: its chain ends here too.
        if (CMainFrame* shown = standIn->Frame()) shown->SetTarget(CMainFrame::ETarget::Application, this);
    }
    QWidget* window = m_frame->GetWindow();
    window->setAcceptDrops(true);
    window->show();
    Trace(QStringLiteral("main window shown"));
    if (m_midiStartPending) {
        // The worker starts once the window has painted: on one core its
        // clients would otherwise hold the first paint back.
        m_preparePortsOnPaint = true;
        // In case no paint is seen within a second, the worker is started anyway. Whichever of the
        // two comes second finds m_portsPreparing set and does nothing.
        QTimer::singleShot(1000, this, [this] { startPreparingPorts(); });
    }

    qApp->installEventFilter(this);
    // Gives a first idle turn without waiting for an event to ask for it.
    m_idleTimer.start();

    m_settings->LoadPitchColors();

    // A plain start opens no empty song; a named file opens as a document.
    if (m_commandLine.GetShellCommand() == COndrelCommandLineInfo::EShellCommand::FileNew)
        m_commandLine.SetShellCommand(COndrelCommandLineInfo::EShellCommand::FileNothing);
    // The file opens from the event loop, once the window is up.
    if (m_commandLine.GetShellCommand() == COndrelCommandLineInfo::EShellCommand::FileOpen)
        QTimer::singleShot(0, this, [this, file] { OpenDocumentFile(file); });
    return true;
}

// Takes the program down in an order that matters: playback stops while its song exists, the frame
// goes before the settings, and the port manager goes before the ports it uses. Members already
// gone are skipped, so a start that broke off early can be ended here too.
void CQVApp::ExitInstance() {
    if (qApp) qApp->removeEventFilter(this);
    m_startSettings.reset();
    // What the frame, its bars and the settings keep as they go is written once, at the end.
    CSettingsChangeSet settings;
    // The worker's message that it is done may still be queued; with this false, FinishMidiStart
    // returns without choosing a configuration.
    m_midiStartPending = false;
    m_idleTimer.stop();
    // Stopped before the port manager is deleted, so no port check runs during the shutdown.
    m_portChangeTimer.stop();
    m_host.SetMainFrame(nullptr);
    m_host.Unregister();
    // A song still playing stops before its document goes: the engine's
    // stop reads the song it plays.
    if (KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager()) ports->GetEngine().Stop(true);
    m_frame.reset();
    m_instance.reset();
    // Writers still running finish their copies before the program ends.
    m_autoSave.reset();
    // The service has held a plain pointer to the settings since the start; it is cleared before
    // they are destroyed.
    m_midiConfig.SetSettings(nullptr);
    m_settings.reset();
    if (m_clipboard) m_clipboard.reset();
    if (m_audition) {
        // The player's callback sends through m_midi, so its notes are ended while m_midi still
        // exists.
        m_audition->StopAll();
        m_audition.reset();
    }
    if (m_midi) m_midi->SetMainWindow(nullptr);
    if (m_engineStarted) {
        KE::EngineExit();
        m_engineStarted = false;
    }
    // A MIDI system made without the engine's start goes here.
    KE::CMidiPortManager::DeleteMidiPortManager();
    // The port manager is gone; its ports may go now.
    m_midi.reset();
    // If the port worker is still running, this waits for it, since the wrapper joins it in its
    // destructor.
    m_ownPortSystem.reset();
    if (m_traceFile.isOpen()) m_traceFile.close();
    KE::EngineSetTraceToFile(false);
}

// Called both from the first paint and from the one-second timer, and possibly after a key press
// has already finished the MIDI start. The guard lets the worker start once, and not at all when
// the choice has been made.
void CQVApp::startPreparingPorts() {
    m_preparePortsOnPaint = false;
    if (!m_midiStartPending || !m_preparedPorts || m_portsPreparing) return;
    m_portsPreparing = true;
    // The outputs the stored configuration will open are opened ahead; the
    // rest waits for the choice.
    std::set<std::string> wanted;
    // Without a manager, a current configuration or connections the set stays empty, and the
    // worker lists the ports but opens none.
    if (KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager())
        if (KE::CMidiDeviceConfig* config = ports->GetConfigManager().GetCurrentConfig())
            if (config->GetConnections())
                for (KE::CMidiDeviceConnection* c : *config->GetConnections())
                    if (c->IsOutputUsable()) wanted.insert(c->GetPort()->GetName());
    // The object may be gone by the time the queued call runs; the pointer is then null and
    // nothing happens.
    QPointer<CQVApp> self(this);
    // The wanted names are copied into the callback because it runs on the worker after this
    // function has returned. System names are normalised first so that they compare with those of
    // the set-up.
    m_preparedPorts->Prepare(
        [wanted](const std::string& name) { return wanted.count(KE::CWindowsMidiPort::NormalisePortName(name)) > 0; },
        [self] {
            // This runs on the worker. FinishMidiStart waits for the worker, so a direct call
            // would have the thread join itself; the queued call moves it to the thread of qApp.
            QMetaObject::invokeMethod(
                qApp,
                [self] {
                    if (self) self->FinishMidiStart();
                },
                Qt::QueuedConnection);
        });
}

// Makes the postponed choice of configuration, blocking until the worker is done. It works as well
// when the worker was never started: Wait then returns at once and the ports are listed directly.
// Later calls return at the first line.
void CQVApp::FinishMidiStart() {
    if (!m_midiStartPending) return;
    // Cleared before the work, so a call that arrives while the choice is being made does not
    // start a second one.
    m_midiStartPending = false;
    m_preparedPorts->Wait();
    m_midiConfig.ChooseMidiConfigAtStart();
    // Only after the choice: it uses the worker's lists and takes over outputs opened ahead, and
    // EndStart closes those that are left.
    m_preparedPorts->EndStart();
    Trace(QStringLiteral("MIDI configuration chosen"));
}

// Parses the arguments itself, so it needs nothing from a started application. An empty socket
// path means the standard one.
bool CQVApp::HandOverToRunningCopy(const QStringList& arguments, const QString& socketPath) {
    COndrelCommandLineInfo info;
    info.Parse(arguments);
    const QString file = info.GetFileName().isEmpty() ? QString() : QFileInfo(info.GetFileName()).absoluteFilePath();
    return CSingleInstance::HandOver(file, socketPath.isEmpty() ? CSingleInstance::SocketPath() : socketPath);
}

QWidget* CQVApp::GetMainWindow() { return m_frame ? m_frame->GetWindow() : nullptr; }

std::unique_ptr<CMainFrameLink> CQVApp::CreateMainFrame() { return std::make_unique<CStandInMainFrame>(); }

void CQVApp::CreateMidiSystem() {
    // An existing port manager is left as it is, and m_midi with it.
    if (KE::CMidiPortManager::GetMidiPortManager()) return;
    // A port system set beforehand is used as it stands and is not owned here.
    if (!m_portSystem) {
        auto prepared = std::make_unique<CPreparedMidiPortSystem>(std::make_unique<KE::CRtMidiPortSystem>());
        // A plain pointer to the wrapper's own type, for Prepare, Wait and EndStart;
        // m_ownPortSystem is the owner.
        m_preparedPorts = prepared.get();
        m_ownPortSystem = std::move(prepared);
        m_portSystem = m_ownPortSystem.get();
    }
    // Start option CANTRIX_MIDI_LOG=FILE: with the loopback ports, every
    // message sent is written to FILE as a line of its time in ms from the
    // start of MIDI, its port and its bytes (tab-separated, bytes by spaces).
    if (auto* loopback = dynamic_cast<KE::CLoopbackMidiPortSystem*>(m_portSystem)) {
        // Songs play to an in-process synthesizer then, so that what is sent can be seen.
        if (loopback->GetOutputPorts().empty()) loopback->AddOutput("Loopback Synth", KE::EMidiPortKind::softwareSynth);
        // Start option CANTRIX_MIDI_EXTRA_PORT=NAME: one more loopback output, an external port.
        const QString extra = qEnvironmentVariable("CANTRIX_MIDI_EXTRA_PORT");
        // The limit of two keeps a repeated call from adding the port again: with the synth alone
        // there is one output, with the extra port two.
        if (!extra.isEmpty() && loopback->GetOutputPorts().size() < 2) loopback->AddOutput(extra.toStdString());
        const QString log = qEnvironmentVariable("CANTRIX_MIDI_LOG");
        if (!log.isEmpty()) {
            // Shared because the hook is copied with its captures; the file closes with the last
            // copy. The deleter also runs for a null pointer when opening failed, hence its check.
            std::shared_ptr<std::FILE> file(std::fopen(QFile::encodeName(log).constData(), "w"), [](std::FILE* f) {
                if (f) std::fclose(f);
            });
            if (file) {
                const auto start = std::chrono::steady_clock::now();
                loopback->SetSentHook([file, start](const std::string& port, const std::vector<unsigned char>& bytes) {
                    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count();
                    // Bytes are written in decimal: 0x90 0x3C 0x64 sent to Loopback Synth after
                    // 250 ms gives 250, the port name and 144 60 100, separated by tabs.
                    std::fprintf(file.get(), "%lld\t%s\t", static_cast<long long>(ms), port.c_str());
                    for (size_t i = 0; i < bytes.size(); ++i)
                        std::fprintf(file.get(), i ? " %u" : "%u", unsigned(bytes[i]));
                    std::fputc('\n', file.get());
                    // Flushed line by line, so another program can read the log while this one
                    // runs.
                    std::fflush(file.get());
                });
            }
        }
    }
    std::unique_ptr<KE::CMidiDeviceConfigManager> setup;
    // The same path that OnIdle saves a changed set-up to.
    const QString path = GetPath(4);
    if (QFileInfo(path).isFile()) setup = KE::CMidiDeviceConfigManager::Load(path.toStdString());
    // A missing or damaged set-up starts empty; the file stays for the user to mend.
    if (!setup) setup = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiPortManager* ports = KE::CMidiPortManager::CreateMidiPortManager(std::move(setup), m_portSystem);
    m_midi = std::make_unique<CHostMidiProcedures>(ports ? &ports->GetEngine() : nullptr, ports);
    // The object is new and knows nothing of the current values, so they are given to it again.
    m_midi->SetPitchToCommand(m_pitchCommands, m_commandKey);
    m_portChangeTimer.start();
}

void CQVApp::SetEnablePitchToCommand(bool on) {
    m_pitchCommands = on;
    if (m_midi) m_midi->SetPitchToCommand(m_pitchCommands, m_commandKey);
}

void CQVApp::SetPitchToCommandTriggerKey(int pitch) {
    // Keeps the low byte: 60 stays 60, 316 becomes 60 as well, and -1 becomes 255.
    m_commandKey = pitch & 0xFF;
    if (m_midi) m_midi->SetPitchToCommand(m_pitchCommands, m_commandKey);
}

QString CQVApp::GetOpenFileFilter() const {
    // Entries are separated by double semicolons, and Qt takes the patterns from the last
    // parentheses of each. The earlier ones are only text for the user.
    return QStringLiteral(
        "Ondrel (*.ond), MIDI (*.mid), or Karaoke (*.kar) (*.mid *.kar *.ond);;"
        "MIDI file (*.mid) (*.mid);;Ondrel file (*.ond) (*.ond);;Karaoke file (*.kar) (*.kar)");
}

QString CQVApp::GetSaveFileFilter() const { return QStringLiteral("Ondrel File (.ond) (*.ond)"); }

void CQVApp::OnToggleErrorReporting() {
    if (!m_settings) return;
    const bool wasOn = m_settings->IsErrorReportingOn();
    // When the settings do not accept the change, the engine keeps its state and no message
    // appears.
    if (!m_settings->EnableErrorReporting(!wasOn)) return;
    KE::EngineSetReportErrors(!wasOn);
    CPromptService::Current().Ask(
        wasOn ? QStringLiteral("Ctrl + F7 has turned off the Automated Send Error Report to Developer option.")
              : QStringLiteral("Ctrl + F7 has turned on the Automated Send Error Report to Developer option.\n\n"
                               "Please now repeat the steps that led to the earlier error, so that the error can be "
                               "captured and sent to the developer by e-mail."),
        EPromptButtons::Ok, EPromptIcon::Information, GetMainWindow());
}

// Answers null when the context cannot be built, after saying so in the status bar, so callers
// must check. A context that was built stays in m_contexts until it is deleted or forgotten, which
// lets ProcessException clear up after a handler that threw.
KE::CScrivelDC* CQVApp::CreateScrivelDC(QPainter* painter, int fontSize, int zoom, int originX, int originY,
                                        bool ownsPainter) {
    KE::CScrivelDC::COptions options;
    options.fontSize = fontSize;
    options.zoom = zoom;
    options.origin = KE::CPoint(originX, originY);
    options.ownsPainter = ownsPainter;
    options.saveState = true;
    KE::CScrivelDC* dc = nullptr;
    try {
        dc = new KE::CScrivelDC(painter, options);
    } catch (...) {
        if (m_frame) m_frame->SetStatusText(QStringLiteral("Ondrel's Sonoret font could not be correctly loaded"));
        return nullptr;
    }
    m_contexts.push_back(dc);
    return dc;
}

void CQVApp::DeleteScrivelDC(KE::CScrivelDC* dc) {
    // Taken off the list before it is deleted; otherwise a later exception would delete it a
    // second time.
    ForgetScrivelDC(dc);
    delete dc;
}

// For a context that is deleted elsewhere: once off the list, ProcessException leaves it alone.
// One that is not listed does no harm.
void CQVApp::ForgetScrivelDC(KE::CScrivelDC* dc) {
    m_contexts.erase(std::remove(m_contexts.begin(), m_contexts.end(), dc), m_contexts.end());
}

void CQVApp::startTrace() {
    m_traceFile.setFileName(GetPath(8));
    // Without an open file, Trace does nothing for the rest of the run.
    if (!m_traceFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    std::string product;
    m_host.Request(3, &product);
    Trace(QStringLiteral("%1 trace started %2")
              .arg(QString::fromStdString(product).trimmed(), QDateTime::currentDateTime().toString(Qt::ISODate)));
}

void CQVApp::Trace(const QString& text) {
    if (!m_traceFile.isOpen()) return;
    // The time counts from the construction of this object, not from the opening of the file.
    m_traceFile.write(QByteArray::number(m_clock.elapsed()) + " ms " + text.toUtf8() + '\n');
    m_traceFile.flush();
}

void CQVApp::AddToRecentFileList(const QString& path) {
    for (const char* pseudo : kPseudoPaths)
        if (path.contains(QLatin1String(pseudo))) return;
    QStringList files = GetRecentFiles();
    // A path already listed moves to the front instead of appearing twice: adding C to A, B, C
    // gives C, A, B.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFileCount) files.removeLast();
    CSettingsStore store;
    store.WriteProfileString(kRecentSection, nullptr, nullptr);
    for (int i = 0; i < files.size(); ++i)
        store.WriteProfileString(kRecentSection, QStringLiteral("File%1").arg(i + 1).toUtf8().constData(),
                                 files[i].toUtf8().constData());
}

QStringList CQVApp::GetRecentFiles() const {
    QStringList files;
    CSettingsStore store;
    // Empty entries are skipped, not taken as the end: with only File1 and File3 filled the answer
    // holds two paths.
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const std::string file = store.GetProfileString(kRecentSection, QStringLiteral("File%1").arg(i).toStdString());
        if (!file.empty()) files << QString::fromStdString(file);
    }
    return files;
}

bool CQVApp::OpenDocumentFile(const QString& path) {
    if (!m_frame) return false;
    // A MIDI file is read against the chosen configuration.
    FinishMidiStart();
    Trace(QStringLiteral("open %1").arg(path));
    const bool opened = m_frame->OpenDocumentFile(path);
    Trace(opened ? QStringLiteral("opened") : QStringLiteral("not opened"));
    return opened;
}

bool CQVApp::IsPseudoPath(const QString& path) {
    return std::any_of(std::begin(kPseudoPaths), std::end(kPseudoPaths),
                       [&path](const char* name) { return path.contains(QLatin1String(name)); });
}

bool CQVApp::ShowHelp(int topic) { return CHelpService::ShowHelp(topic); }

void CQVApp::ResetActiveSongControllers() {
    if (KE::CSong* song = m_frame ? m_frame->GetActiveSong() : nullptr) song->ResetOutputDeviceControllers();
}

void CQVApp::ApplyColorTheme(const QColor& background, const QColor& selection) {
    auto* link = dynamic_cast<CStandInMainFrame*>(m_frame.get());
    if (link && link->Frame()) link->Frame()->ApplyColorTheme(background, selection);
}

// Runs when a later copy has handed over. Without a file the window is just raised.
void CQVApp::onActivated(const QString& path) {
    if (m_frame) m_frame->Raise();
    if (!path.isEmpty()) OpenDocumentFile(path);
}

void CQVApp::AddMidiNoteListener(CMidiNoteOnOffIndicatorWnd* listener) {
    if (!listener) return;
    // The live note window is a single place, and the listener added last takes it. Adding one
    // again moves the window to it without listing it twice.
    if (m_midi) m_midi->SetLiveNoteWindow(listener->GetListenerWindow());
    if (std::find(m_observers.begin(), m_observers.end(), listener) == m_observers.end())
        m_observers.push_back(listener);
}

void CQVApp::RemoveMidiNoteListener(CMidiNoteOnOffIndicatorWnd* listener) {
    // Cleared whichever listener leaves, then given to the first that remains. With A and B added
    // in that order B has it, and after B is removed A does.
    if (m_midi) m_midi->SetLiveNoteWindow(nullptr);
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), listener), m_observers.end());
    if (m_midi && !m_observers.empty()) m_midi->SetLiveNoteWindow(m_observers.front()->GetListenerWindow());
}

void CQVApp::OnMidiNoteMessage(CMidiNoteOnOffIndicatorWnd* sender, int direction, WPARAM port, LPARAM message) {
    // The message holds status, key and velocity from the lowest byte up: 0x643C90 is status 0x90
    // on channel 0, key 60, velocity 100.
    const int status = int(message & 0xFF);
    const int type = status & 0xF0;
    // Only note-off and note-on pass. A note-on with velocity 0 is not turned into a note-off; the
    // listeners receive it as it came.
    if (type != 0x80 && type != 0x90) return;
    const int key = int((message >> 8) & 0x7F), velocity = int((message >> 16) & 0x7F);
    // Goes through a copy, so a listener that adds or removes one during its call does not upset
    // the loop.
    for (CMidiNoteOnOffIndicatorWnd* listener : std::vector(m_observers))
        if (listener != sender) listener->OnMidiNote(direction, port, type, status & 0x0F, key, velocity);
}

void CQVApp::NotifyPlaybackStopped() {
    for (CMidiNoteOnOffIndicatorWnd* listener : std::vector(m_observers)) listener->OnPlaybackStopped();
}

void CQVApp::NotifyMidiConfigChanged(KE::CMidiDeviceConfig* config) {
    for (CMidiNoteOnOffIndicatorWnd* listener : std::vector(m_observers)) listener->OnMidiConfigChanged(config);
}

void CQVApp::ResolveDevicesOfOpenSongs(KE::CMidiDeviceConfig* config) {
    if (!m_openSongs) return;
    for (KE::CSong* song : m_openSongs()) {
        if (!song) continue;
        // With a configuration the tracks look up their devices in it; with null there is none to
        // look in, and each track forgets the device it had.
        if (config) {
            song->ResolveTrackOutputDevices(*config, false);
            continue;
        }
        KE::POSITION pos = nullptr;
        for (KE::CTrack* track = song->GetFirstTrack(pos, 1); track; track = song->GetNextTrack(pos))
            track->ForgetOutputDevice();
    }
}

// Brings the open ports in line with what the system reports. It runs from the one-second timer
// and from each idle turn, and returns early when nothing has changed. A port that came back is
// reopened; a lost one stops playback and is reported.
void CQVApp::HandleMidiPortChanges() {
    KE::CMidiPortManager* manager = KE::CMidiPortManager::GetMidiPortManager();
    KE::CMidiPortSystem* system = manager ? manager->GetPortSystem() : nullptr;
    if (!system) return;
    const std::vector<KE::SMidiPortChange> changes = system->TakePortChanges();
    if (changes.empty()) return;
    KE::CMidiDeviceConfig* config = manager->GetConfigManager().GetCurrentConfig();
    KE::CListMidiDeviceConnection* connections = config ? config->GetConnections() : nullptr;
    if (!connections) return;
    // The set-up's ports with an output that the change concerns.
    auto portsOf = [&](const KE::SMidiPortChange& change) {
        // A set, because several connections may share one port, which must be closed and counted
        // once.
        std::set<KE::CWindowsMidiPort*> found;
        for (KE::CMidiDeviceConnection* c : *connections) {
            KE::CWindowsMidiPort* port = c->GetPort();
            if (!port || !port->HasOutput() || !c->IsOutputUsable()) continue;
            // When the server is gone there is no single port to match, so every port with an open
            // output is concerned; otherwise the normalised names decide.
            if (change.kind == KE::EMidiPortChange::serverGone
                    ? port->GetOutputPort() != nullptr
                    : port->GetName() == KE::CWindowsMidiPort::NormalisePortName(change.name))
                found.insert(port);
        }
        return found;
    };
    // Stopped as the Stop command does, notes silenced; whatever no view owns
    // (a device test, an audition) is stopped at the engine.
    auto stopPlayback = [&] {
        // The views go first, which may already stop the engine; it is asked again before being
        // stopped directly.
        if (m_frame) m_frame->StopEveryPlayback();
        if (manager->GetEngine().IsPlaying()) manager->GetEngine().Stop(true);
    };
    for (const KE::SMidiPortChange& change : changes) {
        // Worked out anew for each change, since handling the one before may have closed and
        // reopened ports.
        const std::set<KE::CWindowsMidiPort*> ports = portsOf(change);
        if (ports.empty()) continue;
        if (change.kind == KE::EMidiPortChange::back) {
            // The old output sends into nothing; a new one is connected to the
            // port of that name. Never under a running engine's sends.
            if (manager->GetEngine().IsPlaying()) stopPlayback();
            // Devices still pointing at a port's old output let go of it before the port closes.
            // The comparison leaves alone a device that uses some other output.
            for (KE::CMidiDeviceConnection* c : *connections)
                if (KE::CMidiDevice* device = c->GetDevice();
                    device && ports.count(c->GetPort()) && device->GetOutputPort() == c->GetPort()->GetOutputPort())
                    device->SetOutputPort(nullptr);
            for (KE::CWindowsMidiPort* port : ports) port->Close();
            manager->OpenPorts();
            continue;
        }
        // Remembered before stopping, because the message below has to say whether playback was
        // cut off.
        const bool wasPlaying = manager->GetEngine().IsPlaying();
        if (wasPlaying) stopPlayback();
        if (!m_frame) continue;
        const QString stopped = wasPlaying ? QStringLiteral(" Playback stopped.") : QString();
        if (change.kind == KE::EMidiPortChange::serverGone)
            m_frame->ShowStatusWarning(
                QStringLiteral("The MIDI server has stopped: MIDI output is lost.%1").arg(stopped));
        else
            m_frame->ShowStatusWarning(QStringLiteral("The MIDI port \"%1\" has gone away.%2")
                                           .arg(QString::fromStdString(change.name), stopped));
    }
}

// One turn of background work; true asks runIdle for another turn soon.
bool CQVApp::OnIdle(int count) {
    (void)count;
    // Done before the playing state is read below, since a lost port may stop playback.
    HandleMidiPortChanges();
    // Playback is fed by the record/play engine's own timer, never from here.
    const KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager();
    const bool playing = ports && ports->GetEngine().IsPlaying();
    if (ports) {
        KE::CMidiDeviceConfigManager& setup = ports->GetConfigManager();
        // Not while a run plays or records: the write would cost the run's
        // input and output their timing. The run's stop leaves it modified.
        if (setup.IsModified() && !setup.IsBeingReplaced() && !playing) {
            const QString path = GetPath(4);
            // The one writer: whole beside the file, then renamed over it; a
            // link is written through, anything but a regular file refused.
            const KE::CEngineResult saved = setup.Save(QFile::encodeName(path).toStdString());
            if (!saved) {
                // Said once; tried again at the set-up's next change, not at every idle turn.
                setup.SetModifiedFlag(false);
                if (m_frame)
                    m_frame->SetStatusText(
                        QStringLiteral("The MIDI set-up was not saved: %1")
                            .arg(QString::fromStdString(saved.detail.empty() ? saved.message : saved.detail)));
            }
        }
    }
    if (m_frame) {
        m_frame->UpdateIdleControls();
        m_frame->RefreshActiveViewWithoutPage();
    }
    // Left out during playback, like the saving of the set-up above.
    if (!playing) {
        const int load = m_memoryLoad ? m_memoryLoad() : CAppServices::ReadMemoryLoad();
        CAppServices::WarnIfMemoryLow(m_frame.get(), false, m_lowMemoryPercent, load);
    }
    // Kept in a variable so that the step always runs; the auto-save stands first in the
    // expression below for the same reason. Either one can ask for another turn.
    const bool more = m_idleStep ? m_idleStep() : false;
    return RunPendingAutoSave() || more;
}

void CQVApp::QueueAutoSave(CAutoSaveClient* view) {
    if (m_autoSave) m_autoSave->QueueAutoSave(view);
}

void CQVApp::RemoveFromAutoSaveQueue(CAutoSaveClient* view) {
    if (m_autoSave) m_autoSave->RemoveFromAutoSaveQueue(view);
}

bool CQVApp::RunPendingAutoSave() { return m_autoSave && m_autoSave->RunPendingAutoSave(); }

namespace {

// Commands whose items are enabled only while the sequencer is stopped.
constexpr int kStoppedOnly[] = {CommandId::SettingsMidiDeviceConfiguration, CommandId::SettingsMidiQuickSetup,
                                CommandId::PlayIgnoreRepeats, CommandId::PlayHighlightingOptions};

}  // namespace

bool CQVApp::IsCommandEnabled(int id) const {
    // Commands outside the list count as enabled, those unknown here included.
    if (std::find(std::begin(kStoppedOnly), std::end(kStoppedOnly), id) != std::end(kStoppedOnly))
        return !CMidiConfigService::IsSequencerRunning();
    return true;
}

// Tells whether a command has an enabled or checked state worth asking for. The checked list has
// to match the cases of IsCommandChecked.
bool CQVApp::HasCommandState(int id) {
    constexpr int kChecked[] = {CommandId::PlayIgnoreRepeats, CommandId::SettingsPitchToCommand,
                                CommandId::SettingsAutoSaveOptions, CommandId::SettingsUseBuiltInBrowser};
    return std::find(std::begin(kStoppedOnly), std::end(kStoppedOnly), id) != std::end(kStoppedOnly) ||
           std::find(std::begin(kChecked), std::end(kChecked), id) != std::end(kChecked);
}

bool CQVApp::IsCommandChecked(int id) const {
    switch (id) {
    case CommandId::PlayIgnoreRepeats:
        return m_midiConfig.GetIgnoreRepeats();
    case CommandId::SettingsPitchToCommand:
        return m_pitchCommands;
    case CommandId::SettingsAutoSaveOptions:
        return m_autoSave && m_autoSave->IsEnabled();
    case CommandId::SettingsUseBuiltInBrowser:
        return m_settings && m_settings->Get(ESetting::UseInternalBrowser) != 0;
    default:
        return false;
    }
}

// True means the command ends here, even if it was disabled or had nothing to work on; false means
// it is not known here.
bool CQVApp::OnCommand(int id) {
    switch (id) {
    case CommandId::ToolbarMinimal:
    case CommandId::AppNoOp44173:
        return true;
    case CommandId::PlayIgnoreRepeats:
        // Checked here as well as for the menu, so that a command arriving another way cannot
        // change the setting while the sequencer runs.
        if (!IsCommandEnabled(id)) return true;
        m_midiConfig.SetIgnoreRepeats(!m_midiConfig.GetIgnoreRepeats());
        return true;
    case CommandId::SettingsPitchToCommand:
        SetEnablePitchToCommand(!m_pitchCommands);
        // Stores the new state after it has taken effect; without settings it holds for this run
        // only.
        if (m_settings) m_settings->Set(ESetting::EnablePitchToCommand, m_pitchCommands ? 1 : 0);
        return true;
    case CommandId::SettingsAssociateFiles: {
        CFileAssociations associations;
        CAssociateWithMidFileDlg dialog(associations, GetMainWindow());
        dialog.exec();
        return true;
    }
    case CommandId::FileAutoSaveRecovery:
        // The open dialog starts in the copies' folder this once.
        CCustomFileDialog::NextFileDialogFolder = GetPath(kPathRecover);
        // Served by the handler registered for FileOpen, if any. The folder is cleared afterwards
        // either way.
        OnCommand(CommandId::FileOpen);
        CCustomFileDialog::NextFileDialogFolder.clear();
        return true;
    case CommandId::FileExit:
        // Exit: the frame asks to save each song; a song kept open keeps the program running.
        if (QWidget* window = GetMainWindow(); window && window->close()) QCoreApplication::quit();
        return true;
    case CommandId::SettingsAutoSaveOptions: {
        if (!m_autoSave) return true;
        CAutoSaveFreqDlg dialog(m_autoSave->GetFrequencyMinutes(), m_autoSave->GetBackupFileCount(),
                                m_autoSave->IsEnabled(), GetMainWindow());
        // Cancel leaves all three values as they were.
        if (dialog.exec() == QDialog::Accepted) {
            m_autoSave->SetAutoSaveFrequency(dialog.GetMinutes());
            m_autoSave->SetAutoSaveBackupFileCount(dialog.GetCopies());
            m_autoSave->SetEnableAutoSave(dialog.IsEnabled());
        }
        return true;
    }
    default:
        break;
    }
    // The commands whose dialogs and windows live in the libraries above.
    if (auto it = m_handlers.find(id); it != m_handlers.end() && it->second) {
        // A disabled command is dropped but still answered with true, so it is not passed on.
        if (IsCommandEnabled(id)) it->second();
        return true;
    }
    return false;
}

bool CQVApp::IsIdleMessage(QObject* receiver, const QEvent* event) const {
    // The idle timer's own event must not count, or every idle turn would start the next one and
    // the program would never rest.
    if (receiver == &m_idleTimer) return false;
    if (event->type() == QEvent::Timer && receiver && receiver->property("cxQuietTimer").toBool()) return false;
    switch (event->type()) {
    case QEvent::MetaCall:
    case QEvent::Timer:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::Shortcut:
    case QEvent::WindowActivate:
    case QEvent::User:
        return true;
    default:
        // Event types above QEvent::User are custom ones and count as activity; the remaining
        // built-in types do not.
        return event->type() > QEvent::User;
    }
}

// Watches without taking anything: it always answers false, so every event goes on to its
// receiver.
bool CQVApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && m_frame && watched == m_frame->GetWindow()) {
        // The filter sees the paint before the window does; the zero timer puts the start after
        // it. Several paints may queue several calls, of which one starts the worker.
        if (m_preparePortsOnPaint) QTimer::singleShot(0, this, [this] { startPreparingPorts(); });
        if (m_startSettings) QTimer::singleShot(0, this, [this] { m_startSettings.reset(); });
    }
    // A key or click may start playback: the ports come first.
    if (m_midiStartPending) {
        // ShortcutOverride is in the list because Qt sends it ahead of the key press or shortcut,
        // so the configuration is chosen before any command runs.
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride || type == QEvent::Shortcut ||
            type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            FinishMidiStart();
    }
    // While a turn is already waiting, further events neither restart the timer nor reset the
    // count.
    if (!m_idleTimer.isActive() && IsIdleMessage(watched, event)) {
        m_idleCount = 0;
        m_idleTimer.start();
    }
    return false;
}

void CQVApp::runIdle() {
    // The count grows over consecutive turns and starts again at 0 with new activity: a turn
    // called with 0 that asks for more is followed by one with 1.
    if (OnIdle(m_idleCount++)) m_idleTimer.start();
}

// Runs an event's delivery and keeps exceptions from passing up into Qt's event loop. After a
// failure the answer is true for shortcut events only.
bool CQVApp::DeliverGuarded(QObject* receiver, QEvent* event, const std::function<bool()>& deliver) {
    (void)receiver;
    try {
        return deliver();
    } catch (...) {
        return ProcessException(std::current_exception(), event) != 0;
    }
}

// Reports a failure from a handler and puts the program back in order: open drawing contexts are
// deleted, auditioned notes stopped and an unfinished edit rolled back. The result is 1 for a
// shortcut event and 0 otherwise, a null event included.
int CQVApp::ProcessException(std::exception_ptr error, QEvent* event) {
    const bool command = event && (event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride);
    const int result = command ? 1 : 0;
    QString text = QString::fromLatin1(command ? kCommandFailed : kInternalFailure);
    bool memory = false;
    try {
        // Thrown again to learn its type. bad_alloc is caught ahead of std::exception, from which
        // it derives.
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        memory = true;
    } catch (const std::exception& e) {
        if (*e.what()) text += QStringLiteral("\n\n") + QString::fromUtf8(e.what());
    } catch (...) {
    }
    if (m_inException) return result;  // a failure while reporting one is not reported again
    // Set before the clean-up and the prompt: the message box runs its own event loop, and a
    // failure in there comes back to this function.
    m_inException = true;
    // Contexts a failed handler left behind would hold their painters.
    for (KE::CScrivelDC* dc : std::exchange(m_contexts, {})) {
        // A context whose deletion throws does not keep the others from being deleted. The list
        // was emptied before the loop, so nothing met here stays on it.
        try {
            delete dc;
        } catch (...) {
        }
    }
    if (m_audition) m_audition->StopAll();
    QWidget* parent = nullptr;
    if (m_frame) {
        parent = m_frame->GetWindow();
        KE::CSong* song = m_frame->GetActiveSong();
        // The song is never left half-edited.
        if (song && song->IsUndoEnabled() && song->GetUndoManager()->IsTransactionOpen()) {
            // A rollback that itself fails is swallowed, so the redraw and the message still
            // follow.
            try {
                song->RollbackTransaction(-1);
            } catch (...) {
            }
            m_frame->RedrawActiveDocument();
        }
    }
    // Replaces the whole text, so neither the general wording nor the exception's own text is
    // shown.
    if (memory) text = QStringLiteral("Out of memory.");
    CPromptService::Current().Ask(text, EPromptButtons::Ok, memory ? EPromptIcon::Warning : EPromptIcon::Error, parent);
    m_inException = false;
    return result;
}

}  // namespace CX
