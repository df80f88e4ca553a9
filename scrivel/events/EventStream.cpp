/*
 * Keeps a track's MIDI events as a doubly linked list in tick order, and stores, searches, edits,
 * copies and merges that list. An event enters through adopt, which takes it while it is free, and
 * then through linkBefore or linkAfter; the finders end their walks early because the list is in
 * tick order. PrepareModify is called on the stream and on each touched event before their links
 * change, so undo can keep the former state. Loops that delete events read the next link first or
 * gather their victims in a vector, since a deleted event cannot lead on. Note-ons and note-offs
 * point at each other, so copies are made in one pass and paired in a second. SetWalkWindow leaves
 * a tick range and an anchor in members that shorten later walks.
 */
#include "scrivel/events/EventStream.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "scrivel/events/EventArena.h"
#include "scrivel/events/EventContinuous.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventLocationText.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventPassThrough.h"
#include "scrivel/events/EventProgramChange.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Track.h"

namespace KE {

// Versionable, so that Serialize gets to see an older schema number and can refuse it with its own
// message.
IMPLEMENT_SERIAL(CEventStream, CObject, VERSIONABLE_SCHEMA | 600)

namespace {

// An event that has no key answers 0, which is also a legal controller number. A comparison with
// key 0 therefore needs a class test beside it.
int KeyOf(const CMidiEvent* e) {
    if (e->IsKindOf(RUNTIME_CLASS(CEventContinuous))) return static_cast<const CEventContinuous*>(e)->GetKey();
    return 0;
}

bool IsContinuous(const CMidiEvent* e) { return e->IsKindOf(RUNTIME_CLASS(CEventContinuous)); }

// A plain controller event (not a parameter-number event).
CEventControlChange* AsPlainController(CMidiEvent* e) {
    // IsExactly and not IsKindOf: CEventRPNorNRPN derives from CEventControlChange and would pass
    // a kind test, but its value is a parameter number and not a controller value.
    return e->IsExactly(RUNTIME_CLASS(CEventControlChange)) ? static_cast<CEventControlChange*>(e) : nullptr;
}

}  // namespace

// The constructor that serial creation needs: there is no undo manager, and Serialize fills in the
// owner and the links afterwards.
CEventStream::CEventStream() : CUndoObj(nullptr) {}

CEventStream::CEventStream(CUndoManager* undo, CTrack* owner) : CUndoObj(undo), m_pOwner(owner) {}

CEventStream::~CEventStream() {
    // Held for undo, the events belong to their own atoms; otherwise the
    // stream takes them with it.
    if (!IsReleased()) OnDelete(nullptr);
}

// Passes true for keepEngraved, so Clear makes no ReleaseEngraved calls. An empty stream is left
// alone and gets no PrepareModify.
void CEventStream::OnDelete(CUndoManager* undo) {
    if (m_pHead) Clear(undo, true);
}

// Made at the first request, so a stream that is not asked for its arena does without one.
CEventArena& CEventStream::GetArena() {
    if (!m_pArena) m_pArena = std::make_unique<CEventArena>();
    return *m_pArena;
}

// Walks the whole list at each call, so the cost grows with the stream; keep it out of loop
// conditions.
int CEventStream::CountEvents() const {
    int n = 0;
    for (CMidiEvent* p = m_pHead; p; p = p->m_pNext) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// stored form

void CEventStream::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Owner, head, tail, count, then the events in list order. The reading half takes them in
        // this same order, so a change here needs one there and a new schema number.
        ar.WriteObject(m_pOwner);
        ar.WriteObject(m_pHead);
        ar.WriteObject(m_pTail);
        // The count is filled in after the events: one walk of a long stream, not two.
        const size_t countAt = ar.Position();
        ar << std::int32_t(0);
        std::int32_t count = 0;
        // A second walk runs a few events ahead: it brings the next events in
        // and asks for their slots of the archive's table while these are written.
        constexpr int kAhead = 8;
        // With 20 events the second walk starts at index 8 while index 0 is being written. It runs
        // out after index 19, so the last eight are written without a request; a stream of eight
        // or fewer events makes none at all.
        CMidiEvent* ahead = m_pHead;
        for (int i = 0; i < kAhead && ahead; ++i) ahead = ahead->m_pNext;
        for (CMidiEvent* p = m_pHead; p; p = p->m_pNext, ++count) {
            if (ahead) {
                ar.PrefetchForStoring(ahead);
                // A note-on writes its note-off where it names it, long before the walk gets there.
                if (ahead->IsNoteOn())
                    if (CEventNoteOff* off = static_cast<CEventNoteOn*>(ahead)->GetNoteOff()) {
                        __builtin_prefetch(off);
                        ar.PrefetchForStoring(off);
                    }
                ahead = ahead->m_pNext;
            }
            ar.WriteObject(p);
        }
        ar.PatchDWord(countAt, DWORD(count));
        return;
    }
    // A schema of UINT(-1) means the archive has no version to give; the age test is then left out
    // rather than failed.
    UINT schema = ar.GetObjectSchema();
    if (schema != UINT(-1) && schema <= 400)
        ar.Fail(CArchiveException::badSchema, "event stream of a song file version 400 or older");
    // The events this read makes (a note-on makes its note-off) are cut from
    // the stream's arena, one after another in the order they are walked.
    CEventArena::CScope scope(&GetArena());
    // Owner and ends stay in locals until the list has passed its checks. The members are set at
    // the very end, so a read that fails leaves the stream's own owner, head and tail as they
    // were.
    CTrack* owner = ar.ReadObjectAs<CTrack>();
    CMidiEvent* head = ar.ReadObjectAs<CMidiEvent>();
    CMidiEvent* tail = ar.ReadObjectAs<CMidiEvent>();
    std::int32_t count = ar.ReadLong();
    // Each reference takes at least two bytes.
    if (count < 0 || size_t(count) > ar.BytesLeft() / 2)
        ar.Fail(CArchiveException::badFormat, "event count larger than the data");
    std::vector<CMidiEvent*> events;
    // The count is bounded by now: with 100 bytes left, 50 passes and 51 is refused, so a damaged
    // count cannot ask for a huge block here.
    events.reserve(size_t(count));
    // Events are linked as they are listed (no set of millions to keep): one
    // listed twice is then linked already, or is the one just before.
    auto fail = [&](const char* what) {
        // Takes the links off the events accepted so far, so that they do not stay chained to each
        // other after the error. Callers rely on ar.Fail not returning: right after the null test
        // the event is dereferenced.
        for (CMidiEvent* e : events) e->m_pNext = e->m_pPrev = nullptr;
        ar.Fail(CArchiveException::badFormat, what);
    };
    CMidiEvent* prev = nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        CMidiEvent* e = ar.ReadObjectAs<CMidiEvent>();
        if (!e) fail("null event in an event stream");
        // Another stream links its events and names itself in each.
        if (e->m_pStream && e->m_pStream != this) fail("event belongs to two event streams");
        // For a listing A, A the event has no links yet, as nothing came before or after it, so
        // only the comparison with prev catches it. For A, B, A the link from A to B gives it
        // away.
        if (e == prev || e->m_pNext || e->m_pPrev) fail("event listed twice in an event stream");
        // Equal ticks pass: 480, 480, 960 is in order, 480, 479 is not. The finders and the
        // insertion walks depend on what is checked here.
        if (prev && prev->m_tick > e->m_tick) fail("events of a stream out of time order");
        events.push_back(e);
        e->m_pPrev = prev;
        if (prev) prev->m_pNext = e;
        prev = e;
    }
    // The ends were stored as references of their own and could name events that are not in the
    // list. An empty list needs both to be null; otherwise they must be its first and last event.
    if (events.empty() ? (head || tail) : (head != events.front() || tail != events.back()))
        fail("event stream ends do not match its events");
    // Note pairs must point at each other, or deleting one would leave the other dangling.
    for (CMidiEvent* e : events) {
        // A missing partner is accepted, since unpaired notes may stand in a stream until
        // DeleteUnpairedNotes takes them out. Only a partner that points elsewhere fails the read.
        if (e->IsNoteOn()) {
            CEventNoteOff* off = static_cast<CEventNoteOn*>(e)->GetNoteOff();
            if (off && off->GetNoteOn() != e) fail("note-on and note-off disagree");
        } else if (e->IsNoteOff()) {
            CEventNoteOn* on = static_cast<CEventNoteOff*>(e)->GetNoteOn();
            if (on && on->GetNoteOff() != e) fail("note-off and note-on disagree");
        }
        e->m_pStream = this;
    }
    m_pOwner = owner;
    m_pHead = events.empty() ? nullptr : events.front();
    // The last event listed, or null when the list is empty, in step with the head.
    m_pTail = prev;
}

// The modes travel apart from the events, one byte for each key signature in list order, and are
// matched by position alone. When reading, the events must therefore be in the stream already, in
// the order they had when the modes were written.
void CEventStream::SerializeKeySignatureModes(CArchive& ar) {
    if (ar.IsStoring()) {
        std::vector<BYTE> modes;
        for (CMidiEvent* p = m_pHead; p; p = p->m_pNext)
            if (p->IsKindOf(RUNTIME_CLASS(CEventKeySig)))
                modes.push_back(BYTE(static_cast<CEventKeySig*>(p)->GetMode()));
        ar.WriteCount(modes.size());
        for (BYTE m : modes) ar << m;
        return;
    }
    size_t n = ar.ReadCount(1);
    CMidiEvent* p = m_pHead;
    for (size_t i = 0; i < n; ++i) {
        // The byte is read before looking for its key signature, so the archive ends up past the
        // whole block even when the modes outnumber the key signatures. Surplus modes are dropped,
        // and key signatures beyond the last mode keep what they have.
        BYTE mode = ar.ReadByte();
        while (p && !p->IsKindOf(RUNTIME_CLASS(CEventKeySig))) p = p->m_pNext;
        if (p) {
            static_cast<CEventKeySig*>(p)->SetMode(nullptr, mode);
            p = p->m_pNext;
        }
    }
}

// ---------------------------------------------------------------------------
// linking

// Takes a free event into the stream, before it is linked anywhere.
void CEventStream::adopt(CUndoManager* undo, CMidiEvent* e) {
    // The event may already name this stream but must not be linked. The comparison with m_pHead
    // is for a stream's sole event, which has no neighbours and would otherwise look free.
    KE_CHECK(e && (!e->m_pStream || e->m_pStream == this) && !e->m_pNext && !e->m_pPrev && m_pHead != e);
    // Both are prepared before m_pStream changes, so the undo state still shows the event as free.
    // The caller must link the event next, as adopt sets no links.
    PrepareModify(undo);
    e->PrepareModify(undo);
    e->m_pStream = this;
}

void CEventStream::Insert(CUndoManager* undo, CMidiEvent* event, bool fromTail) {
    KE_CHECK(event);
    // Into an empty stream, or after the whole stream (a file read in tick
    // order): linked at the tail at once, where the walk below would link it.
    CMidiEvent* tail = m_pTail;
    // Strictly earlier: at an equal tick the place depends on which events are notes, so the walks
    // have to decide it. An empty stream passes a null tail on, which linkAfter takes as the sign
    // to set both ends.
    if (!tail || tail->m_tick < event->m_tick) {
        adopt(undo, event);
        linkAfter(undo, event, tail);
        return;
    }
    // From the tail, the walk back finds the same place as InsertNear's walk
    // in either direction, and a file read in tick order lands at once: the
    // forward walk would first ask every new event for its kind.
    if (fromTail) {
        // The walk back from the tail first passes every event after the
        // tick: from an anchor before it, the same place is found sooner.
        CMidiEvent* from = m_pTail;
        // The anchor serves only when it is not after the event. From there the walk goes to the
        // last event at or before the tick, which is where the walk back from the tail would first
        // stop.
        if (m_bWalkWindow && m_pWalkAnchor && m_pWalkAnchor->m_tick <= event->m_tick) {
            from = m_pWalkAnchor;
            while (from->m_pNext && from->m_pNext->m_tick <= event->m_tick) from = from->m_pNext;
        }
        InsertFrom(undo, event, from, false);
        return;
    }
    InsertNear(undo, event, m_pHead);
}

// Here rather than with the event: the append above is inlined into it.
void CMidiEvent::InsertNew(CUndoManager* undo, CEventStream* stream, bool fromTail) {
    // Without a stream the event stays free and the hook is not told. Whoever links it later has
    // to report it, as MergePedalControllers does.
    if (!stream) return;
    stream->Insert(undo, this, fromTail);
    // Reported after linking, so the hook meets the event in its place in the stream.
    ReportEventToHook(1, this);
}

// Returns the neighbour the event was linked against, which may stand on either side of it, or
// null when Insert found the place. A hint before the tick is walked forward from, one at or after
// it backward. The hint must be linked in this stream; that is not checked here, while
// InsertFromTailNear does check it.
CMidiEvent* CEventStream::InsertNear(CUndoManager* undo, CMidiEvent* event, CMidiEvent* hint) {
    if (!hint || !m_pHead) {
        Insert(undo, event, true);
        return nullptr;
    }
    return InsertFrom(undo, event, hint, hint->m_tick < event->m_tick);
}

// Needs p linked in this stream. It prepares the neighbours only; the stream and the new event
// were prepared by adopt, which has to run first.
void CEventStream::linkBefore(CUndoManager* undo, CMidiEvent* e, CMidiEvent* p) {
    p->PrepareModify(undo);
    CMidiEvent* before = p->m_pPrev;
    if (before) {
        before->PrepareModify(undo);
        before->m_pNext = e;
    } else {
        // An event without a predecessor must be the head; anything else means p belongs to
        // another list or is free.
        KE_CHECK(m_pHead == p);
        m_pHead = e;
    }
    e->m_pPrev = before;
    e->m_pNext = p;
    p->m_pPrev = e;
}

// A null p is allowed only for an empty stream, where the event becomes both ends. Like
// linkBefore, it leaves preparing the stream and the new event to adopt.
void CEventStream::linkAfter(CUndoManager* undo, CMidiEvent* e, CMidiEvent* p) {
    if (!p) {
        KE_CHECK(!m_pHead && !m_pTail);
        m_pHead = m_pTail = e;
        return;
    }
    p->PrepareModify(undo);
    CMidiEvent* after = p->m_pNext;
    if (after) {
        after->PrepareModify(undo);
        after->m_pPrev = e;
    } else {
        KE_CHECK(m_pTail == p);
        m_pTail = e;
    }
    e->m_pNext = after;
    e->m_pPrev = p;
    p->m_pNext = e;
}

// Walks from p in the given direction to the event's place and returns the neighbour used, or null
// if the stream was empty. Going backward, p should stand no earlier than the last event before
// the tick, or the order by ticks would break.
CMidiEvent* CEventStream::InsertFrom(CUndoManager* undo, CMidiEvent* e, CMidiEvent* p, bool forward) {
    adopt(undo, e);
    if (!m_pHead) {
        KE_CHECK(!m_pTail);
        m_pHead = m_pTail = e;
        return nullptr;
    }
    const std::int32_t t = e->m_tick;
    if (forward) {
        // Forward, the walk stops at the first event at or after the tick, and a note goes on past
        // all events of its own tick. With a controller and a note-on at 480, a new note at 480
        // lands after both, a new controller before both.
        const bool isNote = e->IsNote();
        while (p && p->m_tick < t) p = p->m_pNext;
        while (p && p->m_tick == t && isNote) p = p->m_pNext;
        if (p) {
            linkBefore(undo, e, p);
            return p;
        }
        // The walk ran off the end, so the event goes after the tail.
        CMidiEvent* tail = m_pTail;
        linkAfter(undo, e, tail);
        return tail;
    }
    while (p && p->m_tick > t) p = p->m_pPrev;
    while (p && p->m_tick == t && p->IsNote()) p = p->m_pPrev;
    // Backward, notes at the tick have been stepped over, so the event goes right after the last
    // other event at the tick, or after the last earlier one. With a controller and a note-on at
    // 480, it lands between the two.
    if (p) {
        linkAfter(undo, e, p);
        return p;
    }
    // Nothing is left to stand before the event, so it becomes the new head. The head exists,
    // because the empty stream was dealt with above.
    CMidiEvent* head = m_pHead;
    linkBefore(undo, e, head);
    return head;
}

// Finds the place that Insert's walk back from the tail gives, but starts at the hint, which is
// cheaper when the hint is close. A hint that is null or in another stream only costs speed:
// Insert then does the work.
void CEventStream::InsertFromTailNear(CUndoManager* undo, CMidiEvent* e, CMidiEvent* hint) {
    KE_CHECK(e);
    CMidiEvent* tail = m_pTail;
    if (!hint || hint->m_pStream != this || !tail || tail->m_tick < e->m_tick) {
        Insert(undo, e, true);
        return;
    }
    // The walk back from the tail first stops at the last event at or before
    // the tick; in a tick-ordered stream that is found from the hint too.
    const std::int32_t t = e->m_tick;
    // With events at 0, 240, 480 and 960 and a tick of 480, a hint at 240 walks forward to 480 and
    // a hint at 960 walks back to 480. Either way p ends on the last event at or before the tick,
    // or on null.
    CMidiEvent* p = hint;
    if (p->m_tick <= t) {
        while (p->m_pNext && p->m_pNext->m_tick <= t) p = p->m_pNext;
    } else {
        while (p && p->m_tick > t) p = p->m_pPrev;
    }
    adopt(undo, e);
    while (p && p->m_tick == t && p->IsNote()) p = p->m_pPrev;
    // A null p means no event stands before the tick, apart from notes at the tick that were
    // stepped over, so the new event becomes the head.
    if (p)
        linkAfter(undo, e, p);
    else
        linkBefore(undo, e, m_pHead);
}

// Only takes the event out of the list: it is not deleted, and a note keeps its partner.
// Afterwards it is free again and can pass adopt's check in this or another stream.
void CEventStream::Remove(CUndoManager* undo, CMidiEvent* e) {
    KE_CHECK(e && e->m_pStream == this);
    PrepareModify(undo);
    e->PrepareModify(undo);
    CMidiEvent* prev = e->m_pPrev;
    CMidiEvent* next = e->m_pNext;
    if (prev) {
        prev->PrepareModify(undo);
        prev->m_pNext = next;
    } else {
        KE_CHECK(m_pHead == e);
        m_pHead = next;
    }
    if (next) {
        next->PrepareModify(undo);
        next->m_pPrev = prev;
    } else {
        KE_CHECK(m_pTail == e);
        m_pTail = prev;
    }
    // All three are cleared, since adopt refuses an event that still has a neighbour or names
    // another stream.
    e->m_pStream = nullptr;
    e->m_pNext = nullptr;
    e->m_pPrev = nullptr;
}

// Cuts the whole list off at once instead of calling Remove for each event, which would prepare
// and relink neighbours that are about to go as well.
void CEventStream::Clear(CUndoManager* undo, bool keepEngraved) {
    PrepareModify(undo);
    // Closing a song frees millions of events here, mostly in the order their
    // arena cut them.
    CEventArena::CFreeBatch batch;
    CMidiEvent* p = m_pHead;
    m_pHead = m_pTail = nullptr;
    while (p) {
        // Read before the event is deleted, as its links cannot be used afterwards.
        CMidiEvent* next = p->m_pNext;
        if (!keepEngraved) p->ReleaseEngraved(undo);
        p->DeleteUnlinked(undo);
        p = next;
    }
}

// ---------------------------------------------------------------------------
// finders

CMidiEvent* CEventStream::firstAtOrAfter(std::int32_t tick) const {
    // With the tail at or after the tick, the forward walks below are sure to meet an event to
    // stop at, which is why they test no null.
    if (!m_pHead || m_pTail->m_tick < tick) return nullptr;
    // The anchor must be strictly before the tick. One at the tick could have earlier events of
    // the same tick in front of it, and the walk would miss them.
    if (m_bWalkWindow && m_pWalkAnchor && m_pWalkAnchor->m_tick < tick) {
        CMidiEvent* p = m_pWalkAnchor;
        while (p->m_tick < tick) p = p->m_pNext;
        return p;
    }
    // From the nearer end by ticks: a range walk is then not always as long as
    // the stream before it.
    if (std::int64_t(tick) - m_pHead->m_tick <= std::int64_t(m_pTail->m_tick) - tick) {
        // The comparison above is done in 64 bits, so that two far apart ticks cannot overflow the
        // subtraction.
        CMidiEvent* p = m_pHead;
        while (p->m_tick < tick) p = p->m_pNext;
        return p;
    }
    // With the head at 0, the tail at 9600 and a tick of 9000, 9000 is more than 600, so the walk
    // starts here. It tests the previous event and not the current one, and so ends on the first
    // of several events at the same tick.
    CMidiEvent* p = m_pTail;
    while (p->m_pPrev && p->m_pPrev->m_tick >= tick) p = p->m_pPrev;
    return p;
}

// Matches derived classes too: asked for CEventControlChange, it may answer with a
// CEventRPNorNRPN. Returns null when there is no match, as do the other finders.
CMidiEvent* CEventStream::FindFirstOfClass(const CRuntimeClass* cls) const {
    for (CMidiEvent* p = m_pHead; p; p = p->m_pNext)
        if (p->IsKindOf(cls)) return p;
    return nullptr;
}

CMidiEvent* CEventStream::FindLastOfClass(const CRuntimeClass* cls) const {
    for (CMidiEvent* p = m_pTail; p; p = p->m_pPrev)
        if (p->IsKindOf(cls)) return p;
    return nullptr;
}

CMidiEvent* CEventStream::FindFirstOfClassFrom(const CRuntimeClass* cls, std::int32_t tick, CMidiEvent* start) const {
    // The start is only a hint: null or an event of another stream means the head. It may stand
    // before or after the tick, since the walk first steps back to the tick's first event and then
    // goes forward.
    CMidiEvent* p = (start && start->m_pStream == this) ? start : m_pHead;
    // A start beyond the tick would miss earlier events of that tick.
    while (p && p->m_pPrev && p->m_pPrev->m_tick >= tick) p = p->m_pPrev;
    for (; p; p = p->m_pNext)
        if (p->m_tick >= tick && p->IsKindOf(cls)) return p;
    return nullptr;
}

CMidiEvent* CEventStream::FindOfClassAt(const CRuntimeClass* cls, std::int32_t tick, CMidiEvent* start) const {
    CMidiEvent* p = (start && start->m_pStream == this) ? start : m_pHead;
    while (p && p->m_pPrev && p->m_pPrev->m_tick >= tick) p = p->m_pPrev;
    // Ends at the first event past the tick, since the list is in tick order. With a start close
    // by, only a few events are looked at.
    for (; p && p->m_tick <= tick; p = p->m_pNext)
        if (p->m_tick == tick && p->IsKindOf(cls)) return p;
    return nullptr;
}

// An event exactly at the tick counts as well: the test is "at or before". For a class without
// keys pass key 0, as that is what KeyOf answers for it.
CMidiEvent* CEventStream::FindLastOfClassAndKeyBefore(const CRuntimeClass* cls, int key, std::int32_t tick) const {
    for (CMidiEvent* p = m_pTail; p; p = p->m_pPrev)
        if (p->m_tick <= tick && p->IsKindOf(cls) && KeyOf(p) == key) return p;
    return nullptr;
}

// ---------------------------------------------------------------------------
// copies

void CEventStream::CopyFrom(CUndoManager* undo, const CEventStream* source, bool withoutNotes, CEventCopyMap* map) {
    // Clearing comes first, so a null source leaves the stream empty.
    Clear(undo, true);
    if (!source || source == this) return;
    CMidiEvent* hint = nullptr;
    for (CMidiEvent* p = source->m_pHead; p; p = p->m_pNext) {
        if (withoutNotes && p->IsNote()) continue;
        // The previous copy is the hint for the next one. The source is in tick order, so the
        // place is close to it.
        CMidiEvent* copy = p->CopyInto(undo, this, 0, hint, nullptr);
        if (map && copy->IsPairedKind()) (*map)[p] = copy;
        hint = copy;
    }
    // Pairing needs the map from source events to copies, so without one no pairs are made here.
    if (!map) return;
    for (CMidiEvent* p = source->m_pHead; p; p = p->m_pNext) {
        if (!p->IsNoteOn()) continue;
        auto* on = static_cast<CEventNoteOn*>(p);
        auto a = map->find(on);
        auto b = on->GetNoteOff() ? map->find(on->GetNoteOff()) : map->end();
        // Either half may lack a copy, for instance when the notes were left out or the note-on
        // has no note-off; such a note is passed over.
        if (a == map->end() || b == map->end()) continue;
        auto* copyOn = static_cast<CEventNoteOn*>(a->second);
        auto* copyOff = static_cast<CEventNoteOff*>(b->second);
        copyOn->PrepareModify(undo);
        copyOff->PrepareModify(undo);
        copyOn->Pair(copyOff);
    }
}

void CEventStream::CopyRange(CUndoManager* undo, const SEventCopyFilter* filter, const CEventStream* source,
                             bool skipNotes, std::int32_t from, std::int32_t to, std::int32_t destination,
                             CEventCopyMap* map) {
    if (!source) return;
    // Copying from 1920 to a destination of 5760 gives an offset of 3840, so an event at 2400
    // lands at 6240.
    const std::int32_t offset = destination - from;
    // A note is copied whole or not at all: it starts in [from, to) and ends
    // by to, so a note ending exactly at the range's end keeps its note-off.
    auto copiesNote = [&](const CEventNoteOn* on) {
        // For the range 0 to 480, a note from 240 to 480 is copied, one from 240 to 481 is not,
        // and neither is one starting at 480. A note-on or note-off without its partner is
        // refused.
        const CEventNoteOff* off = on ? on->GetNoteOff() : nullptr;
        return !skipNotes && off && on->m_tick >= from && on->m_tick < to && off->m_tick <= to &&
               off->m_tick >= on->m_tick;
    };
    // The events to copy are chosen first: copying within one stream must not
    // meet its own copies, nor events a copy has replaced. Events at `to` are
    // looked at only for the note-offs of copied notes.
    std::vector<CMidiEvent*> items;
    // The walk includes events at `to`. A note-off in the range whose note began before `from` is
    // refused through its note-on.
    for (CMidiEvent* p = source->firstAtOrAfter(from); p && p->m_tick <= to; p = p->m_pNext) {
        if (p->IsNoteOn()) {
            if (!copiesNote(static_cast<CEventNoteOn*>(p))) continue;
        } else if (p->IsNoteOff()) {
            if (!copiesNote(static_cast<CEventNoteOff*>(p)->GetNoteOn())) continue;
        } else if (p->m_tick >= to) {
            continue;
        }
        // Without a filter, tempo events are copied.
        if (filter && !filter->copyTempo && p->IsTempo()) continue;
        if (p->IsSkippedByRangeCopy()) continue;
        items.push_back(p);
    }
    // Finds an event's index in items. It is filled only when the stream copies into itself, as
    // otherwise no copy can replace a chosen event.
    std::unordered_map<CMidiEvent*, size_t> pending;
    if (source == this)
        for (size_t i = 0; i < items.size(); ++i) pending[items[i]] = i;
    // The copies start at the destination: the walks that place them start there too.
    CMidiEvent* hint = items.empty() ? nullptr : firstAtOrAfter(destination);
    // Source note-on to its copy and source note-off to its copy, for pairing.
    CEventCopyMap notes;
    std::vector<CEventNoteOn*> noteOns;
    for (size_t i = 0; i < items.size(); ++i) {
        CMidiEvent* p = items[i];
        // This entry was cleared below, because an earlier copy took the event's place; the
        // pointer must not be used any more.
        if (!p) continue;
        // A copy replaces the event of its class at its tick; notes replace nothing.
        if (source == this && !p->IsNote()) {
            // Looks for the event this copy is about to replace, before CopyInto does it. With
            // tempo events at 0 and 480 and an offset of 480, the copy of the first replaces the
            // second, so the second's entry is cleared. Entries before i are done with and need no
            // clearing.
            CMidiEvent* found = FindOfClassAt(p->GetRuntimeClass(), p->m_tick + offset, hint);
            auto it = found ? pending.find(found) : pending.end();
            if (it != pending.end() && it->second > i) items[it->second] = nullptr;
        }
        bool replaced = false;
        CMidiEvent* copy = p->CopyInto(undo, this, offset, hint, &replaced);
        hint = copy;
        if (p->IsNote()) {
            notes[p] = copy;
            if (p->IsNoteOn()) noteOns.push_back(static_cast<CEventNoteOn*>(p));
        }
        // A copy that replaced an event is not entered in the caller's map.
        if (!replaced && map && copy->IsPairedKind()) (*map)[p] = copy;
    }
    // Every copied note-on was chosen with its note-off, so each finds its partner.
    for (CEventNoteOn* on : noteOns) {
        auto a = notes.find(on);
        auto b = notes.find(on->GetNoteOff());
        KE_CHECK(a != notes.end() && b != notes.end());
        auto* copyOn = static_cast<CEventNoteOn*>(a->second);
        auto* copyOff = static_cast<CEventNoteOff*>(b->second);
        // Both copies must still be without a partner. CopyInto may therefore not pair notes
        // itself, or this check fails.
        KE_CHECK(!copyOn->GetNoteOff() && !copyOff->GetNoteOn());
        copyOn->PrepareModify(undo);
        copyOff->PrepareModify(undo);
        copyOn->Pair(copyOff);
    }
}

void CEventStream::ShiftEvents(CUndoManager* undo, std::int32_t from, std::int32_t delta, bool skipNotes) {
    if (delta == 0) return;
    if (delta > 0) {
        // From the end, so that every event moves into room already made.
        for (CMidiEvent* p = m_pTail; p && p->m_tick >= from;) {
            // Read first, since SetTime may relink the event further towards the tail.
            CMidiEvent* prev = p->m_pPrev;
            if (!(skipNotes && p->IsNote())) p->SetTime(undo, p->m_tick + delta, true);
            p = prev;
        }
        return;
    }
    CMidiEvent* p = m_pHead;
    while (p && p->m_tick < from) p = p->m_pNext;
    // Gathered before the first move, as moving an event changes its links and the walk would lose
    // its way. They go in list order: with a delta of -480, 960 moves to 480 before 1440 moves to
    // 960.
    std::vector<CMidiEvent*> moving;
    for (; p; p = p->m_pNext)
        if (!(skipNotes && p->IsNote())) moving.push_back(p);
    for (CMidiEvent* e : moving) e->SetTime(undo, e->m_tick + delta, true);
}

void CEventStream::DeleteRange(CUndoManager* undo, std::int32_t from, std::int32_t to, bool skipNotes, bool keepState) {
    // Zero-length notes first get a length, so that their note-offs are found after them.
    // The same walk notes where the range starts, unless a note-off moves.
    std::vector<CEventNoteOn*> empty;
    // The first event at or after `from`. Both branches below look for it together with the
    // zero-length notes.
    CMidiEvent* start = nullptr;
    // With a walk window only the notes inside it are looked at; zero-length notes outside keep
    // their length.
    if (m_bWalkWindow) {
        for (CMidiEvent* p = firstAtOrAfter(m_walkFrom); p && p->m_tick <= m_walkTo; p = p->m_pNext) {
            if (!p->IsNoteOn()) continue;
            auto* on = static_cast<CEventNoteOn*>(p);
            if (on->GetNoteOff() && on->GetNoteOff()->m_tick <= on->m_tick) empty.push_back(on);
        }
        start = firstAtOrAfter(from);
    } else {
        for (CMidiEvent* p = m_pHead; p; p = p->m_pNext) {
            if (!start && p->m_tick >= from) start = p;
            if (!p->IsNoteOn()) continue;
            auto* on = static_cast<CEventNoteOn*>(p);
            if (on->GetNoteOff() && on->GetNoteOff()->m_tick <= on->m_tick) empty.push_back(on);
        }
    }
    // A note from 480 to 480 then ends at 495. The note-offs move within the list, so the start
    // found before may no longer be the first event, and it is looked up again.
    for (CEventNoteOn* on : empty) on->SetNoteOffTime(undo, on->m_tick + 15, true);
    if (!empty.empty()) start = firstAtOrAfter(from);

    std::vector<CMidiEvent*> kept;
    CMidiEvent* p = start;
    while (p && p->m_tick < to) {
        CMidiEvent* next = p->m_pNext;
        // A note-off exactly at `from` ends a note that began before the range, so it must stay.
        // `to` itself is outside the range.
        if ((skipNotes && p->IsNote()) || (p->IsNoteOff() && p->m_tick == from)) {
            p = next;
            continue;
        }
        // Of each kind of state event only the last in the range survives, moved to `from`. With
        // program changes at 600 and 1200 and a range from 480, the first moves to 480, is deleted
        // when the second comes up, and the second takes its place there.
        if (keepState && p->IsStateEvent()) {
            auto it = std::find_if(kept.begin(), kept.end(), [&](CMidiEvent* k) { return k->IsSameStateKind(p); });
            if (it != kept.end()) {
                (*it)->Delete(undo);
                *it = p;
            } else {
                kept.push_back(p);
            }
            p->SetTime(undo, from, true);
        } else {
            if (p->IsNoteOn()) {
                CEventNoteOff* off = static_cast<CEventNoteOn*>(p)->GetNoteOff();
                // Deleting a note-on takes its note-off along. If that is the next event, the walk
                // must step past it before it is gone.
                if (off && off == next) next = next->m_pNext;
            }
            p->Delete(undo);
        }
        p = next;
    }
}

void CEventStream::MergeStreams(CUndoManager* undo, const std::vector<CEventStream*>& streams) {
    // Holds one event per source stream, the next one to copy, sorted by tick. Equal keys keep the
    // order in which they were put in. Null, empty and own streams are left out, and the sources
    // themselves are not changed.
    std::multimap<std::int32_t, CMidiEvent*> pending;
    for (CEventStream* s : streams)
        if (s && s != this && s->m_pHead) pending.emplace(s->m_pHead->m_tick, s->m_pHead);
    std::unordered_map<CEventNoteOn*, CEventNoteOn*> copyToSourceOn;
    std::unordered_map<CEventNoteOff*, CEventNoteOff*> sourceToCopyOff;
    CMidiEvent* hint = nullptr;
    while (!pending.empty()) {
        auto first = pending.begin();
        CMidiEvent* e = first->second;
        pending.erase(first);
        bool same = false;
        // Compares only with events of the same tick at this stream's end, where the copies made
        // so far stand. An equal event in two sources is thus copied once, such as the same tempo
        // at tick 0.
        for (CMidiEvent* q = m_pTail; q && q->m_tick == e->m_tick; q = q->m_pPrev)
            if (q->IsSameValue(e)) {
                same = true;
                break;
            }
        if (!same) {
            CMidiEvent* copy = e->CopyInto(undo, this, 0, hint, nullptr);
            hint = copy;
            if (copy->IsNoteOn())
                copyToSourceOn[static_cast<CEventNoteOn*>(copy)] = static_cast<CEventNoteOn*>(e);
            else if (copy->IsNoteOff())
                sourceToCopyOff[static_cast<CEventNoteOff*>(e)] = static_cast<CEventNoteOff*>(copy);
        }
        // The stream whose event was taken puts its next one in, even when the event itself was
        // dropped as a duplicate.
        if (e->m_pNext) pending.emplace(e->m_pNext->m_tick, e->m_pNext);
    }
    // The way to a partner leads from the copied note-on to its source, to that source's note-off,
    // and to the copy of it. Two lookup tables suffice, as the middle step is the source's own
    // link.
    for (auto& [copy, source] : copyToSourceOn) {
        auto it = source->GetNoteOff() ? sourceToCopyOff.find(source->GetNoteOff()) : sourceToCopyOff.end();
        if (it == sourceToCopyOff.end()) continue;
        copy->PrepareModify(undo);
        it->second->PrepareModify(undo);
        copy->Pair(it->second);
    }
    // A note that lost one half as a duplicate leaves the other half unpaired; those are removed
    // here.
    DeleteUnpairedNotes(undo);
}

// Meant to follow MergeStreams, which can leave notes of one pitch overlapping and the pedal
// events of several streams nested in each other.
void CEventStream::CleanUpAfterMerge(CUndoManager* undo) {
    RemoveNoteOverlaps(undo);
    MergePedalControllers(undo);
}

void CEventStream::RemoveNoteOverlaps(CUndoManager* undo) {
    // The note sounding at each pitch, or null. Pitches from 128 on have no slot and are left as
    // they are.
    CEventNoteOn* open[128] = {};
    for (CMidiEvent* p = m_pHead; p;) {
        if (p->IsNoteOn()) {
            auto* on = static_cast<CEventNoteOn*>(p);
            int pitch = on->GetPitch();
            if (pitch < 128) {
                if (CEventNoteOn* earlier = open[pitch]) {
                    // Taken before the earlier note is shortened, because the new note may have to
                    // last until then. With notes from 0 to 960 and from 480 to 720, the first
                    // then ends at 479 and the second at 960.
                    std::int32_t earlierEnd = earlier->GetEndTime();
                    if (earlier->GetNoteOff())
                        // Never before its own start: a note ending before it begins breaks the stream's pairs.
                        earlier->SetNoteOffTime(undo, std::max(on->m_tick - 1, earlier->m_tick), true);
                    if (earlierEnd > on->GetEndTime() && on->GetNoteOff()) on->SetNoteOffTime(undo, earlierEnd, true);
                }
                open[pitch] = on;
            }
        } else if (p->IsNoteOff()) {
            const CEventNoteOn* on = static_cast<CEventNoteOff*>(p)->GetNoteOn();
            if (on && on->GetPitch() < 128) open[on->GetPitch()] = nullptr;
        }
        // Read only now, unlike in the loops that delete: the note-offs moved above may have
        // changed what follows, while p itself is still in its place.
        p = p->m_pNext;
    }
}

void CEventStream::MergePedalControllers(CUndoManager* undo) {
    int count[6] = {};
    bool seenOn[6] = {};
    for (CMidiEvent* p = m_pHead; p;) {
        CMidiEvent* next = p->m_pNext;
        CEventControlChange* cc = AsPlainController(p);
        // The six MIDI switch controllers that start with the sustain pedal, 64. Values from 64 up
        // mean on, lower ones off.
        if (cc && cc->GetController() >= 64 && cc->GetController() <= 69) {
            int k = cc->GetController() - 64;
            if (cc->GetValue() >= 64) {
                if (seenOn[k]) {
                    // Made without a stream, so it stays free until InsertNear links it with p as
                    // the hint; the hook is then told here, as InsertNew would have done. It
                    // stands before p, so the walk does not meet it and it is not counted.
                    auto* off = new CEventControlChange(undo, nullptr, p->m_tick - 1, cc->GetController(), 0, true);
                    InsertNear(undo, off, p);
                    ReportEventToHook(1, off);
                }
                ++count[k];
                seenOn[k] = true;
            } else {
                // An off is kept only when it brings the count down to 0 or below. On at 0, on at
                // 480, off at 960 and off at 1440 become on at 0, off at 479, on at 480 and off at
                // 1440: the off at 960 still left one pedal down.
                --count[k];
                if (count[k] > 0) p->Delete(undo);
            }
        }
        p = next;
    }
}

void CEventStream::ApplyEventFilter(CUndoManager* undo, const SEventCleanupFilter* filter, bool wholeStream,
                                    std::int32_t from, std::int32_t to) {
    if (!m_pHead) return;
    if (filter && filter->removeShortNotes) {
        // For a range, a `to` of 0 stands for the end of the stream, as in the two deleting
        // methods called below.
        if (!wholeStream && to == 0) to = m_pTail->m_tick;
        const std::int32_t minimum = wholeStream ? filter->minLengthWhole : filter->minLengthRange;
        std::vector<CEventNoteOn*> notes, shortOnes;
        for (CMidiEvent* p = m_pHead; p; p = p->m_pNext) {
            if (!p->IsExactly(RUNTIME_CLASS(CEventNoteOn))) continue;
            if (!wholeStream && (p->m_tick < from || p->m_tick > to)) continue;
            auto* on = static_cast<CEventNoteOn*>(p);
            notes.push_back(on);
            std::int32_t length = wholeStream ? on->GetDuration() : on->GetDurationOrZero();
            if (length < minimum) shortOnes.push_back(on);
        }
        // Short notes go only while they are a small share of the notes looked at. With 100 notes
        // and a limit of 10, 5 short ones are deleted, but 20 stay. The division drops the
        // fraction, so 1 of 3 counts as 33; the test for no notes guards it against zero.
        if (!notes.empty() && std::int64_t(shortOnes.size()) * 100 / std::int64_t(notes.size()) < filter->percentLimit)
            for (CEventNoteOn* on : shortOnes) on->Delete(undo);
        // Removing short notes is the whole job of such a filter; its mode is not looked at.
        return;
    }
    if (filter && filter->mode == 1) {
        DeleteEventsOfKindInRange(undo, filter->cls, filter->key, from, to);
        return;
    }
    DeleteNonNoteEventsInRange(undo, from, to);
}

void CEventStream::CopyContinuousEvents(CUndoManager* undo, const CRuntimeClass* cls, int key,
                                        const CEventStream* source, std::int32_t from, std::int32_t to,
                                        std::int32_t destination, std::int32_t limit, int stretchPercent,
                                        int scalePercent, int steps, bool insertStart, bool restoreEnd) {
    if (!source || !cls) return;
    const bool isController = cls == RUNTIME_CLASS(CEventControlChange);
    if (isController && (key == 7 || key == 10)) {
        // The track's volume and pan must be set from its start before pasting changes them.
        CMidiEvent* first = nullptr;
        for (CMidiEvent* p = m_pHead; p; p = p->m_pNext)
            if (AsPlainController(p) && KeyOf(p) == key) {
                first = p;
                break;
            }
        if (!first || first->m_tick > 0) {
            // The value already in the stream is carried back to tick 0. If there is none, 96 is
            // used for volume and 63 for pan.
            int value = first ? static_cast<CEventControlChange*>(first)->GetValue() : (key == 7 ? 96 : 63);
            // The constructor links the event into this stream, so the pointer need not be kept.
            new CEventControlChange(undo, this, 0, key, value, false);
        }
    }
    const CTrack* owner = m_pOwner;
    SContinuousTypeInfo info = GetContinuousEventTypeInfo(cls, key, owner ? owner->GetSong() : nullptr);
    const SContinuousKind kind{cls, key};
    const bool hasLimit = limit > 0;
    // The value in force at the limit, looked up before any insertion below can change it. It is
    // what restoreEnd puts back.
    int valueAtLimit = info.defaultValue;
    if (hasLimit) {
        for (CMidiEvent* p = m_pTail; p; p = p->m_pPrev)
            if (p->m_tick <= limit && p->MatchesContinuousKind(kind)) {
                valueAtLimit = static_cast<CEventContinuous*>(p)->GetValue();
                break;
            }
    }
    // Scales the distance from the default, so a value at the default only moves by the steps.
    // With a default of 0 and a step of 1, value 50 at 20 percent and 2 steps becomes 60 + 2 = 62,
    // then is held within the type's range. Switches know only 127 and 0, and with neither percent
    // nor steps the value passes unchanged.
    auto scale = [&](int value) {
        if (scalePercent == 0 && steps == 0) return value;
        if (info.isSwitch) return (scalePercent > 0 || steps > 0) ? 127 : 0;
        std::int64_t v = info.defaultValue + std::int64_t(value - info.defaultValue) * (100 + scalePercent) / 100 +
                         std::int64_t(info.step) * steps;
        return int(std::clamp<std::int64_t>(v, info.minimum, info.maximum));
    };
    int valueAtStart = info.defaultValue;
    std::int32_t lastSourceTick = -1;
    for (CMidiEvent* p = source->m_pHead; p && p->m_tick < to; p = p->m_pNext) {
        if (!p->MatchesContinuousKind(kind)) continue;
        auto* c = static_cast<CEventContinuous*>(p);
        lastSourceTick = p->m_tick;
        if (p->m_tick < from) {
            // Events before the range are not copied, but the last of them gives the value that
            // holds when the range begins.
            valueAtStart = c->GetValue();
            continue;
        }
        // An event exactly at the start sets the value itself, so the extra one is not needed.
        if (p->m_tick == from) insertStart = false;
        if (p->m_tick > from && insertStart) {
            InsertContinuousEvent(undo, cls, key, this, destination, scale(valueAtStart), true);
            insertStart = false;
        }
        std::int64_t tick = std::int64_t(p->m_tick) + (destination - from);
        // The stretch is added to the normal distance: from 0 to destination 1920 at 50 percent,
        // an event at 480 lands at 480 + 1920 + 240 = 2640. Without a limit nothing is stretched.
        if (hasLimit) tick += std::int64_t(stretchPercent) * (p->m_tick - from) / 100;
        // Drops what a negative stretch threw before the destination, and what would reach or pass
        // the limit.
        if (tick < destination || (hasLimit && tick >= limit)) continue;
        InsertContinuousEvent(undo, cls, key, this, std::int32_t(tick), scale(c->GetValue()), true);
    }
    // Still set when no matching event stood in the range; the start value is then all there is to
    // insert.
    if (insertStart) InsertContinuousEvent(undo, cls, key, this, destination, scale(valueAtStart), true);
    if (restoreEnd && hasLimit && limit > lastSourceTick)
        InsertContinuousEvent(undo, cls, key, this, limit, valueAtLimit, true);
}

void CEventStream::SetControllerValueInRange(CUndoManager* undo, int controller, int value, std::int32_t from,
                                             std::int32_t to, std::int32_t margin) {
    // The last event of this controller up to `to` plus the margin: its value is the one that has
    // to hold again after the range.
    CMidiEvent* old = nullptr;
    for (CMidiEvent* p = m_pTail; p; p = p->m_pPrev)
        if (p->m_tick <= to + margin && AsPlainController(p) && KeyOf(p) == controller) {
            old = p;
            break;
        }
    // Read before the deletions below, which may take `old` itself. After them the pointer is only
    // tested for null and must not be followed.
    int oldValue =
        old ? static_cast<CEventControlChange*>(old)->GetValue()
            : GetContinuousEventTypeInfo(RUNTIME_CLASS(CEventControlChange), controller, nullptr).defaultValue;
    std::vector<CMidiEvent*> doomed;
    for (CMidiEvent* p = m_pHead; p && p->m_tick <= to + margin; p = p->m_pNext)
        if (p->m_tick >= from - margin && AsPlainController(p) && KeyOf(p) == controller) doomed.push_back(p);
    for (CMidiEvent* p : doomed) p->Delete(undo);
    // With values 90 at 0 and 70 at 700, a range from 480 to 960 and a margin of 10, the event at
    // 700 goes, the new value stands at 480, and 70 returns at 960. Without an earlier event, or
    // when the range ends near the song's end, nothing is put back.
    InsertContinuousEvent(undo, RUNTIME_CLASS(CEventControlChange), controller, this, from, value, false);
    if (old && to < GetSongEndTickOf(m_pOwner) - margin)
        InsertContinuousEvent(undo, RUNTIME_CLASS(CEventControlChange), controller, this, to, oldValue, false);
}

namespace {

// The state of the walk that turns bank and program events into sound changes.
struct SSoundConversion {
    int bank = 0;
    int program = 0;
    // Set by a note-on, cleared by the callers after each bank or program event. While it is
    // clear, such events still add to the same sound change.
    bool noteSince = false;
    // The latest sound change made, to be updated until a note sounds with it.
    CEventInstrumentSoundChange* last = nullptr;

    // Whether the event sets the bank or the program; updates them when it does.
    bool Take(CMidiEvent* p);
};

bool SSoundConversion::Take(CMidiEvent* p) {
    if (CEventControlChange* cc = AsPlainController(p)) {
        if (cc->GetController() == 0) {
            // The builder joins controller 32 into controller 0's low seven bits.
            int value = cc->GetValue();
            // A value of 259 holds both halves and gives bank 259. For 256 the low half is 0: if
            // controller 32 set 5 before and no note came since, the 5 is kept and the bank is
            // 261, but after a note it is 256.
            int high = value >> 7;
            if (value & 0x7f)
                bank = high * 128 + (value & 0x7f);
            else
                bank = noteSince ? high * 128 : high * 128 + (bank & 0x7f);
            return true;
        }
        if (cc->GetController() == 32) {
            // Replaces the low seven bits only: bank 256 and value 5 give 261.
            bank = (bank & ~0x7f) | (cc->GetValue() & 0x7f);
            return true;
        }
    } else if (p->IsExactly(RUNTIME_CLASS(CEventProgramChange))) {
        program = static_cast<CEventProgramChange*>(p)->GetProgram();
        return true;
    } else if (p->IsNoteOn()) {
        // Notes are only remembered, not taken: the answer stays false, so the caller does not
        // delete them.
        noteSince = true;
    }
    return false;
}

}  // namespace

CEventInstrumentSoundChange* CEventStream::ConvertBankAndProgramToSoundChanges(CUndoManager* undo) {
    SSoundConversion c;
    CEventInstrumentSoundChange* first = nullptr;
    for (CMidiEvent* p = m_pHead; p;) {
        CMidiEvent* next = p->m_pNext;
        if (c.Take(p)) {
            // Bank and program events in a row make one sound change. Bank 256 and then program 5
            // first make one with program 0, which is then set to 256 and 5. After a note, program
            // 9 makes a second one, still with bank 256.
            if (!c.noteSince && c.last) {
                c.last->SetBankProgram(undo, c.bank, c.program);
            } else {
                c.last = new CEventInstrumentSoundChange(undo, this, p->m_tick, 0, c.bank, c.program, nullptr, p);
                if (!first) first = c.last;
            }
            // Only now, since the new sound change was made with p as an argument.
            p->Delete(undo);
            c.noteSince = false;
        }
        p = next;
    }
    return first;
}

void CEventStream::DeleteUnpairedNotesAndConvertSounds(CUndoManager* undo, std::vector<SMadeSoundChange>& made,
                                                       std::int32_t lastTick) {
    // Joins two jobs in one walk up to lastTick: the sound conversion above and the removal of
    // unpaired notes. Notes are handled before Take is asked, so noteSince has to be set here.
    SSoundConversion c;
    bool noteSeen = false;
    for (CMidiEvent* p = m_pHead; p && p->m_tick <= lastTick;) {
        CMidiEvent* next = p->m_pNext;
        // The walk goes over millions of events: the next one is on its way while this one is looked at.
        __builtin_prefetch(next);
        // Deleting an unpaired note touches no other event, so it may go at once.
        // Notes, nearly all of the events, are told apart with one or two calls.
        if (p->IsNoteOn()) {
            // An unpaired note-on goes without setting noteSince, so it does not split the bank
            // and program events around it into two sound changes.
            if (!static_cast<CEventNoteOn*>(p)->GetNoteOff()) {
                p->Delete(undo);
            } else {
                c.noteSince = true;
                noteSeen = true;
            }
        } else if (p->IsNoteOff()) {
            if (!static_cast<CEventNoteOff*>(p)->GetNoteOn()) p->Delete(undo);
        } else if (c.Take(p)) {
            if (!c.noteSince && c.last) {
                c.last->SetBankProgram(undo, c.bank, c.program);
            } else {
                c.last = new CEventInstrumentSoundChange(undo, this, p->m_tick, 0, c.bank, c.program, nullptr, p);
                // noteSeen tells the caller whether a paired note stood anywhere before this sound
                // change.
                made.push_back({c.last, noteSeen});
            }
            p->Delete(undo);
            c.noteSince = false;
        }
        p = next;
    }
}

// ---------------------------------------------------------------------------
// small deletions and moves

void CEventStream::DeleteLyrics(CUndoManager* undo) {
    for (CMidiEvent* p = m_pHead; p;) {
        CMidiEvent* next = p->m_pNext;
        if (p->IsLyric()) p->Delete(undo);
        p = next;
    }
}

// Sets the range and starting point that firstAtOrAfter, Insert, DeleteRange and
// DeleteUnpairedNotes use from now on. An anchor that is in another stream or not before `from` is
// dropped, and walks start at the ends. The anchor is a plain pointer that Remove does not reset,
// so the event must stay in the stream while the window is in use.
void CEventStream::SetWalkWindow(std::int32_t from, std::int32_t to, CMidiEvent* anchor) {
    m_bWalkWindow = true;
    m_pWalkAnchor = anchor && anchor->m_pStream == this && anchor->m_tick < from ? anchor : nullptr;
    m_walkFrom = from;
    m_walkTo = to;
}

void CEventStream::DeleteUnpairedNotes(CUndoManager* undo) {
    std::vector<CMidiEvent*> doomed;
    // With a walk window only notes inside it are examined; unpaired ones outside stay.
    CMidiEvent* first = m_bWalkWindow ? firstAtOrAfter(m_walkFrom) : m_pHead;
    for (CMidiEvent* p = first; p && (!m_bWalkWindow || p->m_tick <= m_walkTo); p = p->m_pNext) {
        if (p->IsNoteOn()) {
            if (!static_cast<CEventNoteOn*>(p)->GetNoteOff()) doomed.push_back(p);
        } else if (p->IsNoteOff() && !static_cast<CEventNoteOff*>(p)->GetNoteOn())
            doomed.push_back(p);
    }
    for (CMidiEvent* p : doomed) p->Delete(undo);
}

void CEventStream::DeleteNonNoteEventsInRange(CUndoManager* undo, std::int32_t from, std::int32_t to) {
    if (!m_pHead) return;
    // A `to` of 0 means the end of the stream, so a range of tick 0 alone cannot be asked for.
    if (to == 0) to = m_pTail->m_tick;
    std::vector<CMidiEvent*> doomed;
    for (CMidiEvent* p = m_pHead; p && p->m_tick <= to; p = p->m_pNext)
        if (p->m_tick >= from && !p->IsNoteOn() && !p->IsNoteOff() && !IsContinuous(p)) doomed.push_back(p);
    for (CMidiEvent* p : doomed) p->Delete(undo);
}

void CEventStream::DeleteEventsOfKindInRange(CUndoManager* undo, const CRuntimeClass* cls, int key, std::int32_t from,
                                             std::int32_t to) {
    if (!m_pHead) return;
    if (to == 0) to = m_pTail->m_tick;
    std::vector<CMidiEvent*> doomed;
    for (CMidiEvent* p = m_pHead; p && p->m_tick <= to; p = p->m_pNext) {
        if (p->m_tick < from) continue;
        // Without a class, events of any continuous kind match. With one, the class must match
        // exactly, so CEventControlChange does not take in CEventRPNorNRPN.
        if (cls ? !p->IsExactly(cls) : !IsContinuous(p)) continue;
        // Key 0 means any key, so controller 0 cannot be singled out here.
        if (key != 0 && KeyOf(p) != key) continue;
        doomed.push_back(p);
    }
    for (CMidiEvent* p : doomed) p->Delete(undo);
}

void CEventStream::DeleteRepeatedValues(CUndoManager* undo, const CRuntimeClass* cls, int key) {
    const SContinuousKind kind{cls, key};
    bool havePrevious = false;
    int previous = 0;
    for (CMidiEvent* p = m_pHead; p;) {
        CMidiEvent* next = p->m_pNext;
        if (p->MatchesContinuousKind(kind)) {
            // Keeps the first event of each run of equal values: 64, 64, 70, 70, 64 becomes 64,
            // 70, 64. Only events of the same kind are compared; others in between do not matter.
            int value = static_cast<CEventContinuous*>(p)->GetValue();
            if (havePrevious && value == previous)
                p->Delete(undo);
            else
                previous = value;
            havePrevious = true;
        }
        p = next;
    }
}

void CEventStream::MoveStateEventsAtTickToStart(CUndoManager* undo, std::int32_t tick) {
    std::vector<CMidiEvent*> moving;
    for (CMidiEvent* p = m_pHead; p && p->m_tick <= tick; p = p->m_pNext)
        if (p->m_tick == tick && p->IsStateEvent()) moving.push_back(p);
    // The head is read anew for each event, because the move before may have put another event
    // there.
    for (CMidiEvent* p : moving) p->MoveToTimeWithHint(undo, 0, m_pHead);
}

void CEventStream::MoveInitialStateEventsTo(CUndoManager* undo, std::int32_t tick) {
    // Gathered first: a moved event could otherwise lead the walk on from its new place.
    std::vector<CMidiEvent*> moving;
    for (CMidiEvent* p = m_pHead; p && p->m_tick <= 0; p = p->m_pNext)
        if (p->IsStateEvent()) moving.push_back(p);
    for (CMidiEvent* p : moving) p->SetTime(undo, tick, true);
}

void CEventStream::RemoveStackedPassThrough(CUndoManager* undo) {
    std::vector<CMidiEvent*> doomed;
    const CMidiEvent* previous = nullptr;
    for (CMidiEvent* p = m_pHead; p; p = p->m_pNext) {
        if (!p->IsKindOf(RUNTIME_CLASS(CEventPassThrough))) continue;
        // Compared with the last one kept, so of three at the same tick the first stays and the
        // other two go.
        if (previous && previous->m_tick == p->m_tick)
            doomed.push_back(p);
        else
            previous = p;
    }
    for (CMidiEvent* p : doomed) p->Delete(undo);
}

// ---------------------------------------------------------------------------
// undo

CUndoSnapshot* CEventStream::CreateSnapshot() { return new CEventStreamUndoSnapshot; }

// One field list serves both directions, with `save` choosing which way the values go. The cast
// relies on the snapshot having come from this class's CreateSnapshot.
void CEventStream::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEventStreamUndoSnapshot&>(*snapshot));
}

}  // namespace KE
