// CScrivelDC: filled curves (ties, slurs), the wavy lines of trills,
// glissandos and arpeggios, their hit tests and regions, and text along a line.
#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>

#include "platform/core/QtGeometry.h"
#include "scrivel/draw/BoundsUnion.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/draw/QtColor.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/Accidental.h"
#include "scrivel/foundation/FontDescription.h"

namespace KE {

namespace {

constexpr BYTE kTrill = 179;
constexpr LONG kHitTolerance = 4;  // device pixels on each side

// Held in template units, which the wave builders multiply by kHorizontalScale or kVerticalScale
// to get logical units. In both waves the points 0, 3, 6 and so on lie on the curve; the two
// between them are control points.
struct CTemplatePoint {
    int x;
    int y;
};

// One filled zig-zag band each, as a start point and cubic segments: points
// 0..2 lead in, 3..8 are one period of the outgoing edge, 9..20 the turn,
// 21..26 one period of the returning edge, 27..30 lead out.
constexpr CTemplatePoint kHorizontalWave[31] = {
    {0, 0},      {-16, -20},  {92, -116},  {168, -116}, {228, -116}, {280, -20}, {348, -20}, {440, -20},
    {428, -116}, {504, -116}, {564, -116}, {616, -20},  {684, -20},  {748, -20}, {776, -72}, {800, -52},
    {824, -32},  {668, 72},   {576, 72},   {520, 72},   {528, -52},  {452, -52}, {428, -52}, {332, 72},
    {240, 72},   {136, 72},   {192, -20},  {116, -20},  {92, -20},   {20, 20},   {0, 0}};
// Template units to logical units: one period of 336 becomes 336 * 0.13 = 43.68 before stretching.
constexpr double kHorizontalScale = 0.13;
constexpr int kHorizontalPeriod = 336;  // x of point 9 - x of point 3
constexpr int kHorizontalLeadIn = 168;  // x of point 3
constexpr int kHorizontalTurn = 296;    // x of point 15 - x of point 9

constexpr CTemplatePoint kVerticalWave[31] = {
    {370, -798}, {391, -816}, {465, -724}, {464, -661}, {465, -619}, {382, -607}, {380, -554}, {382, -536},
    {465, -490}, {464, -426}, {462, -386}, {372, -371}, {370, -319}, {372, -300}, {444, -250}, {422, -238},
    {403, -224}, {306, -320}, {306, -355}, {308, -399}, {394, -432}, {392, -482}, {391, -547}, {308, -559},
    {306, -590}, {305, -633}, {401, -669}, {402, -717}, {404, -748}, {351, -781}, {370, -798}};
// Replaces the turn (points 9..20) when the arpeggio ends in an arrow.
constexpr CTemplatePoint kArrowHead[27] = {{464, -426}, {464, -387}, {371, -370}, {370, -319}, {372, -303}, {421, -232},
                                           {435, -241}, {452, -252}, {499, -268}, {499, -245}, {498, -213}, {429, -116},
                                           {381, -115}, {367, -116}, {270, -176}, {266, -254}, {295, -233}, {310, -254},
                                           {323, -244}, {336, -235}, {349, -227}, {353, -234}, {372, -270}, {306, -326},
                                           {306, -355}, {306, -397}, {392, -433}};
constexpr double kVerticalScale = 0.25;
constexpr int kVerticalPeriod = 235;  // y of point 9 - y of point 3
constexpr int kVerticalLeadIn = 137;  // y of point 3 - y of point 0
constexpr int kVerticalTurn = 188;    // y of point 15 - y of point 9
// This x lands on the x passed to ArpeggioPoints. The arrow head reaches further, to 266, so it
// sticks out (305 - 266) * 0.25 = 9.75 units to the left of that x.
constexpr int kVerticalLeft = 305;    // the band's left edge in template x

// The points of a wave with n periods: each emitted template point and how
// far it advances from the previous one. A repeated period continues from the
// end of the previous one: its first point advances as point 9 (or 27)
// advances from point 8 (or 26).
struct CWaveStep {
    // HorizontalWave sums dx and takes y from the point, ArpeggioPoints sums dy and takes x from
    // it. Stretching a wave along its length therefore leaves its extent across unchanged.
    const CTemplatePoint* point;
    int dx;
    int dy;
};

// Walks the closed outline once: lead in, outgoing periods, turn, returning periods, lead out.
// That makes 7 + turnCount + 12 * periods points. turnCount must be a multiple of 3, so that one
// start point and whole triples remain for BezierPath: 12 turn points and 1 period give 31 = 1 + 3
// * 10.
std::vector<CWaveStep> WaveSteps(const CTemplatePoint* t, int periods, const CTemplatePoint* turn, int turnCount) {
    std::vector<CWaveStep> steps;
    steps.reserve(size_t(19 + turnCount + 12 * periods));
    const CTemplatePoint* last = nullptr;
    const auto add = [&](const CTemplatePoint* p) {
        steps.push_back({p, last ? p->x - last->x : 0, last ? p->y - last->y : 0});
        last = p;
    };
    // In the second period of kHorizontalWave, point 3 follows point 8. Their plain difference,
    // 168 - 428 = -260, would throw the wave back; 504 - 428 = 76 carries it on. Setting last to p
    // lets the rest of the period advance by plain differences again.
    const auto addRepeat = [&](const CTemplatePoint* p, const CTemplatePoint& to, const CTemplatePoint& from) {
        steps.push_back({p, to.x - from.x, to.y - from.y});
        last = p;
    };
    for (int i = 0; i <= 2; ++i) add(&t[i]);
    for (int n = 0; n < periods; ++n)
        for (int i = 3; i <= 8; ++i) {
            if (n > 0 && i == 3)
                addRepeat(&t[i], t[9], t[8]);
            else
                add(&t[i]);
        }
    // The arrow head starts at the y of point 9 and ends within one unit of the y of point 20, so
    // either turn joins both edges.
    for (int i = 0; i < turnCount; ++i) add(&turn[i]);
    // Must repeat as often as the outgoing edge. Point 27 lies one period before point 21 (336 in
    // x, or 235 in y), so equal counts bring the outline back to its start.
    for (int n = 0; n < periods; ++n)
        for (int i = 21; i <= 26; ++i) {
            if (n > 0 && i == 21)
                addRepeat(&t[i], t[27], t[26]);
            else
                add(&t[i]);
        }
    for (int i = 27; i <= 30; ++i) add(&t[i]);
    return steps;
}

// The first point is the start, then each three are two control points and an end point. Points at
// the end that do not fill a triple are dropped.
QPainterPath BezierPath(const std::vector<QPointF>& points) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points[0]);
    for (size_t i = 1; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    path.closeSubpath();
    return path;
}

// Multiplies before dividing, because 1 / 3 alone would be 0 in integers: v = 100 with {1, 3}
// gives 33. A zero denominator yields 0 instead of a division by zero.
LONG Fraction(LONG v, const std::array<LONG, 2>& f) { return f[1] == 0 ? 0 : v * f[0] / f[1]; }

// Goes out along a curve whose two control points are 12 units lower and comes back along the
// given one. The edges meet at both ends; halfway, the control points weigh 3/4 together, so the
// band is 12 * 3/4 = 9 units thick there.
QPainterPath SlurPath(const std::array<CPoint, 4>& b) {
    QPainterPath path(QPointF(b[0].x, b[0].y));
    path.cubicTo(QPointF(b[1].x, b[1].y + 12), QPointF(b[2].x, b[2].y + 12), QPointF(b[3].x, b[3].y));
    path.cubicTo(QPointF(b[2].x, b[2].y), QPointF(b[1].x, b[1].y), QPointF(b[0].x, b[0].y));
    path.closeSubpath();
    return path;
}

}  // namespace

// ---- ties and slurs ----

std::array<CPoint, 13> CScrivelDC::TieOutline(LONG x0, LONG x1, LONG step, LONG height, LONG yOffset,
                                              const CTieShape* shape) const {
    static const CTieShape kDefault;
    const CTieShape& s = shape ? *shape : kDefault;
    const LONG L = x1 - x0, half = L / 2;
    const LONG y0 = StaffStepToY(step) + yOffset;
    const LONG H = height;
    // A height below 1, zero included, counts as arching upwards. With a thickness of 8, height
    // -40 puts the inner edge at -32 and height 40 puts it at 32.
    const LONG Hi = H < 1 ? H + s.thickness : H - s.thickness;
    const auto& f = s.f;
    // The full-height edge uses the first three fractions, the thinner edge the last three.
    const CPoint outer1(x0 + Fraction(L, f[0]), y0 + Fraction(H, f[1]));
    const CPoint outer2(x0 + half - Fraction(L, f[2]), y0 + H);
    const CPoint outer4(x1 - half + Fraction(L, f[2]), y0 + H);
    const CPoint outer5(x1 - Fraction(L, f[0]), y0 + Fraction(H, f[1]));
    const CPoint inner1(x0 + Fraction(L, f[3]), y0 + Fraction(H, f[4]));
    const CPoint inner2(x0 + half - Fraction(L, f[5]), y0 + Hi);
    const CPoint inner4(x1 - half + Fraction(L, f[5]), y0 + Hi);
    const CPoint inner5(x1 - Fraction(L, f[3]), y0 + Fraction(H, f[4]));
    const CPoint start(x0, y0), end(x1, y0);
    // The points are a start and four cubics, with the right end at index 6. With a positive
    // thickness, the edge with the smaller y comes first, left to right, so the outline turns the
    // same way for ties above and below.
    if (H < 1)
        return {start, outer1, outer2, CPoint(x0 + half, y0 + H),  outer4, outer5,
                end,   inner5, inner4, CPoint(x1 - half, y0 + Hi), inner2, inner1,
                start};
    return {start, inner1, inner2, CPoint(x1 - half, y0 + Hi), inner4, inner5,
            end,   outer5, outer4, CPoint(x0 + half, y0 + H),  outer2, outer1,
            start};
}

void CScrivelDC::DrawTieCurve(LONG x0, LONG x1, LONG step, LONG height, LONG yOffset, const DWORD* state,
                              const CTieShape* shape) {
    if (!CanDraw(state)) return;
    const std::array<CPoint, 13> p = TieOutline(x0, x1, step, height, yOffset, shape);
    QPainterPath path(QPointF(p[0].x, p[0].y));
    for (size_t i = 1; i + 2 < p.size(); i += 3)
        path.cubicTo(QPointF(p[i].x, p[i].y), QPointF(p[i + 1].x, p[i + 1].y), QPointF(p[i + 2].x, p[i + 2].y));
    path.closeSubpath();
    FillPathLogical(path, state);
}

// Covers the box between the end points and the full height, not the curve's shape. Normalizing
// has to come before inflating, since a negative height gives an inverted rectangle that inflating
// would shrink: y = 100 with height -40 becomes 60 to 100, then 52 to 108.
CRect CScrivelDC::GetCurveHitRect(LONG x0, LONG x1, LONG step, LONG height, LONG yOffset) const {
    const LONG y = yOffset + StaffStepToY(step);
    CRect r(x0, y, x1, y + height);
    r.NormalizeRect();
    r.InflateRect(8, 8);
    return r;
}

void CScrivelDC::DrawSlur(const std::array<CPoint, 4>& bezier, const DWORD* state) {
    if (!CanDraw(state)) return;
    FillPathLogical(SlurPath(bezier), state);
}

namespace {
// The slur's area as a region of device pixels.
QRegion SlurRegion(const CScrivelDC& dc, const std::array<CPoint, 4>& bezier) {
    // 64 logical units make one staff space, and each axis has its own scale. The transform is
    // applied before the curve is flattened, so the polygon is as fine as the device needs.
    const QTransform toDevice = QTransform::fromScale(dc.Metrics().staffSpaceX / 64.0, dc.Metrics().staffSpace / 64.0);
    const QPolygonF polygon = SlurPath(bezier).toFillPolygon(toDevice);
    return QRegion(polygon.toPolygon(), Qt::WindingFill);
}
}  // namespace

// Tests in device pixels, so the tolerance feels the same at every zoom. It widens the rectangles
// of the region; a slur that covers no pixel has none and is not hit.
bool CScrivelDC::SlurHitTest(const std::array<CPoint, 4>& bezier, CPoint point) const {
    const QPoint p(LogToDevX(point.x), LogToDevY(point.y));
    for (const QRect& r : SlurRegion(*this, bezier))
        if (r.adjusted(-kHitTolerance, -kHitTolerance, kHitTolerance, kHitTolerance).contains(p)) return true;
    return false;
}

std::vector<CRect> CScrivelDC::GetSlurRegionRects(const std::array<CPoint, 4>& bezier) const {
    std::vector<CRect> rects;
    for (const QRect& r : SlurRegion(*this, bezier)) rects.push_back(DeviceToLogical(RectFromQRect(r)));
    return rects;
}

std::vector<CRect> CScrivelDC::GetLineBoxes(CPoint start, CPoint end, LONG minimumSize) {
    const LONG d = std::max<LONG>(1, minimumSize);
    const LONG dx = end.x - start.x, dy = end.y - start.y;
    // At least one box, also for a line without length, and at most 25. From (0, 0) to (100, 0)
    // with a minimum of 10 this gives 11 boxes, each 20 wide, starting at -5, 4, 13 and so on up
    // to 85, so neighbours overlap.
    const LONG count = std::min<LONG>(24, std::max(std::abs(dx), std::abs(dy)) / d) + 1;
    const LONG bx = std::max(d, dx / count), by = std::max(d, dy / count);
    std::vector<CRect> boxes;
    boxes.reserve(size_t(count));
    for (LONG i = 0; i < count; ++i) {
        const LONG left = start.x + i * dx / count - bx / 2;
        const LONG top = start.y + i * dy / count - by / 2;
        boxes.emplace_back(left, top, left + 2 * bx, top + 2 * by);
    }
    return boxes;
}

// ---- trills ----

namespace {
// The trill's pieces: its glyph, the accidental's place and the wave's start.
struct CTrillLayout {
    CRect glyph;
    CRect accidental;  // empty without one
    // 0 means no accidental; DrawTrill tests this instead of the rectangle.
    BYTE accidentalGlyph = 0;
    LONG accidentalX = 0;
    LONG accidentalBaseline = 0;
    LONG waveStart = 0;
    LONG centre = 0;  // the wave's centre line
};
}  // namespace

// Drawing, bounds and wave points all take their positions from here, so they agree. The
// accidental is measured with the cue metrics and must be drawn in the cue font.
static CTrillLayout LayOutTrill(CScrivelDC& dc, LONG x, LONG y, LONG accidental, bool extension, bool noGlyph) {
    CTrillLayout l;
    const CMusicMetrics& m = dc.Metrics();
    const CCueMetrics& cue = dc.CueMetrics();
    const CRect& tb = m.boxes[kTrill];
    l.glyph = noGlyph ? CRect() : dc.GetGlyphCellRect(x, y, kTrill);
    const LONG glyphWidth = noGlyph ? 0 : tb.Width();
    // Taken from the sign's box even when the sign is left out, so the wave keeps its height above
    // y.
    l.centre = y - tb.Height() / 2;
    l.waveStart = x + glyphWidth + m.noteheadWidthLogical / 3;
    if (accidental != kAccNone && accidental > 0) {
        l.accidentalGlyph = BYTE(GetAccidentalGlyph(accidental));
        const CRect& ab = cue.boxes[l.accidentalGlyph];
        // With a wave, the accidental stands between sign and wave and pushes the wave on. At x =
        // 0, with a sign 60 wide, a notehead 30 wide and an accidental 20 wide, the accidental
        // covers 70 to 90 and the wave starts at 100.
        if (extension) {
            l.accidentalX = l.waveStart - ab.left;
            l.accidentalBaseline = y;
            l.waveStart += ab.Width() + m.noteheadWidthLogical / 3;
        } else {
            // Centred over the trill sign, its bottom 80 above y; the sign of
            // "Sonoret" is taller than that, so never less than 16 above it.
            const LONG signTop = y + tb.top - m.ascentLogical;
            // A smaller y is higher, so the minimum picks the higher place: with y = 0, a sign top
            // of -50 gives -80, and one of -70 gives -86.
            const LONG bottom = std::min<LONG>(y - 80, signTop - 16);
            l.accidentalX = x + tb.left + tb.Width() / 2 - ab.left - ab.Width() / 2;
            // Glyph boxes are measured from the cell's top, which is one ascent above the
            // baseline; this finds the baseline that puts the box's lower edge at bottom.
            l.accidentalBaseline = bottom - (ab.bottom - cue.ascentLogical);
        }
        l.accidental = CRect(l.accidentalX + ab.left, l.accidentalBaseline + ab.top - cue.ascentLogical,
                             l.accidentalX + ab.right, l.accidentalBaseline + ab.bottom - cue.ascentLogical);
    }
    return l;
}

namespace {
// The horizontal wave from (x, centre) over a length in logical units.
std::vector<QPointF> HorizontalWave(double x, double centre, double length) {
    const double L = length / kHorizontalScale;
    // As many whole periods as fit, at least one; the stretch takes up the rest. Length 200 is
    // about 1538 template units: 3 periods need 1472, so the stretch is about 1.045. Length 52 is
    // only 400 units, so the single period's 800 are squeezed by 0.5.
    const int n = std::max(1, int((L - kHorizontalTurn - kHorizontalLeadIn) / kHorizontalPeriod));
    const double stretch = L / double(kHorizontalPeriod * n + kHorizontalTurn + kHorizontalLeadIn);
    std::vector<QPointF> points;
    double tx = 0;
    for (const CWaveStep& s : WaveSteps(kHorizontalWave, n, &kHorizontalWave[9], 12)) {
        tx += s.dx * stretch;
        points.emplace_back(x + tx * kHorizontalScale, centre + s.point->y * kHorizontalScale);
    }
    return points;
}
}  // namespace

std::vector<QPointF> CScrivelDC::TrillWavePoints(LONG x, LONG y, LONG accidental, LONG endX, bool noGlyph) {
    // Laid out as with an extension, so an accidental shifts the start. An endX left of that start
    // gives a wave of length 1.
    const CTrillLayout l = LayOutTrill(*this, x, y, accidental, true, noGlyph);
    return HorizontalWave(l.waveStart, l.centre, std::max<double>(1, endX - l.waveStart));
}

void CScrivelDC::DrawTrill(LONG x, LONG y, LONG accidental, LONG endX, bool extension, bool noGlyph,
                           const DWORD* state) {
    if (!CanDraw(state)) return;
    const CTrillLayout l = LayOutTrill(*this, x, y, accidental, extension, noGlyph);
    if (!noGlyph) DrawGlyph(x, y, kTrill, state);
    if (l.accidentalGlyph) {
        // Switches back only if the context was not at the cue size before, so a trill drawn
        // inside a cue passage leaves that size selected.
        const bool wasCue = SelectCueFont(true);
        DrawGlyph(l.accidentalX, l.accidentalBaseline, l.accidentalGlyph, state);
        if (!wasCue) SelectNormalFont();
    }
    if (extension) FillPathLogical(BezierPath(TrillWavePoints(x, y, accidental, endX, noGlyph)), state);
}

CRect CScrivelDC::GetTrillWaveRect(LONG x, LONG y, LONG accidental, LONG endX, bool noGlyph) {
    const CTrillLayout l = LayOutTrill(*this, x, y, accidental, true, noGlyph);
    // -116 and 72 are the template's extreme y values. Rounded outwards, -15.08 and 9.36 become 16
    // units above and 10 below the centre line.
    const LONG top = l.centre + LONG(std::floor(-116 * kHorizontalScale));
    const LONG bottom = l.centre + LONG(std::ceil(72 * kHorizontalScale));
    return CRect(l.waveStart, top, std::max(endX, l.waveStart + 1), bottom);
}

CRect CScrivelDC::GetTrillBounds(LONG x, LONG y, LONG accidental, LONG endX, bool extension, bool noGlyph) {
    const CTrillLayout l = LayOutTrill(*this, x, y, accidental, extension, noGlyph);
    // Parts that are not drawn are null rectangles and drop out of the union.
    CRect r = UnionBounds(l.glyph, l.accidental);
    if (extension) r = UnionBounds(r, GetTrillWaveRect(x, y, accidental, endX, noGlyph));
    return r;
}

LONG CScrivelDC::GetTrillLeadWidth(LONG accidental, bool extension, bool noGlyph) {
    LONG w = noGlyph ? 0 : m_m.boxes[kTrill].Width();
    if (extension) {
        // Room for a wave of one unstretched period, 800 * 0.13 = 104 units, and the gap before
        // it. Without an extension the accidental sits above the sign and adds no width.
        w += LONG(kHorizontalWave[15].x * kHorizontalScale) + m_m.noteheadWidthLogical / 3;
        if (accidental != kAccNone && accidental > 0) w += CueMetrics().boxes[GetAccidentalGlyph(accidental)].Width();
    }
    return w;
}

// ---- waves at an angle, arpeggios ----

std::vector<QPointF> CScrivelDC::WaveLinePoints(CPoint start, CPoint end) const {
    // Logical units are square on every device: the angle needs no aspect.
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double angle = std::atan2(dy, dx);
    // Built level from the start point, then turned about it: for a line straight down, a point 10
    // to the right of the start ends up 10 below it. Equal end points give angle 0 and length 1.
    std::vector<QPointF> points = HorizontalWave(start.x, start.y, std::max(1.0, std::hypot(dx, dy)));
    const double c = std::cos(angle), s = std::sin(angle);
    for (QPointF& p : points) {
        const double px = p.x() - start.x, py = p.y() - start.y;
        p = QPointF(start.x + px * c - py * s, start.y + px * s + py * c);
    }
    // Summing the advances leaves small rounding errors; both ends are set to the start so that
    // the outline closes exactly.
    points.front() = QPointF(start.x, start.y);
    points.back() = QPointF(start.x, start.y);
    return points;
}

void CScrivelDC::DrawWaveLine(CPoint start, CPoint end, const DWORD* state) {
    if (!CanDraw(state)) return;
    FillPathLogical(BezierPath(WaveLinePoints(start, end)), state);
}

void CScrivelDC::DrawStyledLine(CPoint from, CPoint to, LONG width, ELineStyle style, const DWORD* state) {
    if (!CanDraw(state)) return;
    UseMapping(EMapping::Scaled);
    // As with the platform's pens, a line never gets thinner than one pixel.
    const bool cosmetic = LogToDevX(width) < 1;
    // A pen of width 0 is cosmetic in Qt: one device pixel wide whatever the transform.
    QPen pen(ColorrefToQColor(GetDrawColor(state)), cosmetic ? 0.0 : double(width));
    if (style == ELineStyle::Dotted) pen.setStyle(Qt::DotLine);
    if (style == ELineStyle::Dashed) pen.setStyle(Qt::DashLine);
    // Qt's default square cap would lengthen the line by half its width at each end.
    pen.setCapStyle(Qt::FlatCap);
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setPen(pen);
    m_painter->drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
    m_painter->restore();
}

void CScrivelDC::SetClipX(LONG left, LONG right) {
    if (!m_painter) return;
    UseMapping(EMapping::Scaled);
    // Saved so that a clip the page already has comes back with ClearClip.
    m_painter->save();
    // Logical coordinates; the huge height leaves only x restricted. Each call needs its
    // ClearClip, which also takes back other painter settings, such as pen and font, made in
    // between.
    m_painter->setClipRect(QRectF(double(left), -1.0e6, double(right - left), 2.0e6), Qt::IntersectClip);
}

void CScrivelDC::ClearClip() {
    if (!m_painter) return;
    // What was held back inside the clip is drawn inside it.
    DrawHeldBackOutput();
    m_painter->restore();
}

std::vector<QPointF> CScrivelDC::ArpeggioPoints(LONG x, LONG y, LONG length, bool arrow) const {
    // In template units. Length 200 gives C = 800, and (800 + 117 - 188 - 137) / 235 = 2.52, so n
    // = 2. Without the arrow, two periods reach down 809 units, and the stretch becomes 800 / 809.
    const double C = std::max<LONG>(1, length) / kVerticalScale;
    // Rounded to the nearest whole period.
    const int n = std::max(1, int((C + kVerticalPeriod / 2 - kVerticalTurn - kVerticalLeadIn) / kVerticalPeriod));
    const std::vector<CWaveStep> steps = arrow ? WaveSteps(kVerticalWave, n, kArrowHead, 27)
                                               : WaveSteps(kVerticalWave, n, &kVerticalWave[9], 12);
    std::vector<QPointF> points;
    points.reserve(steps.size());
    double ty = 0, lowest = 0;
    for (const CWaveStep& s : steps) {
        ty += s.dy;
        // The lowest point lies within the turn, not at the end of the list, so it has to be
        // tracked along the way.
        lowest = std::max(lowest, ty);
        points.emplace_back(x + (s.point->x - kVerticalLeft) * kVerticalScale, ty);
    }
    // Stretched so that the wave ends exactly at y + length.
    const double stretch = lowest > 0 ? C / lowest : 1.0;
    // Until here y was in template units from 0; the lowest point times the stretch is C, and C *
    // kVerticalScale is the length again.
    for (QPointF& p : points) p.setY(y + p.y() * stretch * kVerticalScale);
    return points;
}

void CScrivelDC::DrawArpeggio(LONG x, LONG y, LONG length, bool arrow, const DWORD* state) {
    if (!CanDraw(state)) return;
    FillPathLogical(BezierPath(ArpeggioPoints(x, y, length, arrow)), state);
}

// ---- text along a line ----

void CScrivelDC::DrawTextAlongLine(CPoint start, CPoint end, std::string_view text, const CFontDescription& font,
                                   bool transparent, const DWORD* state) {
    if (!CanDraw(state) || text.empty()) return;
    // 64 is full size, and printing ignores the screen zoom. The text is set at about 8/10 of it:
    // 64 * 8 / 10 = 51.
    const LONG zoom = (m_printing ? 64 : m_zoom) * 8 / 10;
    QFont f(QString::fromStdString(font.m_face));
    // The size is in tenths of a point, 720 to the inch: size 120 at 96 dpi is 16 pixels, times 51
    // / 64 is 12.75, cut to 12.
    const double pixels = double(font.m_size) * m_resolutionY / 720.0 * zoom / 64.0;
    f.setPixelSize(std::max(1, int(pixels)));
    if (font.m_weight > 0) f.setWeight(QFont::Weight(std::clamp<LONG>(font.m_weight, 1, 1000)));
    f.setItalic(font.m_italic != 0);
    // Filled as unhinted outlines: hinting means nothing on a slanted baseline,
    // and rotated glyph images differ between FreeType builds.
    f.setHintingPreference(QFont::PreferNoHinting);
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QFontMetrics fm(f);
    // Length and angle come from device pixels because the text is drawn unscaled; font metrics
    // and line must share a unit.
    const double dx = LogToDevX(end.x) - LogToDevX(start.x), dy = LogToDevY(end.y) - LogToDevY(start.y);
    const double length = std::hypot(dx, dy);
    const double angle = std::atan2(dy, dx);
    UseMapping(EMapping::Text);
    m_painter->save();
    m_painter->translate(LogToDevX(start.x), LogToDevY(start.y));
    m_painter->rotate(angle * 180.0 / M_PI);
    m_painter->setFont(f);
    // Centres the text on the line. Text longer than the line makes this negative and sticks out
    // equally at both ends.
    const double along = (length - fm.horizontalAdvance(s)) / 2;
    // One text height off the line, on its upper side.
    const QRectF cell(along, -fm.height(), fm.horizontalAdvance(s), fm.height());
    if (!transparent) m_painter->fillRect(cell, Qt::white);
    QPainterPath path;
    path.addText(QPointF(along, -fm.height() + fm.ascent()), f, s);
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->fillPath(path, ColorrefToQColor(GetDrawColor(state)));
    m_painter->restore();
}

}  // namespace KE
