/*
 * Holds the note heads of one voice at one point of a staff and answers for their place in time,
 * beaming, ties, stem geometry and drawing. Location questions go through the chord's cell to its
 * vertical slice and measure. Beam groups, articulation marks and collapsed ties are changed in
 * the song's records through the engraving services, not in the drawn objects. Drawing, extents
 * and hit tests share the same helpers and take the stem's end from the beam node when there is
 * one, so the beam must be fitted before they give final positions. Much of the code relies on the
 * heads being sorted from the highest pitch down.
 */
#include "scrivel/symbols/Chord.h"

#include <algorithm>

#include "scrivel/draw/CueGuard.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/NoteValue.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/ListDescendentInfo.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Beam.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/EngraveArticulationLink.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/EngraveOrnamentLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/Fingering.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Tie.h"
#include "scrivel/symbols/UndoEdit.h"

namespace KE {

IMPLEMENT_DYNAMIC(CChord, COndrel)

namespace {

// Note values end at the 256th (six flags); a damaged length that asks for
// more, or for more tremolo strokes than a stem holds, draws the most there are.
constexpr LONG kMostDrawnFlags = 6;
constexpr LONG kMostDrawnStrokes = 4;
// Caps the top only. Negative counts pass through (9 gives 6, -2 stays -2), because DrawSelf reads
// a count below -1 as a chord without a stem.
LONG DrawnFlagCount(LONG flags) { return std::min(flags, kMostDrawnFlags); }

// Anything but kStemDown counts as up, kStemNone included, so DrawSelf and AccumulateSides rule
// out kStemNone for themselves.
EStemDirection StemOf(LONG direction) { return direction == kStemDown ? EStemDirection::Down : EStemDirection::Up; }

// A length in 15ths that is a sum of at most three powers of two.
bool IsNoteValueLength(LONG length) {
    if (length <= 0 || length % 15) return false;
    LONG rest = length / 15;
    // Takes away the largest power of two up to three times. 105 is 7 units: 4, 2 and 1 go and
    // nothing is left, so it passes. 225 is 15 units: after 8, 4 and 2 one unit remains, so it
    // fails.
    for (int i = 0; i < 3 && rest > 0; ++i) {
        LONG p = 1;
        while (p * 2 <= rest) p *= 2;
        rest -= p;
    }
    return rest == 0;
}

// The strokes of a two-chord tremolo, in device units relative to the first
// chord: they lie on the line from its stem end to its partner's, one beam
// spacing apart towards the heads. Levels up to the written value's beam
// lines join the stems; the others stop short of both (tremolo strokes).
struct CTremoloStrokes {
    LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    LONG stemWidth = 0;
    // The defaults mean no strokes: with the first level above the last, the drawing loop and the
    // hit test both do nothing.
    LONG firstLevel = 1, lastLevel = 0, joinedLevels = 0;
    EStemDirection direction = EStemDirection::Up;
    bool cue = false;
};

CTremoloStrokes LayOutTremoloStrokes(const CChord& chord, const CChord& partner, COndrelDC* odc) {
    CScrivelDC& dc = GetScrivelDC(odc);
    CTremoloStrokes s;
    s.cue = chord.IsSmall();
    s.direction = StemOf(chord.m_stemDirection);
    const EStemSide side = chord.m_stemDirection == kStemUp ? EStemSide::Right : EStemSide::Left;
    s.x0 = dc.StemAttachDeviceX(chord.GetHeadCentreDeviceX(dc), side, s.cue, false);
    // x0 is relative to the chord, while the two stem positions count from the measure. Only their
    // difference is used: stems at 300 and 420 with x0 at 12 put x1 at 132.
    s.x1 = s.x0 + partner.GetStemDeviceX(odc) - chord.GetStemDeviceX(odc);
    const CBeamNode* a = chord.GetBeamNode();
    const CBeamNode* b = partner.GetBeamNode();
    // A node's stem end wins over the chord's own, since the fitted beam line may have lengthened
    // or shortened the stem.
    s.y0 = dc.LogToDevY(a ? a->GetStemEnd() : chord.m_stemEnd);
    s.y1 = dc.LogToDevY(b ? b->GetStemEnd() : partner.m_stemEnd);
    s.stemWidth = dc.Metrics().stemThickness;
    s.joinedLevels = std::max<LONG>(0, DrawnFlagCount(chord.m_flags));
    // Three strokes on a chord with one flag give levels 1 to 3, of which level 1 joins the stems
    // and 2 and 3 stop short. If the chords share a beam with one common line, the first level
    // becomes 2 and only the short strokes are left to draw.
    s.lastLevel = std::min<LONG>(std::max<LONG>(chord.m_tremoloStrokes, s.joinedLevels), kMostDrawnStrokes);
    // Lines the two chords' own beam already draws are not drawn again.
    if (a && b && a->GetBeam() && a->GetBeam() == b->GetBeam())
        s.firstLevel = std::min(a->GetRightInner(), s.joinedLevels) + 1;
    return s;
}

// Whether a device point relative to the first chord lies on the strokes.
bool TremoloStrokesContain(const CTremoloStrokes& s, const CScrivelDC& dc, CPoint p, LONG slack) {
    // Besides skipping empty layouts, this keeps the division below from a zero or negative width.
    if (s.firstLevel > s.lastLevel || s.x1 <= s.x0) return false;
    if (p.x < s.x0 - slack || p.x > s.x1 + s.stemWidth + slack) return false;
    // Height of the outermost stroke at the point's x, found along the line between the stem ends.
    // The product is formed in 64 bits so that long distances cannot overflow it.
    const LONG lineY = s.y0 + LONG(std::int64_t(s.y1 - s.y0) * (p.x - s.x0) / (s.x1 - s.x0));
    const LONG space = dc.Metrics().staffSpace, thickness = dc.Metrics().halfSpace;
    const LONG reach = space * (s.lastLevel - 1) + thickness;
    // The strokes stack towards the heads, which is downwards (growing y) for stems up. With a
    // staff space of 8, a thickness of 4, levels 1 to 3 and the line at y 10, the reach is 20:
    // stems up cover 10 to 30, stems down -10 to 10.
    const LONG from = s.direction == EStemDirection::Up ? lineY + space * (s.firstLevel - 1) : lineY - reach;
    const LONG to = s.direction == EStemDirection::Up ? lineY + reach : lineY - space * (s.firstLevel - 1);
    return p.y >= from - slack && p.y <= to + slack;
}

}  // namespace

CChord::CChord() = default;

CChord::CChord(CChordCell* cell, int voice) : m_voice(voice), m_cell(cell) {
    if (m_cell) m_cell->PushChord(this);
}

CChord::~CChord() {
    // A chord that goes takes its place in the beam with it.
    if (CBeamNode* node = GetBeamNode()) {
        if (CBeam* beam = node->GetBeam()) {
            // RemoveNode hands the node over to the caller, so it is deleted here. The order
            // matters: the beam's list must let go of the node before its memory does.
            beam->RemoveNode(node);
            delete node;
        } else {
            // A node of no beam stands in no list, so it is enough to cut the links in both
            // directions; otherwise the node would point to a chord that is gone.
            node->m_chord = nullptr;
            SetBeamNode(nullptr);
        }
    }
}

// ---- structure ----

CChord* CChord::GetNextInCell() const {
    if (!m_cell) return nullptr;
    const auto& chords = m_cell->GetChords();
    // The position is searched for at each call, so it stays right after chords are added or
    // removed. A chord that is last, or not in its cell's list, has no next one.
    auto it = std::find(chords.begin(), chords.end(), this);
    return it == chords.end() || it + 1 == chords.end() ? nullptr : *(it + 1);
}

CNoteHead* CChord::FindNoteHeadByPitch(int pitch) const {
    // Only the low byte of the wanted pitch is compared. Heads without an engraved note are passed
    // over, and of several matching heads the first in the list is returned.
    for (CNoteHead* h : m_heads)
        if (h->GetEngraveNote() && h->GetPitch() == (pitch & 0xFF)) return h;
    return nullptr;
}

CNoteHead* CChord::GetStemBaseNoteHead() const {
    // The stem starts at the head farthest from its free end. With the heads sorted downwards that
    // is the lowest head for stems up and the highest for stems down or none. Callers test for
    // null, as a chord may have no heads.
    return m_stemDirection == kStemUp ? GetLastNoteHead() : GetFirstNoteHead();
}

CMeasure* CChord::GetMeasure() const { return m_cell ? m_cell->GetMeasure() : nullptr; }

CStaff* CChord::GetStaff() const { return m_cell ? m_cell->GetStaff() : nullptr; }

CVerticalSlice* CChord::GetVerticalSlice() const { return m_cell ? m_cell->GetVerticalSlice() : nullptr; }

CVerticalMeasure* CChord::GetVerticalMeasure() const {
    CVerticalSlice* slice = GetVerticalSlice();
    return slice ? slice->GetVerticalMeasure() : nullptr;
}

LONG CChord::GetChordMeasureIndex() const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    // -1 marks a chord that is not placed in a vertical measure.
    return vm ? vm->GetMeasureIndex() : -1;
}

CSlice CChord::GetSlice() const { return m_cell ? m_cell->GetSlice() : CSlice(); }

CLocation CChord::GetChordLocation() const { return CLocation(GetChordMeasureIndex(), GetSlice()); }

CSlice CChord::GetNotesStartSlice() const { return GetSlice().PlusTicks(m_startOffset); }

CLocation CChord::GetNotesStartLocation() const {
    CLocation at = GetChordLocation();
    // Only the slice is shifted; the measure index stays the chord's own.
    if (m_startOffset) at.m_slice = at.m_slice.PlusTicks(m_startOffset);
    return at;
}

CLocation CChord::GetEndLocation() const {
    CLocation at = GetChordLocation();
    CVerticalMeasure* vm = GetVerticalMeasure();
    // The span is counted in the meter of the chord's own measure. Without a vertical measure, or
    // with a span of 0 or less, the end is the chord's start.
    if (vm && m_span > 0) at.AddTicks(m_span, vm->GetMeter());
    return at;
}

bool CChord::GetEndLocationByTicks(CLocation& location) const {
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (!conductor) return false;
    // Goes by way of song ticks instead of one measure's meter. A negative span counts as 0, and
    // without a conductor the caller's location is left as it was.
    location = conductor->GetLocationOfTick(conductor->GetTickOfLocation(GetChordLocation()) +
                                            std::max<LONG>(m_span, 0));
    return true;
}

bool CChord::HasGraceSlash() const {
    // The slash shows only on a small chord whose grace group has no more than one chord; longer
    // groups go without, even when the group's slash is set.
    return IsSmall() && m_ornamentGroup && m_ornamentGroup->IsGraceNoteGroup() && m_ornamentGroup->HasSlash() &&
           m_ornamentGroup->GetGraceChordCount() <= 1;
}

bool CChord::HasUntiedNote() const {
    if (IsRest()) return false;
    // One head without an incoming tie is enough, so a chord that is tied only in part still
    // counts as newly struck.
    for (CNoteHead* h : m_heads)
        if (!h->GetTieIn()) return true;
    return false;
}

LONG CChord::GetBeamCount(bool wholeBeam) const {
    const CBeamNode* node = GetBeamNode();
    if (!node) return m_flags;
    // Both ways take the largest of the same four counts. They part only on a node whose counts
    // are still -1: this one starts from 0 and returns 0, the other returns -1.
    if (wholeBeam) {
        LONG most = 0;
        for (LONG n : {node->GetLeftInner(), node->GetLeftOuter(), node->GetRightInner(), node->GetRightOuter()})
            most = std::max(most, n);
        return most;
    }
    return std::max(node->GetLeftCount(), node->GetRightCount());
}

// ---- beaming ----

namespace {

// The lines a chord's beam gives it on its busier side, else its flags.
LONG BeamLinesOf(const CChord& chord) {
    const CBeamNode* node = chord.GetBeamNode();
    // Outer counts only: what matters for beaming is the number of lines that reach the stem.
    return node ? std::max(node->GetLeftOuter(), node->GetRightOuter()) : chord.m_flags;
}

// The first chord of the track and voice in the columns after (before) the
// chord's own, across measures, when the two may share a beam.
CChord* FindBeamableNeighbour(const CChord& chord, bool forward) {
    CScoreServices* services = CScoreServices::Get();
    CVerticalSlice* own = chord.GetVerticalSlice();
    CTrack* track = chord.GetTrack();
    if (!services || !own) return nullptr;
    auto step = [&](COndrel* column) {
        return forward ? services->GetNextVerticalSlice(column, true)
                       : services->GetPreviousVerticalSlice(column, true);
    };
    for (COndrel* column = step(own); column; column = step(column)) {
        auto* cell = dynamic_cast<CChordCell*>(services->FindChordCell(column, track));
        CChord* found = cell ? cell->FindExactChordOfVoice(chord.m_voice) : nullptr;
        // Columns where this voice has no chord are skipped, so the neighbour may stand several
        // columns or measures away.
        if (!found) continue;
        // CanBeamWith is asked of the earlier chord, because it compares that chord's end with the
        // later one's start. The first chord found decides: if the two cannot share a beam, the
        // search ends without looking past it.
        const bool beamable = forward ? chord.CanBeamWith(found) : found->CanBeamWith(&chord);
        return beamable ? found : nullptr;
    }
    return nullptr;
}

}  // namespace

bool CChord::CanBeamWith(const CChord* other) const {
    if (!other) return false;
    if (!other->IsRest()) {
        // Both sides need at least one line, but a chord without heads is let off its own test, so
        // a beam can run on from a rest.
        if ((GetNoteHeadCount() > 0 && BeamLinesOf(*this) < 1) || BeamLinesOf(*other) < 1) return false;
        // The next chord must begin exactly where this one ends. A span of 240 ticks followed by a
        // chord 480 ticks after this one's start leaves a gap, and no beam.
        return GetEndLocation() == other->GetChordLocation();
    }
    if (BeamLinesOf(*this) < 1) return false;
    // A rest can be joined only inside a tuplet that both belong to; outside tuplets a rest ends
    // the beam.
    return GetTuplet() && GetTuplet() == other->GetTuplet();
}

CChord* CChord::FindNextBeamableChord() const { return FindBeamableNeighbour(*this, true); }

CChord* CChord::FindPreviousBeamableChord() const { return FindBeamableNeighbour(*this, false); }

void CChord::SetBeamGroupWith(CChord* next, int kind) {
    if (kind < 0 || kind > 3) KE_INTERNAL_ERROR();
    // Pairs that cannot be beamed are ignored silently. This also catches a null neighbour before
    // it is used below.
    if (!CanBeamWith(next)) return;
    CEngraveServices::Require().SetBeamGroup(UndoManager(), GetTrack(), GetChordLocation(), m_voice, next->GetTrack(),
                                             next->GetChordLocation(), next->m_voice, kind);
}

void CChord::DeleteBeamGroup() {
    CEngraveServices::Require().DeleteBeamGroup(UndoManager(), GetTrack(), GetChordLocation(), m_voice);
}

LONG CChord::GetNoteValue() const {
    // One scale on which each step up halves the length: breve -3, whole -2, half -1, quarter 0,
    // eighth 1, and so on by flags. The long values are told by their head, the rest by the flag
    // count, where negative counts become 0.
    switch (m_headKind) {
    case kHeadBreve:
        return -3;
    case kHeadWhole:
        return -2;
    case kHeadHalf:
        return -1;
    default:
        return std::max<LONG>(m_flags, 0);
    }
}

CTrack* CChord::GetTrack() const { return m_cell ? m_cell->GetTrack() : nullptr; }

// ---- changes ----

void CChord::AddNoteHead(CNoteHead* head, int pitch) {
    if (!head) KE_INTERNAL_ERROR();
    const BYTE key = BYTE(pitch);
    // Keeps the heads in falling pitch order, which the stem, extent and ledger line code depends
    // on. With 67 and 60 present, 64 goes between them, and a second 60 goes behind the first. The
    // given pitch decides the place, not the pitch the new head reports.
    auto it = m_heads.begin();
    while (it != m_heads.end() && BYTE((*it)->GetPitch()) >= key) ++it;
    m_heads.insert(it, head);
}

void CChord::RemoveNoteHead(CNoteHead* head) {
    // The head is only taken out of the list; it is not deleted and still names this chord. A head
    // that is not in the list is an internal error.
    auto it = std::find(m_heads.begin(), m_heads.end(), head);
    if (it == m_heads.end()) KE_INTERNAL_ERROR();
    m_heads.erase(it);
}

void CChord::SetArticulation(CArticulation* articulation) {
    if (CArticulation* old = GetArticulation(); old && old != articulation) {
        // Both links are cut before the deletion, so the old articulation no longer names the
        // chord when it goes.
        m_attached->articulation = nullptr;
        old->SetChord(nullptr);
        old->DeleteHierarchy(false, true, 0, 0);
    }
    // Clearing a chord that has nothing attached does not touch attached() and leaves m_attached
    // unset.
    if (articulation || m_attached) attached().articulation = articulation;
}

void CChord::SetOrnament(COndrel* ornament, bool keepOld) {
    COndrel* old = GetOrnament();
    // With keepOld the old ornament is unhooked but not deleted. Setting the same ornament again
    // deletes nothing either.
    if (old && old != ornament && !keepOld) old->DeleteHierarchy(false, true, 0, 0);
    if (ornament || m_attached) attached().ornament = ornament;
}

void CChord::SetStemDirection(LONG direction) {
    // In a grace note group the direction also goes into the song's record, under undo; for other
    // chords only the drawn field changes.
    if (m_ornamentGroup && m_ornamentGroup->IsGraceNoteGroup())
        m_ornamentGroup->SetStemDirection(UndoManager(), direction);
    m_stemDirection = direction;
}

LONG CChord::GetGraceStemDirection() const {
    return m_ornamentGroup && m_ornamentGroup->IsGraceNoteGroup() ? m_ornamentGroup->GetStemDirection() : 0;
}

void CChord::SetGraceSlash(bool on) {
    if (m_ornamentGroup && m_ornamentGroup->IsGraceNoteGroup()) m_ornamentGroup->SetSlash(UndoManager(), on);
}

bool CChord::ChangePitch(int semitones) {
    // All heads move within one undo edit. End is reached only after the last head has taken its
    // new pitch; if one raises a COndrelException, the edit is left without it and the caller gets
    // false.
    CUndoEdit edit(UndoManager(), "Change Pitch");
    try {
        // The heads may be rebuilt by nothing here: the edits change the song only.
        const std::vector<CNoteHead*> heads = m_heads;
        for (CNoteHead* h : heads) h->SetPitch(UndoManager(), h->GetPitch() + semitones, false);
        edit.End();
        return true;
    } catch (const COndrelException&) {
        return false;
    }
}

std::string CChord::GetPitchNamesText() const {
    std::string text;
    for (CNoteHead* h : m_heads) {
        char letter = ' ';
        LONG accidental = kAccidentalNone;
        h->GetLetterAndAccidental(letter, accidental);
        if (!text.empty()) text += '\n';
        text += letter;
        // Only the low three bits choose the sign, and values not listed add nothing. The names
        // follow the heads from high to low, one to a line, so C sharp over A gives "C#" and then
        // "A".
        switch (accidental & 7) {
        case 1:
            text += "#";
            break;
        case 2:
            text += "##";
            break;
        case 4:
            text += "b";
            break;
        case 5:
            text += "bb";
            break;
        default:
            break;
        }
    }
    return text;
}

// ---- articulation marks ----

void CChord::AddArticulationMark(LONG kind, bool flip) {
    CEngraveArticulationLink* record = CEngraveServices::Require().FindArticulation(GetTrack(), GetChordLocation(),
                                                                                    m_voice, UndoManager(), true);
    if (!record) return;
    CUndoManager* undo = UndoManager();
    const LONG first = record->GetFirstKind(), second = record->GetSecondKind();
    // An empty first slot stands for an empty record, so the second slot is reset too.
    // RemoveArticulationMark keeps to this by moving the second mark up.
    if (first == kArtNone) {
        record->SetFirstKind(undo, kind);
        record->SetSecondKind(undo, kArtNone);
        record->SetFlip(undo, flip);
        return;
    }
    // Returns before the first write when nothing would change. The flip belongs to the record, so
    // it applies to both marks, and for a mark already present it is all that is updated.
    if ((first == kind || second == kind) && record->GetFlip() == flip) return;
    record->SetFlip(undo, flip);
    if (first == kind || second == kind) return;
    // The larger kind value goes first. With 3 stored, adding 5 gives 5 and 3, while adding 2
    // gives 3 and 2. There are two slots only: adding 4 to 5 and 3 gives 5 and 4, and adding 7 to
    // 5 and 3 gives 7 and 5, so the 3 is dropped both times.
    if (first < kind) {
        record->SetSecondKind(undo, first);
        record->SetFirstKind(undo, kind);
    } else {
        record->SetSecondKind(undo, kind);
    }
}

void CChord::RemoveArticulationMark(LONG kind) {
    CEngraveArticulationLink* record = CEngraveServices::Require().FindArticulation(GetTrack(), GetChordLocation(),
                                                                                    m_voice, UndoManager(), false);
    if (!record) return;
    CUndoManager* undo = UndoManager();
    if (record->GetFirstKind() == kind) {
        // The second mark moves up so that the first slot is not left empty while the second is in
        // use.
        record->SetFirstKind(undo, record->GetSecondKind());
        record->SetSecondKind(undo, kArtNone);
    } else if (record->GetSecondKind() == kind) {
        record->SetSecondKind(undo, kArtNone);
    }
}

void CChord::ReplaceArticulationMarks(LONG kind, bool flip) {
    CEngraveArticulationLink* record = CEngraveServices::Require().FindArticulation(GetTrack(), GetChordLocation(),
                                                                                    m_voice, UndoManager(), false);
    if (!record) {
        // With no record to overwrite, adding does the same job, since it asks for the record with
        // the last argument true.
        AddArticulationMark(kind, flip);
        return;
    }
    CUndoManager* undo = UndoManager();
    record->SetFirstKind(undo, kind);
    record->SetSecondKind(undo, kArtNone);
    record->SetFlip(undo, flip);
}

// ---- tie collapsing ----

LONG CChord::GetCollapsedTieLength(bool ignoreVoices) const {
    // -1 means that no tie has counted yet, which keeps it apart from a written length of 0.
    LONG length = -1;
    for (CNoteHead* h : m_heads) {
        CTie* tie = h->GetTieOut();
        CNoteHead* end = tie ? tie->GetEndHead() : nullptr;
        CChord* to = end ? end->GetChord() : nullptr;
        // Only ties that end in the same measure count, and only those within the voice unless
        // voices are ignored. Heads without such a tie are passed over, so not every note of the
        // chord has to be tied.
        if (!to || to->GetMeasure() != GetMeasure()) continue;
        if (!ignoreVoices && to->m_voice != m_voice) continue;
        const LONG l = to->GetWrittenLength();
        // Ties to chords of different written lengths have no common sum, and the answer is 0.
        if (length >= 0 && l != length) return 0;
        length = l;
    }
    // The check is on the tied chord's length alone. With a span of 480 tied to a written 240, 240
    // is 16 units of 15 and passes, so the result is 720.
    if (length <= 0 || !IsNoteValueLength(length)) return 0;
    return length + m_span;
}

bool CChord::CollapseTies() {
    try {
        // Voices are not ignored here. 0 also comes back when there is no usable tie, when the
        // tied lengths differ, or when the length is not a note value.
        const LONG combined = GetCollapsedTieLength(false);
        if (combined <= 0)
            RaiseEngineError(18228,
                             "Notes must be assigned to same voice (single, "
                             "upper, lower) to collapse the tie.");
        LONG value = 0, dots = 0, factor = 0;
        // The sum must also be one that FactorTupletRatio can break down. Both tests come before
        // the first change to the song, so a refused collapse changes nothing.
        if (!FactorTupletRatio(combined, value, dots, factor))
            RaiseEngineError(18227,
                             "Collapsing the tie would result in irregular "
                             "note duration. Try changing voice "
                             "of notes.");
        CEngraveServices& services = CEngraveServices::Require();
        CUndoManager* undo = UndoManager();
        services.SetCollapsedLength(undo, GetTrack(), GetChordLocation(), m_voice, combined);
        for (CNoteHead* h : m_heads) {
            CTie* tie = h->GetTieOut();
            CNoteHead* end = tie ? tie->GetEndHead() : nullptr;
            CChord* to = end ? end->GetChord() : nullptr;
            if (!to) continue;
            // The flag is cleared on all heads of the chord the tie leads to, not just on the tied
            // one.
            for (CNoteHead* t : to->GetNoteHeads())
                if (CEngraveNoteLink* note = t->GetEngraveNote()) note->ClearUserTieFlag(undo);
        }
        return true;
    } catch (const COndrelException&) {
        return false;
    }
}

void CChord::ClearCollapsedTies() {
    // A stored length of 0 stands for not collapsed. The user tie flags that CollapseTies cleared
    // are not set again.
    CEngraveServices::Require().SetCollapsedLength(UndoManager(), GetTrack(), GetChordLocation(), m_voice, 0);
}

LONG CChord::GetDurationWithOrnaments() const {
    CEngraveServices* services = CEngraveServices::Get();
    if (!services) return 0;
    // Reads the length that CollapseTies stores for this place and voice. Without engraving
    // services the answer is 0.
    return services->GetCollapsedLength(GetTrack(), GetChordLocation(), m_voice);
}

LONG CChord::GetTiedEndX() const {
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    CMeasure* measure = GetMeasure();
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (!conductor || !staff) return GetAbsoluteOrigin().x;
    const auto endOf = [&](const CChord* c) {
        return conductor->GetTickOfLocation(c->GetChordLocation()) + std::max<LONG>(c->m_span, 0);
    };
    LONG end = endOf(this);
    // Every chord the notes' ties reach, each counted once.
    std::vector<const CChord*> todo{this}, seen{this};
    while (!todo.empty()) {
        const CChord* c = todo.back();
        todo.pop_back();
        for (CNoteHead* h : c->m_heads) {
            CNoteHead* next = h->GetNextTied();
            CChord* reached = next ? next->GetChord() : nullptr;
            if (!reached || std::find(seen.begin(), seen.end(), reached) != seen.end()) continue;
            seen.push_back(reached);
            todo.push_back(reached);
            end = std::max(end, endOf(reached));
        }
    }
    const auto measureStart = [&](LONG m) { return conductor->GetTickOfLocation(CLocation(m, CSlice(0, 1920))); };
    const LONG last = staff->GetLastMeasureNumber();
    // Ties that run on past this staff are cut at the end of its last measure.
    end = std::min(end, measureStart(last + 1));
    LONG m = conductor->GetLocationOfTick(end).m_measure;
    // An end exactly on a barline belongs to the measure it closes. With measures of 1920 ticks
    // counted from 0, tick 3840 is found as the start of measure 2; stepping back gives tick 1920
    // of measure 1, its right edge, and not the left edge of the next measure.
    if (m > 0 && end == measureStart(m)) --m;
    // Holds the measure between the chord's own and the staff's last.
    m = std::clamp<LONG>(m, measure->GetMeasureIndex(), last);
    CVerticalMeasure* vm = FindVerticalMeasure(*score, m);
    if (!vm) return GetAbsoluteOrigin().x;
    bool before = false, after = false;
    return vm->GetAbsoluteLeft() + vm->GetXOfTick(end - measureStart(m), before, after);
}

CChord* CChord::FindGraceTarget() const {
    if (!m_ornamentGroup || !m_ornamentGroup->IsGraceNoteGroup()) return nullptr;
    CScore* score = FindScore();
    if (!score) return nullptr;
    const CLocation target = m_ornamentGroup->GetTargetLocation();
    // The grace chord is matched with its target by voice as well as by place and track.
    return FindSoundingChordAt(*score, GetTrack(), target.m_measure, target.m_slice, m_voice);
}

CChord* CChord::GetGraceTarget(CLocation& target, CLocation& groupStart, CLocation& groupEnd) const {
    if (m_ornamentKind != 3 || !m_ornamentGroup || !m_ornamentGroup->IsGraceNoteGroup()) return nullptr;
    // The three locations are filled before the target is looked up, so they are valid even if no
    // chord is found there. They stay untouched when the early return is taken.
    target = m_ornamentGroup->GetTargetLocation();
    m_ornamentGroup->GetRange(groupStart, groupEnd);
    return FindGraceTarget();
}

// ---- drawn-chord helpers ----

CChord* CChord::GetChordOf(COndrel* object, bool allowRest) {
    if (!object) return nullptr;
    // A note head answers with its chord at once; allowRest matters only when the object is itself
    // a chord.
    if (object->IsKindOf(RUNTIME_CLASS(CNoteHead))) return static_cast<CNoteHead*>(object)->GetChord();
    if (!object->IsKindOf(RUNTIME_CLASS(CChord))) return nullptr;
    auto* chord = static_cast<CChord*>(object);
    return chord->IsRest() && !allowRest ? nullptr : chord;
}

void CChord::DeleteWithOrnament(COndrel* object, CUndoManager* undo) {
    CChord* chord = GetChordOf(object, false);
    if (!chord) return;
    CEngraveServices* services = CEngraveServices::Get();
    const CLocation at = chord->GetChordLocation();
    CEngraveOrnamentLink* ornament = services ? services->FindOrnament(chord->GetTrack(), at) : nullptr;
    // Only an ornament performed from this chord goes with it; a chord inside
    // a longer figure leaves the figure alone.
    CLocation start, end;
    if (ornament) ornament->GetRange(start, end);
    // When the ornament starts here, deleting it from the song is the whole job, and the drawn
    // chord is left alone.
    if (ornament && start == at) {
        ornament->DeleteFromSong(undo, true);
        return;
    }
    // Comes first because a chord passes OnRemoved on to its heads, which must still be there.
    object->OnRemoved();
    // Ties go while their heads still know their chords: the measures list
    // them, and a chord lets go of its heads before it deletes them.
    std::vector<CNoteHead*> heads;
    if (object == chord)
        heads = chord->GetNoteHeads();
    else if (auto* head = dynamic_cast<CNoteHead*>(object))
        heads.push_back(head);
    // Both tie pointers are read before the first tie is deleted, and that deletion may take the
    // second with it. Each one is therefore compared with what the head holds now before it is
    // used.
    for (CNoteHead* head : heads)
        for (CTie* tie : {head->GetTieIn(), head->GetTieOut()})
            if (tie && (tie == head->GetTieIn() || tie == head->GetTieOut())) tie->DeleteHierarchy(true, true, 0, 0);
    // The object detaches itself from its parent and may be gone afterwards, so nothing may use it
    // from here on.
    object->DeleteHierarchy(true, true, 0, 1);
}

// ---- geometry ----

CUndoManager* CChord::UndoManager() const { return GetSongUndoManager(); }

LONG CChord::GetHeadCentreDeviceX(CScrivelDC& dc) const {
    // The result is relative to the chord's column: the shift moves the whole chord sideways, and
    // half a head's width leads from its left edge to the centre.
    return dc.LogToDevX(m_shift) + (IsSmall() ? dc.CueMetrics().noteheadWidth / 2 : dc.Metrics().noteheadLeftHalf);
}

LONG CChord::GetStemX(COndrelDC* odc) const {
    CScrivelDC& dc = GetScrivelDC(odc);
    CVerticalSlice* slice = GetVerticalSlice();
    const EStemSide side = m_stemDirection == kStemUp ? EStemSide::Right : EStemSide::Left;
    // A logical x from the measure's left edge, unlike the device value of GetStemDeviceX.
    return (slice ? slice->GetX() : 0) +
           dc.DevToLogX(dc.StemAttachDeviceX(GetHeadCentreDeviceX(dc), side, IsSmall(), false));
}

LONG CChord::GetStemDeviceX(COndrelDC* odc) const {
    CScrivelDC& dc = GetScrivelDC(odc);
    CVerticalSlice* slice = GetVerticalSlice();
    CMeasure* measure = GetMeasure();
    const EStemSide side = m_stemDirection == kStemUp ? EStemSide::Right : EStemSide::Left;
    // The measure's position is added and taken off again, so the result counts from the measure's
    // left edge. Two chords' values can be compared only within one measure.
    const LONG measureX = measure ? measure->GetAbsoluteOrigin().x : 0;
    return dc.LogToDevX(measureX) + dc.LogToDevX(slice ? slice->GetX() : 0) +
           dc.StemAttachDeviceX(GetHeadCentreDeviceX(dc), side, IsSmall(), false) - dc.LogToDevX(measureX);
}

void CChord::GetVerticalExtent(COndrelDC* odc, bool staff, bool articulation, bool fingering, LONG& top, LONG& bottom,
                               LONG& spaceAbove, LONG& spaceBelow) const {
    // A chord without heads reports 0 for all four values.
    top = bottom = spaceAbove = spaceBelow = 0;
    CNoteHead* base = GetStemBaseNoteHead();
    if (!base) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const LONG stemEnd = GetBeamNode() ? GetBeamNode()->GetStemEnd() : m_stemEnd;
    // A flag count below -1 means there is no stem; the heads alone then set the extent.
    const bool stem = m_flags >= -1 && m_stemDirection != kStemNone;
    // Y grows downwards, so the smaller value is the upper one. The heads are kept within the
    // extent even if a stem end falls among them, and 64 units, one staff space, are added above
    // the top head.
    if (m_stemDirection == kStemUp) {
        bottom = dc.StaffStepToY(GetLastNoteHead()->m_step);
        top = stem ? std::min(stemEnd, dc.StaffStepToY(GetFirstNoteHead()->m_step) - 64)
                   : dc.StaffStepToY(GetFirstNoteHead()->m_step) - 64;
    } else {
        top = dc.StaffStepToY(GetFirstNoteHead()->m_step) - 64;
        bottom = stem ? std::max(stemEnd, dc.StaffStepToY(GetLastNoteHead()->m_step))
                      : dc.StaffStepToY(GetLastNoteHead()->m_step);
    }
    // Kept so that the space taken by marks, fingering and staff can be told apart at the end.
    // Notes from 40 with a mark reaching up to -20 give a top of -20 and 60 units of space above.
    const LONG noteTop = top, noteBottom = bottom;
    if (articulation && GetArticulation()) {
        CRect r;
        GetArticulation()->GetBounds(r, odc, 0, false);
        if (!r.IsRectEmpty()) {
            top = std::min(top, r.top);
            bottom = std::max(bottom, r.bottom);
        }
    }
    if (fingering) {
        if (CMeasure* measure = GetMeasure()) {
            // The fingering is a cell of its own in the staff row, found by the chord's slice.
            if (CCell* cell = measure->FindVerticalObject(kStaffRowKind, GetSlice(), RUNTIME_CLASS(CFingering))) {
                CRect r;
                cell->GetBounds(r, odc, 0, false);
                if (!r.IsRectEmpty()) {
                    top = std::min(top, r.top);
                    bottom = std::max(bottom, r.bottom);
                }
            }
        }
    }
    if (staff) {
        // The staff reaches from 0 to 64 times the number of line gaps: five lines end at 256. A
        // staff of one line or none ends at 0.
        top = std::min<LONG>(top, 0);
        CStaff* s = GetStaff();
        const LONG lines = s ? s->GetLineCount(-1) : 5;
        bottom = std::max<LONG>(bottom, std::max<LONG>(lines - 1, 0) * 64);
    }
    spaceAbove = std::max<LONG>(noteTop - top, 0);
    spaceBelow = std::max<LONG>(bottom - noteBottom, 0);
}

std::vector<CChord::CLedger> CChord::CollectLedgerLines() const {
    std::vector<CLedger> lines;
    // 127 means that no head has come before. Steps count downwards from the top line with a line
    // at each even step, so the five staff lines are 0 to 8 and ledger lines begin at -2 and 10.
    LONG previous = 127;
    LONG i = 0;
    for (CNoteHead* h : m_heads) {
        // Integer division rounds towards 0, that is, towards the staff: a head at -3 needs the
        // line at -2 and one at 11 the line at 10, while -1 becomes 0 and needs none.
        i = (h->m_step / 2) * 2;
        if (i <= -2 || i >= 10) lines.push_back({i, h->m_flipped});
        // Fills the lines above the staff between the last head and this one. After a head at -6,
        // a head at 0 adds -4 and -2.
        if (previous <= -4)
            for (LONG s = (previous / 2) * 2 + 2; s <= std::min<LONG>(i, -2); s += 2) lines.push_back({s, false});
        // A lone head at 14 starts from 10 and gets the lines down to its own. As its own line is
        // entered above too, a step can be listed twice.
        if (i >= 10)
            for (LONG s = previous == 127 ? 10 : previous; s <= i; s += 2) lines.push_back({s, false});
        previous = i;
    }
    // When the lowest head is still above the staff, the lines from it down to the staff are
    // missing so far: a lone head at -6 gets -4 and -2 here.
    if (!m_heads.empty() && i <= -2)
        for (LONG s = i + 2; s <= -2; s += 2) lines.push_back({s, false});
    return lines;
}

// ---- COndrel ----

COndrelPtr* CChord::CreatePtr() { return new CChordPtr(this); }

COndrel* CChord::GetParent() const { return m_cell; }

void CChord::ExportMusicXml(CMusicXmlExportContext& context) {
    // The pass decides which part of the chord writes: ornament, articulation or, in the remaining
    // passes, the heads.
    switch (context.GetPass()) {
    case 6:
    case 11:
        if (GetOrnament()) GetOrnament()->ExportMusicXml(context);
        return;
    case 7:
    case 8:
    case 10:
        if (GetArticulation()) GetArticulation()->ExportMusicXml(context);
        return;
    default:
        for (CNoteHead* h : m_heads) h->ExportMusicXml(context);
        return;
    }
}

bool CChord::GetOwnLocation(CLocation& location) const {
    location = GetChordLocation();
    // Answers true even without a cell, where the measure is -1; GetLocation refuses such a chord.
    return true;
}

void CChord::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    bounds = CollectedExtent(const_cast<CChord*>(this), dc, kSideLeftRight);
}

void CChord::GetRedrawBounds(CRect& bounds, COndrelDC* dc) const {
    bounds = GetAbsoluteBounds(dc);
    // The stem ends on the beam line, so a changed chord can move the whole beam.
    if (CBeamNode* node = GetBeamNode(); node && node->GetBeam())
        bounds.UnionRect(bounds, node->GetBeam()->GetAbsoluteBounds(dc));
    // A tremolo's strokes reach over to the partner's stem.
    if (CChord* partner = GetTremoloPartner()) bounds.UnionRect(bounds, partner->GetAbsoluteBounds(dc));
}

bool CChord::HitTest(LONG x, LONG y, LONG inflateX, LONG inflateY, COndrelDC* dc, LONG& partIndex,
                     CPoint parentOrigin) {
    if (COndrel::HitTest(x, y, inflateX, inflateY, dc, partIndex, parentOrigin)) return true;
    CChord* partner = GetTremoloPartner();
    if (!partner) return false;
    // The strokes between the two stems belong to the chord that begins them.
    if (IsOriginSentinel(parentOrigin)) parentOrigin = GetParentAbsoluteOrigin();
    CScrivelDC& sdc = GetScrivelDC(dc);
    // The strokes are laid out in device units from the chord's origin, so the point is made
    // relative first and then converted.
    const CPoint p(sdc.LogToDevX(x - parentOrigin.x), sdc.LogToDevY(y - parentOrigin.y));
    const LONG slack = sdc.LogToDevY(std::max(inflateX, inflateY));
    return TremoloStrokesContain(LayOutTremoloStrokes(*this, *partner, dc), sdc, p, slack);
}

CChord* CChord::GetTremoloPartner() const {
    // Only the first chord of the pair has a partner; asking the second gives null.
    if (!m_twoChordTremolo || m_secondTremoloChord || IsRest() || !m_cell) return nullptr;
    CMeasure* measure = GetMeasure();
    if (!measure) return nullptr;
    const CSlice mine = GetSlice();
    for (CCell* cell : measure->GetCellsOfKind(kStaffRowKind)) {
        auto* chords = dynamic_cast<CChordCell*>(cell);
        if (!chords) continue;
        // The first sounding chord of the voice after this one decides. If it is not marked as the
        // second of a tremolo there is no partner, and later chords are not tried. This relies on
        // the cells coming in time order.
        for (CChord* c : chords->GetChords())
            if (c->m_voice == m_voice && mine < c->GetSlice() && !c->IsRest())
                return c->m_secondTremoloChord ? c : nullptr;
    }
    return nullptr;
}

bool CChord::ForEachChild(CListDescendentInfo& walk) {
    // Walked backwards the chord hands out the same children in reverse.
    CChildWalkOrder order;
    for (CNoteHead* head : m_heads) order.Add(head);
    // The second chord of a tremolo offers only its heads when sides are gathered, so its marks
    // take no room there; other walks still reach them.
    const bool headsOnly = IsRest() || walk.m_stopAfterNoteHeads ||
                           (m_secondTremoloChord && walk.GetKind() == COndrelWalkKind::AccumulateSide);
    if (!headsOnly) {
        if (GetArticulation()) order.Add(GetArticulation());
        if (GetOrnament()) order.Add(GetOrnament());
    }
    return order.Walk(walk);
}

void CChord::DeleteHierarchy(bool detach, bool deleteChildren, LONG, LONG) {
    if (detach && m_cell) m_cell->UnlinkChord(this);
    if (deleteChildren) {
        std::vector<CNoteHead*> heads;
        // The list is emptied first and each head forgets its chord before it goes, so no head can
        // work on a list that is being taken apart.
        heads.swap(m_heads);
        for (CNoteHead* h : heads) {
            h->SetChord(nullptr);
            h->DeleteHierarchy(false, true, 0, 0);
        }
        if (CArticulation* a = GetArticulation()) {
            m_attached->articulation = nullptr;
            a->SetChord(nullptr);
            a->DeleteHierarchy(false, true, 0, 0);
        }
        if (COndrel* o = GetOrnament()) {
            m_attached->ornament = nullptr;
            o->DeleteHierarchy(false, true, 0, 0);
        }
    }
    // The chord must have been made with new. Its destructor then takes it out of its beam, and
    // the caller may not use it afterwards.
    delete this;
}

void CChord::OnRemoved() {
    // A copy is walked, so a head that changes m_heads on the way does not upset the loop.
    const std::vector<CNoteHead*> heads = m_heads;
    for (CNoteHead* h : heads) h->OnRemoved();
    COndrel::OnRemoved();
}

void CChord::DrawSelf(COndrelDC* odc) {
    CScrivelDC& dc = GetScrivelDC(odc);
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    // Under outlined performance bars the written notes step back.
    const DWORD state = dc.GetPerformanceBarMode() == 2 && m_state == 0 ? DWORD(kOndrelPageHighlight) : m_state;
    const bool cue = IsSmall();
    const LONG centre = GetHeadCentreDeviceX(dc);
    const EStemSide side = m_stemDirection == kStemUp ? EStemSide::Right : EStemSide::Left;
    // Drawn before the stem test, because chords without a stem need ledger lines too.
    for (const CLedger& l : CollectLedgerLines()) dc.DrawLedgerLines(l.step, cue, centre, side, l.wide, &state);

    // The second chord of a tremolo keeps its stem but shows no flags; 0 still passes the stem
    // test below.
    const LONG flags = m_secondTremoloChord ? 0 : DrawnFlagCount(m_flags);
    CNoteHead* base = GetStemBaseNoteHead();
    if (flags < -1 || !base || m_stemDirection == kStemNone) return;
    const LONG end = GetBeamNode() ? GetBeamNode()->GetStemEnd() : m_stemEnd;
    const EStemDirection direction = StemOf(m_stemDirection);
    // The stem is told the flag count only when the chord is beamed; flags of an unbeamed chord
    // are drawn separately below.
    dc.DrawStem(direction, cue, HasGraceSlash(), GetBeamNode() ? flags : 0, centre, base->m_step, end, &state);
    CChord* partner = GetTremoloPartner();
    // A tremolo's first chord takes its lines over to its partner instead of flags.
    if (!GetBeamNode() && flags > 0 && !partner) dc.DrawFlags(flags, direction, cue, centre, end, &state);
    if (partner) {
        const CTremoloStrokes s = LayOutTremoloStrokes(*this, *partner, odc);
        // Nothing is drawn unless the partner's stem lies to the right of this one.
        if (s.x1 > s.x0)
            for (LONG level = s.firstLevel; level <= s.lastLevel; ++level)
                dc.DrawBeamSegment(s.direction, s.cue, level, s.cue, level > s.joinedLevels, s.x0, s.y0, s.x1, s.y1,
                                   s.x0, s.x1 + s.stemWidth, &state);
    }
    if (m_performanceKind == 10 && m_tremoloStrokes > 0) {
        CEngraveServices* services = CEngraveServices::Get();
        if (services && services->FindOrnament(GetTrack(), GetChordLocation())) {
            // Half-way between the stem's end and two steps beyond the stem-side
            // head.
            CNoteHead* near = m_stemDirection == kStemUp ? GetFirstNoteHead() : GetLastNoteHead();
            // The middle is taken between the stem's end and this point: with the end at -100 and
            // the point at 60, the strokes are centred at -20.
            const LONG beyond = dc.StaffStepToY(near->m_step + (m_stemDirection == kStemUp ? -2 : 2));
            CCueGuard small(dc, cue);
            dc.DrawTremolo(std::min<LONG>(m_tremoloStrokes, kMostDrawnStrokes), direction, cue, centre,
                           (end + beyond) / 2, &state);
        }
    }
}

void CChord::AccumulateSides(CAccumulateSide& info) {
    CScrivelDC& dc = GetScrivelDC(info.m_dc);
    const bool cue = IsSmall();
    const LONG centre = GetHeadCentreDeviceX(dc);
    CNoteHead* base = GetStemBaseNoteHead();
    if (m_flags >= -1 && base && m_stemDirection != kStemNone) {
        const LONG end = GetBeamNode() ? GetBeamNode()->GetStemEnd() : m_stemEnd;
        const EStemDirection direction = StemOf(m_stemDirection);
        CRect stem = dc.GetStemBounds(direction, cue, centre, base->m_step, end);
        // Follows the rule in DrawSelf that a tremolo's second chord has no flags. A beamed chord
        // has none either, so its stem is widened on the right instead.
        if (!m_secondTremoloChord && m_flags > 0) {
            if (GetBeamNode()) {
                stem.right += dc.GetGlyphCellRect(0, 0, 72).Width();
            } else {
                const CRect flags = dc.GetFlagsBounds(DrawnFlagCount(m_flags), direction, cue, centre, end);
                info.AddRect(flags.left, flags.top, flags.right, flags.bottom);
            }
        }
        info.AddRect(stem.left, stem.top, stem.right, stem.bottom);
    }
    const EStemSide side = m_stemDirection == kStemUp ? EStemSide::Right : EStemSide::Left;
    // Ledger lines count for chords without a stem as well. Two-chord tremolo strokes are left out
    // here; HitTest and GetRedrawBounds see to them.
    for (const CLedger& l : CollectLedgerLines()) {
        const CRect r = dc.GetLedgerLineBounds(l.step, cue, centre, side, l.wide);
        info.AddRect(r.left, r.top, r.right, r.bottom);
    }
}

bool CChord::GetLocation(CLocation& location) const {
    // Without a cell the caller's location is left unchanged.
    if (!m_cell) return false;
    location = GetChordLocation();
    return true;
}

// ---- handle ----

CChordPtr::CChordPtr(CChord* chord)
    : COndrelPtr(chord),
      m_track(chord->GetTrack()),
      m_measure(chord->GetChordMeasureIndex()),
      m_slice(chord->GetSlice()),
      m_voice(chord->m_voice) {}

// Names a place and a voice without needing the chord itself; LookUp searches for it.
CChordPtr::CChordPtr(CScore* score, CTrack* track, LONG measure, const CSlice& slice, int voice)
    : COndrelPtr(score), m_track(track), m_measure(measure), m_slice(slice), m_voice(voice) {}

const CRuntimeClass* CChordPtr::GetTargetClass() const { return RUNTIME_CLASS(CChord); }

bool CChordPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CChordPtr*>(&other);
    // Slices are compared field by field, not by value, so 1/2 and 2/4 make two different handles.
    return o && o->m_track == m_track && o->m_measure == m_measure && o->m_slice.m_num == m_slice.m_num &&
           o->m_slice.m_den == m_slice.m_den && o->m_slice.m_offset == m_slice.m_offset && o->m_voice == m_voice;
}

COndrel* CChordPtr::LookUp() const {
    CScore* score = GetScore();
    // The chord is found by its place and voice, so the handle still works after the chord has
    // been rebuilt there.
    return score ? FindChordAt(*score, m_track, m_measure, m_slice, m_voice) : nullptr;
}

}  // namespace KE
