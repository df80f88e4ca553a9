/*
 * Lays out a MIDI configuration in rows, paints it with QPainter, and repaints single activity
 * lights between full drawings. Draw stores the fonts, has Measure derive the metrics from them,
 * then walks the ports and their connections downwards, moving on by the height each row returns.
 * The row methods write their rectangles back into the ports and connections even when nothing is
 * painted. The Show methods paint into these rectangles, so a Draw has to come first for a light
 * to appear in its place.
 */
#include "scrivel/devicesdraw/MidiConfigDiagram.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

#include "platform/core/QtGeometry.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace KE {

namespace {

constexpr int d = CMidiConfigDiagram::kFrameWidth;
constexpr int c = CMidiConfigDiagram::kFrameHeight;

const QColor kBoxGrey(192, 192, 192);
const QColor kLightGreen(224, 255, 224);
const QColor kGreen(0, 255, 0);
const QColor kDarkGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kDarkRed(128, 0, 0);

QFont Semibold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

int TextWidth(const QFont& font, const QPainter& painter, const QString& text) {
    return QFontMetrics(font, painter.device()).horizontalAdvance(text);
}

int TextHeight(const QFont& font, const QPainter& painter) { return QFontMetrics(font, painter.device()).height(); }

// Text with its top-left corner at (x, y), as a dialog writes it.
void TextAt(QPainter& painter, int x, int y, const QString& text) {
    painter.drawText(QRect(x, y, 1 << 15, 1 << 12), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

QString Text(const std::string& s) { return QString::fromStdString(s); }

// A box outlined in the pen's colour, covering exactly the rectangle.
void PaintBox(QPainter& painter, const CRect& r, const QColor& fill) {
    painter.save();
    painter.setBrush(fill);
    // A one-pixel pen outlines a QRect one pixel past its width and height, so one is taken off: a
    // 28 by 16 box is passed as 27 by 15.
    painter.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    painter.restore();
}

// An empty rectangle stands for a light the row does not have. The half-pixel offset centres the
// outline on whole pixels, so a 12-pixel light is an 11 by 11 ellipse that just fills its
// rectangle.
void PaintLight(QPainter& painter, const CRect& r, const QColor& fill) {
    if (r.IsRectEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1));
    painter.restore();
}

// Activity makes the light strong and a disabled channel takes its green away. An enabled channel
// is green when sounding and light green when idle; a disabled one is black when sounding and
// otherwise the box's own grey, so that only its outline shows.
QColor ChannelLightColour(const CMidiDeviceConnection& connection, int channel) {
    const bool enabled = connection.IsChannelEnabled(channel);
    if (connection.GetChannelActivity(channel) > 0) return enabled ? kGreen : QColor(Qt::black);
    return enabled ? kLightGreen : kBoxGrey;
}

}  // namespace

QFont CMidiConfigDiagram::DefaultFont() {
    // A 9-point dialog font at 96 dpi; DejaVu Sans is on every Debian desktop.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels.
    font.setPixelSize(12);
    return font;
}

// Reads m_normal and m_semibold, so both must be set first. Most columns are built on the x of an
// earlier one, so widening one moves those to its right.
CMidiConfigDiagram::SMetrics CMidiConfigDiagram::Measure(QPainter& painter, bool showInOut) const {
    SMetrics m;
    m.textHeight = TextHeight(m_normal, painter);
    m.leftMargin = 2 * d;
    m.inX = 2 * d;
    m.outX = TextWidth(m_semibold, painter, QStringLiteral("In")) + 2 * d + m.inX;
    m.kindX = showInOut ? TextWidth(m_semibold, painter, QStringLiteral("Out")) + 4 * d + m.outX : m.leftMargin;

    bool anyExternal = false;
    CMidiDeviceConfigManager* manager = m_config.GetConfigManager();
    if (manager && manager->GetPorts())
        for (const CWindowsMidiPort* port : *manager->GetPorts())
            if (port && port->IsExternal() && m_config.IsPortUsed(port, true, true)) anyExternal = true;
    const QString kind = anyExternal ? QStringLiteral("External Device") : QStringLiteral("Software Synth");
    m.nameX = TextWidth(m_normal, painter, kind) + 4 * d + m.kindX;

    int widest = 0;
    if (CListMidiDeviceConnection* connections = m_config.GetConnections())
        for (const CMidiDeviceConnection* connection : *connections) {
            if (!connection->IsUsable(nullptr, nullptr)) continue;
            widest = std::max(widest, TextWidth(m_semibold, painter, Text(connection->GetPort()->GetName())));
            if (connection->GetDevice())
                widest = std::max(widest, TextWidth(m_normal, painter, Text(connection->GetDevice()->GetName())));
        }
    // The manager's external devices count even when this configuration does not connect them, so
    // their names already fit the column once they are connected.
    if (manager && manager->GetDevices())
        for (const CMidiDevice* device : *manager->GetDevices())
            if (device && device->IsExternal())
                widest = std::max(widest, TextWidth(m_normal, painter, Text(device->GetName())));
    m.recX = m.nameX + 4 * d + widest;

    m.lightSize = 3 * d;
    m.recBox = CSize(7 * d, 3 * d + 2 * (d / 2));
    m.channelsX = showInOut ? m.recX + 7 * d + 4 * d : m.recX;
    m.lightStep = d / 3 + 3 * d;
    m.groupGap = d / 3;
    // Half the width is summed and doubled: a margin of 8, 9 one-pixel gaps and 8 lights of 12
    // make 113, so the box is 226 wide. The 18 gaps are 15 between lights and one more after the
    // fourth, eighth and twelfth, so the sum must change together with lightStep and groupGap.
    m.channelBox = CSize(2 * (2 * d + 9 * (d / 3) + 24 * d), 3 * d + 2 * (d / 2));
    m.rightEdge = m.channelsX + m.channelBox.cx;
    m.blockGap = 2 * c;
    return m;
}

CSize CMidiConfigDiagram::Draw(bool draw, bool showInOut, QPainter& painter, std::vector<CDrawMidiConfigNode*>* drawn) {
    painter.save();
    m_normal = painter.font();
    m_semibold = Semibold(m_normal);
    m_metrics = Measure(painter, showInOut);
    const SMetrics& m = m_metrics;
    if (drawn) drawn->clear();

    // The title is painted last, but its space is left here: with 14-pixel text the headings start
    // at 8 + 28 = 36 and the first row at 36 + 14 + 8 = 58.
    int y = 2 * c + 2 * m.textHeight;
    if (draw) {
        painter.setFont(m_semibold);
        if (showInOut) {
            TextAt(painter, m.inX, y, QStringLiteral("In"));
            TextAt(painter, m.outX, y, QStringLiteral("Out"));
            TextAt(painter, m.recX, y, QStringLiteral("Rec"));
        }
        TextAt(painter, m.kindX, y, QStringLiteral("Port or Device"));
        TextAt(painter, m.nameX, y, QStringLiteral("Name"));
        TextAt(painter, m.channelsX, y, QStringLiteral("Playback Channels"));
        painter.setFont(m_normal);
    }
    y += m.textHeight + 2 * c;

    CListMidiDeviceConnection* connections = m_config.GetConnections();
    CMidiDeviceConfigManager* manager = m_config.GetConfigManager();
    // From here on y is the top of the next row and grows whether or not the row is painted, so a
    // call with draw off yields the same size and rectangles as a painting one.
    if (manager && manager->GetPorts())
        for (CWindowsMidiPort* port : *manager->GetPorts()) {
            if (!port || !m_config.IsPortUsed(port, true, true)) continue;
            if (draw) painter.drawLine(m.leftMargin, y - c, m.rightEdge, y - c);
            y += DrawPort(*port, draw, showInOut, painter, y).cy;
            if (drawn) drawn->push_back(port);
            if (connections)
                for (CMidiDeviceConnection* connection : *connections) {
                    if (connection->GetPort() != port) continue;
                    y += DrawConnection(*connection, draw, showInOut, painter, y).cy;
                    if (drawn && connection->GetDevice()) drawn->push_back(connection);
                }
            y += m.blockGap;
        }

    // The heading waits for the first connection that has a device but no port, so a fully
    // assigned configuration shows no empty section.
    bool headed = false;
    if (connections)
        for (CMidiDeviceConnection* connection : *connections) {
            if (!connection->HasNoPort() || !connection->GetDevice()) continue;
            if (!headed) {
                headed = true;
                y += m.blockGap;
                if (draw) {
                    painter.drawLine(m.leftMargin, y - c, m.rightEdge, y - c);
                    painter.setFont(m_semibold);
                    TextAt(painter, m.nameX, y, QStringLiteral("Unassigned Device(s)"));
                    painter.setFont(m_normal);
                }
                y += TextHeight(m_semibold, painter);
            }
            y += DrawConnection(*connection, draw, showInOut, painter, y).cy;
            if (drawn) drawn->push_back(connection);
        }

    if (draw) {
        QFont title = m_semibold;
        // pixelSize() is -1 for a font set in points, so the font is scaled in its own unit: 12
        // pixels become 16, 9 points become 12.
        if (title.pixelSize() > 0)
            title.setPixelSize(title.pixelSize() * 4 / 3);
        else
            title.setPointSizeF(title.pointSizeF() * 4 / 3);
        title.setUnderline(false);
        painter.setFont(title);
        painter.drawText(QRect(0, 2 * c, m.rightEdge, 1 << 12), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         QStringLiteral("Configuration: ") + Text(m_config.GetName()));
    }
    painter.restore();
    return CSize(m.rightEdge, y);
}

CSize CMidiConfigDiagram::DrawPort(CWindowsMidiPort& port, bool draw, bool showInOut, QPainter& painter, int top) {
    const SMetrics& m = m_metrics;
    const int lineHeight = TextHeight(m_semibold, painter);
    const int height = port.IsDetected() ? lineHeight : 2 * lineHeight;
    const int nameEnd = m.nameX + TextWidth(m_semibold, painter, Text(port.GetName()));
    // The rectangle kept for the port ends with its name, although the selection highlight runs on
    // to the right edge of the diagram.
    const CRect row(m.leftMargin, top, nameEnd, top + height);
    if (draw) {
        painter.save();
        painter.setFont(m_semibold);
        if (port.GetSelected()) {
            const QPalette palette = QGuiApplication::palette();
            painter.fillRect(QRect(row.left, row.top, m.rightEdge - row.left, row.Height()), palette.highlight());
            painter.setPen(palette.highlightedText().color());
        }
        if (showInOut) {
            const CListMidiDeviceConnection* connections = m_config.GetConnections();
            const bool used = m_config.IsPortUsed(&port, true, true);
            const CMidiDeviceConnection* firstIn = connections ? connections->FindConnectionOfPort(&port, true, false)
                                                               : nullptr;
            const CMidiDeviceConnection* firstOut = connections ? connections->FindConnectionOfPort(&port, false, true)
                                                                : nullptr;
            // A direction is written when the port has it, is used, and the connection found for
            // that direction does not switch it off. With no such connection the first two
            // conditions decide.
            if (port.HasInput() && used && (!firstIn || firstIn->GetUseInput()))
                TextAt(painter, m.inX, top, QStringLiteral("In"));
            if (port.HasOutput() && used && (!firstOut || firstOut->GetUseOutput()))
                TextAt(painter, m.outX, top, QStringLiteral("Out"));
        }
        TextAt(painter, m.kindX, top,
               port.IsExternal() ? QStringLiteral("External Port") : QStringLiteral("Internal Port"));
        TextAt(painter, m.nameX, top, Text(port.GetName()));
        if (!port.IsDetected()) TextAt(painter, m.nameX, top + lineHeight, QStringLiteral("*** Not Detected ***"));
        painter.restore();
    }
    port.SetRect(row);
    return CSize(nameEnd, height);
}

CSize CMidiConfigDiagram::DrawConnection(CMidiDeviceConnection& connection, bool draw, bool showInOut,
                                         QPainter& painter, int top) {
    const CMidiDevice* device = connection.GetDevice();
    if (!device) return CSize();
    const SMetrics& m = m_metrics;
    const CWindowsMidiPort* port = connection.GetPort();
    const bool recBox = showInOut && port && port->HasInput();
    const bool channelBox = port && port->HasOutput();
    // The boxes are a little taller than a line of a small font; the row
    // grows so that the boxes of the rows below do not overlap.
    const int height = recBox || channelBox ? std::max(m.textHeight, int(m.recBox.cy)) : m.textHeight;
    // Boxes are centred in the row: with 14-pixel text the row grows to 16 and they start at its
    // top, with 20-pixel text 2 pixels lower.
    const int boxTop = top + (height - m.recBox.cy) / 2;
    const CRect row(m.leftMargin, top, m.rightEdge, top + height);

    if (draw) {
        painter.save();
        painter.setFont(m_normal);
        const bool selected = connection.GetSelected() != 0;
        if (selected) {
            const QPalette palette = QGuiApplication::palette();
            painter.fillRect(ToQRect(row), palette.highlight());
            painter.setPen(palette.highlightedText().color());
        }
        if (showInOut) {
            if (device->HasInput() && connection.GetUseInput()) TextAt(painter, m.inX, top, QStringLiteral("In"));
            if (device->HasOutput() && connection.GetUseOutput()) TextAt(painter, m.outX, top, QStringLiteral("Out"));
        }
        TextAt(painter, m.kindX, top,
               device->IsExternal() ? QStringLiteral("External Device") : QStringLiteral("Software Synth"));
        const QPen textPen = painter.pen();
        if (device == m_config.GetDefaultOutputDevice()) painter.setPen(selected ? kGreen : kDarkGreen);
        TextAt(painter, m.nameX, top, Text(device->GetName()));
        painter.setPen(textPen);
        painter.restore();
    }

    // The painter has been restored, so boxes and lights are outlined in the caller's pen, not in
    // the selected row's text colour. Their rectangles are set before draw is tested, because
    // later light painting needs them after a mere layout too.
    if (recBox) {
        const CRect box(CPoint(m.recX, boxTop), m.recBox);
        const CRect light(CPoint(m.recX + 2 * d, boxTop + d / 2), CSize(m.lightSize, m.lightSize));
        connection.SetRecRects(box, light);
        if (draw) {
            PaintBox(painter, box, kBoxGrey);
            PaintLight(painter, light, connection.GetInputActivity() > 0 ? kRed : kDarkRed);
        }
    } else {
        // Empty rectangles replace those of an earlier layout that may have had the light, so
        // ShowActivity cannot paint it at its old place.
        connection.SetRecRects(CRect(), CRect());
    }

    if (channelBox) {
        const CRect box(CPoint(m.channelsX, boxTop), m.channelBox);
        for (int i = 0; i < 16; ++i) {
            // i / 4 is the light's group. Light 5 starts 8 + 5 * 13 + 1 = 74 pixels from the box's
            // left edge; light 15 starts at 206 and ends at 218, leaving 8 pixels on the right as
            // on the left.
            const int x = m.channelsX + 2 * d + i * m.lightStep + (i / 4) * m.groupGap;
            connection.SetChannelLightRect(i, CRect(CPoint(x, boxTop + d / 2), CSize(m.lightSize, m.lightSize)));
        }
        if (draw) {
            PaintBox(painter, box, kBoxGrey);
            for (int group = 1; group < 4; ++group) {
                // The divider runs halfway between two groups: light 3 ends at 59 and light 4
                // starts at 61, so the first one is at 60.
                const int x = (connection.GetChannelLightRect(4 * group - 1).right +
                               connection.GetChannelLightRect(4 * group).left) /
                              2;
                painter.drawLine(x, box.top + 1, x, box.bottom - 2);
            }
            for (int i = 0; i < 16; ++i)
                PaintLight(painter, connection.GetChannelLightRect(i), ChannelLightColour(connection, i));
        }
    } else {
        for (int i = 0; i < 16; ++i) connection.SetChannelLightRect(i, CRect());
    }

    connection.SetRect(row);
    return CSize(m.rightEdge, height);
}

// Counting comes before the test for a painter, so the counts keep up while nothing can be
// painted. The input light is painted on every call, in the colour of this message; a channel
// light only when CountActivity reports a change.
void CMidiConfigDiagram::ShowActivity(CMidiDeviceConnection& connection, QPainter* painter, bool channelLight, bool on,
                                      int channel) {
    const bool changed = connection.CountActivity(channelLight, on, channel);
    if (!painter) return;
    if (!channelLight)
        PaintLight(*painter, connection.GetInputLightRect(), on ? kRed : kDarkRed);
    else if (changed)
        PaintLight(*painter, connection.GetChannelLightRect(channel), ChannelLightColour(connection, channel));
}

// Stops at the first match, so several devices on one input share a single light. A note-off
// reaches the same connection as its note-on only while the list keeps its order.
void CMidiConfigDiagram::ShowInputActivity(QPainter* painter, const CWindowsMidiPort* port, bool on) {
    CListMidiDeviceConnection* connections = m_config.GetConnections();
    if (!connections || !port) return;
    for (CMidiDeviceConnection* connection : *connections)
        if (connection->GetPort() == port && connection->GetDevice() && connection->GetDevice()->HasInput()) {
            ShowActivity(*connection, painter, false, on, 0);
            return;
        }
}

// Each match is counted, since several connections can play through one port. A null output equals
// the GetOutputPort of ports that are not open, so the note then counts for the connections of
// those ports.
void CMidiConfigDiagram::ShowChannelActivity(QPainter* painter, const CMidiOutPort* output, bool on, int channel) {
    CListMidiDeviceConnection* connections = m_config.GetConnections();
    if (!connections) return;
    for (CMidiDeviceConnection* connection : *connections) {
        const CWindowsMidiPort* port = connection->GetPort();
        if (port && connection->GetDevice() && port->GetOutputPort() == output)
            ShowActivity(*connection, painter, true, on, channel);
    }
}

}  // namespace KE
