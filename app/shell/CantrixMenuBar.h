#pragma once

#include <QMenuBar>
#include <QPointer>
#include <functional>
#include <vector>

#include "app/shell/CommandId.h"

class QComboBox;
class QMdiSubWindow;

namespace CX {

class CMainFrame;
class CShellView;

// The window's menu bar, built from the command table: the menus without a
// document or for songs, each item carrying its command id into the frame's
// command routing; the Edit menu's undo list, the Window menu's window list
// and the recent files are built as they open.
class CCantrixMenuBar : public QMenuBar {
public:
    static constexpr int kPartCombo = CommandId::MenuBarPartCombo;
    static constexpr int kFirstWindowEntry = CommandId::WindowEntry1;
    static constexpr int kMaxWindowEntries = 9;

    explicit CCantrixMenuBar(CMainFrame* frame);

    // The menus for a song (true) or for no document.
    void Build(bool songMenu);
    bool IsSongMenu() const { return m_songMenu; }
    QAction* FindAction(int id) const;
    QMenu* FindMenu(const QString& title) const;
    // Shows the part selector for a score view, hides it without one.
    bool UpdatePartCombo(CShellView* view);
    // At idle: the selector takes the view's parts again when they changed
    // (a part added, renamed or removed, another part chosen by a command).
    void RefreshPartCombo(CShellView* view);
    QComboBox* PartCombo() const { return m_partCombo; }
    void BuildWindowList(QMenu* menu);
    // The File menu's recent files, as the menu opens.
    void BuildRecentFiles(QMenu* menu);
    static constexpr const char* kRecentFilesTitle = "Recent &files";
    // The edit tools keep a menu of their own after "Region"; a rebuild drops
    // it, so its owner is called after every rebuild and change of window.
    void SetToolMenuHook(std::function<void()> hook) { m_toolMenuHook = std::move(hook); }
    void RefreshToolMenu() const {
        if (m_toolMenuHook) m_toolMenuHook();
    }
    // In idle time: readies the menus (and submenus) not yet opened or
    // readied, one menu a step, so that a first opening costs no more than a
    // later one. Menus made again later are readied in turn.
    void PrepareMenusAhead();

protected:
    bool event(QEvent* e) override;

private:
    QAction* addCommand(QMenu* menu, int id);
    void addKeyOnlyCommands();
    void connectMenu(QMenu* menu);
    void OnPartChosen(int index);
    void fillPartCombo(const QStringList& names, int current);
    // The next menu that was neither opened nor readied, else null.
    QMenu* nextMenuToPrepare() const;

    CMainFrame* m_frame;
    bool m_songMenu = false;
    QComboBox* m_partCombo = nullptr;
    QPointer<CShellView> m_partView;
    std::function<void()> m_toolMenuHook;
    bool m_preparing = false;
    // The windows the Window menu's list was built for, in its order.
    std::vector<QPointer<QMdiSubWindow>> m_windowList;
};

}  // namespace CX
