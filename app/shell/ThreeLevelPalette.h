#pragma once

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QToolBar>
#include <QVector>
#include <functional>

#include "app/shell/CommandId.h"
#include "app/shell/CommandTarget.h"

class QAction;
class QActionGroup;
class QBoxLayout;
class QTabWidget;

namespace CX {

class CMainFrame;
class CPaletteMgr;

// The tool palette: a tab per family of score objects, each with a bar of
// the buttons that choose a tool (second level), and a bar of the chosen
// tool's options (third level), shown in a strip inside the palette or as a
// separate bar next to it. It only shows and forwards: a tool button goes to
// the palette manager, an option button to the frame's command routing.
class CThreeLevelPalette : public QToolBar, public CCommandTarget {
public:
    static constexpr int kPaletteId = CommandId::ViewMainPalette;             // also the show-palette command
    static constexpr int kThirdLevelBarId = CommandId::ViewDetailPaletteBar;  // also the show-third-level command
    static constexpr int kStripId = 10001;
    static constexpr int kTabCount = 10;
    static constexpr int kStripExtent = 28;

    // Flag bits.
    static constexpr int kPaletteShown = 1;
    static constexpr int kThirdLevelShown = 2;
    static constexpr int kThirdLevelSeparate = 4;

    // The third-level bar, both the strip inside the palette and the
    // separate bar.
    class CThirdLevelBar : public QToolBar {
    public:
        CThirdLevelBar(CThreeLevelPalette* palette, int id, QWidget* parent);
        int Id() const { return m_id; }
        void setVisible(bool visible) override;

    protected:
        void showEvent(QShowEvent* e) override;
        void hideEvent(QHideEvent* e) override;

    private:
        CThreeLevelPalette* m_palette;
        int m_id;
    };

    explicit CThreeLevelPalette(CMainFrame* frame);
    ~CThreeLevelPalette() override;

    // Reads the tabs, their buttons and the option lists; false if a bar
    // could not be made. The buttons themselves are made once the palette
    // shows or is asked for them (BuildButtons).
    bool CreatePalette();
    // Makes the tabs' and the options' buttons now, if not yet made.
    void BuildButtons();
    bool ButtonsBuilt() const { return m_built; }
    void SetPaletteMgr(CPaletteMgr* mgr) { m_mgr = mgr; }
    // The piano roll's current mode (a tool id) and whether it is shown.
    void SetPianoRollQuery(std::function<int()> mode, std::function<bool()> shown);

    // Docks the palette on a side and the separate bar next to it, away
    // from the frame's edge.
    void DockPalette(Qt::ToolBarArea side);
    void SyncThirdLevelVisibility();
    // Shows the palette group as the flags say (a song document is active),
    // or hides all of it.
    void ShowPaletteGroup(bool show);
    // Shown on a visible frame, the palette first makes its buttons.
    void setVisible(bool visible) override;
    void SelectTool(int id);
    void GetCurrentBarIds(int& firstLevelId, int& toolId) const;
    int GetCurrentCommand() const;
    int GetCommandAt(int tab, int button) const;
    void RegisterCommandHandler(int command, CCommandTarget* target);
    static bool FindPaletteCell(int toolId, int& row, int& column);

    // The palette's own commands (kPaletteId, kThirdLevelBarId) and registered handlers.
    bool OnCommand(int id) override;
    // The update request of a command the palette answers; false otherwise.
    bool QueryCommandState(int id, bool& enabled, bool& checked) const;

    // The user's clicks, as the buttons send them.
    void OnSecondLevelClick(int tab, int button);
    void OnThirdLevelClick(int command);
    void OnThirdLevelReleased();

    int Flags() const { return m_flags; }
    // The stored wish to see the upper palette; shown or hidden at the next ShowPaletteGroup.
    void SetPaletteShownFlag(bool on) { m_flags = on ? (m_flags | kPaletteShown) : (m_flags & ~kPaletteShown); }
    bool IsPaletteShownFlag() const { return (m_flags & kPaletteShown) != 0; }
    int CurrentTab() const;
    int RememberedButton(int tab) const;
    // The widgets, their buttons made.
    QTabWidget* Tabs() const;
    CThirdLevelBar* Strip() const;
    CThirdLevelBar* SeparateBar() const;
    // The option commands of a tab button, separators as zeros.
    QVector<int> ThirdLevelList(int tab, int button) const;
    // The commands the third-level bars show now, separators as zeros.
    QVector<int> ShownThirdLevel() const;
    QAction* SecondLevelAction(int tab, int button) const;

protected:
    virtual void OnTabChosen(int tab);
    virtual bool CanChangeTab(int /*tab*/) { return true; }
    virtual void OnButtonChosen(int newTab, int newButton, int oldTab, int oldButton);
    virtual bool RouteSecondLevelCommand(int id);
    virtual bool RouteThirdLevelCommand(int id);
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool LoadToolBarIntoPalette(int tab, int button, int barId);
    void AddSecondLevelButton(int tab, int command, bool separator);
    // Builds the buttons when the frame is on screen; a hidden frame waits for its show.
    void BuildButtonsIfOnScreen();
    void AddThirdLevelCommand(int tab, int button, int position, int command, bool separator);
    void RebuildThirdLevel();
    void RefreshChecks();
    void OnCurrentTabChanged(int tab);
    void PlaceStrip();
    void TogglePalette();
    void ToggleThirdLevel();
    void TearOffStrip();
    void OnSeparateBarHidden();
    bool DispatchToHandlers(int id);
    void AddGrip();

    CMainFrame* m_frame;
    CPaletteMgr* m_mgr = nullptr;
    QWidget* m_body = nullptr;
    QBoxLayout* m_layout = nullptr;
    QTabWidget* m_tabs = nullptr;
    CThirdLevelBar* m_strip = nullptr;
    CThirdLevelBar* m_separate = nullptr;
    int m_flags = kPaletteShown | kThirdLevelShown;
    bool m_selecting = false;
    bool m_created = false;
    bool m_built = false;
    int m_tabBeforeBuilt = 0;  // the current tab until the tabs are made

    QVector<QVector<int>> m_tabCommands;      // per tab: the button commands in order
    QVector<QVector<QAction*>> m_tabActions;  // per tab: the button actions in order, once made
    QVector<QVector<bool>> m_tabSeparators;   // per tab: whether a separator comes before each button
    QMap<int, int> m_remembered;              // tab -> remembered button
    // Tab-button command -> its option commands; a zero stands for a
    // separator, kept per list because one option sits in several lists.
    QMap<int, QVector<int>> m_thirdLevel;
    QHash<int, int> m_owner;  // option command -> (tab << 16) | button
    QVector<int> m_handlerIds;
    QVector<CCommandTarget*> m_handlers;
    std::function<int()> m_pianoRollMode;
    std::function<bool()> m_pianoRollShown;
};

}  // namespace CX
