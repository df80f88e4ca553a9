/*
 * Feeds the configuration view real key and mouse events and reads back its selection, zoom and
 * channel lights, then checks the dialog that picks a configuration and the frame window around
 * the view. SConfigViewSetUp supplies the devices and rows, ShownView gives a visible view at a
 * fixed zoom, and LightCentre turns a light's place in the diagram into a point to click. The view
 * changes selection and lights itself but passes other actions out through callbacks, which the
 * tests set to record what arrives. Placement is stored in a settings file inside a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/devicewindow/MidiDeviceConfigDlg.h"
#include "app/devicewindow/MidiDeviceConfigFrameWnd.h"
#include "app/devicewindow/MidiDeviceConfigView.h"
#include "app/shell/AppServices.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace {

using CX::CMidiDeviceConfigView;

// A synthesizer's port playing two devices, and an instrument without a port.
struct SConfigViewSetUp {
    std::unique_ptr<KE::CMidiDeviceConfigManager> manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDeviceConfig* config = nullptr;
    KE::CMidiDeviceConnection* pianoRow = nullptr;
    KE::CMidiDeviceConnection* organRow = nullptr;

    SConfigViewSetUp() {
        // One port carries both connected devices, so the diagram has a port node with two rows
        // below it.
        KE::CWindowsMidiPort* port = KE::CWindowsMidiPort::Create(nullptr, "FluidSynth");
        port->SetHasOutput(true);
        port->SetDetected(true);
        port->SetNew(false);
        manager->GetPorts()->Add(port);
        auto device = [&](const char* name, bool external) {
            KE::CMidiDevice* d = KE::CMidiDevice::Create(manager->GetDevices(), name, false);
            d->SetExternal(external);
            d->SetHasOutput(true);
            return d;
        };
        KE::CMidiDevice* piano = device("Piano", false);
        KE::CMidiDevice* organ = device("Organ", false);
        // The result is dropped because no test needs the pointer. The device stays in the
        // manager's list and gets its row from AddUnassignedDevices.
        device("Keyboard", true);
        config = KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "Studio", false);
        pianoRow = config->GetConnections()->Connect(port, piano);
        organRow = config->GetConnections()->Connect(port, organ);
        // This has to follow the Connect calls: Piano and Organ are placed by then, so the
        // keyboard alone is left to get a row without a port.
        config->AddUnassignedDevices();
        manager->SetCurrentConfig(config);
    }
};

// The view as a window shows it, laid out.
std::unique_ptr<CMidiDeviceConfigView> ShownView(KE::CMidiDeviceConfigManager& manager, QSize size = {900, 400}) {
    auto view = std::make_unique<CMidiDeviceConfigView>(manager);
    view->resize(size);
    view->show();
    // The zoom is set after showing, so the tests start from 1000 whatever the view chose for
    // itself when it appeared.
    view->SetZoom(1000);
    return view;
}

// Light rectangles are kept in diagram coordinates, while mouse events need viewport pixels.
// ToDevice applies the view's current mapping, so take the point after the last zoom and not
// before.
QPoint LightCentre(const CMidiDeviceConfigView& view, const KE::CMidiDeviceConnection& row, int channel) {
    const CRect& r = row.GetChannelLightRect(channel);
    return view.ToDevice(QPoint(int(r.left + r.right) / 2, int(r.top + r.bottom) / 2));
}

TEST(MidiDeviceConfigView, WithoutConfigurationShowsOnlyTheHint) {
    auto manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    auto view = ShownView(*manager, {300, 200});
    // There is no diagram to fit, so the call must leave the zoom at 1000.
    view->ScaleToFit();
    EXPECT_EQ(view->Zoom(), 1000);
    EXPECT_TRUE(view->Nodes().empty());
    const QImage shot = view->viewport()->grab().toImage();
    // Counts dark pixels in the top left corner, 250 wide and 40 high. The threshold asks for some
    // text without depending on the exact font.
    int dark = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 250; ++x) dark += qGray(shot.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);  // the hint's letters
}

TEST(MidiDeviceConfigView, ZoomStepsStopAtTheirLimits) {
    SConfigViewSetUp s;
    auto view = ShownView(*s.manager);
    view->SetZoom(1500);
    // The limit is tested before the step and not after it. From 1500 a step is still allowed and
    // gives 1500 × 1.25 = 1875; from there no further step is taken.
    view->ZoomIn();
    EXPECT_EQ(view->Zoom(), 1875);
    EXPECT_FALSE(view->CanZoomIn());
    view->ZoomIn();
    EXPECT_EQ(view->Zoom(), 1875);
    view->SetZoom(500);
    // The same rule holds downwards: 500 / 1.25 = 400, and then zooming out stops.
    view->ZoomOut();
    EXPECT_EQ(view->Zoom(), 400);
    EXPECT_FALSE(view->CanZoomOut());
    // Z held: Down zooms in, Up out, Enter fits.
    view->SetZoom(1000);
    // A press without a release keeps Z held while the arrows are clicked. After keyRelease the
    // arrows walk the rows again.
    QTest::keyPress(view.get(), Qt::Key_Z);
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->Zoom(), 1250);
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(view->Zoom(), 1000);
    QTest::keyRelease(view.get(), Qt::Key_Z);
    // Fitting never goes below 500 but may go past the zoom-in limit.
    view->resize(120, 300);
    view->ScaleToFit();
    EXPECT_EQ(view->Zoom(), 500);
    // At 500 the diagram is still wider than the 120 pixel window, so there must be something left
    // to scroll.
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
    view->resize(2400, 600);
    view->ScaleToFit();
    EXPECT_GT(view->Zoom(), 1500);
}

TEST(MidiDeviceConfigView, ArrowsWalkTheRowsAndLeaveAtEitherEnd) {
    SConfigViewSetUp s;
    auto view = ShownView(*s.manager);
    const auto& nodes = view->Nodes();
    ASSERT_EQ(nodes.size(), 4u);  // the port, its two devices, the device without port
    // With nothing selected, Down enters at the first node and Up at the last. Stepping past
    // either end clears the selection instead of wrapping round, so going round takes one extra
    // key press.
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->GetSelectedNode(), nodes.front());
    EXPECT_NE(view->GetSelectedPort(), nullptr);
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(view->GetSelectedNode(), nullptr);
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(view->GetSelectedNode(), nodes.back());
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->GetSelectedNode(), nullptr);
    // A device row's keys are the window's commands.
    std::vector<int> commands;
    view->onCommand = [&](int id) { commands.push_back(id); };
    view->SelectNode(s.organRow);
    // On a device row these keys send command ids through onCommand and leave the work to the
    // receiver. The ids are compared in order, so a doubled or missing one would show.
    QTest::keyClick(view.get(), Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(commands,
              (std::vector<int>{CMidiDeviceConfigView::kCmdMoveDeviceUp, CMidiDeviceConfigView::kCmdRemoveDevice}));
}

TEST(MidiDeviceConfigView, ChannelDragTurnsEachLightOverOnce) {
    SConfigViewSetUp s;
    auto view = ShownView(*s.manager);
    // All sixteen lights start on, so each light that the drag touches shows up as off.
    for (int ch = 0; ch < 16; ++ch) s.pianoRow->SetChannelEnabled(ch, true);
    QWidget* surface = view->viewport();
    // Beside the lights a drag starts without turning anything.
    const CRect& first = s.pianoRow->GetChannelLightRect(0);
    const QPoint beside = view->ToDevice(
        QPoint(int(first.left) - int(first.Width()) / 2, int(first.top + first.bottom) / 2));
    QTest::mousePress(surface, Qt::LeftButton, {}, beside);
    EXPECT_EQ(view->GetSelectedConnection(), s.pianoRow);
    EXPECT_TRUE(s.pianoRow->IsChannelEnabled(0));
    // The path goes back over lights 1 and 0. A light that turned over on every visit would be on
    // again at the end; as each turns once per drag, 0 to 2 end up off and 3 to 15 stay on.
    for (int ch : {0, 1, 2, 1, 0}) QTest::mouseMove(surface, LightCentre(*view, *s.pianoRow, ch));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, LightCentre(*view, *s.pianoRow, 0));
    for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(s.pianoRow->IsChannelEnabled(ch), ch > 2) << ch;
    // A click on one light turns it back.
    QTest::mouseClick(surface, Qt::LeftButton, {}, LightCentre(*view, *s.pianoRow, 1));
    // The click starts a new gesture, so the light that the drag switched off can turn over again.
    EXPECT_TRUE(s.pianoRow->IsChannelEnabled(1));
    // While the sequencer runs the mouse does nothing.
    view->isBusy = [] { return true; };
    // Light 1 is on at this point, so a click that got through would switch it off.
    QTest::mouseClick(surface, Qt::LeftButton, {}, LightCentre(*view, *s.pianoRow, 1));
    EXPECT_TRUE(s.pianoRow->IsChannelEnabled(1));
}

TEST(MidiDeviceConfigView, RowsAnswerDoubleClicksRightClicksAndLiveNotes) {
    SConfigViewSetUp s;
    auto view = ShownView(*s.manager);
    KE::CMidiDevice* opened = nullptr;
    int menu = 0;
    view->onDeviceProperties = [&](KE::CMidiDevice* device) { opened = device; };
    view->onContextMenu = [&](int id, QPoint) { menu = id; };
    const CRect& row = s.organRow->GetRect();
    // A point 40 units in from the row's left edge and halfway down hits the device's name and not
    // a channel light.
    const QPoint name = view->ToDevice(QPoint(int(row.left) + 40, int(row.top + row.bottom) / 2));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, name);
    EXPECT_EQ(opened, s.organRow->GetDevice());
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, name);
    EXPECT_EQ(menu, CMidiDeviceConfigView::kDeviceMenu);
    // A note sent through the (unopened) port lights its channel until it ends.
    view->OnMidiNote(1, 0, 0x90, 3, 60, 100);
    EXPECT_EQ(s.pianoRow->GetChannelActivity(3), 1);
    // In MIDI a note-on with velocity 0 ends the note, so the same status byte 0x90 both lights
    // channel 3 and puts it out.
    view->OnMidiNote(1, 0, 0x90, 3, 60, 0);
    EXPECT_EQ(s.pianoRow->GetChannelActivity(3), 0);
    view->OnMidiNote(1, 0, 0x90, 4, 60, 100);
    // The note on channel 4 never ends, so its light can go out through the clearing alone.
    view->ClearIndicators();
    EXPECT_EQ(s.pianoRow->GetChannelActivity(4), 0);
}

TEST(MidiDeviceConfigDlg, ChoosesAConfigurationByNameOrDoubleClick) {
    SConfigViewSetUp s;
    KE::CMidiDeviceConfig* other = KE::CMidiDeviceConfig::Create(s.manager->GetConfigs(), "Stage", false);
    CX::CMidiDeviceConfigDlg dialog("", *s.manager, other);
    ASSERT_EQ(dialog.List()->count(), 2);
    EXPECT_EQ(dialog.Chosen(), other);
    dialog.List()->setCurrentRow(0);
    EXPECT_EQ(dialog.Chosen(), s.config);
    // Emitting the signal leaves the current row at 0. The dialog must therefore take its choice
    // from the double-clicked item, which is row 1.
    emit dialog.List()->itemDoubleClicked(dialog.List()->item(1));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Chosen(), other);
    // Without a configuration to preselect, the choice falls on Studio, which is both the first in
    // the list and the manager's current one.
    CX::CMidiDeviceConfigDlg missing("", *s.manager, nullptr);
    EXPECT_EQ(missing.Chosen(), s.config);
}

TEST(MidiDeviceConfigFrameWnd, CloseBoxKeepsThePlacementAndExitDoesNot) {
    // The window starts a quarter in from the left and top and an eighth in from the right and
    // bottom. For 800 × 400 the corners are (200, 100) and (699, 349), as QRect's right and bottom
    // edges are inclusive, which makes 500 × 250.
    EXPECT_EQ(CX::CMidiDeviceConfigFrameWnd::InitialRect(QRect(0, 0, 800, 400)),
              QRect(QPoint(200, 100), QPoint(799 - 100, 399 - 50)));
    QTemporaryDir folder;
    CSettingsStore store = CSettingsStore::AtFile(folder.filePath("settings.ini").toStdString());
    SConfigViewSetUp s;
    auto* exited = new CX::CMidiDeviceConfigFrameWnd(*s.manager, &store);
    exited->setGeometry(40, 40, 500, 300);
    exited->show();
    // This case has to run first. Both windows share the store, and once the close box has saved a
    // placement, the key would no longer read as empty.
    exited->Exit();
    EXPECT_EQ(store.GetProfileString(CX::CAppServices::kPlacementSection, CX::CMidiDeviceConfigFrameWnd::kPlacementKey),
              "");
    auto* closed = new CX::CMidiDeviceConfigFrameWnd(*s.manager, &store);
    closed->setGeometry(40, 40, 500, 300);
    closed->show();
    closed->close();
    EXPECT_NE(store.GetProfileString(CX::CAppServices::kPlacementSection, CX::CMidiDeviceConfigFrameWnd::kPlacementKey),
              "");
    auto* reopened = new CX::CMidiDeviceConfigFrameWnd(*s.manager, &store);
    // The size can come only from the store, since this window is given no geometry of its own. It
    // is never closed either, so the test deletes it.
    EXPECT_TRUE(reopened->RestorePlacement());
    EXPECT_EQ(reopened->size(), QSize(500, 300));
    delete reopened;
}

}  // namespace
