#pragma once
// The MIDI set-up drawn as a diagram: the ports the current configuration
// uses with the devices played through them, then the devices without a
// port. A click selects a row or switches channel lights (a drag switches
// each light it passes once); live notes light the diagram. The view only
// calls the configuration model, which marks itself changed for saving.
#include <QAbstractScrollArea>
#include <QSet>

#include <array>
#include <functional>
#include <vector>

#include "app/shell/CommandId.h"
#include "app/shell/LiveNoteReceiver.h"
#include "app/shell/MidiNoteOnOffIndicatorWnd.h"
#include "platform/core/Rect.h"

namespace KE {
class CDrawMidiConfigNode;
class CMidiDevice;
class CMidiDeviceConfig;
class CMidiDeviceConfigManager;
class CMidiDeviceConnection;
class CMidiConfigNode;
class CWindowsMidiPort;
}  // namespace KE

namespace CX {

class CMidiDeviceConfigView : public QAbstractScrollArea, public CMidiNoteOnOffIndicatorWnd {
public:
    static constexpr const char* kNoConfigText = "Use Config menu command Select or New";
    static constexpr int kZoomInLimit = 1500;
    static constexpr int kZoomOutLimit = 500;
    // Commands the view's keys give to its window.
    static constexpr int kCmdRemoveDevice = CommandId::DeviceWindowRemoveDevice;
    static constexpr int kCmdMoveDeviceUp = CommandId::DeviceWindowMoveUp;
    static constexpr int kCmdMoveDeviceDown = CommandId::DeviceWindowMoveDown;
    static constexpr int kPortMenu = 1797;
    static constexpr int kDeviceMenu = 1798;

    explicit CMidiDeviceConfigView(KE::CMidiDeviceConfigManager& manager, QWidget* parent = nullptr);
    ~CMidiDeviceConfigView() override;

    KE::CMidiDeviceConfigManager& Manager() const { return m_manager; }
    // The configuration drawn: the manager's current one.
    KE::CMidiDeviceConfig* Config() const;

    KE::CMidiDeviceConnection* GetSelectedConnection() const;
    KE::CWindowsMidiPort* GetSelectedPort() const;
    KE::CMidiDevice* GetSelectedDevice() const;
    KE::CMidiConfigNode* GetSelectedNode() const { return m_selected; }
    void SelectNode(KE::CMidiConfigNode* node);
    // The rows in the order the last layout drew them.
    const std::vector<KE::CDrawMidiConfigNode*>& Nodes() const { return m_nodes; }

    void LayoutDiagram();
    // After a change of the model: lays out, repaints, tells the program.
    void RelayoutAndRedraw();
    void SelectAndScroll(KE::CMidiConfigNode* node);
    void RelayoutAndScroll();

    int Zoom() const { return m_zoom; }
    bool CanZoomIn() const { return m_zoom <= kZoomInLimit; }
    bool CanZoomOut() const { return m_zoom >= kZoomOutLimit; }
    void ZoomIn();
    void ZoomOut();
    // A zoom in thousandths, the diagram laid out again at it.
    void SetZoom(int zoom);
    void ScaleToFit();
    void UpdateScrollBars();
    void ScrollTo(int x, int y);
    // The diagram's size in logical units, as the last layout gave it.
    QSize Extent() const { return m_extent; }
    // A logical point of the diagram in viewport pixels, and back.
    QPoint ToDevice(QPoint logical) const;
    QPoint ToLogical(QPoint device) const;

    // ---- the window's hooks ----
    // While the sequencer plays or records the mouse does nothing.
    std::function<bool()> isBusy;
    // Double click on a row: device or port properties.
    std::function<void(KE::CMidiDevice*)> onDeviceProperties;
    std::function<void(KE::CWindowsMidiPort*)> onPortProperties;
    // Right click on a row: the port or device menu at a global point.
    std::function<void(int menu, QPoint global)> onContextMenu;
    // Keys that are window commands (remove, move up, move down).
    std::function<void(int command)> onCommand;
    // Space: start or stop the main window's score.
    std::function<void()> onPlayOrStop;
    // After a click on a row: the program's configuration observers.
    std::function<void()> onNodeClicked;
    // After RelayoutAndRedraw: every window that shows the set-up.
    std::function<void()> onConfigChanged;

    // ---- live notes ----
    // The port an input note's key names (the program numbers the inputs it
    // opens); unset: the key is the port's own open input.
    std::function<KE::CWindowsMidiPort*(WPARAM key)> inputPortOf;
    void OnMidiNote(int direction, WPARAM port, int status, int channel, int key, int velocity) override;
    HWND GetListenerWindow() const override { return m_receiver.GetSafeHwnd(); }
    void OnMidiConfigChanged(KE::CMidiDeviceConfig*) override { RelayoutAndScroll(); }
    void ClearIndicators();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool busy() const { return isBusy && isBusy(); }
    // Lays out (draw false) or paints on the painter, scaled by the zoom.
    QSize runDiagram(QPainter& painter, bool draw);
    KE::CMidiConfigNode* hitTest(QPoint device);
    void toggleChannelAt(QPoint device);
    void selectStep(bool down);

    KE::CMidiDeviceConfigManager& m_manager;
    KE::CMidiConfigNode* m_selected = nullptr;
    std::vector<KE::CDrawMidiConfigNode*> m_nodes;
    int m_zoom = 1000;
    QSize m_extent;
    std::array<bool, 16> m_snapshot{};
    bool m_dragging = false;
    int m_wheel = 0;
    bool m_updatingBars = false;
    // Letters held down (auto-repeat ignored); cleared when the focus goes.
    QSet<int> m_held;
    // Live notes are posted to it while the view is the program's listener.
    CLiveNoteReceiver m_receiver{this};
    bool m_listening = false;
};

}  // namespace CX
