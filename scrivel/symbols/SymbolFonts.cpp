/*
 * Resolves which global font a symbol's text uses, and measures or draws a line in it. A song font
 * index becomes a slot, the slot is checked against the font manager, and the resulting global
 * index goes into the measuring and drawing functions. These take a negative index as no font and
 * then return zero or draw nothing. Each selects the font on the DC for its own work and sets a
 * draw mode again before it returns.
 */
#include "scrivel/symbols/SymbolFonts.h"

#include <QFontMetrics>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/song/StaffArrangement.h"

namespace KE {

LONG EffectiveSongFont(const COndrel* object, LONG songFontIndex, int purpose) {
    if (songFontIndex != 0) return songFontIndex;
    CStaffArrangement* part = object->GetStaffArrangement();
    return part ? part->GetFontSlot(purpose) : 0;
}

LONG TextFontIndex(const COndrel* object, LONG songFontIndex, int purpose) {
    CSongFontManager* fonts = object->GetSongFontManager();
    CStaffArrangement* part = object->GetStaffArrangement();
    if (!fonts || !part) return -1;
    // Checked after 0 has been replaced, so the part's own slot passes the same range test: with 5
    // fonts, 0 to 4 pass and 5 gives -1.
    const LONG slot = EffectiveSongFont(object, songFontIndex, purpose);
    // A font index read from a song file may point anywhere.
    if (slot < 0 || slot >= fonts->GetFontCount()) return -1;
    return fonts->GetGlobalFontIndexOfSlot(part, slot);
}

LONG PurposeFontIndex(const COndrel* object, int purpose) { return TextFontIndex(object, 0, purpose); }

CSize MeasureSongText(CScrivelDC& dc, LONG globalFont, const std::string& text) {
    if (globalFont < 0) return CSize(0, 0);
    const EDrawMode previous = dc.SelectSongFont(globalFont);
    const QFontMetrics fm(dc.GetSongFont());
    const CSize size(fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))),
                     fm.ascent() + fm.descent());
    // A DC that came in with a song font leaves in Scaled mode, so a caller must select its font
    // again before using it further.
    dc.SetDrawMode(previous == EDrawMode::SongFont ? EDrawMode::Scaled : previous);
    return size;
}

LONG SongTextAscent(CScrivelDC& dc, LONG globalFont) {
    if (globalFont < 0) return 0;
    const EDrawMode previous = dc.SelectSongFont(globalFont);
    const LONG ascent = QFontMetrics(dc.GetSongFont()).ascent();
    dc.SetDrawMode(previous == EDrawMode::SongFont ? EDrawMode::Scaled : previous);
    return ascent;
}

void DrawSongText(CScrivelDC& dc, LONG globalFont, LONG x, LONG y, const std::string& text, DWORD state) {
    if (globalFont < 0 || text.empty()) return;
    const EDrawMode previous = dc.SelectSongFont(globalFont);
    dc.DrawTextAt(x, y, text, &state);
    dc.SetDrawMode(previous == EDrawMode::SongFont ? EDrawMode::Scaled : previous);
}

}  // namespace KE
