#include "scrivel/symbols/ChordName.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string_view>
#include <vector>

#include <QFontMetrics>

#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/ScoreOperations.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CChordName, CTextCell)

namespace {
// The glyphs at the size of the context's own music font.
constexpr LONG kSameGlyphSize = 64;
// The drawing state bit the context shows in red.
constexpr DWORD kDrawUnrecognised = 0x10000;

std::atomic<CChordName::WholeNameTest>& WholeNameTestSlot() {
    static std::atomic<CChordName::WholeNameTest> test{nullptr};
    return test;
}
}  // namespace

void CChordName::SetWholeNameTest(WholeNameTest test) { WholeNameTestSlot().store(test); }

bool CChordName::IsShownAsUnrecognised() const {
    const WholeNameTest test = WholeNameTestSlot().load();
    return test && CallEngineHost(kHostChordToolState, nullptr) != 0 && !test(GetTextPtr());
}

CChordName::CChordName(CUndoManager* undo, CScore* score, CTrack* conductor, LONG measure, const CSlice& slice,
                       CEngraveTextLink* engraved)
    : CTextCell(score, nullptr, measure, slice) {
    if (!engraved) engraved = FindText(conductor, CLocation(measure, slice), ETextCellKind::ChordName, undo);
    Enter(engraved, ETextCellKind::ChordName);
}

std::string CChordName::ToGlyphText() const {
    CScore* score = FindScore();
    const LONG transposition = score ? GetTransposedDisplayOffset(*score) : 0;
    if (transposition == 0) return PlainToGlyphText(GetTextPtr());
    CMeasure* measure = GetMeasure();
    const CKeySigDef key = measure ? measure->GetKeySignature(false) : CKeySigDef();
    return TransposedGlyphText(GetTextPtr(), transposition, key.m_kind == kKeySharps && key.m_count > 0);
}

namespace {

bool IsRootLetter(char c) { return (c >= 'a' && c <= 'g') || (c >= 'A' && c <= 'G'); }

bool IsAccidental(char c) { return c == '#' || c == '>' || c == 'b' || c == '<'; }

// The length of a note name at the start of the text: a letter and the
// accidentals after it; 0 without a letter.
size_t NoteNameLength(std::string_view text) {
    if (text.empty() || !IsRootLetter(text[0])) return 0;
    size_t n = 1;
    while (n < text.size() && IsAccidental(text[n])) ++n;
    return n;
}

// The name of a note name moved down by the transposition.
std::string TransposedName(std::string_view name, LONG transposition, bool sharps) {
    static constexpr LONG kLetterClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A .. G
    static constexpr const char* kSharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    static constexpr const char* kFlatNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    LONG pitch = kLetterClass[std::tolower(static_cast<unsigned char>(name[0])) - 'a'];
    const std::string_view rest = name.substr(1);
    // ">" and "<" are how chord texts write double sharps and flats.
    if (rest == "#") pitch += 1;
    if (rest == "b") pitch -= 1;
    if (rest == "x" || rest == ">") pitch += 2;
    if (rest == "bb" || rest == "<") pitch -= 2;
    const LONG shown = ((pitch - transposition) % 12 + 132) % 12;
    return sharps ? kSharpNames[shown] : kFlatNames[shown];
}

}  // namespace

std::string CChordName::TransposedGlyphText(const std::string& plain, LONG transposition, bool sharps) {
    const size_t root = NoteNameLength(plain);
    if (root == 0 || transposition == 0) return PlainToGlyphText(plain);
    std::string out = PlainToGlyphText(TransposedName(std::string_view(plain).substr(0, root), transposition, sharps));
    std::string rest;
    for (size_t i = root; i < plain.size(); ++i) {
        // "o/" is one sign, not a bass.
        if (plain[i] == 'o' && i + 1 < plain.size() && plain[i + 1] == '/') {
            rest += "o/";
            ++i;
            continue;
        }
        const size_t bass = plain[i] == '/' ? NoteNameLength(std::string_view(plain).substr(i + 1)) : 0;
        if (bass == 0) {
            rest += plain[i];
            continue;
        }
        out += PlainToGlyphText(rest) + "/" +
               PlainToGlyphText(TransposedName(std::string_view(plain).substr(i + 1, bass), transposition, sharps));
        rest.clear();
        i += bass;
    }
    return out + PlainToGlyphText(rest);
}

std::string CChordName::PlainToGlyphText(const std::string& plain) {
    std::string out;
    for (size_t i = 0; i < plain.size(); ++i) {
        switch (plain[i]) {
        case '#':
            out += "\\076";
            break;
        case '>':
            out += "\\077";
            break;
        case 'b':
            out += "\\079";
            break;
        case '<':
            out += "\\080";
            break;
        case '-':
            out += "\\110";
            break;
        case '+':
            out += "\\111";
            break;
        case 'o':
            if (i + 1 < plain.size() && plain[i + 1] == '/') {
                out += "\\108";
                ++i;
            } else {
                out += "\\107";
            }
            break;
        default:
            out += plain[i];
            break;
        }
    }
    return out;
}

namespace {

// One stretch of a drawn chord name: text with escapes drawn at one glyph
// zoom, moved down by dy.
struct SChordPiece {
    std::string text;
    LONG zoom = kSameGlyphSize;
    LONG dy = 0;
    LONG lead = 0;  // space before the piece
};

bool IsAccidentalCode(std::string_view escape) {
    return escape == "\\076" || escape == "\\077" || escape == "\\079" || escape == "\\080";
}

// The signs of quality as the text font draws them, so that they stand at
// the size and on the baseline of the suffix around them; the music font's
// own signs are cut for use as small superscripts.
const char* QualityAsText(std::string_view escape) {
    if (escape == "\\111") return "+";
    if (escape == "\\107") return "o";
    if (escape == "\\108") return "\xC3\xB8";  // o with stroke
    return nullptr;
}

// The music font's accidentals are drawn at staff size; in a chord name they
// are scaled to the cap height of the letters and raised a little, as lead
// sheets print them.
std::vector<SChordPiece> ChordPieces(CScrivelDC& dc, LONG font, const std::string& glyphs) {
    // Measuring selects the song font, whose cap height the accidentals take.
    dc.MeasureSymbolText("C", 0, 0, font, dc.GetFontSize(), kSameGlyphSize);
    const LONG cap = std::max<LONG>(1, QFontMetrics(dc.GetSongFont()).capHeight());
    std::vector<SChordPiece> pieces(1);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const std::string_view escape = glyphs[i] == '\\' && i + 3 < glyphs.size()
                                            ? std::string_view(glyphs).substr(i, 4)
                                            : std::string_view();
        if (const char* text = escape.empty() ? nullptr : QualityAsText(escape)) {
            pieces.back().text += text;
            i += 3;
        } else if (!escape.empty() && IsAccidentalCode(escape)) {
            const CRect full = dc.MeasureSymbolText(escape, 0, 0, font, dc.GetFontSize(), kSameGlyphSize);
            // A flat's bowl and a sharp's strokes both read best a little
            // taller than the capitals they follow.
            const LONG height = cap * 11 / 10;
            SChordPiece accidental;
            accidental.text = std::string(escape);
            accidental.zoom = std::max<LONG>(
                8, LONG(std::int64_t(kSameGlyphSize) * height / std::max<LONG>(1, full.Height())));
            const CRect scaled = dc.MeasureSymbolText(escape, 0, 0, font, dc.GetFontSize(), accidental.zoom);
            const bool flat = escape == "\\079" || escape == "\\080";
            // Sharps centred a little above the middle of the capitals, flats
            // resting just above the baseline.
            const LONG bottom = flat ? -cap / 12 : -(cap - height) / 2 - cap / 6;
            accidental.dy = bottom - scaled.bottom;
            // Clear of the slanted right side of A, V and W.
            accidental.lead = flat ? cap / 5 : cap / 10;
            pieces.push_back(accidental);
            pieces.emplace_back();
            i += 3;
        } else {
            pieces.back().text += glyphs[i];
        }
    }
    std::erase_if(pieces, [](const SChordPiece& p) { return p.text.empty(); });
    return pieces;
}

// The extent of the pieces laid side by side from x; with a drawing state
// they are drawn too.
CRect LayPieces(CScrivelDC& dc, LONG font, const std::vector<SChordPiece>& pieces, LONG x, const DWORD* state) {
    CRect all(x, 0, x, 0);
    for (const SChordPiece& p : pieces) {
        x += p.lead;
        const CRect r = dc.MeasureSymbolText(p.text, x, p.dy, font, dc.GetFontSize(), p.zoom);
        if (state) dc.DrawSymbolText(p.text, x, p.dy, font, dc.GetFontSize(), p.zoom, state);
        all.top = std::min(all.top, r.top);
        all.bottom = std::max(all.bottom, r.bottom);
        x = r.right;
    }
    all.right = x;
    return all;
}

}  // namespace

void CChordName::GetTextBounds(COndrelDC* odc, CRect& rect) const {
    rect = CRect();
    const LONG font = GetGlobalFont();
    CScrivelDC* dc = FindScrivelDC(odc);
    if (!dc || font < 0) return;
    std::vector<SChordPiece> pieces = ChordPieces(*dc, font, ToGlyphText());
    pieces.push_back({"M", kSameGlyphSize, 0, 0});
    CRect r = LayPieces(*dc, font, pieces, 0, nullptr);
    r.top = std::min<LONG>(r.top, -1);
    const LONG half = r.Width() / 2;
    rect = CRect(r.left - half, r.top, r.right - half, r.bottom);
}

void CChordName::DrawSelf(COndrelDC* odc) {
    if (HasFlags(kOndrelNotWalked)) return;
    const LONG font = GetGlobalFont();
    const std::string text = ToGlyphText();
    if (font < 0 || text.empty()) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    DWORD state = m_state & ~kDrawUnrecognised;
    if (IsShownAsUnrecognised()) state |= kDrawUnrecognised;
    const std::vector<SChordPiece> pieces = ChordPieces(dc, font, text);
    const CRect r = LayPieces(dc, font, pieces, 0, nullptr);
    LayPieces(dc, font, pieces, -(r.Width() / 2), &state);
}

COndrelPtr* CChordName::CreatePtr() { return new CChordNamePtr(this); }

}  // namespace KE
