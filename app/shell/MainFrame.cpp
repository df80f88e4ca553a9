/*
 * Runs the main window: it holds the document windows, routes commands and input to them and keeps
 * the status bar, theme and Edit menu current. Quick commands and posted messages become numbered
 * events; event hands them to OnCmdMsg, which offers a command to the frame, the active view, its
 * document and the application before the tool bars, palettes, current tool and piano roll. The
 * active window is looked up afresh for each command. m_destroying guards against late calls from
 * children that go with the frame.
 */
#include "app/shell/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusTipEvent>
#include <QStringList>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/AppServices.h"
#include "app/shell/AppSettings.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/CommandTarget.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/EditTool.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/shell/NumberedEvent.h"
#include "app/shell/PaneTimers.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/shell/ShellDocument.h"
#include "app/shell/ShellView.h"
#include "platform/core/SettingsChangeSet.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/RepaginationJob.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX {

namespace {

constexpr const char* kPlacementKey = "WindowPos";

// Transport, zoom and mode buttons that need a song when no view took them.
constexpr int kNeedSongCommands[] = {CommandId::ToolbarPreviousPage,
                                     CommandId::TransportRewind,
                                     CommandId::ToolbarPlay,
                                     CommandId::TransportPlayOrStop,
                                     CommandId::ToolbarStop,
                                     CommandId::TransportNeedsSong1784,
                                     CommandId::ToolbarNextPageOrFastForward,
                                     CommandId::TransportFastForward,
                                     CommandId::ToolbarMetronome,
                                     CommandId::TransportMetronome,
                                     CommandId::ToolbarZoomIn,
                                     CommandId::ToolbarZoomOut,
                                     CommandId::TransportZoomOut,
                                     CommandId::ToolbarEditTarget,
                                     CommandId::TransportEditTarget};
// Volume, tempo and practice commands passed on to the active score view.
constexpr int kViewCommands[] = {CommandId::PlayVolumeIncrease,      CommandId::PlayVolumeDecrease,
                                 CommandId::PlayVolumeReset,         CommandId::PlayTempoIncrease,
                                 CommandId::PlayTempoDecrease,       CommandId::PlayTempoReset,
                                 CommandId::PlayPracticeStart,       CommandId::PlayPracticeLoopPreviousMark,
                                 CommandId::PlayPracticeLoopNextMark};

template <size_t N>
bool Contains(const int (&list)[N], int id) {
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

}  // namespace

CMainFrame::CMainFrame(QWidget* parent, std::unique_ptr<CPaneTimers> timers)
    : QMainWindow(parent),
      m_messages([this](UINT message, WPARAM wParam, LPARAM) { OnPostedMessage(message, wParam); }) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QStringLiteral("Cantrix"));
    setAcceptDrops(true);
    // Right-clicking the bars shows no menu.
    setContextMenuPolicy(Qt::NoContextMenu);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    m_mdi->setDocumentMode(true);
    m_mdi->setTabsClosable(true);
    m_mdi->setTabsMovable(true);
    setCentralWidget(m_mdi);
    m_statusBar = new CCustomStatusBar(this, std::move(timers));
    setStatusBar(m_statusBar);
    // Quick commands are posted rather than run, so the handler that recognises one returns before
    // the command starts.
    m_quick = CQuickCommands([this](const QString& text) { m_statusBar->SetQuickCommandPane(text); },
                             [this](int id) { PostCommand(id); });
    // The area also signals a null window when it loses activation; the pane then keeps the last
    // page shown.
    QObject::connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub) OnChildFrameChange(true);
    });
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    // The karaoke flag is written only here, not when the command flips it. The theme handler
    // captured this frame, so it is taken out before the frame goes.
    if (m_settings) {
        m_settings->Set(ESetting::ShowKaraokeLineBreaks, m_karaokeLineBreaks ? 1 : 0);
        m_settings->SetThemeHandler({});
    }
    ShowSongTabs(false);
    // The children tell the frame they go; they must go while it is whole.
    m_destroying = true;
    delete m_mdi;
    // ShowSongTabs tests this pointer, so a late call finds no area instead of a deleted one.
    m_mdi = nullptr;
}

// --- placement

void CMainFrame::SavePlacement() const {
    CSettingsStore store;
    CAppServices::SaveWindowPlacement(const_cast<CMainFrame*>(this), kPlacementKey, store);
}

void CMainFrame::RestorePlacement() {
    CSettingsStore store;
    CAppServices::RestoreWindowPlacement(this, kPlacementKey, store);
}

// Takes over the stored switches and the theme at once and hooks later theme changes. The settings
// object is not owned and must stay valid while the frame holds it; null only lets go of it and
// leaves flags and colours as they are.
void CMainFrame::SetAppSettings(CAppSettings* settings) {
    m_settings = settings;
    if (!settings) return;
    m_metronome = settings->Get(ESetting::HearMetronomeDuringPlayback) != 0;
    COLORREF background = 0;
    COLORREF button = 0;
    settings->GetThemeColors(background, button);
    InstallColorTheme(background, button);
    settings->SetThemeHandler([this](COLORREF bg, COLORREF sel, bool) {
        ApplyColorTheme(CColorTheme::FromColorRef(bg), CColorTheme::FromColorRef(sel));
    });
    m_karaokeLineBreaks = settings->Get(ESetting::ShowKaraokeLineBreaks) != 0;
    ShowSongTabs(settings->Get(ESetting::ShowMdiTabs) != 0);
}

QString CMainFrame::GetStatusText() const { return m_statusBar->BarText(); }

void CMainFrame::SetStatusText(const QString& text) { m_statusBar->SetMessage(text); }

void CMainFrame::ShowStatusWarning(const QString& text) { m_statusBar->ShowTimedMessage(text, nullptr, 2); }

void CMainFrame::RedrawActiveDocument() {
    if (CShellView* view = ActiveView()) view->update();
}

// --- children

CChildFrame* CMainFrame::AddChild(CShellView* view) {
    auto* child = new CChildFrame(this, view);
    m_mdi->addSubWindow(child);
    // The hook runs once the child is in the area but before it is shown, so what it sets up is
    // there for the first paint.
    if (m_childViewHook) m_childViewHook(view);
    child->show();
    m_mdi->setActiveSubWindow(child);
    // Called directly too, because a hidden frame sends no activation signal. The start page's tab
    // button is handled again after the new tab is in.
    OnChildFrameChange(true);
    RemoveStartPageTabClose();
    return child;
}

void CMainFrame::SetStartPage(CChildFrame* startPage) {
    m_startPage = startPage;
    RemoveStartPageTabClose();
}

// Takes the close button off the start page's tab. It has work only in tabbed view, where there is
// a tab bar, and must run again after the view mode changes, since switching to tabs builds a new
// bar with new buttons.
void CMainFrame::RemoveStartPageTabClose() {
    if (!m_startPage || m_mdi->viewMode() != QMdiArea::TabbedView) return;
    auto* tabs = m_mdi->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    // The tabs stand in the order of the area's windows, moved tabs included.
    const int index = m_mdi->subWindowList(QMdiArea::CreationOrder).indexOf(m_startPage.data());
    if (!tabs || index < 0 || index >= tabs->count()) return;
    // The style decides on which side the button stands, so both are tried. Replacing it with null
    // only hides it, hence the separate delete.
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
        if (QWidget* button = tabs->tabButton(index, side)) {
            tabs->setTabButton(index, side, nullptr);
            button->deleteLater();
        }
}

KE::CSong* CMainFrame::GetActiveSong() {
    CShellView* view = GetActiveScoreView();
    return view && m_songOfView ? m_songOfView(view) : nullptr;
}

// Finds the child that commands should go to. activeSubWindow is null while another top-level
// window is active, so the area's current window is tried next, then the activation history. A
// window that is not a CChildFrame gives null.
CChildFrame* CMainFrame::ActiveChild() const {
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    if (!sub) sub = m_mdi->currentSubWindow();
    if (!sub) {
        // A hidden frame activates nothing: the newest child counts.
        const QList<QMdiSubWindow*> list = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
        if (!list.isEmpty()) sub = list.last();
    }
    return dynamic_cast<CChildFrame*>(sub);
}

CShellView* CMainFrame::ActiveView() const {
    CChildFrame* child = ActiveChild();
    return child ? child->View() : nullptr;
}

// The override view plays no part here: this is the document of the child that is really active.
CShellDocument* CMainFrame::GetActiveSongDoc() const {
    CShellView* view = ActiveView();
    return view && view->Kind() == EViewKind::Score ? view->Document() : nullptr;
}

// The override view wins over the active child, and its kind is not checked. Otherwise only a
// score view counts, so callers must expect null even when some other window is active.
CShellView* CMainFrame::GetActiveScoreView(bool /*throughChordChart*/) const {
    if (m_overrideView) return m_overrideView;
    CShellView* view = ActiveView();
    // The chord chart's own score view is not reached yet.
    return view && view->Kind() == EViewKind::Score ? view : nullptr;
}

// Sends stop straight to each view, past the command routing, since that would reach only the
// active one.
void CMainFrame::StopEveryPlayback() {
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (auto* child = dynamic_cast<CChildFrame*>(sub); child && child->View())
            child->View()->OnCommand(CommandId::ToolbarStop);
}

// Refreshes the page, track and location panes. The last view, cursor and context are remembered,
// and an unchanged set returns early; a live context is read again every time. With no view the
// test never holds, so the panes are emptied.
void CMainFrame::UpdateIdleControls() {
    if (m_destroying) return;
    CShellView* view = GetActiveScoreView();
    m_statusBar->UpdatePagePane(view);
    // The hit test costs a walk of the page: an edit or a command that moves
    // neither the mouse nor the page leaves the panes as they are.
    const QPoint cursor = QCursor::pos();
    const CShellView::SUnderMouse context = view ? view->UnderMouseContext() : CShellView::SUnderMouse{};
    if (view && view == m_underMouseView && cursor == m_underMouseCursor && context == m_underMouse && !context.live)
        return;
    m_underMouseView = view;
    m_underMouseCursor = cursor;
    m_underMouse = context;
    m_statusBar->SetPaneText(CCustomStatusBar::kTrackPane, view ? view->TrackUnderMouseText() : QString());
    m_statusBar->SetPaneText(CCustomStatusBar::kLocationPane, view ? view->LocationUnderMouseText() : QString());
}

// The closing path is delayed with the frame as context, so the timer dies with the frame and the
// page pane is worked out from the children still left.
void CMainFrame::OnChildFrameChange(bool activating) {
    if (m_destroying) return;
    if (activating) {
        m_statusBar->UpdatePagePane(GetActiveScoreView());
        return;
    }
    // A closing child is still listed until it is gone.
    QTimer::singleShot(0, this, [this] { m_statusBar->UpdatePagePane(GetActiveScoreView()); });
}

void CMainFrame::ShowSongTabs(bool on) {
    if (!m_mdi) return;
    m_mdi->setViewMode(on ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    RemoveStartPageTabClose();
}

bool CMainFrame::SongTabsShown() const { return m_mdi->viewMode() == QMdiArea::TabbedView; }

bool CMainFrame::ActivateSongTab(CShellView* view) {
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (sub->widget() != view) continue;
        sub->showMaximized();
        m_mdi->setActiveSubWindow(sub);
        return true;
    }
    return false;
}

// Gives each visible window an equal strip of the area. Tabs go off first, because tabbed windows
// fill the area; the stored tabs setting is not touched. The start page and hidden or minimized
// windows are left out and take up no strip.
void CMainFrame::TileChildren(bool horizontally) {
    ShowSongTabs(false);
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (sub == m_startPage.data() || sub->isHidden() || sub->isMinimized()) continue;
        windows.append(sub);
    }
    if (windows.isEmpty()) return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    // Edges are computed from the whole size and subtracted, so rounding leaves no gap: three
    // windows in 100 pixels start at 0, 33 and 66 and are 33, 33 and 34 high.
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[i];
        if (sub->isMaximized()) sub->showNormal();
        // Horizontally: one above the other, each the full width.
        const QRect r = horizontally ? QRect(0, area.height() * i / n, area.width(),
                                             area.height() * (i + 1) / n - area.height() * i / n)
                                     : QRect(area.width() * i / n, 0, area.width() * (i + 1) / n - area.width() * i / n,
                                             area.height());
        sub->setGeometry(r);
    }
}

// --- command routing

void CMainFrame::SetTarget(ETarget which, CCommandTarget* target) { m_targets[static_cast<int>(which)] = target; }

CCommandTarget* CMainFrame::Target(ETarget which) const { return m_targets[static_cast<int>(which)]; }

// A tool provider, when set, decides alone, even if it answers null; m_tool serves only without
// one.
CEditTool* CMainFrame::GetCurrentTool(bool needScoreView) const {
    if (needScoreView && !GetActiveScoreView()) return nullptr;
    return m_activeTool ? m_activeTool() : m_tool;
}

// Queues the command and returns; event runs it through OnCmdMsg once control is back in the event
// loop. Qt deletes the posted event.
void CMainFrame::PostCommand(int id) {
    QCoreApplication::postEvent(this, new CNumberedEvent(CNumberedEvent::kCommand, id));
}

bool CMainFrame::OpenDocument(const QString& path) { return m_open && m_open(path); }

bool CMainFrame::RequireOpenScore() const { return CAppServices::RequireOpenScore(GetActiveScoreView() != nullptr); }

// Asks the focused widget whether it wants to keep the command from the tools. The event starts at
// 0 and is sent, not posted, so the answer is there on return; a widget that does not know it
// leaves 0, which means no veto.
bool CMainFrame::FocusVetoes() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    CNumberedEvent ask(CNumberedEvent::kRoutingVeto, 0);
    QCoreApplication::sendEvent(focus, &ask);
    return ask.Value() != 0;
}

// First half of the routing: the first to return true ends it. The document is asked only when its
// view declined, and the application still gets its turn when no window is open.
bool CMainFrame::RouteToFramework(int id) {
    if (HandleFrameCommand(id)) return true;
    if (CShellView* view = ActiveView()) {
        if (view->OnCommand(id)) return true;
        if (CShellDocument* doc = view->Document(); doc && doc->OnCommand(id)) return true;
    }
    CCommandTarget* app = Target(ETarget::Application);
    return app && app->OnCommand(id);
}

// Second half, reached only by commands that RouteToFramework left over, so a veto cannot stop
// those of the frame, view, document or application. The current tool is asked only when there is
// a score view.
bool CMainFrame::OnCmdMsg(int id) {
    if (RouteToFramework(id)) return true;
    if (FocusVetoes()) return false;
    for (ETarget t : {ETarget::ToolBarManager, ETarget::PaletteManager})
        if (CCommandTarget* target = Target(t); target && target->OnCommand(id)) return true;
    if (CEditTool* tool = GetCurrentTool(true); tool && tool->OnCommand(id)) return true;
    CCommandTarget* pianoRoll = Target(ETarget::PianoRollManager);
    return pianoRoll && pianoRoll->OnCommand(id);
}

bool CMainFrame::HandleFrameCommand(int id) {
    // With a score view these go on to it.
    if (Contains(kNeedSongCommands, id) && !GetActiveScoreView()) {
        RequireOpenScore();
        return true;
    }
    // Taken in any case, so with no score view these do nothing, and the view's own verdict is
    // dropped.
    if (Contains(kViewCommands, id)) {
        if (CShellView* view = GetActiveScoreView()) view->OnCommand(id);
        return true;
    }
    switch (id) {
    case CommandId::WindowClose:  // Close window: the ordinary close path, save prompt included
        if (QMdiSubWindow* sub = m_mdi->activeSubWindow()) sub->close();
        return true;
    case CommandId::WindowNext:
        m_mdi->activateNextSubWindow();
        return true;
    case CommandId::WindowTileHorizontally:
    case CommandId::WindowTileVertically:
        TileChildren(id == CommandId::WindowTileHorizontally);
        return true;
    case CommandId::WindowMaximize:
        if (QMdiSubWindow* sub = m_mdi->activeSubWindow()) sub->showMaximized();
        return true;
    case CommandId::FrameNoOp41032:
        return true;
    case CommandId::ViewSongTabs:  // song tabs: on or off by whether they are shown now, and kept
        ShowSongTabs(!SongTabsShown());
        if (m_settings) m_settings->Set(ESetting::ShowMdiTabs, SongTabsShown() ? 1 : 0);
        return true;
    case CommandId::ViewKaraokeLineBreaks:
        // Swallowed unless stopped, so the flag cannot change under a running playback. Otherwise
        // the active score is engraved anew before it is repainted.
        if (!IsStopped()) return true;
        m_karaokeLineBreaks = !m_karaokeLineBreaks;
        if (CShellView* view = GetActiveScoreView()) {
            view->ReEngrave(10000);
            view->update();
        }
        return true;
    default:
        return false;
    }
}

// --- input routing

bool CMainFrame::RouteMouseDown(CShellView* view, Qt::KeyboardModifiers flags, QPoint point) {
    CEditTool* tool = GetCurrentTool();
    return tool && tool->OnMouseDown(view, flags, point);
}

void CMainFrame::RouteMouseMove(CShellView* view, Qt::KeyboardModifiers flags, QPoint point) {
    if (CEditTool* tool = GetCurrentTool()) {
        tool->TrackPointer(view, point);
        tool->OnMouseMove(view, flags, point);
    }
}

void CMainFrame::RouteMouseUp(CShellView* view, Qt::KeyboardModifiers flags, QPoint point) {
    if (CEditTool* tool = GetCurrentTool()) tool->OnMouseUp(view, flags, point);
}

// Returns true when the key is used up. An Escape that clears a timed message does nothing else;
// the next one goes to the tool, and if the tool declines, selections are cleared and add mode is
// left. Outside add mode that last step returns false.
bool CMainFrame::RouteKeyDown(CShellView* view, int key, bool shift, bool ctrl) {
    if (key == Qt::Key_Escape && m_statusBar->IsTimedMessageUp()) {
        m_statusBar->ClearTimedMessage();
        return true;
    }
    if (CEditTool* tool = GetCurrentTool()) {
        if (key == Qt::Key_Delete) {
            tool->DeleteSelection(view);
            return true;
        }
        if (key == Qt::Key_Escape) {
            if (tool->OnKeyDown(view, key, shift, ctrl)) return true;
            if (view) {
                view->ClearSelections();
                view->update();
            }
            if (IsAddMode()) {
                OnSelectMode();
                return true;
            }
            return false;
        }
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Plain Enter ends entry for tools that want it. While a text editor is open the key is
        // reported as handled and nothing else happens, so the selections and the palette stay as
        // they are.
        if (enter && !shift && !ctrl && tool->EnterFinishesEntry()) {
            if (view && view->IsTextEditorActive()) return true;
            m_statusBar->ClearTimedMessage();
            if (view) view->ClearSelections();
            if (m_paletteSwitch) m_paletteSwitch(128);
            if (view) view->update();
            return true;
        }
        if (tool->OnKeyDown(view, key, shift, ctrl)) return true;
    }
    // The palette's keys act only with Ctrl held.
    return ctrl && m_paletteKeys && m_paletteKeys(key, shift, ctrl);
}

bool CMainFrame::RouteCharToTool(CShellView* view, QChar c, bool /*shift*/, bool /*ctrl*/) {
    CEditTool* tool = GetCurrentTool();
    return tool && tool->OnChar(view, c);
}

// --- undo and redo

void CMainFrame::OnUndoRedoDone(bool /*undone*/, KE::CUndoManager* /*manager*/) {
    // The note tool's own restore of its transactions comes with the edit
    // tools; until then every undo and redo clears the timed message.
    m_statusBar->ClearTimedMessage();
}

// Fills the Edit menu's tail with what can be undone and redone, newest undo first. With
// transactions A, B and C and C undone, GetRedoPosition gives C: the walk back lists B and A with
// ids from kFirstUndoEntry, the walk forward lists C from kFirstRedoEntry. Each part stops at
// kMenuEntries.
void CMainFrame::BuildUndoRedoMenu(QMenu* popup, KE::CUndoManager* manager) {
    // The entries the list should show, in order; an empty text is the
    // separator before the redo entries.
    std::vector<std::pair<QString, int>> wanted;
    KE::CUndoTransaction* redo = manager ? manager->GetRedoPosition() : nullptr;
    int entries = 0;
    if (manager && manager->IsEnabled()) {
        KE::CUndoTransaction* t = redo ? redo->GetPrev() : manager->GetNewestTransaction();
        for (; t && entries < CShellDocument::kMenuEntries; t = t->GetPrev(), ++entries) {
            QString text = QStringLiteral("Undo ") + QString::fromStdString(t->GetNameText()).left(254);
            if (entries == 0) text += QStringLiteral("   (Ctrl + Z)");
            wanted.emplace_back(text, CShellDocument::kFirstUndoEntry + entries);
        }
    }
    if (entries == 0)
        wanted.emplace_back(QStringLiteral("(No transactions ready to be undone)"), CShellDocument::kFirstUndoEntry);
    if (redo) {
        wanted.emplace_back(QString(), 0);
        int j = 0;
        for (KE::CUndoTransaction* t = redo; t && j < CShellDocument::kMenuEntries; t = t->GetNext(), ++j) {
            QString text = QStringLiteral("Redo ") + QString::fromStdString(t->GetNameText()).left(254);
            if (j == 0) text += QStringLiteral("   (Ctrl + Y)");
            wanted.emplace_back(text, CShellDocument::kFirstRedoEntry + j);
        }
    }

    // What the popup shows of the list now. An unchanged list is left as it
    // is: the menu keeps its laid-out rows and size.
    auto isListId = [](int id) {
        return (id >= CShellDocument::kFirstUndoEntry && id < CShellDocument::kFirstUndoEntry + 12) ||
               (id >= CShellDocument::kFirstRedoEntry && id < CShellDocument::kFirstRedoEntry + 12) ||
               id == CommandId::EditMenuEndMarker || id == CommandId::EditUndoListExtra1 ||
               id == CommandId::EditUndoListExtra2;
    };
    // Current rows are gathered in the same form as the wanted ones, the marked separator as an
    // empty text with id 0, so a plain vector comparison finds a difference. Other entries of the
    // menu are not collected and so never removed.
    std::vector<QAction*> shown;
    std::vector<std::pair<QString, int>> current;
    for (QAction* a : popup->actions()) {
        if (a->objectName() == QLatin1String("UndoRedoSeparator")) {
            shown.push_back(a);
            current.emplace_back(QString(), 0);
        } else if (const int id = a->data().isValid() ? a->data().toInt() : 0; id && isListId(id)) {
            shown.push_back(a);
            current.emplace_back(a->text(), id);
        }
    }
    if (current == wanted) return;

    for (QAction* a : shown) {
        popup->removeAction(a);
        a->deleteLater();
    }
    // Rows are appended, so the list has to be the last part of the menu.
    for (const auto& [text, id] : wanted) {
        if (id == 0) {
            popup->addSeparator()->setObjectName(QStringLiteral("UndoRedoSeparator"));
            continue;
        }
        QAction* a = popup->addAction(text);
        a->setData(id);
    }
    popup->adjustSize();
}

// Returns true only for the Edit menu, known by its EDITMENU entry the first time and by a
// property afterwards. Without an active score document the rows are left as they were.
bool CMainFrame::OnPrepareOneMenuLevel(QMenu* popup) {
    // The placeholder is gone after the first showing; the popup remembers
    // that it is the Edit menu.
    const QList<QAction*> actions = popup->actions();
    QAction* first = actions.isEmpty() ? nullptr : actions.first();
    const bool placeholder = first && first->text() == QLatin1String("EDITMENU");
    if (!placeholder && !popup->property("cxEditMenu").toBool()) return false;
    if (placeholder) {
        popup->removeAction(first);
        first->deleteLater();
        popup->setProperty("cxEditMenu", true);
    }
    if (CShellDocument* doc = GetActiveSongDoc()) BuildUndoRedoMenu(popup, doc->UndoManager());
    return true;
}

void CMainFrame::UpdateCommandUI(QAction* action) const {
    if (!action->data().isValid()) return;
    switch (action->data().toInt()) {
    case CommandId::FilePrintSetup:
    case CommandId::PlayAlongSound:
    case CommandId::PlayTwoHandRecording:
    case CommandId::MenuBarPartCombo:
    case CommandId::PianoRollDurationAdjustment:
        action->setEnabled(IsStopped());
        break;
    case CommandId::ViewKaraokeLineBreaks:
        action->setEnabled(IsStopped());
        action->setCheckable(true);
        action->setChecked(m_karaokeLineBreaks);
        break;
    case CommandId::ViewSongTabs:
        action->setCheckable(true);
        action->setChecked(SongTabsShown());
        break;
    case CommandId::PlayStartOrStop:
        action->setCheckable(true);
        action->setChecked(m_playbackRunning);
        break;
    case CommandId::PlayTurnOffStuckNotes:
        action->setEnabled(KE::CMidiPortManager::GetMidiPortManager() != nullptr);
        break;
    default:
        // The application's own commands know their state themselves.
        if (const int id = action->data().toInt(); CQVApp::HasCommandState(id))
            if (const CQVApp* app = GetQVApp()) {
                action->setEnabled(app->IsCommandEnabled(id));
                // An action becomes checkable only once it is checked or already was, so plain
                // commands get no check box, while a checked one can be cleared again.
                if (const bool checked = app->IsCommandChecked(id); checked || action->isCheckable()) {
                    action->setCheckable(true);
                    action->setChecked(checked);
                }
            }
        break;
    }
}

// Gives the index after the Region menu, not its own: with &File, &Edit, &Region it returns 3. The
// text is compared with its ampersand, and -1 means no bar or no such menu.
int CMainFrame::FindRegionMenuPosition() const {
    QMenuBar* bar = GetMenuBarMenu();
    if (!bar) return -1;
    const QList<QAction*> items = bar->actions();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->text() == QLatin1String("&Region")) return i + 1;
    return -1;
}

// --- status texts

void CMainFrame::ShowEngineMessage() {
    std::string message;
    std::string detail;
    const std::int32_t code = KE::GetLastEngineError(&message, &detail);
    if (code == 0 || code == KE::kNoEngineError || message.empty()) {
        m_statusBar->ClearTimedMessage();
        return;
    }
    const QString d = QString::fromStdString(detail);
    m_statusBar->ShowTimedMessage(QString::fromStdString(message), detail.empty() ? nullptr : &d, 2);
}

// Reports a failure, using the engine's last error when there is one and the fallback when the
// code is zero, negative or kNoEngineError. A code in the table has its text replaced and is
// reported only once per run; repeats return in silence.
void CMainFrame::ReportException(const QString& fallback) {
    struct KnownError {
        std::int32_t code;
        bool messageBox;
        bool shown;
        const char* text;
    };
    static KnownError known[] = {
        {17298, true, false,
         "Ondrel's music font named 'Sonoret' cannot be loaded.  If this is the first time you have run Ondrel after "
         "installing or reinstalling it, please reboot your system before running Ondrel again.\n\nOndrel will not "
         "be able to display or print music until this font problem is corrected.  If after rebooting your system "
         "the problem still persists, then please review Ondrel Frequency Asked Questions (FAQs) at "
         "https://www.ondrel.com/faq"},
    };
    std::string message;
    std::string detail;
    const std::int32_t code = KE::GetLastEngineError(&message, &detail);
    if (code > 0 && code != KE::kNoEngineError) {
        for (KnownError& row : known) {
            if (row.code != code) continue;
            if (row.shown) return;
            // Set before the prompt opens, so the same error raised while it is up does not open a
            // second one.
            row.shown = true;
            KE::SetLastEngineError(code, row.text, nullptr);
            if (row.messageBox) {
                CPromptService::Current().Ask(QString::fromUtf8(row.text), EPromptButtons::Ok, EPromptIcon::Error,
                                              this);
                return;
            }
            message = row.text;
        }
        m_statusBar->ShowTimedMessage(QString::fromStdString(message), nullptr, 2);
        return;
    }
    m_statusBar->ShowTimedMessage(fallback, nullptr, 2);
}

void CMainFrame::ClearPageIndicator() { m_statusBar->ClearPagePane(); }

void CMainFrame::InstallColorTheme(COLORREF background, COLORREF button) {
    ApplyColorTheme(CColorTheme::FromColorRef(background), CColorTheme::FromColorRef(button));
}

// Colours go into the theme and onto the frame first, so the listeners run when the frame already
// has them. They get the background only.
void CMainFrame::ApplyColorTheme(const QColor& background, const QColor& button) {
    m_theme.SetColors(background, button);
    m_theme.Apply(this);
    for (const auto& listener : m_themeListeners) listener(background);
}

bool CMainFrame::ToggleMetronome() {
    m_metronome = !m_metronome;
    return m_metronome;
}

// --- events

void CMainFrame::OnPostedMessage(UINT message, WPARAM wParam) {
    if (message == kMsgCommand) {
        PostCommand(int(wParam));
    } else if (message == KE::kMsgRepaginationFinished) {
        // The layout worker's end of a run: the view may have drawn its first
        // pages while old ones still hung in them, so it draws again.
        const int number = wParam == KE::kRepaginationFailed ? CNumberedEvent::kRepaginateError
                                                             : CNumberedEvent::kLayoutFinished;
        QCoreApplication::postEvent(this, new CNumberedEvent(number));
    }
}

// The skip flag holds off one redraw and then resets; it is not used up while there is no score
// view.
void CMainFrame::OnLayoutFinished() {
    CShellView* view = GetActiveScoreView();
    if (!view) return;
    if (m_layoutSkip) {
        m_layoutSkip = false;
        return;
    }
    view->ShowMeasure(-1);
    view->update();
}

bool CMainFrame::event(QEvent* e) {
    switch (static_cast<int>(e->type())) {
    case CNumberedEvent::kCommand:
        OnCmdMsg(static_cast<CNumberedEvent*>(e)->Value());
        return true;
    case CNumberedEvent::kHandOver:
        OpenDocument(static_cast<CNumberedEvent*>(e)->Text());
        return true;
    case CNumberedEvent::kLayoutFinished:
        OnLayoutFinished();
        return true;
    case CNumberedEvent::kRepaginateError:
        m_statusBar->SetMessage(QStringLiteral("Error repaginating score."));
        return true;
    case CNumberedEvent::kNoAutoChannel:
        m_statusBar->SetMessage(QStringLiteral("No MIDI channels are available for an auto-channel track."));
        return true;
    case QEvent::StatusTip: {
        // Menu hints go to the message pane, where a timed message holds them off.
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        if (tip.isEmpty())
            m_statusBar->ShowIdleText();
        else
            m_statusBar->SetBarText(tip);
        return true;
    }
    default:
        return QMainWindow::event(e);
    }
}

// Sees the whole application's events, so it narrows quickly: key presses, on widgets, in this
// window. Returning true keeps the key from the widget. Alt+Space goes to the enclosing child
// frame, other keys to OnTypedChar.
bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this) return false;
    // A key travels up the parents when ignored; take it only at its first stop.
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (widget != first) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::AltModifier)) {
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (auto* child = dynamic_cast<CChildFrame*>(w)) {
                child->OnAltSpace();
                return true;
            }
        return false;
    }
    return OnTypedChar(key);
}

// Each window may refuse to close. If one other than the start page is still there afterwards, the
// frame stays open; the windows that did close stay closed, and the placement has been saved
// already.
void CMainFrame::closeEvent(QCloseEvent* e) {
    // The placement and what the closing windows keep are written as one.
    CSettingsChangeSet settings;
    SavePlacement();
    m_mdi->closeAllSubWindows();
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub != m_startPage.data()) {
            e->ignore();
            return;
        }
    QMainWindow::closeEvent(e);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

// dragEnterEvent accepts any URL, so the kind is checked here: if the first is not a local file
// nothing opens, even when later ones are.
void CMainFrame::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    // Only the first dropped file opens.
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    e->acceptProposedAction();
    OpenDocument(urls.first().toLocalFile());
}

}  // namespace CX
