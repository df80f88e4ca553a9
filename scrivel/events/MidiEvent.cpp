/*
 * Implements what event kinds share: links in a stream ordered by tick, loading and saving,
 * event-list cells, and undo. Many virtual functions here give only a neutral answer, and Clone
 * and WriteToMidiFile raise an internal error, so kinds that reach those must override them.
 * Changes to the tick record the event with PrepareModify before touching it, and a move that
 * breaks the order takes the event out of its stream and puts it back. Creation and deletion are
 * reported to the engine's event hook.
 */
#include "scrivel/events/MidiEvent.h"

#include "scrivel/events/EventArena.h"
#include "scrivel/events/EventLocationText.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventPool.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTypeChooser.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Track.h"

#include <mutex>
#include <unordered_map>

namespace KE {

IMPLEMENT_SERIAL(CMidiEvent, CObject, VERSIONABLE_SCHEMA | 600)

static_assert(alignof(CMidiEvent) <= 8, "the event pool aligns slots to 8");
// The base's last word holds the tick and four single bytes, so that derived
// kinds start on a word and no byte of the base goes to padding.
static_assert(sizeof(CMidiEvent) == 56, "a base event is seven words");

namespace {
// Times last played, by event: few events ever get one, so a table beats a
// field in each of millions. Playback writes it from its own thread.
struct SLastPlayedTable {
    // Guards the map alone; the flag in each event is atomic and is read without it.
    std::mutex lock;
    std::unordered_map<const CMidiEvent*, std::int32_t> times;
};

SLastPlayedTable& lastPlayedTable() {
    static SLastPlayedTable* table = new SLastPlayedTable;  // outlives events freed at exit
    return *table;
}
}  // namespace

std::int32_t CMidiEvent::GetLastPlayed() const {
    // Lets events that were never played answer without taking the lock. The acquire pairs with
    // the release in SetLastPlayed.
    if (!m_hasLastPlayed.load(std::memory_order_acquire)) return 0;
    SLastPlayedTable& table = lastPlayedTable();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.times.find(this);
    return it == table.times.end() ? 0 : it->second;
}

void CMidiEvent::SetLastPlayed(std::int32_t ms) {
    SLastPlayedTable& table = lastPlayedTable();
    std::lock_guard<std::mutex> hold(table.lock);
    // The entry goes in before the flag is set, so a thread that sees the flag can find the time.
    table.times[this] = ms;
    m_hasLastPlayed.store(true, std::memory_order_release);
}

// The destructor is virtual, so size is that of the actual kind, even when deleted through a base
// pointer.
void CMidiEvent::operator delete(void* p, std::size_t size) noexcept { CEventPool::FreeObject(p, size); }

CMidiEvent::CMidiEvent() : CUndoObj(nullptr) {}

CMidiEvent::~CMidiEvent() {
    // Freed events leave the table, or it would keep growing.
    if (m_hasLastPlayed.load(std::memory_order_acquire)) {
        SLastPlayedTable& table = lastPlayedTable();
        std::lock_guard<std::mutex> hold(table.lock);
        table.times.erase(this);
    }
}

UINT CMidiEvent::PeekSchema(CArchive& ar) {
    // An MFC archive gives out the schema only once per object, so it is set again for whoever
    // reads next.
    UINT schema = ar.GetObjectSchema();
    ar.SetObjectSchema(schema);
    return schema;
}

// The neighbour links are not saved. The stream comes before the tick in both directions.
void CMidiEvent::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteObject(m_pStream);
        ar << m_tick;
    } else {
        // Read into a local first, because loading the stream may already have set m_pStream, and
        // the two must be compared.
        CEventStream* stream = ar.ReadObjectAs<CEventStream>();
        // A stream that already took this event names itself; anything else is damage.
        if (m_pStream && m_pStream != stream)
            ar.Fail(CArchiveException::badFormat, "event belongs to two event streams");
        m_pStream = stream;
        ar >> m_tick;
    }
}

// ---------------------------------------------------------------------------
// virtual operations, base answers

bool CMidiEvent::IsSameValue(const CMidiEvent*) const { return false; }

CMidiEvent* CMidiEvent::Clone(CUndoManager*, CEventStream*, std::int32_t) const { KE_INTERNAL_ERROR(); }

void CMidiEvent::InsertClone(CUndoManager* undo, CEventStream* stream, CMidiEvent* event, CMidiEvent* hint) {
    KE_CHECK(stream);
    // InsertNew reports the event itself; the path with a hint bypasses it and so has to report on
    // its own.
    if (!hint) {
        event->InsertNew(undo, stream, true);
        return;
    }
    stream->InsertFromTailNear(undo, event, hint);
    ReportEventToHook(1, event);
}

CMidiEvent* CMidiEvent::CopyInto(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset, CMidiEvent* hint,
                                 bool* replacedSelf) {
    if (replacedSelf) *replacedSelf = false;
    // Looked up before cloning, or the search could find the clone. The old event is deleted only
    // afterwards, since it may be this one, from which Clone still has to read, as when copying
    // into the same stream with offset 0. replacedSelf then warns the caller that the source is
    // gone.
    CMidiEvent* found = stream->FindOfClassAt(GetRuntimeClass(), m_tick + tickOffset, hint);
    CMidiEvent* clone = Clone(undo, stream, tickOffset);
    if (found) {
        if (found == this && replacedSelf) *replacedSelf = true;
        found->Delete(undo);
    }
    return clone;
}

void CMidiEvent::Delete(CUndoManager* undo) {
    if (m_pStream) m_pStream->Remove(undo, this);
    // The hook is told before DeleteUndoable, while the event is still whole. Callers should not
    // use the event afterwards.
    ReportEventToHook(0, this);
    DeleteUndoable(undo);
}

void CMidiEvent::SetDefaultValue(CUndoManager*) {}

std::int32_t CMidiEvent::GetTime() const { return m_tick; }

bool CMidiEvent::IsStateEvent() const { return false; }

bool CMidiEvent::IsSameStateKind(const CMidiEvent*) const { return false; }

bool CMidiEvent::IsNote() const { return false; }

bool CMidiEvent::IsStandalone() const { return true; }

std::string CMidiEvent::GetListTypeName() const { return GetRuntimeClass()->m_lpszClassName; }

bool CMidiEvent::GetColumnText(int column, SEventListCell&, std::string& text) const {
    text.clear();
    switch (column) {
    case 1: {
        const CTrack* track = GetTrack();
        if (!track) return false;
        text = track->IsConductor() ? "Conductor" : track->GetName();
        return true;
    }
    // An empty cell that still counts as answered, unlike the false given for unknown columns.
    case 2:
        return true;
    case 3:
        return FormatEventLocation(GetTrack(), m_tick, text);
    case 4:
        text = GetListTypeName();
        return true;
    default:
        return false;
    }
}

bool CMidiEvent::HasValueChoices() const { return false; }

bool CMidiEvent::GetValueChoicesText(int column, bool, std::string& text) const {
    if (column != 4) return false;
    text = GetEventTypeNames();
    return true;
}

int CMidiEvent::GetCentreValue(int, bool) const { return 0; }

bool CMidiEvent::SetColumnText(CSong*, CUndoManager* undo, int column, const SEventListCell&, const std::string& text,
                               std::string& error) {
    if (column == 3) {
        std::int32_t tick = 0;
        switch (ParseEventLocation(GetTrack(), text, tick)) {
        // Text that is not a location changes nothing and raises no error.
        case EEventLocationParse::unreadable:
            return true;
        case EEventLocationParse::pastEnd:
            error = "Cannot move event past end of song.";
            return false;
        case EEventLocationParse::ok:
            break;
        }
        if (IsNoteOn()) {
            const auto* on = static_cast<const CEventNoteOn*>(this);
            // A start equal to the end is refused too: for a note ending at 960, tick 959 is
            // accepted and 960 is not.
            if (tick >= on->GetEndTime()) {
                error = "Cannot move start of note past end of note.";
                return false;
            }
        }
        RunEdit(undo, "Move Event", [&] { SetTime(undo, tick, true); });
        return true;
    }
    if (column == 4) {
        if (text.empty()) return true;
        bool ok = true;
        RunEdit(undo, ("Change Type to " + text).c_str(), [&] {
            // The replacement is made first because it takes its stream and tick from this event.
            // If that fails, this event stays as it was and the error text is already set.
            CMidiEvent* created = ChangeEventType(undo, this, text, error);
            if (!created) {
                ok = false;
                return;
            }
            // Nothing after this may touch a member; the result is held in a local for that
            // reason.
            Delete(undo);
        });
        return ok;
    }
    return true;
}

COndrel* CMidiEvent::GetDrawnObject() const { return nullptr; }

CTrack* CMidiEvent::GetTrack() const { return m_pStream ? m_pStream->GetOwner() : nullptr; }

// Delete without the removal from the stream, so the caller must see to it that no stream still
// links the event.
void CMidiEvent::DeleteUnlinked(CUndoManager* undo) {
    ReportEventToHook(0, this);
    DeleteUndoable(undo);
}

void CMidiEvent::ReleaseEngraved(CUndoManager*) {}

bool CMidiEvent::IsChased() const { return false; }

bool CMidiEvent::IsWrittenInMeasure(int) const { return false; }

void CMidiEvent::Play(CTrack*, std::int32_t, CEventOutputQueue&, int) {}

bool CMidiEvent::IsPairedKind() const { return false; }

bool CMidiEvent::IsSkippedByRangeCopy() const { return false; }

void CMidiEvent::WriteToMidiFile(CMidiFile&, int, CTrackPlaybackState*) const { KE_INTERNAL_ERROR(); }

bool CMidiEvent::PassesFilter(const CEventListFilter&) const { return false; }

void CMidiEvent::ScaleTime(CUndoManager* undo, int divisor, int multiplier) {
    KE_CHECK(divisor != 0);
    PrepareModify(undo);
    // Multiplies in 64 bits, as tick 1000000 times 4800 would overflow 32, and truncates: 100
    // times 1 over 3 gives 33. The event is not moved in its stream, so scaling only some events
    // can break the order.
    m_tick = static_cast<std::int32_t>(std::int64_t(multiplier) * m_tick / divisor);
}

bool CMidiEvent::MatchesContinuousKind(const SContinuousKind&) const { return false; }

// ---------------------------------------------------------------------------
// time and order

CMidiEvent* CMidiEvent::SetTime(CUndoManager* undo, std::int32_t tick, bool reorder) {
    PrepareModify(undo);
    m_tick = tick;
    if (!reorder) return nullptr;
    KE_CHECK(m_pStream);
    // Equal ticks count as in order, so an event between neighbours at 480 and 960 stays put when
    // moved to 960, but is inserted anew when moved to 961.
    bool inOrder = (!m_pPrev || m_pPrev->m_tick <= tick) && (!m_pNext || m_pNext->m_tick >= tick);
    if (inOrder) return nullptr;
    // Stream and neighbour are copied before Remove takes the event out of the list.
    CEventStream* stream = m_pStream;
    CMidiEvent* hint = m_pNext;
    stream->Remove(undo, this);
    return stream->InsertNear(undo, this, hint);
}

void CMidiEvent::MoveToTime(CUndoManager* undo, std::int32_t tick) { MoveToTimeWithHint(undo, tick, m_pNext); }

// Unlike SetTime, this reinserts the event even when its place would still fit, so it may change
// position among events of the same tick.
void CMidiEvent::MoveToTimeWithHint(CUndoManager* undo, std::int32_t tick, CMidiEvent* hint) {
    KE_CHECK(m_pStream);
    PrepareModify(undo);
    // The event is about to leave the stream and cannot serve as its own landmark.
    if (hint == this) hint = m_pNext;
    CEventStream* stream = m_pStream;
    stream->Remove(undo, this);
    m_tick = tick;
    stream->InsertNear(undo, this, hint);
}

// The search starts after this event, and derived classes match as well.
CMidiEvent* CMidiEvent::FindNextOfClass(const CRuntimeClass* cls) const {
    for (CMidiEvent* p = m_pNext; p; p = p->m_pNext)
        if (p->IsKindOf(cls)) return p;
    return nullptr;
}

CMidiEvent* CMidiEvent::FindPrevOfClass(const CRuntimeClass* cls) const {
    for (CMidiEvent* p = m_pPrev; p; p = p->m_pPrev)
        if (p->IsKindOf(cls)) return p;
    return nullptr;
}

bool CMidiEvent::IsBefore(const CMidiEvent* other) const {
    if (m_tick < other->m_tick) return true;
    if (m_tick > other->m_tick) return false;
    // Ties are settled by list position, walking only events of the same tick. Both events must be
    // in one stream for this to mean anything, and an event is not before itself.
    for (const CMidiEvent* p = m_pNext; p && p->m_tick == m_tick; p = p->m_pNext)
        if (p == other) return true;
    return false;
}

// ---------------------------------------------------------------------------
// undo

CUndoSnapshot* CMidiEvent::CreateSnapshot() { return new CEventUndoSnapshot; }

void CMidiEvent::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEventUndoSnapshot&>(*snapshot));
}

// Tells the hook about events that appear or vanish through a change of undo state, which does not
// pass through Delete; states not listed here report nothing.
void CMidiEvent::OnUndoStateChanged(int state) {
    if (state == 1 || state == 5)
        ReportEventToHook(1, this);
    else if (state == 2 || state == 4 || state == 6)
        ReportEventToHook(0, this);
}

}  // namespace KE
