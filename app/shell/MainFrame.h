#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/ChildFrame.h"
#include "app/shell/ColorTheme.h"
#include "app/shell/MainFrameLink.h"
#include "app/shell/PaneTimers.h"
#include "app/shell/QuickCommands.h"
#include "app/shell/ShellView.h"
#include "platform/core/MessageReceiver.h"

class QMdiArea;
class QAction;
class QMenu;
class QMdiSubWindow;

namespace KE {
class CUndoManager;
}

namespace CX {

class CAppSettings;
class CChildFrame;
class CCommandTarget;
class CCustomStatusBar;
class CEditTool;
class CPaneTimers;
class CShellDocument;
class CShellView;

// The program's one window: child frames in an MDI area, the status bar, and
// the switchboard that hands commands, keys, characters and mouse gestures
// on to the views, the current edit tool and the bars' managers.
class CMainFrame : public QMainWindow, public CMainFrameLink {
public:
    // Links of the command chain that belong to other parts of the program.
    enum class ETarget {
        Application,
        ToolBarManager,
        PaletteManager,
        PianoRollManager,
        ToolPalette,
        MouseModeManager,
        MainToolBar,
    };

    // The status bar's timers may be given (tests); null gives real ones.
    explicit CMainFrame(QWidget* parent = nullptr, std::unique_ptr<CPaneTimers> timers = nullptr);
    ~CMainFrame() override;

    // The playback metronome and karaoke line-break flags come from the
    // settings; the karaoke flag is written back when the frame goes.
    void SetAppSettings(CAppSettings* settings);

    // ---- what the application and the host requests ask of the window
    QWidget* GetWindow() override { return this; }
    QString GetStatusText() const override;
    void SetStatusText(const QString& text) override;
    void ShowStatusWarning(const QString& text) override;
    void RedrawActiveDocument() override;
    void RefreshActiveViewWithoutPage() override {
        if (CShellView* view = GetActiveScoreView()) view->RefreshIfNoPage();
    }
    void UpdateIdleControls() override;
    void StopEveryPlayback() override;
    bool OpenDocumentFile(const QString& path) override { return OpenDocument(path); }
    // Receives what other threads post: commands (WM_COMMAND) and the end of
    // a layout run.
    HWND GetMessageWindow() const { return m_messages.GetSafeHwnd(); }
    void OnPostedMessage(UINT message, WPARAM wParam);

    // Restores the stored placement (before the window is shown).
    void RestorePlacement();
    void SavePlacement() const;

    // --- children and documents
    QMdiArea* MdiArea() const { return m_mdi; }
    CChildFrame* AddChild(CShellView* view);
    // Told of every view the frame takes in, before its window shows (the
    // program joins score views to its services here).
    void SetChildViewHook(std::function<void(CShellView*)> hook) { m_childViewHook = std::move(hook); }
    CChildFrame* ActiveChild() const;
    CShellView* ActiveView() const;
    // The song of the active score view, through what the program says a view's song is.
    KE::CSong* GetActiveSong() override;
    void SetSongOfView(std::function<KE::CSong*(CShellView*)> query) { m_songOfView = std::move(query); }
    virtual CShellDocument* GetActiveSongDoc() const;
    virtual CShellView* GetActiveScoreView(bool throughChordChart = false) const;
    void SetOverrideScoreView(CShellView* view) { m_overrideView = view; }
    void SetStartPage(CChildFrame* startPage);
    CChildFrame* StartPage() const { return m_startPage; }
    // Told by the child frames when they come (true) and go (false).
    virtual void OnChildFrameChange(bool activating);
    bool IsDestroying() const { return m_destroying; }
    void ShowSongTabs(bool on);
    bool SongTabsShown() const;
    bool ActivateSongTab(CShellView* view);
    // The tile commands: frees the children and leaves the start page out.
    void TileChildren(bool horizontally);

    // --- command routing
    void SetTarget(ETarget which, CCommandTarget* target);
    CCommandTarget* Target(ETarget which) const;
    void SetCurrentTool(CEditTool* tool) {
        m_tool = tool;
        if (m_makeToolCurrent) m_makeToolCurrent(tool);
    }
    // The tool manager, once there is one: it answers which tool input goes
    // to and learns the tool the palette makes current.
    void SetToolSource(std::function<CEditTool*()> active, std::function<void(CEditTool*)> makeCurrent) {
        m_activeTool = std::move(active);
        m_makeToolCurrent = std::move(makeCurrent);
    }
    virtual CEditTool* GetCurrentTool(bool needScoreView = false) const;
    virtual bool OnCmdMsg(int id);
    void PostCommand(int id);
    // Opens a path as a document (the application's open).
    void SetDocumentOpener(std::function<bool(const QString&)> open) { m_open = std::move(open); }
    bool OpenDocument(const QString& path);
    // Answers false while the sequencer runs.
    void SetStoppedQuery(std::function<bool()> stopped) { m_isStopped = std::move(stopped); }
    bool IsStopped() const { return !m_isStopped || m_isStopped(); }
    // The open-song check: true (after telling the user) when no song is open.
    bool RequireOpenScore() const;
    // The palette manager's switch to a command (128: the note tool) and
    // its key handling.
    void SetPaletteSwitch(std::function<void(int)> sw) { m_paletteSwitch = std::move(sw); }
    void SetPaletteKeyRoute(std::function<bool(int key, bool shift, bool ctrl)> route) {
        m_paletteKeys = std::move(route);
    }
    void SetPaletteCharRoute(std::function<bool(QChar, bool ctrl)> route) { m_paletteChars = std::move(route); }

    // --- input routing from the views
    bool RouteMouseDown(CShellView* view, Qt::KeyboardModifiers flags, QPoint point);
    void RouteMouseMove(CShellView* view, Qt::KeyboardModifiers flags, QPoint point);
    virtual void RouteMouseUp(CShellView* view, Qt::KeyboardModifiers flags, QPoint point);
    bool RouteKeyDown(CShellView* view, int key, bool shift, bool ctrl);
    virtual bool RouteCharToTool(CShellView* view, QChar c, bool shift, bool ctrl);

    virtual bool IsSelectMode() const { return false; }
    virtual bool IsAddMode() const { return false; }
    virtual bool IsStepTimeMode() const { return false; }
    // Switches the mouse mode to selection.
    virtual void OnSelectMode() {}

    // --- undo and redo
    void OnUndoRedoDone(bool undone, KE::CUndoManager* manager);
    // Rebuilds the Edit popup's undo and redo list.
    static void BuildUndoRedoMenu(QMenu* popup, KE::CUndoManager* manager);
    // Before a popup is shown: true when it was the Edit placeholder.
    bool OnPrepareOneMenuLevel(QMenu* popup);
    // The position just after the "&Region" menu, or -1.
    int FindRegionMenuPosition() const;
    virtual QMenuBar* GetMenuBarMenu() const { return nullptr; }
    // Enables and checks a menu item before its menu shows.
    virtual void UpdateCommandUI(QAction* action) const;

    // --- quick commands and the typed buffer
    virtual const CQuickCommands::Row* GetQuickCommandTable() const { return CQuickCommands::Table(); }
    bool MatchQuickCommand(QChar c) { return m_quick.Match(c, GetQuickCommandTable()); }
    void StartQuickCommand() { m_quick.Start(); }
    void ClearQuickCommand() { m_quick.Clear(); }
    virtual void ResetQuickCommand() {}
    bool IsQuickCommandTyping() const { return m_quick.IsTyping(); }
    QString AppendQuickCommandChar(QChar c) { return m_quick.Append(c); }
    void SetQuickCommandText(const QString& text) { m_quick.SetText(text); }
    const QString& TypedBuffer() const { return m_quick.Text(); }

    // --- status texts
    CCustomStatusBar* GetStatusBar() const { return m_statusBar; }
    void ShowEngineMessage();
    // After an exception escaped a handler: the engine's last error, a known
    // one in a message box once per run, else as a red timed message; without
    // an engine error the caller's text.
    void ReportException(const QString& fallback);
    void ClearPageIndicator();
    void SetPlaybackRunning(bool running) { m_playbackRunning = running; }
    bool IsPlaybackRunning() const { return m_playbackRunning; }
    bool KaraokeLineBreaks() const { return m_karaokeLineBreaks; }
    void ClearKaraokeLineBreaks() { m_karaokeLineBreaks = false; }
    void SetLayoutSkip() { m_layoutSkip = true; }

    // Metronome flag of playback.
    virtual bool ToggleMetronome();
    virtual bool IsMetronomeOn() const { return m_metronome; }
    bool PlaybackMetronome() const { return m_metronome; }
    void SetPlaybackMetronomeFlag(bool on) { m_metronome = on; }

    // The bars a kind of view gets; the views call it when they take the focus.
    virtual void ShowBarsForView(EViewKind /*kind*/) {}

    // --- colour theme
    // At start: the stored colours on the window, and later changes of the
    // settings reach the window too.
    void InstallColorTheme(COLORREF background, COLORREF button);
    void ApplyColorTheme(const QColor& background, const QColor& button);
    const CColorTheme& Theme() const { return m_theme; }
    // Told the background colour whenever the theme changes (the start page).
    void AddThemeListener(std::function<void(const QColor& background)> listener) {
        m_themeListeners.push_back(std::move(listener));
    }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

    // A typed character no one took before the window: the product frame's
    // quick commands. Answers whether it was consumed.
    virtual bool OnTypedChar(QKeyEvent* /*key*/) { return false; }
    // The frame's own command handlers, first in the chain.
    virtual bool HandleFrameCommand(int id);
    // The framework's routing: the frame, the active view, its document, the
    // application.
    bool RouteToFramework(int id);
    bool FocusVetoes() const;
    // The palette manager's character handling (only without Ctrl).
    bool RouteCharToPalette(QChar c, bool ctrl) { return !ctrl && m_paletteChars && m_paletteChars(c, ctrl); }

private:
    void OnLayoutFinished();
    // The start page's tab shows no close button.
    void RemoveStartPageTabClose();

    QMdiArea* m_mdi = nullptr;
    CCustomStatusBar* m_statusBar = nullptr;
    QPointer<CShellView> m_overrideView;
    QPointer<CChildFrame> m_startPage;
    // Where the location panes were last worked out: a hit test only when the mouse or the page moved.
    QPointer<CShellView> m_underMouseView;
    QPoint m_underMouseCursor;
    CShellView::SUnderMouse m_underMouse;
    bool m_playbackRunning = false;
    bool m_karaokeLineBreaks = false;
    bool m_layoutSkip = false;
    bool m_destroying = false;
    bool m_metronome = true;
    CQuickCommands m_quick;
    CColorTheme m_theme;
    std::vector<std::function<void(const QColor&)>> m_themeListeners;

    CAppSettings* m_settings = nullptr;
    CMessageReceiver m_messages;
    CCommandTarget* m_targets[7] = {};
    CEditTool* m_tool = nullptr;
    std::function<CEditTool*()> m_activeTool;
    std::function<void(CEditTool*)> m_makeToolCurrent;
    std::function<bool(const QString&)> m_open;
    std::function<bool()> m_isStopped;
    std::function<void(int)> m_paletteSwitch;
    std::function<void(CShellView*)> m_childViewHook;
    std::function<KE::CSong*(CShellView*)> m_songOfView;
    std::function<bool(int, bool, bool)> m_paletteKeys;
    std::function<bool(QChar, bool)> m_paletteChars;
};

}  // namespace CX
