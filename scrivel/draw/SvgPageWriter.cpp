/*
 * Turns QPainter calls into the text of one SVG page. The paint device hands out an engine that
 * copies pen, brush, opacity, transform and clip as they change and writes shapes in device
 * pixels. Shapes gather in a batch, which goes to the body when kind or style changes and before
 * an image, a text or a new clip, so painting order is kept. Glyph outlines go once into the
 * definitions and are placed by reference. Definitions and body are joined into the readable
 * document only when painting ends.
 */
#include "scrivel/draw/SvgPageWriter.h"

#include "platform/core/TextCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace KE {

namespace {

// Page coordinates are device pixels of a printer's resolution: a tenth of
// one is far below what any viewer shows.
void AppendInt(std::string& out, long long v) {
    // The longest value, sign included, takes 20 characters. to_chars adds no terminator, so the
    // returned pointer marks the end.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    out.append(buffer, end);
}

// The rounding that coordinates share: 12.34 gives 123. Code that must agree with the written
// text, such as the glyph hash, rounds through here too. Infinities and NaN give 0, and the clamp
// keeps the product within 1e13, which fits long long.
long long Tenths(double v) {
    if (!std::isfinite(v)) return 0;
    return std::llround(std::clamp(v, -1e12, 1e12) * 10);
}

// Works on whole tenths, so no trailing or negative zero appears: -12.34 becomes -123 and is
// written -12.3, 5.02 is written 5, and -0.04 is written 0 without a sign.
void AppendNumber(std::string& out, double v) {
    long long t = Tenths(v);
    if (t < 0) {
        out += '-';
        t = -t;
    }
    AppendInt(out, t / 10);
    if (t % 10) {
        out += '.';
        out += char('0' + t % 10);
    }
}

// A number that follows another: a minus sign separates it on its own.
void AppendNext(std::string& out, double v) {
    // The sign is tested after rounding, as AppendNumber writes it. For -0.04 after a 3 this gives
    // "3 0"; testing the raw value would leave out the space and give 30.
    if (Tenths(v) >= 0) out += ' ';
    AppendNumber(out, v);
}

void AppendPoint(std::string& out, char command, QPointF p) {
    out += command;
    AppendNumber(out, p.x());
    AppendNext(out, p.y());
}

void AppendAttribute(std::string& out, const char* name, double v) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendNumber(out, v);
    out += '"';
}

// Alpha is left to AppendPaint. 255, 0, 0 is ff 00 00 in hex and shortens to #f00, while 18, 52,
// 86 needs #123456.
void AppendColor(std::string& out, const QColor& color) {
    static const char digits[] = "0123456789abcdef";
    const int rgb[3] = {color.red(), color.green(), color.blue()};
    out += '#';
    // #rgb where each channel's two digits are the same.
    const bool shortForm = std::all_of(rgb, rgb + 3, [](int c) { return c >> 4 == (c & 15); });
    for (int c : rgb) {
        if (!shortForm) out += digits[c >> 4];
        out += digits[c & 15];
    }
}

// Text from the song (titles, lyrics: outside input) as XML character data:
// markup characters escaped, and what XML 1.0 cannot hold at all (control
// characters, unpaired surrogates, U+FFFE and U+FFFF) left out.
void AppendEscaped(std::string& out, const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        // The ++i consumes the second half of a pair, so the loop does not meet it alone. A high
        // half with no low one after it, also at the end of the text, is dropped.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                TextCodec::AppendUtf8(out, QChar::surrogateToUcs4(char16_t(c), text[++i].unicode()));
            }
            continue;
        }
        if (QChar::isLowSurrogate(c)) continue;
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) continue;
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            TextCodec::AppendUtf8(out, c);
        }
    }
}

// Short ids: a letter, then letters and digits.
std::string GlyphId(int n) {
    // The first character is taken in base 52, as an XML id may not start with a digit, the rest
    // in base 62. 0 gives a, 51 gives Z and 52 gives ab: 52 % 52 picks a, and the remaining 1
    // picks b.
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string id(1, chars[n % 52]);
    for (n /= 52; n > 0; n /= 62) id += chars[n % 62];
    return id;
}

// Qt's default pen draws one device pixel whatever the transform.
bool IsHairline(const QPen& pen) { return pen.isCosmetic() || pen.widthF() == 0; }

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 29);
}

}  // namespace

// Drawing methods get their attributes from Style, open or continue a batch through StartBatch and
// append coordinates already mapped by the transform. Code that writes straight to the body must
// call FlushBatch first, or shapes drawn earlier would land after it and be painted on top.
class CSvgPaintEngine final : public QPaintEngine {
public:
    // Perspective has to stay out of the claimed features: the six values that AppendTransform
    // writes cannot express it.
    CSvgPaintEngine(QSize pixels, int dpi)
        : QPaintEngine(QPaintEngine::AllFeatures & ~(QPaintEngine::PatternBrush | QPaintEngine::PerspectiveTransform |
                                                     QPaintEngine::ConicalGradientFill | QPaintEngine::PorterDuff)),
          m_pixels(pixels),
          m_dpi(dpi) {}

    const std::string& Document() const { return m_document; }

    // One device can write several documents in turn. The glyph ids must be cleared together with
    // the definitions, or a glyph known from an earlier document would be referenced without being
    // defined. m_clip needs no reset, as it is compared only while m_clipOn is set.
    bool begin(QPaintDevice*) override {
        m_document.clear();
        m_defs.clear();
        m_body.clear();
        m_batch.clear();
        m_batchKind = EBatch::None;
        m_glyphIds.clear();
        m_clipOn = false;
        m_clipCount = 0;
        m_styleValid = false;
        setActive(true);
        return true;
    }

    bool end() override {
        // The last batch belongs inside the open clip group, so it is flushed before that group is
        // closed.
        FlushBatch();
        if (m_clipOn) m_body += "</g>\n";
        m_clipOn = false;
        std::string& d = m_document;
        d.reserve(m_defs.size() + m_body.size() + 400);
        d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
        const auto millimetres = [&](const char* name, int pixels) {
            char buffer[32];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, pixels * 25.4 / std::max(1, m_dpi),
                                           std::chars_format::fixed, 2)
                                 .ptr;
            // Drops zeros after the point, then the point itself: 210.00 becomes 210 and 12.50
            // becomes 12.5. With two fixed decimals the point is always there, and it stops the
            // loop before zeros of the whole part.
            std::string_view v(buffer, size_t(end - buffer));
            while (v.back() == '0') v.remove_suffix(1);
            if (v.back() == '.') v.remove_suffix(1);
            d += ' ';
            d += name;
            d += "=\"";
            d += v;
            d += "mm\"";
        };
        millimetres("width", m_pixels.width());
        millimetres("height", m_pixels.height());
        d += " viewBox=\"0 0 ";
        AppendInt(d, m_pixels.width());
        d += ' ';
        AppendInt(d, m_pixels.height());
        d += "\">\n";
        if (!m_defs.empty()) {
            d += "<defs>\n";
            d += m_defs;
            d += "</defs>\n";
        }
        d += m_body;
        d += "</svg>\n";
        m_defs.clear();
        m_body.clear();
        m_body.shrink_to_fit();
        m_defs.shrink_to_fit();
        setActive(false);
        return true;
    }

    Type type() const override { return QPaintEngine::SVG; }

    // The open batch is not flushed for a new pen, brush or transform: its coordinates are already
    // mapped and its style is already text. The transform invalidates the cached styles too,
    // because pen widths are multiplied by its scale.
    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags flags = state.state();
        if (flags & DirtyTransform) m_transform = state.transform();
        if (flags & DirtyPen) m_pen = state.pen();
        if (flags & DirtyBrush) m_brush = state.brush();
        if (flags & DirtyOpacity) m_opacity = state.opacity();
        if (flags & (DirtyTransform | DirtyPen | DirtyBrush | DirtyOpacity)) m_styleValid = false;
        // Has to follow the copy of the transform above, since UpdateClip maps the clip path with
        // m_transform.
        if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) UpdateClip();
    }

    using QPaintEngine::drawLines;
    using QPaintEngine::drawPolygon;
    using QPaintEngine::drawRects;

    void drawPath(const QPainterPath& path) override {
        if (path.isEmpty()) return;
        if (m_glyphs) {
            DrawGlyphOutlines(path);
            return;
        }
        const bool fill = Fills(), stroke = Strokes();
        if (!fill && !stroke) return;
        // Shapes of one colour filled in one path fill their union; a shape
        // of several parts filled by parity keeps a path of its own.
        bool evenOdd = false;
        if (fill && path.fillRule() == Qt::OddEvenFill)
            for (int i = 1; i < path.elementCount() && !evenOdd; ++i) evenOdd = path.elementAt(i).isMoveTo();
        StartBatch(EBatch::Path, Style(fill, stroke, evenOdd));
        AppendPath(m_batch, path);
        // No other shape may join an even-odd path: where the two overlapped, parity would turn
        // the overlap into a hole.
        if (evenOdd) FlushBatch();
    }

    // The points after the first share one L, which SVG repeats for further pairs: (0,0), (10,0),
    // (10,5) closed give M0 0L10 0 10 5z. Parity matters only above four points: a star drawn
    // through five points winds twice round its centre, which parity leaves empty and winding
    // fills.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (count < 2) return;
        const bool fill = mode != PolylineMode && Fills(), stroke = Strokes();
        if (!fill && !stroke) return;
        // One outline of a few points filled by parity is filled alike by winding.
        const bool evenOdd = fill && mode == OddEvenMode && count > 4;
        StartBatch(EBatch::Path, Style(fill, stroke, evenOdd));
        AppendPoint(m_batch, 'M', m_transform.map(points[0]));
        m_batch += 'L';
        for (int i = 1; i < count; ++i) {
            const QPointF p = m_transform.map(points[i]);
            if (i > 1)
                AppendNext(m_batch, p.x());
            else
                AppendNumber(m_batch, p.x());
            AppendNext(m_batch, p.y());
        }
        if (mode != PolylineMode) m_batch += 'z';
        if (evenOdd) FlushBatch();
    }

    void drawRects(const QRectF* rects, int count) override {
        const bool fill = Fills(), stroke = Strokes();
        if (!fill && !stroke) return;
        StartBatch(EBatch::Path, Style(fill, stroke, false));
        // Up to TxScale the transform only moves and scales, so a rectangle stays upright and the
        // short h and v commands can draw it. Otherwise the corners are mapped one by one.
        const bool axisAligned = m_transform.type() <= QTransform::TxScale;
        for (int i = 0; i < count; ++i) {
            const QRectF& r = rects[i];
            if (axisAligned) {
                // Edges rounded apart, so that rectangles that meet still meet.
                const QPointF a = m_transform.map(r.topLeft()), b = m_transform.map(r.bottomRight());
                // Lengths are differences of rounded edges. Edges at 0.04 and 10.26 become 0 and
                // 10.3, so h10.3 is written and a neighbour starting at 10.26 touches it. The
                // width 10.22 rounded by itself would end at 10.2 and leave a gap.
                const long long x0 = Tenths(a.x()), y0 = Tenths(a.y());
                AppendPoint(m_batch, 'M', a);
                m_batch += 'h';
                AppendNumber(m_batch, (Tenths(b.x()) - x0) / 10.0);
                m_batch += 'v';
                AppendNumber(m_batch, (Tenths(b.y()) - y0) / 10.0);
                m_batch += 'h';
                AppendNumber(m_batch, (x0 - Tenths(b.x())) / 10.0);
                m_batch += 'z';
            } else {
                const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
                AppendPoint(m_batch, 'M', m_transform.map(corners[0]));
                for (int k = 1; k < 4; ++k) AppendPoint(m_batch, 'L', m_transform.map(corners[k]));
                m_batch += 'z';
            }
        }
    }

    void drawLines(const QLineF* lines, int count) override {
        if (!Strokes()) return;
        StartBatch(EBatch::Path, Style(false, true, false));
        for (int i = 0; i < count; ++i) {
            AppendPoint(m_batch, 'M', m_transform.map(lines[i].p1()));
            AppendPoint(m_batch, 'L', m_transform.map(lines[i].p2()));
        }
    }

    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& source) override {
        drawImage(r, pixmap.toImage(), source, Qt::AutoColor);
    }

    // The image is encoded before anything is written, so one that is null or cannot be saved
    // leaves body and batch untouched.
    void drawImage(const QRectF& r, const QImage& image, const QRectF& source, Qt::ImageConversionFlags) override {
        const QImage part = source == QRectF(image.rect()) ? image : image.copy(source.toAlignedRect());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (part.isNull() || !part.save(&buffer, "PNG")) return;
        FlushBatch();
        m_body += "<image";
        // An upright image is placed by its mapped rectangle; a rotated or sheared one keeps its
        // own coordinates and carries the matrix.
        if (m_transform.type() <= QTransform::TxScale) {
            const QRectF mapped = m_transform.mapRect(r);
            AppendAttribute(m_body, "x", mapped.x());
            AppendAttribute(m_body, "y", mapped.y());
            AppendAttribute(m_body, "width", mapped.width());
            AppendAttribute(m_body, "height", mapped.height());
        } else {
            AppendTransform(m_body);
            AppendAttribute(m_body, "x", r.x());
            AppendAttribute(m_body, "y", r.y());
            AppendAttribute(m_body, "width", r.width());
            AppendAttribute(m_body, "height", r.height());
        }
        // Without preserveAspectRatio="none" SVG would keep the image's proportions and leave
        // margins in a target of another shape.
        m_body += " preserveAspectRatio=\"none\" href=\"data:image/png;base64,";
        m_body += png.toBase64().toStdString();
        m_body += "\"/>\n";
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        // Qt's own fallback hands the item's outlines to drawPath, glyph
        // after glyph in one path; the text (empty for glyph runs) is only
        // here.
        m_glyphs = true;
        // The flag holds for this call alone, so that paths drawn afterwards are treated as plain
        // shapes again.
        QPaintEngine::drawTextItem(p, item);
        m_glyphs = false;
        const QString text = item.text();
        if (!text.trimmed().isEmpty()) AppendText(p, item, text);
    }

private:
    enum class EBatch { None, Path, Use };

    // One outline as the element range [begin, end), never empty. The box covers control points
    // too, so it can be larger than the curve itself.
    struct CContour {
        int begin = 0;
        int end = 0;
        QRectF box;
    };

    // Whether the point lies inside the contour's points taken as a polygon
    // (its curves' control points stand in for the curves).
    static bool Inside(const QPainterPath& path, const CContour& c, QPointF p) {
        // Counts the edges that a ray from p towards larger x crosses; an odd count means inside.
        // Starting at the last point brings in the closing edge.
        bool inside = false;
        QPointF a(path.elementAt(c.end - 1).x, path.elementAt(c.end - 1).y);
        for (int i = c.begin; i < c.end; ++i) {
            const QPointF b(path.elementAt(i).x, path.elementAt(i).y);
            // One end must lie beyond p's height and the other not. A corner level with p is thus
            // not counted twice where the outline passes through, and horizontal edges, which
            // would divide by zero, are skipped.
            if ((a.y() > p.y()) != (b.y() > p.y()) &&
                p.x() < a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
                inside = !inside;
            a = b;
        }
        return inside;
    }

    bool Fills() const { return m_brush.style() != Qt::NoBrush && m_opacity > 0; }
    bool Strokes() const { return m_pen.style() != Qt::NoPen && m_opacity > 0; }

    // The transform's scale, for pen widths.
    double Scale() const { return std::sqrt(std::abs(m_transform.determinant())); }

    // SVG fills with black by default, so a black fill needs no colour, but it strokes nothing by
    // default, so Style passes true for strokes. Opacity is judged apart: a solid black brush at
    // painter opacity 0.5 gives just fill-opacity="0.500".
    void AppendPaint(std::string& out, const char* name, const QColor& color, bool always) {
        const double alpha = color.alphaF() * m_opacity;
        if (always || color.rgb() != QColor(Qt::black).rgb()) {
            out += ' ';
            out += name;
            out += "=\"";
            AppendColor(out, color);
            out += '"';
        }
        if (alpha < 1) {
            out += ' ';
            out += name;
            out += "-opacity=\"";
            char buffer[16];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, alpha, std::chars_format::fixed, 3).ptr;
            out.append(buffer, end);
            out += '"';
        }
    }

    // The attributes of a shape in the current pen and brush; black fills,
    // the most of a page, carry none.
    const std::string& Style(bool fill, bool stroke, bool evenOdd) {
        // The three flags form an index from 0 to 7 into m_styles: fill with even-odd is 1 + 4 =
        // 5. Slots are filled on demand, and the first call after a change of state empties them
        // all.
        const int key = int(fill) | int(stroke) << 1 | int(evenOdd) << 2;
        if (!m_styleValid) {
            for (auto& s : m_styles) s.reset();
            m_styleValid = true;
        }
        std::optional<std::string>& cached = m_styles[size_t(key)];
        if (cached) return *cached;
        std::string s;
        if (fill)
            AppendPaint(s, "fill", m_brush.color(), false);
        else
            s += " fill=\"none\"";
        if (evenOdd) s += " fill-rule=\"evenodd\"";
        if (stroke) {
            AppendPaint(s, "stroke", m_pen.color(), true);
            const bool hairline = IsHairline(m_pen);
            // Coordinates are written already mapped, so the width must be scaled here: a pen of
            // 0.5 under a scale of 4 gives 2. A width of 1 is SVG's default and is left out.
            const double width = hairline ? 1.0 : m_pen.widthF() * Scale();
            if (width != 1) AppendAttribute(s, "stroke-width", width);
            if (hairline) s += " vector-effect=\"non-scaling-stroke\"";
            // Flat caps, miter joins and a miter limit of 4 are SVG's defaults and get no
            // attribute.
            if (m_pen.capStyle() == Qt::SquareCap) s += " stroke-linecap=\"square\"";
            if (m_pen.capStyle() == Qt::RoundCap) s += " stroke-linecap=\"round\"";
            if (m_pen.joinStyle() == Qt::BevelJoin) s += " stroke-linejoin=\"bevel\"";
            if (m_pen.joinStyle() == Qt::RoundJoin) s += " stroke-linejoin=\"round\"";
            if ((m_pen.joinStyle() == Qt::MiterJoin || m_pen.joinStyle() == Qt::SvgMiterJoin) &&
                m_pen.miterLimit() != 4)
                AppendAttribute(s, "stroke-miterlimit", m_pen.miterLimit());
            if (m_pen.style() != Qt::SolidLine && m_pen.style() != Qt::NoPen) {
                // Qt counts dashes in pen widths.
                const double unit = hairline ? 1.0 : width;
                s += " stroke-dasharray=\"";
                bool first = true;
                for (qreal dash : m_pen.dashPattern()) {
                    if (!first) s += ',';
                    // A pattern of 4, 2 with a width of 3 is written 12,6.
                    AppendNumber(s, dash * unit);
                    first = false;
                }
                s += '"';
                if (m_pen.dashOffset() != 0) AppendAttribute(s, "stroke-dashoffset", m_pen.dashOffset() * unit);
            }
        }
        cached = std::move(s);
        return *cached;
    }

    // Compares the finished attribute text, so a change of pen or brush that leaves the text alike
    // does not split the batch. The style is copied because the caller's reference points into the
    // cache, which a later change of state empties.
    void StartBatch(EBatch kind, const std::string& style) {
        if (kind == m_batchKind && style == m_batchStyle) return;
        FlushBatch();
        m_batchKind = kind;
        m_batchStyle = style;
    }

    // Leaves no batch open, even when there was nothing to write. A path carries the style itself;
    // uses take it from a group around them, which is left out when the style is empty, as for
    // opaque black.
    void FlushBatch() {
        if (!m_batch.empty()) {
            if (m_batchKind == EBatch::Path) {
                m_body += "<path";
                m_body += m_batchStyle;
                m_body += " d=\"";
                m_body += m_batch;
                m_body += "\"/>\n";
            } else if (m_batchStyle.empty()) {
                m_body += m_batch;
            } else {
                m_body += "<g";
                m_body += m_batchStyle;
                m_body += ">\n";
                m_body += m_batch;
                m_body += "</g>\n";
            }
            m_batch.clear();
        }
        m_batchKind = EBatch::None;
    }

    // The path's elements mapped through `t`, less `origin` first.
    static void AppendElements(std::string& out, const QPainterPath& path, int begin, int end, const QTransform& t,
                               QPointF origin = {}) {
        QPointF start;
        for (int i = begin; i < end; ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            const QPointF p = t.map(QPointF(e.x, e.y) - origin);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                // Kept unmapped, so the test for a closing line compares the path's own values.
                // Writing z there gives a stroked outline a join at its start, where a plain line
                // would leave two caps.
                start = QPointF(e.x, e.y);
                AppendPoint(out, 'M', p);
                break;
            case QPainterPath::LineToElement:
                // A line back to the start closes the outline.
                if (QPointF(e.x, e.y) == start && (i + 1 == end || path.elementAt(i + 1).isMoveTo()))
                    out += 'z';
                else
                    AppendPoint(out, 'L', p);
                break;
            case QPainterPath::CurveToElement:
                // A curve is three elements in a row: this one writes the letter and the first
                // control point, and the two data elements append their points without a letter.
                AppendPoint(out, 'C', p);
                break;
            case QPainterPath::CurveToDataElement:
                AppendNext(out, p.x());
                AppendNext(out, p.y());
                break;
            }
        }
    }

    void AppendPath(std::string& out, const QPainterPath& path) {
        AppendElements(out, path, 0, path.elementCount(), m_transform);
    }

    // Scale factors need more than the coordinates' tenth.
    void AppendTransform(std::string& out) const {
        const QTransform& t = m_transform;
        out += " transform=\"matrix(";
        // The order is that of SVG's matrix(a b c d e f). Seven significant digits keep a factor
        // such as 0.0123, which rounding to a tenth would turn into 0.
        const double values[6] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
        for (size_t i = 0; i < 6; ++i) {
            if (i) out += ' ';
            char buffer[32];
            const double v = std::isfinite(values[i]) ? values[i] : 0.0;
            out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 7).ptr);
        }
        out += ")\"";
    }

    // The outlines of a text item's glyphs, one after another: each glyph's
    // outlines once in the definitions, and a use of them where it stands.
    // Glyphs are told apart by their outlines: one that lies inside an
    // outline of a glyph just before (a hole, or an island in a hole), or
    // around the glyphs just before, belongs with them; any other starts a
    // glyph. A glyph cut apart would fill its holes; glyphs taken together
    // only repeat less often.
    void DrawGlyphOutlines(const QPainterPath& path) {
        if (!Fills()) return;
        std::vector<CContour>& contours = m_contours;
        contours.clear();
        const int n = path.elementCount();
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            // A contour reaches to the end of the path until the next move element cuts it off at
            // its own index.
            if (e.isMoveTo() || contours.empty()) {
                if (!contours.empty()) contours.back().end = i;
                contours.push_back({i, n, QRectF()});
            }
        }
        for (CContour& c : contours) {
            double minX = path.elementAt(c.begin).x, maxX = minX;
            double minY = path.elementAt(c.begin).y, maxY = minY;
            for (int i = c.begin + 1; i < c.end; ++i) {
                const QPainterPath::Element& e = path.elementAt(i);
                minX = std::min(minX, e.x);
                maxX = std::max(maxX, e.x);
                minY = std::min(minY, e.y);
                maxY = std::max(maxY, e.y);
            }
            c.box = QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
        }
        // Each glyph as its contours, the first the one around the others.
        std::vector<std::vector<int>>& glyphs = m_glyphContours;
        // Vectors from earlier calls stay in place so their memory is reused; glyphCount, not
        // glyphs.size(), says how many are valid.
        size_t glyphCount = 0;
        for (int k = 0; k < int(contours.size()); ++k) {
            const CContour& c = contours[size_t(k)];
            int owner = -1;
            const QPointF probe(path.elementAt(c.begin).x, path.elementAt(c.begin).y);
            // Looks back over at most eight glyphs, latest first, and tests only the first contour
            // of each. For an o whose outline comes first, contour 0 opens glyph 0, and contour 1,
            // the hole, is added to it.
            for (size_t g = glyphCount, tried = 0; g-- > 0 && owner < 0 && tried < 8; ++tried) {
                const CContour& outer = contours[size_t(glyphs[g].front())];
                if (outer.box.contains(c.box) && Inside(path, outer, probe)) owner = int(g);
            }
            if (owner >= 0) {
                glyphs[size_t(owner)].push_back(k);
                continue;
            }
            // Outlines just before that lie inside this one are its holes
            // (fonts give a glyph's outlines in any order).
            size_t inner = glyphCount;
            // A hole met first stands as a glyph of its own until its outline arrives: with hole 0
            // and outline 1, inner steps back from 1 to 0. The first glyph that is not inside ends
            // the run.
            while (inner > 0 && glyphCount - inner < 8) {
                const CContour& last = contours[size_t(glyphs[inner - 1].front())];
                const QPointF lastProbe(path.elementAt(last.begin).x, path.elementAt(last.begin).y);
                if (!c.box.contains(last.box) || !Inside(path, c, lastProbe)) break;
                --inner;
            }
            std::vector<int>& glyph = m_glyph;
            // k goes first, because both searches above take the front contour for the outer one.
            // The merged glyphs must be copied before the swap below, which reuses the first of
            // their slots.
            glyph.assign(1, k);
            for (size_t g = inner; g < glyphCount; ++g) glyph.insert(glyph.end(), glyphs[g].begin(), glyphs[g].end());
            glyphCount = inner;
            if (glyphs.size() <= glyphCount) glyphs.emplace_back();
            glyphs[glyphCount++].swap(glyph);
        }
        StartBatch(EBatch::Use, Style(true, false, false));
        // Definitions contain scale and rotation but not the offset, which each use supplies. The
        // same glyph at another size therefore gets a definition of its own.
        const QTransform linear(m_transform.m11(), m_transform.m12(), m_transform.m21(), m_transform.m22(), 0, 0);
        for (size_t g = 0; g < glyphCount; ++g) {
            const std::vector<int>& members = glyphs[g];
            // Subtracting the outer contour's first point gives a glyph the same coordinates
            // wherever it stands, so repeats hash alike.
            const QPainterPath::Element& first = path.elementAt(contours[size_t(members.front())].begin);
            const QPointF origin(first.x, first.y);
            // Outlines that are written alike are one: the key is what the
            // definition would hold.
            std::uint64_t hash = 0;
            for (int k : members) {
                const CContour& c = contours[size_t(k)];
                hash = Mix(hash, std::uint64_t(c.end - c.begin));
                for (int i = c.begin; i < c.end; ++i) {
                    const QPainterPath::Element& e = path.elementAt(i);
                    const QPointF p = linear.map(QPointF(e.x, e.y) - origin);
                    hash = Mix(hash, std::uint64_t(e.type));
                    hash = Mix(hash, std::uint64_t(Tenths(p.x())));
                    hash = Mix(hash, std::uint64_t(Tenths(p.y())));
                }
            }
            auto [found, added] = m_glyphIds.try_emplace(hash, std::string());
            if (added) {
                // The size already counts the new entry, so the first glyph gets number 0 and the
                // id a.
                found->second = GlyphId(int(m_glyphIds.size()) - 1);
                m_defs += "<path id=\"";
                m_defs += found->second;
                m_defs += "\" d=\"";
                for (int k : members)
                    AppendElements(m_defs, path, contours[size_t(k)].begin, contours[size_t(k)].end, linear, origin);
                m_defs += "\"/>\n";
            }
            const QPointF at = m_transform.map(origin);
            m_batch += "<use href=\"#";
            m_batch += found->second;
            m_batch += '"';
            AppendAttribute(m_batch, "x", at.x());
            AppendAttribute(m_batch, "y", at.y());
            m_batch += "/>\n";
        }
    }

    // The text itself, unpainted, where its glyphs stand.
    void AppendText(const QPointF& p, const QTextItem& item, const QString& text) {
        // The glyph uses still waiting in the batch have to precede their text.
        FlushBatch();
        const QFont font = item.font();
        // A font sized in points reports no positive pixel size and is converted: 12 points at 600
        // dpi are 100 pixels.
        const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * m_dpi / 72.0;
        m_body += "<text";
        if (m_transform.type() <= QTransform::TxScale) {
            const QPointF at = m_transform.map(p);
            AppendAttribute(m_body, "x", at.x());
            AppendAttribute(m_body, "y", at.y());
            AppendAttribute(m_body, "font-size", size * std::abs(m_transform.m22()));
        } else {
            AppendTransform(m_body);
            AppendAttribute(m_body, "x", p.x());
            AppendAttribute(m_body, "y", p.y());
            AppendAttribute(m_body, "font-size", size);
        }
        m_body += " fill=\"none\">";
        AppendEscaped(m_body, text);
        m_body += "</text>\n";
    }

    void UpdateClip() {
        QPainter* p = painter();
        const bool on = p && p->hasClipping();
        QPainterPath clip;
        // In device pixels the clip can be compared with the previous one even if the transform
        // has changed since, and it is written below without a transform.
        if (on) clip = m_transform.map(p->clipPath());
        if (on == m_clipOn && (!on || clip == m_clip)) return;
        // Earlier shapes go into the old group, that group is closed, and only then may a new one
        // open. Clip groups are therefore never nested.
        FlushBatch();
        if (m_clipOn) m_body += "</g>\n";
        m_clipOn = on;
        m_clip = clip;
        if (!on) return;
        // Glyph ids start with a letter, so the underscore keeps clip ids from colliding with
        // them.
        std::string id = "_";
        AppendInt(id, m_clipCount++);
        m_body += "<clipPath id=\"";
        m_body += id;
        m_body += "\"><path d=\"";
        AppendElements(m_body, clip, 0, clip.elementCount(), QTransform());
        m_body += "\"/></clipPath>\n<g clip-path=\"url(#";
        m_body += id;
        m_body += ")\">\n";
    }

    QSize m_pixels;
    int m_dpi;
    std::string m_document;
    std::string m_defs;
    std::string m_body;

    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    double m_opacity = 1;
    bool m_styleValid = false;
    std::optional<std::string> m_styles[8];

    // Shapes of one kind and style that follow each other, written as one.
    EBatch m_batchKind = EBatch::None;
    std::string m_batchStyle;
    std::string m_batch;

    bool m_glyphs = false;  // drawPath receives a text item's outlines
    std::unordered_map<std::uint64_t, std::string> m_glyphIds;
    // This and the two vectors below are working space of DrawGlyphOutlines, kept for their
    // memory; their contents mean nothing between calls.
    std::vector<CContour> m_contours;
    std::vector<std::vector<int>> m_glyphContours;
    std::vector<int> m_glyph;

    bool m_clipOn = false;
    QPainterPath m_clip;
    // Counts up through the whole document, so a clip that is set again still gets an id of its
    // own.
    int m_clipCount = 0;
};

// Size and dpi are raised to at least 1, so metric cannot divide by zero. The class declares the
// members in this order, so the engine receives the corrected values.
CSvgPageWriter::CSvgPageWriter(QSize pixels, int dpi)
    : m_pixels(pixels.expandedTo(QSize(1, 1))),
      m_dpi(std::max(1, dpi)),
      m_engine(std::make_unique<CSvgPaintEngine>(m_pixels, m_dpi)) {}

// Defined here because unique_ptr needs the complete engine type to destroy it, and the header
// only declares that type.
CSvgPageWriter::~CSvgPageWriter() = default;

QPaintEngine* CSvgPageWriter::paintEngine() const { return m_engine.get(); }

// Refers to the engine's own string, which the next painter begun on this device empties.
const std::string& CSvgPageWriter::Document() const { return m_engine->Document(); }

int CSvgPageWriter::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return m_pixels.width();
    case PdmHeight:
        return m_pixels.height();
    case PdmWidthMM:
        // 2480 pixels at 300 dpi are 209.97 mm, reported as 210.
        return int(std::lround(m_pixels.width() * 25.4 / m_dpi));
    case PdmHeightMM:
        return int(std::lround(m_pixels.height() * 25.4 / m_dpi));
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}

}  // namespace KE
