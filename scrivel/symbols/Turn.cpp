/*
 * Places, measures, draws and exports a turn, either on its note or delayed after it.
 * GetDrawnPosition gives drawing and bounds one shared place, while AccumulateSides works out its
 * own so that stacking does not depend on the note's length. The kind comes from the ornament
 * record and selects both the shift and the exported element.
 */
#include "scrivel/symbols/Turn.h"

#include <algorithm>

#include <tinyxml2.h>

#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CTurn, COrnament)

namespace {
constexpr LONG kTurnGlyph = 180;
constexpr int kDelayedTurn = 5;
}  // namespace

void CTurn::SetKind(CUndoManager* undo, int kind) {
    if (COrnamentRecord* record = GetRecord()) record->SetType(undo, kind);
}

// Only a delayed turn with a chord is shifted. With a head width of 40 the full step is 120; a
// note 100 long and a sign 60 wide leave room for 40, so it moves 40.
CPoint CTurn::GetDrawnPosition(COndrelDC* odc) const {
    CPoint at = GetSymbolPosition(odc);
    if (GetKind() != kDelayedTurn || !GetChord()) return at;
    CScrivelDC& dc = GetScrivelDC(odc);
    // Negative when the note is shorter than the sign is wide: a length of 40 and a width of 60
    // give -20.
    const LONG room = GetChord()->GetTiedEndX() - GetChord()->GetAbsoluteOrigin().x -
                      dc.GetGlyphCellRect(0, 0, kTurnGlyph).Width();
    // The drawn sign and the hit test follow the same place: where the note
    // is short the sign may move less, or even left, to end at its end.
    at.x += std::min(3 * dc.Metrics().noteheadWidthLogical, room);
    return at;
}

void CTurn::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    const CPoint at = GetDrawnPosition(dc);
    bool aboveOnly = false, belowOnly = false;
    int above = 16, below = 16;
    GetAccidentals(aboveOnly, belowOnly, above, below);
    bounds = GetScrivelDC(dc).GetOrnamentBounds(at.x, at.y, GetKind(), above, below);
}

void CTurn::AccumulateSides(CAccumulateSide& info) {
    // The stacking keeps room for a delayed turn's full step after the note.
    CPoint at = GetSymbolPosition(info.m_dc);
    CScrivelDC& dc = GetScrivelDC(info.m_dc);
    // The full step applies here even where GetDrawnPosition would stop at the note's end.
    if (GetKind() == kDelayedTurn) at.x += 3 * dc.Metrics().noteheadWidthLogical;
    bool aboveOnly = false, belowOnly = false;
    int above = 16, below = 16;
    GetAccidentals(aboveOnly, belowOnly, above, below);
    const CRect r = dc.GetOrnamentBounds(at.x, at.y, GetKind(), above, below);
    info.AddRect(r.left, r.top, r.right, r.bottom);
}

// The position and accidentals are fetched just as in GetBounds; a change to one needs the same
// change in the other.
void CTurn::DrawSelf(COndrelDC* odc) {
    CScrivelDC& dc = GetScrivelDC(odc);
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    const CPoint at = GetDrawnPosition(odc);
    bool aboveOnly = false, belowOnly = false;
    int above = 16, below = 16;
    GetAccidentals(aboveOnly, belowOnly, above, below);
    const DWORD state = m_state;
    dc.DrawOrnament(at.x, at.y, GetKind(), above, below, &state);
}

// Runs in pass 6 and needs the first head's element, so nothing is added for a note that was not
// written.
void CTurn::ExportMusicXml(CMusicXmlExportContext& context) {
    if (context.GetPass() != 6 || !GetChord()) return;
    CNoteHead* head = GetChord()->GetFirstNoteHead();
    tinyxml2::XMLElement* note = head ? context.FindNodeOf(head) : nullptr;
    if (!note) return;
    tinyxml2::XMLElement* ornaments = AddNoteAttachmentChild(note, "ornaments", false);
    // Kind 4 is the plain turn; any other kind is written as delayed.
    GetOrAddXmlChild(ornaments, GetKind() == 4 ? "turn" : "delayed-turn", true)->SetAttribute("placement", "above");
    WriteAccidentalMarks(ornaments);
}

COndrelPtr* CTurn::CreatePtr() { return new CTurnPtr(this); }

const CRuntimeClass* CTurnPtr::GetTargetClass() const { return RUNTIME_CLASS(CTurn); }

}  // namespace KE
