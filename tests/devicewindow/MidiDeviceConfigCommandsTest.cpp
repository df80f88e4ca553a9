/*
 * Drives the device window's commands the way a menu would, by id through IsEnabled and OnCommand,
 * and checks the effect on a small set-up held in memory. SCommandsSetUp builds ports, devices,
 * connections and an unshown view, then hands the commands object callbacks in place of the
 * sequencer, the clipboard and the file dialogs. A test selects a node in the view first, because
 * the commands act on the view's selection. Message boxes are caught by a CScriptedPrompt that has
 * to exist before the command runs; its list of prompts shows which question or refusal came up.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "app/devicewindow/MidiDeviceConfigCommands.h"
#include "app/devicewindow/MidiDeviceConfigFrameWnd.h"
#include "app/devicewindow/MidiDeviceConfigView.h"
#include "app/devicewindow/RenameConfigDlg.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace {

using CX::CMidiDeviceConfigCommands;
using Cmd = CX::CMidiDeviceConfigCommands;

// A synthesizer (internal, the default device) and two external modules on one port.
struct SCommandsSetUp {
    // Members are destroyed in reverse order, so the commands go before the view they refer to,
    // and the view before the manager. Keep the manager first and the commands last.
    std::unique_ptr<KE::CMidiDeviceConfigManager> manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDeviceConfig* config = nullptr;
    KE::CMidiDevice* synth = nullptr;
    KE::CMidiDevice* moduleA = nullptr;
    KE::CMidiDevice* moduleB = nullptr;
    KE::CMidiDeviceConnection* rowA = nullptr;
    KE::CMidiDeviceConnection* rowB = nullptr;
    CX::CMidiDeviceConfigView view{*manager};
    bool running = false;
    QString clipboard;
    std::unique_ptr<CMidiDeviceConfigCommands> commands;

    // The port is created outside any list and joins the manager's ports through Add, whose result
    // is the pointer handed on. A device, in contrast, is created straight into the manager's
    // list.
    KE::CWindowsMidiPort* Port(const char* name, bool external) {
        KE::CWindowsMidiPort* port = KE::CWindowsMidiPort::Create(nullptr, name);
        port->SetHasOutput(true);
        port->SetDetected(true);
        port->SetNew(false);
        port->SetExternal(external);
        return manager->GetPorts()->Add(port);
    }
    KE::CMidiDevice* Device(const char* name, bool external) {
        KE::CMidiDevice* device = KE::CMidiDevice::Create(manager->GetDevices(), name, false);
        device->SetExternal(external);
        device->SetHasOutput(true);
        return device;
    }
    // A test may fill in other services beforehand, but the running state and the clipboard are
    // always replaced by the fixture's own. Both callbacks capture this, so the fixture has to
    // stay where it was built.
    explicit SCommandsSetUp(Cmd::SServices services = {}) {
        KE::CWindowsMidiPort* synthPort = Port("FluidSynth", false);
        KE::CWindowsMidiPort* usb = Port("USB MIDI", true);
        synth = Device("FluidSynth GM", false);
        moduleA = Device("Module A", true);
        moduleB = Device("Module B", true);
        config = KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "Studio", false);
        // The order of the Connect calls fixes the row indexes the tests use: the synthesizer's
        // row is 0, rowA is 1 and rowB is 2.
        config->GetConnections()->Connect(synthPort, synth);
        rowA = config->GetConnections()->Connect(usb, moduleA);
        rowB = config->GetConnections()->Connect(usb, moduleB);
        config->SetDefaultOutputDevice(synth);
        manager->SetCurrentConfig(config);
        // Nothing here shows the view, so it gets its size and its layout by explicit calls before
        // a test selects nodes in it.
        view.resize(800, 300);
        view.LayoutDiagram();
        services.isSequencerRunning = [this] { return running; };
        services.setClipboardText = [this](const QString& text) { clipboard = text; };
        commands = std::make_unique<CMidiDeviceConfigCommands>(view, std::move(services), nullptr);
    }
};

TEST(MidiDeviceConfigCommands, OnlyExitAndZoomWorkWhilePlaying) {
    SCommandsSetUp s;
    // With an external device selected, removal would be possible if nothing played, as the check
    // after the flag is cleared confirms. The refusals in between therefore come from the running
    // sequencer.
    s.view.SelectNode(s.rowA);
    s.running = true;
    for (int id : {Cmd::kSelect, Cmd::kRemoveDevice, Cmd::kReport, Cmd::kTest, Cmd::kMoveUp})
        EXPECT_FALSE(s.commands->IsEnabled(id)) << id;
    for (int id : {Cmd::kExit, Cmd::kZoomIn, Cmd::kZoomOut, Cmd::kScaleToFit})
        EXPECT_TRUE(s.commands->IsEnabled(id)) << id;
    // The result of OnCommand tells whether the id is known, not whether the command was carried
    // out. The blocked report still returns true but leaves the clipboard empty, while 12345
    // returns false.
    EXPECT_TRUE(s.commands->OnCommand(Cmd::kReport));
    EXPECT_TRUE(s.clipboard.isEmpty());
    s.running = false;
    EXPECT_TRUE(s.commands->IsEnabled(Cmd::kRemoveDevice));
    // The selection is a device row, so the command for a port's properties stays off even when
    // nothing plays.
    EXPECT_FALSE(s.commands->IsEnabled(Cmd::kPortProperties));
    EXPECT_FALSE(s.commands->OnCommand(12345));
    // The menu bar carries every command, and each opening asks for its state.
    QMenuBar bar;
    s.commands->FillMenuBar(bar);
    QStringList titles;
    for (QAction* menu : bar.actions()) titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"&Config", "&Port", "&Device", "&View", "&Help"}));
}

TEST(MidiDeviceConfigCommands, ReportGoesToTheClipboardLineByLine) {
    SCommandsSetUp s;
    CX::CScriptedPrompt prompt;
    s.commands->OnCommand(Cmd::kReport);
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, Cmd::kReportCopied);
    EXPECT_TRUE(s.clipboard.startsWith("MIDI Device Configuration\r\nCurrent configuration = Studio\r\n"));
    EXPECT_TRUE(s.clipboard.contains("      Connect port=USB MIDI to device=Module A\r\n"));
    EXPECT_TRUE(s.clipboard.endsWith(" \r\n"));
    // Equal counts mean that no line feed stands without a carriage return before it.
    EXPECT_EQ(s.clipboard.count("\r\n"), s.clipboard.count("\n"));
    // ReportText needs no view or commands object. A manager without a current configuration is a
    // valid input and is reported as NULL.
    auto none = KE::CMidiDeviceConfigManager::CreateEmpty();
    EXPECT_TRUE(Cmd::ReportText(*none).contains("Current configuration = NULL\r\n"));
}

TEST(MidiDeviceConfigCommands, RemovingADeviceRefusesInternalAndDefaultDevices) {
    SCommandsSetUp s;
    CX::CScriptedPrompt prompt;
    // Row 0 is the synthesizer, which is both internal and the default device. The first prompt is
    // the one about internal devices, so that check has to come before the one for the default.
    s.view.SelectNode(s.config->GetConnections()->GetAt(0));
    s.commands->OnCommand(Cmd::kRemoveDevice);
    // Moving the default to Module A makes an external device the default, which isolates the
    // second refusal.
    s.config->SetDefaultOutputDevice(s.moduleA);
    s.view.SelectNode(s.rowA);
    s.commands->OnCommand(Cmd::kRemoveDevice);
    s.view.SelectNode(s.rowB);
    // The answer is queued just before the one command that asks a question; the two refusals
    // before it are plain messages.
    prompt.Queue(CX::EPromptAnswer::No);
    s.commands->OnCommand(Cmd::kRemoveDevice);
    ASSERT_EQ(prompt.Prompts().size(), 3u);
    EXPECT_EQ(prompt.Prompts()[0].text, Cmd::kInternalDevice);
    EXPECT_EQ(prompt.Prompts()[1].text, Cmd::kDefaultDevice);
    EXPECT_EQ(prompt.Prompts()[2].text, Cmd::kDeleteDevice);
    EXPECT_EQ(s.manager->FindDevice("Module B"), s.moduleB);
    // No answer is queued now, and the scripted prompt then lets the deletion go ahead.
    s.commands->OnCommand(Cmd::kRemoveDevice);  // yes this time
    EXPECT_EQ(s.manager->FindDevice("Module B"), nullptr);
    // The selected row disappears with its device, so the view must not keep pointing at it.
    EXPECT_EQ(s.view.GetSelectedNode(), nullptr);
}

TEST(MidiDeviceConfigCommands, BackUpAndRestoreGiveTheSameSetUp) {
    QTemporaryDir folder;
    const QString backup = folder.filePath("MidiDevBackup.cfg");
    Cmd::SServices services;
    services.saveFile = [&](const QString&, const QString&) { return backup; };
    // The callback captures this variable by reference, so assigning another path later changes
    // which file the next restore opens. It is declared before the fixture and therefore outlives
    // the commands that call it.
    QString chosen = backup;
    services.openFile = [&](const QString&, const QString&, const QString&) { return chosen; };
    services.dataFolder = folder.path();
    SCommandsSetUp s(services);
    std::vector<std::uint8_t> before;
    // The serialized bytes stand for the whole set-up, so one comparison covers ports, devices,
    // configurations and connections together.
    s.manager->Write(before);
    const bool modified = s.manager->IsModified();
    s.commands->OnCommand(Cmd::kBackUp);
    ASSERT_TRUE(QFile::exists(backup));
    EXPECT_EQ(s.manager->IsModified(), modified);  // the program's own file still gets saved
    // The rename gives the restore something to undo; without it, equal bytes would prove nothing.
    s.config->SetName("Renamed");
    s.commands->OnCommand(Cmd::kRestore);
    std::vector<std::uint8_t> after;
    s.manager->Write(after);
    EXPECT_EQ(after, before);
    // The name is read through the view and not through s.config, because restoring reads the
    // set-up anew and a pointer taken earlier may no longer belong to it. The fixture's pointer is
    // fetched again further down for the same reason.
    EXPECT_EQ(s.view.Config()->GetName(), "Studio");
    // A damaged backup changes nothing.
    CX::CScriptedPrompt prompt;
    chosen = folder.filePath("damaged.cfg");
    QFile damaged(chosen);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a set-up");
    // Closing flushes the text to disk before the restore command opens the file by its path.
    damaged.close();
    s.commands->OnCommand(Cmd::kRestore);
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, Cmd::kRestoreFailed);
    std::vector<std::uint8_t> unchanged;
    s.manager->Write(unchanged);
    EXPECT_EQ(unchanged, before);
    // An existing backup is replaced only when the user agrees.
    prompt.Queue(CX::EPromptAnswer::No);
    s.config = s.view.Config();
    s.config->SetName("Later");
    s.commands->OnCommand(Cmd::kBackUp);
    // The backup from the first half of the test still exists, which is what triggers the
    // question. It is the last prompt, as the list already holds the failed restore.
    EXPECT_EQ(prompt.Prompts().back().text, QString(Cmd::kReplaceQuestion).arg(backup));
}

TEST(MidiDeviceConfigCommands, NewConfigurationIsNamedInItsDialog) {
    SCommandsSetUp s;
    // The command blocks in a modal dialog, so the timer has to be armed first. It fires inside
    // the dialog's own event loop, types the name and accepts, which lets OnCommand return.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CX::CRenameConfigDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->NameEdit()->text(), "New Config");
        dialog->NameEdit()->setText("Stage");
        dialog->accept();
    });
    // A row of the old configuration is selected on purpose: once the new one becomes current,
    // that selection has to be gone.
    s.view.SelectNode(s.rowA);
    s.commands->OnCommand(Cmd::kNew);
    ASSERT_NE(s.manager->FindConfig("Stage"), nullptr);
    EXPECT_EQ(s.manager->GetCurrentConfig(), s.manager->FindConfig("Stage"));
    EXPECT_EQ(s.view.GetSelectedNode(), nullptr);
}

TEST(MidiDeviceConfigCommands, DefaultDeviceMovesAndTestsAnswerForTheSelectedRow) {
    int assigned = 0;
    int played = 0;
    Cmd::SServices services;
    services.hasActiveSong = [] { return true; };
    services.assignDeviceToSong = [&](KE::CMidiDevice*) { ++assigned; };
    // The count is raised before the comparison, so the callback always reports a started test and
    // also records how often it was asked.
    services.startTest = [&](KE::CMidiDevice*) { return ++played > 0; };
    SCommandsSetUp s(services);
    CX::CScriptedPrompt prompt;
    // Reordering stays among the port's own rows.
    s.view.SelectNode(s.rowB);
    s.commands->OnCommand(Cmd::kMoveUp);
    // rowB moves from index 2 to 1, ahead of rowA. The synthesizer's row at index 0 belongs to the
    // other port and keeps its place.
    EXPECT_EQ(s.config->GetConnections()->IndexOf(s.rowB), 1);
    EXPECT_EQ(s.view.GetSelectedNode(), s.rowB);
    // Ports are not open here, so the default cannot move.
    EXPECT_FALSE(s.commands->IsEnabled(Cmd::kSetDefault));
    s.commands->OnCommand(Cmd::kTest);
    EXPECT_EQ(played, 1);
    s.view.SelectNode(nullptr);
    s.commands->OnCommand(Cmd::kTest);
    // One prompt in all means that neither the move nor the test with a selected row asked
    // anything; the message comes from testing without a selection.
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, Cmd::kTestWhich);
    EXPECT_EQ(assigned, 0);
}

}  // namespace
