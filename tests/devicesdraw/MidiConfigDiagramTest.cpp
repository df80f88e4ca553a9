// The configuration window's diagram: its columns, the rows' rectangles and
// what the mouse finds in them, dragging over the channel lights, and the
// lights that live MIDI traffic turns on and off.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <memory>
#include <string>

#include "../GoldenImage.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devicesdraw/MidiConfigDiagram.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {
namespace {

constexpr int d = CMidiConfigDiagram::kFrameWidth;

void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    // The fonts the golden images were drawn with, also when run by hand.
    if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        qputenv("FONTCONFIG_FILE", KE_TEST_DATA_DIR "/../fonts/fonts.conf");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_devicesdraw";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the process
}

QRgb At(const QImage& image, CPoint p) { return image.pixel(p.x, p.y) & 0xFFFFFF; }
QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b) & 0xFFFFFF; }

// A software synthesizer's port playing two devices, an external port with
// one instrument, and an external instrument that is not connected.
class Diagram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    Diagram() : image(900, 260, QImage::Format_RGB32) {
        image.fill(Qt::white);
        synthPort = AddPort("FluidSynth", false, true, false);
        usbPort = AddPort("USB MIDI Interface", true, true, true);
        piano = AddDevice("FluidSynth GM", false, false);
        drums = AddDevice("FluidSynth Drums", false, false);
        module = AddDevice("Sound Canvas SC-88", true, true);
        keyboard = AddDevice("Yamaha PSR-E363", true, true);
        config = CMidiDeviceConfig::Create(manager->GetConfigs(), "Studio", false);
        pianoRow = config->GetConnections()->Connect(synthPort, piano);
        drumsRow = config->GetConnections()->Connect(synthPort, drums);
        moduleRow = config->GetConnections()->Connect(usbPort, module);
        config->AddUnassignedDevices();
        keyboardRow = config->GetConnections()->GetAt(3);
        for (int ch = 0; ch < 16; ++ch) drumsRow->SetChannelEnabled(ch, ch == 9);
        pianoRow->SetChannelEnabled(9, false);
        config->SetDefaultOutputDevice(piano);
        manager->SetCurrentConfig(config);
        painter = std::make_unique<QPainter>(&image);
        painter->setFont(CMidiConfigDiagram::DefaultFont());
        painter->setPen(Qt::black);
        diagram = std::make_unique<CMidiConfigDiagram>(*config);
    }

    CWindowsMidiPort* AddPort(const std::string& name, bool input, bool output, bool external) {
        CWindowsMidiPort* port = CWindowsMidiPort::Create(nullptr, name);
        port->SetHasInput(input);
        port->SetHasOutput(output);
        port->SetDetected(true);
        port->SetNew(false);
        port->SetExternal(external);
        return manager->GetPorts()->Add(port);
    }
    CMidiDevice* AddDevice(const std::string& name, bool external, bool input) {
        CMidiDevice* device = CMidiDevice::Create(manager->GetDevices(), name, false);
        device->SetExternal(external);
        device->SetHasInput(input);
        device->SetHasOutput(true);
        return device;
    }
    CSize Draw(bool showInOut = true, std::vector<CDrawMidiConfigNode*>* drawn = nullptr) {
        diagram->Draw(false, showInOut, *painter, drawn);
        return diagram->Draw(true, showInOut, *painter, drawn);
    }
    const QImage& Done() {
        painter.reset();
        return image;
    }
    int Width(const std::string& text, bool semibold = false) const {
        QFont font = CMidiConfigDiagram::DefaultFont();
        if (semibold) font.setWeight(QFont::DemiBold);
        return QFontMetrics(font, &image).horizontalAdvance(QString::fromStdString(text));
    }
    // Where the light's colour shows: its middle.
    static CPoint Middle(const CRect& r) { return r.CenterPoint(); }

    std::unique_ptr<CMidiDeviceConfigManager> manager = CMidiDeviceConfigManager::CreateEmpty();
    CWindowsMidiPort* synthPort;
    CWindowsMidiPort* usbPort;
    CMidiDevice* piano;
    CMidiDevice* drums;
    CMidiDevice* module;
    CMidiDevice* keyboard;
    CMidiDeviceConfig* config;
    CMidiDeviceConnection* pianoRow;
    CMidiDeviceConnection* drumsRow;
    CMidiDeviceConnection* moduleRow;
    CMidiDeviceConnection* keyboardRow;
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<CMidiConfigDiagram> diagram;
};

TEST_F(Diagram, ColumnsFollowTheFrameSizeAndTheWidestName) {
    std::vector<CDrawMidiConfigNode*> drawn;
    const CSize size = Draw(true, &drawn);
    const CMidiConfigDiagram::SMetrics& m = diagram->GetMetrics();
    EXPECT_EQ(m.leftMargin, 2 * d);
    EXPECT_EQ(m.inX, 2 * d);
    EXPECT_EQ(m.outX, Width("In", true) + 4 * d);
    EXPECT_EQ(m.kindX, m.outX + Width("Out", true) + 4 * d);
    // An external port is drawn, so the kind column fits "External Device".
    EXPECT_EQ(m.nameX, m.kindX + Width("External Device") + 4 * d);
    const int widest = std::max({Width("USB MIDI Interface", true), Width("Sound Canvas SC-88"),
                                 Width("FluidSynth Drums"), Width("Yamaha PSR-E363")});
    EXPECT_EQ(m.recX, m.nameX + 4 * d + widest);
    EXPECT_EQ(m.channelsX, m.recX + 11 * d);
    EXPECT_EQ(m.lightSize, 3 * d);
    EXPECT_EQ(m.recBox, CSize(7 * d, 3 * d + 2 * (d / 2)));
    EXPECT_EQ(m.channelBox, CSize(2 * (2 * d + 9 * (d / 3) + 24 * d), 3 * d + 2 * (d / 2)));
    EXPECT_EQ(m.rightEdge, m.channelsX + m.channelBox.cx);
    EXPECT_EQ(size.cx, m.rightEdge);

    // Lights step by d/3 + 3d, with d/3 more after every fourth.
    const CRect& first = pianoRow->GetChannelLightRect(0);
    EXPECT_EQ(first, CRect(m.channelsX + 2 * d, first.top, m.channelsX + 5 * d, first.top + 3 * d));
    EXPECT_EQ(pianoRow->GetChannelLightRect(3).left - first.left, 3 * m.lightStep);
    EXPECT_EQ(pianoRow->GetChannelLightRect(4).left - first.left, 4 * m.lightStep + d / 3);
    EXPECT_EQ(pianoRow->GetChannelLightRect(15).left - first.left, 15 * m.lightStep + 3 * (d / 3));
    EXPECT_LE(pianoRow->GetChannelLightRect(15).right, m.rightEdge);
    // The Rec box and input light only where the port has input.
    EXPECT_TRUE(pianoRow->GetRecRect().IsRectEmpty());
    EXPECT_EQ(moduleRow->GetRecRect().left, m.recX);
    EXPECT_EQ(moduleRow->GetInputLightRect().TopLeft(), CPoint(m.recX + 2 * d, moduleRow->GetRecRect().top + d / 2));
    EXPECT_TRUE(keyboardRow->GetChannelLightRect(0).IsRectEmpty());

    // Rows in drawing order, each under the one before, the last ending the diagram.
    const std::vector<CDrawMidiConfigNode*> order{synthPort, pianoRow, drumsRow, usbPort, moduleRow, keyboardRow};
    EXPECT_EQ(drawn, order);
    EXPECT_EQ(pianoRow->GetRect().top, synthPort->GetRect().bottom);
    EXPECT_EQ(drumsRow->GetRect().top, pianoRow->GetRect().bottom);
    EXPECT_EQ(usbPort->GetRect().top, drumsRow->GetRect().bottom + m.blockGap);
    EXPECT_EQ(size.cy, keyboardRow->GetRect().bottom);
    EXPECT_EQ(synthPort->GetRect().right, m.nameX + Width("FluidSynth", true));
    EXPECT_EQ(pianoRow->GetRect().left, m.leftMargin);
    EXPECT_EQ(pianoRow->GetRect().right, m.rightEdge);
}

TEST_F(Diagram, HiddenInOutColumnsCloseUpTheTable) {
    Draw(false);
    const CMidiConfigDiagram::SMetrics& m = diagram->GetMetrics();
    EXPECT_EQ(m.kindX, m.leftMargin);
    EXPECT_EQ(m.channelsX, m.recX);
    EXPECT_TRUE(moduleRow->GetRecRect().IsRectEmpty());
    EXPECT_TRUE(moduleRow->GetInputLightRect().IsRectEmpty());
    EXPECT_EQ(moduleRow->GetChannelLightRect(0).left, m.recX + 2 * d);
}

TEST_F(Diagram, AnUnassignedExternalDeviceStillSizesTheNameColumn) {
    // With the external port no longer used only software synthesizers are
    // drawn; the unassigned instrument's long name still widens the names.
    keyboard->SetName("Yamaha PSR-E363 Portable Keyboard");
    config->RemovePort(usbPort);
    std::vector<CDrawMidiConfigNode*> drawn;
    Draw(true, &drawn);
    const CMidiConfigDiagram::SMetrics& m = diagram->GetMetrics();
    EXPECT_EQ(m.nameX, m.kindX + Width("Software Synth") + 4 * d);
    EXPECT_EQ(m.recX, m.nameX + 4 * d + Width("Yamaha PSR-E363 Portable Keyboard"));
    const std::vector<CDrawMidiConfigNode*> order{synthPort, pianoRow, drumsRow, keyboardRow};
    EXPECT_EQ(drawn, order);
}

TEST_F(Diagram, UndetectedPortsSelectedRowsAndConnectionsWithoutDevice) {
    synthPort->SetDetected(false);
    CMidiDeviceConnection* empty = CMidiDeviceConnection::Create(config->GetConnections(), synthPort, nullptr);
    usbPort->SetSelected(1);
    std::vector<CDrawMidiConfigNode*> drawn;
    Draw(true, &drawn);
    // "*** Not Detected ***" takes a second line.
    EXPECT_EQ(synthPort->GetRect().Height(), 2 * QFontMetrics(painter->font(), &image).height());
    // A connection without device draws nothing and is no row.
    EXPECT_EQ(diagram->DrawConnection(*empty, true, true, *painter, 0), CSize());
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), empty), 0);
    // A selected port's row is highlighted up to the right edge.
    const QRgb highlight = QGuiApplication::palette().highlight().color().rgb() & 0xFFFFFF;
    const CRect usb = usbPort->GetRect();
    EXPECT_EQ(At(image, CPoint(diagram->GetMetrics().rightEdge - 1, usb.top)), highlight);
    EXPECT_NE(At(image, CPoint(diagram->GetMetrics().rightEdge - 1, moduleRow->GetRect().top)), highlight);
}

TEST_F(Diagram, HitTestsFindPortsAndConnectionsByTheirRows) {
    Draw();
    const CRect port = synthPort->GetRect();
    const CRect piano = pianoRow->GetRect();
    EXPECT_EQ(config->HitTest(port.TopLeft(), config), synthPort);
    EXPECT_EQ(config->HitTest(CPoint(port.right - 1, port.bottom - 1), config), synthPort);
    // The port's row ends with its name; beside it lies nothing.
    EXPECT_EQ(config->HitTest(CPoint(port.right, port.top), config), nullptr);
    EXPECT_EQ(config->HitTest(CPoint(piano.right - 1, piano.top), config), pianoRow);
    EXPECT_EQ(config->HitTest(pianoRow->GetChannelLightRect(7).CenterPoint(), config), pianoRow);
    EXPECT_EQ(config->HitTest(keyboardRow->GetRect().CenterPoint(), config), keyboardRow);
    EXPECT_EQ(config->HitTest(CPoint(piano.right, piano.top), config), nullptr);
    EXPECT_EQ(config->HitTest(CPoint(1, 1), config), nullptr);

    // A port the configuration stops using is not drawn: its old rows answer nothing.
    const CPoint usb = usbPort->GetRect().TopLeft(), module = moduleRow->GetRect().CenterPoint();
    ASSERT_EQ(config->HitTest(module, config), moduleRow);
    config->RemovePort(usbPort);
    EXPECT_EQ(config->HitTest(usb, config), nullptr);
    EXPECT_EQ(config->HitTest(module, config), nullptr);
}

TEST_F(Diagram, DraggingOverChannelLightsTurnsEachOverOnce) {
    Draw();
    manager->SetModifiedFlag(false);
    // The drag starts on a lit light: lights that are lit go out, others stay.
    const std::array<bool, 16> atStart = pianoRow->GetChannelFlags();
    CRect rect;
    const CRect light2 = pianoRow->GetChannelLightRect(2);
    EXPECT_EQ(pianoRow->ToggleChannelAtPoint(light2.CenterPoint(), *config, atStart, &rect), 1);
    EXPECT_EQ(rect, light2);
    EXPECT_FALSE(pianoRow->IsChannelEnabled(2));
    EXPECT_TRUE(manager->IsModified());
    // Moving on within the same light flips it no further.
    EXPECT_EQ(pianoRow->ToggleChannelAtPoint(light2.TopLeft(), *config, atStart, &rect), 0);
    EXPECT_FALSE(pianoRow->IsChannelEnabled(2));
    EXPECT_EQ(pianoRow->ToggleChannelAtPoint(pianoRow->GetChannelLightRect(9).CenterPoint(), *config, atStart, &rect),
              1);
    EXPECT_TRUE(pianoRow->IsChannelEnabled(9));

    // Each device's own flags: the drums keep theirs.
    EXPECT_EQ(drumsRow->ToggleChannelAtPoint(drumsRow->GetChannelLightRect(9).CenterPoint(), *config,
                                             drumsRow->GetChannelFlags(), &rect),
              1);
    EXPECT_FALSE(drumsRow->IsChannelEnabled(9));
    EXPECT_FALSE(pianoRow->IsChannelEnabled(2));
}

TEST_F(Diagram, AClickBesideALightIsANearHitThatTogglesNothing) {
    Draw();
    const std::array<bool, 16> before = pianoRow->GetChannelFlags();
    const CRect last = pianoRow->GetChannelLightRect(15);
    const CPoint beside(last.CenterPoint().x + 3 * last.Width() / 2 - 1, last.CenterPoint().y);
    CRect rect;
    EXPECT_EQ(pianoRow->ToggleChannelAtPoint(beside, *config, before, &rect), 1);
    EXPECT_EQ(rect, last);
    EXPECT_EQ(pianoRow->GetChannelFlags(), before);

    CRect untouched(1, 2, 3, 4);
    EXPECT_EQ(
        pianoRow->ToggleChannelAtPoint(CPoint(last.right + 2 * last.Width(), last.top), *config, before, &untouched),
        0);
    EXPECT_EQ(untouched, CRect(1, 2, 3, 4));
    // A connection that was never drawn has no lights to hit.
    keyboardRow->ClearSelection(true);
    EXPECT_EQ(keyboardRow->ToggleChannelAtPoint(CPoint(0, 0), *config, before, &rect), 0);
}

TEST_F(Diagram, ChannelLightsFollowTheNotesSounding) {
    Draw();
    const CPoint drum = Middle(drumsRow->GetChannelLightRect(9));
    const CPoint piano = Middle(pianoRow->GetChannelLightRect(9));
    ASSERT_EQ(At(image, drum), Rgb(224, 255, 224));
    ASSERT_EQ(At(image, piano), Rgb(192, 192, 192));

    // Ports that are not open are reached with no output at all.
    diagram->ShowChannelActivity(painter.get(), nullptr, true, 9);
    diagram->ShowChannelActivity(painter.get(), nullptr, true, 9);
    EXPECT_EQ(At(image, drum), Rgb(0, 255, 0));
    EXPECT_EQ(At(image, piano), Rgb(0, 0, 0));  // a channel not enabled lights black
    diagram->ShowChannelActivity(painter.get(), nullptr, false, 9);
    EXPECT_EQ(drumsRow->GetChannelActivity(9), 1);
    EXPECT_EQ(At(image, drum), Rgb(0, 255, 0));
    diagram->ShowChannelActivity(painter.get(), nullptr, false, 9);
    EXPECT_EQ(At(image, drum), Rgb(224, 255, 224));
    EXPECT_EQ(At(image, piano), Rgb(192, 192, 192));
    EXPECT_EQ(drumsRow->GetChannelActivity(9), 0);

    // A stray note-off leaves the light out; a redrawing shows what sounds.
    diagram->ShowChannelActivity(painter.get(), nullptr, false, 3);
    EXPECT_EQ(At(image, Middle(pianoRow->GetChannelLightRect(3))), Rgb(224, 255, 224));
    CMidiConfigDiagram::ShowActivity(*pianoRow, nullptr, true, true, 5);
    CMidiConfigDiagram::ShowActivity(*pianoRow, nullptr, true, true, 5);
    Draw();
    EXPECT_EQ(At(image, Middle(pianoRow->GetChannelLightRect(5))), Rgb(0, 255, 0));
    config->ClearActivity();
    EXPECT_EQ(pianoRow->GetChannelActivity(5), 0);
    EXPECT_EQ(pianoRow->GetInputActivity(), 0);

    EXPECT_THROW(CMidiConfigDiagram::ShowActivity(*pianoRow, painter.get(), true, true, 16), COndrelException);
    EXPECT_THROW(CMidiConfigDiagram::ShowActivity(*pianoRow, painter.get(), false, true, -1), COndrelException);
}

TEST_F(Diagram, InputLightShowsEachNoteReceived) {
    Draw();
    const CPoint light = Middle(moduleRow->GetInputLightRect());
    ASSERT_EQ(At(image, light), Rgb(128, 0, 0));
    diagram->ShowInputActivity(painter.get(), usbPort, true);
    EXPECT_EQ(At(image, light), Rgb(255, 0, 0));
    EXPECT_EQ(moduleRow->GetInputActivity(), 1);
    diagram->ShowInputActivity(painter.get(), usbPort, true);
    diagram->ShowInputActivity(painter.get(), usbPort, false);
    // Repainted at every note, so a note-off darkens it while another sounds.
    EXPECT_EQ(At(image, light), Rgb(128, 0, 0));
    EXPECT_EQ(moduleRow->GetInputActivity(), 1);
    EXPECT_EQ(moduleRow->GetChannelActivity(0), 0);

    // A port whose devices take no input lights nothing.
    diagram->ShowInputActivity(painter.get(), synthPort, true);
    EXPECT_EQ(pianoRow->GetInputActivity(), 0);
    EXPECT_EQ(drumsRow->GetInputActivity(), 0);
}

TEST_F(Diagram, TheDefaultOutputDeviceIsNamedInGreen) {
    // Counts the pixels of green ink (the text is smoothed, so few are pure).
    auto greenIn = [&](const CMidiDeviceConnection* row) {
        const CRect r = row->GetRect();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < diagram->GetMetrics().recX; ++x) {
                const QRgb p = image.pixel(x, y);
                n += qGreen(p) - qRed(p) > 60 && qGreen(p) - qBlue(p) > 60;
            }
        return n;
    };
    Draw();
    EXPECT_GT(greenIn(pianoRow), 10);
    EXPECT_EQ(greenIn(drumsRow), 0);

    config->SetDefaultOutputDevice(drums);
    image.fill(Qt::white);
    Draw();
    EXPECT_EQ(greenIn(pianoRow), 0);
    EXPECT_GT(greenIn(drumsRow), 10);
}

TEST_F(Diagram, GoldenSmallConfiguration) {
    const CSize size = diagram->Draw(false, true, *painter, nullptr);
    painter.reset();
    // The diagram with the left margin repeated at its right and bottom.
    QImage golden(size.cx + 2 * d, size.cy + 2 * d, QImage::Format_RGB32);
    golden.fill(Qt::white);
    {
        QPainter p(&golden);
        p.setFont(CMidiConfigDiagram::DefaultFont());
        p.setPen(Qt::black);
        diagram->Draw(true, true, p, nullptr);
        // A note sounding on the piano's first channel.
        CMidiConfigDiagram::ShowActivity(*pianoRow, &p, true, true, 0);
    }
    test::CheckAgainstGoldenIn(KE_TEST_DATA_DIR "/../devicesdraw/golden", golden, "midi_config_diagram");
}

}  // namespace
}  // namespace KE
