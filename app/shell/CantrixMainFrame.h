#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "app/shell/MainFrame.h"

class QDockWidget;
class QToolBar;

namespace CX {

class CCantrixMenuBar;
class CAppSettings;
class CMainToolBar;
class CPaletteMgr;
class CToolBarMgr;

// The frame the application creates: the main frame with its menu bar, the
// mouse modes, the product's command targets in front of the chain, and
// quick commands taken from the typed characters.
class CCantrixMainFrame : public CMainFrame {
public:
    static constexpr const char* kShiftQMessage =
        "All Quick (Q) commands should be typed without use of the Shift key or Caps Lock.";

    static constexpr int kFileNew = 57600;
    static constexpr int kFileOpen = 57601;
    // Posted to the score view: the metronome's setup.
    static constexpr int kMetronomeSetup = 33886;

    // Mouse modes: selection, adding, step-time entry.
    enum EMouseMode { kSelect = 0, kAdd = 1, kStepTime = 2 };

    // Bits of the palette flags.
    static constexpr int kUpperPaletteShown = 1;
    static constexpr int kDetailPaletteShown = 2;

    explicit CCantrixMainFrame(QWidget* parent = nullptr, std::unique_ptr<CPaneTimers> timers = nullptr);
    ~CCantrixMainFrame() override;

    CCantrixMenuBar* MenuBar() const { return m_menuBar; }
    QMenuBar* GetMenuBarMenu() const override;

    bool OnCmdMsg(int id) override;
    bool OnTypedCharacter(QChar c, bool shift);
    bool RouteCharToTool(CShellView* view, QChar c, bool shift, bool ctrl) override;
    void OnChildFrameChange(bool activating) override;
    void UpdateIdleControls() override;

    void SetMouseMode(int mode) { m_mouseMode = mode; }
    // Region selection, meaningful in select mode.
    bool IsRegionSelect() const { return m_regionSelect; }
    void SetRegionSelect(bool on) { m_regionSelect = on; }
    int MouseMode() const { return m_mouseMode; }
    bool IsSelectMode() const override { return m_mouseMode == kSelect; }
    bool IsAddMode() const override { return m_mouseMode == kAdd || m_mouseMode == kStepTime; }
    bool IsStepTimeMode() const override { return m_mouseMode == kStepTime; }
    void OnSelectMode() override { m_mouseMode = kSelect; }
    void ResetQuickCommand() override { ClearQuickCommand(); }
    // ---- bars
    CMainToolBar* MainToolBar() const { return m_mainToolBar; }
    QToolBar* ChordChartToolBar() const { return m_chordChartBar; }
    QDockWidget* PlayList() const { return m_playList; }
    CToolBarMgr* BarManager() const { return m_barMgr.get(); }
    CPaletteMgr* PaletteManager() const { return m_paletteMgr.get(); }
    void ShowBarsForView(EViewKind kind) override;
    // The tool palette docks at the top; `show` is its own show and hide
    // (null: the dock's). Its command targets and key routes are set apart.
    void AttachPalette(QWidget* palette, std::function<void(bool)> show = {});
    QToolBar* PaletteDock() const { return m_paletteDock; }
    void ShowPalette(bool on);
    bool IsPaletteShown() const;
    int PaletteFlags() const { return m_paletteFlags; }
    void SetPaletteFlags(int flags) { m_paletteFlags = flags; }
    // The main toolbar takes commands only while it is shown.
    void SetMainToolBarVisible(bool visible);
    bool IsMainToolBarVisible() const;

    // ---- metronome: one flag for playback, one for recording
    bool ToggleMetronome() override;
    bool IsMetronomeOn() const override;
    bool GetMetronomeFlag(bool playback) const;
    void SetPlaybackMetronome(bool on);
    void SetRecordingMetronome(bool on) { m_recordingMetronome = on; }
    // Ctrl: the metronome's setup; else the flag in force is inverted.
    void OnMetronome(bool ctrl);
    // While recording, the metronome switch acts on the recording flag.
    void SetRecordingQuery(std::function<bool()> recording) { m_isRecording = std::move(recording); }
    bool IsRecording() const { return m_isRecording && m_isRecording(); }
    // The sequencer's metronome switch while a playback runs.
    void SetMetronomeSink(std::function<void(bool)> sink) { m_metronomeSink = std::move(sink); }

    // Saves (asking) and closes every song; a refusal asks whether to go on.
    void OnCloseAllSongs();

    // ---- colour theme
    void OpenColorThemeDialog();

protected:
    bool OnTypedChar(QKeyEvent* key) override;

    bool HandleFrameCommand(int id) override;

private:
    void CreateBars();
    void FocusScoreView();
    // The start page as the window's first child.
    void ShowStartPage(CAppSettings* settings);
    void ShowBarsForActiveView();
    // Where the user put the bars, kept between runs.
    void SaveBarState() const;
    void RestoreBarState();
    void RefreshMenus();

    CCantrixMenuBar* m_menuBar = nullptr;
    CMainToolBar* m_mainToolBar = nullptr;
    QToolBar* m_chordChartBar = nullptr;
    QDockWidget* m_playList = nullptr;
    QToolBar* m_paletteDock = nullptr;
    std::function<void(bool)> m_showPalette;
    std::unique_ptr<CToolBarMgr> m_barMgr;
    std::unique_ptr<CPaletteMgr> m_paletteMgr;
    int m_paletteFlags = kUpperPaletteShown;
    int m_mouseMode = kSelect;
    bool m_regionSelect = false;
    bool m_recordingMetronome = false;
    bool m_inBarSwitch = false;
    std::function<bool()> m_isRecording;
    std::function<void(bool)> m_metronomeSink;
};

}  // namespace CX
