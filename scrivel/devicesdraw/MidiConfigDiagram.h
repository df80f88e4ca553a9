#pragma once
// CMidiConfigDiagram: the configuration window's picture of a configuration:
// a block per used port with the devices played through it, then the
// unassigned devices; In/Out/Rec columns, an input light per device and
// sixteen channel lights per output connection. Each port and connection
// remembers the rectangles it was drawn in, so that hit tests, channel
// toggling and the activity lights work on the model alone.
#include <QFont>
#include <QPainter>

#include <vector>

#include "platform/core/Rect.h"
#include "platform/core/Size.h"

namespace KE {

class CDrawMidiConfigNode;
class CMidiDeviceConfig;
class CMidiDeviceConnection;
class CMidiOutPort;
class CWindowsMidiPort;

class CMidiConfigDiagram {
public:
    // The sizing frame of a window at 96 dpi, which every distance of the
    // layout is a multiple of.
    static constexpr int kFrameWidth = 4;
    static constexpr int kFrameHeight = 4;

    // Columns and sizes of one drawing, in pixels.
    struct SMetrics {
        int textHeight = 0;
        int leftMargin = 0;
        int inX = 0;
        int outX = 0;
        int kindX = 0;  // "Port or Device"
        int nameX = 0;
        int recX = 0;
        int lightSize = 0;
        CSize recBox;
        int channelsX = 0;  // "Playback Channels"
        int lightStep = 0;
        int groupGap = 0;  // after every fourth channel light
        CSize channelBox;
        int rightEdge = 0;
        int blockGap = 0;
    };

    explicit CMidiConfigDiagram(CMidiDeviceConfig& config) : m_config(config) {}

    // The dialog font the window writes the diagram in.
    static QFont DefaultFont();

    // Lays out (and with draw set paints) the whole diagram in the painter's
    // current font and pen; returns its size. `drawn` receives every port
    // and connection in drawing order.
    CSize Draw(bool draw, bool showInOut, QPainter& painter, std::vector<CDrawMidiConfigNode*>* drawn = nullptr);
    // One row at `top`, with the metrics of the last Draw; its right end and height.
    CSize DrawPort(CWindowsMidiPort& port, bool draw, bool showInOut, QPainter& painter, int top);
    CSize DrawConnection(CMidiDeviceConnection& connection, bool draw, bool showInOut, QPainter& painter, int top);
    const SMetrics& GetMetrics() const { return m_metrics; }

    // Live traffic. A note-on (on) or note-off received from the port lights
    // the input light of its first connection to a device with input.
    void ShowInputActivity(QPainter* painter, const CWindowsMidiPort* port, bool on);
    // A note-on or note-off sent through the open output lights the channel
    // of every connection played through it (null: ports not open).
    void ShowChannelActivity(QPainter* painter, const CMidiOutPort* output, bool on, int channel);
    // Counts the note and repaints the light that changed; without a
    // painter only the count changes.
    static void ShowActivity(CMidiDeviceConnection& connection, QPainter* painter, bool channelLight, bool on,
                             int channel);

private:
    SMetrics Measure(QPainter& painter, bool showInOut) const;

    CMidiDeviceConfig& m_config;
    SMetrics m_metrics;
    QFont m_normal;
    QFont m_semibold;
};

}  // namespace KE
