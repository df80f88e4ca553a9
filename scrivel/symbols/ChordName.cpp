#include "scrivel/symbols/ChordName.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string_view>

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

void CChordName::GetTextBounds(COndrelDC* odc, CRect& rect) const {
    rect = CRect();
    const LONG font = GetGlobalFont();
    CScrivelDC* dc = FindScrivelDC(odc);
    if (!dc || font < 0) return;
    CRect r = dc->MeasureSymbolText(ToGlyphText() + "M", 0, 0, font, dc->GetFontSize(), kSameGlyphSize);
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
    const CRect r = dc.MeasureSymbolText(text, 0, 0, font, dc.GetFontSize(), kSameGlyphSize);
    dc.DrawSymbolText(text, -(r.Width() / 2), 0, font, dc.GetFontSize(), kSameGlyphSize, &state);
}

COndrelPtr* CChordName::CreatePtr() { return new CChordNamePtr(this); }

}  // namespace KE
