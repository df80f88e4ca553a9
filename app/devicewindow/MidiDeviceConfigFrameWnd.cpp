/*
 * Hosts the diagram view as central widget and joins it to the command object: the view reports
 * keys, clicks and menu requests through callbacks, which InstallCommands points at the commands.
 * Until that call the window has no menus. Closing runs through closeEvent, which saves the
 * placement unless Exit has set m_exiting first.
 */
#include "app/devicewindow/MidiDeviceConfigFrameWnd.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>

#include "app/devicewindow/MidiDeviceConfigView.h"
#include "app/shell/AppServices.h"
#include "app/shell/HelpService.h"

namespace CX {

CMidiDeviceConfigFrameWnd::CMidiDeviceConfigFrameWnd(KE::CMidiDeviceConfigManager& manager, CSettingsStore* store,
                                                     QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_store(store) {
    setObjectName(QStringLiteral("MidiDeviceConfigFrameWnd"));
    setWindowTitle(QString::fromLatin1(kTitle));
    setAttribute(Qt::WA_DeleteOnClose);
    m_view = new CMidiDeviceConfigView(manager, this);
    m_view->setWindowTitle(QStringLiteral("Midi Device Config"));
    setCentralWidget(m_view);
    m_view->setFocus();
}

void CMidiDeviceConfigFrameWnd::InstallCommands(CMidiDeviceConfigCommands::SServices services) {
    // A second call replaces the commands, so the old menus are cleared and each callback below is
    // overwritten; the callbacks hold a plain pointer to the object m_commands owns.
    m_commands = std::make_unique<CMidiDeviceConfigCommands>(*m_view, std::move(services), this);
    menuBar()->clear();
    m_commands->FillMenuBar(*menuBar());
    m_commands->onExit = [this] { Exit(); };
    CMidiDeviceConfigCommands* commands = m_commands.get();
    m_view->onCommand = [commands](int id) { commands->OnCommand(id); };
    m_view->onContextMenu = [commands](int menu, QPoint at) { commands->PopUp(menu, at); };
    // The device argument is not needed: the view selects the node before calling, and the command
    // acts on the selection.
    m_view->onDeviceProperties = [commands](KE::CMidiDevice*) {
        commands->OnCommand(CMidiDeviceConfigCommands::kDeviceProperties);
    };
    m_view->onPortProperties = [commands](KE::CWindowsMidiPort*) {
        commands->OnCommand(CMidiDeviceConfigCommands::kPortProperties);
    };
}

// QRect's right and bottom are the last pixels inside: a main window of 800 by 600 at 0,0 gives
// corners 200,150 and 699,524, so 500 by 375.
QRect CMidiDeviceConfigFrameWnd::InitialRect(const QRect& main) {
    const int w = main.width(), h = main.height();
    return QRect(QPoint(main.left() + w / 4, main.top() + h / 4), QPoint(main.right() - w / 8, main.bottom() - h / 8));
}

bool CMidiDeviceConfigFrameWnd::RestorePlacement() {
    return m_store && CAppServices::RestoreWindowPlacement(this, kPlacementKey, *m_store) != 0;
}

void CMidiDeviceConfigFrameWnd::Exit() {
    // Must precede close(), because closeEvent runs inside that call.
    m_exiting = true;
    close();
}

void CMidiDeviceConfigFrameWnd::closeEvent(QCloseEvent* event) {
    if (!m_exiting && m_store) CAppServices::SaveWindowPlacement(this, kPlacementKey, *m_store);
    if (parentWidget()) parentWidget()->activateWindow();
    event->accept();
}

void CMidiDeviceConfigFrameWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        CHelpService::ShowHelp(kHelpTopic);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void CMidiDeviceConfigFrameWnd::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimising and restoring send the same event type, hence the test for the maximised state.
    if (event->type() == QEvent::WindowStateChange && isMaximized()) m_view->ScaleToFit();
}

}  // namespace CX
