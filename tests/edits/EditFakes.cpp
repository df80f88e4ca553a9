#include "EditFakes.h"

#include <algorithm>

#include "platform/core/Archive.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE::test {

IMPLEMENT_SERIAL(EditNote, CObject, VERSIONABLE_SCHEMA | 600)
IMPLEMENT_SERIAL(EditLyric, CObject, VERSIONABLE_SCHEMA | 600)

namespace {

EditNote* asNote(CTrackMeasureNote* n) {
    auto* note = dynamic_cast<EditNote*>(n);
    if (n && !note) KE_INTERNAL_ERROR();
    return note;
}

CTrack* trackOf(const CTrackMeasureSlice* slice) { return slice ? slice->GetTrackMeasure()->GetTrack() : nullptr; }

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

// A new piece of the note-on put into the slice: the slice orders its notes
// by pitch, which the piece knows only through its note-on, and the note-on
// orders its pieces by where they start.
void placeInSlice(CUndoManager* undo, EditNote* piece, CTrackMeasureSlice* slice, CEventNoteOn* on,
                  int duplicateCheck) {
    piece->SetOwnerField(slice);
    piece->AttachToEvent(undo, on);
    slice->AddNote(undo, piece, duplicateCheck);
    slice->GetTrackMeasure()->MarkDirty();
}

}  // namespace

// ---------------------------------------------------------------------------
// EditNote

void EditNote::Serialize(CArchive& ar) {
    CTrackMeasureNote::Serialize(ar);
    if (ar.IsStoring()) {
        ar << std::int32_t(voice) << std::int32_t(tie);
        writeLocation(ar, end);
        return;
    }
    voice = ar.ReadLong();
    tie = ar.ReadLong();
    end = readLocation(ar);
}

CTrackMeasureSlice* EditNote::GetSlice() const { return DYNAMIC_DOWNCAST(CTrackMeasureSlice, GetOwner()); }

void EditNote::SetSlice(CTrackMeasureSlice* s) { SetOwnerField(s); }

CEventNoteOn* EditNote::GetEvent() const { return dynamic_cast<CEventNoteOn*>(GetEventObject()); }

BYTE EditNote::GetPitch() const { return GetEvent() ? BYTE(GetEvent()->GetPitch()) : 0; }

std::int32_t EditNote::GetAttackTime() const { return GetEvent() ? GetEvent()->GetTick() : 0; }

int EditNote::GetStartMeasureIndex() const { return GetSlice() ? GetSlice()->GetTrackMeasure()->GetIndex() : -1; }

EditNote* EditNote::First() {
    EditNote* p = this;
    while (p->Prev()) p = p->Prev();
    return p;
}

EditNote* EditNote::Last() {
    EditNote* p = this;
    while (p->Next()) p = p->Next();
    return p;
}

void EditNote::AttachToEvent(CUndoManager* undo, CEventOneToManyEngrave* on) {
    if (!on || GetEventObject() || !GetSlice()) KE_INTERNAL_ERROR();
    PrepareModify(undo);
    const CLocation at = GetStartLocation();
    auto* after = static_cast<EditNote*>(dynamic_cast<CEngraveManyToOneEvent*>(on->GetFirstPiece()));
    EditNote* before = nullptr;
    while (after && after->GetStartLocation() < at) {
        before = after;
        after = after->Next();
    }
    SetEventField(on);
    SetPrevField(before);
    SetNextField(after);
    if (before) {
        before->PrepareModify(undo);
        before->SetNextField(this);
    } else {
        on->SetFirstPiece(undo, this);
    }
    if (after) {
        after->PrepareModify(undo);
        after->SetPrevField(this);
    }
}

void EditNote::SetVoiceField(CUndoManager* undo, int v) {
    PrepareModify(undo);
    voice = v;
}

void EditNote::SetTieContinuation(CUndoManager* undo, int value) {
    if (tie == value) return;
    PrepareModify(undo);
    tie = value;
}

void EditNote::SetEndLocation(CUndoManager* undo, const CLocation& newEnd, int lengthen,
                              std::vector<CTrackMeasureNote*>* list) {
    EditNote* first = First();
    CLocation e = newEnd;
    const CLocation start = GetStartLocation();
    if (e <= start) e = CLocation(start.m_measure, start.m_slice.PlusTicks(15));
    for (EditNote* p = first->Next(); p;) {
        EditNote* next = p->Next();
        if (p->GetStartLocation() >= e) {
            if (list) std::erase(*list, static_cast<CTrackMeasureNote*>(p));
            p->Delete(undo, 1);
        }
        p = next;
    }
    for (EditNote* p = first; p; p = p->Next()) {
        p->PrepareModify(undo);
        p->end = e;
    }
    if (!lengthen) return;
    CTrack* track = trackOf(GetSlice());
    EditNote* last = Last();
    const int lastMeasure = e.m_slice.IsZero() ? e.m_measure - 1 : e.m_measure;
    for (int m = last->GetStartLocation().m_measure + 1; m <= lastMeasure && track; ++m) {
        CTrackMeasure* measure = track->GetMeasure(m, undo, CreateMissing::Yes);
        CTrackMeasureSlice* s = measure->FindOrCreateSlice(g_sliceZero, undo, CreateMissing::Yes, 0);
        last->NewPiece(undo, s, e, last->voice)->SetTieContinuation(undo, 1);
        last = Last();
    }
}

void EditNote::MoveToSlice(CUndoManager* undo, CTrackMeasureSlice* to) {
    GetSlice()->RemoveEngraveObject(undo, this);
    to->AddNote(undo, this, 0);
}

CTrackMeasureNote* EditNote::NewPiece(CUndoManager* undo, CTrackMeasureSlice* to, const CLocation& e, int v) {
    if (!GetEvent()) KE_INTERNAL_ERROR();
    auto* piece = new EditNote(undo);
    piece->voice = v;
    piece->end = e;
    placeInSlice(undo, piece, to, GetEvent(), 0);
    return piece;
}

CTrackMeasureNote* EditNote::ConstructCopy(CUndoManager* undo, CTrackMeasureSlice* to, int copyFlag,
                                           std::int32_t tickOffset, CEventNoteOn* copied) {
    CEventNoteOn* on = copied ? copied : GetEvent();
    if (!on) KE_INTERNAL_ERROR();
    auto* copy = new EditNote(undo);
    copy->voice = voice;
    copy->headOverride = headOverride;
    copy->end = end;
    if (copyFlag && GetSlice()) {
        const LONG tick = trackOf(GetSlice())->GetConductor()->GetTickOfLocation(end) + tickOffset;
        copy->end = trackOf(to)->GetConductor()->GetLocationOfTick(tick);
    }
    placeInSlice(undo, copy, to, on, 0);
    return copy;
}

// ---------------------------------------------------------------------------
// EditChainOperations

void EditChainOperations::JoinTiedPiece(CUndoManager* undo, CTrackMeasureNote* piece, CTrackMeasureNote* earlierNote,
                                        bool tieMark) {
    EditNote* p = asNote(piece);
    EditNote* earlier = asNote(earlierNote);
    if (!earlier || earlier == p) return;
    if (earlier->end != p->GetStartLocation() || earlier->GetPitch() != p->GetPitch() ||
        trackOf(earlier->GetSlice()) != trackOf(p->GetSlice()))
        return;
    if (p->Prev() || earlier->Next()) return;
    p->SetTieContinuation(undo, 1);
    if (tieMark) {
        p->PrepareModify(undo);
        p->headOverride = 1;
    }
    CEventNoteOn* oldOn = p->GetEvent();
    CEventNoteOn* target = earlier->GetEvent();
    if (!oldOn || !target) KE_INTERNAL_ERROR();
    const std::int32_t release = oldOn->GetEndTime();
    std::vector<EditNote*> moving;
    for (EditNote* q = p; q; q = q->Next()) moving.push_back(q);
    for (EditNote* q : moving) {
        q->DetachFromEvent(undo, 0);
        q->AttachToEvent(undo, target);
    }
    oldOn->Delete(undo);
    if (target->GetNoteOff()) target->SetNoteOffTime(undo, release, true);
    for (EditNote* q = earlier; q; q = q->Prev()) {
        q->PrepareModify(undo);
        q->end = p->end;
    }
}

void EditChainOperations::BreakTieBefore(CUndoManager* undo, CTrackMeasureNote* piece, std::int32_t attack,
                                         std::int32_t release) {
    EditNote* p = asNote(piece);
    if (!p->Prev() || !p->GetEvent()) KE_INTERNAL_ERROR();
    CEventNoteOn* old = p->GetEvent();
    CEventStream* stream = old->GetStream();
    auto* on = new CEventNoteOn(undo, stream, nullptr, old->GetTrack(), old->GetPitch(), attack, old->GetVelocity(),
                                true);
    new CEventNoteOff(undo, on, stream, old->GetEndTime(), true, old->GetOffVelocity());
    EditNote* before = p->Prev();
    std::vector<EditNote*> moving;
    for (EditNote* q = p; q; q = q->Next()) moving.push_back(q);
    for (EditNote* q : moving) {
        q->DetachFromEvent(undo, 0);
        q->AttachToEvent(undo, on);
    }
    if (old->GetNoteOff()) old->SetNoteOffTime(undo, release, true);
    const CLocation start = p->GetStartLocation();
    for (EditNote* q = before; q; q = q->Prev()) {
        q->PrepareModify(undo);
        q->end = start;
    }
    p->SetTieContinuation(undo, 0);
}

void EditChainOperations::AbsorbNote(CUndoManager* undo, CTrackMeasureNote* note, CTrackMeasureNote* later) {
    EditNote* n = asNote(note);
    EditNote* l = asNote(later);
    if (!l || l == n) return;
    const CLocation end = l->end;
    const std::int32_t release = l->GetEvent() ? l->GetEvent()->GetEndTime() : 0;
    DeleteNote(undo, l);
    if (n->GetEvent() && n->GetEvent()->GetNoteOff()) n->GetEvent()->SetNoteOffTime(undo, release, true);
    n->SetEndLocation(undo, end, 0, nullptr);
}

void EditChainOperations::DeleteNote(CUndoManager* undo, CTrackMeasureNote* piece) {
    EditNote* p = asNote(piece);
    if (p->GetEvent())
        p->GetEvent()->Delete(undo);
    else
        p->Delete(undo, 1);
}

void EditChainOperations::SetReleaseTime(CUndoManager* undo, CTrackMeasureNote* piece, std::int32_t tick) {
    EditNote* p = asNote(piece);
    if (!p->GetEvent() || !p->GetEvent()->GetNoteOff()) KE_INTERNAL_ERROR();
    p->GetEvent()->SetNoteOffTime(undo, tick, true);
}

CTrackMeasureNote* EditChainOperations::CreateNote(CUndoManager* undo, CTrackMeasureSlice* slice,
                                                   const CLocation& writtenEnd, int voice, int pitch,
                                                   std::int32_t attack, int velocity, std::int32_t release,
                                                   int releaseVelocity) {
    CTrack* track = trackOf(slice);
    if (!track || !track->GetEventStream()) KE_INTERNAL_ERROR();
    for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
        if (n->GetPitch() == pitch && n->GetVoice() == voice)
            RaiseEngineError(kErrNoteOverlap, kNoteOverlapMessage, nullptr);
    auto* piece = new EditNote(undo);
    piece->voice = voice;
    piece->end = writtenEnd;
    CEventStream* stream = track->GetEventStream();
    auto* on = new CEventNoteOn(undo, stream, nullptr, track, pitch, attack, velocity, true);
    new CEventNoteOff(undo, on, stream, release, true, releaseVelocity);
    placeInSlice(undo, piece, slice, on, 1);
    return piece;
}

void EditChainOperations::NormaliseTies(CUndoManager* undo, CTrackMeasureNote* first) {
    auto pieceAt = [](EditNote* any, const CLocation& at) -> EditNote* {
        for (EditNote* q = any->First(); q; q = q->Next())
            if (q->GetStartLocation() == at) return q;
        return nullptr;
    };
    EditNote* piece = asNote(first);
    while (piece) {
        const CLocation end = piece->end;
        CTrackMeasure* measure = piece->GetSlice()->GetTrackMeasure();
        const int index = measure->GetIndex();
        if (end.m_measure == index + 1 && end.m_slice.IsZero()) return;
        const CSlice length = measure->GetLength();
        for (CTrackMeasureSlice* s = piece->GetSlice()->GetNext(); s; s = s->GetNext()) {
            if (index >= end.m_measure && s->GetValue() >= end.m_slice) return;
            if (s->GetValue() >= length) break;
            if (pieceAt(piece, s->GetLocation())) continue;
            piece->NewPiece(undo, s, end, piece->voice)->SetTieContinuation(undo, 1);
        }
        if (end.m_measure <= index) return;
        CTrackMeasure* next = measure->GetTrack()->GetMeasure(index + 1, undo, CreateMissing::Yes);
        const CLocation nextStart(index + 1, g_sliceZero);
        CTrackMeasureSlice* at = next->FindOrCreateSlice(g_sliceZero, undo, CreateMissing::Yes, 0);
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
    CTrackMeasureSliceEngrave::Serialize(ar);
    if (ar.IsStoring())
        ar.WriteString(text);
    else
        text = ar.ReadString();
}

CTrackMeasureSliceEngrave* EditLyric::Clone(CUndoManager* undo, CTrackMeasureSlice* to) {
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
    lyric->SetOwnerField(slice);
    slice->AddEngraveObject(undo, lyric);
    return lyric;
}

// ---------------------------------------------------------------------------
// EditTranscriber

void EditTranscriber::TranscribeTrack(CUndoManager* undo, CTrack* track) {
    RetranscribeTrack(undo, track, CLocation(0, g_sliceZero), CLocation(INT32_MAX / 2, g_sliceZero));
}

void EditTranscriber::RetranscribeTrack(CUndoManager* undo, CTrack* track, const CLocation& start,
                                        const CLocation& end) {
    ++calls;
    CConductor* conductor = track->GetConductor();
    std::vector<CEventNoteOn*> unwritten;
    for (CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext()) {
        if (!e->IsNoteOn()) continue;
        auto* on = static_cast<CEventNoteOn*>(e);
        const CLocation at = conductor->GetLocationOfTick(on->GetTick());
        if (!on->GetFirstPiece() && on->GetNoteOff() && !(at < start) && at < end) unwritten.push_back(on);
    }
    EditChainOperations ops;
    for (CEventNoteOn* on : unwritten) {
        CTrackMeasureSlice* slice = track->GetSliceAtLocation(conductor->GetLocationOfTick(on->GetTick()), undo,
                                                              SliceCreation::MeasureAndSlice);
        if (slice->FindNote(on->GetPitch(), 0)) continue;
        auto* piece = new EditNote(undo);
        const std::int32_t release = on->GetNoteOff()->GetTick();
        piece->end = conductor->GetLocationOfTick(std::max(on->GetTick() + 15, (release + 7) / 15 * 15));
        placeInSlice(undo, piece, slice, on, 0);
        ops.NormaliseTies(undo, piece);
    }
}

// ---------------------------------------------------------------------------
// EditLayerScope

EditLayerScope::EditLayerScope() {
    m_previousOps = CNoteChainOperations::Register(&m_ops);
    m_previousPieceClass = CEventEngraving::s_pPieceClass;
    m_previousFromObject = CEventEngraving::s_pfnFromObject;
    m_previousLyric = CTrackMeasureSliceEngrave::s_pfnNewLyric;
    CEventEngraving::s_pPieceClass = RUNTIME_CLASS(EditNote);
    CEventEngraving::s_pfnFromObject = [](CObject* o) -> CEventEngraving* {
        return dynamic_cast<CEngraveManyToOneEvent*>(o);
    };
    CTrackMeasureSliceEngrave::s_pfnNewLyric = &EditLyric::Make;
}

EditLayerScope::~EditLayerScope() {
    CNoteChainOperations::Register(m_previousOps);
    CEventEngraving::s_pPieceClass = m_previousPieceClass;
    CEventEngraving::s_pfnFromObject = m_previousFromObject;
    CTrackMeasureSliceEngrave::s_pfnNewLyric = m_previousLyric;
}

}  // namespace KE::test
