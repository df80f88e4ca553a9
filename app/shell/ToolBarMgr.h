#pragma once

#include <functional>

#include "app/shell/CommandTarget.h"
#include "app/shell/ShellView.h"
#include "platform/core/SettingsStore.h"

namespace CX {

class CCantrixMainFrame;

// Which of the window's bars the user wants, and which ones each kind of
// view gets: the score view the main toolbar, the palette, the play list and
// the page scroller; the start page, the HTML views and the chord chart less.
class CToolBarMgr : public CCommandTarget {
public:
    static constexpr const char* kSection = "ShowHide";

    // Reads the wishes from the store (the user's own by default).
    explicit CToolBarMgr(CCantrixMainFrame& frame, CSettingsStore store = CSettingsStore());
    // Writes them back.
    ~CToolBarMgr() override;
    CToolBarMgr(const CToolBarMgr&) = delete;
    CToolBarMgr& operator=(const CToolBarMgr&) = delete;

    bool OnCommand(int id) override;
    void ShowBarsFor(EViewKind kind);
    EViewKind ShownKind() const { return m_kind; }

    void ToggleStatusBar();
    void SetPlayToolBarShown(bool on);
    void SetPlayListShown(bool on);
    bool PlayToolBarWanted() const { return m_playToolBar; }
    bool PlayListWanted() const { return m_playList; }
    bool StatusBarWanted() const { return m_statusBar; }
    bool UpperPaletteWanted() const { return m_upperPalette; }
    void SetUpperPaletteWanted(bool on) { m_upperPalette = on; }

    // The "Show and hide window components" dialog (none yet: the command
    // does nothing).
    void SetComponentsDialog(std::function<void()> open) { m_components = std::move(open); }

private:
    CCantrixMainFrame& m_frame;
    CSettingsStore m_store;
    bool m_playToolBar = true;
    bool m_playList = false;
    bool m_statusBar = true;
    bool m_upperPalette = true;
    EViewKind m_kind = EViewKind::StartPage;
    std::function<void()> m_components;
};

}  // namespace CX
