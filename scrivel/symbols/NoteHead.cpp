/*
 * Implements a note head: its place in a chord, its links to an engraved note and to ties, its
 * drawing, its spelling, its MusicXML element and a handle that finds it again. Heads joined by
 * ties form a series, and most facts about the sound (pitch, velocity, attack, release) are read
 * from the nearest engraved note at or before the head in that series. Edits go to that same note
 * with the song's undo manager, so tied heads stay in agreement. Positions mostly come from the
 * chord, and many methods accept a head without one.
 */
#include "scrivel/symbols/NoteHead.h"

#include <algorithm>
#include <string>

#include <tinyxml2.h>

#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/EngraveOrnamentLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlText.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Tie.h"
#include "scrivel/symbols/Tuplet.h"

namespace KE {

IMPLEMENT_DYNAMIC(CNoteHead, COndrelLinkedToEngrave)

namespace {

// Drum-head glyphs of accidental codes 41..45.
constexpr BYTE kDrumHeads[5] = {223, 224, 219, 231, 232};

// Codes 9..13 are the parenthesised forms of 1..5 and keep the sign in their low three bits: 12 &
// 7 = 4, a flat. Drum codes 41..45 are not drawn as accidentals, since they choose the head's
// glyph instead.
bool IsDrawnAccidental(LONG code) { return (code >= 1 && code <= 5) || (code >= 9 && code <= 13); }

// The note name's letter base of a pitched clef; false for clefs without
// pitches.
bool ClefLetterBase(LONG clef, LONG& base) {
    // The base is the letter of staff step 0, counted from A: 5 is F for the treble clefs, 0 is A
    // for the bass clef. The octave forms of the treble clef share its base because only the
    // letter matters here.
    switch (clef) {
    case kClefBass:
        base = 0;
        return true;
    case kClefTenor:
        base = 4;
        return true;
    case kClefAlto:
        base = 6;
        return true;
    case kClefTreble:
    case kClefTreble8va:
    case kClefTreble8vb:
        base = 5;
        return true;
    default:
        return false;
    }
}

// Column of an accidental's low bits in the enharmonic tables: double flat,
// flat, natural (or none), sharp, double sharp.
int EnharmonicColumn(LONG accidental) {
    // Masking with 7 lets a parenthesised sign use the column of its plain form: code 9 gives 1,
    // the sharp column. Codes that name no sign fall into the natural column.
    switch (accidental & 7) {
    case 5:
        return 0;
    case 4:
        return 1;
    case 1:
        return 3;
    case 2:
        return 4;
    default:
        return 2;
    }
}

// Rows are pitch classes from C = 0, columns come from EnharmonicColumn, and each entry is the
// accidental code after respelling one letter higher. For C natural, row 0 column 2 gives 5: D
// double flat. An entry equal to the present sign means there is no further spelling that way.
constexpr LONG kRaise[12][5] = {{5, 4, 5, 3, 2}, {5, 4, 3, 4, 1}, {5, 4, 5, 1, 3}, {5, 5, 3, 4, 2},
                                {5, 4, 4, 1, 3}, {5, 4, 5, 3, 2}, {5, 4, 3, 4, 1}, {5, 4, 5, 1, 3},
                                {5, 4, 3, 4, 2}, {5, 4, 5, 1, 3}, {5, 5, 3, 4, 2}, {5, 4, 4, 1, 3}};
// The same layout for one letter lower: C natural, row 0 column 2, gives 1, which is B sharp.
constexpr LONG kLower[12][5] = {{3, 4, 1, 1, 2}, {5, 1, 3, 2, 2}, {3, 4, 2, 1, 2}, {4, 1, 3, 1, 2},
                                {5, 3, 2, 1, 2}, {3, 4, 1, 1, 2}, {5, 1, 3, 2, 2}, {3, 4, 2, 1, 2},
                                {5, 1, 3, 1, 2}, {3, 4, 2, 1, 2}, {4, 1, 3, 1, 2}, {5, 3, 2, 1, 2}};

// The type name of a tuplet unit's normal notes.
const char* NormalTypeName(LONG ticks) {
    // A quarter is 480 ticks here, so 240 is an eighth. Lengths that match no listed value also
    // come out as a quarter.
    switch (ticks) {
    case 15:
        return "128th";
    case 30:
        return "64th";
    case 60:
        return "32nd";
    case 120:
        return "16th";
    case 240:
        return "eighth";
    case 960:
        return "half";
    case 1920:
        return "whole";
    case 3840:
        return "breve";
    default:
        return "quarter";
    }
}

}  // namespace

CNoteHead::CNoteHead(CChord* chord, LONG staffStep, CEngraveNoteLink* note) : m_chord(chord) {
    m_step = staffStep;
    // The note has to be linked before the head joins its chord: the pitch handed to AddNoteHead
    // is read through that link and would be 0 without it.
    LinkEngrave(note);
    if (GetEngrave() != note) KE_INTERNAL_ERROR();
    if (m_chord) m_chord->AddNoteHead(this, GetPitch());
}

CNoteHead::~CNoteHead() {
    // The link is undone here so that the engraved note does not keep pointing at a destroyed
    // head.
    if (m_note) UnlinkEngrave(false);
}

// ---- structure and the note ----

CNoteHead* CNoteHead::GetNextInChord() const {
    if (!m_chord) return nullptr;
    const auto& heads = m_chord->GetNoteHeads();
    // Follows the chord's own order of heads. The result is null for the last head and also for a
    // head the chord does not list.
    auto it = std::find(heads.begin(), heads.end(), this);
    return it == heads.end() || it + 1 == heads.end() ? nullptr : *(it + 1);
}

// The head's own engraved note, else that of the nearest earlier head of its
// series.
static CEngraveNoteLink* SeriesNote(const CNoteHead* head) {
    // The search only goes backwards, so a head without its own note borrows from the start of the
    // series and never from a later head. Null means that no head up to this one has a note, and
    // callers must handle it.
    for (const CNoteHead* h = head; h; h = h->GetPreviousTied())
        if (CEngraveNoteLink* note = h->GetEngraveNote()) return note;
    return nullptr;
}

int CNoteHead::GetPitch() const {
    CEngraveNoteLink* note = SeriesNote(this);
    // A missing note gives 0, which is also a valid MIDI pitch, so callers that must tell the two
    // apart have to look at the note itself.
    return note ? note->GetPitch() : 0;
}

int CNoteHead::GetPlaybackPitch() const {
    // The pitch is limited to the MIDI range before the transposition comes off as well as after
    // it. Pitch 120 with a shift of 12 becomes 127, and a transposition of 2 then gives 125;
    // limiting only at the end would give 127.
    int pitch = std::clamp<int>(GetPitch() + m_octaveShift, 0, 127);
    CStaffArrangement* part = GetStaffArrangement();
    CTrack* track = m_chord ? m_chord->GetTrack() : nullptr;
    if (part && track && part->GetShowTransposedPitches()) pitch -= track->GetTransposition();
    return std::clamp(pitch, 0, 127);
}

int CNoteHead::GetVoice() const {
    CEngraveNoteLink* note = SeriesNote(this);
    // Without an engraved note the voice of the chord stands in, and 0 is the answer when there is
    // no chord either.
    return note ? note->GetVoice() : (m_chord ? m_chord->m_voice : 0);
}

int CNoteHead::GetVelocity() const {
    CEngraveNoteLink* note = SeriesNote(this);
    if (!note || !note->GetNoteEvent()) KE_INTERNAL_ERROR();
    return note->GetVelocity();
}

int CNoteHead::GetReleaseVelocity() const {
    CEngraveNoteLink* note = SeriesNote(this);
    if (!note || !note->GetNoteEvent()) KE_INTERNAL_ERROR();
    // 64 is MIDI's usual release velocity for a note whose note-off carries none. Unlike the
    // pitch, the performance values raise an internal error when the head has no note event.
    return note->HasNoteOff() ? note->GetReleaseVelocity() : 64;
}

LONG CNoteHead::GetPerformedAttackTick() const {
    CEngraveNoteLink* note = SeriesNote(this);
    if (!note || !note->GetNoteEvent()) KE_INTERNAL_ERROR();
    return note->GetAttackTime();
}

LONG CNoteHead::GetPerformedReleaseTick() const {
    CEngraveNoteLink* note = SeriesNote(this);
    if (!note || !note->GetNoteEvent()) KE_INTERNAL_ERROR();
    // A note without a note-off counts as one tick long, so its release still comes after its
    // attack.
    return note->HasNoteOff() ? note->GetReleaseTime() : note->GetAttackTime() + 1;
}

CLocation CNoteHead::GetEngraveLocation() const {
    CEngraveNoteLink* note = SeriesNote(this);
    // Starts from the chord's place, which is what remains as the answer when the series has no
    // engraved note.
    CLocation at = GetHeadLocation();
    if (note) note->GetSliceLocation(at);
    return at;
}

CLocation CNoteHead::GetNotesStartLocation() const { return m_chord ? m_chord->GetNotesStartLocation() : CLocation(); }

CLocation CNoteHead::GetHeadLocation() const { return m_chord ? m_chord->GetChordLocation() : CLocation(); }

std::string CNoteHead::GetDescription() const {
    CTrack* track = m_chord ? m_chord->GetTrack() : nullptr;
    const CLocation at = GetHeadLocation();
    // Measures are counted from zero inside the program and from one in this text.
    return "pitch " + std::to_string(GetPitch()) + " at " + std::to_string(at.m_measure + 1) + ":" +
           std::to_string(at.m_slice.m_num) + " in track " + (track ? track->GetName() : std::string());
}

CEngraveOrnamentLink* CNoteHead::GetOrnament() const {
    CEngraveServices* services = CEngraveServices::Get();
    if (!services || !m_chord) return nullptr;
    CEngraveOrnamentLink* ornament = services->FindOrnament(m_chord->GetTrack(), GetHeadLocation());
    // The ornament is looked up by track and place, so every head of the chord finds the same one;
    // the pitch test decides whether it belongs to this head.
    return ornament && ornament->AcceptsPitch(GetPitch()) ? ornament : nullptr;
}

// ---- ties and the series ----

CNoteHead* CNoteHead::GetPreviousTied() const {
    if (!m_tieIn) return nullptr;
    // A tie can be drawn in several pieces, and the one that reaches this head may be a later
    // piece. The head the tie starts from is asked of the first piece.
    CTie* first = m_tieIn->IsContinuation() ? m_tieIn->GetFirstPieceOfTie() : m_tieIn;
    return first ? first->GetStartHead() : nullptr;
}

CNoteHead* CNoteHead::GetNextTied() const { return m_tieOut ? m_tieOut->GetEndHead() : nullptr; }

CNoteHead* CNoteHead::GetFirstOfSeries() const {
    const CNoteHead* h = this;
    // The guard ends the walk should damaged ties form a ring; the head reached by then is
    // returned. GetLastOfSeries has the same limit.
    for (int guard = 0; h->GetPreviousTied() && guard < 100000; ++guard) h = h->GetPreviousTied();
    return const_cast<CNoteHead*>(h);
}

CNoteHead* CNoteHead::GetLastOfSeries() const {
    const CNoteHead* h = this;
    for (int guard = 0; h->GetNextTied() && guard < 100000; ++guard) h = h->GetNextTied();
    return const_cast<CNoteHead*>(h);
}

CLocation CNoteHead::GetSeriesEndLocation() const {
    CNoteHead* last = GetLastOfSeries();
    // The end is that of the last head's chord, so it is the written end of the whole series and
    // not the played release.
    return last->m_chord ? last->m_chord->GetEndLocation() : CLocation();
}

// The results do not overlap: length covers this head alone, before the earlier heads of the
// series and after the later ones. Asked from the middle of tied written lengths 480, 960 and 240,
// they are 960, 480 and 240. A null pointer skips its walk, and a head without a chord counts as
// 0.
void CNoteHead::GetLengths(bool written, LONG& length, LONG* before, LONG* after) const {
    auto lengthOf = [written](const CNoteHead* h) -> LONG {
        if (!h->m_chord) return 0;
        return written ? h->m_chord->GetWrittenLength() : h->m_chord->m_span;
    };
    length = lengthOf(this);
    if (before) {
        *before = 0;
        for (CNoteHead* h = GetPreviousTied(); h; h = h->GetPreviousTied()) *before += lengthOf(h);
    }
    if (after) {
        *after = 0;
        for (CNoteHead* h = GetNextTied(); h; h = h->GetNextTied())
            *after += h->m_chord ? h->m_chord->GetWrittenLength() : 0;
    }
}

CNoteHead* CNoteHead::FindHeadOfSeriesAt(const CLocation& location) const {
    const CNoteHead* h = this;
    while (h->GetNextTied() && h->GetNextTied()->GetHeadLocation() < location) h = h->GetNextTied();
    while (h->GetPreviousTied() && h->GetPreviousTied()->GetHeadLocation() >= location) h = h->GetPreviousTied();
    return const_cast<CNoteHead*>(h);
}

CTie* CNoteHead::FindTieEndingAt(const CLocation& location) const {
    // Starting at the first head makes the answer the same whichever head of the series is asked.
    for (CNoteHead* h = GetFirstOfSeries(); h; h = h->GetNextTied())
        if (CTie* tie = h->GetTieOut(); tie && tie->GetEndHead()->GetHeadLocation() == location) return tie;
    return nullptr;
}

// ---- drawing facts ----

bool CNoteHead::IsLeftOfStem() const {
    // Heads normally stand left of an up stem and right of a down stem, and a flipped head stands
    // on the other side. A head without a chord is treated as if its stem went down.
    const bool up = m_chord && m_chord->m_stemDirection == kStemUp;
    return up ? !m_flipped : m_flipped;
}

bool CNoteHead::IsTopOfCell() const {
    if (!m_chord || m_chord->m_voice == kVoiceLower) return false;
    // The cell can hold more than this chord, so being the top head of the chord is not enough.
    CChordCell* cell = m_chord->GetChordCell();
    return cell && cell->GetTopNoteHead() == this;
}

LONG CNoteHead::GetHeadGlyph() const {
    // The head's look is settled in this order: a drum code, then the shape stored on the note,
    // then the kind the chord's length calls for. Code 43 picks the third table entry, glyph 219.
    if (m_accidental >= 41 && m_accidental <= 45) return kDrumHeads[m_accidental - 41];
    CEngraveNoteLink* note = SeriesNote(this);
    LONG kind = note ? note->GetHeadShape() : CEngraveNoteLink::kNoHeadShape;
    if (kind == CEngraveNoteLink::kNoHeadShape) kind = m_chord ? LONG{m_chord->m_headKind} : LONG{kHeadFilled};
    switch (kind) {
    case kHeadBreve:
        return 68;
    case kHeadWhole:
        return 69;
    case kHeadHalf:
        return 70;
    case kHeadFilled:
        return 71;
    default:
        // Other kinds are glyph codes; one beyond the font (a damaged song)
        // shows as a plain filled head.
        return kind >= 0 && kind <= 255 ? kind : 71;
    }
}

void CNoteHead::GetLetterAndAccidental(char& letter, LONG& accidental) const {
    LONG base = 0;
    if (!m_chord || !ClefLetterBase(m_chord->m_clef, base)) {
        // No pitched clef, or a clef code no song should hold: no name.
        letter = ' ';
        accidental = kAccidentalNone;
        return;
    }
    // Steps grow downwards, so the letter falls as the step rises. In the treble clef step 0 gives
    // 705 % 7 = 5, F, and step 1 gives 704 % 7 = 4, E. The added 700 and the second remainder keep
    // the index within 0..6 for negative values too.
    letter = char('A' + ((base - m_step + 700) % 7 + 7) % 7);
    accidental = m_accidental & 7;
    // Only a plain natural, code 3, is reported as one. Other codes with the same low bits, such
    // as the parenthesised 11 or the drum code 43, count as no accidental.
    if (accidental == 3 && m_accidental != 3) accidental = kAccidentalNone;
    if (accidental == 0) accidental = kAccidentalNone;
}

void CNoteHead::GetGlyphPlacement(CScrivelDC& dc, LONG& centre, bool& rightSide, bool& farSide) const {
    centre = m_chord ? m_chord->GetHeadCentreDeviceX(dc) : dc.Metrics().noteheadLeftHalf;
    const bool up = m_chord && m_chord->m_stemDirection == kStemUp;
    // A flipped head goes to the right of an up stem or to the far side of a down stem. At most
    // one of the two flags is set, and an unflipped head has neither.
    rightSide = m_flipped && up;
    farSide = m_flipped && !up;
}

CRect CNoteHead::GlyphRect(CScrivelDC& dc) const {
    LONG centre = 0;
    bool right = false, far = false;
    GetGlyphPlacement(dc, centre, right, far);
    const bool cue = m_chord && m_chord->IsSmall();
    // Uses the same glyph, size and placement as DrawSelf, so clicks are tested against the place
    // where the head is drawn.
    return dc.GetNoteheadBounds(GetHeadGlyph(), cue, m_step, centre, right ? EStemSide::Right : EStemSide::Left, far);
}

// ---- stored per-note choices ----

void CNoteHead::SetCourtesyAccidental(bool on) {
    // The choice is stored on the note of the series, not on the head, so it also holds for tied
    // heads that borrow that note. With no note the call does nothing.
    if (CEngraveNoteLink* note = SeriesNote(this)) note->SetCourtesyAccidental(GetSongUndoManager(), on);
}

bool CNoteHead::HasCourtesyAccidental() const {
    CEngraveNoteLink* note = SeriesNote(this);
    return note && note->HasCourtesyAccidental();
}

void CNoteHead::ApplyCourtesyAccidental() {
    // The low bits are taken first, so a sign that already has its parentheses is not moved a
    // second time. Drum codes fail the test and stay as they are.
    if (HasCourtesyAccidental() && IsDrawnAccidental(m_accidental)) m_accidental = (m_accidental & 7) + kCourtesyOffset;
}

void CNoteHead::SetSpelling(LONG value) {
    if (CEngraveNoteLink* note = SeriesNote(this)) note->SetSpelling(GetSongUndoManager(), value);
}

bool CNoteHead::GetSpelling(LONG& value, bool& isExplicit) const {
    CEngraveNoteLink* note = SeriesNote(this);
    return note && note->GetSpelling(value, isExplicit);
}

bool CNoteHead::HasExplicitSpelling() const {
    LONG value = 0;
    bool isExplicit = false;
    return GetSpelling(value, isExplicit) && isExplicit;
}

void CNoteHead::ClearSpelling() {
    if (CEngraveNoteLink* note = SeriesNote(this)) note->ClearSpelling(GetSongUndoManager(), true);
}

void CNoteHead::SetHeadShape(LONG shape) {
    if (CEngraveNoteLink* note = SeriesNote(this)) note->SetHeadShapeOfPieces(GetSongUndoManager(), shape);
}

void CNoteHead::SetVelocity(int value) {
    if (CEngraveNoteLink* note = SeriesNote(this)) note->SetVelocity(GetSongUndoManager(), value);
}

void CNoteHead::SetReleaseVelocity(int value) {
    CEngraveNoteLink* note = SeriesNote(this);
    // Stricter than SetVelocity, which ignores a head without a note: there is no release velocity
    // to change unless a note-off exists.
    if (!note || !note->HasNoteOff()) KE_INTERNAL_ERROR();
    note->SetReleaseVelocity(GetSongUndoManager(), value);
}

void CNoteHead::SetAccidentalCode(LONG code) {
    CTrack* track = m_chord ? m_chord->GetTrack() : nullptr;
    // On a five-line drum staff a sign does not alter the pitch but picks another head, so its low
    // bits are moved into the drum codes that GetHeadGlyph reads. Having no accidental stays as it
    // is.
    if (track && track->IsDrumTrack() && track->GetStaffLineCount() == 5 && code != kAccidentalNone)
        code = (code & 7) + kDrumHeadOffset;
    m_accidental = code;
}

// Respells a pitch on the neighbouring letter. The sign of direction picks the table, and a size
// of 2 tries a second step after the first. B sharp on pitch 60 with direction 2 first becomes C
// natural (entry 3) and then D double flat (entry 5), two staff steps higher. False means that
// nothing was changed.
bool CNoteHead::EnharmonicStep(int pitch, int direction, LONG& staffStep, LONG& accidental) {
    if (direction == 0) return false;
    // The second remainder keeps the row valid for negative pitches: -1 gives row 11.
    const int row = ((pitch % 12) + 12) % 12;
    const bool up = direction >= 1;
    const LONG next = (up ? kRaise : kLower)[row][EnharmonicColumn(accidental)];
    if (next == (accidental & 7)) return false;
    accidental = next;
    // Staff steps count downwards, so a higher letter means a smaller step.
    staffStep += up ? -1 : 1;
    // The result of the second step is not reported: if only the first was possible, that one
    // stands and the call still returns true.
    if (direction == 2 || direction == -2) EnharmonicStep(pitch, up ? 1 : -1, staffStep, accidental);
    return true;
}

void CNoteHead::ApplyStoredSpelling(const CStoredSpellingOptions& options, const SpellLetterRule& letterRule) {
    // A tied continuation spells as the head it continues, when both read the
    // same clef.
    if (m_tieIn) {
        CNoteHead* previous = GetPreviousTied();
        // A staff step means another pitch under another clef, so the spelling can be copied only
        // when the clefs agree. Otherwise the head falls through to the stored spelling of its
        // note.
        if (previous && previous->m_chord && previous->m_chord->m_clef == options.clef) {
            m_step = previous->m_step;
            m_accidental = previous->m_accidental;
            return;
        }
    }
    LONG value = 0;
    bool isExplicit = false;
    if (!GetSpelling(value, isExplicit)) return;
    const int pitch = options.usePlaybackPitch ? GetPlaybackPitch() : GetPitch();
    // The rules work on copies, so a try that fails or leaves the accidental as it was does not
    // alter the head.
    LONG step = m_step, accidental = m_accidental;
    bool changed = false;
    if (isExplicit)
        changed = letterRule && letterRule(pitch, value, step, accidental) && accidental != m_accidental;
    else
        changed = EnharmonicStep(pitch, int(value), step, accidental) && accidental != m_accidental;
    if (changed) {
        m_accidental = accidental;
        m_step = step;
        return;
    }
    // Reached when the stored spelling had no effect. On request it is then dropped from the note,
    // but one that is not explicit survives while options.replaying is set.
    if (options.clear && (isExplicit || !options.replaying)) ClearSpelling();
}

// ---- the performance bar ----

namespace {

constexpr LONG kBarHalfHeight = 16;
// The furthest a bar may run out of a measure on either side, so a much too early or late note
// cannot spread over its neighbours without limit.
constexpr LONG kBarOverhang = 320;
// How far the bar runs past the end of the staff when the series goes on to another one.
constexpr LONG kBarIntoNextStaff = 128;

// x of a song tick in a staff measure (measure coordinates); a tick outside
// the measure goes on at the measure's pace, up to the overhang beyond it.
LONG XOfTickIn(const CMeasure& measure, CConductor& conductor, LONG tick) {
    CLocation at;
    if (!measure.GetLocation(at)) return 0;
    const LONG start = conductor.GetTickOfLocation(CLocation(at.m_measure, CSlice::FromTicks(0)));
    const CVerticalMeasure* vertical = measure.GetVerticalMeasure();
    const LONG width = measure.GetWidth();
    if (!vertical) return 0;
    bool before = false, after = false;
    const LONG relative = tick - start;
    const LONG x = vertical->GetXOfTick(relative, before, after);
    // At least 1, because the length divides below.
    const LONG length = std::max<LONG>(
        conductor.GetTickOfLocation(CLocation(at.m_measure + 1, CSlice::FromTicks(0))) - start, 1);
    // Outside the measure the place is worked out from its average pace. With width 3840 and
    // length 1920, a tick 240 before the start moves x by -480, and the result is held at -320.
    // The product is taken in 64 bits so that large ticks do not overflow.
    if (before) return std::max(x + LONG(int64_t(relative) * width / length), -kBarOverhang);
    if (after) return std::min(x + LONG(int64_t(relative - length) * width / length), width + kBarOverhang);
    return x;
}

LONG StaffLeft(const CStaff& staff) {
    const CMeasure* first = staff.GetMeasureAtSlot(0);
    return first ? first->GetAbsoluteOrigin().x : 0;
}

LONG StaffRight(const CStaff& staff) {
    const CMeasure* last = staff.GetMeasureAtSlot(staff.GetMeasureSlotCount() - 1);
    return last ? last->GetAbsoluteOrigin().x + last->GetWidth() : 0;
}

}  // namespace

// The bar is given relative to the head's own origin, and false means that this head has none. A
// series gets one bar on each staff it reaches, from the first of its heads there. An empty
// rectangle is set before the checks, so a failed call leaves no old value behind.
bool CNoteHead::GetPerformanceBar(COndrelDC* odc, CRect& bar) const {
    bar = CRect();
    CScrivelDC* dc = FindScrivelDC(odc);
    CEngraveNoteLink* note = SeriesNote(this);
    CMeasure* measure = m_chord ? m_chord->GetMeasure() : nullptr;
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (!dc || !note || !note->GetNoteEvent() || !measure || !measure->GetStaff() || !conductor) return false;
    CStaff* staff = measure->GetStaff();
    const LONG origin = GetAbsoluteOrigin().x;
    LONG left = 0;
    if (CNoteHead* previous = GetPreviousTied()) {
        CMeasure* from = previous->m_chord ? previous->m_chord->GetMeasure() : nullptr;
        // An earlier head on this staff already draws the bar over this stretch.
        if (from && from->GetStaff() == staff) return false;
        // The note began on another staff, so the bar enters at the left edge and the attack time
        // plays no part.
        left = StaffLeft(*staff) - origin;
    } else {
        left = measure->GetAbsoluteOrigin().x + XOfTickIn(*measure, *conductor, GetPerformedAttackTick()) - origin;
    }
    LONG right = 0;
    CNoteHead* last = GetLastOfSeries();
    CMeasure* lastMeasure = last->m_chord ? last->m_chord->GetMeasure() : nullptr;
    // When the series ends on another staff the bar runs out past the right edge. The rest is
    // drawn by the first head over there, which starts at its staff's left edge.
    if (m_tieOut && lastMeasure && lastMeasure->GetStaff() != staff) {
        right = StaffRight(*staff) + kBarIntoNextStaff - origin;
    } else {
        // The release is placed in the measure the played note ends in.
        CLocation end = note->GetEndLocation();
        // An end slice that lies before its measure's start belongs to the measure before.
        if (end.m_slice.IsBeforeStart()) --end.m_measure;
        CMeasure* in = staff->GetMeasure(end.m_measure);
        // The end may fall in a measure this staff does not hold; the measure of the last head
        // then serves, or else the head's own.
        if (!in) in = lastMeasure ? lastMeasure : measure;
        right = in->GetAbsoluteOrigin().x + XOfTickIn(*in, *conductor, GetPerformedReleaseTick()) - origin;
    }
    const LONG y = dc->StaffStepToY(m_step - 1);
    bar = CRect(left, y - kBarHalfHeight, right, y + kBarHalfHeight);
    return true;
}

// ---- COndrel ----

COndrelPtr* CNoteHead::CreatePtr() { return new CNoteHeadPtr(this); }

COndrel* CNoteHead::GetParent() const { return m_chord; }

bool CNoteHead::GetOwnLocation(CLocation& location) const {
    location = GetHeadLocation();
    return m_chord != nullptr;
}

void CNoteHead::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool forHitTest) const {
    // Hit tests look at the glyph alone, so a long performance bar or a dot does not catch clicks.
    // Other callers get the full extent, with the bar added when bars are shown.
    if (forHitTest) {
        bounds = GlyphRect(GetScrivelDC(dc));
        return;
    }
    const_cast<CNoteHead*>(this)->GetExtentRect(bounds, dc, false, kSideAll);
    CScrivelDC* scrivel = FindScrivelDC(dc);
    CRect bar;
    if (scrivel && scrivel->GetPerformanceBarMode() != 0 && GetPerformanceBar(dc, bar)) bounds.UnionRect(bounds, bar);
}

void CNoteHead::DeleteHierarchy(bool detach, bool deleteChildren, LONG, LONG) {
    if (deleteChildren) {
        // The ties go while this head is still alive, because they refer to the heads at both
        // ends.
        if (CTie* tie = m_tieIn) tie->DeleteHierarchy(true, true, 0, 0);
        if (CTie* tie = m_tieOut) tie->DeleteHierarchy(true, true, 0, 0);
    }
    if (detach && m_chord) m_chord->RemoveNoteHead(this);
    // The object destroys itself, so the caller must not use the head after this call.
    delete this;
}

void CNoteHead::OnRemoved() {
    // The note is fetched first because the series is still intact here. It is taken out of the
    // song only as the last step, after its slice has been invalidated.
    CEngraveNoteLink* note = SeriesNote(this);
    if (!note) return;
    note->InvalidateSlice();
    COndrel::OnRemoved();
    note->DeleteFromSong(GetSongUndoManager(), true);
}

void CNoteHead::SetEngrave(CEngraveLink* engrave) {
    auto* note = dynamic_cast<CEngraveNoteLink*>(engrave);
    // Null is accepted and clears the link; a link of some other kind is an internal error.
    if (engrave && !note) KE_INTERNAL_ERROR();
    m_note = note;
}

CEngraveLink* CNoteHead::GetEngrave() const { return m_note; }

void CNoteHead::DrawSelf(COndrelDC* odc) {
    if (HasFlags(kOndrelNotWalked)) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const int barMode = dc.GetPerformanceBarMode();
    CRect bar;
    // Mode 1 fills the bar behind the glyph and outlines it afterwards, mode 2 outlines it over
    // the glyph, and mode 3 outlines it in grey underneath.
    const bool hasBar = barMode >= 1 && barMode <= 3 && GetPerformanceBar(odc, bar);
    if (hasBar && barMode == 1) {
        const COLORREF fill = (m_state & kOndrelSounding)   ? RGB(128, 0, 129)
                              : (m_state & kOndrelSelected) ? RGB(192, 192, 255)
                                                            : RGB(255, 255, 0);
        dc.FillRectLogical(bar, fill);
    }
    auto outline = [&] {
        if (!hasBar) return;
        // Any state set on the head takes over the outline's colour; the fixed colours are for
        // heads in their normal state.
        const COLORREF pen = m_state ? dc.GetDrawColor(m_state) : barMode == 3 ? RGB(128, 128, 128) : RGB(255, 0, 0);
        dc.DrawPenLine(CPoint(bar.left, bar.top), CPoint(bar.right, bar.top), pen);
        dc.DrawPenLine(CPoint(bar.right, bar.top), CPoint(bar.right, bar.bottom), pen);
        dc.DrawPenLine(CPoint(bar.right, bar.bottom), CPoint(bar.left, bar.bottom), pen);
        dc.DrawPenLine(CPoint(bar.left, bar.bottom), CPoint(bar.left, bar.top), pen);
    };
    if (barMode == 3) outline();
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    // In mode 2 a head with no state of its own is drawn in the page highlight state, while a
    // selected or sounding one keeps its colour.
    const DWORD state = barMode == 2 && m_state == 0 ? DWORD(kOndrelPageHighlight) : m_state;
    const bool cue = m_chord && m_chord->IsSmall();
    const LONG glyph = GetHeadGlyph();
    char letter = 0;
    // A letter is worked out for these two glyphs alone, and not on tied continuations or small
    // heads. Otherwise 0 is passed on.
    if ((glyph == 229 || glyph == 230) && !m_tieIn && !cue) {
        LONG accidental = 0;
        GetLetterAndAccidental(letter, accidental);
    }
    LONG centre = 0;
    bool right = false, far = false;
    GetGlyphPlacement(dc, centre, right, far);
    dc.DrawNoteheadGlyph(glyph, cue, m_step, centre, right ? EStemSide::Right : EStemSide::Left, far, letter, &state,
                         GetPitch() % 12);
    const LONG shift = m_chord ? m_chord->m_shift : 0;
    if (IsDrawnAccidental(m_accidental))
        dc.DrawAccidental(m_accidental, cue, m_step, right, shift + m_accidentalX, &state);
    const LONG dots = m_chord ? std::clamp<LONG>(m_chord->m_dots, 0, 4) : 0;
    if (dots > 0) dc.DrawDots(dots, m_step, shift + m_dotX, m_dotY, &state);
    if (barMode == 1 || barMode == 2) outline();
    CEngraveNoteLink* note = SeriesNote(this);
    // A slanted line shows the velocity, once for a series, on the head no tie leads into. It
    // rises as far as it runs: velocity 64 gives 64 * 192 / 128 = 96 units each way.
    if (dc.GetVelocityLine() && !m_tieIn && note && note->GetNoteEvent()) {
        const CRect head = GlyphRect(dc);
        const LONG width = dc.Metrics().noteheadWidthLogical;
        const LONG x = head.left + width / 2;
        const LONG y = (head.top + head.bottom) / 2;
        const LONG d = (LONG(note->GetVelocity()) * 192) >> 7;
        dc.DrawPenLine(CPoint(x, y), CPoint(x + d, y - d), RGB(255, 0, 0), width / 5);
    }
}

bool CNoteHead::SetPlaying(bool on) {
    CEngraveNoteLink* note = SeriesNote(this);
    if (on && note) {
        const LONG since = note->GetMillisecondsSincePlayed();
        // A note played more than 100 ms ago is not lit any more, and false tells the caller so.
        // Switching off is never refused, so no head is left lit by this test.
        if (since > 100) return false;
    }
    for (CNoteHead* h = GetFirstOfSeries(); h; h = h->GetNextTied())
        h->SetFlags(kOndrelSounding, on ? kFlagsSet : kFlagsClear);
    return true;
}

void CNoteHead::DrawPlaying(COndrelDC* dc, DWORD pageIndex) {
    CScore* score = FindScore();
    CScorePage* page = score ? score->GetPage(LONG(pageIndex)) : nullptr;
    if (page) DrawSeries(dc, page, false);
}

void CNoteHead::DrawSeries(COndrelDC* dc, CScorePage* page, bool withChords) {
    // Heads, chords and ties are drawn at absolute origins, so the viewport origin must be zero
    // meanwhile. It is put back on both ways out, also when drawing throws.
    const CPoint saved = dc->SetViewportOrigin(CPoint(0, 0));
    try {
        bool reached = false;
        for (CNoteHead* h = GetFirstOfSeries(); h; h = h->GetNextTied()) {
            // A series that began on an earlier page is drawn from its first
            // head on this one up to the first head past it.
            if (h->FindPage() != page) {
                if (reached) break;
                continue;
            }
            reached = true;
            h->Draw(dc, CRect(), false, nullptr, 0, 0, h->GetParentAbsoluteOrigin());
            if (withChords && h->m_chord)
                h->m_chord->Draw(dc, CRect(), false, nullptr, 0, 0, h->m_chord->GetParentAbsoluteOrigin());
            // The pieces of one tie can lie in different measures and on different pages, so each
            // is tested against the page by its own measure.
            for (CTie* piece = h->GetTieOut(); piece; piece = piece->GetContinuation()) {
                COndrel* measure = piece->GetParent();
                if (!measure || !measure->IsKindOf(RUNTIME_CLASS(CMeasure))) KE_INTERNAL_ERROR();
                if (measure->FindPage() == page)
                    piece->Draw(dc, CRect(), false, nullptr, 0, 0, measure->GetAbsoluteOrigin());
            }
        }
    } catch (...) {
        dc->SetViewportOrigin(saved);
        throw;
    }
    dc->SetViewportOrigin(saved);
}

void CNoteHead::AccumulateSides(CAccumulateSide& info) {
    CScrivelDC& dc = GetScrivelDC(info.m_dc);
    const CRect head = GlyphRect(dc);
    info.AddRect(head.left, head.top, head.right, head.bottom);
    const bool cue = m_chord && m_chord->IsSmall();
    const LONG shift = m_chord ? m_chord->m_shift : 0;
    // An accidental takes part only when it has been placed to the left of the head, that is, with
    // a negative offset.
    if (IsDrawnAccidental(m_accidental) && m_accidentalX < 0) {
        LONG centre = 0;
        bool right = false, far = false;
        GetGlyphPlacement(dc, centre, right, far);
        const CRect r = dc.GetSymbolBounds(m_accidental, cue, m_step, right, shift + m_accidentalX);
        info.AddRect(r.left, r.top, r.right, r.bottom);
    }
    const LONG dots = m_chord ? std::clamp<LONG>(m_chord->m_dots, 0, 4) : 0;
    if (dots > 0) {
        CRect r = dc.GetAugmentationDotBounds(dots, m_step, shift + m_dotX, m_dotY);
        // The margin of 6 on each side keeps neighbouring symbols from touching the dots.
        r.InflateRect(6, 6);
        info.AddRect(r.left, r.top, r.right, r.bottom);
    }
}

bool CNoteHead::GetLocation(CLocation& location) const {
    // Without a chord the caller's location stays untouched, whereas GetOwnLocation overwrites it
    // with a default one.
    if (!m_chord) return false;
    location = GetHeadLocation();
    return true;
}

CMidiEvent* CNoteHead::GetEvent() const {
    CEngraveNoteLink* note = SeriesNote(this);
    return note ? note->GetNoteEvent() : nullptr;
}

void CNoteHead::SetFlagsOnSeries(DWORD bits, int mode, bool withChords) {
    for (CNoteHead* h = GetFirstOfSeries(); h; h = h->GetNextTied()) {
        h->SetFlags(bits, mode);
        if (withChords && h->m_chord) h->m_chord->SetFlags(bits, mode);
        // Ties take the bits to set and the bits to clear separately. Any mode other than
        // kFlagsClear sets the bits on them, whatever it does on the heads.
        if (CTie* tie = h->GetTieOut())
            tie->ModifyFlagsOfPieces(mode == kFlagsClear ? 0 : bits, mode == kFlagsClear ? bits : 0);
    }
}

// ---- MusicXML ----

namespace {
// The performance kind of a chord that carries a one-chord tremolo.
constexpr LONG kSingleTremoloKind = 10;
// The ornament kind of a grace chord played on the beat.
constexpr LONG kGraceChordOnBeat = 4;
}  // namespace

// Writes the chord's tremolo marks under the note's ornaments. It reads the chord without a check,
// so it is called only after ExportMusicXml has found one, and just for the chord's first head.
void CNoteHead::ExportMusicXmlTremolo(CMusicXmlExportContext& context, tinyxml2::XMLElement* note) const {
    const CChord* chord = m_chord;
    LONG marks = 0;
    const char* type = nullptr;
    if (chord->m_twoChordTremolo) {
        // Each chord is written with the whole tremolo's value, one longer than
        // its own: lines that value's beams account for are no marks.
        marks = chord->m_tremoloStrokes - std::max<LONG>(0, chord->m_flags - 1);
        type = chord->m_secondTremoloChord ? "stop" : "start";
        // A first chord whose partner is not drawn is no tremolo on the page.
        if (!chord->m_secondTremoloChord && !chord->GetTremoloPartner()) return;
    } else if (chord->m_performanceKind == kSingleTremoloKind) {
        marks = chord->m_tremoloStrokes;
    }
    if (marks <= 0) return;
    tinyxml2::XMLElement* tremolo = AddNoteAttachmentChild(note, "ornaments", false);
    // MusicXML allows at most 8 tremolo marks.
    tremolo = AddXmlIntChild(tremolo, "tremolo", std::min<LONG>(marks, 8));
    // MusicXML 1.1 knows the single tremolo only, without a type.
    if (type) {
        tremolo->SetAttribute("type", type);
        context.NeedVersion(20);
    }
}

// Writes this head as a `note` element in its measure. MusicXML fixes the order of a note's
// children (grace, chord, pitch, duration, tie, instrument, voice, type, dot, accidental,
// time-modification, stem, notehead, beam, notations), and the code appends them in just that
// order, so steps cannot be swapped freely. The heads of a chord must come in the chord's order,
// because the first one moves the time and the others join it.
void CNoteHead::ExportMusicXml(CMusicXmlExportContext& context) {
    using tinyxml2::XMLElement;
    CChord* chord = m_chord;
    CMeasure* measure = chord ? chord->GetMeasure() : nullptr;
    XMLElement* measureNode = measure ? context.FindNodeOf(measure) : nullptr;
    // A measure that has no element in the export gets no notes.
    if (!measureNode) return;
    const bool firstOfChord = chord->GetFirstNoteHead() == this;
    const bool grace = chord->IsSmall();
    const LONG sliceTicks = chord->GetSlice().ToTicks();
    const LONG written = chord->GetWrittenLength();
    if (firstOfChord) {
        const LONG cursor = context.GetTimeCursor(measure);
        LONG start = sliceTicks;
        if (grace) {
            // Grace notes take no time: the first stands where the music has
            // reached (grace notes on the beat are played in the time of the
            // note they lead to), and that note is written from there.
            if (context.GetGraceStart(measure) >= 0) start = cursor;
            context.SetGraceStart(measure, std::max(cursor, start));
        } else if (const LONG graceStart = context.GetGraceStart(measure); graceStart >= 0) {
            // The note after grace notes starts where they stood. If they stood at 960 and the
            // note's own slice is at 1080, it starts at 960 and no gap is written between them.
            // The mark is then reset to -1, so later chords keep their own place.
            start = std::min(start, graceStart);
            context.SetGraceStart(measure, -1);
        }
        // A gap is filled with a `forward`: a cursor at 480 and a start at 960 give a duration of
        // 480. Afterwards a normal chord moves the cursor to its end, while a grace chord leaves
        // it where the music has reached.
        if (cursor < start) AddXmlIntChild(GetOrAddXmlChild(measureNode, "forward", true), "duration", start - cursor);
        context.SetTimeCursor(measure, grace ? std::max(cursor, start) : start + written);
    }
    XMLElement* note = GetOrAddXmlChild(measureNode, "note", true);
    // MusicXML measures in tenths of a staff space, and 64 units here make 10 of them: an offset
    // of 640 becomes 100.
    SetXmlAttributeInt(note, "default-x", (GetAbsoluteOrigin().x - measure->GetAbsoluteOrigin().x) * 10 / 64);
    if (grace) {
        XMLElement* g = GetOrAddXmlChild(note, "grace", true);
        if (chord->HasGraceSlash()) g->SetAttribute("slash", "yes");
        // On the beat: the time taken from the note led to, in ticks until
        // that note, which makes it a share of its own.
        if (chord->m_ornamentKind == kGraceChordOnBeat && firstOfChord)
            SetXmlAttributeInt(g, "steal-time-following", written);
    } else if (firstOfChord && written > 0) {
        // Walks back over the grace notes directly before this note and turns the ticks left on
        // them into a percentage of its length. 120 ticks of 480 give 120 * 10000 / 480 = 2500
        // hundredths, 25 percent. The clamp keeps the share at 100 or less, and the test for a
        // written length above zero guards the division.
        for (XMLElement* e = note->PreviousSiblingElement("note"); e && e->FirstChildElement("grace");
             e = e->PreviousSiblingElement("note"))
            if (XMLElement* g = e->FirstChildElement("grace"); g->Attribute("steal-time-following")) {
                const LONG ticks = std::clamp<LONG>(g->IntAttribute("steal-time-following"), 0, written);
                g->SetAttribute("steal-time-following", FormatHundredths(ticks * 10000 / written).c_str());
            }
    }
    context.RegisterNode(this, note);
    // The `chord` mark makes readers start this note together with the one before it instead of
    // after it.
    if (!firstOfChord) GetOrAddXmlChild(note, "chord", true);

    // Pitch from the staff step under the clef in force.
    char letter = 'C';
    LONG octave = 4, natural = 0;
    // The clef is asked for at the chord's own slice because it can change within a measure.
    const LONG clef = measure->GetClefAt(chord->GetSlice());
    GetPitchAtStaffPosition(m_step, clef, letter, octave, natural);
    CTrack* track = chord->GetTrack();
    const bool drum = track && track->IsDrumTrack();
    // The head stands at its written pitch: its sound moved by a transposing
    // part's interval and by octave lines. MusicXML writes the transposed
    // pitch (the part says how it sounds in `transpose`) but the octave lines'
    // notes at their sound, so only the lines come off the written octave.
    const LONG transposition = track && !drum ? track->GetWrittenPitchOffset(!measure->ShowsConcertPitch()) : 0;
    // With a shift of -12 and no transposition, -12 / 12 = -1 comes off, so the octave goes up by
    // one.
    octave -= (m_octaveShift - transposition) / 12;
    const int writtenPitch = std::clamp<int>(GetPitch() + int(transposition), 0, 127);
    if (drum) {
        // A percussion staff places its instruments where a treble staff
        // places its pitches; MusicXML names those places alike.
        if (clef == kClefPercussion || clef == kClefNone) {
            GetPitchAtStaffPosition(m_step, kClefTreble, letter, octave, natural);
            octave -= m_octaveShift / 12;
        }
        XMLElement* unpitched = GetOrAddXmlChild(note, "unpitched", true);
        // A one-line staff has a single place for notes; B4, the middle line of a treble staff,
        // stands for it whatever the head's step is.
        const bool oneLine = track->GetStaffLineCount() == 1;
        AddXmlTextChild(unpitched, "display-step", oneLine ? "B" : std::string(1, letter));
        AddXmlIntChild(unpitched, "display-octave", oneLine ? 4 : octave);
    } else {
        XMLElement* pitch = GetOrAddXmlChild(note, "pitch", true);
        AddXmlTextChild(pitch, "step", std::string(1, letter));
        // Here natural is the pitch class of the unaltered letter. Pitch 61 written as D gives (1
        // - 2 + 120) % 12 = 11, which becomes -1, a flat; written as C it gives 1, a sharp. The
        // 120 keeps the value positive before the remainder.
        LONG alter = ((writtenPitch % 12) - natural + 120) % 12;
        if (alter > 6) alter -= 12;
        if (alter) AddXmlIntChild(pitch, "alter", alter);
        AddXmlIntChild(pitch, "octave", octave);
    }
    // MusicXML gives grace notes no duration.
    if (!grace) AddXmlIntChild(note, "duration", written);
    // A head in the middle of a series gets both, the stop first. These `tie` elements concern the
    // sound; the drawn curve is the `tied` element written near the end.
    if (m_tieIn) GetOrAddXmlChild(note, "tie", true)->SetAttribute("type", "stop");
    if (m_tieOut) GetOrAddXmlChild(note, "tie", true)->SetAttribute("type", "start");
    // The drum's sound: the part's instrument for this key.
    if (drum)
        if (const std::string id = context.DrumInstrumentId(track, int(GetPitch())); !id.empty())
            GetOrAddXmlChild(note, "instrument", true)->SetAttribute("id", id.c_str());
    // Readers put notes without a voice into one voice, where a lower voice's
    // note would join the chord above it.
    AddXmlIntChild(note, "voice", chord->m_voice == kVoiceLower ? 2 : 1);
    const LONG value = chord->GetNoteValue();
    // The two chords of a tremolo share its time: MusicXML writes each with
    // the whole tremolo's value at half its duration (2 in the time of 1).
    const bool tremoloPair = chord->m_twoChordTremolo && chord->m_dots == 0 && !chord->GetTuplet() &&
                             (chord->m_secondTremoloChord || chord->GetTremoloPartner());
    // Values count down towards longer notes, so value - 1 is twice as long: an eighth, 1, is
    // written as a quarter, 0. Together with the 2 in 1 ratio below the duration stays right.
    if (const char* type = MusicXmlNoteTypeName(tremoloPair ? value - 1 : value)) AddXmlTextChild(note, "type", type);
    for (LONG i = 0; i < std::clamp<LONG>(chord->m_dots, 0, 4); ++i) GetOrAddXmlChild(note, "dot", true);
    bool cautionary = false;
    if (const char* name = MusicXmlAccidentalName(m_accidental, cautionary)) {
        XMLElement* acc = AddXmlTextChild(note, "accidental", name);
        if (cautionary) acc->SetAttribute("cautionary", "yes");
    }
    if (CTuplet* tuplet = chord->GetTuplet(); tuplet && tuplet->GetActualCount() > 0) {
        const LONG n = tuplet->GetActualCount();
        // The normal count is the largest power of two not above the actual count: 3 gives 2, 5
        // and 7 give 4.
        LONG m = 1;
        while (m * 2 <= n) m *= 2;
        XMLElement* mod = GetOrAddXmlChild(note, "time-modification", true);
        AddXmlIntChild(mod, "actual-notes", n);
        AddXmlIntChild(mod, "normal-notes", m);
        const LONG length = tuplet->GetLength();
        // The type of the normal notes is needed only when this chord is not one plain unit. In a
        // triplet of length 480 a unit is 160 long and gets none; a chord of 320 gets 480 / 2 =
        // 240, an eighth.
        if (written != length / n) AddXmlTextChild(mod, "normal-type", NormalTypeName(length / m));
    } else if (tremoloPair) {
        XMLElement* mod = GetOrAddXmlChild(note, "time-modification", true);
        AddXmlIntChild(mod, "actual-notes", 2);
        AddXmlIntChild(mod, "normal-notes", 1);
    }
    // Values below -1 are the whole note and the breve, which have no stem.
    if (value >= -1 && chord->m_stemDirection != kStemNone) {
        XMLElement* stem = AddXmlTextChild(note, "stem", chord->m_stemDirection == kStemUp ? "up" : "down");
        // In a beam the stem's end is kept by the beam node, otherwise by the chord. The sign
        // turns around because MusicXML counts upwards: 128 becomes -20 tenths.
        const LONG end = chord->GetBeamNode() ? chord->GetBeamNode()->GetStemEnd() : chord->m_stemEnd;
        SetXmlAttributeInt(stem, "default-y", end * -10 / 64);
    }
    const char* head = nullptr;
    const char* filled = nullptr;
    const LONG glyph = GetHeadGlyph();
    // Glyphs that are not listed get no `notehead` element, so readers draw the normal head. In
    // the pairs from 223 on that are listed, the second glyph is the filled one.
    switch (glyph) {
    case 219:
    case 220:
        head = "x";
        break;
    case 221:
    case 222:
        head = "cross";
        break;
    case 223:
    case 224:
        head = "triangle", filled = glyph == 224 ? "yes" : "no";
        break;
    case 225:
    case 226:
        head = "square", filled = glyph == 226 ? "yes" : "no";
        break;
    case 227:
    case 228:
        head = "diamond", filled = glyph == 228 ? "yes" : "no";
        break;
    case 231:
    case 232:
        head = "inverted triangle", filled = glyph == 232 ? "yes" : "no";
        break;
    default:
        break;
    }
    if (m_accidental < 41 || m_accidental > 45) {
        // Only the drum codes name the inverted triangles; otherwise the head kinds
        // 219..228 do.
        if (glyph == 231 || glyph == 232) head = filled = nullptr;
    }
    if (head) {
        XMLElement* n = AddXmlTextChild(note, "notehead", head);
        if (filled) n->SetAttribute("filled", filled);
    }
    // Readers take the beams from the chord's first note; on the others some
    // drop the notes.
    if (CBeamNode* node = firstOfChord ? chord->GetBeamNode() : nullptr) AddXmlBeams(note, *node);
    if (firstOfChord) ExportMusicXmlTremolo(context, note);
    CEngraveNoteLink* engraved = SeriesNote(this);
    // The performance goes on the first head of a series only, or readers would count the note
    // again on each continuation. Velocity 72 is written as 72 * 100 / 90 = 80.
    if (!m_tieIn && engraved && engraved->GetNoteEvent()) {
        // MusicXML counts dynamics in percent of velocity 90.
        SetXmlAttributeInt(note, "dynamics", engraved->GetVelocity() * 100 / 90);
        CScore* score = FindScore();
        CConductor* conductor = score ? score->GetConductor() : nullptr;
        if (conductor) {
            // Attack and release are differences in ticks from the written start and end, negative
            // when early, and are left out when zero.
            const LONG attack = engraved->GetAttackTime() - conductor->GetTickOfLocation(GetHeadLocation());
            if (attack) SetXmlAttributeInt(note, "attack", attack);
            const LONG release = GetPerformedReleaseTick() - conductor->GetTickOfLocation(engraved->GetEndLocation());
            if (release) SetXmlAttributeInt(note, "release", release);
        }
    }
    if (m_tieIn) AddNoteAttachmentChild(note, "tied", true)->SetAttribute("type", "stop");
    if (m_tieOut) {
        XMLElement* tied = AddNoteAttachmentChild(note, "tied", true);
        tied->SetAttribute("type", "start");
        // A height below 1 is written as a curve over the notes, any other as one under them.
        tied->SetAttribute("orientation", m_tieOut->GetHeight() < 1 ? "over" : "under");
    }
}

// ---- handle ----

CNoteHeadPtr::CNoteHeadPtr(CNoteHead* head) : COndrelPtr(head) {
    // The handle describes the first head of the series, so handles made from any of its tied
    // heads compare equal.
    CNoteHead* first = head->GetFirstOfSeries();
    CChord* chord = first->GetChord();
    CEngraveNoteLink* note = first->GetEngraveNote();
    CTrack* staffTrack = chord ? chord->GetTrack() : nullptr;
    m_track = note && note->GetLinkTrack() ? note->GetLinkTrack() : staffTrack;
    // The note and the staff it is drawn on must belong to the same track when both are known;
    // otherwise a later lookup could not find the head.
    if (note && note->GetLinkTrack() && staffTrack && note->GetLinkTrack() != staffTrack) KE_INTERNAL_ERROR();
    m_measure = chord ? chord->GetChordMeasureIndex() : 0;
    m_slice = chord ? chord->GetSlice() : CSlice();
    m_voice = chord ? chord->m_voice : 0;
    m_pitch = first->GetPitch();
    if (note && note->GetNoteEvent()) {
        m_velocity = note->GetVelocity();
        m_attack = note->GetAttackTime();
        m_release = note->HasNoteOff() ? note->GetReleaseTime() : m_attack + 1;
    }
    // The written attack needs both a conductor and a chord; without them the member keeps its
    // initial value.
    if (CScore* score = GetScore(); score && score->GetConductor() && chord)
        m_writtenAttack = score->GetConductor()->GetTickOfLocation(chord->GetChordLocation());
}

// Describes a note by its values alone, without needing a head to exist. The written attack is not
// worked out here.
CNoteHeadPtr::CNoteHeadPtr(CScore* score, CTrack* track, LONG measure, const CSlice& slice, int voice, int pitch,
                           int velocity, LONG attack, LONG release)
    : COndrelPtr(score),
      m_velocity(velocity),
      m_attack(attack),
      m_release(release),
      m_track(track),
      m_measure(measure),
      m_slice(slice),
      m_voice(voice),
      m_pitch(pitch) {}

const CRuntimeClass* CNoteHeadPtr::GetTargetClass() const { return RUNTIME_CLASS(CNoteHead); }

bool CNoteHeadPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CNoteHeadPtr*>(&other);
    // Place, voice and pitch identify the note. Velocity, attack and release are left out, so a
    // change to the performance does not make a handle differ. The slice's parts are compared one
    // by one, so equal fractions written differently, such as 1/2 and 2/4, do not match.
    return o && o->m_track == m_track && o->m_measure == m_measure && o->m_slice.m_num == m_slice.m_num &&
           o->m_slice.m_den == m_slice.m_den && o->m_slice.m_offset == m_slice.m_offset && o->m_voice == m_voice &&
           o->m_pitch == m_pitch;
}

COndrel* CNoteHeadPtr::LookUp() const {
    CScore* score = GetScore();
    // The head is searched for afresh by its musical place, so the handle holds even after the
    // head object has been rebuilt. Null comes back when there is no score.
    return score ? FindNoteHeadAt(*score, m_track, m_measure, m_slice, m_pitch, m_voice) : nullptr;
}

}  // namespace KE
