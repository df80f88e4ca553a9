/*
 * Keeps the user's wishes for the window's bars and combines them with the kind of the active view
 * to decide what is shown. The wishes are read from the settings store on construction and written
 * back on destruction, so changes in between live in memory only. ShowBarsFor remembers the view
 * kind, which lets the later setters and toggles apply a wish to the current view at once.
 */
#include "app/shell/ToolBarMgr.h"

#include <QDockWidget>
#include <QScrollBar>
#include <QToolBar>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/MainToolBar.h"

namespace CX {

CToolBarMgr::CToolBarMgr(CCantrixMainFrame& frame, CSettingsStore store) : m_frame(frame), m_store(std::move(store)) {
    m_playToolBar = m_store.GetProfileInt(kSection, "PlayToolBar", 1) != 0;
    m_playList = m_store.GetProfileInt(kSection, "PlayListPanel", 0) != 0;
    m_statusBar = m_store.GetProfileInt(kSection, "StatusBar", 1) != 0;
    m_upperPalette = m_store.GetProfileInt(kSection, "ShowUpperPalette", 1) != 0;
}

CToolBarMgr::~CToolBarMgr() {
    m_store.WriteProfileInt(kSection, "PlayToolBar", m_playToolBar ? 1 : 0);
    m_store.WriteProfileInt(kSection, "PlayListPanel", m_playList ? 1 : 0);
    m_store.WriteProfileInt(kSection, "StatusBar", m_statusBar ? 1 : 0);
    m_store.WriteProfileInt(kSection, "ShowUpperPalette", m_upperPalette ? 1 : 0);
}

bool CToolBarMgr::OnCommand(int id) {
    switch (id) {
    case CommandId::ViewToolbar:
        SetPlayToolBarShown(!m_playToolBar);
        return true;
    case CommandId::ViewPlaylists:
        SetPlayListShown(!m_playList);
        return true;
    case CommandId::ViewWindowComponents:
        // The command counts as handled even when no dialog has been set.
        if (m_components) m_components();
        return true;
    default:
        return false;
    }
}

void CToolBarMgr::ShowBarsFor(EViewKind kind) {
    m_kind = kind;
    const bool score = kind == EViewKind::Score;
    const bool start = kind == EViewKind::StartPage;
    if (CMainToolBar* bar = m_frame.MainToolBar()) bar->setVisible(score && m_playToolBar);
    if (QToolBar* chart = m_frame.ChordChartToolBar()) chart->setVisible(kind == EViewKind::ChordChart);
    if (QDockWidget* list = m_frame.PlayList()) list->setVisible((score || start) && m_playList);
    // Only the view kind is passed on; the m_upperPalette wish is not applied here.
    m_frame.ShowPalette(score);
    if (CCustomStatusBar* status = m_frame.GetStatusBar()) {
        status->setVisible(m_statusBar);
        if (m_statusBar) status->PageScrollBar()->setVisible(score);
    }
}

void CToolBarMgr::ToggleStatusBar() {
    m_statusBar = !m_statusBar;
    // Runs the full pass because the page scroll bar depends on both the status bar wish and the
    // view kind.
    ShowBarsFor(m_kind);
}

void CToolBarMgr::SetPlayToolBarShown(bool on) {
    // The wish is kept even if the current view doesn't show the bar, and takes effect at the next
    // score view.
    m_playToolBar = on;
    if (CMainToolBar* bar = m_frame.MainToolBar()) bar->setVisible(on && m_kind == EViewKind::Score);
}

void CToolBarMgr::SetPlayListShown(bool on) {
    m_playList = on;
    if (QDockWidget* list = m_frame.PlayList())
        list->setVisible(on && (m_kind == EViewKind::Score || m_kind == EViewKind::StartPage));
}

}  // namespace CX
