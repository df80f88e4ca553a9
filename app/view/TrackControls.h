#pragma once
// The four buttons at the left of every staff of the current page's top
// system in window view: play or mute, solo, staff set-up and select the
// whole staff. Lays them out, finds them under the mouse and draws them;
// what a click does is the staff commands'.
#include <QColor>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

namespace KE {
class CLayoutDC;
class CStaffArrangement;
class CStaffDescription;
class CSystem;
class CTrack;
}  // namespace KE

class QPainter;

namespace CX {

class CQVView;

class CTrackControls {
public:
    enum EButton { kMute = 62214, kSolo = 62215, kSetup = 62216, kSelect = 62217 };
    static constexpr int kButtonSize = 22;
    static constexpr int kButtonCount = 4;

    // A null view makes a temporary object that only computes the layout.
    explicit CTrackControls(CQVView* view, int creationWord = 0);
    // The program-wide shown value goes back to the settings.
    ~CTrackControls();

    bool IsShown() const { return m_shown; }
    // Sets this object's flag and the program-wide value.
    void SetShown(bool shown);
    // The program-wide value, as the settings hold it.
    static bool ShownSetting();
    static void SaveShownSetting();

    // `staffSpacePixels`: one staff space in device pixels. Returns
    // the second column's offset.
    int ComputeLayout(double staffSpacePixels, const KE::CStaffArrangement* part);
    bool IsOneRow() const { return m_oneRow; }
    int MarginWidth() const { return m_margin; }
    // h, or 2h for two rows.
    int ControlsHeight() const { return m_oneRow ? m_height : 2 * m_height; }
    QPoint ButtonOffset(int id) const;

    // Client rectangle of a button at the left of the track's staff in the
    // system; empty for another id or a track without a staff there.
    QRect GetButtonRect(int id, const KE::CTrack* track, const KE::CSystem* system) const;
    // The first button under the client point, over the part's shown staves.
    bool HitTest(QPoint client, const KE::CSystem* system, int& id, KE::CTrack*& track, KE::CStaffDescription*& staff,
                 QRect& rect) const;
    // Draws the buttons of the view's top system.
    void Draw(QPainter& painter) const;
    // Whether a button shows pressed now.
    bool IsPressed(int id, const KE::CStaffDescription* staff) const;
    static QString ToolTipText(int id);
    // Host request 13: the margin and height for a layout context while the
    // controls are shown; safe on the layout worker's thread. Always 1.
    static int MeasureForLayout(void* request);

    // The seven corners of an arrow filling the rectangle, its tip up (0),
    // down (1), left (2) or right (3); the head takes (100 - head) % of the
    // length, the shaft `width` % of the breadth. Empty unless both lie in 1..99.
    static QPolygon StaffControlArrowPoints(const QRect& rect, int orientation, int headPercent, int widthPercent);
    // Draws it with a solid pen, filled or hollow; dithered, on every other
    // pixel with a hollow outline over it.
    static void DrawStaffControlArrow(QPainter& painter, const QRect& rect, int orientation, int headPercent,
                                      int widthPercent, int penWidth, const QColor& pen, const QColor& fill,
                                      bool dithered, bool hollow, bool noDithering);

private:
    QPoint StaffOrigin(const KE::CTrack* track, const KE::CSystem* system) const;
    void DrawButton(QPainter& painter, int id, bool pressed, bool playAlong, const QRect& rect) const;

    CQVView* m_view = nullptr;
    int m_creationWord = 0;
    bool m_shown = true;
    bool m_oneRow = false;
    int m_margin = 0;
    int m_width = kButtonSize;
    int m_height = kButtonSize;
    QPoint m_offsets[kButtonCount];
    int m_marginCopy = 0;
};

}  // namespace CX
