/*
 * Runs the main window around the songs: it builds the bars and menus, shows those that suit the
 * active view, and carries out frame commands. A command passes through OnCmdMsg to the palette,
 * the mouse modes and the toolbar before the base class, while typed keys may start quick commands
 * or reach the current tool. Child window changes refresh menus, bars and song time together.
 * Recording, the graph tools and some dialogs are reached through the optional hooks in m_later,
 * which are tested before each call. The bar manager must exist before the bars are made, and it
 * goes only after their state is saved.
 */
#include "app/shell/CantrixMainFrame.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QInputDialog>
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
#include "app/shell/UiUtil.h"
#include "app/shell/WebDownload.h"
#include "scrivel/events/ControllerTable.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace {

constexpr const char* kBarStateSection = "BarState";
constexpr const char* kBarStateKey = "MainFrame";
// Qt's restoreState refuses a state saved under another version number, so after a change here the
// bars keep the places CreateBars gave them.
constexpr int kBarStateVersion = 1;

// Text entry of a dialog or page: typed characters belong to it.
bool TakesTyping(QWidget* w) {
    // The parents are searched too, because the focus may sit on an inner child of the entry
    // widget. A null widget skips the loop and gives false.
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            return true;
        // A combo box that only offers a list does not count, so typed keys stay available as
        // commands there.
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
    // Needed before CreateBars, where AttachPalette asks the manager which kind of view is shown.
    m_barMgr = std::make_unique<CToolBarMgr>(*this);
    SetTarget(ETarget::ToolBarManager, m_barMgr.get());
    CreateBars();
    // Only after CreateBars: restoreState finds bars and docks by their object names, so they have
    // to exist by now.
    RestoreBarState();
    if (!(m_barMgr->UpperPaletteWanted())) m_paletteFlags &= ~kUpperPaletteShown;
    // The palette's own flag decides what it shows, so the stored wish goes there.
    if (m_palette) m_palette->SetPaletteShownFlag((m_paletteFlags & kUpperPaletteShown) != 0);
    // Comes after the restore, which also sets bar visibility, so that the choice for the start
    // page is made last.
    ShowBarsForView(EViewKind::StartPage);
    // The program's own window opens on the start page.
    if (settings) ShowStartPage(settings);
}

void CCantrixMainFrame::ShowStartPage(CAppSettings* settings) {
    auto* page = new CFrontPanelView(settings);
    CFrontPanelView::Actions actions;
    actions.openRecentFile = [this](const QString& path) { OpenDocument(path); };
    actions.openUrl = [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); };
    actions.openFile = [this] { PostCommand(CommandId::FileOpen); };
    actions.newSong = [this] { PostCommand(kFileNew); };
    actions.showHelp = [](int topic) { CHelpService::ShowHelp(topic); };
    // The page drew itself as it was made; its links only change what they do.
    page->SetActions(std::move(actions));
    // Wrapped in a child window like a song's view. SetStartPage then tells the frame which child
    // it is.
    CChildFrame* child = AddChild(page);
    child->showMaximized();
    SetStartPage(child);
    // The page is tinted with the theme's background.
    AddThemeListener([page = QPointer<CFrontPanelView>(page)](const QColor&) {
        // The listener belongs to the frame and can outlast the page; the QPointer turns null when
        // the page is closed, and the call is skipped.
        if (page) page->LoadPage();
    });
}

CCantrixMainFrame::~CCantrixMainFrame() {
    // The docked panels hide as the window goes; this frame no longer hears it.
    if (m_playList) m_playList->disconnect(this);
    // Goes while the frame is still whole, since the download was made with this frame as its
    // argument.
    m_download.reset();
    // The layout is read from the live bars, so it is saved before anything below is taken apart.
    SaveBarState();
    // The palette's own flag is the current one; the frame's copy serves only when no palette was
    // created. The wish must reach the bar manager before the manager is reset.
    const bool upper = m_palette ? m_palette->IsPaletteShownFlag() : (m_paletteFlags & kUpperPaletteShown) != 0;
    m_barMgr->SetUpperPaletteWanted(upper);
    // The targets are cleared before the managers they point to are deleted, so a late command
    // finds null instead of a dead object. The bars themselves are children of the window and
    // outlive this body.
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
    // Palette and manager learn of each other before CreatePalette runs, and the manager is let go
    // of again if that fails.
    m_paletteMgr->SetPalette(palette);
    palette->SetPaletteMgr(m_paletteMgr.get());
    m_paletteMgr->Install();
    if (palette->CreatePalette()) {
        addToolBarBreak(Qt::TopToolBarArea);
        palette->DockPalette(Qt::TopToolBarArea);
        SetTarget(ETarget::ToolPalette, palette);
        m_palette = palette;
        // The callback makes ShowPalette leave the showing to the palette itself. AttachPalette
        // also calls it once straight away with the state for the current view.
        AttachPalette(palette, [palette](bool on) { palette->ShowPaletteGroup(on); });
    } else {
        // The manager drops its pointer before the palette is deleted. It stays installed without
        // a palette, and no ToolPalette target is set.
        m_paletteMgr->SetPalette(nullptr);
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
        // Qt also reports the panel invisible when another tab covers it or the whole window
        // hides. Only a real hide of the panel, in a visible frame that shows a score and is not
        // switching bars, counts as the user closing it.
        if (!visible && !m_playList->isVisible() && m_barMgr && !IsDestroying() && isVisible() &&
            m_barMgr->ShownKind() == EViewKind::Score && m_barMgr->PlayListWanted() && !m_inBarSwitch)
            m_barMgr->SetPlayListShown(false);
    });
}

void CCantrixMainFrame::paintEvent(QPaintEvent* e) {
    CMainFrame::paintEvent(e);
    if (m_firstPaintSeen) return;
    m_firstPaintSeen = true;
    // The zero timer lets this paint finish first, so the window appears before the time is spent
    // on building buttons. The flag above keeps later paints from asking again.
    QTimer::singleShot(0, this, [this] { BuildHiddenBars(); });
}

void CCantrixMainFrame::BuildHiddenBars() {
    // The timer may fire while the window is already going down.
    if (IsDestroying()) return;
    if (m_mainToolBar) m_mainToolBar->BuildButtons();
    if (m_palette) m_palette->BuildButtons();
}

void CCantrixMainFrame::SaveBarState() const {
    const QByteArray state = saveState(kBarStateVersion);
    CSettingsStore().WriteProfileBinary(kBarStateSection, kBarStateKey, state.constData(), size_t(state.size()));
}

void CCantrixMainFrame::RestoreBarState() {
    std::vector<BYTE> state;
    // With nothing stored, as on a first run, the bars stay where CreateBars put them.
    if (!CSettingsStore().GetProfileBinary(kBarStateSection, kBarStateKey, state) || state.empty()) return;
    restoreState(QByteArray(reinterpret_cast<const char*>(state.data()), qsizetype(state.size())), kBarStateVersion);
}

void CCantrixMainFrame::ShowBarsForView(EViewKind kind) {
    if (!m_barMgr) return;
    // Showing or hiding the playlist panel here emits visibilityChanged at once. The flag tells
    // that handler that the program did it, otherwise the switch could be stored as the user's
    // wish to close the panel.
    m_inBarSwitch = true;
    m_barMgr->ShowBarsFor(kind);
    m_inBarSwitch = false;
}

void CCantrixMainFrame::AttachPalette(QWidget* palette, std::function<void(bool)> show) {
    // There are two ways in: a toolbar is used as the dock itself, while another widget is placed
    // in a holder bar marked with the cxPaletteHolder property. The mark lets a later call know
    // that the bar was made here and may be deleted or filled again.
    if (auto* bar = qobject_cast<QToolBar*>(palette)) {
        // A palette that is a bar docks itself.
        if (m_paletteDock && m_paletteDock != bar && m_paletteDock->property("cxPaletteHolder").toBool())
            delete m_paletteDock;
        m_paletteDock = bar;
        // Added only if it has no toolbar area yet; a palette that docked itself keeps its place.
        if (toolBarArea(bar) == Qt::NoToolBarArea) addToolBar(Qt::TopToolBarArea, bar);
    } else {
        if (!m_paletteDock || !m_paletteDock->property("cxPaletteHolder").toBool()) {
            // The bar in use is a palette of its own, not a holder, so it is hidden and not
            // deleted.
            if (m_paletteDock) m_paletteDock->hide();
            m_paletteDock = new QToolBar(QStringLiteral("Tool palette"), this);
            m_paletteDock->setObjectName(QStringLiteral("ToolPaletteHolder"));
            m_paletteDock->setProperty("cxPaletteHolder", true);
            addToolBarBreak(Qt::TopToolBarArea);
            addToolBar(Qt::TopToolBarArea, m_paletteDock);
        }
        // An existing holder is emptied for the new palette. A null palette leaves it empty.
        m_paletteDock->clear();
        if (palette) m_paletteDock->addWidget(palette);
    }
    m_showPalette = std::move(show);
    // Applies the new callback at once; without it the palette would keep its old visibility until
    // the next switch of view.
    ShowPalette(m_barMgr && m_barMgr->ShownKind() == EViewKind::Score);
}

void CCantrixMainFrame::ShowPalette(bool on) {
    // The callback receives the plain wish and has to mind the palette's shown flag itself. Only
    // the fallback below combines the wish with kUpperPaletteShown.
    if (m_showPalette)
        m_showPalette(on);
    else if (m_paletteDock)
        m_paletteDock->setVisible(on && (m_paletteFlags & kUpperPaletteShown));
}

bool CCantrixMainFrame::IsPaletteShown() const { return m_paletteDock && m_paletteDock->isVisible(); }

void CCantrixMainFrame::SetMainToolBarVisible(bool visible) {
    if (m_mainToolBar) m_mainToolBar->setVisible(visible);
}

// Asks whether the bar was hidden explicitly, not whether it is on screen, so it still counts as
// visible while the frame itself is hidden.
bool CCantrixMainFrame::IsMainToolBarVisible() const { return m_mainToolBar && !m_mainToolBar->isHidden(); }

// --- metronome

bool CCantrixMainFrame::ToggleMetronome() {
    // There are two switches, one for recording and one for playback. The one in force is flipped,
    // so a change during recording leaves the playback setting as it was.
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
        // The metronome's setup belongs to the score view, else to the
        // application; until one takes the command, a small dialog of the
        // two switches stands in.
        QTimer::singleShot(0, this, [this] {
            CShellView* view = GetActiveScoreView();
            if (view && view->OnCommand(kMetronomeSetup)) return;
            if (CQVApp* app = GetQVApp(); app && app->OnCommand(kMetronomeSetup)) return;
            auto* dialog = new CStandInMetronomeDlg(this);
            dialog->open();
        });
        return;
    }
    const bool on = ToggleMetronome();
    // The sink hears the new state of whichever switch was flipped.
    if (m_metronomeSink) m_metronomeSink(on);
}

void CCantrixMainFrame::FocusScoreView() {
    if (CShellView* view = GetActiveScoreView()) view->setFocus();
    if (m_mainToolBar) m_mainToolBar->UpdateButtonStates();
}

void CCantrixMainFrame::OnCloseAllSongs() {
    // The songs are collected before any is closed, because closing changes the window list. The
    // QPointers turn null for a window that vanishes in the meantime, and the loop passes over it.
    QList<QPointer<CChildFrame>> songs;
    for (QMdiSubWindow* sub : MdiArea()->subWindowList())
        if (auto* child = dynamic_cast<CChildFrame*>(sub);
            child && child->View() && child->View()->Document() && child->View()->Kind() == EViewKind::Score)
            songs.append(child);
    for (int i = 0; i < songs.size(); ++i) {
        // The child's close asks its document to save first.
        if (!songs[i] || songs[i]->close()) continue;
        // Reached when a close was refused, for example by cancelling the save. With three songs
        // and the second refused, Yes goes on to the third and any other answer stops. After the
        // last song nothing is asked, as none is left.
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
    // The first callback only applies the colours to this frame. The second stores them in the
    // settings if there are any, and otherwise applies them here.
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

// True means the command is used up, also when it was refused for want of an open score or did
// nothing in the current state. Only ids not listed and outside the graph range go on to the base
// class.
bool CCantrixMainFrame::HandleFrameCommand(int id) {
    switch (id) {
    case CommandId::ToolbarMetronome:
    case CommandId::PlayMetronome:
        // Ctrl is read as the command runs, so Ctrl with the button or menu item opens the setup
        // instead of switching the metronome.
        OnMetronome(QApplication::keyboardModifiers() & Qt::ControlModifier);
        return true;
    case CommandId::TransportMetronome:
        setFocus();
        OnMetronome(QApplication::keyboardModifiers() & Qt::ControlModifier);
        return true;
    case CommandId::ViewColorTheme:
        OpenColorThemeDialog();
        return true;
    case CommandId::ToolbarSelectMode:
    case CommandId::TransportSelectMode:
        if (RequireOpenScore()) return true;
        SetMouseMode(kSelect);
        // The plain select command also ends region selection, which is a variant of the same
        // mouse mode.
        m_regionSelect = false;
        FocusScoreView();
        return true;
    case CommandId::ToolbarAddMode:
    case CommandId::TransportAddMode:
        if (RequireOpenScore()) return true;
        SetMouseMode(kAdd);
        FocusScoreView();
        return true;
    case CommandId::ToolbarStepTime:
    case CommandId::PlayStepTimeEntry2:
    case CommandId::PlayStepTimeEntry:
    case CommandId::TransportStepTime:
        if (RequireOpenScore()) return true;
        // Step-time entry adds notes: the note tool first, unless refused.
        if (m_paletteMgr && !m_paletteMgr->SwitchCommand(CPaletteMgr::kNoteTool)) return true;
        SetMouseMode(kStepTime);
        FocusScoreView();
        return true;
    case CommandId::ToolbarRegionSelectMode:
        // The first use enters select mode with region selection on. A second one turns only the
        // region part off and leaves select mode active; coming from another mode always turns it
        // on.
        if (!m_regionSelect || m_mouseMode != kSelect) {
            SetMouseMode(kSelect);
            m_regionSelect = true;
        } else {
            m_regionSelect = false;
        }
        return true;
    case CommandId::PlayToggleAddSelectMode:
        if (RequireOpenScore()) return true;
        // Any mode other than select, step-time entry included, goes to select.
        SetMouseMode(m_mouseMode == kSelect ? kAdd : kSelect);
        return true;
    case CommandId::ToolClickToAddHint:
        CPromptService::Current().Ask(QStringLiteral("Click in score to add object"), EPromptButtons::Ok,
                                      EPromptIcon::Information, this);
        return true;
    case CommandId::WindowCloseAllSongs:
        OnCloseAllSongs();
        return true;
    case CommandId::ToolbarMinimal:
        if (m_mainToolBar) m_mainToolBar->ShowMinimalButtons();
        return true;
    case CommandId::ViewDetailPalette:
        // The palette shows or hides its third level.
        OnCmdMsg(CommandId::ViewDetailPaletteBar);
        return true;
    case CommandId::ViewStatusBar:
        m_barMgr->ToggleStatusBar();
        return true;
    case CommandId::ToolbarRecord:
    case CommandId::TransportRecord:
    case CommandId::PlayRecordStart:
        OnRecord();
        return true;
    case CommandId::ToolbarTwoHandRecording:
    case CommandId::PlayTwoHandRecording:
        OnTwoHandRecord();
        return true;
    case CommandId::ToolbarShowLoudness:
    case CommandId::TransportShowLoudness:
    case CommandId::ViewShowLoudness:
        SetVelocityMode(!m_velocityMode, true);
        RedrawActiveDocument();
        return true;
    case kShowGraph:
        SetGraphShown(!m_graphShown);
        return true;
    case CommandId::PianoRollDurationAdjustment:
        // Ignored, yet still used up, while recording or playing.
        if (IsStopped()) OnNoteDurationAdjustment();
        return true;
    case kOpenFromWeb:
        OnOpenFromWebAddress();
        return true;
    default:
        // The graph kinds have consecutive ids, so one range test covers them, and the id itself
        // is kept as the kind.
        if (id >= kGraphTempo && id <= CommandId::ViewGraphTypeLast) {
            OnGraphType(id);
            return true;
        }
        return CMainFrame::HandleFrameCommand(id);
    }
}

// --- downloads

CWebDownload* CCantrixMainFrame::WebDownload() {
    // Created on first use and then kept, so IsRunning speaks of the same download object each
    // time.
    if (!m_download) m_download = std::make_unique<CWebDownload>(this);
    return m_download.get();
}

void CCantrixMainFrame::OnOpenFromWebAddress() {
    QString address;
    // The hook, when set, takes the place of the input dialog.
    if (m_askAddress) {
        address = m_askAddress();
    } else {
        address = QInputDialog::getText(this, QStringLiteral("Open from web address"),
                                        QStringLiteral("Web address of a MIDI, karaoke, song or zip file:"));
    }
    address = address.trimmed();
    // A cancelled dialog gives an empty string too, so cancel and a blank entry both end here.
    if (address.isEmpty()) return;
    FixUrlScheme(address);
    const QUrl url(address);
    // A typed address is meant as a file, whatever its name says.
    const bool zip = CWebDownload::ClassifyAddress(url) == CWebDownload::EKind::Zip;
    // One download at a time: an address entered while another runs is dropped without a message.
    if (!WebDownload()->IsRunning())
        WebDownload()->Start(url, zip ? CWebDownload::EKind::Zip : CWebDownload::EKind::Midi);
}

// --- recording

void CCantrixMainFrame::OnRecord() {
    if (RequireOpenScore()) return;
    // Recording stops, a stopped transport starts recording, and during plain playback neither
    // branch applies, so the command changes nothing.
    if (IsRecording()) {
        if (m_later.stopRecording) m_later.stopRecording();
    } else if (IsStopped()) {
        if (m_later.startRecording) m_later.startRecording();
    }
    if (m_mainToolBar) m_mainToolBar->UpdateButtonStates();
}

void CCantrixMainFrame::OnTwoHandRecord() {
    if (RequireOpenScore() || !IsStopped()) return;
    setFocus();
    if (m_later.toggleTwoHandRecording) m_later.toggleTwoHandRecording();
}

void CCantrixMainFrame::OnNoteDurationAdjustment() {
    KE::CSong* song = GetActiveSong();
    KE::CNoteDurationAdjustmentTable* table = song ? song->GetNoteDurationTable() : nullptr;
    if (!table || !m_later.noteDurationDialog) return;
    // The dialog edits a copy; the song's table changes only on OK.
    std::array<int, 13> offsets{};
    // The array's 13 places set the number of classes handled, and the loop that writes back must
    // cover the same indexes 0 to 12.
    for (int i = 0; i < int(offsets.size()); ++i) offsets[i] = table->GetClassOffset(i);
    bool applyNow = false;
    // False leaves the table untouched, as only the local copy was edited.
    if (!m_later.noteDurationDialog(offsets, applyNow)) return;
    for (int i = 0; i < int(offsets.size()); ++i)
        table->SetOffset(KE::CNoteDurationAdjustmentTable::ClassBound(i), offsets[i]);
    // Runs after the table is written, so the hook finds the new offsets in the song.
    if (applyNow && m_later.applyNoteDurations) m_later.applyNoteDurations();
}

// --- controller graph

void CCantrixMainFrame::OnGraphType(int command) {
    if (command < kGraphTempo || command > CommandId::ViewGraphTypeLast) return;
    // Choosing the kind already shown hides the graph, and any other choice shows it. With volume
    // shown, pan gives !(true && false), so the graph stays and the kind changes below; volume
    // again gives !(true && true) and hides it. Without an open score nothing changes.
    if (!SetGraphShown(!(m_graphShown && m_graphType == command))) return;
    m_graphType = command;
    if (command == kGraphController && m_later.selectController) {
        // The hook works on a copy, so a cancelled choice keeps the previous controller.
        int controller = m_graphController;
        if (m_later.selectController(controller)) m_graphController = controller;
    }
    // SetGraphShown already redrew, but with the old kind; this shows the new one.
    RedrawActiveDocument();
}

bool CCantrixMainFrame::SetGraphShown(bool on) {
    if (RequireOpenScore()) return false;
    m_graphShown = on;
    RedrawActiveDocument();
    return true;
}

bool CCantrixMainFrame::IsGraphPaletteShown() const {
    if (!m_palette) return false;
    int bar = 0;
    int under = 0;
    m_palette->GetCurrentBarIds(bar, under);
    // A graph toolbar is the tool level under the graph kinds' first level.
    return (bar >= 2230 && bar <= 2249) || (under >= 2230 && under <= 2249) || (bar == 1721 && under == 1601);
}

bool CCantrixMainFrame::IsTempoGraphShown() const {
    // An open graph palette decides alone: its tool is asked, and the kind chosen in the menu
    // counts only when no such palette is shown.
    if (IsGraphPaletteShown()) return m_later.graphToolType && m_later.graphToolType() == CommandId::GraphTypeTempo;
    return m_graphShown && m_graphType == kGraphTempo;
}

void CCantrixMainFrame::GetGraphEventType(int& eventClass, int& controller) const {
    // The defaults stand when the palette has no hook to ask or the kind is unknown, so callers
    // get kNoGraphEvent instead of stale values.
    eventClass = kNoGraphEvent;
    controller = 0;
    if (IsGraphPaletteShown()) {
        if (m_later.graphToolEvent) m_later.graphToolEvent(eventClass, controller);
        return;
    }
    switch (m_graphType) {
    case kGraphTempo:
        eventClass = kTempoEvent;
        break;
    case kGraphVolume:
        eventClass = kControlEvent;
        // MIDI controller numbers: 7 is volume, 10 below is pan and 64 is the sustain pedal.
        controller = 7;
        break;
    case kGraphPan:
        eventClass = kControlEvent;
        controller = 10;
        break;
    case kGraphPitchBend:
        eventClass = kPitchBendEvent;
        break;
    case kGraphSustain:
        eventClass = kControlEvent;
        controller = 64;
        break;
    case kGraphController:
        eventClass = kControlEvent;
        controller = m_graphController;
        break;
    default:
        break;
    }
}

bool CCantrixMainFrame::GetGraphEvent(int& eventClass, int& controller) const {
    eventClass = kNoGraphEvent;
    controller = 0;
    // Unlike GetGraphEventType this never falls back to the menu's kind: without a shown graph and
    // a tool hook the answer is false.
    if (!m_graphShown || !m_later.graphToolEvent) return false;
    return m_later.graphToolEvent(eventClass, controller);
}

bool CCantrixMainFrame::GetGraphTypeName(QString& text, bool controller) const {
    // With the controller flag set, the controller's name is given whatever kind is current; the
    // menu item needs it even while another graph is shown.
    switch (controller ? kGraphController : m_graphType) {
    case kGraphTempo:
        text = QStringLiteral("Tempo");
        return true;
    case kGraphVolume:
        text = QStringLiteral("Volume");
        return true;
    case kGraphPan:
        text = QStringLiteral("Pan");
        return true;
    case kGraphPitchBend:
        text = QStringLiteral("Pitch Bend");
        return true;
    case kGraphSustain:
        text = QStringLiteral("Sustain Pedal");
        return true;
    case kGraphController:
        if (const KE::SControllerInfo* info = KE::FindControllerInfo(m_graphController); info && info->name) {
            text = QString::fromLatin1(info->name);
            return true;
        }
        // A controller without a known name leaves the text as it was, and GraphControllerItemText
        // then uses its plain wording.
        return false;
    default:
        return false;
    }
}

QString CCantrixMainFrame::GraphControllerItemText() const {
    QString name;
    if (GetGraphTypeName(name, true)) return QStringLiteral("        MIDI controller (%1)").arg(name);
    return QStringLiteral("        MIDI controller");
}

// --- note velocity

bool CCantrixMainFrame::IsVelocityPaletteShown() const {
    return m_paletteMgr && m_paletteMgr->CurrentTool() == kVelocityBar;
}

bool CCantrixMainFrame::IsVelocityModeActive(bool byPalette) const {
    // The mode can be on by its own switch or, if the caller asks for that, because the velocity
    // tool is the current one.
    return m_velocityMode || (byPalette && IsVelocityPaletteShown());
}

void CCantrixMainFrame::SetVelocityMode(bool on, bool takeFocus) {
    if (takeFocus) setFocus();
    // Stored before the palette manager is asked, so the mode holds even without a palette.
    // Turning it off brings back the note tool only if the velocity tool is still current; another
    // tool chosen since then is kept.
    m_velocityMode = on;
    if (!m_paletteMgr) return;
    if (on)
        m_paletteMgr->SwitchCommand(kVelocityBar);
    else if (m_paletteMgr->CurrentTool() == kVelocityBar)
        m_paletteMgr->SwitchCommand(CPaletteMgr::kNoteTool);
}

bool CCantrixMainFrame::EndTextOrToggleMode() {
    // Text editing comes first: the call that ends it leaves the mouse mode alone. In other modes
    // than the three below, false lets the caller use the key for something else.
    if (m_later.isEditingText && m_later.isEditingText()) {
        if (m_later.endTextEdit) m_later.endTextEdit();
        return true;
    }
    switch (m_mouseMode) {
    case kSelect:
        SetMouseMode(kAdd);
        return true;
    case kAdd:
    case kStepTime:
        SetMouseMode(kSelect);
        return true;
    default:
        return false;
    }
}

void CCantrixMainFrame::UpdateCommandUI(QAction* action) const {
    // Separators and other entries without a command id are left alone.
    if (!action->data().isValid()) return;
    const int id = action->data().toInt();
    auto check = [action](bool on) {
        action->setCheckable(true);
        action->setChecked(on);
    };
    if (id >= kGraphTempo && id <= CommandId::ViewGraphTypeLast) {
        // At most one kind is checked, and none while the graph is hidden, although m_graphType
        // remembers the last one.
        check(m_graphShown && m_graphType == id);
        if (id == kGraphController) action->setText(GraphControllerItemText());
        return;
    }
    switch (id) {
    case kShowGraph:
        check(m_graphShown);
        return;
    case CommandId::ViewShowLoudness:
        check(m_velocityMode);
        return;
    case CommandId::ViewDetailPalette:
        check(m_palette && (m_palette->Flags() & CThreeLevelPalette::kThirdLevelShown));
        return;
    case CommandId::PlayMetronome:
        check(IsMetronomeOn());
        return;
    case CommandId::PlayTwoHandRecording:
    case CommandId::PianoRollDurationAdjustment:
        action->setEnabled(IsStopped());
        return;
    default:
        CMainFrame::UpdateCommandUI(action);
    }
}

QMenuBar* CCantrixMainFrame::GetMenuBarMenu() const { return m_menuBar; }

bool CCantrixMainFrame::OnCmdMsg(int id) {
    // A veto from the focus skips all three targets and goes straight to the base class. Otherwise
    // the first target that takes the command ends the search: the palette and the visible main
    // toolbar are asked only with a score view, the mouse modes in any case.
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
    // Chords with Ctrl, Alt or Meta are shortcuts, not typing.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    if (text.size() != 1) return false;
    QChar c = text[0];
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    // Caps Lock alone turns letters upper case; the codes are lower case.
    if (c.isLetter() && !shift) c = c.toLower();
    // With Caps Lock on, Shift+Q arrives as a lower case q, which would start a quick command. The
    // key code restores the capital, so Shift+Q means the same in both states, while Q from Caps
    // Lock alone was lowered above.
    if (key->key() == Qt::Key_Q && shift) c = QLatin1Char('Q');
    return OnTypedCharacter(c, shift);
}

bool CCantrixMainFrame::OnTypedCharacter(QChar c, bool /*shift*/) {
    if (TakesTyping(QApplication::focusWidget())) return false;
    // A tool that takes typed characters gets them first, so a q in its text does not start a
    // quick command.
    if (CEditTool* tool = GetCurrentTool(); tool && tool->TakesTypedChars()) return false;
    // Tested before the quick command state, so Shift+Q shows its message even in the middle of
    // one. False leaves the key free for further handling.
    if (c == QLatin1Char('Q')) {
        CPromptService::Current().Ask(QString::fromLatin1(kShiftQMessage), EPromptButtons::Ok, EPromptIcon::Information,
                                      this);
        return false;
    }
    if (IsQuickCommandTyping()) {
        if (MatchQuickCommand(c)) return true;
        // A q that does not continue the command typed so far starts a new one; any other mismatch
        // clears the state and gives the key back.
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
    // The palette gets only what the base class's routing left, with the corrected letter.
    return RouteCharToPalette(c, ctrl);
}

void CCantrixMainFrame::OnChildFrameChange(bool activating) {
    if (IsDestroying()) return;
    CMainFrame::OnChildFrameChange(activating);
    if (!activating) {
        // The leaving child is still listed until it is gone.
        QTimer::singleShot(0, this, [this] {
            // Tested again, as the frame may have begun to close between the event and the timer.
            if (IsDestroying()) return;
            RefreshMenus();
            ShowBarsForActiveView();
            ShowActiveSongTime();
            RefreshStartPage();
            // With no song window left (the start page may stay), the tools fall back to the plain one.
            if (!GetActiveScoreView() && m_later.fallbackTool) SetCurrentTool(m_later.fallbackTool);
        });
        return;
    }
    // An arriving window is already in place, so the refresh needs no delay.
    RefreshMenus();
    ShowBarsForActiveView();
    ShowActiveSongTime();
    RefreshStartPage();
}

void CCantrixMainFrame::RefreshStartPage() {
    // Files opened in this run are listed as soon as the page shows again.
    if (auto* page = dynamic_cast<CFrontPanelView*>(ActiveView())) page->RefreshRecentFiles();
}

void CCantrixMainFrame::UpdateIdleControls() {
    CMainFrame::UpdateIdleControls();
    if (IsDestroying()) return;
    if (IsMainToolBarVisible()) m_mainToolBar->OnIdleUpdate();
    CShellView* view = GetActiveScoreView();
    m_menuBar->RefreshPartCombo(view);
    // Once a song's first page shows, its menus are readied for their first opening.
    int page = 0, pages = 0;
    // Called on each idle pass while pages are shown, not just once, so PrepareMenusAhead has to
    // cope with repeated calls.
    if (view && view->GetPageInfo(page, pages) && pages > 0) m_menuBar->PrepareMenusAhead();
}

void CCantrixMainFrame::ShowBarsForActiveView() {
    CShellView* view = ActiveView();
    // With no window left, the bars of the start page are used.
    ShowBarsForView(view ? view->Kind() : EViewKind::StartPage);
}

void CCantrixMainFrame::ShowActiveSongTime() {
    if (!m_mainToolBar) return;
    CShellView* view = GetActiveScoreView();
    // Zero clears the time of a song that is no longer active.
    m_mainToolBar->ShowSongTime(view ? view->SongTimeSeconds() : 0);
}

void CCantrixMainFrame::RefreshMenus() {
    const bool song = GetActiveSongDoc() != nullptr || GetActiveScoreView() != nullptr;
    // The menus are rebuilt only on a change between the song set and the one without a song;
    // going from one song to another keeps them. The part list is updated in both cases, with a
    // null view when no score is active.
    if (song != m_menuBar->IsSongMenu())
        m_menuBar->Build(song);
    else
        m_menuBar->RefreshToolMenu();  // another window: its tool and selection
    m_menuBar->UpdatePartCombo(GetActiveScoreView());
}

}  // namespace CX
