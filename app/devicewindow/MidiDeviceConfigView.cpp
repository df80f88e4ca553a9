/*
 * Shows the current configuration as a zoomed, scrolled diagram and turns mouse, key and live-note
 * events into selections, channel toggles and calls to the owner's callbacks. Measuring and
 * painting share runDiagram, which refills m_nodes for the arrow keys and returns the unscaled
 * size kept in m_extent, the basis for the scroll bars and the fit. The selection lives both in
 * m_selected and in the node's own mark, and SelectNode changes the two together. After the
 * configuration changes, a relayout method must run so that nodes, size and scroll bars match it
 * again.
 */
#include "app/devicewindow/MidiDeviceConfigView.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "app/shell/QVApp.h"
#include "scrivel/devices/DrawMidiConfigNode.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/devicesdraw/MidiConfigDiagram.h"

namespace CX {

CMidiDeviceConfigView::CMidiDeviceConfigView(KE::CMidiDeviceConfigManager& manager, QWidget* parent)
    : QAbstractScrollArea(parent), m_manager(manager) {
    setObjectName(QStringLiteral("MidiDeviceConfigView"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    LayoutDiagram();
}

CMidiDeviceConfigView::~CMidiDeviceConfigView() {
    if (m_listening)
        if (CQVApp* app = GetQVApp()) app->RemoveMidiNoteListener(this);
    // The node belongs to the configuration, not to the view, so its mark is taken off here;
    // m_selected must still point at a living node or be null.
    if (m_selected) m_selected->SetSelected(0);
}

KE::CMidiDeviceConfig* CMidiDeviceConfigView::Config() const { return m_manager.GetCurrentConfig(); }

// The selected node may be a port or a connection; the cast gives null for the other kind and for
// no selection, so callers use these getters to tell the kinds apart.
KE::CMidiDeviceConnection* CMidiDeviceConfigView::GetSelectedConnection() const {
    return dynamic_cast<KE::CMidiDeviceConnection*>(m_selected);
}

KE::CWindowsMidiPort* CMidiDeviceConfigView::GetSelectedPort() const {
    return dynamic_cast<KE::CWindowsMidiPort*>(m_selected);
}

KE::CMidiDevice* CMidiDeviceConfigView::GetSelectedDevice() const {
    const KE::CMidiDeviceConnection* connection = GetSelectedConnection();
    return connection ? connection->GetDevice() : nullptr;
}

// Clears the old selection before marking the new node, or the new mark would be lost too. Null
// just deselects.
void CMidiDeviceConfigView::SelectNode(KE::CMidiConfigNode* node) {
    m_manager.ClearSelection(false);
    m_selected = node;
    if (node) node->SetSelected(1);
}

// With draw false this only measures. Both modes set the same font, so the measured layout agrees
// with the painted one. Without a configuration the node list is emptied, which leaves the arrow
// keys nothing to select, and the size is zero.
QSize CMidiDeviceConfigView::runDiagram(QPainter& painter, bool draw) {
    painter.setFont(KE::CMidiConfigDiagram::DefaultFont());
    KE::CMidiDeviceConfig* config = Config();
    if (!config) {
        m_nodes.clear();
        // drawText takes the baseline, so adding the ascent puts the top of the text at 10.
        if (draw) painter.drawText(10, 10 + painter.fontMetrics().ascent(), QString::fromLatin1(kNoConfigText));
        return QSize(0, 0);
    }
    KE::CMidiConfigDiagram diagram(*config);
    const CSize extent = diagram.Draw(draw, true, painter, &m_nodes);
    return QSize(int(extent.cx), int(extent.cy));
}

void CMidiDeviceConfigView::LayoutDiagram() {
    // Laid out without drawing at the screen's resolution, as a paint would.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(1);
    // A painter needs a device even to measure text. No zoom is applied, so m_extent is in logical
    // units.
    QPainter painter(&scratch);
    m_extent = runDiagram(painter, false);
}

// Of the three relayout methods, this is the one that tells the owner through onConfigChanged and
// takes the focus back.
void CMidiDeviceConfigView::RelayoutAndRedraw() {
    LayoutDiagram();
    UpdateScrollBars();
    viewport()->update();
    if (onConfigChanged) onConfigChanged();
    setFocus();
}

void CMidiDeviceConfigView::SelectAndScroll(KE::CMidiConfigNode* node) {
    LayoutDiagram();
    SelectNode(node);
    viewport()->update();
    UpdateScrollBars();
}

void CMidiDeviceConfigView::RelayoutAndScroll() {
    LayoutDiagram();
    viewport()->update();
    UpdateScrollBars();
}

// m_zoom counts thousandths, so 1000 is full size. At zoom 800 and scrolled by 30, logical x 200
// becomes 160 - 30 = 130.
QPoint CMidiDeviceConfigView::ToDevice(QPoint logical) const {
    return QPoint(logical.x() * m_zoom / 1000 - horizontalScrollBar()->value(),
                  logical.y() * m_zoom / 1000 - verticalScrollBar()->value());
}

// Undoes ToDevice up to integer rounding: at zoom 800, 130 scrolled by 30 gives 160 * 1000 / 800 =
// 200, but logical 201 also comes back as 200.
QPoint CMidiDeviceConfigView::ToLogical(QPoint device) const {
    return QPoint((device.x() + horizontalScrollBar()->value()) * 1000 / m_zoom,
                  (device.y() + verticalScrollBar()->value()) * 1000 / m_zoom);
}

void CMidiDeviceConfigView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    // Translating before scaling keeps the scroll offset in screen pixels, as ToDevice and
    // ToLogical assume; the other order would scale the offset too.
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    painter.scale(m_zoom / 1000.0, m_zoom / 1000.0);
    painter.setPen(palette().color(QPalette::Text));
    m_extent = runDiagram(painter, true);
}

// ---- zoom and scrolling

void CMidiDeviceConfigView::SetZoom(int zoom) {
    // The floor of 1 keeps ToLogical from dividing by zero.
    m_zoom = std::max(1, zoom);
    LayoutDiagram();
    UpdateScrollBars();
    ScrollTo(0, 0);
    viewport()->update();
}

void CMidiDeviceConfigView::ZoomIn() {
    // Steps truncate: 1000 goes to 1250 and then 1562, and zooming out from there gives 1249, not
    // 1250.
    if (CanZoomIn()) SetZoom(m_zoom * 10 / 8);
}

void CMidiDeviceConfigView::ZoomOut() {
    if (CanZoomOut()) SetZoom(m_zoom * 8 / 10);
}

// Fits the width only, so a tall diagram can still scroll. Two scroll bar widths are left as
// margin: an extent of 966 with bars 17 wide needs 1000, so a viewport of 800 gives zoom 800. A
// wide viewport can take the zoom above 1000.
void CMidiDeviceConfigView::ScaleToFit() {
    LayoutDiagram();
    int zoom = 1000;
    if (Config()) {
        const int room = m_extent.width() + 2 * verticalScrollBar()->sizeHint().width();
        zoom = std::max(kZoomOutLimit, room > 0 ? viewport()->width() * 1000 / room : 1000);
    }
    SetZoom(zoom);
}

void CMidiDeviceConfigView::UpdateScrollBars() {
    // Changing a range can show or hide a bar, which resizes the viewport and leads through
    // resizeEvent and ScaleToFit back here. The flag breaks that loop.
    if (m_updatingBars) return;
    m_updatingBars = true;
    const int width = m_extent.width() * m_zoom / 1000, height = m_extent.height() * m_zoom / 1000;
    const QSize client = viewport()->size();
    auto setBar = [](QScrollBar* bar, int extent, int page) {
        // An empty range hides the bar under the as-needed policy. Otherwise an extent of 1200 on
        // a page of 800 gives a range of 0 to 400 and a single step of 120.
        if (page >= extent) {
            bar->setRange(0, 0);
            return;
        }
        bar->setPageStep(std::max(1, page));
        bar->setSingleStep(std::max(1, extent / 10));
        bar->setRange(0, extent - page);
    };
    setBar(horizontalScrollBar(), width, client.width());
    setBar(verticalScrollBar(), height, client.height());
    m_updatingBars = false;
}

void CMidiDeviceConfigView::ScrollTo(int x, int y) {
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    viewport()->update();
}

// paintEvent reads the bar positions itself, so a moved bar needs only a repaint.
void CMidiDeviceConfigView::scrollContentsBy(int, int) { viewport()->update(); }

void CMidiDeviceConfigView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The window shows the whole diagram at any size: the user zooms from there.
    if (m_updatingBars) return;
    // Replaces the zoom the user had set and scrolls back to the top left.
    ScaleToFit();
}

void CMidiDeviceConfigView::wheelEvent(QWheelEvent* event) {
    // Adds up small movements until they make a full notch of 120, so a wheel sending 30 at a time
    // scrolls on the fourth event. One step is made however far the sum goes, and the rest is
    // dropped: 80 + 80 scrolls once and leaves 0.
    m_wheel += event->angleDelta().y();
    if (std::abs(m_wheel) >= 120) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(std::clamp(bar->value() + (m_wheel > 0 ? -bar->singleStep() : bar->singleStep()), bar->minimum(),
                                 bar->maximum()));
        m_wheel = 0;
    }
    event->accept();
}

// ---- mouse

KE::CMidiConfigNode* CMidiDeviceConfigView::hitTest(QPoint device) {
    KE::CMidiDeviceConfig* config = Config();
    if (!config) return nullptr;
    const QPoint p = ToLogical(device);
    return config->HitTest(CPoint(p.x(), p.y()), config);
}

void CMidiDeviceConfigView::toggleChannelAt(QPoint device) {
    KE::CMidiDeviceConnection* connection = GetSelectedConnection();
    KE::CMidiDeviceConfig* config = Config();
    if (!connection || !config) return;
    const QPoint p = ToLogical(device);
    CRect light;
    // Passes the flags saved at the mouse press, not the current ones, so the whole drag works
    // from one starting state. The rectangle returned goes unused because the whole viewport is
    // repainted.
    if (connection->ToggleChannelAtPoint(CPoint(p.x(), p.y()), *config, m_snapshot, &light)) viewport()->update();
}

void CMidiDeviceConfigView::mousePressEvent(QMouseEvent* event) {
    if (busy() || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)) return;
    KE::CMidiConfigNode* hit = hitTest(event->position().toPoint());
    // Selecting comes first because the menu kind, the commands and the channel toggle below all
    // work on the selection. A click on empty space clears it.
    SelectNode(hit);
    viewport()->update();
    if (!hit) return;
    if (event->button() == Qt::RightButton) {
        if (onContextMenu)
            onContextMenu(GetSelectedPort() ? kPortMenu : kDeviceMenu, event->globalPosition().toPoint());
        return;
    }
    KE::CMidiDevice* device = GetSelectedDevice();
    KE::CMidiDeviceConfig* config = Config();
    if (device && config && config->HasConnectionOfDevice(device, true)) {
        // The copy must be taken before the toggle below changes the flags; later drag moves reuse
        // it.
        if (const std::array<bool, 16>* flags = config->GetChannelFlags(device)) m_snapshot = *flags;
        const QPoint p = ToLogical(event->position().toPoint());
        CRect light;
        if (GetSelectedConnection()->ToggleChannelAtPoint(CPoint(p.x(), p.y()), *config, m_snapshot, &light)) {
            // A drag starts only if the press itself toggled a channel, so dragging from elsewhere
            // on a row changes nothing.
            m_dragging = true;
            viewport()->update();
        }
    }
    if (onNodeClicked) onNodeClicked();
}

// Qt sends this event in place of the second press, so a double click on a channel toggles it
// once, at the first press.
void CMidiDeviceConfigView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (busy() || event->button() != Qt::LeftButton) return;
    KE::CMidiConfigNode* hit = hitTest(event->position().toPoint());
    SelectNode(hit);
    viewport()->update();
    if (KE::CMidiDevice* device = GetSelectedDevice()) {
        if (onDeviceProperties) onDeviceProperties(device);
    } else if (KE::CWindowsMidiPort* port = GetSelectedPort()) {
        if (onPortProperties) onPortProperties(port);
    }
    // The callbacks above may have changed the configuration, so hit is only compared with null
    // here, not followed.
    if (hit && onNodeClicked) onNodeClicked();
}

void CMidiDeviceConfigView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || busy()) return;
    toggleChannelAt(event->position().toPoint());
}

void CMidiDeviceConfigView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || busy()) return;
    toggleChannelAt(event->position().toPoint());
    m_dragging = false;
}

// ---- keyboard

void CMidiDeviceConfigView::selectStep(bool down) {
    const auto at = std::find(m_nodes.begin(), m_nodes.end(), m_selected);
    KE::CMidiConfigNode* next = nullptr;
    if (at == m_nodes.end()) {
        if (!m_nodes.empty()) next = down ? m_nodes.front() : m_nodes.back();
    } else if (down) {
        if (at + 1 != m_nodes.end()) next = *(at + 1);
    } else if (at != m_nodes.begin()) {
        next = *(at - 1);
    }
    SelectNode(next);
    viewport()->update();
}

void CMidiDeviceConfigView::keyPressEvent(QKeyEvent* event) {
    // Letters are remembered while held so that Z can act as a modifier, which Qt does not offer
    // for letter keys.
    if (!event->isAutoRepeat() && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) m_held.insert(event->key());
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Tested before the plain arrows, or Z with Up or Down would move the selection instead of
    // zooming.
    if (m_held.contains(Qt::Key_Z)) {
        if (key == Qt::Key_Up) return ZoomOut();
        if (key == Qt::Key_Down) return ZoomIn();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return ScaleToFit();
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !shift) return selectStep(key == Qt::Key_Down);
    if (key == Qt::Key_Space) {
        if (onPlayOrStop) onPlayOrStop();
        return;
    }
    if (GetSelectedConnection()) {
        if (shift && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            if (onCommand) onCommand(key == Qt::Key_Up ? kCmdMoveDeviceUp : kCmdMoveDeviceDown);
            return;
        }
        if (key == Qt::Key_Delete) {
            if (onCommand) onCommand(kCmdRemoveDevice);
            return;
        }
    }
    // The base class scrolls on the keys it knows and ignores others, which lets them reach the
    // frame window, F1 among them.
    QAbstractScrollArea::keyPressEvent(event);
}

void CMidiDeviceConfigView::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat can send releases while the key is still down; counting them would drop Z in the
    // middle of a zoom.
    if (!event->isAutoRepeat()) m_held.remove(event->key());
    QAbstractScrollArea::keyReleaseEvent(event);
}

void CMidiDeviceConfigView::focusInEvent(QFocusEvent* event) {
    // The window with the focus hears the live notes.
    if (CQVApp* app = GetQVApp()) {
        // Removing first keeps the view registered once however often it gains the focus. Losing
        // the focus does not unregister it; the destructor does.
        if (m_listening) app->RemoveMidiNoteListener(this);
        app->AddMidiNoteListener(this);
        m_listening = true;
    }
    QAbstractScrollArea::focusInEvent(event);
}

void CMidiDeviceConfigView::focusOutEvent(QFocusEvent* event) {
    // A key let go after the focus has moved sends its release elsewhere, so Z would otherwise
    // seem held on return.
    m_held.clear();
    QAbstractScrollArea::focusOutEvent(event);
}

// ---- live notes

void CMidiDeviceConfigView::OnMidiNote(int direction, WPARAM port, int status, int channel, int, int velocity) {
    KE::CMidiDeviceConfig* config = Config();
    if (!config) return;
    // MIDI allows a note-on with velocity 0 to stand for a note-off, so it turns the light off.
    const bool on = status == 0x90 && velocity > 0;
    KE::CMidiConfigDiagram diagram(*config);
    if (direction == 0) {
        // When inputPortOf is set its answer is final, even null; the search through the manager's
        // ports runs only without it. In both directions port carries an identity squeezed into an
        // integer, which the search and the output branch turn back into a pointer.
        KE::CWindowsMidiPort* from = inputPortOf ? inputPortOf(port) : nullptr;
        if (!inputPortOf && m_manager.GetPorts()) {
            const auto* input = reinterpret_cast<const KE::CMidiInPort*>(port);
            for (KE::CWindowsMidiPort* each : *m_manager.GetPorts())
                if (each && each->GetInputPort() == input) from = each;
        }
        diagram.ShowInputActivity(nullptr, from, on);
    } else {
        diagram.ShowChannelActivity(nullptr, reinterpret_cast<const KE::CMidiOutPort*>(port), on, channel);
    }
    viewport()->update();
}

void CMidiDeviceConfigView::ClearIndicators() {
    if (KE::CMidiDeviceConfig* config = Config()) config->ClearActivity();
    viewport()->update();
}

}  // namespace CX
