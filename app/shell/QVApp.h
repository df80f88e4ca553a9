#pragma once
// The application object: start-up as the one running copy, the engine and
// its MIDI system, idle steps, the last-chance handling of exceptions that
// escape an event handler, the recent files, the live-note listeners, and
// shut-down in order. The product class supplies its pieces through the
// virtual operations.
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/shell/CommandLineInfo.h"
#include "app/shell/CommandTarget.h"
#include "app/shell/HostRequestHandler.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/MidiNoteOnOffIndicatorWnd.h"
#include "app/shell/SingleInstance.h"
#include "platform/core/SettingsChangeSet.h"
#include "platform/core/Types.h"

class QEvent;
class QColor;
class QWidget;

class QPainter;

namespace KE {
class CClipboard;
class CScrivelDC;
class CMidiPortSystem;
class CNoteAuditionPlayer;
class CMidiDeviceConfig;
class CMidiDevice;
class CSong;
}  // namespace KE

namespace CX {

class CPreparedMidiPortSystem;

class CAppFolders;
class CAppSettings;
class CAutoSave;
class CAutoSaveClient;
class CHostMidiProcedures;
class CMainFrameLink;

class CQVApp : public QObject, public CCommandTarget {
public:
    static constexpr int kRecentFileCount = 9;
    static constexpr int kDefaultLowMemoryPercent = 95;

    CQVApp();
    ~CQVApp() override;
    CQVApp(const CQVApp&) = delete;
    CQVApp& operator=(const CQVApp&) = delete;

    // Start-up. False: this copy ends with ExitCode() (another copy took
    // over, or the main window could not be made).
    bool InitInstance(const QStringList& arguments);
    int ExitCode() const { return m_exitCode; }
    // A later start: hands the command line's file (made absolute; none:
    // only raise) to the running copy. True when one took it.
    static bool HandOverToRunningCopy(const QStringList& arguments, const QString& socketPath = {});
    void ExitInstance();

    // ---- what the product supplies ----
    virtual void LoadProductOptions() {}
    virtual QWidget* GetMainWindow();
    virtual std::unique_ptr<CMainFrameLink> CreateMainFrame();
    virtual void CreateMidiSystem();
    virtual QString GetOpenFileFilter() const;
    virtual QString GetSaveFileFilter() const;

    // Notes played on the MIDI keyboard while the command key is held act as commands.
    void SetEnablePitchToCommand(bool on);
    void SetPitchToCommandTriggerKey(int pitch);
    bool GetEnablePitchToCommand() const { return m_pitchCommands; }
    int GetPitchToCommandTriggerKey() const { return m_commandKey; }

    CMainFrameLink* GetMainFrame() const { return m_frame.get(); }
    CHostRequestHandler& GetHostHandler() { return m_host; }
    CHostMidiProcedures* GetMidiProcedures() const { return m_midi.get(); }
    KE::CNoteAuditionPlayer* GetAuditionPlayer() const { return m_audition.get(); }
    KE::CClipboard* GetClipboard() const { return m_clipboard.get(); }
    const COndrelCommandLineInfo& GetCommandLine() const { return m_commandLine; }
    int GetMasterVolume() const { return m_masterVolume; }
    void SetMasterVolume(int volume) { m_masterVolume = volume; }
    // The port system the MIDI system opens its ports through (tests give a loopback one).
    void SetPortSystem(KE::CMidiPortSystem* ports) { m_portSystem = ports; }
    // The computer's own ports are listed and opened on a worker once the
    // main window is shown; the start's choice of configuration follows when
    // the worker is done. What needs the ports sooner (the user's first key
    // or click, a document to open) waits for it here.
    void FinishMidiStart();
    bool IsMidiStartPending() const { return m_midiStartPending; }
    // The program's folders and settings (null before start-up).
    CAppFolders* GetFolders() const { return m_folders.get(); }
    CAppSettings* GetSettings() const { return m_settings.get(); }
    // Where the program's files go, by path kind (8 the trace file, 4 the MIDI set-up).
    QString GetPath(int kind) const;
    void SetPathProvider(std::function<QString(int kind)> provider) { m_pathProvider = std::move(provider); }
    // The socket the one running copy listens on (tests give their own).
    void SetInstanceSocket(const QString& path) { m_socketPath = path; }

    // Ctrl+F7: switches automated error reporting over and says so.
    void OnToggleErrorReporting();

    // ---- drawing contexts ----
    // A context that draws music through the painter; every one made here
    // stays listed until deleted here (the exception fallback deletes them
    // all). Null, with a status-bar message, when the music font is missing.
    KE::CScrivelDC* CreateScrivelDC(QPainter* painter, int fontSize, int zoom, int originX, int originY,
                                    bool ownsPainter);
    void DeleteScrivelDC(KE::CScrivelDC* dc);
    void ForgetScrivelDC(KE::CScrivelDC* dc);
    int GetScrivelDCCount() const { return int(m_contexts.size()); }

    // ---- trace ----
    bool IsTraceOn() const { return m_traceFile.isOpen(); }
    void Trace(const QString& text);

    // ---- recent files ----
    void AddToRecentFileList(const QString& path);
    QStringList GetRecentFiles() const;

    // ---- documents ----
    bool OpenDocumentFile(const QString& path);
    // The names the built-in songs open under; they are no files.
    static bool IsPseudoPath(const QString& path);

    // ---- help and theme ----
    // The help topic, from the local pages or else online.
    bool ShowHelp(int topic);
    // The active score's song sends reset-all-controllers on every channel of
    // each output device it uses; nothing without an active score.
    void ResetActiveSongControllers();
    // Gives both theme colours to the main frame, which repaints itself and the start page.
    void ApplyColorTheme(const QColor& background, const QColor& selection);

    // ---- live-note listeners ----
    // The last listener added gets the engine's live notes; when it goes,
    // the first one left does.
    void AddMidiNoteListener(CMidiNoteOnOffIndicatorWnd* listener);
    void RemoveMidiNoteListener(CMidiNoteOnOffIndicatorWnd* listener);
    void AddConfigObserver(CMidiNoteOnOffIndicatorWnd* listener) { AddMidiNoteListener(listener); }
    void RemoveConfigObserver(CMidiNoteOnOffIndicatorWnd* listener) { RemoveMidiNoteListener(listener); }
    int GetMidiNoteListenerCount() const { return int(m_observers.size()); }
    void OnMidiNoteMessage(CMidiNoteOnOffIndicatorWnd* sender, int direction, WPARAM port, LPARAM message);
    void NotifyPlaybackStopped();
    void NotifyMidiConfigChanged(KE::CMidiDeviceConfig* config);

    // ---- MIDI configuration ----
    CMidiConfigService& GetMidiConfig() { return m_midiConfig; }
    // Every open song looks up its staves' devices again in the
    // configuration; without one they forget their devices. Called when the
    // set-up's devices may have been replaced or deleted.
    void ResolveDevicesOfOpenSongs(KE::CMidiDeviceConfig* config);
    // The songs of the open documents (the program's assembly tells).
    void SetOpenSongs(std::function<std::vector<KE::CSong*>()> songs) { m_openSongs = std::move(songs); }
    bool SetPlayAlongSound(KE::CMidiDevice* device, int bank, int channel, int program, bool drum,
                           bool doNotRemember = false) {
        return m_midiConfig.SetPlayAlongSound(device, bank, channel, program, drum, doNotRemember);
    }

    // ---- auto-save (null before start-up) ----
    CAutoSave* GetAutoSave() const { return m_autoSave.get(); }
    void QueueAutoSave(CAutoSaveClient* view);
    void RemoveFromAutoSaveQueue(CAutoSaveClient* view);
    bool RunPendingAutoSave();

    // ---- application commands ----
    // The commands that belong to no document; false when not one of them.
    bool OnCommand(int id) override;
    // Whether the command's item is enabled now (some only while stopped).
    bool IsCommandEnabled(int id) const;
    // Whether the command's item carries a check mark.
    bool IsCommandChecked(int id) const;
    // Whether the menu's item of the command takes its state from the two above.
    static bool HasCommandState(int id);
    // The dialogs and windows of later parts open through these, by command.
    void SetCommandHandler(int id, std::function<void()> open) { m_handlers[id] = std::move(open); }
    bool HasCommandHandler(int id) const { return m_handlers.contains(id); }

    // ---- idle ----
    // One idle step; whether it wants another.
    virtual bool OnIdle(int count);
    // What the port system reports of ports that went away or came back: a
    // lost output of the set-up stops playback and is said once in the
    // status bar; one that comes back under its name is opened again.
    void HandleMidiPortChanges();
    // Whether the event restarts the idle steps: not the status bar's message
    // timers (objects marked with the property "cxQuietTimer"), not the idle timer itself.
    bool IsIdleMessage(QObject* receiver, const QEvent* event) const;
    void SetIdleStep(std::function<bool()> step) { m_idleStep = std::move(step); }
    int GetLowMemoryPercent() const { return m_lowMemoryPercent; }
    void SetLowMemoryPercent(int percent) { m_lowMemoryPercent = percent; }
    // The memory load of the last idle check; a test may fix it (-1: read the system's).
    void SetMemoryLoadSource(std::function<int()> source) { m_memoryLoad = std::move(source); }

    // ---- exceptions ----
    // Delivers the event, catching what escapes its handler: the open edit
    // rolls back and the user is told. The QApplication's notify calls it.
    bool DeliverGuarded(QObject* receiver, QEvent* event, const std::function<bool()>& deliver);
    int ProcessException(std::exception_ptr error, QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startTrace();
    void onActivated(const QString& path);
    void runIdle();
    void startPreparingPorts();

    COndrelCommandLineInfo m_commandLine;
    CHostRequestHandler m_host;
    std::unique_ptr<CSingleInstance> m_instance;
    QString m_socketPath;
    std::unique_ptr<CMainFrameLink> m_frame;
    std::unique_ptr<KE::CClipboard> m_clipboard;
    std::unique_ptr<KE::CNoteAuditionPlayer> m_audition;
    std::unique_ptr<CHostMidiProcedures> m_midi;
    std::unique_ptr<KE::CMidiPortSystem> m_ownPortSystem;
    CPreparedMidiPortSystem* m_preparedPorts = nullptr;
    bool m_midiStartPending = false;
    bool m_preparePortsOnPaint = false;
    // The start's settings changes, written as one once the window has painted.
    std::unique_ptr<CSettingsChangeSet> m_startSettings;
    bool m_portsPreparing = false;
    KE::CMidiPortSystem* m_portSystem = nullptr;
    std::function<QString(int)> m_pathProvider;
    mutable std::unique_ptr<CAppFolders> m_folders;
    std::unique_ptr<CAppSettings> m_settings;
    std::vector<CMidiNoteOnOffIndicatorWnd*> m_observers;
    CMidiConfigService m_midiConfig;
    std::unique_ptr<CAutoSave> m_autoSave;
    std::map<int, std::function<void()>> m_handlers;
    std::vector<KE::CScrivelDC*> m_contexts;
    QFile m_traceFile;
    QElapsedTimer m_clock;
    QTimer m_idleTimer;
    // Asks the port system for lost ports while nothing else wakes the
    // program (a stopped song, no input): a port that returns is connected then.
    QTimer m_portChangeTimer;
    int m_idleCount = 0;
    std::function<bool()> m_idleStep;
    std::function<int()> m_memoryLoad;
    std::function<std::vector<KE::CSong*>()> m_openSongs;
    int m_lowMemoryPercent = kDefaultLowMemoryPercent;
    int m_masterVolume = 50;
    bool m_pitchCommands = true;
    int m_commandKey = 108;
    int m_exitCode = 0;
    bool m_engineStarted = false;
    bool m_inException = false;
};

// The one application object (null before it is made and after it is gone).
CQVApp* GetQVApp();

}  // namespace CX
