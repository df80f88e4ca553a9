/*
 * Shows an arpeggio as a wave in a narrow strip beside its chord and writes it to MusicXML. Bounds
 * and drawing both take their rectangle from GetLineRect, which works it out afresh from the
 * chord's heads on each call, so the two agree. An empty rectangle means there is nothing to show,
 * and drawing stops there. The export needs no rectangle and goes from head to head.
 */
#include "scrivel/symbols/Arpeggio.h"

#include <tinyxml2.h>

#include "scrivel/score/Score.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CArpeggio, COrnament)

namespace {
// Width of the band the vertical wave takes.
constexpr LONG kWaveBand = 39;
constexpr int kArpeggioDown = 9;

bool IsDrawnAccidental(LONG code) { return (code >= 1 && code <= 5) || (code >= 9 && code <= 13); }

// The first rectangle that is not empty replaces u, so the starting value of u never counts; `any`
// stays false when nothing had an extent.
void Widen(CRect& u, bool& any, const CRect& r) {
    if (r.IsRectEmpty()) return;
    if (!any) {
        u = r;
        any = true;
        return;
    }
    u.UnionRect(u, r);
}
}  // namespace

CRect CArpeggio::GetLineRect(COndrelDC* odc) const {
    CChord* chord = GetChord();
    if (!chord) return CRect();
    CScrivelDC& dc = GetScrivelDC(odc);
    CRect u;
    bool any = false;
    const bool up = chord->m_stemDirection == kStemUp;
    for (CNoteHead* head : chord->GetNoteHeads()) {
        CRect r;
        head->GetBounds(r, odc, 0, true);
        Widen(u, any, r);
        const LONG code = head->GetAccidentalCode();
        // An accidental left of its head pushes the line further left.
        if (IsDrawnAccidental(code) && head->GetAccidentalOffset() < 0)
            Widen(u, any,
                  dc.GetSymbolBounds(code, chord->IsSmall(), head->m_step, up,
                                     chord->m_shift + head->GetAccidentalOffset()));
    }
    if (!any) return CRect();
    // Half a head's width stays free between band and heads. With u.left 100 and a gap of 10, the
    // band runs from 51 to 90, which is 39 wide.
    const LONG gap = dc.Metrics().noteheadWidthLogical / 2;
    return CRect(u.left - kWaveBand - gap, u.top, u.left - gap, u.bottom);
}

void CArpeggio::RemoveOrnament(CUndoManager* undo) {
    if (COrnamentRecord* record = GetRecord()) record->RemoveRestoringNotes(undo);
    if (CScore* score = FindScore()) score->Deselect(this);
}

void CArpeggio::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const { bounds = GetLineRect(dc); }

void CArpeggio::DrawSelf(COndrelDC* odc) {
    const CRect r = GetLineRect(odc);
    if (r.IsRectEmpty()) return;
    const DWORD state = m_state;
    GetScrivelDC(odc).DrawArpeggio(r.left, r.top, r.Height(), GetDirection() == kArpeggioDown, &state);
}

void CArpeggio::ExportMusicXml(CMusicXmlExportContext& context) {
    // Writes in pass 6 alone. The note elements must exist by then: the first head without one
    // ends the loop.
    if (context.GetPass() != 6 || !GetChord()) return;
    for (CNoteHead* head : GetChord()->GetNoteHeads()) {
        tinyxml2::XMLElement* note = context.FindNodeOf(head);
        if (!note) break;
        // Found again rather than added: the mark stands once per note.
        tinyxml2::XMLElement* arpeggiate = AddNoteAttachmentChild(note, "arpeggiate", false);
        if (GetDirection() == kArpeggioDown) arpeggiate->SetAttribute("direction", "down");
    }
}

COndrelPtr* CArpeggio::CreatePtr() { return new CArpeggioPtr(this); }

const CRuntimeClass* CArpeggioPtr::GetTargetClass() const { return RUNTIME_CLASS(CArpeggio); }

}  // namespace KE
