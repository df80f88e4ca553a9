/*
 * Provides simple note pieces and lyrics through which the engine's editing code can run in tests.
 * A written note is a chain of EditNote pieces, one per slice it is split at, sharing one note-on
 * event; the event points to the first piece and the pieces link to each other in order of start.
 * EditChainOperations joins, splits and extends such chains while keeping the event's release in
 * step, and EditLayerScope puts these classes into the engine's hooks for its lifetime. Fields are
 * changed after PrepareModify, so that undo can restore them.
 */
#include "EditFakes.h"

#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE::test {

IMPLEMENT_SERIAL(EditNote, CObject, VERSIONABLE_SCHEMA | 600)
IMPLEMENT_SERIAL(EditLyric, CObject, VERSIONABLE_SCHEMA | 600)

namespace {

// Null passes through as null, but a piece of another class is an internal error, so a wrong type
// is not mistaken for a missing note.
EditNote* asNote(CEngraveNote* n) {
    auto* note = dynamic_cast<EditNote*>(n);
    if (n && !note) KE_INTERNAL_ERROR();
    return note;
}

CTrack* trackOf(const CTrackMeasureSlice* slice) { return slice ? slice->GetTrackMeasure()->GetTrack() : nullptr; }

// The four values go out as 32-bit numbers in the order measure, numerator, denominator, offset.
// readLocation relies on exactly this order.
void writeLocation(CArchive& ar, const CLocation& l) {
    ar << std::int32_t(l.m_measure) << std::int32_t(l.m_slice.m_num) << std::int32_t(l.m_slice.m_den)
       << std::int32_t(l.m_slice.m_offset);
}

CLocation readLocation(CArchive& ar) {
    CLocation l;
    l.m_measure = ar.ReadLong();
    l.m_slice.m_num = ar.ReadLong();
    l.m_slice.m_den = ar.ReadLong();
    l.m_slice.m_offset = ar.ReadLong();
    return l;
}

}  // namespace

// ---------------------------------------------------------------------------
// EditNote

void EditNote::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteObject(slice);
        ar.WriteObject(event);
        ar.WriteObject(prevPiece);
        ar.WriteObject(nextPiece);
        ar << std::int32_t(voice) << std::int32_t(tie);
        writeLocation(ar, end);
        return;
    }
    // Reading follows the order of the storing branch above; a field added to one has to be added
    // at the same place in the other. An object of an unexpected class becomes null through the
    // cast.
    slice = dynamic_cast<CTrackMeasureSlice*>(ar.ReadObject(nullptr));
    event = dynamic_cast<CEventNoteOn*>(ar.ReadObject(nullptr));
    prevPiece = dynamic_cast<EditNote*>(ar.ReadObject(nullptr));
    nextPiece = dynamic_cast<EditNote*>(ar.ReadObject(nullptr));
    voice = ar.ReadLong();
    tie = ar.ReadLong();
    end = readLocation(ar);
}

BYTE EditNote::GetPitch() const { return event ? BYTE(event->GetPitch()) : 0; }

std::int32_t EditNote::GetAttackTime() const { return event ? event->GetTick() : 0; }

CMidiEvent* EditNote::GetPieceEvent() const { return event; }

// Changes this piece's pointer only, without touching the chain links or the event's first piece.
// An event that is no note-on is stored as null.
void EditNote::SetPieceEvent(CUndoManager* undo, CMidiEvent* e) {
    PrepareModify(undo);
    event = dynamic_cast<CEventNoteOn*>(e);
}

void EditNote::SetNextPiece(CUndoManager* undo, CEventEngraving* next) {
    PrepareModify(undo);
    nextPiece = dynamic_cast<EditNote*>(next);
}

// Clears only this piece's own side: neighbours and the event keep their pointers to it.
// DetachFromEvent is the one that closes the gap in the chain.
void EditNote::ReleaseFromEvent(CUndoManager* undo) {
    PrepareModify(undo);
    event = nullptr;
    prevPiece = nextPiece = nullptr;
}

void EditNote::DeleteFromSong(CUndoManager* undo) {
    PrepareModify(undo);
    if (slice) {
        // The measure is fetched before the removal, so marking it dirty does not depend on what
        // the piece's slice pointer holds afterwards.
        CTrackMeasure* measure = slice->GetTrackMeasure();
        slice->RemoveEngraveObject(undo, this);
        measure->MarkDirty();
    }
    event = nullptr;
    prevPiece = nextPiece = nullptr;
    DeleteUndoable(undo);
}

// A piece that is in no slice reports -1, which is no valid measure index.
int EditNote::GetStartMeasureIndex() const { return slice ? slice->GetTrackMeasure()->GetIndex() : -1; }

EditNote* EditNote::First() {
    EditNote* p = this;
    while (p->prevPiece) p = p->prevPiece;
    return p;
}

EditNote* EditNote::Last() {
    EditNote* p = this;
    while (p->nextPiece) p = p->nextPiece;
    return p;
}

// Links the piece into the event's chain at the place its start location calls for. The piece must
// already be in a slice, since that gives its start, and must not belong to an event yet.
void EditNote::AttachToEvent(CUndoManager* undo, CEventNoteOn* on) {
    if (!on || event || !slice) KE_INTERNAL_ERROR();
    PrepareModify(undo);
    event = on;
    const CLocation at = GetStartLocation();
    auto* head = dynamic_cast<EditNote*>(on->GetFirstPiece());
    EditNote* before = nullptr;
    EditNote* after = head;
    // Finds the neighbours by start. With pieces in measures 1 and 3, one starting in measure 2
    // ends with before in 1 and after in 3. A piece with the same start goes ahead of the existing
    // one.
    while (after && after->GetStartLocation() < at) {
        before = after;
        after = after->nextPiece;
    }
    prevPiece = before;
    nextPiece = after;
    if (before) {
        before->PrepareModify(undo);
        before->nextPiece = this;
    } else {
        on->SetFirstPiece(undo, this);
    }
    if (after) {
        after->PrepareModify(undo);
        after->prevPiece = this;
    }
}

// Takes the piece out of its chain and joins its neighbours to each other; if it was the first,
// the event's first piece becomes the next one. A piece without an event is left as it is.
void EditNote::DetachFromEvent(CUndoManager* undo, bool deleteEmptyEvent) {
    PrepareModify(undo);
    CEventNoteOn* on = event;
    if (!on) return;
    if (prevPiece) {
        prevPiece->PrepareModify(undo);
        prevPiece->nextPiece = nextPiece;
    } else {
        on->SetFirstPiece(undo, nextPiece);
    }
    if (nextPiece) {
        nextPiece->PrepareModify(undo);
        nextPiece->prevPiece = prevPiece;
    }
    event = nullptr;
    prevPiece = nextPiece = nullptr;
    // Deletes the event once its last piece is gone. Callers that move pieces to another event
    // pass false, because they still use the old event or delete it themselves.
    if (deleteEmptyEvent && !on->GetFirstPiece()) on->Delete(undo);
}

// With detach 0 the slice is not told of the deletion, so its list is left to the caller. The
// event goes too if this was its last piece.
void EditNote::Delete(CUndoManager* undo, int detach) {
    DetachFromEvent(undo, true);
    if (detach && slice) {
        CTrackMeasure* measure = slice->GetTrackMeasure();
        slice->RemoveEngraveObject(undo, this);
        measure->MarkDirty();
    }
    DeleteUndoable(undo);
}

void EditNote::SetVoice(CUndoManager* undo, int v) {
    PrepareModify(undo);
    voice = v;
}

void EditNote::SetTieContinuation(CUndoManager* undo, int value) {
    // Returning early keeps an unchanged piece out of the undo record.
    if (tie == value) return;
    PrepareModify(undo);
    tie = value;
}

void EditNote::SetEndLocation(CUndoManager* undo, const CLocation& newEnd, int lengthen,
                              std::vector<CEngraveNote*>* list) {
    // Works on the whole chain, whichever piece it is called on, because each piece stores the end
    // of the complete written note and not its own.
    EditNote* first = First();
    CLocation e = newEnd;
    const CLocation start = GetStartLocation();
    // An end at or before this piece's start is moved to 15 ticks after that start. The end
    // therefore lies beyond this piece, which keeps it from being deleted in the loop below.
    if (e <= start) e = CLocation(start.m_measure, start.m_slice.PlusTicks(15));
    for (EditNote* p = first->nextPiece; p;) {
        // The next piece is read first, since Delete clears the links. Pieces starting at or after
        // the new end go, and are also struck from the caller's list so that it holds no deleted
        // piece. The first piece is not examined.
        EditNote* next = p->nextPiece;
        if (p->GetStartLocation() >= e) {
            if (list) std::erase(*list, static_cast<CEngraveNote*>(p));
            p->Delete(undo, 1);
        }
        p = next;
    }
    for (EditNote* p = first; p; p = p->nextPiece) {
        p->PrepareModify(undo);
        p->end = e;
    }
    if (!lengthen) return;
    CTrack* track = trackOf(slice);
    EditNote* last = Last();
    // An end on a barline belongs to the measure before it. With the last piece in measure 2, an
    // end at the start of measure 4 gives 3, so one piece is added; an end later in measure 4
    // gives 4, so two are.
    const int lastMeasure = e.m_slice.IsZero() ? e.m_measure - 1 : e.m_measure;
    for (int m = last->GetStartLocation().m_measure + 1; m <= lastMeasure && track; ++m) {
        CTrackMeasure* measure = track->GetMeasure(m, undo, CreateMissing::Yes);
        CTrackMeasureSlice* s = measure->FindOrCreateSlice(g_sliceZero, undo, CreateMissing::Yes);
        // Each added piece starts at its measure's beginning and is marked as a tie continuation.
        // It then serves as the source for the following one.
        last->NewPiece(undo, s, e, last->voice)->SetTieContinuation(undo, 1);
        last = Last();
    }
}

void EditNote::MoveToSlice(CUndoManager* undo, CTrackMeasureSlice* to) {
    slice->RemoveEngraveObject(undo, this);
    to->AddNote(undo, this, 0);
}

CEngraveNote* EditNote::NewPiece(CUndoManager* undo, CTrackMeasureSlice* to, const CLocation& e, int v) {
    if (!event) KE_INTERNAL_ERROR();
    auto* piece = new EditNote(undo);
    piece->voice = v;
    piece->end = e;
    // The piece goes into its slice before it is attached, because AttachToEvent raises an error
    // without one. Its end is the end of the whole note.
    to->AddNote(undo, piece, 0);
    to->GetTrackMeasure()->MarkDirty();
    piece->AttachToEvent(undo, event);
    return piece;
}

CEngraveNote* EditNote::ConstructCopy(CUndoManager* undo, CTrackMeasureSlice* to, int copyFlag,
                                      std::int32_t tickOffset, CEventNoteOn* copied) {
    // The copy belongs to the given event, or to this piece's own event when none is given; having
    // neither is an error.
    CEventNoteOn* on = copied ? copied : event;
    if (!on) KE_INTERNAL_ERROR();
    auto* copy = new EditNote(undo);
    copy->voice = voice;
    copy->headOverride = headOverride;
    copy->end = end;
    if (copyFlag && slice) {
        // The end is carried over as a tick, since the two conductors may divide time differently.
        // An end at tick 4800 with an offset of -3840 becomes tick 960, which the target's
        // conductor turns back into a location. Without copyFlag the end is taken over unchanged.
        const LONG tick = trackOf(slice)->GetConductor()->GetTickOfLocation(end) + tickOffset;
        copy->end = trackOf(to)->GetConductor()->GetLocationOfTick(tick);
    }
    to->AddNote(undo, copy, 0);
    to->GetTrackMeasure()->MarkDirty();
    copy->AttachToEvent(undo, on);
    return copy;
}

// ---------------------------------------------------------------------------
// EditChainOperations

void EditChainOperations::JoinTiedPiece(CUndoManager* undo, CEngraveNote* piece, CEngraveNote* earlierNote,
                                        bool tieMark) {
    EditNote* p = asNote(piece);
    EditNote* earlier = asNote(earlierNote);
    if (!earlier || earlier == p) return;
    // Only notes that meet exactly are joined: the earlier one must be written to end where this
    // one starts, with the same pitch and on the same track. Otherwise nothing changes.
    if (earlier->end != p->GetStartLocation() || earlier->GetPitch() != p->GetPitch() ||
        trackOf(earlier->slice) != trackOf(p->slice))
        return;
    // The join is between the last piece of one chain and the first of another, so a piece in the
    // middle of a chain is refused.
    if (p->prevPiece || earlier->nextPiece) return;
    p->SetTieContinuation(undo, 1);
    if (tieMark) {
        p->PrepareModify(undo);
        p->headOverride = 1;
    }
    CEventNoteOn* oldOn = p->event;
    CEventNoteOn* target = earlier->event;
    if (!oldOn || !target) KE_INTERNAL_ERROR();
    // Read now, because the later event is deleted before its release is handed to the joined
    // note.
    const std::int32_t release = oldOn->GetEndTime();
    // The pieces are collected first, since detaching clears the nextPiece link that the walk
    // follows.
    std::vector<EditNote*> moving;
    for (EditNote* q = p; q; q = q->nextPiece) moving.push_back(q);
    for (EditNote* q : moving) {
        q->DetachFromEvent(undo, false);
        q->AttachToEvent(undo, target);
    }
    oldOn->Delete(undo);
    if (target->GetNoteOff()) target->SetNoteOffTime(undo, release, true);
    // The earlier pieces take over the later note's written end, so that the whole chain again
    // agrees on one end.
    for (EditNote* q = earlier; q; q = q->prevPiece) {
        q->PrepareModify(undo);
        q->end = p->end;
    }
}

void EditChainOperations::BreakTieBefore(CUndoManager* undo, CEngraveNote* piece, std::int32_t attack,
                                         std::int32_t release) {
    // Splits a chain in two ahead of this piece, which therefore must not be the first. The piece
    // and those after it move to a new event with the old pitch and velocity. A note from 6720 to
    // 8160, split with attack and release both 7680, becomes 6720 to 7680 and 7680 to 8160.
    EditNote* p = asNote(piece);
    if (!p->prevPiece || !p->event) KE_INTERNAL_ERROR();
    CEventNoteOn* old = p->event;
    CEventStream* stream = old->GetStream();
    auto* on = new CEventNoteOn(undo, stream, nullptr, old->GetTrack(), old->GetPitch(), attack, old->GetVelocity(), true);
    // The new note inherits the old release, so this has to run before the old event is shortened
    // below.
    new CEventNoteOff(undo, on, stream, old->GetEndTime(), true, old->GetOffVelocity());
    EditNote* before = p->prevPiece;
    std::vector<EditNote*> moving;
    for (EditNote* q = p; q; q = q->nextPiece) moving.push_back(q);
    for (EditNote* q : moving) {
        q->DetachFromEvent(undo, false);
        q->AttachToEvent(undo, on);
    }
    if (old->GetNoteOff()) old->SetNoteOffTime(undo, release, true);
    const CLocation start = p->GetStartLocation();
    // The pieces left behind now end where the split-off note starts; the moved ones keep their
    // end.
    for (EditNote* q = before; q; q = q->prevPiece) {
        q->PrepareModify(undo);
        q->end = start;
    }
    p->SetTieContinuation(undo, 0);
}

void EditChainOperations::AbsorbNote(CUndoManager* undo, CEngraveNote* note, CEngraveNote* later) {
    EditNote* n = asNote(note);
    EditNote* l = asNote(later);
    if (!l || l == n) return;
    // End and release are saved before the later note is deleted. The remaining note then takes
    // both, so it also covers a gap between the two.
    const CLocation end = l->end;
    const std::int32_t release = l->event ? l->event->GetEndTime() : 0;
    DeleteNote(undo, l);
    if (n->event && n->event->GetNoteOff()) n->event->SetNoteOffTime(undo, release, true);
    // With lengthen 0 no pieces are added in further measures; the chain only learns its new end.
    n->SetEndLocation(undo, end, 0, nullptr);
}

void EditChainOperations::DeleteNote(CUndoManager* undo, CEngraveNote* piece) {
    EditNote* p = asNote(piece);
    if (p->event)
        p->event->Delete(undo);
    else
        p->Delete(undo, 1);
}

void EditChainOperations::SetReleaseTime(CUndoManager* undo, CEngraveNote* piece, std::int32_t tick) {
    EditNote* p = asNote(piece);
    // Only a note that has both its event and a note-off can be given a new release.
    if (!p->event || !p->event->GetNoteOff()) KE_INTERNAL_ERROR();
    p->event->SetNoteOffTime(undo, tick, true);
}

CEngraveNote* EditChainOperations::CreateNote(CUndoManager* undo, CTrackMeasureSlice* slice,
                                              const CLocation& writtenEnd, int voice, int pitch, std::int32_t attack,
                                              int velocity, std::int32_t release, int releaseVelocity) {
    CTrack* track = trackOf(slice);
    if (!track || !track->GetEventStream()) KE_INTERNAL_ERROR();
    // Two notes of the same pitch and voice may not start in one slice. The check comes before
    // anything is created, so the error leaves the song untouched.
    for (CEngraveNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
        if (n->GetPitch() == pitch && n->GetVoice() == voice)
            RaiseEngineError(kErrNoteOverlap, kNoteOverlapMessage, nullptr);
    auto* piece = new EditNote(undo);
    piece->voice = voice;
    piece->end = writtenEnd;
    CEventStream* stream = track->GetEventStream();
    auto* on = new CEventNoteOn(undo, stream, nullptr, track, pitch, attack, velocity, true);
    new CEventNoteOff(undo, on, stream, release, true, releaseVelocity);
    // The piece needs its slice before AttachToEvent can place it in the new event's chain, where
    // it is the only piece so far.
    slice->AddNote(undo, piece, 1);
    piece->AttachToEvent(undo, on);
    slice->GetTrackMeasure()->MarkDirty();
    return piece;
}

void EditChainOperations::NormaliseTies(CUndoManager* undo, CEngraveNote* first) {
    auto pieceAt = [](EditNote* any, const CLocation& at) -> EditNote* {
        // The search starts at the head of the chain, so it finds a piece whichever one it is
        // given.
        for (EditNote* q = any->First(); q; q = q->nextPiece)
            if (q->GetStartLocation() == at) return q;
        return nullptr;
    };
    EditNote* piece = asNote(first);
    while (piece) {
        // Walks the note measure by measure and gives it a tied piece at slices it crosses. A note
        // from the middle of measure 3 to 480 ticks into measure 4 gets pieces at the later slices
        // of measure 3, at the start of measure 4 and at slices there before 480.
        const CLocation end = piece->end;
        CTrackMeasure* measure = piece->slice->GetTrackMeasure();
        const int index = measure->GetIndex();
        if (end.m_measure == index + 1 && end.m_slice.IsZero()) return;
        const CSlice length = measure->GetLength();
        for (CTrackMeasureSlice* s = piece->slice->GetNext(); s; s = s->GetNext()) {
            // In the measure of the end, the first slice at or after it finishes the work. In
            // earlier measures the slices run on until the measure's length, where the walk moves
            // to the next measure.
            if (index >= end.m_measure && s->GetValue() >= end.m_slice) return;
            if (s->GetValue() >= length) break;
            // A slice that already has a piece of this chain is skipped, so a repeated call does
            // not add a second one there.
            if (pieceAt(piece, s->GetLocation())) continue;
            piece->NewPiece(undo, s, end, piece->voice)->SetTieContinuation(undo, 1);
        }
        if (end.m_measure <= index) return;
        CTrackMeasure* next = measure->GetTrack()->GetMeasure(index + 1, undo, CreateMissing::Yes);
        const CLocation nextStart(index + 1, g_sliceZero);
        // The start of the next measure is created when needed, because a note held over the
        // barline has to have a piece there even if nothing else starts at that point.
        CTrackMeasureSlice* at = next->FindOrCreateSlice(g_sliceZero, undo, CreateMissing::Yes);
        EditNote* found = pieceAt(piece, nextStart);
        if (!found) {
            found = asNote(piece->Last()->NewPiece(undo, at, end, piece->voice));
            found->SetTieContinuation(undo, 1);
        }
        piece = found;
    }
}

// ---------------------------------------------------------------------------
// EditLyric

void EditLyric::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteObject(slice);
        ar.WriteString(text);
        return;
    }
    slice = dynamic_cast<CTrackMeasureSlice*>(ar.ReadObject(nullptr));
    text = ar.ReadString();
}

void EditLyric::Delete(CUndoManager* undo, int detach) {
    // With detach 0 the lyric stays in the slice's list, which the caller then has to deal with.
    if (detach && slice) slice->RemoveEngraveObject(undo, this);
    DeleteUndoable(undo);
}

CTrackMeasureSliceEngrave* EditLyric::CopyToSlice(CUndoManager* undo, CTrackMeasureSlice* to) {
    // Going through Make puts the copy into the target slice. The cast holds because Make creates
    // nothing but EditLyric objects.
    auto* copy = static_cast<EditLyric*>(Make(undo, to));
    copy->text = text;
    return copy;
}

bool EditLyric::GetLine(int line, std::string& out) const {
    out.clear();
    size_t from = 0;
    for (int i = 0;; ++i) {
        const size_t at = text.find("\r\n", from);
        if (i == line) {
            out = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
            return true;
        }
        if (at == std::string::npos) return false;
        from = at + 2;
    }
}

void EditLyric::SetText(CUndoManager* undo, const std::string& t) {
    PrepareModify(undo);
    text = t;
}

CTrackMeasureSliceEngrave* EditLyric::Make(CUndoManager* undo, CTrackMeasureSlice* slice) {
    auto* lyric = new EditLyric(undo);
    lyric->slice = slice;
    slice->AddEngraveObject(undo, lyric);
    return lyric;
}

// ---------------------------------------------------------------------------
// EditLayerScope

EditLayerScope::EditLayerScope() {
    // The former hooks are saved so that the destructor can put them back. Scopes must therefore
    // end in the reverse order of their creation, or an older scope's hooks would be restored too
    // late.
    m_previousOps = CNoteChainOperations::Register(&m_ops);
    m_previousPieceClass = CEventEngraving::s_pPieceClass;
    m_previousFromObject = CEventEngraving::s_pfnFromObject;
    m_previousLyric = CTrackMeasureSliceEngrave::s_pfnNewLyric;
    CEventEngraving::s_pPieceClass = RUNTIME_CLASS(EditNote);
    // Captures nothing, so it converts to the plain function pointer the hook takes. An object
    // that is no EditNote yields null.
    CEventEngraving::s_pfnFromObject = [](CObject* o) -> CEventEngraving* { return dynamic_cast<EditNote*>(o); };
    CTrackMeasureSliceEngrave::s_pfnNewLyric = &EditLyric::Make;
}

EditLayerScope::~EditLayerScope() {
    // Runs while m_ops still exists, as members are destroyed after the destructor's body, so the
    // engine is not left pointing to a destroyed object.
    CNoteChainOperations::Register(m_previousOps);
    CEventEngraving::s_pPieceClass = m_previousPieceClass;
    CEventEngraving::s_pfnFromObject = m_previousFromObject;
    CTrackMeasureSliceEngrave::s_pfnNewLyric = m_previousLyric;
}

}  // namespace KE::test
