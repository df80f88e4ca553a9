#include "scrivel/symbols/ChordName.h"

#include <algorithm>
#include <cctype>

#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CChordName, CTextCell)

namespace {
// The glyphs at the size of the context's own music font.
constexpr LONG kSameGlyphSize = 64;
}  // namespace

CChordName::CChordName(CUndoManager* undo, CScore* score, CTrack* conductor, LONG measure, const CSlice& slice,
                       CEngraveTextLink* engraved)
    : CTextCell(score, nullptr, measure, slice) {
    if (!engraved) engraved = FindText(conductor, CLocation(measure, slice), ETextCellKind::ChordName, undo);
    Enter(engraved, ETextCellKind::ChordName);
}

std::string CChordName::ToGlyphText() const { return PlainToGlyphText(GetTextPtr()); }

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
    const DWORD state = m_state;
    const CRect r = dc.MeasureSymbolText(text, 0, 0, font, dc.GetFontSize(), kSameGlyphSize);
    dc.DrawSymbolText(text, -(r.Width() / 2), 0, font, dc.GetFontSize(), kSameGlyphSize, &state);
}

COndrelPtr* CChordName::CreatePtr() { return new CChordNamePtr(this); }

}  // namespace KE
