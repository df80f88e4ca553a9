/*
 * Places, draws, measures and exports the one or two marks attached to a chord. Kinds, flip and
 * offset live in the engraving record; the getters read them from there and fall back to neutral
 * values without one. IsAbove picks the side and GetPosition builds on it, and drawing and side
 * accumulation both start from that point, so they agree. The constructor ties the object to
 * record and chord; DeleteHierarchy loosens the chord, the destructor the record.
 */
#include "scrivel/symbols/Articulation.h"

#include <algorithm>

#include <tinyxml2.h>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/EngraveArticulationLink.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Tie.h"

namespace KE {

IMPLEMENT_DYNAMIC(CArticulation, COndrelLinkedToEngrave)

namespace {

// kArtNone counts as known, so an absent second mark passes; a caller that needs a real mark has
// to rule it out itself.
bool IsKnownKind(LONG kind) { return (kind >= 0 && kind <= 10) || kind == kArtNone; }
bool IsFermata(LONG kind) { return kind == kArtFermata || kind == kArtSquareFermata; }

}  // namespace

CArticulation::CArticulation(CChord* chord, CEngraveArticulationLink* record) : m_chord(chord) {
    LinkEngrave(record);
    // Confirms that the link ended up in m_record, which is what GetEngrave returns and the rest
    // of the class reads.
    if (GetEngrave() != record) KE_INTERNAL_ERROR();
    if (m_chord) m_chord->SetArticulation(this);
}

CArticulation::~CArticulation() {
    // Unlinked here because, once this body ends, virtual calls from the base no longer reach this
    // class's SetEngrave and GetEngrave.
    if (m_record) UnlinkEngrave(false);
}

CArticulation* CArticulation::CreateFromRecord(CChord* chord, CEngraveArticulationLink* record) {
    if (!chord || !record) return nullptr;
    // Kinds from a song file that name no mark make nothing; the record stays.
    if (!IsKnownKind(record->GetFirstKind()) || record->GetFirstKind() == kArtNone ||
        !IsKnownKind(record->GetSecondKind()))
        return nullptr;
    // A rest shows fermatas only. The pass keeps every stored mark: it shows
    // what it can and deletes nothing the user did not delete.
    if (chord->IsRest() && !IsFermata(record->GetFirstKind())) return nullptr;
    return new CArticulation(chord, record);
}

const char* CArticulation::GetKindDescription(LONG kind) {
    // Indexed by kind, so the order of the entries must follow the kind values 0 to 10.
    static const char* const kDescriptions[] = {
        "stacatto (dot . )",   "light accent ( v )", "tenuto (dash - )",         "medium accent ( > )",
        "strong accent ( ^ )", "harmonic ( o )",     "snap pizzicato ( + )",     "down bow (db)",
        "up bow (ub)",         "fermata (f)",        "square fermata ( [ or ] )"};
    return kind >= 0 && kind <= 10 ? kDescriptions[kind] : "";
}

LONG CArticulation::GetFirstKind() const {
    // Checked on every read, since the record can change after CreateFromRecord tested it. An
    // unknown kind reads as none, which makes drawing and side accumulation skip the mark.
    const LONG kind = m_record ? m_record->GetFirstKind() : kArtNone;
    return IsKnownKind(kind) ? kind : kArtNone;
}

LONG CArticulation::GetSecondKind() const {
    // A rest shows its fermata alone.
    if (!m_record || (m_chord && m_chord->IsRest())) return kArtNone;
    const LONG kind = m_record->GetSecondKind();
    return IsKnownKind(kind) ? kind : kArtNone;
}

bool CArticulation::GetFlip() const { return m_record && m_record->GetFlip(); }

void CArticulation::GetMarkOffset(LONG& x, LONG& y) const {
    x = m_record ? m_record->GetOffsetX() : 0;
    y = m_record ? m_record->GetOffsetY() : 0;
}

// Like the three setters after it, hands the value to the record with the song's undo manager and
// does nothing when no record is linked.
void CArticulation::SetFirstKind(LONG kind) {
    if (m_record) m_record->SetFirstKind(GetSongUndoManager(), kind);
}

void CArticulation::SetSecondKind(LONG kind) {
    if (m_record) m_record->SetSecondKind(GetSongUndoManager(), kind);
}

void CArticulation::SetFlip(bool flip) {
    if (m_record) m_record->SetFlip(GetSongUndoManager(), flip);
}

void CArticulation::SetMarkOffset(LONG x, LONG y) {
    if (m_record) m_record->SetOffset(GetSongUndoManager(), x, y);
}

bool CArticulation::IsAbove() const {
    if (!m_chord) return true;
    const int voice = m_chord->m_voice;
    // Fermatas are settled by voice alone, before the other rules, so neither the stem nor the
    // flip moves them. For other marks the flip counts only when the voice is neither upper nor
    // lower.
    if (IsFermata(GetFirstKind())) return voice != kVoiceLower;
    if (voice == kVoiceUpper) return true;
    if (voice == kVoiceLower) return false;
    const bool flipped = GetFlip();
    return m_chord->m_stemDirection == kStemUp ? !flipped : flipped;
}

// Gives the centre of the marks in x and their upper edge in y. The steps build on each other:
// clearance from the chord, stored offset, snapping, tie, and last the fermata limits.
CPoint CArticulation::GetPosition(COndrelDC* odc) const {
    if (!m_chord) return CPoint();
    CScrivelDC& dc = GetScrivelDC(odc);
    LONG top = 0, bottom = 0, a = 0, b = 0;
    m_chord->GetVerticalExtent(odc, false, false, false, top, bottom, a, b);
    const LONG first = GetFirstKind(), second = GetSecondKind();
    const bool above = IsAbove();
    const LONG d = IsFermata(first) ? 64 : 32;
    LONG y = 0;
    if (above) {
        // Above, the glyph heights come off because y is the upper edge. With top -40, a height of
        // 20 and d 32, y is -92; a second mark of height 15 and a gap of 4 make it -111.
        y = top - dc.GetGlyphCellRect(0, 0, CScrivelDC::ArticulationGlyph(first, true)).Height() - d;
        if (second != kArtNone)
            y -= dc.GetGlyphCellRect(0, 0, CScrivelDC::ArticulationGlyph(second, true)).Height() +
                 dc.Metrics().smallGap;
    } else {
        y = bottom + d;
    }
    LONG ox = 0, oy = 0;
    GetMarkOffset(ox, oy);
    y += oy;
    const LONG staffHeight = dc.Metrics().staffHeightLogical;
    const LONG m = dc.DevToLogX(dc.Metrics().repeatDotsWidthThreeHalves);
    // Only a mark without a vertical offset snaps, so one the user moved keeps its height. The
    // range is the staff widened by m on both sides.
    if (oy == 0 && -m < y && y < staffHeight + m) y = CScrivelDC::SnapToSpaceMiddle(y, above);
    // Keep clear of a tie at the head nearest the marks.
    CNoteHead* head = above ? m_chord->GetFirstNoteHead() : m_chord->GetLastNoteHead();
    // An incoming tie wins over an outgoing one. A continuation piece takes height and offset from
    // the tie's first piece.
    CTie* tie = head ? (head->GetTieIn() ? head->GetTieIn() : head->GetTieOut()) : nullptr;
    if (tie) {
        const CTie* first_ = tie->IsContinuation() ? tie->GetFirstPieceOfTie() : tie;
        const CRect r = dc.GetCurveHitRect(0, 10, head->m_step, first_->GetHeight(), first_->GetYOffset());
        if (above) {
            // Raises the marks by as much as the tie rises over the chord: with top -40 and r.top
            // -56, by 16. Below, y is instead set to d under the tie, whatever offset was stored.
            if (r.top < top) y -= top - r.top;
        } else if (y - d < r.bottom) {
            y = d + r.bottom;
        }
    }
    // Runs last, so neither an offset nor the tie step can undo it. Below, y ends at staffHeight +
    // 32 or more; above, at -32 or less: -10 becomes -32, while -50 stays.
    if (IsFermata(first)) {
        if (!above)
            y = std::max(y, staffHeight + 32);
        else if (y >= -31)
            y = -32;
    }
    // The marks are centred on the head column.
    const LONG centre = dc.DevToLogX(m_chord->GetHeadCentreDeviceX(dc));
    return CPoint(centre + ox, y);
}

// ---- COndrel ----

COndrelPtr* CArticulation::CreatePtr() { return new CArticulationPtr(this); }

COndrel* CArticulation::GetParent() const { return m_chord; }

bool CArticulation::GetOwnLocation(CLocation& location) const {
    if (!m_chord) return false;
    location = m_chord->GetChordLocation();
    return true;
}

void CArticulation::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    bounds = CollectedExtent(const_cast<CArticulation*>(this), dc, kSideLeftRight);
}

void CArticulation::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    // The chord lets go only if it still holds this very object. Without detach its pointer stays,
    // so the caller must see to it. Nothing may touch the object after the delete, which also
    // requires that it came from new.
    if (detach && m_chord && m_chord->GetArticulation() == this) {
        m_chord->DropArticulation();
        m_chord = nullptr;
    }
    delete this;
}

// Null is allowed and clears the link; a link of another type is an internal error.
void CArticulation::SetEngrave(CEngraveLink* engrave) {
    auto* record = dynamic_cast<CEngraveArticulationLink*>(engrave);
    if (engrave && !record) KE_INTERNAL_ERROR();
    m_record = record;
}

CEngraveLink* CArticulation::GetEngrave() const { return m_record; }

void CArticulation::DrawSelf(COndrelDC* odc) {
    if (GetFirstKind() == kArtNone) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    // The guard holds the mode until the function returns, so it has to stand before the draw
    // call.
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    const CPoint at = GetPosition(odc);
    const DWORD state = m_state;
    dc.DrawArticulation(GetFirstKind(), GetSecondKind(), IsAbove(), at.x, at.y, &state);
}

void CArticulation::AccumulateSides(CAccumulateSide& info) {
    if (GetFirstKind() == kArtNone) return;
    const CPoint at = GetPosition(info.m_dc);
    const CRect r = GetScrivelDC(info.m_dc).GetArticulationBounds(GetFirstKind(), GetSecondKind(), IsAbove(), at.x,
                                                                  at.y);
    info.AddRect(r.left, r.top, r.right, r.bottom);
}

void CArticulation::ExportMusicXml(CMusicXmlExportContext& context) {
    using tinyxml2::XMLElement;
    if (!m_chord) return;
    const LONG pass = context.GetPass();
    const bool above = IsAbove();
    // The marks go to the note of the outermost head on their own side, not to every head of the
    // chord.
    CNoteHead* head = above ? m_chord->GetFirstNoteHead() : m_chord->GetLastNoteHead();
    XMLElement* note = head ? context.FindNodeOf(head) : nullptr;
    if (!note) return;
    const char* placement = above ? "above" : "below";
    LONG first = GetFirstKind();
    const LONG second = GetSecondKind();
    // Called in each pass but writes only the group that belongs to it, so a chord with a fermata
    // and an accent gets them in different passes. The tables start at kind 0 and kind 5: kind 7
    // is entry 2, down-bow.
    auto write = [&](LONG kind) {
        static const char* const kArticulations[] = {"staccato", "accent", "tenuto", "accent", "strong-accent"};
        static const char* const kTechnical[] = {"harmonic", "stopped", "down-bow", "up-bow"};
        if (pass == 7 && kind >= 5 && kind <= 8) {
            XMLElement* technical = AddNoteAttachmentChild(note, "technical", false);
            GetOrAddXmlChild(technical, kTechnical[kind - 5], true)->SetAttribute("placement", placement);
        } else if (pass == 8 && kind >= 0 && kind <= 4) {
            XMLElement* articulations = AddNoteAttachmentChild(note, "articulations", false);
            GetOrAddXmlChild(articulations, kArticulations[kind], true)->SetAttribute("placement", placement);
        } else if (pass == 10 && IsFermata(kind)) {
            AddNoteAttachmentChild(note, "fermata", false)->SetAttribute("type", "upright");
        }
    };
    if ((first == kArtTenuto && second == kArtStaccato) || (first == kArtStaccato && second == kArtTenuto)) {
        if (pass == 8) {
            XMLElement* articulations = AddNoteAttachmentChild(note, "articulations", false);
            GetOrAddXmlChild(articulations, "detached-legato", true)->SetAttribute("placement", placement);
        }
        // The pair is that one mark; writing either part again would double it.
        return;
    }
    for (LONG kind : {first, second}) {
        // With no first mark the second is not written either, just as drawing shows neither.
        if (kind == kArtNone) break;
        write(kind);
    }
}

// ---- handle ----

CArticulationPtr::CArticulationPtr(CArticulation* articulation) : COndrelPtr(articulation) {
    CChord* chord = articulation->GetChord();
    if (!chord) return;
    m_track = chord->GetTrack();
    m_measure = chord->GetChordMeasureIndex();
    m_slice = chord->GetSlice();
    m_voice = chord->m_voice;
}

CArticulationPtr::CArticulationPtr(CScore* score, CTrack* track, const CLocation& location, int voice)
    : COndrelPtr(score), m_track(track), m_measure(location.m_measure), m_slice(location.m_slice), m_voice(voice) {}

const CRuntimeClass* CArticulationPtr::GetTargetClass() const { return RUNTIME_CLASS(CArticulation); }

bool CArticulationPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CArticulationPtr*>(&other);
    // Slices are compared field by field, not by value, so 1/2 and 2/4 would count as different
    // places.
    return o && o->m_track == m_track && o->m_measure == m_measure && o->m_slice.m_num == m_slice.m_num &&
           o->m_slice.m_den == m_slice.m_den && o->m_slice.m_offset == m_slice.m_offset && o->m_voice == m_voice;
}

COndrel* CArticulationPtr::LookUp() const {
    CScore* score = GetScore();
    return score ? FindArticulationAt(*score, m_track, m_measure, m_slice, m_voice) : nullptr;
}

}  // namespace KE
