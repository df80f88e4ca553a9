// CScrivelDC: score texts in a song font with music glyphs written into them
// as escapes: a backslash and three decimal digits ("\071").
#include <algorithm>
#include <memory>

#include <QFontMetrics>

#include "scrivel/draw/GlyphClassTable.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/draw/ScrivelDC.h"

namespace KE {

namespace {

constexpr LONG kMultilineGlyphZoom = 48;

// The glyph code of the escape at `pos` (the backslash); false when its three
// characters run past the end of the text.
bool ReadEscape(std::string_view text, size_t pos, BYTE& code) {
    if (pos + 3 >= text.size()) return false;
    LONG value = 0;
    for (size_t i = pos + 1; i <= pos + 3; ++i) {
        if (text[i] < '0' || text[i] > '9') break;
        value = value * 10 + (text[i] - '0');
    }
    code = BYTE(value & 0xFF);  // only the low byte names a glyph
    return true;
}

// Lines cut at CR, LF, CR LF or LF CR.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

void CScrivelDC::DrawSymbolLine(std::string_view text, LONG x, LONG y, LONG songFontIndex, LONG glyphFontSize,
                                LONG glyphZoom, const DWORD* state, CRect* measured) {
    if (glyphZoom == 0) glyphZoom = kMultilineGlyphZoom;
    const EDrawMode previousMode = SelectSongFont(songFontIndex);
    const QFontMetrics fm(m_songFont);
    const LONG ascent = m_songAscent, descent = m_songDescent;

    // The glyphs come from this context's font, or from one of the glyph size
    // on the same device for the length of the call; that one is made at the
    // first glyph, as its size may have to be measured first and most texts
    // hold no glyph.
    std::unique_ptr<CScrivelDC> temporary;
    CScrivelDC* glyphs = nullptr;
    const auto glyphContext = [&]() -> CScrivelDC& {
        if (glyphs) return *glyphs;
        glyphs = this;
        if (glyphFontSize != m_fontSize || glyphZoom != 64) {
            COptions o;
            o.fontSize = glyphFontSize;
            o.zoom = LONG(std::int64_t(glyphZoom) * m_zoom / 64);
            temporary = m_painter ? std::make_unique<CScrivelDC>(m_painter, o)
                                  : std::make_unique<CScrivelDC>(m_resolutionX, m_resolutionY, o);
            if (m_painter) temporary->m_baseTransform = m_baseTransform;
            temporary->SetViewportOrigin(m_viewportOrigin);
            glyphs = temporary.get();
        }
        return *glyphs;
    };
    const LONG gap = DevToLogX(std::max<LONG>(1, glyphFontSize / 120) * std::max<LONG>(1, m_resolutionX / 96));
    const bool drawing = !measured && CanDraw(state);
    const COLORREF color = GetDrawColor(state);

    if (measured && text.empty()) text = "|";
    LONG cx = x, top = y, bottom = y;
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t slash = text.find('\\', pos);
        const std::string_view run = text.substr(
            pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        if (!run.empty()) {
            const LONG width = fm.horizontalAdvance(QString::fromUtf8(run.data(), qsizetype(run.size())));
            if (drawing) DrawTextAt(cx, y - ascent, run, state);
            cx += width;
            top = std::min(top, y - ascent);
            bottom = std::max(bottom, y + descent);
        }
        BYTE code = 0;
        if (slash == std::string_view::npos || !ReadEscape(text, slash, code)) break;
        if (!run.empty()) cx += gap;
        const CGlyphTable& gt = glyphContext().CurrentTable();
        const LONG baseline = y + GetGlyphClass(code);
        const LONG deviceBaseline = LogToDevY(baseline);
        if (drawing && gt.face->GlyphIndex(code) != 0) {
            // Drawn by the glyph context: its own font at its size, same device.
            glyphContext().DrawGlyphDevice(LogToDevX(cx), deviceBaseline, code, color);
        }
        const CRect& b = gt.boxes[code];
        top = std::min(top, DevToLogY(deviceBaseline + b.top - gt.ascent));
        bottom = std::max(bottom, DevToLogY(deviceBaseline + b.bottom - gt.ascent));
        cx += (run.empty() ? gap : 2 * gap) + DevToLogX(gt.advances[code]);
        pos = slash + 4;
    }
    if (measured) *measured = CRect(x, top, cx, bottom);
    temporary.reset();
    SetDrawMode(previousMode);
}

void CScrivelDC::DrawSymbolText(std::string_view text, LONG x, LONG y, LONG songFontIndex, LONG glyphFontSize,
                                LONG glyphZoom, const DWORD* state) {
    if (!CanDraw(state)) return;
    DrawSymbolLine(text, x, y, songFontIndex, glyphFontSize, glyphZoom, state, nullptr);
}

CRect CScrivelDC::MeasureSymbolText(std::string_view text, LONG x, LONG y, LONG songFontIndex, LONG glyphFontSize,
                                    LONG glyphZoom) {
    CRect r(x, y, x, y);
    DrawSymbolLine(text, x, y, songFontIndex, glyphFontSize, glyphZoom, nullptr, &r);
    return r;
}

CScrivelDC::CMultilineExtent CScrivelDC::MeasureMultilineText(std::string_view text, LONG x, LONG y, LONG songFontIndex,
                                                              LONG glyphFontSize) {
    CMultilineExtent e;
    bool first = true;
    for (std::string_view line : SplitLines(text)) {
        const CRect r = MeasureSymbolText(line, 0, 0, songFontIndex, glyphFontSize, kMultilineGlyphZoom);
        e.width = std::max(e.width, r.Width());
        if (first) {
            e.ascent = std::min<LONG>(r.top, -1);
            e.height = r.bottom;
            first = false;
        } else {
            e.height += r.Height();
        }
    }
    e.rect = CRect(x, y + e.ascent, x + e.width, y + e.height);
    return e;
}

void CScrivelDC::DrawMultilineText(LONG x, LONG y, std::string_view text, LONG songFontIndex, LONG glyphFontSize,
                                   const DWORD* state) {
    if (!CanDraw(state)) return;
    LONG dy = 0;
    bool first = true;
    for (std::string_view line : SplitLines(text)) {
        const CRect r = MeasureSymbolText(line, 0, 0, songFontIndex, glyphFontSize, kMultilineGlyphZoom);
        if (!first) dy -= r.top;  // the line's top meets the bottom of the one above
        DrawSymbolText(line, x, y + dy, songFontIndex, glyphFontSize, kMultilineGlyphZoom, state);
        dy += r.bottom;
        first = false;
    }
}

}  // namespace KE
