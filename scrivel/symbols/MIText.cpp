/*
 * Splits a text block into lines, finds its font through the owner, and draws the lines with their
 * hyphen and extender strokes. Everything depends on the owning object: without one there is no
 * font and DrawLines draws nothing. DrawLines asks the derived class for alignment, extra width
 * and the end of a held syllable, so lyrics and plain texts share one drawing loop.
 */
#include "scrivel/symbols/MIText.h"

#include <algorithm>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFonts.h"

namespace KE {

namespace {

bool IsBreakMark(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::vector<std::string> CMIText::SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    // The added newline makes the loop store the last line as well, so an empty text gives one
    // empty line.
    const std::string s = text + "\n";
    std::string line;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(line);
        line.clear();
        const char other = c == '\r' ? '\n' : '\r';
        // A break of two different characters counts once: "a\r\nb" gives two lines, while
        // "a\n\nb" gives three with an empty one between.
        if (i + 1 < s.size() && s[i + 1] == other) ++i;
    }
    return lines;
}

// At least two characters are always left uncounted: "go--" gives 2, but "a--" gives 1 and "--"
// gives 0. Callers can therefore cut off the counted hyphens without emptying the line.
LONG CMIText::CountTrailingHyphens(const std::string& line) {
    LONG n = 0;
    while (line.size() >= size_t(n) + 3 && line[line.size() - 1 - size_t(n)] == '-') ++n;
    return n;
}

LONG CMIText::CountLines() const {
    const std::string text = GetTextOf(false);
    return 1 + LONG(std::count(text.begin(), text.end(), '\n'));
}

CFontDescription CMIText::GetFontDescription() const {
    COndrel* owner = GetOwner();
    CSongFontManager* fonts = owner ? owner->GetSongFontManager() : nullptr;
    const LONG index = GetFontIndex();
    // An index outside the song's font list falls back to a default description.
    if (!fonts || index < 0 || index >= fonts->GetFontCount()) return CFontDescription();
    return fonts->GetFontDescription(index);
}

void CMIText::SetFontDescription(const CFontDescription& description) {
    COndrel* owner = GetOwner();
    CSongFontManager* fonts = owner ? owner->GetSongFontManager() : nullptr;
    if (!fonts) return;
    SetFontIndex(fonts->FindOrAddFont(description, true, owner->GetSongUndoManager()));
}

CPoint CMIText::GetTextOrigin(COndrelDC*) const {
    COndrel* owner = GetOwner();
    return owner ? owner->GetAbsoluteOrigin() : CPoint();
}

LONG CMIText::GetGlobalFont() const {
    COndrel* owner = GetOwner();
    return owner ? TextFontIndex(owner, GetFontIndex(), GetFontPurpose()) : -1;
}

void CMIText::DrawLines(COndrelDC* odc, LONG markLine) {
    COndrel* owner = GetOwner();
    const LONG font = GetGlobalFont();
    if (!owner || font < 0) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const LONG alignment = GetAlignment();
    const LONG extra = GetExtraWidth();
    DWORD state = owner->GetFlags();
    // Selection must not show on paper, so its flag is dropped from the local copy only.
    if (dc.IsPrinting()) state &= ~kOndrelSelected;
    CScoreQuery breaks;
    breaks.request = CScoreRequest::KaraokeBreaks;
    const bool breaksShown = owner->NotifyScore(breaks) != 0;
    const LONG lineHeight = MeasureSongText(dc, font, "X").cy;
    const LONG hyphenUnit = dc.GetGlyphCellRect(0, 0, 63).Width() * 2 / 3;
    const LONG ascent = DrawsHyphenLines() ? SongTextAscent(dc, font) : 0;
    auto* layout = dynamic_cast<CLayoutDC*>(odc);
    LONG y = 0;
    LONG index = 0;
    for (std::string line : SplitLines(GetTextOf(true))) {
        if (!breaksShown) {
            while (!line.empty() && IsBreakMark(line.back())) line.pop_back();
            while (!line.empty() && IsBreakMark(line.front())) line.erase(0, 1);
        }
        LONG hyphens = 0;
        if (DrawsHyphenLines()) {
            // A single hyphen stays in the text and is drawn as a character; two or more are cut
            // off and drawn as a stroke.
            hyphens = CountTrailingHyphens(line);
            if (hyphens >= 2)
                line.resize(line.size() - size_t(hyphens));
            else
                hyphens = 0;
        }
        const LONG textWidth = MeasureSongText(dc, font, line).cx;
        const LONG width = textWidth + hyphens * hyphenUnit;
        LONG x = 0;
        // Right alignment counts the hyphen stroke, centring does not, so the syllable itself
        // stays centred. With text 100 wide, two hyphens of 30 and extra 20, x is -180 at the
        // right and -60 in the centre.
        switch (alignment) {
        case kTextLeft:
            x = 0;
            break;
        case kTextRight:
            x = -(width + extra);
            break;
        default:
            x = (-textWidth - extra) / 2;
            break;
        }
        const bool marked = markLine >= 0 && index == markLine && state;
        // Saved and put back for each line, so that only the marked one is drawn opaque.
        const bool opaque = dc.GetOpaqueText();
        if (marked) dc.SetOpaqueText(true);
        DrawSongText(dc, font, x, y, line, marked || state ? state : 0);
        dc.SetOpaqueText(opaque);
        const LONG pen = std::max<LONG>(dc.Metrics().stemThicknessLogical, 1);
        // A syllable that ends its word and is sung over further notes gets a
        // line on its baseline up to the last of them; one hyphen goes on to
        // the next syllable of the word instead.
        LONG end = 0;
        const bool wordEnd = hyphens > 0 || (!line.empty() && line.back() != '-');
        // A small gap after the text. With a hyphen unit of 40 and text ending at 50, the line
        // starts at 60 and is drawn only if it reaches at least 100.
        const LONG start = x + textWidth + hyphenUnit / 4;
        if (layout && DrawsHyphenLines() && wordEnd && GetExtenderEnd(odc, index, hyphens > 0, end) &&
            end - start >= hyphenUnit) {
            layout->FillRect(CRect(start, y + ascent, end, y + ascent + pen), state);
        } else if (hyphens && layout) {
            // Without a long enough extender the hyphens become one stroke at half the line
            // height, one unit long for each hyphen.
            const LONG mid = y + lineHeight / 2;
            layout->FillRect(CRect(x + textWidth, mid, x + textWidth + hyphens * hyphenUnit, mid + pen), state);
        }
        y += lineHeight;
        ++index;
    }
}

}  // namespace KE
