/*
 * Holds what one staff shows in one measure: rows of cells by kind, each sorted by slice, and
 * lists of beams, ties, tuplets and free texts. Clef, key and meter come from the track measure,
 * looked up on demand, or from the small kept state that stands in for a measure of nothing.
 * Horizontal places come from the vertical measure, reached through staff and system, so a measure
 * outside a system has width 0. The staff row is a direct member while everything else lies in
 * m_extras, which may be absent. DeleteHierarchy takes the contents down and then deletes the
 * measure itself.
 */
#include "scrivel/layout/Measure.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"

namespace KE {

IMPLEMENT_DYNAMIC(CMeasure, COndrel)

namespace {

// Takes the object off the list without deleting it. An object that is not there means the lists
// and their owner disagree, which is an internal error.
void RemoveFrom(std::vector<COndrel*>& list, COndrel* object) {
    auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end()) KE_INTERNAL_ERROR();
    list.erase(it);
}

// Sharps are added F C G D A E B, flats B E A D G C F (letter indices from C).
constexpr LONG kSharpLetters[7] = {3, 0, 4, 1, 5, 2, 6};
constexpr LONG kFlatLetters[7] = {6, 2, 5, 1, 4, 0, 3};

// Semitones of an accidental code (courtesy accidentals count as theirs);
// none and the drum-head shapes count as the natural.
LONG AccidentalOffset(LONG code) {
    // Index 0 is a filler, as the codes start at 1. Codes 9 to 13 fold onto 1 to 5: 12 becomes 4
    // and gives -1.
    static constexpr LONG kSemitones[6] = {0, 1, 2, 0, -1, -2};
    if (code >= 9 && code <= 13) code -= 8;
    return code >= 1 && code <= 5 ? kSemitones[code] : 0;
}

// The letter (0 C .. 6 B) of the clef's top line; false for the clefs
// without pitches.
bool TopLineLetter(LONG clef, LONG& letterIndex) {
    if (clef == kClefNone || clef == kClefPercussion) return false;
    char letter = 'C';
    LONG octave = 0, semitone = 0;
    GetPitchAtStaffPosition(0, clef, letter, octave, semitone);
    // Turns the letter into its index from C: the treble clef's top line is an F, so it gives 3.
    letterIndex = static_cast<LONG>(std::string_view("CDEFGAB").find(letter));
    return true;
}

// The letter (0 C .. 6 B) a pitch is written with under a key: a letter the
// key alters when the pitch is its altered one (E sharp in F sharp major),
// else its natural letter, else a sharp on the sharp side and a flat under flats.
LONG SpelledLetter(const CKeySigDef& key, LONG pitch) {
    static constexpr LONG kNatural[7] = {0, 2, 4, 5, 7, 9, 11};
    // The second remainder brings a negative pitch into 0 to 11: -1 becomes 11.
    const LONG pc = ((pitch % 12) + 12) % 12;
    const bool flats = key.m_kind == kKeyFlats;
    const LONG* order = flats ? kFlatLetters : (key.m_kind == kKeySharps ? kSharpLetters : nullptr);
    // Only the letters the key alters are tried. With six sharps E is among them, 4 + 1 = 5, so
    // pitch class 5 is written as E and not F. For flats, adding 11 is one semitone down modulo
    // 12: C gives 11, so under six flats B natural's pitch class is written as C.
    for (LONG i = 0; order && i < std::min<LONG>(key.m_count, 7); ++i)
        if ((kNatural[order[i]] + (flats ? 11 : 1)) % 12 == pc) return order[i];
    for (LONG letter = 0; letter < 7; ++letter)
        if (kNatural[letter] == pc) return letter;
    // What is left is a black key, which has a natural on either side. Pitch class 10 becomes 11
    // (B) under flats and 9 (A) otherwise; pc - 1 cannot go below 0, as 0 was found as C above.
    const LONG neighbour = flats ? (pc + 1) % 12 : pc - 1;
    for (LONG letter = 0; letter < 7; ++letter)
        if (kNatural[letter] == neighbour) return letter;
    return 0;
}

// The pitch at the staff position that the last head there gives; with
// other octaves, failing that, the last head an octave away (above before
// below), then two octaves away.
std::optional<LONG> WrittenPitch(const std::vector<CNoteHeadPlace>& heads, LONG staffPosition, bool otherOctaves) {
    // Scans the whole list without stopping, so that of several heads at one position the last one
    // counts.
    auto last = [&](LONG offset) -> const CNoteHeadPlace* {
        const CNoteHeadPlace* found = nullptr;
        for (const CNoteHeadPlace& h : heads)
            if (h.staffPosition == staffPosition + offset) found = &h;
        return found;
    };
    // A head at the very position wins over octaves. Otherwise, for position 3, a head at -4 is
    // tried first: with pitch 72 it gives 72 - 12 = 60, so its accidental carries over to the
    // lower octave.
    if (const CNoteHeadPlace* h = last(0)) return h->pitch;
    if (!otherOctaves) return std::nullopt;
    // Positions count down: a head 7 positions less stands an octave higher.
    for (LONG octaves : {1, 2})
        for (LONG direction : {-1, 1})
            if (const CNoteHeadPlace* h = last(7 * octaves * direction)) return h->pitch + 12 * octaves * direction;
    return std::nullopt;
}

// Adds where the rect (system coordinates) reaches above and below a line at y.
void AddReach(const CRect& r, LONG y, CBlockRegion& above, CBlockRegion& below) {
    // y grows downwards, and both regions take positive distances from the line. With y 0, a rect
    // from -20 to 30 adds 20 above and 30 below; a rect without width adds nothing.
    if (r.right <= r.left) return;
    if (r.top < y) above.AddSegment(r.left, r.right, y - r.top);
    if (r.bottom > y) below.AddSegment(r.left, r.right, r.bottom - y);
}

}  // namespace

CMeasure::CMeasure(LONG measureIndex, CStaff* staff, CTrackMeasure* trackMeasure)
    : m_index(measureIndex), m_staff(staff), m_trackMeasure(trackMeasure) {}

// Cells and collected objects are not deleted from here: DeleteHierarchy does that before it
// deletes the measure.
CMeasure::~CMeasure() = default;

void CMeasure::Rebind(CStaff* staff, CTrackMeasure* trackMeasure) {
    m_staff = staff;
    // A null track measure leaves the known one in place instead of forgetting it.
    if (trackMeasure) m_trackMeasure = trackMeasure;
}

// Only a found track measure is remembered. While the track has none, each call looks again, so
// one made later is picked up; the lookup itself makes none.
CTrackMeasure* CMeasure::GetTrackMeasureCached() const {
    if (!m_trackMeasure) {
        CTrack* track = GetTrack();
        if (track) m_trackMeasure = track->GetMeasure(m_index, nullptr, CreateMissing::No);
    }
    return m_trackMeasure;
}

// Once a track measure is known it takes precedence and the kept state is no longer consulted. The
// getters for ticks, clefs and keys therefore test this first and turn to the track measure when
// it is null.
const SBlankMeasureState* CMeasure::GetKeptState() const {
    if (m_trackMeasure) return nullptr;
    CTrack* track = GetTrack();
    CTrackMeasureArray* measures = track ? track->GetMeasureArray() : nullptr;
    return measures ? measures->GetState(int(m_index)) : nullptr;
}

CConductor* CMeasure::conductor() const {
    CTrack* track = GetTrack();
    return track ? track->GetConductor() : nullptr;
}

CConductorMeasure* CMeasure::conductorMeasure() const {
    CConductor* c = conductor();
    return c ? c->GetMeasureAt(int(m_index)) : nullptr;
}

LONG CMeasure::startTick() const {
    // A kept state has no track measure to ask for its tick, so the conductor supplies it.
    if (GetKeptState()) {
        CConductor* c = conductor();
        return c ? c->GetMeasureStartTick(int(m_index)) : 0;
    }
    CTrackMeasure* tm = GetTrackMeasureCached();
    return tm ? tm->GetStartTick() : 0;
}

CVerticalMeasure* CMeasure::GetVerticalMeasure() const {
    CSystem* system = m_staff ? m_staff->GetSystem() : nullptr;
    return system ? system->GetVerticalMeasure(m_index) : nullptr;
}

bool CMeasure::IsFirstOfStaff() const {
    CSystem* system = m_staff ? m_staff->GetSystem() : nullptr;
    return system && system->GetFirstMeasure() == m_index;
}

CMeterDef CMeasure::GetMeter() const {
    // Inside a system the column structure decides, so that all staves of the measure agree. The
    // other sources serve a measure that stands outside one.
    if (CVerticalMeasure* vm = GetVerticalMeasure()) return vm->GetMeter();
    if (GetKeptState()) {
        CConductorMeasure* cm = conductorMeasure();
        return cm ? cm->GetMeter() : CMeterDef(4, 4);
    }
    CTrackMeasure* tm = GetTrackMeasureCached();
    return tm ? tm->GetMeter() : CMeterDef();
}

CMeterDef CMeasure::GetAlternateMeter() const {
    if (GetKeptState()) {
        CConductorMeasure* cm = conductorMeasure();
        return cm ? cm->GetBeatGrouping() : CMeterDef(4, 4).GetDefaultBeatGrouping();
    }
    CTrackMeasure* tm = GetTrackMeasureCached();
    return tm ? tm->GetBeatGrouping() : CMeterDef();
}

// ---- kind lists ----

const std::vector<COndrel*>& CMeasure::NoObjects() {
    static const std::vector<COndrel*> none;
    return none;
}

// Finds the row of a kind. The other rows are kept sorted by kind, and ForEachChild and
// DeleteHierarchy rely on that order. They are held by pointer, so a reference to one row stays
// valid when a row of another kind is added.
CCellList& CMeasure::kindList(LONG kind, bool create) {
    if (kind < 0 || kind >= kCellKindCount) KE_INTERNAL_ERROR();
    if (kind == kStaffRowKind) return m_staffRow;
    // Never written to: every caller without `create` only reads.
    static CCellList none;
    if (!m_extras && !create) return none;
    auto& kinds = extras().kinds;
    // The binary search also yields the place where a missing kind has to be inserted to keep the
    // order.
    const auto at = std::lower_bound(kinds.begin(), kinds.end(), kind,
                                     [](const std::unique_ptr<SKindList>& l, LONG k) { return l->kind < k; });
    if (at != kinds.end() && (*at)->kind == kind) return (*at)->cells;
    if (!create) return none;
    auto list = std::make_unique<SKindList>();
    list->kind = kind;
    return (*kinds.insert(at, std::move(list)))->cells;
}

void CMeasure::InsertCell(CCell* cell) {
    CCellList& list = kindList(cell->GetKind(), true);
    CSlice at = cell->GetSlice();
    // Stops at the first cell that is not earlier, so a new cell goes before those at the same
    // slice: with cells at A, B, B, a new one at B takes the second place. Searches that stop at a
    // later slice need this order.
    auto it = std::find_if(list.begin(), list.end(), [&](const CCell* c) { return !(c->GetSlice() < at); });
    list.insert(it, cell);
    cell->SetMeasure(this);
}

void CMeasure::RemoveCell(CCell* cell) {
    // Without a row for the kind this is the shared empty list; the failed search below raises the
    // error before anything could be erased from it.
    CCellList& list = kindList(cell->GetKind(), false);
    auto it = std::find(list.begin(), list.end(), cell);
    if (it == list.end()) KE_INTERNAL_ERROR();
    list.erase(it);
    cell->SetMeasure(nullptr);
}

const CCellList& CMeasure::GetCellsOfKind(LONG kind) const {
    // The cast is sound because a call without `create` changes nothing in the measure.
    return const_cast<CMeasure*>(this)->kindList(kind, false);
}

CCell* CMeasure::GetLastInLayer(LONG kind) const {
    const CCellList& list = GetCellsOfKind(kind);
    if (list.empty()) return nullptr;
    if (list.back()->GetKind() != kind) KE_INTERNAL_ERROR();
    return list.back();
}

CCell* CMeasure::GetPreviousInLayer(const CCell* cell) const {
    const CCellList& list = GetCellsOfKind(cell->GetKind());
    auto it = std::find(list.begin(), list.end(), cell);
    if (it == list.end()) KE_INTERNAL_ERROR();
    return it == list.begin() ? nullptr : *(it - 1);
}

CCell* CMeasure::GetNextInKind(const CCell* cell) const {
    const CCellList& list = GetCellsOfKind(cell->GetKind());
    auto it = std::find(list.begin(), list.end(), cell);
    if (it == list.end()) KE_INTERNAL_ERROR();
    ++it;
    return it == list.end() ? nullptr : *it;
}

CCell* CMeasure::FindVerticalObject(LONG firstKind, const CSlice& position, const CRuntimeClass* cls) const {
    // A first kind of 1 means a search through all rows from there up; any other value restricts
    // it to that one row.
    LONG last = firstKind == 1 ? kCellKindCount - 1 : firstKind;
    for (LONG kind = firstKind; kind <= last; ++kind) {
        const CCellList& list = GetCellsOfKind(kind);
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->GetSlice() != position) continue;
            if (cls) {
                if (list[i]->IsKindOf(cls)) return list[i];
                continue;
            }
            // Without a class the object must be the last of its position.
            if (i + 1 < list.size() && list[i + 1]->GetSlice() == position) KE_INTERNAL_ERROR();
            return list[i];
        }
    }
    return nullptr;
}

CCell* CMeasure::FindCellAtPosition(LONG numerator, LONG denominator) const {
    CSlice at(numerator, denominator);
    for (CCell* c : GetCellsOfKind(kStaffRowKind))
        if (c->GetSlice() == at) return c;
    return nullptr;
}

// These three match an exact slice before the start, so a clef change in the middle of the measure
// is not found here.
CCell* CMeasure::FindStartClef() const { return FindCellAtPosition(kSliceBeforeStart, kOrderClef); }

CCell* CMeasure::FindKeySignature() const { return FindCellAtPosition(kSliceBeforeStart, kOrderKeySignature); }

CCell* CMeasure::FindMeter() const { return FindCellAtPosition(kSliceBeforeStart, kOrderMeter); }

// Adds the reach of objects outside the cell rows to the staff's outlines, measured from its top
// line at y 0 and placed in system coordinates.
void CMeasure::AddBeamsAndTuplets(CLayoutDC* dc, CBlockRegion& above, CBlockRegion& below) const {
    const LONG x = GetLeftX();
    for (const auto* list : {&GetBeams(), &GetTies(), &GetTuplets()})
        for (const COndrel* o : *list) {
            CRect r;
            o->GetBounds(r, dc, 0, false);
            if (r.IsRectEmpty()) continue;
            // Bounds are relative to the object's own origin, so its offset and the measure's left
            // edge are both added before the rect goes into the outline.
            CPoint offset;
            o->GetOffset(offset);
            r.OffsetRect(offset.x + x, offset.y);
            AddReach(r, 0, above, below);
        }

    CSystem* system = m_staff ? m_staff->GetSystem() : nullptr;
    CVerticalMeasure* vm = GetVerticalMeasure();
    if (!system || !vm) return;
    const auto& staves = system->GetStaves();
    // The end barline is counted for just the first staff that is not the conductor's; for the
    // others the work ends here.
    auto first = std::find_if(staves.begin(), staves.end(), [](const CStaff* s) { return !s->IsConductorStaff(); });
    if (first == staves.end() || *first != m_staff) return;
    CVerticalSlice* column = vm->GetVerticalSlice(CSlice(kSliceAfterEnd, kOrderEndBarline), false);
    if (!column) return;
    // The barline runs down through the staves below; only its part on this
    // staff belongs to this staff's outline.
    const LONG top = m_staff->GetTopLine();
    const LONG span = dc->GetLineSpan(m_staff->GetLineCount(-1));
    for (CVerticalObject* o = column->GetFirstObject(); o; o = o->GetNextInSlice()) {
        if (o->IsCell()) continue;
        CRect r;
        o->GetBounds(r, dc, 0, false);
        if (r.IsRectEmpty()) continue;
        CPoint offset;
        o->GetOffset(offset);
        // The barline's y is in system coordinates, so the staff's top line is taken off to make
        // it relative to this staff.
        r.OffsetRect(offset.x + column->GetX() + x, offset.y - top);
        // With a span of 260, a barline reaching down to 1000 counts as 260. Without the cut the
        // staves below would seem to belong to this staff's outline.
        r.bottom = std::min<LONG>(r.bottom, span);
        AddReach(r, 0, above, below);
    }
}

void CMeasure::RemoveBeam(COndrel* beam) { RemoveFrom(extras().beams, beam); }
void CMeasure::RemoveTie(COndrel* tie) { RemoveFrom(extras().ties, tie); }
void CMeasure::RemoveTuplet(COndrel* tuplet) { RemoveFrom(extras().tuplets, tuplet); }
void CMeasure::RemoveFreeText(COndrel* text) { RemoveFrom(extras().freeTexts, text); }

// Empties the lists without deleting the objects in them, unlike DeleteHierarchy; whoever calls
// this must have dealt with them.
void CMeasure::ClearCollectedObjects() {
    if (!m_extras) return;
    // The rows stay; without any the measure goes back to holding nothing extra.
    if (m_extras->kinds.empty()) {
        // Allowed only when no rows are left, since the reset discards the rows along with the
        // lists.
        m_extras.reset();
        return;
    }
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    for (auto* list : {&m_extras->beams, &m_extras->ties, &m_extras->tuplets, &m_extras->freeTexts})
        std::vector<COndrel*>().swap(*list);
}

// ---- clef, key and pitch ----

LONG CMeasure::GetClef() const {
    if (const SBlankMeasureState* state = GetKeptState()) return state->clef;
    CTrackMeasure* tm = GetTrackMeasureCached();
    return tm ? tm->GetClef() : kClefTreble;
}

LONG CMeasure::GetClefAt(const CSlice& position) const {
    // A measure of nothing has a single clef throughout, so the position does not matter here, nor
    // in GetEndClef.
    if (const SBlankMeasureState* state = GetKeptState()) return state->clef;
    CTrackMeasure* tm = GetTrackMeasureCached();
    return tm ? tm->GetClefAt(position, 1) : kClefTreble;
}

LONG CMeasure::GetEndClef() const {
    if (const SBlankMeasureState* state = GetKeptState()) return state->clef;
    CTrackMeasure* tm = GetTrackMeasureCached();
    return tm ? tm->GetEndClef() : kClefTreble;
}

CKeySigDef CMeasure::GetKeySignature(bool concertPitch) const {
    if (const SBlankMeasureState* state = GetKeptState())
        return concertPitch ? CKeySigDef(state->soundingCount, state->soundingKind)
                            : CKeySigDef(state->writtenCount, state->writtenKind);
    CTrackMeasure* tm = GetTrackMeasureCached();
    if (!tm) return CKeySigDef();
    return concertPitch ? tm->GetSoundingKey() : tm->GetWrittenKey();
}

bool CMeasure::ShowsConcertPitch() const {
    CSystem* system = m_staff ? m_staff->GetSystem() : nullptr;
    // Outside a system there is no part to ask, and the result is false: the written key and
    // pitches are used.
    CStaffArrangement* part = system ? system->GetPart() : nullptr;
    return part && !part->GetShowTransposedPitches();
}

CKeySigDef CMeasure::GetKeyForDisplay() const { return GetKeySignature(ShowsConcertPitch()); }

bool CMeasure::NeedsClef(bool firstInScore, bool firstInSystem, const CMeasure* previous) const {
    // A negative state marks a measure folded into a multi-measure rest; as the first of the score
    // such a measure gets no clef.
    CVerticalMeasure* vm = GetVerticalMeasure();
    bool inner = vm && vm->GetMultiRestState() < 0;
    if (firstInScore) return !inner;
    if (firstInSystem) return true;
    // Compared with the clef at the previous measure's end, not at its start: a change inside that
    // measure has already been shown and must not be repeated.
    return !previous || previous->GetEndClef() != GetClef();
}

bool CMeasure::NeedsKeySignature(bool firstInScore, bool firstInSystem, const CMeasure* previous) const {
    CTrack* track = GetTrack();
    if (track && track->IsDrumTrack()) return false;
    // The key drawn: at concert pitch a part written in C may sound in B-flat.
    CKeySigDef key = GetKeyForDisplay();
    // At the start of a score or system there is nothing to cancel, so a key without accidentals
    // needs no sign.
    if (firstInScore || firstInSystem) return key.m_count > 0;
    if (!previous) return key.m_count > 0;
    CKeySigDef before = previous->GetKeyForDisplay();
    // Two keys without accidentals count as the same even if their kinds differ. A change from two
    // sharps to none goes on to the comparison and does need a sign.
    if (key.m_count == 0 && before.m_count == 0) return false;
    return !(key == before);
}

// Gives the pitch a staff position stands for under a clef and key alone. `accidental` comes back
// as the key's kind when the key alters that letter, else as 16. Clefs without pitches give 60.
LONG CMeasure::PitchOfStaffPosition(LONG clef, LONG keyCount, LONG keyKind, LONG position, LONG& accidental) {
    accidental = 16;
    if (clef == kClefNone || clef == kClefPercussion) return 60;
    char letter = 'C';
    LONG octave = 4, semitone = 0;
    GetPitchAtStaffPosition(position, clef, letter, octave, semitone);
    // Octave 4 starts at 60. F in octave 5 is (5 + 1) * 12 + 5 = 77, and with one sharp in the key
    // the loop below makes it 78.
    LONG pitch = (octave + 1) * 12 + semitone;
    static const char kLetters[] = "CDEFGAB";
    LONG index = static_cast<LONG>(std::string_view(kLetters).find(letter));
    const LONG* order = keyKind == kKeySharps ? kSharpLetters : (keyKind == kKeyFlats ? kFlatLetters : nullptr);
    if (order) {
        // Just the first keyCount letters of the order are altered, and the limit of 7 keeps a
        // larger count inside the table.
        for (LONG i = 0; i < std::min<LONG>(keyCount, 7); ++i) {
            if (order[i] != index) continue;
            accidental = keyKind;
            pitch += keyKind == kKeySharps ? 1 : -1;
            break;
        }
    }
    return std::clamp<LONG>(pitch, 0, 127);
}

LONG CMeasure::GetPitchAtPosition(const CSlice& position, LONG staffPosition, bool otherOctaves) const {
    CTrack* track = GetTrack();
    // On a one-line drum staff the position says nothing about the pitch: every place stands for
    // the track's drum key.
    if (track && track->IsDrumTrack() && track->GetStaffLineCount() == 1) return track->GetDrumKey();
    const LONG clef = GetClefAt(position);
    const LONG shift = GetOctaveShift(position);
    // The key the staff shows: the sounding one at concert pitch.
    CKeySigDef key = GetKeyForDisplay();
    LONG accidental = 16;
    LONG pitch = PitchOfStaffPosition(clef, key.m_count, key.m_kind, staffPosition, accidental) - shift;
    // The staff shows each note moved from its sound by the track's written
    // offset; the pitch of a place is the sound it stands for.
    const LONG transposition = track ? -track->GetWrittenPitchOffset(!ShowsConcertPitch()) : 0;

    // An accidental written earlier in the measure holds for the rest of it.
    if (CVerticalSliceSymbols* symbols = CVerticalSliceSymbols::Get()) {
        for (CCell* c : GetCellsOfKind(kStaffRowKind)) {
            const CSlice at = c->GetSlice();
            // The row is sorted by slice, so the first cell that is not earlier ends the search.
            if (!(at < position)) break;
            CChordCell* cell = symbols->AsChordCell(c);
            // Under another clef or octave shift the same position means another pitch, so heads
            // written there do not count.
            if (!cell || GetClefAt(at) != clef || GetOctaveShift(at) != shift) continue;
            const std::vector<CNoteHeadPlace> heads = symbols->GetNoteHeads(*cell);
            // Later cells overwrite earlier ones, so the latest accidental holds. The
            // transposition is taken off because the last line adds it again: a head of 61 with -2
            // is stored as 63 and returned as 61.
            if (const std::optional<LONG> written = WrittenPitch(heads, staffPosition, otherOctaves))
                pitch = *written - transposition;
        }
    }
    return std::clamp<LONG>(pitch + transposition, 0, 127);
}

LONG CMeasure::GetPitchWithAccidental(const CSlice& position, LONG staffPosition, LONG accidental) const {
    LONG none = 16;
    // Asks with an empty key, because a written accidental replaces the key's alteration instead
    // of adding to it.
    const LONG natural = PitchOfStaffPosition(GetClefAt(position), 0, kKeyNoAccidentals, staffPosition, none);
    return std::clamp<LONG>(natural + AccidentalOffset(accidental) - GetOctaveShift(position), 0, 127);
}

LONG CMeasure::GetLetterIndex(LONG pitch, const CSlice& position) const {
    LONG top = 0;
    if (!TopLineLetter(GetClefAt(position), top)) return 0;
    // Positions count down the staff while letters count up.
    return (top - SpelledLetter(GetKeyForDisplay(), pitch) + 7) % 7;
}

LONG CMeasure::GetOctaveShift(const CSlice& position) const {
    CVerticalSliceSymbols* symbols = CVerticalSliceSymbols::Get();
    return symbols ? symbols->GetOctaveShift(*this, position) : 0;
}

// ---- notes ----

CChord* CMeasure::FindOrCreateChord(const CSlice& position, const SChordRequest& request) {
    // The column comes first, since chords and rests are found and made through it. If `create` is
    // false, a missing column simply means that there is no chord.
    CVerticalMeasure* vm = GetVerticalMeasure();
    CVerticalSlice* slice = vm ? vm->GetVerticalSlice(position, request.create) : nullptr;
    if (!slice) {
        // Nothing can be made for a measure outside a system.
        if (request.create) KE_INTERNAL_ERROR();
        return nullptr;
    }
    if (!request.asRest) return slice->FindOrCreateChord(*this, request.voice, request.create);
    // The rest has to exist before its chord is asked for, which is why the lookup after it does
    // not create anything.
    if (!slice->FindOrCreateRest(*this, request.voice, request.create, request.wholeMeasure)) return nullptr;
    // The rest is the voice's chord.
    return slice->FindOrCreateChord(*this, request.voice, false);
}

CChord* CMeasure::FillWithMeasureRest() {
    // Collected before any is deleted, because deleting a cell takes it out of the row this loop
    // walks. Cells without notes, such as clefs, stay.
    std::vector<CCell*> chordCells;
    for (CCell* c : GetCellsOfKind(kStaffRowKind))
        if (c->HoldsNotes()) chordCells.push_back(c);
    for (CCell* c : chordCells) c->DeleteHierarchy(true, true, 0, 0);
    // Columns the deleted chords leave empty are removed before the rest looks up its own column
    // at the start of the measure. With nothing deleted there is nothing to tidy.
    if (CVerticalMeasure* vm = GetVerticalMeasure(); vm && !chordCells.empty()) vm->DeleteEmptySlices();
    SChordRequest rest;
    rest.voice = 0;
    rest.create = true;
    rest.asRest = true;
    rest.wholeMeasure = true;
    return FindOrCreateChord(CSlice(0, kSliceDenominator), rest);
}

// ---- geometry ----

LONG CMeasure::GetLeftX() const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    return vm ? vm->GetLeftX() : 0;
}

LONG CMeasure::GetRightX() const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    return vm ? vm->GetRightX() : 0;
}

LONG CMeasure::GetWidth() const { return GetRightX() - GetLeftX(); }

// Expects the slices in order of x, which is measured from the measure's left edge. If x lies
// beyond either end, the outermost slice is the answer; without a usable slice it is null.
CVerticalSlice* CMeasure::FindSliceNearX(LONG x, bool realOnly) const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    if (!vm) return nullptr;
    CVerticalSlice* before = nullptr;
    CVerticalSlice* after = nullptr;
    for (CVerticalSlice* s : vm->GetSlices()) {
        if (realOnly && !s->IsRealPosition()) continue;
        if (s->GetX() >= x) {
            after = s;
            break;
        }
        before = s;
    }
    if (!after) return before;
    if (!before) return after;
    // The later one only when strictly nearer.
    return after->GetX() - x < x - before->GetX() ? after : before;
}

LONG CMeasure::LocateTick(LONG tick) const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    if (!vm) return 0;
    bool before = false, after = false;
    // Ticks come in counted from the start of the song, while the vertical measure counts from its
    // own start.
    return vm->GetXOfTick(tick - startTick(), before, after);
}

// A range that merely overlaps the measure is accepted. On a false result the edges may be unset
// or already written, so they must not be used.
bool CMeasure::GetXOfTickRange(LONG firstTick, LONG lastTick, LONG& left, LONG& right) const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    if (!vm || lastTick < firstTick) return false;
    const LONG start = startTick();
    bool firstBefore = false, firstAfter = false, lastBefore = false, lastAfter = false;
    left = vm->GetXOfTick(firstTick - start, firstBefore, firstAfter);
    right = vm->GetXOfTick(lastTick - start, lastBefore, lastAfter);
    // Wholly before the measure or wholly after its end.
    return !lastBefore && !firstAfter;
}

LONG CMeasure::FindObjectNearSlice(CLayoutDC*, const CSlice& position) const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    if (!position.IsNormal()) {
        // The signs before the start and the barline after the end have columns of their own.
        CVerticalSlice* column = vm ? vm->GetVerticalSlice(position, false) : nullptr;
        if (column) return column->GetX();
        // Without a column of its own, a position after the end falls on the right edge and one
        // before the start on the left edge.
        return position.IsAfterEnd() ? GetWidth() : 0;
    }
    const CCell* nearest = nullptr;
    double distance = 0;
    for (const CCell* c : GetCellsOfKind(kStaffRowKind)) {
        const CSlice at = c->GetSlice();
        // Cells without a column are passed over, since the x returned below is read from the
        // nearest cell's column.
        if (!at.IsNormal() || !c->GetVerticalSlice()) continue;
        const double d = std::abs(at.DifferenceAsDouble(position));
        // The earlier of two as near.
        if (!nearest || d < distance) nearest = c, distance = d;
    }
    if (nearest) return nearest->GetVerticalSlice()->GetX();
    return vm ? vm->GetXOfPosition(position) : 0;
}

CRect CMeasure::GetStaffBand(CLayoutDC* dc) const {
    CRect band;
    GetBounds(band, dc, 0, false);
    const LONG above = m_staff ? m_staff->GetExtentAbove() : 0;
    // The bounds start at -above, so the shift puts the band's top at 0. With 100 above, 50 below
    // and a staff height of 260 the band runs from 0 to 150, then to 410.
    band.OffsetRect(0, above);
    band.bottom += dc->GetStaffHeight();
    return band;
}

bool CMeasure::IsBare() const {
    if (!m_staffRow.empty()) return false;
    if (!m_extras) return true;
    const SExtras& e = *m_extras;
    // Rows may remain after their cells are gone, so each is checked for cells; the presence of
    // m_extras alone does not mean content.
    return e.beams.empty() && e.ties.empty() && e.tuplets.empty() && e.freeTexts.empty() &&
           std::all_of(e.kinds.begin(), e.kinds.end(), [](const auto& list) { return list->cells.empty(); });
}

// Tells whether something besides notes would show here, such as a free text or a clef change
// within the measure. Rows other than the staff row are not considered.
bool CMeasure::HasForcedContent() const {
    if (!GetFreeTexts().empty()) return true;
    for (const CCell* c : GetCellsOfKind(kStaffRowKind)) {
        if (c->HoldsNotes()) continue;
        const CSlice at = c->GetSlice();
        // The clef, key and meter at the start come with every measure that needs them.
        if (at.IsBeforeStart()) continue;
        return true;
    }
    return false;
}

bool CMeasure::HasNotes() const {
    for (CCell* c : GetCellsOfKind(kStaffRowKind))
        if (c->HoldsNotes()) return true;
    return false;
}

bool CMeasure::HasNoteHeads() const {
    // Asks for heads, so a chord that is a rest counts for HasNotes but not here. Hiding empty
    // staves depends on the difference.
    for (CCell* c : GetCellsOfKind(kStaffRowKind))
        if (c->HoldsNoteHeads()) return true;
    return false;
}

// ---- COndrel ----

COndrel* CMeasure::GetParent() const { return m_staff; }

CTrack* CMeasure::GetTrack() const { return m_staff ? m_staff->GetTrack() : nullptr; }

bool CMeasure::GetLocation(CLocation& location) const {
    location.InitAtMeasureStart(m_index);
    return true;
}

// Only x moves: the measure shares its staff's origin in y, so GetBounds can use the staff's
// extents as they are.
void CMeasure::GetOffset(CPoint& offset) const { offset = CPoint(GetLeftX(), 0); }

void CMeasure::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const {
    LONG above = m_staff ? m_staff->GetExtentAbove() : 0;
    LONG below = m_staff ? m_staff->GetExtentBelow() : 0;
    bounds = CRect(0, -above, GetWidth(), below);
}

bool CMeasure::ForEachChild(CListDescendentInfo& walk) {
    // A measure of a resting staff holds a cell or two: no heap block for them.
    CInlineList<COndrel*, 8> order;
    // Children are first copied into `order`, so a visit that changes the measure's lists does not
    // upset the loop. A visit must still not delete a child that is yet to come.
    auto addAll = [&](const auto& list, bool reverse) {
        if (reverse)
            for (auto it = list.rbegin(); it != list.rend(); ++it) order.push_back(*it);
        else
            for (COndrel* o : list) order.push_back(o);
    };
    auto addCells = [&](bool reverse) {
        // Cells are handed out here only on the route through the staff measures.
        if (walk.m_route) return;
        auto addRow = [&](const CCellList& list) { addAll(list, reverse); };
        // The rows in kind order (backwards when reversed): the others around the staff row.
        const size_t others = m_extras ? m_extras->kinds.size() : 0;
        // The first row whose kind is not below the staff row's; the staff row itself is kept
        // apart and has to be slotted in here.
        size_t split = 0;
        while (split < others && m_extras->kinds[split]->kind < kStaffRowKind) ++split;
        if (!reverse) {
            for (size_t k = 0; k < split; ++k) addRow(m_extras->kinds[k]->cells);
            addRow(m_staffRow);
            for (size_t k = split; k < others; ++k) addRow(m_extras->kinds[k]->cells);
        } else {
            for (size_t k = others; k > split; --k) addRow(m_extras->kinds[k - 1]->cells);
            addRow(m_staffRow);
            for (size_t k = split; k > 0; --k) addRow(m_extras->kinds[k - 1]->cells);
        }
    };
    if (walk.m_forward) {
        addCells(false);
        addAll(GetBeams(), false);
        addAll(GetTies(), false);
        addAll(GetTuplets(), false);
        addAll(GetFreeTexts(), false);
    } else {
        // Not an exact mirror of the forward order: cells, beams, ties and tuplets are reversed,
        // but free texts follow the beams in both directions.
        addAll(GetTuplets(), true);
        addAll(GetTies(), true);
        addAll(GetBeams(), true);
        addAll(GetFreeTexts(), true);
        addCells(true);
    }
    // An exception from a visit ends the walk in the same way as a visit that returns false.
    try {
        for (COndrel* o : order)
            if (!walk.Visit(o)) return false;
    } catch (...) {
        return false;
    }
    return true;
}

void CMeasure::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    // The staff lets go first, so that it does not keep a pointer to a measure being deleted. A
    // caller that passes false has to see to that itself.
    if (detach && m_staff) m_staff->DropMeasure(this);
    if (m_extras)
        for (auto* list : {&m_extras->beams, &m_extras->ties, &m_extras->tuplets, &m_extras->freeTexts}) {
            std::vector<COndrel*> objects;
            // The list is emptied before its objects go, and they are told not to detach:
            // RemoveFrom raises an error for an object it cannot find.
            objects.swap(*list);
            for (COndrel* o : objects) o->DeleteHierarchy(false, true, 0, 0);
        }
    auto deleteCells = [](CCellList& list) {
        while (!list.empty()) {
            CCell* c = list.takeFront();
            // The cell is already out of the row, so its link to the measure is cut before it is
            // deleted. It detaches only if it still stands in a column.
            c->SetMeasure(nullptr);
            c->DeleteHierarchy(c->GetVerticalSlice() != nullptr, true, 0, 0);
        }
    };
    // In kind order, as the rows were kept before.
    const size_t others = m_extras ? m_extras->kinds.size() : 0;
    size_t k = 0;
    for (; k < others && m_extras->kinds[k]->kind < kStaffRowKind; ++k) deleteCells(m_extras->kinds[k]->cells);
    deleteCells(m_staffRow);
    for (; k < others; ++k) deleteCells(m_extras->kinds[k]->cells);
    // The measure must have been made with new, and neither caller nor callee may touch it after
    // this.
    delete this;
}

void CMeasure::DrawSelf(COndrelDC* dc) {
    // The conductor's staff takes no height when staves are stacked, so lines
    // drawn for it would lie over the staff below.
    if (!m_staff || m_staff->IsLayoutExcluded() || m_staff->IsConductorStaff()) return;
    CVerticalMeasure* vm = GetVerticalMeasure();
    // A folded member of a multi-measure rest draws only when it is the first.
    if (vm && vm->GetMultiRestState() < 0) return;
    CLayoutDC* layout = AsLayoutDC(dc);
    // The next measure's lines start at its own rounded origin; this measure's
    // end must reach it rather than its own rounded width.
    const LONG width = GetWidth();
    const CPoint origin = GetAbsoluteOrigin();
    // The two roundings can differ. At ten units a pixel, rounded to the nearest, origin 14 and
    // width 14 give 28 -> 3 less 14 -> 1, so 2, while the width alone gives 1: the lines are drawn
    // one pixel longer to meet the next measure's.
    const LONG reach = dc->LogicalToDevice(CPoint(origin.x + width, origin.y)).x - dc->LogicalToDevice(origin).x;
    const LONG rounded = dc->LogicalToDevice(CPoint(width, 0)).x - dc->LogicalToDevice(CPoint(0, 0)).x;
    layout->DrawStaffLines(0, width, m_staff->GetLineCount(-1), m_state, reach - rounded);
}

// ---- handle ----

COndrelPtr* CMeasure::CreatePtr() { return new CMeasurePtr(this); }

// Track and index name the measure apart from the object itself, so LookUp can find whichever
// object stands for them at the time.
CMeasurePtr::CMeasurePtr(CMeasure* measure)
    : COndrelPtr(measure), m_track(measure->GetTrack()), m_measure(measure->GetMeasureIndex()) {}

// Serves a measure for which no object is at hand: score, track and index are enough for the later
// lookup.
CMeasurePtr::CMeasurePtr(CScore* score, CTrack* track, LONG measure)
    : COndrelPtr(score), m_track(track), m_measure(measure) {}

const CRuntimeClass* CMeasurePtr::GetTargetClass() const { return RUNTIME_CLASS(CMeasure); }

bool CMeasurePtr::IsEqual(const COndrelPtr& other) const {
    // The target class is compared before the cast, so handles to other kinds of object differ at
    // once. The score does not enter into the comparison here.
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CMeasurePtr*>(&other);
    return o && o->m_track == m_track && o->m_measure == m_measure;
}

COndrel* CMeasurePtr::LookUp() const {
    COndrel* staff = nullptr;
    COndrel* measure = nullptr;
    // The staff is found along the way and dropped. Without a score the result stays null, so
    // callers have to test it.
    if (GetScore()) GetScore()->FindTrackMeasure(m_measure, m_track, staff, measure);
    return measure;
}

}  // namespace KE
