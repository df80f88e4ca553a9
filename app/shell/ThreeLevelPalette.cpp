/*
 * Loads a grid of command ids into per-tab lists, turns them into toolbar buttons later, and keeps
 * the tabs, the remembered button of a tab and the two option bars in step. CreatePalette must
 * succeed before BuildButtons does anything; until the buttons exist, selection works on the id
 * lists and a pending tab number. A tool click is offered to registered handlers first, then
 * updates the remembered button, rebuilds the options and goes to the palette manager or the
 * frame. Selections coming the other way enter through SelectTool, which moves the tab without
 * switching the tool again.
 */
#include "app/shell/ThreeLevelPalette.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>

#include "app/shell/MainFrame.h"
#include "app/shell/PaletteGrid.h"
#include "app/shell/PaletteIcons.h"
#include "app/shell/PaletteMgr.h"
#include "app/shell/PaletteView.h"
#include "app/shell/ShellView.h"

namespace CX {

namespace {

constexpr int kLayoutTab = 5;

// The checks of these buttons follow the piano roll's mode instead of the remembered button, see
// RefreshChecks.
bool IsPianoRollCommand(int command) {
    return command == CommandId::PianoRollEditBoth || command == CommandId::PianoRollEditAsWritten ||
           command == CommandId::PianoRollEditAsPerformed;
}

QPixmap GripPixmap(Qt::Orientation orientation) {
    const QSize size = orientation == Qt::Horizontal ? QSize(8, 22) : QSize(22, 8);
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 120, 120));
    // The dots sit at 5, 9, 13 and 17 along the 22 pixel side, centred at 4 across the 8 pixel
    // side.
    for (int i = 0; i < 4; ++i) {
        const QPointF c = orientation == Qt::Horizontal ? QPointF(4, 5 + 4 * i) : QPointF(5 + 4 * i, 4);
        p.drawEllipse(c, 1.2, 1.2);
    }
    return pm;
}

}  // namespace

// ---- the third-level bar

CThreeLevelPalette::CThirdLevelBar::CThirdLevelBar(CThreeLevelPalette* palette, int id, QWidget* parent)
    : QToolBar(parent), m_palette(palette), m_id(id) {
    setObjectName(id == kStripId ? QStringLiteral("PaletteOptionStrip") : QStringLiteral("PaletteOptionBar"));
    setWindowTitle(QStringLiteral("Tool Options"));
    setIconSize(QSize(CPaletteIcons::kSize, CPaletteIcons::kSize));
    setAllowedAreas(Qt::AllToolBarAreas);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// The buttons are made before the base class shows the bar, so it is laid out with its contents.
// If the frame is still hidden nothing is built here and showEvent does it.
void CThreeLevelPalette::CThirdLevelBar::setVisible(bool visible) {
    if (visible) m_palette->BuildButtonsIfOnScreen();
    QToolBar::setVisible(visible);
}

void CThreeLevelPalette::CThirdLevelBar::showEvent(QShowEvent* e) {
    m_palette->BuildButtons();
    QToolBar::showEvent(e);
}

void CThreeLevelPalette::CThirdLevelBar::hideEvent(QHideEvent* e) {
    QToolBar::hideEvent(e);
    if (m_id == kThirdLevelBarId && !e->spontaneous()) m_palette->OnSeparateBarHidden();
}

// ---- the palette

CThreeLevelPalette::CThreeLevelPalette(CMainFrame* frame) : QToolBar(frame), m_frame(frame) {
    setObjectName(QStringLiteral("ThreeLevelPalette"));
    setWindowTitle(QStringLiteral("Palette"));
    setAllowedAreas(Qt::AllToolBarAreas);
    m_body = new QWidget(this);
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, m_body);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_tabs = new QTabWidget(m_body);
    m_tabs->setObjectName(QStringLiteral("PaletteTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setIconSize(QSize(20, 20));
    m_layout->addWidget(m_tabs);
    m_strip = new CThirdLevelBar(this, kStripId, m_body);
    m_strip->setFixedHeight(kStripExtent + 4);
    m_layout->addWidget(m_strip);
    addWidget(m_body);
    // The frame is the parent, not the palette, so this bar can stay on screen while the palette
    // is hidden. The strip sits in m_body and disappears with the palette.
    m_separate = new CThirdLevelBar(this, kThirdLevelBarId, frame);
    m_separate->hide();
}

CThreeLevelPalette::~CThreeLevelPalette() = default;

void CThreeLevelPalette::SetPianoRollQuery(std::function<int()> mode, std::function<bool()> shown) {
    m_pianoRollMode = std::move(mode);
    m_pianoRollShown = std::move(shown);
}

bool CThreeLevelPalette::CreatePalette() {
    if (!m_tabs || !m_strip || !m_separate || m_created) return false;
    for (int row = 0; row < kTabCount; ++row) {
        m_tabCommands.push_back({});
        m_tabSeparators.push_back({});
        // Column 0 of a grid row names the bar with the tab's own buttons. It has to be loaded
        // first, because the option bars in the later columns are attached to buttons that must
        // already exist: column 3 belongs to button 2.
        if (!LoadToolBarIntoPalette(row, -1, CPaletteGrid::Cell(row, 0).barId)) return false;
        for (int cell = 1; cell < CPaletteGrid::kCells; ++cell) {
            const int barId = CPaletteGrid::Cell(row, cell).barId;
            if (barId != 0 && !LoadToolBarIntoPalette(row, cell - 1, barId)) return false;
        }
        int remembered = 1;  // the Layout tab has no default: its page text
        for (int cell = 1; cell < CPaletteGrid::kCells; ++cell)
            if (CPaletteGrid::Cell(row, cell).isDefault) remembered = cell - 1;
        // A default past the last button falls back to button 0. The Layout tab keeps its value
        // even then, and GetCommandAt answers 0 for a button that isn't there.
        m_remembered[row] = row == kLayoutTab || remembered < m_tabCommands[row].size() ? remembered : 0;
    }
    m_created = true;
    // Shown already (a palette made for a frame on screen): the buttons come at once.
    if (!isHidden()) BuildButtonsIfOnScreen();
    return true;
}

void CThreeLevelPalette::BuildButtons() {
    if (m_built || !m_created) return;
    // Set before any widget is made: CurrentTab now reads the tab widget, RebuildThirdLevel stops
    // returning early, and a nested call through Strip or Tabs finds the work already begun.
    m_built = true;
    for (int row = 0; row < int(m_tabCommands.size()); ++row) {
        auto* bar = new QToolBar(m_tabs);
        bar->setObjectName(QStringLiteral("PaletteTab%1").arg(row));
        bar->setIconSize(QSize(CPaletteIcons::kSize, CPaletteIcons::kSize));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setMovable(false);
        QVector<QAction*> actions;
        for (int button = 0; button < m_tabCommands[row].size(); ++button) {
            const int command = m_tabCommands[row][button];
            if (m_tabSeparators[row][button]) bar->addSeparator();
            QAction* action = bar->addAction(CPaletteIcons::ButtonIcon(command), CPaletteGrid::CommandTip(command));
            action->setObjectName(QStringLiteral("palette_%1").arg(command));
            action->setData(command);
            action->setCheckable(true);
            connect(action, &QAction::triggered, this, [this, row, button] { OnSecondLevelClick(row, button); });
            actions.push_back(action);
        }
        m_tabActions.push_back(actions);
        m_tabs->addTab(bar, CPaletteIcons::TabIcon(row), CPaletteGrid::TabName(row));
        m_tabs->setTabToolTip(row, CPaletteGrid::TabName(row));
    }
    // The tab chosen before the build is applied while currentChanged is still unconnected.
    // Connected earlier, adding the tabs and setting the index would count as the user changing
    // tabs and switch the tool.
    m_tabs->setCurrentIndex(m_tabBeforeBuilt);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) { OnCurrentTabChanged(tab); });
    RebuildThirdLevel();
    RefreshChecks();
}

void CThreeLevelPalette::BuildButtonsIfOnScreen() {
    if (m_frame && m_frame->isVisible()) BuildButtons();
}

void CThreeLevelPalette::setVisible(bool visible) {
    if (visible) BuildButtonsIfOnScreen();
    QToolBar::setVisible(visible);
}

void CThreeLevelPalette::showEvent(QShowEvent* e) {
    BuildButtons();
    QToolBar::showEvent(e);
}

QTabWidget* CThreeLevelPalette::Tabs() const {
    const_cast<CThreeLevelPalette*>(this)->BuildButtons();
    return m_tabs;
}

CThreeLevelPalette::CThirdLevelBar* CThreeLevelPalette::Strip() const {
    const_cast<CThreeLevelPalette*>(this)->BuildButtons();
    return m_strip;
}

CThreeLevelPalette::CThirdLevelBar* CThreeLevelPalette::SeparateBar() const {
    const_cast<CThreeLevelPalette*>(this)->BuildButtons();
    return m_separate;
}

// A button of -1 loads the bar as the tab's own buttons, otherwise its commands become the options
// of that button. An unknown tab or button, or an empty bar, gives false.
bool CThreeLevelPalette::LoadToolBarIntoPalette(int tab, int button, int barId) {
    if (tab < 0 || tab >= m_tabCommands.size()) return false;
    if (button >= m_tabCommands[tab].size()) return false;
    const std::vector<int>& commands = CPaletteGrid::ToolBar(barId);
    if (commands.empty()) return false;
    bool separator = false;
    bool taken = false;
    for (int command : commands) {
        if (command == 0) {
            // Zeros are separators. They count only once a command has been taken and only if
            // another follows, so 0, 5, 0, 0, 7, 0 yields 5 and then 7 with a single separator
            // before it.
            separator = separator || taken;
            continue;
        }
        if (button < 0)
            AddSecondLevelButton(tab, command, separator);
        else
            AddThirdLevelCommand(tab, button, -1, command, separator);
        separator = false;
        taken = true;
    }
    return true;
}

void CThreeLevelPalette::AddSecondLevelButton(int tab, int command, bool separator) {
    // The two lists run in parallel, one entry per button. The flag goes in first because the
    // emptiness test must see the commands without the new one; a tab's first button therefore
    // gets no separator.
    m_tabSeparators[tab].push_back(separator && !m_tabCommands[tab].isEmpty());
    m_tabCommands[tab].push_back(command);
}

void CThreeLevelPalette::AddThirdLevelCommand(int tab, int button, int position, int command, bool separator) {
    const int owner = m_tabCommands[tab][button];
    // The options are keyed by the button's command and not by its place, so two buttons with the
    // same command share one list.
    QVector<int>& list = m_thirdLevel[owner];
    QVector<int> add;
    if (separator && position != 0 && !list.isEmpty()) add.push_back(0);
    add.push_back(command);
    // A negative position, or one past the end, appends. Otherwise the entries go in from last to
    // first at the same index, which keeps their order: inserting 0, 9 at position 1 of 4, 6 gives
    // 4, 9, 6 and then 4, 0, 9, 6.
    if (position < 0 || position >= list.size())
        list += add;
    else
        for (int i = add.size() - 1; i >= 0; --i) list.insert(position, add[i]);
    // Tab 3, button 2 is stored as 196610. An option found in several lists keeps the place loaded
    // last.
    m_owner[command] = (tab << 16) | (button & 0xFFFF);
}

QVector<int> CThreeLevelPalette::ThirdLevelList(int tab, int button) const {
    const int command = GetCommandAt(tab, button);
    return command ? m_thirdLevel.value(command) : QVector<int>();
}

QVector<int> CThreeLevelPalette::ShownThirdLevel() const {
    QVector<int> shown;
    // The grip is an action of the strip as well, but it carries no data and is left out.
    for (QAction* a : Strip()->actions())
        if (a->isSeparator())
            shown.push_back(0);
        else if (a->data().isValid())
            shown.push_back(a->data().toInt());
    return shown;
}

QAction* CThreeLevelPalette::SecondLevelAction(int tab, int button) const {
    const_cast<CThreeLevelPalette*>(this)->BuildButtons();
    if (tab < 0 || tab >= m_tabActions.size() || button < 0 || button >= m_tabActions[tab].size()) return nullptr;
    return m_tabActions[tab][button];
}

void CThreeLevelPalette::AddGrip() {
    auto* grip = new QLabel(m_strip);
    grip->setObjectName(QStringLiteral("PaletteOptionGrip"));
    grip->setPixmap(GripPixmap(m_strip->orientation()));
    grip->setCursor(Qt::SizeAllCursor);
    grip->setToolTip(QStringLiteral("Drag to make the tool options a bar of their own"));
    // The label does nothing with a press itself; eventFilter recognises it by its object name, so
    // the name must match there.
    grip->installEventFilter(this);
    m_strip->addWidget(grip);
}

void CThreeLevelPalette::RebuildThirdLevel() {
    if (!m_built) return;
    for (QToolBar* bar : {static_cast<QToolBar*>(m_strip), static_cast<QToolBar*>(m_separate)}) {
        const QList<QAction*> old = bar->actions();
        bar->clear();
        // Clearing a toolbar only takes its actions off. Those the bar owns, separators and the
        // grip's action included, are deleted here, or they would pile up with each rebuild.
        for (QAction* a : old)
            if (a->parent() == bar) delete a;
    }
    AddGrip();
    const QVector<int> list = m_thirdLevel.value(GetCurrentCommand());
    int position = 0;
    for (int command : list) {
        if (command == 0) {
            m_strip->addSeparator();
            m_separate->addSeparator();
            continue;
        }
        // Counts options only, starting at 1: in the list 7, 0, 9 the option 9 has position 2.
        ++position;
        const QIcon icon = CPaletteIcons::OptionIcon(command, position);
        const QString text = CPaletteIcons::OptionText(command);
        for (QToolBar* bar : {static_cast<QToolBar*>(m_strip), static_cast<QToolBar*>(m_separate)}) {
            // Both bars get an action of their own, so either can clear and delete its set without
            // touching the other's.
            auto* action = new QAction(icon, text, bar);
            action->setData(command);
            action->setObjectName(QStringLiteral("option_%1").arg(command));
            connect(action, &QAction::triggered, this, [this, command] {
                OnThirdLevelReleased();
                OnThirdLevelClick(command);
            });
            bar->addAction(action);
            m_frame->UpdateCommandUI(action);
        }
    }
    m_strip->update();
    m_separate->update();
}

void CThreeLevelPalette::RefreshChecks() {
    for (int tab = 0; tab < m_tabActions.size(); ++tab)
        for (int button = 0; button < m_tabActions[tab].size(); ++button) {
            const int command = m_tabCommands[tab][button];
            // Setting a check emits toggled but not triggered, so refreshing doesn't run a
            // command. One button per tab is checked, not just on the current tab.
            bool checked = button == RememberedButton(tab);
            if (IsPianoRollCommand(command) && m_pianoRollMode)
                checked = CPaletteMgr::GetToolIdForCommand(command) == m_pianoRollMode();
            m_tabActions[tab][button]->setChecked(checked);
        }
}

int CThreeLevelPalette::CurrentTab() const { return m_built ? m_tabs->currentIndex() : m_tabBeforeBuilt; }

int CThreeLevelPalette::RememberedButton(int tab) const { return m_remembered.value(tab, -1); }

int CThreeLevelPalette::GetCommandAt(int tab, int button) const {
    if (tab < 0 || tab >= m_tabCommands.size() || button < 0 || button >= m_tabCommands[tab].size()) return 0;
    return m_tabCommands[tab][button];
}

// Gives 0 when the tab has no remembered button or that button doesn't exist; callers use 0 as "no
// command".
int CThreeLevelPalette::GetCurrentCommand() const {
    const int tab = CurrentTab();
    return GetCommandAt(tab, RememberedButton(tab));
}

void CThreeLevelPalette::GetCurrentBarIds(int& firstLevelId, int& toolId) const {
    const int tab = CurrentTab();
    firstLevelId = CPaletteGrid::Cell(tab, 0).barId;
    const int button = RememberedButton(tab);
    toolId = button >= 0 ? CPaletteGrid::Cell(tab, button + 1).barId : 0;
}

bool CThreeLevelPalette::FindPaletteCell(int toolId, int& row, int& column) {
    return CPaletteGrid::FindCell(toolId, row, column);
}

// The palette keeps the bare pointer and has no call to remove it, so the target must stay alive
// as long as commands can arrive. Several targets may register for one command; they are asked in
// order of registration until one returns true.
void CThreeLevelPalette::RegisterCommandHandler(int command, CCommandTarget* target) {
    m_handlerIds.push_back(command);
    m_handlers.push_back(target);
}

bool CThreeLevelPalette::DispatchToHandlers(int id) {
    for (int i = 0; i < m_handlerIds.size(); ++i)
        if (m_handlerIds[i] == id && m_handlers[i] && m_handlers[i]->OnCommand(id)) return true;
    return false;
}

// ---- selection

void CThreeLevelPalette::OnCurrentTabChanged(int tab) {
    // SelectTool moves the tab itself and does the refresh afterwards. Without this guard its
    // change would be taken for a user's choice and switch the tool again.
    if (m_selecting) return;
    RefreshChecks();
    RebuildThirdLevel();
    OnTabChosen(tab);
    if (CShellView* view = m_frame->ActiveView())
        view->setFocus();
    else
        m_frame->setFocus();
}

void CThreeLevelPalette::OnTabChosen(int tab) {
    if (!m_mgr) return;
    const int command = GetCommandAt(tab, RememberedButton(tab));
    if (!m_mgr->SwitchCommand(CPaletteMgr::GetToolIdForCommand(command), command, 0))
        // A refused switch leaves the palette on the tool that stays current.
        SelectTool(m_mgr->CurrentTool());
}

void CThreeLevelPalette::SelectTool(int id) {
    // Nothing to do if the tool's command is already current. The test against 0 keeps a tab
    // without a command from matching a tool that has none.
    if (GetCurrentCommand() != 0 && GetCurrentCommand() == CPaletteMgr::GetCommandForTool(id)) return;
    auto select = [this](int tab, int button) {
        // The tab widget emits currentChanged inside setCurrentIndex, so the flag has to be up
        // around the call. Before the build only the pending tab is stored, and BuildButtons
        // applies it.
        m_selecting = true;
        if (m_built)
            m_tabs->setCurrentIndex(tab);
        else
            m_tabBeforeBuilt = tab;
        m_selecting = false;
        m_remembered[tab] = button;
    };
    for (int row = 0; row < kTabCount && row < m_tabCommands.size(); ++row) {
        // The first matching row wins. The tab's own bar id selects its button 0, an id in column
        // 3 selects button 2, and an id not in the grid leaves the selection as it was.
        if (id == CPaletteGrid::Cell(row, 0).barId) {
            select(row, 0);
            break;
        }
        bool found = false;
        for (int cell = 1; cell < CPaletteGrid::kCells && !found; ++cell)
            if (CPaletteGrid::Cell(row, cell).barId == id) {
                select(row, cell - 1);
                found = true;
            }
        if (found) break;
    }
    RebuildThirdLevel();
    RefreshChecks();
}

void CThreeLevelPalette::OnSecondLevelClick(int tab, int button) {
    const int command = GetCommandAt(tab, button);
    if (command == 0) return;
    if (!DispatchToHandlers(command)) {
        // The old place is read before m_remembered changes, because OnButtonChosen needs it to
        // tell a second click on the same button from a new choice.
        const int oldTab = CurrentTab();
        const int oldButton = RememberedButton(oldTab);
        // A button without an option bar in the grid runs its command but doesn't become the
        // remembered one.
        if (CPaletteGrid::Cell(tab, button + 1).barId != 0) m_remembered[tab] = button;
        RebuildThirdLevel();
        RefreshChecks();
        OnButtonChosen(tab, button, oldTab, oldButton);
        RouteSecondLevelCommand(command);
    }
    // The click has already toggled the checkable action, so the checks are set again even when a
    // handler took the command or the tool didn't change.
    RefreshChecks();
}

// Acts only on a second click on the remembered button: with the piano roll shown, one of its mode
// buttons then posts the view command.
void CThreeLevelPalette::OnButtonChosen(int newTab, int newButton, int oldTab, int oldButton) {
    if (newTab != oldTab || newButton != oldButton) return;
    if (IsPianoRollCommand(GetCommandAt(newTab, newButton)) && m_pianoRollShown && m_pianoRollShown())
        m_frame->PostCommand(CommandId::ViewPianoRoll);
}

// Tries the manager's own commands first, then a plain tool switch, then the frame. Once a tool id
// is found the answer is true, whatever SwitchCommand returns.
bool CThreeLevelPalette::RouteSecondLevelCommand(int id) {
    // The graph buttons are the score view's commands.
    if (id >= CommandId::GraphTypePitchBend && id <= CommandId::GraphTypeLast) return m_frame->OnCmdMsg(id);
    if (m_mgr) {
        if (m_mgr->OnCommand(id)) return true;
        // Other buttons outside the palette-command range (lines, velocity)
        // still choose their tool.
        if (const int tool = CPaletteMgr::GetToolIdForCommand(id)) {
            m_mgr->SwitchCommand(tool, id, 0);
            return true;
        }
    }
    return m_frame->OnCmdMsg(id);
}

void CThreeLevelPalette::OnThirdLevelClick(int command) {
    if (DispatchToHandlers(command)) return;
    if (m_owner.contains(command)) RouteThirdLevelCommand(command);
}

void CThreeLevelPalette::OnThirdLevelReleased() {
    // Runs before the option's command is sent, as the action's triggered handler calls it first.
    // A view that is not a CPaletteView, or no view, is skipped.
    if (auto* view = dynamic_cast<CPaletteView*>(m_frame->GetActiveScoreView())) view->StartHoldOff();
}

bool CThreeLevelPalette::RouteThirdLevelCommand(int id) {
    m_frame->OnCmdMsg(id);
    return true;
}

// ---- the palette's own commands

bool CThreeLevelPalette::OnCommand(int id) {
    // Handlers come first, so one registered for kPaletteId or kThirdLevelBarId replaces the
    // toggles below.
    if (DispatchToHandlers(id)) return true;
    if (id == kPaletteId) {
        TogglePalette();
        return true;
    }
    if (id == kThirdLevelBarId) {
        ToggleThirdLevel();
        return true;
    }
    return false;
}

bool CThreeLevelPalette::QueryCommandState(int id, bool& enabled, bool& checked) const {
    if (id == kPaletteId) {
        enabled = true;
        checked = isVisible();
        return true;
    }
    if (id == kThirdLevelBarId) {
        enabled = true;
        checked = (m_flags & kThirdLevelShown) != 0;
        return true;
    }
    return false;
}

// With both bars wanted the flags are 3; switching the palette off leaves 2, so the palette hides
// and the separate bar takes over the options.
void CThreeLevelPalette::TogglePalette() {
    m_flags ^= kPaletteShown;
    if (m_flags & kPaletteShown) {
        if (m_strip->isVisible()) m_separate->hide();
        show();
        return;
    }
    if (!(m_flags & kThirdLevelShown)) {
        hide();
        return;
    }
    // The options stay on screen: their bar is docked beside the palette.
    hide();
    m_separate->show();
}

void CThreeLevelPalette::ToggleThirdLevel() {
    // The shown bit is cleared before any bar hides, because hiding the separate bar calls
    // OnSeparateBarHidden, which would otherwise bring up the strip. The separate bit records
    // where the options were: with the separate bar on screen, flags 3 become 5, and the next
    // toggle makes 7 and shows that bar again.
    m_flags ^= kThirdLevelShown;
    if (!(m_flags & kThirdLevelShown)) {
        m_flags &= ~kThirdLevelSeparate;
        if (m_separate->isVisible()) {
            m_flags |= kThirdLevelSeparate;
            m_separate->hide();
        } else {
            m_strip->hide();
        }
        return;
    }
    if (m_flags & kThirdLevelSeparate)
        m_separate->show();
    else
        m_strip->show();
}

void CThreeLevelPalette::SyncThirdLevelVisibility() {
    if (m_separate->isVisible()) {
        if (m_strip->isVisible()) m_strip->hide();
    } else if (m_strip->isHidden() && (m_flags & kThirdLevelShown)) {
        m_strip->show();
    }
}

void CThreeLevelPalette::ShowPaletteGroup(bool show) {
    if (!show) {
        // The palette goes first. While it is visible, hiding the separate bar would make
        // OnSeparateBarHidden show the strip again.
        hide();
        m_strip->hide();
        m_separate->hide();
        return;
    }
    const bool third = (m_flags & kThirdLevelShown) != 0;
    const bool separate = (m_flags & kThirdLevelSeparate) != 0;
    setVisible((m_flags & kPaletteShown) != 0);
    m_strip->setVisible(third && !separate);
    m_separate->setVisible(third && separate);
}

void CThreeLevelPalette::DockPalette(Qt::ToolBarArea side) {
    // Lines of a dock area run from the frame's edge inwards, so the
    // separate bar lands on the palette's side away from the edge.
    m_frame->addToolBar(side, this);
    m_frame->addToolBarBreak(side);
    m_frame->addToolBar(side, m_separate);
    PlaceStrip();
}

void CThreeLevelPalette::PlaceStrip() {
    const Qt::ToolBarArea area = isFloating() ? Qt::TopToolBarArea : m_frame->toolBarArea(this);
    const bool vertical = area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea;
    // The tabs are the first item of the layout and lie towards the frame's edge, with the strip
    // on the inner side. A floating palette is laid out as if docked at the top.
    QBoxLayout::Direction direction = QBoxLayout::TopToBottom;
    if (area == Qt::BottomToolBarArea) direction = QBoxLayout::BottomToTop;
    if (area == Qt::LeftToolBarArea) direction = QBoxLayout::LeftToRight;
    if (area == Qt::RightToolBarArea) direction = QBoxLayout::RightToLeft;
    if (m_layout->direction() != direction) m_layout->setDirection(direction);
    const Qt::Orientation orientation = vertical ? Qt::Vertical : Qt::Horizontal;
    // resizeEvent calls this method and the changes below can cause another resize. Acting only on
    // a real change of direction or orientation ends that cycle.
    if (m_strip->orientation() != orientation) {
        m_strip->setOrientation(orientation);
        if (vertical) {
            // The fixed height of the horizontal strip must be lifted before the width is fixed at
            // 28 + 4 = 32, or the strip would stay 32 pixels in both directions.
            m_strip->setMinimumHeight(0);
            m_strip->setMaximumHeight(QWIDGETSIZE_MAX);
            m_strip->setFixedWidth(kStripExtent + 4);
        } else {
            m_strip->setMinimumWidth(0);
            m_strip->setMaximumWidth(QWIDGETSIZE_MAX);
            m_strip->setFixedHeight(kStripExtent + 4);
        }
        // The grip's picture depends on the orientation, so the bars are filled again.
        RebuildThirdLevel();
    }
}

void CThreeLevelPalette::resizeEvent(QResizeEvent* e) {
    QToolBar::resizeEvent(e);
    PlaceStrip();
}

bool CThreeLevelPalette::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress && watched->objectName() == QLatin1String("PaletteOptionGrip")) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            TearOffStrip();
            return true;
        }
    }
    return QToolBar::eventFilter(watched, e);
}

void CThreeLevelPalette::TearOffStrip() {
    // The separate bar waits docked beside the palette; from there its own
    // handle floats it wherever the user likes.
    m_strip->hide();
    m_separate->show();
}

void CThreeLevelPalette::OnSeparateBarHidden() {
    // Puts the options back into the palette when their separate bar goes away while they are
    // still wanted. With the palette hidden there is nowhere to show them.
    if ((m_flags & kThirdLevelShown) && isVisible() && !m_strip->isVisible()) m_strip->show();
}

}  // namespace CX
