/*
 * Draws, measures and exports the sign of a mordent or inverted mordent. The kind, kept in the
 * ornament record, decides which neighbour's accidental goes with the sign. Bounds and drawing
 * take position and accidentals from the same two helpers, so the measured box matches what is
 * painted. The export acts in pass 6 alone and needs the note element of the chord's first head to
 * be registered by then.
 */
#include "scrivel/symbols/Mordent.h"

#include <tinyxml2.h>

#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CMordent, COrnament)

void CMordent::SetKind(CUndoManager* undo, int kind) {
    if (COrnamentRecord* record = GetRecord()) record->SetType(undo, kind);
}

// The side the kind does not use keeps 16 whatever GetAccidentals reports: kind 7 with up 2 and
// down 4 gives above 16 and below 4.
void CMordent::SignAccidentals(int& above, int& below) const {
    bool aboveOnly = false, belowOnly = false;
    int up = 16, down = 16;
    GetAccidentals(aboveOnly, belowOnly, up, down);
    above = below = 16;
    if (GetKind() == 7) below = down;
    if (GetKind() == 6) above = up;
}

void CMordent::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    const CPoint at = GetSymbolPosition(dc);
    int above = 16, below = 16;
    SignAccidentals(above, below);
    bounds = GetScrivelDC(dc).GetOrnamentBounds(at.x, at.y, GetKind(), above, below);
}

void CMordent::DrawSelf(COndrelDC* odc) {
    CScrivelDC& dc = GetScrivelDC(odc);
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    const CPoint at = GetSymbolPosition(odc);
    int above = 16, below = 16;
    SignAccidentals(above, below);
    const DWORD state = m_state;
    dc.DrawOrnament(at.x, at.y, GetKind(), above, below, &state);
}

void CMordent::ExportMusicXml(CMusicXmlExportContext& context) {
    if (context.GetPass() != 6 || !GetChord()) return;
    CNoteHead* head = GetChord()->GetFirstNoteHead();
    tinyxml2::XMLElement* note = head ? context.FindNodeOf(head) : nullptr;
    if (!note) return;
    // Marks on one note share its ornaments element, while the sign itself is added anew.
    tinyxml2::XMLElement* ornaments = AddNoteAttachmentChild(note, "ornaments", false);
    GetOrAddXmlChild(ornaments, GetKind() == 7 ? "mordent" : "inverted-mordent", true)
        ->SetAttribute("placement", "above");
    // MusicXML places accidental marks after the ornament they belong to, so they follow the sign.
    WriteAccidentalMarks(ornaments);
}

COndrelPtr* CMordent::CreatePtr() { return new CMordentPtr(this); }

const CRuntimeClass* CMordentPtr::GetTargetClass() const { return RUNTIME_CLASS(CMordent); }

}  // namespace KE
