/*
 * Lays out, draws and hit-tests the mute, solo, setup and select buttons beside the staves.
 * ComputeLayout sets the button offsets and the margin; GetButtonRect adds them to a staff's
 * origin, and both Draw and HitTest use that rectangle, so a click lands on what was painted.
 * Whether the controls show is one program-wide value, read from the settings on first need and
 * written back when an object with a view is destroyed. The layout worker goes through
 * MeasureForLayout, which uses a temporary object without a view to find the room the buttons
 * need.
 */
#include "app/view/TrackControls.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "app/shell/AppSettings.h"
#include "app/shell/QVApp.h"
#include "app/view/QVView.h"
#include "app/view/RangeSelection.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/TrackControlsRequest.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {
namespace {

constexpr const char* kSection = "TrackControls";
constexpr const char* kKey = "ShowHide";
// The order matters: a button's index here is also its index in m_offsets, so ComputeLayout must
// fill the offsets in the same order.
constexpr int kButtonIds[CTrackControls::kButtonCount] = {CTrackControls::kMute, CTrackControls::kSolo,
                                                          CTrackControls::kSetup, CTrackControls::kSelect};
// The program-wide shown value: -1 until the settings were read. The
// layout worker reads it too.
std::atomic<int> g_shown = -1;

// Null while there is no application or it has no settings; callers then fall back to a default or
// skip the write.
CSettingsStore* profile() {
    CQVApp* app = GetQVApp();
    CAppSettings* settings = app ? app->GetSettings() : nullptr;
    return settings ? &settings->Profile() : nullptr;
}

int indexOf(int id) {
    for (int i = 0; i < CTrackControls::kButtonCount; ++i)
        if (kButtonIds[i] == id) return i;
    return -1;
}

// The staff's track when the staff counts for the controls: a shown staff of a track other than the conductor.
bool hasControls(const KE::CStaffDescription* staff, const KE::CSystem* system) {
    const KE::CTrack* track = staff->GetTrack();
    if (!track || track->IsConductor() || staff->IsHidden()) return false;
    // A staff of the part may be missing from this system or hidden in it, and then there is
    // nothing to put buttons beside. Without a system the answer is false as well.
    const KE::CStaff* drawn = system ? system->FindStaffOfTrack(track) : nullptr;
    return drawn && !drawn->IsHiddenInSystem();
}

}  // namespace

CTrackControls::CTrackControls(CQVView* view, int creationWord) : m_view(view), m_creationWord(creationWord) {
    // A temporary object reads no settings: the worker's thread may make it.
    m_shown = view ? ShownSetting() : g_shown.load() > 0;
    // A starting layout for a staff space of 8 pixels and no part, so offsets and margin hold
    // usable values before the first real layout.
    ComputeLayout(8.0, nullptr);
}

CTrackControls::~CTrackControls() {
    // The temporary objects of MeasureForLayout have no view and so write no settings.
    if (m_view) SaveShownSetting();
}

// Reads the settings once, while the value is still -1. A missing entry or a missing store counts
// as shown, and any stored number other than 0 becomes 1.
bool CTrackControls::ShownSetting() {
    if (g_shown < 0) {
        CSettingsStore* store = profile();
        g_shown = store ? (store->GetProfileInt(kSection, kKey, 1) ? 1 : 0) : 1;
    }
    return g_shown != 0;
}

void CTrackControls::SaveShownSetting() {
    // Still -1 means the setting was never read or changed, so there is nothing to write.
    if (g_shown < 0) return;
    if (CSettingsStore* store = profile()) store->WriteProfileInt(kSection, kKey, g_shown);
}

// Answers the layout's question how much room the buttons take, in the logical units of the
// request's device context. The return value is 1 on every path; when the controls are not shown,
// or the setting was not read yet, the request's width and height are left as they came.
int CTrackControls::MeasureForLayout(void* data) {
    auto* request = static_cast<KE::CTrackControlsRequest*>(data);
    if (!request || !request->dc || g_shown.load() <= 0) return 1;
    // A temporary object: the layout only, no view, no settings.
    CTrackControls controls(nullptr, 1);
    // Subtracting the mapped origin removes any offset of the device context and leaves the bare
    // scale, here the staff space in pixels.
    const KE::CPoint origin = request->dc->LogicalToDevice(KE::CPoint(0, 0));
    const KE::CPoint space = request->dc->LogicalToDevice(KE::CPoint(64, 64));
    controls.ComputeLayout(double(space.y - origin.y), request->part);
    const KE::CRect logical = request->dc->DeviceToLogical(
        KE::CRect(0, 0, controls.MarginWidth(), controls.ControlsHeight()));
    request->width = logical.Width();
    request->height = logical.Height();
    return 1;
}

// Changes this object and the program-wide value together, so the layout worker sees it at its
// next request. The settings are not written here but by SaveShownSetting.
void CTrackControls::SetShown(bool shown) {
    m_shown = shown;
    g_shown = shown ? 1 : 0;
}

// Returns the left edge of the rightmost button column, while m_margin is the full width with a
// gap of 3 pixels at both ends. With buttons 20 wide, one row puts them at 3, 26, 49 and 72 and
// gives a margin of 95; two rows give 49.
int CTrackControls::ComputeLayout(double staffSpacePixels, const KE::CStaffArrangement* part) {
    const int w = m_width;
    const int h = m_height;
    bool oneLineDrums = false;
    if (part) {
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, true); s && !oneLineDrums;
             s = part->GetNextStaffDescription(pos, true))
            oneLineDrums = s->GetTrack() && s->GetTrack()->IsDrumTrack() && s->GetTrackStaffLines() == 1;
    }
    // Two rows only where the staff is tall enough for two buttons.
    m_oneRow = 7.0 * staffSpacePixels < 2 * h + 3 || oneLineDrums;
    // The staff is taken as 7 spaces tall. With buttons 20 high the limit is 43 pixels: a space of
    // 6 gives 42 and one row, a space of 6.5 gives 45.5 and two. A drum staff with one line is too
    // low at any zoom, and one such staff puts the whole part in one row.
    if (m_oneRow) {
        m_offsets[0] = QPoint(3, 0);
        m_offsets[1] = QPoint(w + 6, 0);
        m_offsets[2] = QPoint(2 * w + 9, 0);
        m_offsets[3] = QPoint(3 * w + 12, 0);
        m_margin = 4 * w + 15;
    } else {
        // Mute stands above solo in the left column and setup above select in the right. The
        // second row starts an eighth of a height below the first, so 22 pixels down for a height
        // of 20.
        m_offsets[0] = QPoint(3, 0);
        m_offsets[1] = QPoint(3, h * 9 / 8);
        m_offsets[2] = QPoint(w + 6, 0);
        m_offsets[3] = QPoint(w + 6, h * 9 / 8);
        m_margin = 2 * w + 9;
    }
    m_marginCopy = m_margin;
    return m_oneRow ? 3 * w + 12 : w + 6;
}

QPoint CTrackControls::ButtonOffset(int id) const {
    const int i = indexOf(id);
    return i < 0 ? QPoint() : m_offsets[i];
}

// The point the button offsets count from: the height is the staff's top, the horizontal place
// depends on the page margin. (-1, -1) stands for no place, and GetButtonRect turns it into an
// empty rectangle.
QPoint CTrackControls::StaffOrigin(const KE::CTrack* track, const KE::CSystem* system) const {
    const KE::CStaff* staff = system ? system->FindStaffOfTrack(track) : nullptr;
    if (!staff || !m_view) return QPoint(-1, -1);
    const QPoint device = m_view->PageToDevice(QRect(0, int(staff->GetAbsoluteTop()), 1, 1)).topLeft();
    // Half the page's left margin in from the page's edge.
    KE::CPageLayoutMetrics metrics;
    if (KE::CScore* score = m_view->GetScore()) {
        auto dc = m_view->ClientContextForRegion();
        score->GetPageLayoutMetrics(dc.get(), m_view->IsPageView(), metrics);
    }
    LONG margin = metrics.left;
    // The layout keeps the room for the buttons right of the part's own left
    // margin: a narrower one than the window's must not push them over the
    // staff names.
    if (const KE::CPage* page = system->GetPage()) {
        const QRect content = m_view->PageToDevice(QRect(int(page->GetContentRect().left), 0, 1, 1));
        // The smaller margin wins and never falls below 0. With 60 pixels from the metrics and the
        // page's content starting 40 pixels in, the margin is 40 and the buttons start 20 pixels
        // from the page's edge.
        margin = std::min<LONG>(margin, std::max(0, content.left() - m_view->PageToDevice(QRect(0, 0, 1, 1)).left()));
    }
    return device + QPoint(int(margin / 2), 0);
}

// An empty rectangle means the button has no place: an unknown id, no track, the conductor's
// track, or a staff that is not in the system.
QRect CTrackControls::GetButtonRect(int id, const KE::CTrack* track, const KE::CSystem* system) const {
    const int i = indexOf(id);
    if (i < 0 || !track || track->IsConductor()) return {};
    const QPoint origin = StaffOrigin(track, system);
    if (origin == QPoint(-1, -1)) return {};
    return QRect(origin + m_offsets[i], QSize(m_width, m_height));
}

// The output arguments are written only on a hit, so they must not be used after false. Only
// positions count here; m_shown and the page view, which Draw checks, play no part.
bool CTrackControls::HitTest(QPoint client, const KE::CSystem* system, int& id, KE::CTrack*& track,
                             KE::CStaffDescription*& staff, QRect& rect) const {
    const KE::CStaffArrangement* part = system ? system->GetPart() : nullptr;
    if (!part) return false;
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, false); s;
         s = part->GetNextStaffDescription(pos, false)) {
        if (!hasControls(s, system)) continue;
        for (int button : kButtonIds) {
            const QRect r = GetButtonRect(button, s->GetTrack(), system);
            if (!r.contains(client)) continue;
            id = button;
            track = s->GetTrack();
            staff = s;
            rect = r;
            return true;
        }
    }
    return false;
}

// The state is worked out afresh from part, staff and region at each call, so nothing has to be
// kept in step. Setup falls to the default and is never pressed.
bool CTrackControls::IsPressed(int id, const KE::CStaffDescription* staff) const {
    if (!staff) return false;
    const KE::CStaffArrangement* part = staff->GetOwner();
    switch (id) {
    case kMute:
        // The part is asked, not a flag of the staff, so the button shows whether the staff is
        // silent in this part.
        return part && part->IsStaffSilent(staff);
    case kSolo:
        // Solo and play-along press the same button; Draw passes play-along on separately, so that
        // colour and letter tell them apart.
        return staff->GetSolo() || staff->GetPlayAlong();
    case kSelect: {
        // Pressed only when the region holds the whole staff, from the song's start to its end.
        if (!m_view) return false;
        CRangeSelection& region = m_view->Region();
        KE::CSong* song = m_view->GetSong();
        if (region.State != KE::CRangeSelectionEngine::kComplete || !song || !song->GetConductor()) return false;
        if (!region.IsTrackInRange(staff->GetTrack())) return false;
        if (region.StartLocation.m_measure != 0 || !region.StartLocation.m_slice.IsZero()) return false;
        // An end at or beyond the song's end counts as whole, so the two need not be equal.
        return !(region.EndLocation < song->GetConductor()->GetEndLocation());
    }
    default:
        return false;
    }
}

QString CTrackControls::ToolTipText(int id) {
    switch (id) {
    case kMute:
        return QStringLiteral("Play or mute");
    case kSolo:
        return QStringLiteral("Solo staff while muting others (Shift+Click for all staves in this part)");
    case kSetup:
        return QStringLiteral("Staff setup");
    case kSelect:
        return QStringLiteral("Select entire staff");
    default:
        return {};
    }
}

// Pen, brush and font are left changed on the painter; Draw saves and restores it around all the
// buttons.
void CTrackControls::DrawButton(QPainter& painter, int id, bool pressed, bool playAlong, const QRect& rect) const {
    // The inset of half a pixel puts the one-pixel outline on pixel centres, which keeps it sharp
    // under antialiasing and inside the rectangle.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor face = pressed ? QColor(196, 206, 222) : QColor(240, 240, 240);
    if (id == kSolo && pressed) face = playAlong ? QColor(255, 214, 150) : QColor(255, 236, 120);
    if (id == kMute && pressed) face = QColor(236, 186, 186);
    painter.setPen(QPen(QColor(120, 120, 130), 1));
    painter.setBrush(face);
    painter.drawRoundedRect(r, 3, 3);
    // A raised edge, or a sunken one while pressed.
    painter.setPen(QPen(pressed ? QColor(150, 150, 160) : QColor(255, 255, 255), 1));
    painter.drawLine(r.topLeft() + QPointF(2, 1), r.topRight() + QPointF(-2, 1));
    const QPointF c = r.center();
    QPen ink(QColor(40, 40, 60), 1.6);
    ink.setCapStyle(Qt::RoundCap);
    painter.setPen(ink);
    painter.setBrush(QColor(40, 40, 60));
    switch (id) {
    case kMute: {
        // A loudspeaker, crossed out while silent, with sound waves while it plays.
        QPolygonF speaker;
        speaker << QPointF(c.x() - 6, c.y() - 2.5) << QPointF(c.x() - 3, c.y() - 2.5) << QPointF(c.x() + 1, c.y() - 6)
                << QPointF(c.x() + 1, c.y() + 6) << QPointF(c.x() - 3, c.y() + 2.5) << QPointF(c.x() - 6, c.y() + 2.5);
        painter.drawPolygon(speaker);
        painter.setBrush(Qt::NoBrush);
        if (pressed) {
            painter.setPen(QPen(QColor(190, 20, 20), 1.8, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(c.x() + 3, c.y() - 3), QPointF(c.x() + 7, c.y() + 3));
            painter.drawLine(QPointF(c.x() + 7, c.y() - 3), QPointF(c.x() + 3, c.y() + 3));
        } else {
            // Qt counts arc angles in sixteenths of a degree from three o'clock, so the waves run
            // from -50 to +50 degrees and open to the right.
            painter.drawArc(QRectF(c.x() - 1, c.y() - 4, 6, 8), -50 * 16, 100 * 16);
            painter.drawArc(QRectF(c.x() - 2, c.y() - 7, 10, 14), -50 * 16, 100 * 16);
        }
        break;
    }
    case kSolo: {
        QFont font = painter.font();
        font.setPixelSize(13);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(rect, Qt::AlignCenter, playAlong ? QStringLiteral("P") : QStringLiteral("S"));
        break;
    }
    case kSetup: {
        // Three sliders: the staff's settings.
        painter.setBrush(Qt::NoBrush);
        for (int i = -1; i <= 1; ++i) {
            const double y = c.y() + i * 4.5;
            painter.drawLine(QPointF(c.x() - 6, y), QPointF(c.x() + 6, y));
            // The knobs sit at +2.5, +3 and -2.5 from the centre, top to bottom.
            const double knob = c.x() + (i == 0 ? 3 : -2.5 * i);
            painter.setBrush(face);
            painter.drawRect(QRectF(knob - 1.5, y - 1.5, 3, 3));
        }
        break;
    }
    case kSelect: {
        // Five staff lines under a selection tint.
        painter.setPen(Qt::NoPen);
        painter.setBrush(pressed ? QColor(120, 160, 230) : QColor(190, 210, 240));
        painter.drawRect(QRectF(c.x() - 7, c.y() - 6, 14, 12));
        painter.setPen(QPen(QColor(40, 40, 60), 1));
        for (int i = -2; i <= 2; ++i)
            painter.drawLine(QPointF(c.x() - 7, c.y() + i * 2.5), QPointF(c.x() + 7, c.y() + i * 2.5));
        break;
    }
    default:
        break;
    }
}

void CTrackControls::Draw(QPainter& painter) const {
    // Page view has no track controls.
    if (!m_view || !m_shown || m_view->IsPageView()) return;
    auto* page = dynamic_cast<KE::CPage*>(m_view->GetCurrentPage());
    if (!page || page->GetSystems().empty()) return;
    // The buttons stand beside the page's first system only.
    const KE::CSystem* system = page->GetSystems().front();
    const KE::CStaffArrangement* part = system->GetPart();
    if (!part) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A system of a thousand staves shows a few of their buttons.
    const QRect shown = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() : QRect();
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, false); s;
         s = part->GetNextStaffDescription(pos, false)) {
        if (!hasControls(s, system)) continue;
        for (int id : kButtonIds) {
            const QRect r = GetButtonRect(id, s->GetTrack(), system);
            // Without clipping, shown is an invalid rectangle and no button is skipped for lying
            // outside it.
            if (r.isEmpty() || (shown.isValid() && !r.intersects(shown))) continue;
            DrawButton(painter, id, IsPressed(id, s), id == kSolo && s->GetPlayAlong(), r);
        }
    }
    painter.restore();
}

// The seven corners of an arrow filling the rectangle, pointing up, down, left or right for
// orientation 0 to 3. Percentages outside 1 to 99 or another orientation give an empty polygon.
QPolygon CTrackControls::StaffControlArrowPoints(const QRect& rect, int orientation, int headPercent,
                                                 int widthPercent) {
    if (headPercent < 1 || headPercent > 99 || widthPercent < 1 || widthPercent > 99 || orientation < 0 ||
        orientation > 3)
        return {};
    const bool vertical = orientation <= 1;
    const int length = vertical ? rect.height() : rect.width();
    const int breadth = vertical ? rect.width() : rect.height();
    // headPercent is the shaft's share of the length, not the head's: 60 with a length of 50 gives
    // a head 20 deep.
    const int head = (100 - headPercent) * length / 100;
    // The part cut off on each side of the shaft. A widthPercent of 40 with a breadth of 20 gives
    // 6, so the shaft runs from 6 to 14 and is 8 wide.
    const int inset = (100 - widthPercent) * breadth / 200;
    // Tip up, in (breadth, length) terms, then turned into the rectangle.
    const QPoint corners[7] = {
        {breadth / 2, 0}, {breadth, head}, {breadth - inset, head}, {breadth - inset, length}, {inset, length},
        {inset, head},    {0, head}};
    QPolygon polygon;
    for (const QPoint& c : corners) {
        switch (orientation) {
        case 0:
            polygon << rect.topLeft() + QPoint(c.x(), c.y());
            break;
        case 1:
            polygon << rect.topLeft() + QPoint(c.x(), length - c.y());
            break;
        case 2:
            polygon << rect.topLeft() + QPoint(c.y(), c.x());
            break;
        default:
            polygon << rect.topLeft() + QPoint(length - c.y(), c.x());
            break;
        }
    }
    return polygon;
}

// A dithered arrow is drawn by two further calls of this method, both with dithered off and
// noDithering on, so the recursion ends after one level.
void CTrackControls::DrawStaffControlArrow(QPainter& painter, const QRect& rect, int orientation, int headPercent,
                                           int widthPercent, int penWidth, const QColor& pen, const QColor& fill,
                                           bool dithered, bool hollow, bool noDithering) {
    if (dithered && !noDithering) {
        // Drawn apart on white, then only every other pixel of it comes over.
        QImage picture(rect.size(), QImage::Format_ARGB32);
        picture.fill(Qt::white);
        {
            QPainter apart(&picture);
            DrawStaffControlArrow(apart, QRect(QPoint(0, 0), rect.size()), orientation, headPercent, widthPercent,
                                  penWidth, pen, fill, false, hollow, true);
        }
        // Pixels where x and y are both even or both odd become transparent, which leaves a
        // checkerboard. Pure white goes as well, to drop the background, so a white fill or pen
        // would vanish too.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((x % 2) == (y % 2) || picture.pixel(x, y) == qRgb(255, 255, 255))
                    picture.setPixel(x, y, qRgba(0, 0, 0, 0));
        painter.drawImage(rect.topLeft(), picture);
        // The outline is drawn again, hollow and undithered, because the checkerboard also broke
        // up its line.
        DrawStaffControlArrow(painter, rect, orientation, headPercent, widthPercent, penWidth, pen, fill, false, true,
                              true);
        return;
    }
    const QPolygon polygon = StaffControlArrowPoints(rect, orientation, headPercent, widthPercent);
    if (polygon.isEmpty()) return;
    painter.save();
    painter.setPen(QPen(pen, penWidth, Qt::SolidLine));
    painter.setBrush(hollow ? QBrush(Qt::NoBrush) : QBrush(fill));
    painter.drawPolygon(polygon);
    painter.restore();
}

}  // namespace CX
