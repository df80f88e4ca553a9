/*
 * Models one written piece of a played note and the edits that lengthen, split, join, move and
 * delete it. Pieces of one note hang in a chain on a shared CEventNoteOn, ordered by start
 * location. Pitch, attack, velocity and release live in that event, while voice, tie flag, written
 * end and head settings live in the piece. The written end is that of the whole note, so the edits
 * here write the same value into each piece of a chain. Fields are changed after PrepareModify or
 * Touch, so that undo can bring the old state back. Pieces are detached from one event before they
 * are attached to another.
 */
#include "scrivel/engrave/EngraveNote.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngraveNoteHead.h"
#include "scrivel/engrave/SpellingPositions.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArticulation.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

// As in MFC, VERSIONABLE_SCHEMA lets records with an older schema number be loaded instead of
// refused. Serialize relies on this for its branches on the stored version.
IMPLEMENT_SERIAL(CEngraveNote, CEngraveManyToOneEvent, VERSIONABLE_SCHEMA | 600)

namespace {

// Length in ticks that SetWrittenEnd gives a note whose requested end is not after its start.
constexpr int kShortestWrittenTicks = 15;
// Stands in for the release velocity when the note-on has no note-off to ask.
constexpr int kReleaseVelocityWithoutNoteOff = 64;
// Velocity of the short-lived note-ons that SetWrittenEnd makes for carried pieces. JoinTiedPiece
// deletes those note-ons, so the joined note keeps its own velocity.
constexpr int kCarriedVelocity = 64;

// The slice itself must not be null. A slice whose measure has no track, or whose track has no
// conductor, is an internal error, so callers use the result without a test.
CConductor* ConductorOf(const CTrackMeasureSlice* slice) {
    CTrack* track = slice->GetTrackMeasure()->GetTrack();
    CConductor* conductor = track ? track->GetConductor() : nullptr;
    if (!conductor) KE_INTERNAL_ERROR();
    return conductor;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CEngraveNote::CEngraveNote(CUndoManager* undo, CTrackMeasureSlice* slice, const CLocation& writtenEnd,
                           CEventNoteOn* noteOn, int voice)
    : CTrackMeasureNote(undo), m_nVoice(voice), m_end(writtenEnd) {
    // The owner is set before the event is attached, because AttachToEvent sorts the piece by its
    // start location and the slice supplies that.
    SetOwnerField(slice);
    // The slice orders its notes by pitch, which the note-on holds.
    if (noteOn) AttachToEvent(undo, noteOn);
    // With a null slice the piece is made but listed nowhere. CreateNote and ConstructCopy use
    // this to finish the piece before they add it to its slice themselves.
    if (slice) {
        slice->AddNote(undo, this, 0);
        slice->GetTrackMeasure()->MarkDirty();
    }
}

CEngraveNote::~CEngraveNote() {
    // Drawn heads that still show the piece forget it.
    if (m_pLinkedNoteHead) m_pLinkedNoteHead->UnlinkEngrave(true);
    // Freed without going through the undo library: the record goes too.
    if (m_pNoteHead && !IsReleased()) m_pNoteHead->DeleteUndoable(nullptr);
}

// Makes a new played note together with its first written piece. An end equal to the start is
// accepted and an earlier one is an internal error. The same pitch may stand twice in a slice as
// long as the voices differ; the same pitch in the same voice raises the overlap error.
CEngraveNote* CEngraveNote::CreateNote(CUndoManager* undo, CTrackMeasureSlice* slice, const CLocation& writtenEnd,
                                       int voice, int pitch, std::int32_t attack, int velocity, std::int32_t release,
                                       int releaseVelocity) {
    if (!slice || writtenEnd < slice->GetLocation()) KE_INTERNAL_ERROR();
    CTrack* track = slice->GetTrackMeasure()->GetTrack();
    if (!track || !track->GetEventStream()) KE_INTERNAL_ERROR();
    // Refused before anything is made, so a refusal leaves nothing behind.
    for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
        if (n->GetPitch() == pitch && n->GetVoice() == voice)
            RaiseEngineError(kErrNoteOverlap, kNoteOverlapMessage, nullptr);

    // Piece and note-on need each other, so the piece starts without an event, gets its owner, and
    // is handed to the note-on's constructor. The note-off comes next, and the slice lists the
    // piece last, when its pitch can be read.
    auto* piece = new CEngraveNote(undo, nullptr, writtenEnd, nullptr, voice);
    piece->SetOwnerField(slice);
    CEventStream* stream = track->GetEventStream();
    auto* on = new CEventNoteOn(undo, stream, piece, track, pitch, attack, velocity, true);
    new CEventNoteOff(undo, on, stream, release, true, releaseVelocity);
    slice->AddNote(undo, piece, 1);
    slice->GetTrackMeasure()->MarkDirty();
    return piece;
}

// Without a note-on the copy joins the source's own event and becomes a further piece of the same
// played note; with one it belongs to that event. The tied flag is not copied from the source.
CEngraveNote* CEngraveNote::ConstructCopy(CUndoManager* undo, const CEngraveNote& source, CTrackMeasureSlice* target,
                                          int shift, std::int32_t tickOffset, CEventNoteOn* noteOn) {
    CEventNoteOn* on = noteOn ? noteOn : source.GetEvent();
    if (!on || !target) KE_INTERNAL_ERROR();
    // The check for an equal pitch in the same voice applies just to target slices with an
    // effective offset of 0; at other offsets such a pair is let through.
    if (target->GetValue().GetEffectiveOffset() == 0)
        for (CTrackMeasureNote* n = target->GetFirstNote(); n; n = n->GetNextInSlice())
            if (n->GetPitch() == on->GetPitch() && n->GetVoice() == source.m_nVoice) KE_INTERNAL_ERROR();

    CLocation end = source.m_end;
    if (shift && source.GetSlice()) {
        // The end is shifted by way of ticks, as the target may lie under other meters. An end at
        // tick 1920 with an offset of 960 becomes the location of tick 2880 in the target's
        // conductor. With shift 0 the offset is ignored and the end is kept as it stands.
        const LONG tick = ConductorOf(source.GetSlice())->GetTickOfLocation(end) + tickOffset;
        end = ConductorOf(target)->GetLocationOfTick(tick);
    }
    auto* piece = new CEngraveNote(undo, nullptr, end, nullptr, source.m_nVoice);
    piece->m_bSecondFlag = source.m_bSecondFlag;
    // The head record is copied before AttachToEvent, which may write an inherited spelling into
    // it. Copied afterwards, it would replace the record made there and lose that spelling.
    if (source.m_pNoteHead) piece->m_pNoteHead = new CEngraveNoteHead(undo, *source.m_pNoteHead);
    piece->SetOwnerField(target);
    piece->AttachToEvent(undo, on);
    target->AddNote(undo, piece, 0);
    target->GetTrackMeasure()->MarkDirty();
    return piece;
}

// The new piece shares this piece's note-on, so no new sound is made. The constructor sorts it
// into the chain and lists it in the slice.
CTrackMeasureNote* CEngraveNote::NewPiece(CUndoManager* undo, CTrackMeasureSlice* slice, const CLocation& end,
                                          int voice) {
    return new CEngraveNote(undo, slice, end, RequireEvent(), voice);
}

CTrackMeasureNote* CEngraveNote::ConstructCopy(CUndoManager* undo, CTrackMeasureSlice* slice, int copyFlag,
                                               std::int32_t tickOffset, CEventNoteOn* event) {
    return ConstructCopy(undo, *this, slice, copyFlag, tickOffset, event);
}

// ---------------------------------------------------------------------------
// Stored form

void CEngraveNote::Serialize(CArchive& ar) {
    // Storing writes one current layout, so a fixed number is enough there. When loading, the
    // number stored with the record decides which fields follow.
    const int v = ar.IsStoring() ? int(kBaseStoragePass) : GetStoredSchema(ar);
    CEngraveManyToOneEvent::Serialize(ar);
    if (ar.IsStoring()) {
        // Order and widths must match the reads below. Measure, numerator and denominator go out
        // as 16-bit values.
        ar << WORD(m_nVoice) << std::int16_t(m_end.m_measure) << std::int16_t(m_end.m_slice.m_num)
           << std::int16_t(m_end.m_slice.m_den) << BYTE(m_bTied) << BYTE(m_bSecondFlag);
        ar.WriteObject(m_pNoteHead);
        return;
    }
    // A piece without an owner is accepted, but an owner that is not a slice means damaged data.
    if (GetOwner() && !GetSlice()) RaiseDamagedSongData(&ar, "a note outside a slice");
    m_nVoice = ar.ReadWord();
    // The value was read as an unsigned word, so testing the upper bound is enough.
    if (m_nVoice > kVoiceLower) RaiseDamagedSongData(&ar, "a note of voice " + std::to_string(m_nVoice));
    m_end.m_measure = ar.ReadShort();
    const LONG num = ar.ReadShort();
    const LONG den = ar.ReadShort();
    m_end.m_slice = CSlice(num, den, 0);
    CheckStoredSlice(&ar, m_end.m_slice, "a note's written end");
    if (v > 209) {
        m_bTied = ar.ReadByte();
    } else {
        // Older records name the tied pieces; only whether one came before counts.
        CObject* before = ReadAnyObject(ar);
        // Read just to move the archive past the second reference; without it the fields that
        // follow would be read from the wrong place.
        ReadAnyObject(ar);
        m_bTied = before ? 1 : 0;
    }
    // Records before 495 have no such byte and get 1. A record of version 300, for example, has
    // the tied byte read above but not this one.
    m_bSecondFlag = v >= 495 ? ar.ReadByte() : 1;
    m_pNoteHead = ReadOwnedEngraveRef<CEngraveNoteHead>(ar);
}

// ---------------------------------------------------------------------------
// CEngrave

void CEngraveNote::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CNoteHead");
    m_pLinkedNoteHead = drawn;
}

// Saves this piece alone for undo, yet marks the measures of the whole chain dirty. An edit that
// writes fields of other pieces must therefore call Touch or PrepareModify on each of those too.
// Neighbouring pieces in one measure mark it once: pieces in measures 3, 3 and 4 give two calls.
void CEngraveNote::Touch(CUndoManager* undo) {
    PrepareModify(undo);
    CTrackMeasure* last = nullptr;
    for (CEngraveNote* p = GetFirstPiece(); p; p = p->GetNextNotePiece()) {
        CTrackMeasureSlice* slice = p->GetSlice();
        CTrackMeasure* measure = slice ? slice->GetTrackMeasure() : nullptr;
        if (measure && measure != last) measure->MarkDirty();
        last = measure;
    }
}

void CEngraveNote::ScaleSlice(CUndoManager* undo, int d, int n) {
    // An end that is not a normal position has nothing to scale and stays as it is, with no undo
    // record.
    if (!m_end.m_slice.IsNormal()) return;
    PrepareModify(undo);
    m_end.m_slice = ScaleSlicePosition(m_end.m_slice, d, n);
}

// Links an unattached piece into the event's chain by start location. With pieces in measures 1, 2
// and 4, a new one in measure 3 stops the walk at 4 and goes between 2 and 4. On equal starts the
// new piece goes before the old one. The neighbours whose links change are saved for undo as well.
void CEngraveNote::AttachToEvent(CUndoManager* undo, CEventOneToManyEngrave* event) {
    PrepareModify(undo);
    if (GetEventObject() || !event) KE_INTERNAL_ERROR();
    SetEventField(event);
    auto* head = static_cast<CEngraveNote*>(event->GetFirstPiece());
    if (!head) {
        event->SetFirstPiece(undo, this);
        SetNextField(nullptr);
        SetPrevField(nullptr);
        return;
    }
    const CLocation start = GetStartLocation();
    // Holds the tail if the walk reaches the end without finding a place, and is set back to null
    // once the piece has been linked in.
    CEngraveNote* last = nullptr;
    for (CEngraveNote* p = head; p; p = p->GetNextNotePiece()) {
        if (!(p->GetStartLocation() < start)) {
            auto* before = p->GetPrevNotePiece();
            SetNextField(p);
            SetPrevField(before);
            if (before) {
                before->PrepareModify(undo);
                before->SetNextField(this);
            } else {
                event->SetFirstPiece(undo, this);
            }
            p->PrepareModify(undo);
            p->SetPrevField(this);
            last = nullptr;
            break;
        }
        last = p;
    }
    if (last) {
        last->PrepareModify(undo);
        last->SetNextField(this);
        SetPrevField(last);
        SetNextField(nullptr);
    }
    // A spelling set explicitly on the piece before is taken over, so that the tied parts of a
    // note read alike. The 0 limits this to the new piece; later pieces keep theirs.
    if (CEngraveNote* before = GetPrevNotePiece()) {
        int value = 0;
        bool isExplicit = false;
        if (before->GetSpelling(value, isExplicit) && isExplicit) SetSpellingLetter(undo, value, 0);
    }
}

// ---------------------------------------------------------------------------
// The played note

CEventNoteOn* CEngraveNote::GetEvent() const {
    // An unattached piece answers null, which is allowed. An event that is not a note-on is an
    // internal error, as the rest of the class reads pitch and times from it.
    CEventOneToManyEngrave* event = GetEventObject();
    if (!event) return nullptr;
    auto* on = DYNAMIC_DOWNCAST(CEventNoteOn, event);
    if (!on) KE_INTERNAL_ERROR();
    return on;
}

// For callers that cannot work without a played note: a missing event raises an error here instead
// of giving them null.
CEventNoteOn* CEngraveNote::RequireEvent() const {
    CEventNoteOn* on = GetEvent();
    if (!on) KE_INTERNAL_ERROR();
    return on;
}

BYTE CEngraveNote::GetPitch() const { return BYTE(RequireEvent()->GetPitch()); }

namespace {
CEngraveNote::HighlightRangeProc g_highlightRange = nullptr;
}  // namespace

void CEngraveNote::SetHighlightRangeProc(HighlightRangeProc proc) { g_highlightRange = proc; }

namespace {
// Read by the user interface, set before runs: only its reading must be whole.
std::atomic<const CClock*> g_playbackClock{nullptr};
}  // namespace

// Just the pointer is kept, so the clock must live as long as it is set here. Null brings back the
// system clock.
void CEngraveNote::SetPlaybackClock(const CClock* clock) { g_playbackClock.store(clock); }

// A last-played time of 0 stands for a note that was never sent and gives -1. Unsigned subtraction
// carries the result over the clock's wrap: heard at 0xFFFFFFF0 and asked at 0x10 gives 32
// milliseconds.
LONG CEngraveNote::GetMillisecondsSincePlayed() const {
    const CMidiEvent* on = GetNoteEvent();
    const std::int32_t heard = on ? on->GetLastPlayed() : 0;
    if (heard == 0) return -1;  // never sent
    const CClock* clock = g_playbackClock.load();
    const DWORD now = (clock ? *clock : CClock::System()).Now();
    // The clock wraps like the Windows multimedia time: only the difference counts.
    return LONG(std::int32_t(now - DWORD(heard)));
}

// Without an installed procedure this answers true and leaves start and end untouched, so the
// caller must give them values first.
bool CEngraveNote::GetHighlightRange(std::int32_t& start, std::int32_t& end) const {
    return g_highlightRange ? g_highlightRange(*this, start, end) : true;
}

std::int32_t CEngraveNote::GetAttackTime() const { return RequireEvent()->GetTick(); }

std::int32_t CEngraveNote::GetReleaseTime() const { return RequireEvent()->GetEndTime(); }

// A note without a note-off has no played end yet and counts as 0 long.
std::int32_t CEngraveNote::GetPlayedDuration() const {
    CEventNoteOn* on = RequireEvent();
    return on->GetNoteOff() ? on->GetNoteOffTime() - on->GetTick() : 0;
}

int CEngraveNote::GetVelocity() const { return RequireEvent()->GetVelocity(); }

int CEngraveNote::GetReleaseVelocity() const {
    CEventNoteOn* on = RequireEvent();
    return on->GetNoteOff() ? on->GetOffVelocity() : kReleaseVelocityWithoutNoteOff;
}

void CEngraveNote::SetAttackTime(CUndoManager* undo, std::int32_t tick, int reinsert) {
    RequireEvent()->SetNoteTime(undo, tick, reinsert != 0);
}

void CEngraveNote::SetReleaseTime(CUndoManager* undo, std::int32_t tick, int reinsert) {
    CEventNoteOn* on = RequireEvent();
    // There must be a note-off to move, so callers that cannot be sure of one test for it first,
    // as AbsorbNote does.
    if (!on->GetNoteOff()) KE_INTERNAL_ERROR();
    on->SetNoteOffTime(undo, tick, reinsert != 0);
}

void CEngraveNote::SetVelocity(CUndoManager* undo, int value) {
    // A value with bit 0x80 set becomes 127: 130 turns into 127, while 100 passes unchanged. No
    // other bit is tested, so the range is up to the caller.
    RequireEvent()->SetVelocity(undo, (value & 0x80) ? 127 : value);
}

void CEngraveNote::SetReleaseVelocity(CUndoManager* undo, int value) {
    CEventNoteOn* on = RequireEvent();
    if (!on->GetNoteOff()) KE_INTERNAL_ERROR();
    on->SetOffVelocity(undo, value);
}

// ---------------------------------------------------------------------------
// The written side

CTrackMeasureSlice* CEngraveNote::GetSlice() const { return DYNAMIC_DOWNCAST(CTrackMeasureSlice, GetOwner()); }

// Changes the owner field and nothing else. The note lists of the old and new slices are not
// updated; MoveToSlice does that.
void CEngraveNote::SetSlice(CTrackMeasureSlice* slice) { SetOwnerField(slice); }

CTrackMeasureSlice* CEngraveNote::GetTrackMeasureSlice() const {
    CTrackMeasureSlice* slice = GetSlice();
    if (!slice) KE_INTERNAL_ERROR();
    return slice;
}

// A piece without an event counts as its own first piece, so loops that start here still visit it.
CEngraveNote* CEngraveNote::GetFirstPiece() const {
    CEventOneToManyEngrave* event = GetEventObject();
    if (!event) return const_cast<CEngraveNote*>(this);
    return static_cast<CEngraveNote*>(event->GetFirstPiece());
}

CEngraveNote* CEngraveNote::GetLastPiece() const {
    const CEngraveNote* p = this;
    while (p->GetNextNotePiece()) p = p->GetNextNotePiece();
    return const_cast<CEngraveNote*>(p);
}

// The piece itself does not count as earlier. Addresses alone are compared, so a piece of some
// other note simply answers false.
bool CEngraveNote::HasEarlierPiece(const CEngraveNote* piece) const {
    for (const CEngraveNote* p = GetPrevNotePiece(); p; p = p->GetPrevNotePiece())
        if (p == piece) return true;
    return false;
}

// Relies on the chain being sorted by start. It walks from this piece towards the location and
// stops once it has passed it: from measure 4, looking for 2, it gives up at a piece in measure 1.
CEngraveNote* CEngraveNote::FindPieceAt(const CLocation& location) const {
    const CLocation start = GetStartLocation();
    if (start == location) return const_cast<CEngraveNote*>(this);
    if (location < start) {
        for (CEngraveNote* p = GetPrevNotePiece(); p; p = p->GetPrevNotePiece()) {
            const CLocation s = p->GetStartLocation();
            if (s == location) return p;
            if (s < location) break;
        }
    } else {
        for (CEngraveNote* p = GetNextNotePiece(); p; p = p->GetNextNotePiece()) {
            const CLocation s = p->GetStartLocation();
            if (s == location) return p;
            if (s > location) break;
        }
    }
    return nullptr;
}

// Measures up to the end of the whole note, not of this piece. For pieces at ticks 0 and 1920 and
// an end at 2880, the second piece answers 960 with fromThisPiece set and 2880 without.
LONG CEngraveNote::GetWrittenLength(int fromThisPiece) const {
    const CEngraveNote* from = fromThisPiece ? this : GetFirstPiece();
    CConductor* conductor = ConductorOf(from->GetTrackMeasureSlice());
    return conductor->GetTickOfLocation(m_end) - conductor->GetTickOfLocation(from->GetStartLocation());
}

// The piece stops where the next one starts, or at the note's end if it is the last, and is cut at
// the barline. Starting at tick 960 of a measure 1920 long and ending in a later measure, it gives
// 960.
LONG CEngraveNote::GetWrittenLengthInMeasure() const {
    CTrackMeasureSlice* slice = GetTrackMeasureSlice();
    const CLocation start = slice->GetLocation();
    const CLocation end = GetNextNotePiece() ? GetNextNotePiece()->GetStartLocation() : m_end;
    const LONG from = start.m_slice.ToTicks();
    if (end.m_measure > start.m_measure) return slice->GetTrackMeasure()->GetLength().ToTicks() - from;
    return end.m_slice.ToTicks() - from;
}

CTrackMeasureZone* CEngraveNote::GetTupletZone() const {
    CTrackMeasureSlice* slice = GetTrackMeasureSlice();
    return slice->GetTrackMeasure()->FindZoneAt(m_nVoice, slice->GetValue());
}

CTrackMeasureSliceVoice* CEngraveNote::GetSliceVoiceRecord(CUndoManager* undo, int create) const {
    return GetTrackMeasureSlice()->GetVoiceRecord(m_nVoice, undo, CreateMissing{create != 0});
}

COndrel* CEngraveNote::GetLinkedNoteHeadOfFirstPiece() const { return GetFirstPiece()->m_pLinkedNoteHead; }

// Voices are not compared. Earlier pieces of this note are passed over, but a later piece of the
// same note counts as a find.
CTrackMeasureSlice* CEngraveNote::FindLaterSliceWithPitch(int pitch) const {
    for (CTrackMeasureSlice* s = GetTrackMeasureSlice()->GetNext(); s; s = s->GetNext())
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (n->GetPitch() == pitch && !HasEarlierPiece(static_cast<const CEngraveNote*>(n))) return s;
    return nullptr;
}

// Gives -1 for a piece that stands in no slice.
int CEngraveNote::GetStartMeasureIndex() const {
    CTrackMeasureSlice* slice = GetSlice();
    return slice ? slice->GetTrackMeasure()->GetIndex() : -1;
}

// ---------------------------------------------------------------------------
// Note-head settings

template <class F>
void CEngraveNote::ForPieces(int allPieces, F change) {
    // This piece goes first, then the earlier ones, then the later ones. The walk reads each link
    // after the change has run, so a change must not detach or delete pieces.
    change(this);
    if (!allPieces) return;
    for (CEngraveNote* p = GetPrevNotePiece(); p; p = p->GetPrevNotePiece()) change(p);
    for (CEngraveNote* p = GetNextNotePiece(); p; p = p->GetNextNotePiece()) change(p);
}

// The piece is saved before the pointer is set, so undo returns it to having no record.
CEngraveNoteHead* CEngraveNote::EnsureNoteHeadRecord(CUndoManager* undo) {
    if (!m_pNoteHead) {
        PrepareModify(undo);
        m_pNoteHead = new CEngraveNoteHead(undo);
    }
    return m_pNoteHead;
}

void CEngraveNote::SetSpellingLetter(CUndoManager* undo, int letter, int allPieces) {
    ForPieces(allPieces, [&](CEngraveNote* p) {
        p->Touch(undo);
        p->EnsureNoteHeadRecord(undo)->SetSpellingLetter(undo, letter);
    });
}

void CEngraveNote::SetSpellingFromNamePosition(CUndoManager* undo, int namePosition, const CKeySigDef& key,
                                               int allPieces) {
    if (namePosition < 0 || namePosition >= kSpellingPositionCount) KE_INTERNAL_ERROR();
    // Counts the letter from the key's tonic. Adding 7 keeps the remainder from going negative: a
    // table step of 1 with tonic index 4 gives (1 - 4 + 7) % 7 = 4.
    const int letter = (kPositionLetterStep[namePosition] - int(key.GetTonicLetterIndex()) + 7) % 7;
    SetSpellingLetter(undo, letter, allPieces);
}

// Pieces without a record have no spelling and are left untouched. A record that still holds other
// settings survives; an emptied one is removed.
void CEngraveNote::ClearSpelling(CUndoManager* undo, int allPieces) {
    ForPieces(allPieces, [&](CEngraveNote* p) {
        if (!p->m_pNoteHead) return;
        p->Touch(undo);
        p->m_pNoteHead->ClearSpelling(undo);
        p->DropEmptyNoteHeadRecord(undo);
    });
}

// Both outputs are reset first, so they are 0 and false even when there is no record.
bool CEngraveNote::GetSpelling(int& value, bool& isExplicit) const {
    value = 0;
    isExplicit = false;
    return m_pNoteHead && m_pNoteHead->GetSpelling(value, isExplicit);
}

bool CEngraveNote::HasExplicitSpelling() const {
    return m_pNoteHead && m_pNoteHead->HasFlag(kNoteHeadExplicitSpelling);
}

void CEngraveNote::SetCourtesyAccidental(CUndoManager* undo, int on) {
    Touch(undo);
    EnsureNoteHeadRecord(undo)->SetCourtesyAccidental(undo, on);
}

bool CEngraveNote::HasCourtesyAccidental() const {
    return m_pNoteHead && m_pNoteHead->HasFlag(kNoteHeadCourtesyAccidental);
}

void CEngraveNote::SetFingerPosition(CUndoManager* undo, int first, int second) {
    Touch(undo);
    EnsureNoteHeadRecord(undo)->SetFingerPosition(undo, first, second);
}

bool CEngraveNote::GetFingerPosition(int& first, int& second) const {
    return m_pNoteHead && m_pNoteHead->GetFingerPosition(first, second);
}

// Unlike ClearSpelling, this keeps the record even if nothing is left in it.
void CEngraveNote::ClearFingerPosition(CUndoManager* undo) {
    if (!m_pNoteHead) return;
    Touch(undo);
    m_pNoteHead->ClearFingerPosition(undo);
}

void CEngraveNote::MarkUserTie(CUndoManager* undo) { EnsureNoteHeadRecord(undo)->MarkUserTie(undo); }

void CEngraveNote::ClearUserTie(CUndoManager* undo) {
    if (!m_pNoteHead) return;
    // The tie mark lives in the head record, which takes the undo manager itself. The piece's own
    // fields do not change, so redrawing the slice is enough and no Touch is needed.
    InvalidateSlice();
    m_pNoteHead->ClearUserTie(undo);
}

bool CEngraveNote::HasUserTie() const { return m_pNoteHead && m_pNoteHead->HasFlag(kNoteHeadUserTie); }

// The shape is set on the whole chain in one go, so tied pieces cannot end up with different heads
// through this call.
void CEngraveNote::SetNoteHeadShape(CUndoManager* undo, int shape) {
    ForPieces(1, [&](CEngraveNote* p) {
        p->Touch(undo);
        p->EnsureNoteHeadRecord(undo)->SetShape(undo, shape);
    });
}

int CEngraveNote::GetNoteHeadShape() const { return m_pNoteHead ? m_pNoteHead->GetShape() : kNoteHeadDefaultShape; }

// Saves the piece, clears the pointer and then deletes the record through undo. Saved any later,
// the piece would be restored without its record.
void CEngraveNote::DropEmptyNoteHeadRecord(CUndoManager* undo) {
    if (!m_pNoteHead || !m_pNoteHead->IsEmpty()) return;
    PrepareModify(undo);
    CEngraveNoteHead* record = m_pNoteHead;
    m_pNoteHead = nullptr;
    record->DeleteUndoable(undo);
}

// ---------------------------------------------------------------------------
// Pitch and voice

void CEngraveNote::SetPitch(CUndoManager* undo, int pitch) {
    CEventNoteOn* on = RequireEvent();
    if (on->GetPitch() == pitch) return;
    SetPitchOfAllPieces(undo, pitch);
}

// The pitch belongs to the note-on, so every piece changes with it: each is
// touched, loses its spelling and keeps its slice's order by pitch.
void CEngraveNote::SetPitchOfAllPieces(CUndoManager* undo, int pitch) {
    CEventNoteOn* on = RequireEvent();
    if (on->GetPitch() == pitch) return;
    Touch(undo);
    // The new pitch must be in the event before the loop runs, since the slices read it when they
    // sort the pieces in again.
    on->SetPitch(undo, pitch);
    for (CEngraveNote* p = GetFirstPiece(); p; p = p->GetNextNotePiece()) {
        if (CTrackMeasureSlice* slice = p->GetSlice()) {
            slice->RemoveEngraveObject(undo, p);
            slice->AddNote(undo, p, 0);
        }
        if (p->m_pNoteHead) {
            // The spelling letter was set for the old pitch and need not fit the new one, so it
            // goes, and the record with it if nothing else is left.
            p->m_pNoteHead->ClearSpelling(undo);
            p->DropEmptyNoteHeadRecord(undo);
        }
    }
}

void CEngraveNote::SetVoiceField(CUndoManager* undo, int voice) {
    Touch(undo);
    m_nVoice = voice;
}

// Moves this piece and its chain neighbours within the same zone to the voice. Pieces in other
// zones or measures keep theirs, so one note may change voice along its way.
void CEngraveNote::SetVoice(CUndoManager* undo, int voice) {
    SetVoiceField(undo, voice);
    CTrackMeasureSlice* slice = GetTrackMeasureSlice();
    CTrackMeasure* measure = slice->GetTrackMeasure();
    CTrackMeasureZone* zone = measure->FindZoneAt(voice, slice->GetValue());
    // The measure may not be divided the way the new voice implies. Upper and lower then fall back
    // to the zone of the single voice, and the single voice to the upper one.
    if (!zone) zone = measure->FindZoneAt(voice == kVoiceSingle ? kVoiceUpper : kVoiceSingle, slice->GetValue());
    if (!zone) KE_INTERNAL_ERROR();
    const CLocation zoneStart(measure->GetIndex(), zone->GetStart());
    const CLocation zoneEnd(measure->GetIndex(), zone->GetEndSlice());
    // The zone takes in its start but not its end: in a zone from 0 to 1/2, a piece at 1/2 keeps
    // its voice.
    for (CEngraveNote* p = GetPrevNotePiece(); p && p->GetStartLocation() >= zoneStart; p = p->GetPrevNotePiece())
        p->SetVoiceField(undo, voice);
    for (CEngraveNote* p = GetNextNotePiece(); p && p->GetStartLocation() < zoneEnd; p = p->GetNextNotePiece())
        p->SetVoiceField(undo, voice);
}

void CEngraveNote::SetTiedFromPrevious(CUndoManager* undo, int flag) {
    if (m_bTied == flag) return;
    Touch(undo);
    m_bTied = flag;
}

// ---------------------------------------------------------------------------
// The chain of pieces

void CEngraveNote::SetWrittenEnd(CUndoManager* undo, const CLocation& end, int extend,
                                 std::vector<CTrackMeasureNote*>* list) {
    // Works in two steps. If the note grows and extend is set, it first gets a tied piece at each
    // barline it now crosses. Then the chain is walked from the back, and pieces are either cut
    // off or given the new end. This piece stays, since the end is first brought past its start.
    CTrackMeasureSlice* slice = GetTrackMeasureSlice();
    CTrack* track = slice->GetTrackMeasure()->GetTrack();
    CConductor* conductor = ConductorOf(slice);
    const CLocation start = slice->GetLocation();
    CLocation newEnd = end;
    if (!(newEnd > start)) {
        newEnd = start;
        newEnd.AddTicks(kShortestWrittenTicks, conductor->GetMeter(start.m_measure));
    }

    CEngraveNote* last = GetLastPiece();
    const CLocation oldEnd = last->m_end;
    // An undefined old end counts as growing, whatever the new end is.
    const bool grows = !oldEnd.m_slice.IsDefined() || oldEnd < newEnd;
    if (extend && grows && track) {
        int first = last->GetStartLocation().m_measure + 1;
        // An old end exactly on a barline has not reached into that measure, so the measure still
        // needs a piece. From the start of measure 4 to a point inside 6, pieces are made in 4, 5
        // and 6; had the old end been inside 4, just in 5 and 6.
        if (oldEnd.m_slice.IsDefined()) first = oldEnd.m_slice.IsZero() ? oldEnd.m_measure : oldEnd.m_measure + 1;
        // A new end on the barline of measure 7 needs no piece in 7, so the last one goes into 6.
        const int lastMeasure = newEnd.m_slice.IsZero() ? newEnd.m_measure - 1 : newEnd.m_measure;
        for (int i = first; i <= lastMeasure; ++i) {
            CTrackMeasureSlice* at = track->FindOrCreateSliceAt(i, g_sliceZero, undo, SliceCreation::MeasureAndSlice);
            if (!at) KE_INTERNAL_ERROR();
            int voice = kVoiceSingle;
            // In a split measure an upper or lower note keeps its voice. A single-voice note is
            // placed by the split pitch: with a split at 60, pitch 61 goes to the upper voice and
            // 60 to the lower.
            if (at->GetTrackMeasure()->IsSplitAt(g_sliceZero)) {
                if (m_nVoice == kVoiceUpper || m_nVoice == kVoiceLower)
                    voice = m_nVoice;
                else
                    voice = at->GetSplitPitch() < GetPitch() ? kVoiceUpper : kVoiceLower;
            }
            CEventNoteOn* on = RequireEvent();
            // Makes the carried piece as a note of its own, which is joined at once. It is given
            // the present release time because JoinTiedPiece copies the joined note's release onto
            // the whole note, which so stays unchanged.
            CEngraveNote* carried = CreateNote(undo, at, newEnd, voice, on->GetPitch(),
                                               conductor->GetMeasureStartTick(i), kCarriedVelocity, on->GetEndTime(),
                                               GetReleaseVelocity());
            last->Touch(undo);
            // JoinTiedPiece returns without joining unless the earlier piece ends exactly where
            // the carried one starts. The end is therefore set to this barline first; the join
            // then gives the chain the new end.
            last->m_end = CLocation(i, g_sliceZero);
            carried->JoinTiedPiece(undo, last, 0);
            last = carried;
        }
    }

    for (CEngraveNote* p = GetLastPiece(); p;) {
        // Read before the piece may be deleted, as its links cannot be followed afterwards.
        CEngraveNote* before = p->GetPrevNotePiece();
        if (p->GetStartLocation() >= newEnd) {
            // The caller's list must not keep a pointer to a piece that is about to be deleted.
            if (list) list->erase(std::remove(list->begin(), list->end(), p), list->end());
            p->Delete(undo, 1);
        } else {
            p->Touch(undo);
            p->m_end = newEnd;
        }
        p = before;
    }
}

void CEngraveNote::SetWrittenDuration(CUndoManager* undo, LONG ticks, int played) {
    // The length is counted from the start of the note, so it may be set on the first piece alone.
    if (GetPrevNotePiece()) KE_INTERNAL_ERROR();
    CTrackMeasureSlice* slice = GetTrackMeasureSlice();
    CConductor* conductor = ConductorOf(slice);
    // Taken before SetWrittenEnd overwrites the end. It bounds the clearing below and tells
    // whether the note grew.
    const LONG oldLength = GetWrittenLength(1);
    const LONG startTick = conductor->GetTickOfLocation(slice->GetLocation());
    const CLocation newEnd = conductor->GetLocationOfTick(startTick + ticks);
    SetWrittenEnd(undo, newEnd, 1, nullptr);

    // Objects attached to this voice are cleared over the stretch the note covered before,
    // beginning with its own slice.
    const CSlice limit = slice->GetValue().PlusTicks(oldLength);
    for (CTrackMeasureSlice* s = slice; s && s->GetValue() < limit; s = s->GetNext())
        if (CTrackMeasureSliceVoice* record = s->GetVoiceRecord(m_nVoice, undo, CreateMissing::No))
            record->ClearAttachedObject(undo, 0);

    // A longer note may reach into further measures, so those from its start to its new end are
    // rebuilt. Measures that do not exist are passed over, not created.
    if (ticks > oldLength) {
        CTrack* track = slice->GetTrackMeasure()->GetTrack();
        for (int i = slice->GetTrackMeasure()->GetIndex(); track && i <= newEnd.m_measure; ++i)
            if (CTrackMeasure* measure = track->GetMeasure(i, undo, CreateMissing::No))
                measure->RebuildSlices(undo, g_sliceZero, measure->GetLength());
    }
    if (played) {
        // The release is the written end plus the song's offset for this length, or plus 0 without
        // a table. A start at 960 with 480 ticks and an offset of -30 is released at 1410.
        LONG adjustment = 0;
        if (CSong* song = conductor->GetSong())
            if (CNoteDurationAdjustmentTable* table = song->GetNoteDurationTable())
                adjustment = table->GetOffset(ticks);
        SetReleaseTime(undo, startTick + ticks + adjustment, 1);
    }
}

// Gives the note a tied piece in each later slice it sounds through, one measure per turn of the
// loop. Places that already have a piece are skipped, so a second run adds none there. An
// undefined end stops the work.
void CEngraveNote::NormaliseTies(CUndoManager* undo) {
    CEngraveNote* piece = this;
    while (piece) {
        const CLocation end = piece->m_end;
        if (!end.m_slice.IsDefined()) return;
        CTrackMeasureSlice* slice = piece->GetTrackMeasureSlice();
        CTrackMeasure* measure = slice->GetTrackMeasure();
        const int index = measure->GetIndex();
        // A note ending on the next barline still gets its pieces in the
        // later slices of this measure; only the next measure gets none.
        CEventNoteOn* on = piece->RequireEvent();
        const CSlice length = measure->GetLength();
        for (CTrackMeasureSlice* s = slice->GetNext(); s; s = s->GetNext()) {
            if (index >= end.m_measure && s->GetValue() >= end.m_slice) return;
            if (s->GetValue() >= length) break;
            if (piece->FindPieceAt(s->GetLocation())) continue;
            auto* added = new CEngraveNote(undo, s, end, on, piece->m_nVoice);
            added->SetTiedFromPrevious(undo, 1);
        }
        if (end.m_measure == index) return;
        // An end on the next barline is reached once this measure is filled; going on would put a
        // piece where the note no longer sounds.
        if (end.m_measure == index + 1 && end.m_slice.IsZero()) return;
        CTrack* track = measure->GetTrack();
        CTrackMeasure* next = track ? track->GetMeasure(index + 1, undo, CreateMissing::Yes) : nullptr;
        if (!next) KE_INTERNAL_ERROR();
        CTrackMeasureSlice* first = next->GetFirstSlice();
        const CLocation nextStart(index + 1, g_sliceZero);
        // A slice already standing at the barline gets its piece here. Otherwise a slice is made
        // with carrySoundingNotes, which has to bring the note's piece along, and the test after
        // it insists on that. The loop then goes on from the piece in the new measure.
        if (first && first->GetValue().IsZero()) {
            CEngraveNote* found = piece->FindPieceAt(nextStart);
            if (!found) {
                found = new CEngraveNote(undo, first, end, on, piece->m_nVoice);
                found->SetTiedFromPrevious(undo, 1);
            }
            piece = found;
        } else {
            CTrackMeasureSlice* at = next->FindOrCreateSlice(g_sliceZero, undo, CreateMissing::Yes,
                                                             /*carrySoundingNotes=*/true);
            auto* found = static_cast<CEngraveNote*>(piece->FindPieceAt(nextStart));
            if (!found || found->GetSlice() != at) KE_INTERNAL_ERROR();
            piece = found;
        }
    }
}

// Merges this note, with its later pieces, into the played note of the earlier one. Nothing
// happens unless the earlier note ends where this one starts, pitch and track agree, this is a
// first piece and the earlier one is a last piece.
void CEngraveNote::JoinTiedPiece(CUndoManager* undo, CEngraveNote* earlier, int userTie) {
    if (!earlier || earlier == this) return;
    if (earlier->m_end != GetStartLocation() || earlier->GetPitch() != GetPitch() || earlier->GetTrack() != GetTrack())
        return;
    if (GetPrevNotePiece() || earlier->GetNextNotePiece()) return;
    Touch(undo);
    SetTiedFromPrevious(undo, 1);
    if (userTie) MarkUserTie(undo);

    CEventNoteOn* oldOn = RequireEvent();
    CEventNoteOn* target = earlier->RequireEvent();
    // Read now, as the note-on that holds it is deleted below.
    const std::int32_t release = GetReleaseTime();
    std::vector<CEngraveNote*> moving;
    // The pieces are gathered first, because detaching one breaks the links that lead to the next.
    for (CEngraveNote* p = this; p; p = p->GetNextNotePiece()) moving.push_back(p);
    for (CEngraveNote* p : moving) {
        p->InvalidateSlice();
        p->DetachFromEvent(undo, 0);
        if (p->GetEventObject()) KE_INTERNAL_ERROR();
        p->AttachToEvent(undo, target);
    }
    // Deleted once its pieces hang on the other event. DeleteNote removes a note by deleting its
    // note-on, so pieces still attached would be lost with it.
    oldOn->Delete(undo);
    if (target->GetNoteOff()) target->SetNoteOffTime(undo, release, true);
    // The earlier pieces take this note's end, which restores one common end along the chain.
    for (CEngraveNote* p = earlier; p; p = p->GetPrevNotePiece()) {
        p->Touch(undo);
        p->m_end = m_end;
    }
}

// Joins many notes at once. The chain must be in order of time, and each note after the first must
// be a single piece that starts where the one before ends, with the same track and pitch. Unlike
// in JoinTiedPiece, a mismatch is an internal error.
void CEngraveNote::JoinTiedChain(CUndoManager* undo, const std::vector<CEngraveNote*>& chain) {
    if (chain.size() < 2) return;
    CEngraveNote* first = chain.front();
    CEngraveNote* last = chain.back();
    CEventNoteOn* target = first->RequireEvent();
    const std::int32_t release = last->GetReleaseTime();
    for (size_t i = 1; i < chain.size(); ++i) {
        CEngraveNote* p = chain[i];
        CEngraveNote* before = chain[i - 1];
        if (p->GetPrevNotePiece() || p->GetNextNotePiece() || p->GetTrack() != first->GetTrack() ||
            p->GetPitch() != first->GetPitch() || before->m_end != p->GetStartLocation())
            KE_INTERNAL_ERROR();
        // Each piece takes the spelling the file gave the one before, as a
        // piece joined on its own would.
        int value = 0;
        bool isExplicit = false;
        // Has to be done here: the pieces are attached from the back, so AttachToEvent finds no
        // piece before them to take a spelling from. Going forwards, an explicit letter on the
        // first piece passes on to all the others.
        if (before->GetSpelling(value, isExplicit) && isExplicit) p->SetSpellingLetter(undo, value, 0);
        p->SetTiedFromPrevious(undo, 1);
        p->MarkUserTie(undo);
    }
    // The pieces go into the first one's event from the last back, each
    // placed at the head of the list: no list is walked.
    first->InvalidateSlice();
    // The first piece leaves its own event as well, so that the chain starts empty and can be
    // built from its last piece.
    first->DetachFromEvent(undo, 0);
    for (size_t i = chain.size(); i-- > 0;) {
        CEngraveNote* p = chain[i];
        if (p != first) {
            CEventNoteOn* oldOn = p->RequireEvent();
            p->InvalidateSlice();
            p->DetachFromEvent(undo, 0);
            oldOn->Delete(undo);
        }
        p->AttachToEvent(undo, target);
    }
    if (target->GetNoteOff()) target->SetNoteOffTime(undo, release, true);
    for (CEngraveNote* p : chain) {
        // PrepareModify is used because Touch walks the whole chain; with 100 pieces that would be
        // 10000 steps. The single Touch at the end marks the measures.
        p->PrepareModify(undo);
        p->m_end = last->m_end;
    }
    first->Touch(undo);
}

namespace {

// A new played note like the old one, starting at `attack` and ending where the old one ends.
CEventNoteOn* NewNoteLike(CUndoManager* undo, CEventNoteOn* old, std::int32_t attack) {
    CTrack* track = old->GetTrack();
    CEventStream* stream = old->GetStream();
    if (!stream) KE_INTERNAL_ERROR();
    // Made without a piece; the callers attach the written pieces to it.
    auto* on = new CEventNoteOn(undo, stream, nullptr, track, old->GetPitch(), attack, old->GetVelocity(), true);
    new CEventNoteOff(undo, on, stream, old->GetEndTime(), true,
                      old->GetNoteOff() ? old->GetOffVelocity() : kReleaseVelocityWithoutNoteOff);
    return on;
}

}  // namespace

// This piece and the later ones move to a new played note that sounds from attack to the old end,
// while the earlier ones keep the old note, now ending at release. There must be an earlier piece.
void CEngraveNote::BreakTieBefore(CUndoManager* undo, std::int32_t attack, std::int32_t release) {
    if (!GetPrevNotePiece()) KE_INTERNAL_ERROR();
    CEventNoteOn* old = RequireEvent();
    // Made before the old release is moved, because the new note copies its end from the old one.
    CEventNoteOn* on = NewNoteLike(undo, old, attack);
    std::vector<CEngraveNote*> moving;
    // Gathered from the back, so that each piece is attached at the head of the new chain without
    // a walk.
    for (CEngraveNote* p = GetLastPiece(); p != this; p = p->GetPrevNotePiece()) moving.push_back(p);
    moving.push_back(this);
    // Read before this piece is detached, which cuts it off from the earlier ones.
    CEngraveNote* before = GetPrevNotePiece();
    for (CEngraveNote* p : moving) {
        p->InvalidateSlice();
        p->DetachFromEvent(undo, 0);
        p->AttachToEvent(undo, on);
    }
    if (old->GetNoteOff()) old->SetNoteOffTime(undo, release, true);
    const CLocation start = GetStartLocation();
    for (CEngraveNote* p = before; p; p = p->GetPrevNotePiece()) {
        p->Touch(undo);
        p->m_end = start;
    }
    SetTiedFromPrevious(undo, 0);
}

void CEngraveNote::SplitPlayedNoteAt(CUndoManager* undo, const CLocation& at, std::int32_t attack,
                                     std::int32_t release) {
    const CLocation start = GetStartLocation();
    // A place before this piece, or at or after the note's end, leaves the note whole.
    if (at >= m_end || at < start) return;
    if (at == start) {
        BreakTieBefore(undo, attack, release);
        return;
    }
    CEngraveNote* next = GetNextNotePiece();
    if (next) {
        const CLocation nextStart = next->GetStartLocation();
        if (nextStart == at) {
            next->BreakTieBefore(undo, attack, release);
            return;
        }
        // The place must lie in this piece, before the next one starts. A later place has to be
        // asked of the piece that covers it.
        if (nextStart < at) KE_INTERNAL_ERROR();
    }
    CEventNoteOn* old = RequireEvent();
    CEventNoteOn* on = NewNoteLike(undo, old, attack);
    if (next) {
        next->SetTiedFromPrevious(undo, 0);
        std::vector<CEngraveNote*> moving;
        for (CEngraveNote* p = next; p; p = p->GetNextNotePiece()) moving.push_back(p);
        for (CEngraveNote* p : moving) {
            p->InvalidateSlice();
            p->DetachFromEvent(undo, 0);
            p->AttachToEvent(undo, on);
        }
    }
    // Kept because the loop below sets this piece's end to the cut, while the new piece needs the
    // note's former end.
    const CLocation end = m_end;
    if (old->GetNoteOff()) old->SetNoteOffTime(undo, release, true);
    for (CEngraveNote* p = this; p; p = p->GetPrevNotePiece()) {
        p->Touch(undo);
        p->m_end = at;
    }
    CTrack* track = GetTrackMeasureSlice()->GetTrackMeasure()->GetTrack();
    CTrackMeasureSlice* slice = track ? track->GetSliceAtLocation(at, undo, SliceCreation::MeasureAndSlice) : nullptr;
    if (!slice) KE_INTERNAL_ERROR();
    // The constructor attaches the piece to the new note and lists it in the slice. Its start lies
    // before those of the pieces already moved, so it becomes the first of them.
    new CEngraveNote(undo, slice, end, on, m_nVoice);
}

// Deletes the other note whole and gives this one its release and written end. Both are read
// before the deletion.
void CEngraveNote::AbsorbNote(CUndoManager* undo, CEngraveNote* other) {
    if (!other || other == this) return;
    const CLocation end = other->m_end;
    PrepareModify(undo);
    const std::int32_t release = other->GetReleaseTime();
    other->DeleteNote(undo);
    if (RequireEvent()->GetNoteOff()) SetReleaseTime(undo, release, 1);
    // With extend 0 no pieces are made at the barlines in between.
    SetWrittenEnd(undo, end, 0, nullptr);
}

// A null slice leaves the piece unplaced. The order of the event's chain is not redone, so the new
// slice must keep the piece between its neighbours.
void CEngraveNote::MoveToSlice(CUndoManager* undo, CTrackMeasureSlice* slice, int checkDuplicates) {
    PrepareModify(undo);
    if (CTrackMeasureSlice* current = GetSlice()) current->RemoveEngraveObject(undo, this);
    SetOwnerField(nullptr);
    if (slice) slice->AddNote(undo, this, checkDuplicates);
}

// Removes the whole played note, not just this piece. A piece without an event is deleted on its
// own.
void CEngraveNote::DeleteNote(CUndoManager* undo) {
    if (CEventNoteOn* on = GetEvent())
        on->Delete(undo);
    else
        Delete(undo, 1);
}

// Moves the written start while the written end stays, apart from endShift. It works by deleting
// the note and adding a new one, so this object must not be used after a successful move. A call
// on a later piece is passed to the first.
bool CEngraveNote::MoveWrittenAttack(CUndoManager* undo, const CLocation& to, const SMoveAttackOptions& options) {
    if (CEngraveNote* first = GetFirstPiece(); first != this) {
        SMoveAttackOptions forFirst = options;
        forFirst.ornamentHandled = false;
        return first->MoveWrittenAttack(undo, to, forFirst);
    }
    try {
        CTrackMeasureSlice* oldSlice = GetTrackMeasureSlice();
        CTrackMeasure* oldMeasure = oldSlice->GetTrackMeasure();
        CTrack* track = oldMeasure->GetTrack();
        CConductor* conductor = track ? track->GetConductor() : nullptr;
        if (!conductor) KE_INTERNAL_ERROR();
        const CLocation from = GetStartLocation();
        // All that the new note needs is copied now, because DeleteNote below takes the values
        // away with the old one.
        const int voice = m_nVoice, pitch = GetPitch();
        const int velocity = GetVelocity(), releaseVelocity = GetReleaseVelocity();
        const std::int32_t a0 = GetAttackTime(), r0 = GetReleaseTime();
        // The ornament stays the note's: it moves along to the new start.
        CTrackMeasureOrnament* ornament = options.ornamentHandled ? nullptr : oldSlice->GetFirstOrnament();
        const LONG tNew = conductor->GetTickOfLocation(to), tOld = conductor->GetTickOfLocation(from);
        std::int32_t attack = a0, release = r0;
        // An absolute move puts the attack on the written tick and keeps the played length: 970 to
        // 1430 moved to 1920 gives 1920 to 2380. With playedFollows the attack keeps its distance
        // from the written start and the release shifts by endShift. Otherwise the played times
        // stay.
        if (options.absolute) {
            attack = tNew;
            release = r0 + tNew - a0;
        } else if (options.playedFollows) {
            attack = a0 + tNew - tOld;
            release = r0 + options.endShift;
        }
        // The old end tick plus endShift, less the new start. A note at 960 of length 480 moved to
        // 1200 keeps 240; moved to 1430 it would keep 10 and is refused, before anything has been
        // deleted.
        const LONG length = GetWrittenLength(0) + tOld + options.endShift - tNew;
        if (length < 15)
            RaiseEngineError(19110, "Cannot move as-notated attack past as-notated release. Try shift note instead.",
                             nullptr);
        TupletMemberSpec spec;
        const CTrackMeasureZone* zone = oldSlice->GetZone(voice);
        spec.memberCount = zone ? zone->GetTupletNumber() : 0;
        int pieces = 0;
        const bool single = oldSlice->CountNotes(&pieces) != 0 && pieces == 1;
        CTrackMeasureSliceVoice* oldVoice = GetSliceVoiceRecord(nullptr, 0);
        // The articulation belongs to the slice's voice and not to the note, so it goes along just
        // when the slice holds a single piece.
        CTrackMeasureArticulation* articulation = options.keepArticulation && single && oldVoice
                                                      ? oldVoice->GetArticulation()
                                                      : nullptr;
        DeleteNote(undo);
        SNewNote n;
        n.start = to, n.length = length, n.tuplet = spec, n.voice = voice, n.pitch = pitch;
        n.velocity = velocity, n.releaseVelocity = releaseVelocity, n.attack = attack, n.release = release;
        CEngraveNote* moved = CTrackNoteEditing::AddNote(*track, n);
        if (!moved) {
            std::string message, detail;
            const int code = GetLastEngineError(&message, &detail);
            RaiseEngineError(code ? code : 19110, message.c_str(), detail.c_str());
        }
        CTrackMeasureSlice* newSlice = moved->GetTrackMeasureSlice();
        if (articulation) {
            CTrackMeasureSliceVoice* target = track->GetOrCreateSliceVoice(int(to.m_measure), to.m_slice, voice, undo,
                                                                           SliceCreation::MeasureAndSlice);
            // An articulation already at the new place is kept, and the old one then does not
            // move. The lyric below follows the same rule.
            if (target && !target->GetArticulation()) articulation->MoveTo(undo, target);
        }
        if (options.keepLyric && oldSlice->FindOrAddEngraveLyric(undo, CreateMissing::No) &&
            !newSlice->FindOrAddEngraveLyric(undo, CreateMissing::No))
            oldSlice->MoveLyricTo(undo, newSlice);
        // Moved just when it still belongs to the old slice after the note was deleted.
        if (ornament && ornament->GetOwner() == oldSlice) ornament->MoveTo(undo, newSlice);
        return true;
    } catch (const COndrelException&) {
        // The caller learns of a COndrelException by false; exceptions of other types pass
        // through.
        return false;
    }
}

// ---------------------------------------------------------------------------
// Undo

void CEngraveNote::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // One routine both saves and restores, told apart by the flag, so the two cannot cover
    // different fields. The cast is unchecked: the snapshot must be of this class's own type.
    SaveOrRestoreFields(*this, save, static_cast<CEngraveNoteUndoSnapshot&>(*snapshot));
}

// Deletes the head record through undo along with the piece. The pointer is cleared after the
// piece is saved, so undo restores the link and the destructor finds no record left to free.
void CEngraveNote::OnDelete(CUndoManager* undo) {
    if (!m_pNoteHead) return;
    PrepareModify(undo);
    CEngraveNoteHead* record = m_pNoteHead;
    m_pNoteHead = nullptr;
    record->DeleteUndoable(undo);
}

}  // namespace KE
