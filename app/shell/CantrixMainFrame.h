#pragma once

#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "app/shell/CommandId.h"
#include "app/shell/MainFrame.h"

class QDockWidget;
class QToolBar;

namespace CX {

class CCantrixMenuBar;
class CAppSettings;
class CMainToolBar;
class CPaletteMgr;
class CToolBarMgr;
class CThreeLevelPalette;
class CEditTool;
class CWebDownload;

// The frame the application creates: the main frame with its menu bar, the
// mouse modes, the product's command targets in front of the chain, and
// quick commands taken from the typed characters.
class CCantrixMainFrame : public CMainFrame {
public:
    static constexpr const char* kShiftQMessage =
        "All Quick (Q) commands should be typed without use of the Shift key or Caps Lock.";

    static constexpr int kFileNew = CommandId::FileNew;
    // Posted to the score view: the metronome's setup.
    static constexpr int kMetronomeSetup = CommandId::PlayMetronomeSetup;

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

    // ---- downloads
    static constexpr int kOpenFromWeb = CommandId::FileOpenFromWebAddress;
    // "Open from web address...": asks for an address and downloads the
    // MIDI, song or zip file there, as a link in the web page window does.
    void OnOpenFromWebAddress();
    // The address question (tests give their own); empty: cancelled.
    void SetAddressPrompt(std::function<QString()> ask) { m_askAddress = std::move(ask); }
    CWebDownload* WebDownload();

    // ---- controller graph
    static constexpr int kGraphTempo = CommandId::ViewGraphTempo;
    static constexpr int kGraphVolume = CommandId::ViewGraphVolume;
    static constexpr int kGraphPan = CommandId::ViewGraphPan;
    static constexpr int kGraphPitchBend = CommandId::ViewGraphPitchBend;
    static constexpr int kGraphSustain = CommandId::ViewGraphSustainPedal;
    static constexpr int kGraphController = CommandId::ViewGraphMidiController;
    static constexpr int kShowGraph = CommandId::ViewShowGraph;
    // Event classes a graph edits.
    enum EGraphEvent { kNoGraphEvent = 0, kTempoEvent = 1, kControlEvent = 2, kPitchBendEvent = 3 };
    void OnGraphType(int command);
    int GraphType() const { return m_graphType; }
    int GraphController() const { return m_graphController; }
    bool IsGraphShown() const { return m_graphShown; }
    // Needs an open song; false (after telling the user) without one.
    bool SetGraphShown(bool on);
    bool IsGraphPaletteShown() const;
    bool IsGraphModeActive() const { return m_graphShown || IsGraphPaletteShown(); }
    bool IsTempoGraphShown() const;
    // The event class and controller the graph edits now.
    void GetGraphEventType(int& eventClass, int& controller) const;
    // Only while the graph is shown: the graph tool's class and controller.
    bool GetGraphEvent(int& eventClass, int& controller) const;
    // The stored type's name (kGraphController also when `controller` is set); false for other types.
    bool GetGraphTypeName(QString& text, bool controller) const;
    // The menu text of the controller item.
    QString GraphControllerItemText() const;

    // ---- note velocity
    static constexpr int kVelocityBar = 1787;
    bool IsVelocityModeActive(bool byPalette) const;
    bool IsVelocityPaletteShown() const;
    void SetVelocityMode(bool on, bool takeFocus);

    // Enter or Esc the score view did not use: ends a text entry or toggles the mode.
    bool EndTextOrToggleMode();

    // What later parts supply: the recording switches of the score view,
    // the graph tool, the dialogs and the tool manager's fallback tool.
    struct CLaterParts {
        std::function<void()> startRecording;
        std::function<void()> stopRecording;
        std::function<void()> toggleTwoHandRecording;
        // "Select Type of Controller Data": edits the controller number; false on Cancel.
        std::function<bool(int& controller)> selectController;
        // The graph tool's event class and controller, and its type.
        std::function<bool(int& eventClass, int& controller)> graphToolEvent;
        std::function<int()> graphToolType;
        // A graph kind (GraphTypePitchBend..GraphTypeLast) chosen outside the graph tool: its page and the tool.
        std::function<void(int kind)> selectGraphKind;
        // The note-duration adjustment dialog: edits the offsets; false on
        // Cancel; `applyNow` when the note tool should apply them at once.
        std::function<bool(std::array<int, 13>& offsets, bool& applyNow)> noteDurationDialog;
        std::function<void()> applyNoteDurations;
        // The text tool's entry in progress, and its end.
        std::function<bool()> isEditingText;
        std::function<void()> endTextEdit;
        // The tool that takes over when no song window is left.
        CEditTool* fallbackTool = nullptr;
    };
    void SetLaterParts(CLaterParts parts) { m_later = std::move(parts); }
    CLaterParts& LaterParts() { return m_later; }
    void OnRecord();
    void OnTwoHandRecord();
    void OnNoteDurationAdjustment();
    CThreeLevelPalette* Palette() const { return m_palette; }
    void UpdateCommandUI(QAction* action) const override;

protected:
    bool OnTypedChar(QKeyEvent* key) override;

    bool HandleFrameCommand(int id) override;
    // The first paint lets the hidden bars make their buttons.
    void paintEvent(QPaintEvent* e) override;

private:
    void CreateBars();
    // What the first paint left out: the buttons of bars that are hidden at the start.
    void BuildHiddenBars();
    void FocusScoreView();
    // The start page as the window's first child.
    void ShowStartPage(CAppSettings* settings);
    void RefreshStartPage();
    void ShowBarsForActiveView();
    // The song clock follows the active view, not the last one that played.
    void ShowActiveSongTime();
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
    bool m_firstPaintSeen = false;
    CThreeLevelPalette* m_palette = nullptr;
    int m_graphType = kGraphTempo;
    int m_graphController = 1;
    bool m_graphShown = false;
    bool m_velocityMode = false;
    CLaterParts m_later;
    std::function<QString()> m_askAddress;
    std::unique_ptr<CWebDownload> m_download;
    int m_mouseMode = kSelect;
    bool m_regionSelect = false;
    bool m_recordingMetronome = false;
    bool m_inBarSwitch = false;
    std::function<bool()> m_isRecording;
    std::function<void(bool)> m_metronomeSink;
};

}  // namespace CX
