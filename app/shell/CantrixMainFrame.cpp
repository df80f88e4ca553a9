#include "app/shell/CantrixMainFrame.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "app/shell/AppSettings.h"
#include "app/shell/CantrixMenuBar.h"
#include "app/shell/ColorThemeDlg.h"
#include "app/shell/CommandTarget.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/EditTool.h"
#include "app/shell/FrontPanelView.h"
#include "app/shell/HelpService.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/PaletteMgr.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/shell/ShellView.h"
#include "app/shell/StandInMetronomeDlg.h"
#include "app/shell/ThreeLevelPalette.h"
#include "app/shell/ToolBarMgr.h"

namespace CX {

namespace {

constexpr const char* kBarStateSection = "BarState";
constexpr const char* kBarStateKey = "MainFrame";
constexpr int kBarStateVersion = 1;

// Text entry of a dialog or page: typed characters belong to it.
bool TakesTyping(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            return true;
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) return true;
        if (w->property("cxTakesTyping").toBool()) return true;  // the web page view
    }
    return false;
}

}  // namespace

CCantrixMainFrame::CCantrixMainFrame(QWidget* parent, std::unique_ptr<CPaneTimers> timers)
    : CMainFrame(parent, std::move(timers)) {
    m_menuBar = new CCantrixMenuBar(this);
    setMenuBar(m_menuBar);
    CAppSettings* settings = nullptr;
    if (CQVApp* app = GetQVApp()) settings = app->GetSettings();
    if (settings) {
        SetAppSettings(settings);
        m_recordingMetronome = settings->Get(ESetting::HearMetronomeDuringRecording) != 0;
    }
    m_barMgr = std::make_unique<CToolBarMgr>(*this);
    SetTarget(ETarget::ToolBarManager, m_barMgr.get());
    CreateBars();
    RestoreBarState();
    if (!(m_barMgr->UpperPaletteWanted())) m_paletteFlags &= ~kUpperPaletteShown;
    ShowBarsForView(EViewKind::StartPage);
    // The program's own window opens on the start page.
    if (settings) ShowStartPage(settings);
}

void CCantrixMainFrame::ShowStartPage(CAppSettings* settings) {
    auto* page = new CFrontPanelView(settings);
    CFrontPanelView::Actions actions;
    actions.openRecentFile = [this](const QString& path) { OpenDocument(path); };
    actions.openUrl = [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); };
    actions.openFile = [this] { PostCommand(kFileOpen); };
    actions.newSong = [this] { PostCommand(kFileNew); };
    actions.showHelp = [](int topic) { CHelpService::ShowHelp(topic); };
    page->SetActions(std::move(actions));
    page->LoadPage();
    CChildFrame* child = AddChild(page);
    child->showMaximized();
    SetStartPage(child);
    // The page is tinted with the theme's background.
    AddThemeListener([page = QPointer<CFrontPanelView>(page)](const QColor&) {
        if (page) page->LoadPage();
    });
}

CCantrixMainFrame::~CCantrixMainFrame() {
    SaveBarState();
    m_barMgr->SetUpperPaletteWanted((m_paletteFlags & kUpperPaletteShown) != 0);
    SetTarget(ETarget::ToolBarManager, nullptr);
    SetTarget(ETarget::MainToolBar, nullptr);
    SetTarget(ETarget::ToolPalette, nullptr);
    SetTarget(ETarget::PaletteManager, nullptr);
    m_barMgr.reset();
    m_paletteMgr.reset();
}

void CCantrixMainFrame::CreateBars() {
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    // Bar state is restored by name, so every bar has a stable one.
    m_mainToolBar = new CMainToolBar(this, this);
    addToolBar(Qt::TopToolBarArea, m_mainToolBar);
    m_mainToolBar->hide();
    SetTarget(ETarget::MainToolBar, m_mainToolBar);

    // The palette docks at the top below the main toolbar; its manager
    // takes the palette commands and the keys the tools leave.
    auto* palette = new CThreeLevelPalette(this);
    m_paletteMgr = std::make_unique<CPaletteMgr>(this);
    m_paletteMgr->SetPalette(palette);
    palette->SetPaletteMgr(m_paletteMgr.get());
    m_paletteMgr->Install();
    if (palette->CreatePalette()) {
        addToolBarBreak(Qt::TopToolBarArea);
        palette->DockPalette(Qt::TopToolBarArea);
        SetTarget(ETarget::ToolPalette, palette);
        AttachPalette(palette, [palette](bool on) { palette->ShowPaletteGroup(on); });
    } else {
        delete palette;
    }

    m_chordChartBar = new QToolBar(QStringLiteral("Chord chart"), this);
    m_chordChartBar->setObjectName(QStringLiteral("ChordChartToolBar"));
    addToolBar(Qt::TopToolBarArea, m_chordChartBar);
    m_chordChartBar->hide();

    m_playList = new QDockWidget(QStringLiteral("Playlists"), this);
    m_playList->setObjectName(QStringLiteral("PlayList"));
    m_playList->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* lists = new QListWidget(m_playList);
    lists->setObjectName(QStringLiteral("PlayListItems"));
    m_playList->setWidget(lists);
    addDockWidget(Qt::RightDockWidgetArea, m_playList);
    m_playList->hide();
    // Closing the panel by its own button is the same as the menu switch.
    connect(m_playList, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible && !m_playList->isVisible() && m_barMgr && !IsDestroying() && isVisible() &&
            m_barMgr->ShownKind() == EViewKind::Score && m_barMgr->PlayListWanted() && !m_inBarSwitch)
            m_barMgr->SetPlayListShown(false);
    });
}

void CCantrixMainFrame::SaveBarState() const {
    const QByteArray state = saveState(kBarStateVersion);
    CSettingsStore().WriteProfileBinary(kBarStateSection, kBarStateKey, state.constData(), size_t(state.size()));
}

void CCantrixMainFrame::RestoreBarState() {
    std::vector<BYTE> state;
    if (!CSettingsStore().GetProfileBinary(kBarStateSection, kBarStateKey, state) || state.empty()) return;
    restoreState(QByteArray(reinterpret_cast<const char*>(state.data()), qsizetype(state.size())), kBarStateVersion);
}

void CCantrixMainFrame::ShowBarsForView(EViewKind kind) {
    if (!m_barMgr) return;
    m_inBarSwitch = true;
    m_barMgr->ShowBarsFor(kind);
    m_inBarSwitch = false;
}

void CCantrixMainFrame::AttachPalette(QWidget* palette, std::function<void(bool)> show) {
    if (auto* bar = qobject_cast<QToolBar*>(palette)) {
        // A palette that is a bar docks itself.
        if (m_paletteDock && m_paletteDock != bar && m_paletteDock->property("cxPaletteHolder").toBool())
            delete m_paletteDock;
        m_paletteDock = bar;
        if (toolBarArea(bar) == Qt::NoToolBarArea) addToolBar(Qt::TopToolBarArea, bar);
    } else {
        if (!m_paletteDock || !m_paletteDock->property("cxPaletteHolder").toBool()) {
            if (m_paletteDock) m_paletteDock->hide();
            m_paletteDock = new QToolBar(QStringLiteral("Tool palette"), this);
            m_paletteDock->setObjectName(QStringLiteral("ToolPaletteHolder"));
            m_paletteDock->setProperty("cxPaletteHolder", true);
            addToolBarBreak(Qt::TopToolBarArea);
            addToolBar(Qt::TopToolBarArea, m_paletteDock);
        }
        m_paletteDock->clear();
        if (palette) m_paletteDock->addWidget(palette);
    }
    m_showPalette = std::move(show);
    ShowPalette(m_barMgr && m_barMgr->ShownKind() == EViewKind::Score);
}

void CCantrixMainFrame::ShowPalette(bool on) {
    if (m_showPalette)
        m_showPalette(on);
    else if (m_paletteDock)
        m_paletteDock->setVisible(on && (m_paletteFlags & kUpperPaletteShown));
}

bool CCantrixMainFrame::IsPaletteShown() const { return m_paletteDock && m_paletteDock->isVisible(); }

void CCantrixMainFrame::SetMainToolBarVisible(bool visible) {
    if (m_mainToolBar) m_mainToolBar->setVisible(visible);
}

bool CCantrixMainFrame::IsMainToolBarVisible() const { return m_mainToolBar && !m_mainToolBar->isHidden(); }

// --- metronome

bool CCantrixMainFrame::ToggleMetronome() {
    if (IsRecording()) {
        m_recordingMetronome = !m_recordingMetronome;
        return m_recordingMetronome;
    }
    return CMainFrame::ToggleMetronome();
}

bool CCantrixMainFrame::IsMetronomeOn() const { return IsRecording() ? m_recordingMetronome : PlaybackMetronome(); }

bool CCantrixMainFrame::GetMetronomeFlag(bool playback) const {
    return playback ? PlaybackMetronome() : m_recordingMetronome;
}

void CCantrixMainFrame::SetPlaybackMetronome(bool on) { SetPlaybackMetronomeFlag(on); }

void CCantrixMainFrame::OnMetronome(bool ctrl) {
    if (ctrl) {
        // The metronome's setup belongs to the score view; until a view takes
        // the command, a small dialog of the two switches stands in.
        QTimer::singleShot(0, this, [this] {
            CShellView* view = GetActiveScoreView();
            if (view && view->OnCommand(kMetronomeSetup)) return;
            auto* dialog = new CStandInMetronomeDlg(this);
            dialog->open();
        });
        return;
    }
    const bool on = ToggleMetronome();
    if (m_metronomeSink) m_metronomeSink(on);
}

void CCantrixMainFrame::FocusScoreView() {
    if (CShellView* view = GetActiveScoreView()) view->setFocus();
    if (m_mainToolBar) m_mainToolBar->UpdateButtonStates();
}

void CCantrixMainFrame::OnCloseAllSongs() {
    QList<QPointer<CChildFrame>> songs;
    for (QMdiSubWindow* sub : MdiArea()->subWindowList())
        if (auto* child = dynamic_cast<CChildFrame*>(sub);
            child && child->View() && child->View()->Document() && child->View()->Kind() == EViewKind::Score)
            songs.append(child);
    for (int i = 0; i < songs.size(); ++i) {
        // The child's close asks its document to save first.
        if (!songs[i] || songs[i]->close()) continue;
        if (i + 1 < songs.size() &&
            CPromptService::Current().Ask(QStringLiteral("Do you wish to continue closing songs?"),
                                          EPromptButtons::YesNo, EPromptIcon::Question, this) == EPromptAnswer::Yes)
            continue;
        return;
    }
}

// --- colour theme

void CCantrixMainFrame::OpenColorThemeDialog() {
    CAppSettings* settings = nullptr;
    if (CQVApp* app = GetQVApp()) settings = app->GetSettings();
    auto* dialog = new CColorThemeDlg(
        Theme().Background(), Theme().Button(),
        [this](const QColor& bg, const QColor& button) { ApplyColorTheme(bg, button); },
        [this, settings](const QColor& bg, const QColor& button) {
            if (settings)
                settings->SetThemeColors(CColorTheme::ToColorRef(bg), CColorTheme::ToColorRef(button), true);
            else
                ApplyColorTheme(bg, button);
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

bool CCantrixMainFrame::HandleFrameCommand(int id) {
    switch (id) {
    case 4003:
    case 44003:
        OnMetronome(QApplication::keyboardModifiers() & Qt::ControlModifier);
        return true;
    case 1003:
        setFocus();
        OnMetronome(QApplication::keyboardModifiers() & Qt::ControlModifier);
        return true;
    case 43916:
        OpenColorThemeDialog();
        return true;
    case 4006:
    case 1778:
        if (RequireOpenScore()) return true;
        SetMouseMode(kSelect);
        m_regionSelect = false;
        FocusScoreView();
        return true;
    case 4000:
    case 1777:
        if (RequireOpenScore()) return true;
        SetMouseMode(kAdd);
        FocusScoreView();
        return true;
    case 4012:
    case 43198:
    case 42841:
    case 1014:
        if (RequireOpenScore()) return true;
        // Step-time entry adds notes: the note tool first, unless refused.
        if (m_paletteMgr && !m_paletteMgr->SwitchCommand(CPaletteMgr::kNoteTool)) return true;
        SetMouseMode(kStepTime);
        FocusScoreView();
        return true;
    case 4024:
        if (!m_regionSelect || m_mouseMode != kSelect) {
            SetMouseMode(kSelect);
            m_regionSelect = true;
        } else {
            m_regionSelect = false;
        }
        return true;
    case 42754:
        if (RequireOpenScore()) return true;
        SetMouseMode(m_mouseMode == kSelect ? kAdd : kSelect);
        return true;
    case 41036:
        CPromptService::Current().Ask(QStringLiteral("Click in score to add object"), EPromptButtons::Ok,
                                      EPromptIcon::Information, this);
        return true;
    case 44011:
        OnCloseAllSongs();
        return true;
    case 35022:
        if (m_mainToolBar) m_mainToolBar->ShowMinimalButtons();
        return true;
    case 42277:
        m_barMgr->ToggleStatusBar();
        return true;
    default:
        return CMainFrame::HandleFrameCommand(id);
    }
}

QMenuBar* CCantrixMainFrame::GetMenuBarMenu() const { return m_menuBar; }

bool CCantrixMainFrame::OnCmdMsg(int id) {
    if (!FocusVetoes()) {
        const bool scoreView = GetActiveScoreView() != nullptr;
        if (CCommandTarget* palette = Target(ETarget::ToolPalette); scoreView && palette && palette->OnCommand(id))
            return true;
        if (CCommandTarget* modes = Target(ETarget::MouseModeManager); modes && modes->OnCommand(id)) return true;
        if (CCommandTarget* bar = Target(ETarget::MainToolBar);
            bar && IsMainToolBarVisible() && scoreView && bar->OnCommand(id))
            return true;
    }
    return CMainFrame::OnCmdMsg(id);
}

bool CCantrixMainFrame::OnTypedChar(QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    if (text.size() != 1) return false;
    QChar c = text[0];
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    // Caps Lock alone turns letters upper case; the codes are lower case.
    if (c.isLetter() && !shift) c = c.toLower();
    if (key->key() == Qt::Key_Q && shift) c = QLatin1Char('Q');
    return OnTypedCharacter(c, shift);
}

bool CCantrixMainFrame::OnTypedCharacter(QChar c, bool /*shift*/) {
    if (TakesTyping(QApplication::focusWidget())) return false;
    if (CEditTool* tool = GetCurrentTool(); tool && tool->TakesTypedChars()) return false;
    if (c == QLatin1Char('Q')) {
        CPromptService::Current().Ask(QString::fromLatin1(kShiftQMessage), EPromptButtons::Ok, EPromptIcon::Information,
                                      this);
        return false;
    }
    if (IsQuickCommandTyping()) {
        if (MatchQuickCommand(c)) return true;
        if (c == QLatin1Char('q')) {
            StartQuickCommand();
            return true;
        }
        ClearQuickCommand();
        return false;
    }
    if (c == QLatin1Char('q')) {
        StartQuickCommand();
        return true;
    }
    return false;
}

bool CCantrixMainFrame::RouteCharToTool(CShellView* view, QChar c, bool shift, bool ctrl) {
    // A letter whose case disagrees with Shift was typed with Caps Lock on.
    if (c.isLetter() && c.isUpper() != shift) c = c.isUpper() ? c.toLower() : c.toUpper();
    if (CMainFrame::RouteCharToTool(view, c, shift, ctrl)) return true;
    return RouteCharToPalette(c, ctrl);
}

void CCantrixMainFrame::OnChildFrameChange(bool activating) {
    if (IsDestroying()) return;
    CMainFrame::OnChildFrameChange(activating);
    if (!activating) {
        // The leaving child is still listed until it is gone.
        QTimer::singleShot(0, this, [this] {
            if (IsDestroying()) return;
            RefreshMenus();
            ShowBarsForActiveView();
        });
        return;
    }
    RefreshMenus();
    ShowBarsForActiveView();
}

void CCantrixMainFrame::UpdateIdleControls() {
    CMainFrame::UpdateIdleControls();
    if (!IsDestroying() && IsMainToolBarVisible()) m_mainToolBar->OnIdleUpdate();
}

void CCantrixMainFrame::ShowBarsForActiveView() {
    CShellView* view = ActiveView();
    ShowBarsForView(view ? view->Kind() : EViewKind::StartPage);
}

void CCantrixMainFrame::RefreshMenus() {
    const bool song = GetActiveSongDoc() != nullptr || GetActiveScoreView() != nullptr;
    if (song != m_menuBar->IsSongMenu()) m_menuBar->Build(song);
    m_menuBar->UpdatePartCombo(GetActiveScoreView());
}

}  // namespace CX
