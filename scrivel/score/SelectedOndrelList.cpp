/*
 * Keeps the score's selection as a linked list of handles, each with its own selected flag, and
 * turns it from one kind of object into another. Deselecting switches the flag off but leaves the
 * entry in the list, so walks skip such entries and later conversions can find them again. Changes
 * to the flag go through one routine that updates the highlight and calls the engine's selection
 * hook. The conversions and tuplet commands resolve handles to drawn objects and ask the
 * registered services about them. Without services the conversions do nothing and report false.
 */
#include "scrivel/score/SelectedOndrelList.h"

#include <algorithm>
#include <memory>

#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScoreServices.h"

namespace KE {

// Owns its handle, which is deleted with the node. Whether the entry is selected is kept in the
// handle, not here.
struct CSelectedOndrelList::Node {
    Node* next = nullptr;
    Node* prev = nullptr;
    COndrelPtr* ptr = nullptr;
};

namespace {

enum : LONG { kNotifyDeselected = 0, kNotifySelected = 1 };

// Longest tie chain followed; a longer one means the chain loops.
constexpr int kMaxTieChain = 100000;

CScoreServices* Services() { return CScoreServices::Get(); }

// Matches the exact class, while the tests below also take derived classes. Each of these tests is
// false for a null object and when no services are registered, so a true result also means that
// Services() can be used.
bool IsNoteHead(const COndrel* o) {
    CScoreServices* s = Services();
    return o && s && o->IsExactly(s->NoteHeadClass());
}
bool IsRest(const COndrel* o) {
    CScoreServices* s = Services();
    return o && s && o->IsKindOf(s->RestClass());
}
// A chord that is not a rest.
bool IsChord(const COndrel* o) {
    // The rest class is ruled out separately, so that a rest class derived from the chord class is
    // not taken for a chord.
    CScoreServices* s = Services();
    return o && s && o->IsKindOf(s->ChordClass()) && !o->IsKindOf(s->RestClass());
}
bool IsTie(const COndrel* o) {
    CScoreServices* s = Services();
    return o && s && o->IsKindOf(s->TieClass());
}
bool IsBeam(const COndrel* o) {
    CScoreServices* s = Services();
    return o && s && o->IsKindOf(s->BeamClass());
}
bool IsArticulation(const COndrel* o) {
    CScoreServices* s = Services();
    return o && s && o->IsKindOf(s->ArticulationClass());
}

// The object itself when it is a chord; its chord when it is a note head;
// itself when it is a rest and rests are allowed; null otherwise.
COndrel* ChordOf(COndrel* o, bool allowRest) {
    if (!o) return nullptr;
    if (IsRest(o)) return allowRest ? o : nullptr;
    if (IsChord(o)) return o;
    if (IsNoteHead(o)) return Services()->GetChordOfNoteHead(o);
    return nullptr;
}

// Collects the heads first, so that callers can change the selection while they go through them. A
// null chord gives an empty list, and the cap ends a chain of heads that loops.
std::vector<COndrel*> NoteHeadsOf(COndrel* chord) {
    std::vector<COndrel*> heads;
    CScoreServices* s = Services();
    if (!chord || !s) return heads;
    for (COndrel* h = s->GetFirstNoteHead(chord); h && heads.size() < static_cast<size_t>(kMaxTieChain);
         h = s->GetNextNoteHead(h))
        heads.push_back(h);
    return heads;
}

// Steps back from tie to tie until no earlier head exists; an untied head is returned itself. It
// uses the services without a test, so they must be registered.
COndrel* FirstOfTieChain(COndrel* head) {
    CScoreServices* s = Services();
    COndrel* first = head;
    for (int i = 0; i < kMaxTieChain; ++i) {
        COndrel* previous = s->GetPreviousTiedNoteHead(first);
        if (!previous) break;
        first = previous;
    }
    return first;
}

bool IsTiedContinuation(COndrel* head) { return Services()->GetPreviousTiedNoteHead(head) != nullptr; }

// A handle made only to find the object's entries; null when the object has
// no handle class or cannot make one.
std::unique_ptr<COndrelPtr> LookupHandleOf(COndrel* object) {
    if (!object) return nullptr;
    try {
        return std::unique_ptr<COndrelPtr>(object->CreatePtr());
    } catch (const COndrelException&) {
        return nullptr;
    }
}

// Marked as not returning, which lets ConvertToTupletOrFail end in a call to it without a return
// value.
[[noreturn]] void Fail(LONG code, const char* message) { RaiseEngineError(code, message, ""); }

}  // namespace

// The accepted classes are read once, here, so services registered later add none. SelectPtr and
// SelectObject do not look at them; a caller that cares asks IsClassAccepted.
CSelectedOndrelList::CSelectedOndrelList(CScore* score) : m_score(score) {
    if (CScoreServices* s = Services()) s->GetSelectableClasses(m_accepted);
}

// Frees the entries without clearing highlights or calling the hook, unlike RemoveAll.
CSelectedOndrelList::~CSelectedOndrelList() {
    for (Node* n = m_head; n;) {
        Node* next = n->next;
        delete n->ptr;
        delete n;
        n = next;
    }
}

// Compares class pointers, so a class derived from an accepted one is not accepted through it.
bool CSelectedOndrelList::IsClassAccepted(const CRuntimeClass* cls) const {
    return std::find(m_accepted.begin(), m_accepted.end(), cls) != m_accepted.end();
}

// ---- entries ----

CSelectedOndrelList::Node* CSelectedOndrelList::AddEntry(COndrelPtr* ptr, bool atFront) {
    // Takes over the handle. It does not look for an equal entry, so callers search with FindNode
    // first to keep the list free of duplicates. The selected flag is left to ReselectEntry.
    Node* n = new Node;
    n->ptr = ptr;
    if (atFront) {
        n->next = m_head;
        if (m_head) m_head->prev = n;
        m_head = n;
        if (!m_tail) m_tail = n;
    } else {
        n->prev = m_tail;
        if (m_tail) m_tail->next = n;
        m_tail = n;
        if (!m_head) m_head = n;
    }
    ++m_count;
    return n;
}

// Unlinks and frees the entry but leaves highlight, hook and change counter alone; callers that
// want those handle them beforehand. Loops must read the next node before calling this.
void CSelectedOndrelList::RemoveNode(Node* n) {
    if (n->prev)
        n->prev->next = n->next;
    else
        m_head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        m_tail = n->prev;
    delete n->ptr;
    delete n;
    --m_count;
}

CSelectedOndrelList::Node* CSelectedOndrelList::FindNode(const COndrelPtr* ptr) const {
    if (!ptr) return nullptr;
    // Handles are compared with IsEqual, so two separate handles can name the same entry. The
    // first match from the head wins.
    for (Node* n = m_head; n; n = n->next)
        if (n->ptr->IsEqual(*ptr)) return n;
    return nullptr;
}

void CSelectedOndrelList::SetEntrySelected(Node* n, bool selected, bool notify) {
    // The flag must be set before UpdateHighlight, which reads it to choose between setting and
    // clearing.
    n->ptr->m_selected = selected ? 1 : 0;
    UpdateHighlight(n->ptr);
    if (notify)
        if (COndrel* o = n->ptr->Resolve(true))
            CallEngineSelectionHook(selected ? kNotifySelected : kNotifyDeselected, o);
}

// Leaves the node in the list, so a running walk stays valid and SwapChordsAndBeams can find the
// entry again later.
void CSelectedOndrelList::Unselect(Node* n) {
    SetEntrySelected(n, false, true);
    ++m_changeCounter;
}

// Serves new entries and existing ones alike. An entry that was already selected gets the hook and
// a step of the counter again.
void CSelectedOndrelList::ReselectEntry(Node* n, LONG partIndex) {
    n->ptr->m_partIndex = partIndex;
    SetEntrySelected(n, true, true);
    ++m_changeCounter;
}

// ---- changing the selection ----

void CSelectedOndrelList::SelectPtr(COndrelPtr* ptr, LONG partIndex, bool atFront) {
    if (!ptr) return;
    Node* n = FindNode(ptr);
    // The list stores a clone, so the caller keeps its own handle. An entry found again stays
    // where it is: atFront matters just for new ones.
    if (!n) n = AddEntry(ptr->Clone(), atFront);
    ReselectEntry(n, partIndex);
}

void CSelectedOndrelList::SelectObject(COndrel* object, LONG partIndex, bool atFront) {
    if (!object) return;
    // Unlike LookupHandleOf, this lets an exception from CreatePtr through to the caller.
    COndrelPtr* own = object->CreatePtr();
    if (!own) {
        // Objects without a handle class cannot be kept; only the notice is made.
        CallEngineSelectionHook(kNotifySelected, object);
        ++m_changeCounter;
        return;
    }
    Node* n = FindNode(own);
    // The new handle is either freed here or given to the list, so it has one owner on both paths.
    if (n)
        delete own;
    else
        n = AddEntry(own, atFront);
    ReselectEntry(n, partIndex);
}

void CSelectedOndrelList::DeselectPtr(COndrelPtr* ptr) {
    if (!ptr) return;
    // Goes on after the first match, so that any further equal entries are deselected too. The
    // counter steps once per call, also when nothing matched.
    for (Node* n = m_head; n; n = n->next)
        if (n->ptr->IsEqual(*ptr)) SetEntrySelected(n, false, true);
    ++m_changeCounter;
}

void CSelectedOndrelList::DeselectObject(COndrel* object) {
    if (auto handle = LookupHandleOf(object)) DeselectPtr(handle.get());
}

// Takes matching entries out without touching the highlight, the hook or the counter, which is
// where it differs from DeselectPtr.
void CSelectedOndrelList::RemovePtr(COndrelPtr* ptr) {
    if (!ptr) return;
    for (Node* n = m_head; n;) {
        Node* next = n->next;
        if (n->ptr->IsEqual(*ptr)) RemoveNode(n);
        n = next;
    }
}

void CSelectedOndrelList::RemoveObject(COndrel* object) {
    if (auto handle = LookupHandleOf(object)) RemovePtr(handle.get());
}

void CSelectedOndrelList::RemoveAll(bool keepResolved) {
    // With keepResolved false, the handles forget their objects first and must find them again
    // before the highlights are cleared.
    if (!keepResolved) ForgetResolvedObjects();
    while (m_head) {
        // Deselects before removing, because the highlight and the hook need the handle that
        // RemoveNode deletes.
        SetEntrySelected(m_head, false, true);
        RemoveNode(m_head);
    }
    // The mark belongs to the selection that was swapped to beams, and that selection is gone.
    m_beamsExpanded = 0;
    ++m_changeCounter;
}

void CSelectedOndrelList::RemoveAllExceptClasses(bool keepResolved, const std::vector<const CRuntimeClass*>& classes) {
    if (!keepResolved) ForgetResolvedObjects();
    for (Node* n = m_head; n;) {
        Node* next = n->next;
        // Matches the handle's target class exactly. Entries that are kept keep their flag as
        // well, whether selected or not.
        if (std::find(classes.begin(), classes.end(), n->ptr->GetTargetClass()) == classes.end()) {
            SetEntrySelected(n, false, true);
            RemoveNode(n);
        }
        n = next;
    }
    m_beamsExpanded = 0;
    ++m_changeCounter;
}

// Keeps note heads whose chord is of kind 3 or 4, or has a played length of at most 80: a length
// of 80 stays, 81 goes. Entries that are not note heads go too, chords included, as do those that
// no longer resolve.
void CSelectedOndrelList::KeepGraceAndShortNotes() {
    ForgetResolvedObjects();
    CScoreServices* s = Services();
    for (Node* n = m_head; n;) {
        Node* next = n->next;
        COndrel* o = n->ptr->Resolve(false);
        bool keep = false;
        if (s && IsNoteHead(o)) {
            if (COndrel* chord = s->GetChordOfNoteHead(o)) {
                LONG kind = s->GetChordKind(chord);
                keep = kind == 3 || kind == 4 || s->GetPlayedLength(chord) <= 80;
            }
        }
        if (!keep) {
            SetEntrySelected(n, false, true);
            RemoveNode(n);
        }
        n = next;
    }
    ++m_changeCounter;
}

void CSelectedOndrelList::CopyFrom(const CSelectedOndrelList& other) {
    // Copying from itself would empty the list before anything could be read.
    if (&other == this) return;
    RemoveAll(false);
    for (Node* n = other.m_head; n; n = n->next) SelectPtr(n->ptr, 0, false);
}

void CSelectedOndrelList::ForgetResolvedObjects() {
    for (Node* n = m_head; n; n = n->next) n->ptr->ForgetResolvedObject();
}

// Works in two passes because tied notes can share highlights. If head A is selected and its tied
// partner B is not, the first pass clears B and the second lights A's whole chain, B included. In
// a single pass, an entry for B placed after A would switch B off again.
void CSelectedOndrelList::ReapplyHighlights(bool dropStale) {
    for (Node* n = m_head; n;) {
        Node* next = n->next;
        COndrel* o = n->ptr->Resolve(false);
        if (!o) {
            // Without dropStale the unresolved entry stays in the list, so that it can still
            // resolve at a later time.
            if (dropStale) RemoveNode(n);
        } else if (!n->ptr->m_selected && (IsNoteHead(o) || IsChord(o))) {
            o->SetFlags(kOndrelSelected, kFlagsClear);
        }
        n = next;
    }
    for (Node* n = m_head; n; n = n->next) {
        COndrel* o = n->ptr->Resolve(true);
        if (!o) continue;
        // An unselected note or chord was cleared above on its own: its tied
        // notes may belong to another, selected entry.
        if (!n->ptr->m_selected && (IsNoteHead(o) || IsChord(o))) continue;
        UpdateHighlight(n->ptr);
    }
}

// Goes back to the start of the chain and then forward, so any head of a chain lights or clears
// the whole of it. The guard ends a chain that loops.
void CSelectedOndrelList::HighlightNoteHeadChain(COndrel* head, bool on) {
    CScoreServices* s = Services();
    int mode = on ? kFlagsSet : kFlagsClear;
    int guard = 0;
    for (COndrel* h = FirstOfTieChain(head); h && guard < kMaxTieChain; h = s->GetNextTiedNoteHead(h), ++guard)
        h->SetFlags(kOndrelSelected, mode);
}

void CSelectedOndrelList::UpdateHighlight(COndrelPtr* entry) {
    COndrel* o = entry->Resolve(false);
    if (!o) return;
    bool on = entry->m_selected != 0;
    // Tie handling needs both the setting and the services. Otherwise note heads and chords are
    // highlighted like other objects, through Highlight alone.
    if (m_tieAware && Services()) {
        if (IsNoteHead(o)) {
            HighlightNoteHeadChain(o, on);
            return;
        }
        if (IsChord(o)) {
            // The chord gets the flag itself, and each of its heads passes it along its own tie
            // chain, which may reach into other chords.
            o->SetFlags(kOndrelSelected, on ? kFlagsSet : kFlagsClear);
            for (COndrel* h : NoteHeadsOf(o)) HighlightNoteHeadChain(h, on);
            return;
        }
    }
    o->Highlight(kOndrelSelected, on ? kFlagsSet : kFlagsClear, 1, nullptr, nullptr, false);
}

// ---- queries ----

COndrel* CSelectedOndrelList::NextSelectedFrom(Node* n, POSITION& position, LONG* partIndex) const {
    // Skips deselected entries and those that no longer resolve. The position names the node after
    // the one returned, so the returned entry may be removed during a walk but the following one
    // may not. At the end it is null, and a further call gives null again.
    for (; n; n = n->next) {
        if (!n->ptr->m_selected) continue;
        if (COndrel* o = n->ptr->Resolve(false)) {
            position = ToPos(n->next);
            if (partIndex) *partIndex = n->ptr->m_partIndex;
            return o;
        }
    }
    position = nullptr;
    return nullptr;
}

// Follows the same skipping rules, but returns the list's own handle, which the caller must not
// delete.
COndrelPtr* CSelectedOndrelList::GetFirstPtr(POSITION& position) const {
    position = ToPos(m_head);
    return GetNextPtr(position);
}

COndrelPtr* CSelectedOndrelList::GetNextPtr(POSITION& position) const {
    for (Node* n = ToNode(position); n; n = n->next) {
        if (n->ptr->m_selected && n->ptr->Resolve(false)) {
            position = ToPos(n->next);
            return n->ptr;
        }
    }
    position = nullptr;
    return nullptr;
}

COndrel* CSelectedOndrelList::GetFirstSelected(POSITION& position, LONG* partIndex) const {
    return NextSelectedFrom(m_head, position, partIndex);
}

COndrel* CSelectedOndrelList::GetNextSelected(POSITION& position, LONG* partIndex) const {
    return NextSelectedFrom(ToNode(position), position, partIndex);
}

COndrel* CSelectedOndrelList::GetFirstSelectedOfClass(POSITION& position, const CRuntimeClass* cls) const {
    position = ToPos(m_head);
    return GetNextSelectedOfClass(position, cls);
}

COndrel* CSelectedOndrelList::GetNextSelectedOfClass(POSITION& position, const CRuntimeClass* cls) const {
    // Derived classes count here, whereas HasSelectedOfClass asks for the exact class.
    for (COndrel* o = GetNextSelected(position); o; o = GetNextSelected(position))
        if (o->IsKindOf(cls)) return o;
    return nullptr;
}

// Finds deselected entries as well; IsSelected adds the test of the flag.
COndrelPtr* CSelectedOndrelList::FindEntry(const COndrelPtr* ptr) const {
    Node* n = FindNode(ptr);
    return n ? n->ptr : nullptr;
}

COndrelPtr* CSelectedOndrelList::FindPtrForObject(COndrel* object) const {
    auto handle = LookupHandleOf(object);
    return handle ? FindEntry(handle.get()) : nullptr;
}

bool CSelectedOndrelList::IsSelected(COndrel* object) const {
    COndrelPtr* entry = FindPtrForObject(object);
    return entry && entry->m_selected;
}

// Counts flags without resolving, so it can be higher than the number of objects
// GetSelectedObjects returns.
LONG CSelectedOndrelList::GetSelectedCount() const {
    LONG count = 0;
    for (Node* n = m_head; n; n = n->next)
        if (n->ptr->m_selected) ++count;
    return count;
}

// A snapshot, which lets the caller select and deselect while going through it.
std::vector<COndrel*> CSelectedOndrelList::GetSelectedObjects() const {
    std::vector<COndrel*> selected;
    POSITION pos = nullptr;
    for (COndrel* o = GetFirstSelected(pos); o; o = GetNextSelected(pos)) selected.push_back(o);
    return selected;
}

bool CSelectedOndrelList::HasSelectedOfClass(const CRuntimeClass* cls) const {
    POSITION pos = nullptr;
    for (COndrel* o = GetFirstSelected(pos); o; o = GetNextSelected(pos))
        if (o->IsExactly(cls)) return true;
    return false;
}

bool CSelectedOndrelList::HasNotes() const {
    CScoreServices* s = Services();
    if (!s) return false;
    POSITION pos = nullptr;
    for (COndrel* o = GetFirstSelected(pos); o; o = GetNextSelected(pos)) {
        if (IsNoteHead(o)) return true;
        // A chord counts as soon as it has one note head.
        if (IsChord(o) && s->GetFirstNoteHead(o)) return true;
    }
    return false;
}

CTrack* CSelectedOndrelList::GetFirstTrack() const {
    POSITION pos = nullptr;
    for (COndrel* o = GetFirstSelected(pos); o; o = GetNextSelected(pos))
        if (CTrack* track = o->GetTrack()) return track;
    return nullptr;
}

bool CSelectedOndrelList::GetSelectedSpanOfClass(const CRuntimeClass* cls, CTrack*& track, CLocation& start,
                                                 CLocation& end) const {
    POSITION pos = nullptr;
    COndrel* first = GetFirstSelectedOfClass(pos, cls);
    if (!first) return false;
    // The first object fixes the track, and matching objects in other tracks are passed over. The
    // span runs between own locations, so end is where the latest object stands, not where it
    // stops sounding: objects in measures 3, 5 and 2 give a span from 2 to 5.
    track = first->GetTrack();
    if (!track || !first->GetOwnLocation(start)) return false;
    end = start;
    for (COndrel* o = GetNextSelectedOfClass(pos, cls); o; o = GetNextSelectedOfClass(pos, cls)) {
        CLocation location;
        if (o->GetTrack() != track || !o->GetOwnLocation(location)) continue;
        if (location < start) start = location;
        if (location > end) end = location;
    }
    return true;
}

void CSelectedOndrelList::GetTrackRanges(std::vector<CSelectedTrackRange>& ranges, bool tupletAware) const {
    CScoreServices* s = Services();
    if (!s) return;
    // Tracks already in ranges when the call is made count as done and get no second entry.
    auto done = [&ranges](CTrack* t) {
        return std::any_of(ranges.begin(), ranges.end(), [t](const CSelectedTrackRange& r) { return r.track == t; });
    };
    // Each round picks the first selected object whose track has no range yet, then goes through
    // the whole selection again for that track. It ends when no such track is left.
    for (;;) {
        CTrack* track = nullptr;
        POSITION pos = nullptr;
        for (COndrel* o = GetFirstSelected(pos); o; o = GetNextSelected(pos)) {
            CTrack* t = o->GetTrack();
            if (t && !done(t)) {
                track = t;
                break;
            }
        }
        if (!track) return;

        CSelectedTrackRange range;
        range.track = track;
        bool any = false;
        // The first call sets both ends, since a fresh range has no limits worth comparing with.
        // Later calls can move an end outward but not inward.
        auto widen = [&](const CLocation& a, const CLocation& b) {
            if (!any || a < range.start) range.start = a;
            if (!any || b > range.end) range.end = b;
            any = true;
        };
        auto widenByOrnament = [&](COndrel* chord) {
            CLocation a, b;
            if (chord && s->GetOrnamentSpan(chord, a, b)) widen(a, b);
        };
        for (COndrel* o = GetFirstSelected(pos); o; o = GetNextSelected(pos)) {
            if (o->GetTrack() != track) continue;
            CLocation start;
            o->GetLocation(start);
            if (IsNoteHead(o)) {
                COndrel* chord = s->GetChordOfNoteHead(o);
                CLocation end = s->GetNoteHeadEndLocation(o);
                if (tupletAware && chord) {
                    LONG kind = s->GetChordKind(chord);
                    // For these two kinds the end is worked out from the chord's location and
                    // played length, in place of the end kept with the note head.
                    if (kind == 3 || kind == 4) {
                        CLocation at;
                        chord->GetLocation(at);
                        end = s->OffsetLocation(m_score, at, s->GetPlayedLength(chord));
                    }
                }
                widen(start, end);
                widenByOrnament(chord);
                LONG pitch = s->GetPitch(o);
                // Pitch limits come from note head entries; an entry for a whole chord widens the
                // time range but not the pitches.
                range.highestPitch = std::max(range.highestPitch, pitch);
                range.lowestPitch = std::min(range.lowestPitch, pitch);
            } else if (IsRest(o)) {
                widen(start, s->OffsetLocation(m_score, start, s->GetPlayedLength(o)));
            } else if (IsChord(o)) {
                CLocation end = start;
                if (tupletAware) {
                    end = s->OffsetLocation(m_score, start, s->GetPlayedLength(o));
                } else {
                    // The chord lasts as long as its longest head, and one without heads ends
                    // where it starts.
                    for (COndrel* h : NoteHeadsOf(o)) {
                        CLocation e = s->GetNoteHeadEndLocation(h);
                        if (e > end) end = e;
                    }
                }
                widen(start, end);
                widenByOrnament(o);
            } else if (!ranges.empty()) {
                KE_INTERNAL_ERROR();
            }
        }
        // A track without a span gets no entry, so it would be picked again in every following
        // round. Returning here keeps the loop from running forever.
        if (!any) return;
        range.start = s->NormaliseLocation(m_score, range.start);
        range.end = s->NormaliseLocation(m_score, range.end);
        ranges.push_back(range);
    }
}

bool CSelectedOndrelList::HasSeveralPlaces() const {
    bool have = false;
    CLocation first;
    POSITION pos = nullptr;
    for (COndrel* o = GetFirstSelected(pos); o; o = GetNextSelected(pos)) {
        // Looks at note heads and rests; chord entries are ignored. Two heads of one chord share a
        // location and count as one place.
        if (!IsNoteHead(o) && !IsRest(o)) continue;
        CLocation location;
        o->GetLocation(location);
        if (!have) {
            first = location;
            have = true;
        } else if (location != first) {
            return true;
        }
    }
    return false;
}

LONG CSelectedOndrelList::CountDistinctPlaces() const {
    CScoreServices* s = Services();
    std::vector<CLocation> places;
    POSITION pos = nullptr;
    for (COndrel* o = GetFirstSelected(pos); o; o = GetNextSelected(pos)) {
        // Without services both tests are false, so s is not used while null. Rests are not
        // counted: three heads of one chord and one later head make 2.
        if (!IsNoteHead(o) && !(IsChord(o) && s->GetFirstNoteHead(o))) continue;
        CLocation location;
        if (!o->GetLocation(location) || !location.m_slice.IsDefined()) continue;
        if (std::find(places.begin(), places.end(), location) == places.end()) places.push_back(location);
    }
    return static_cast<LONG>(places.size());
}

bool CSelectedOndrelList::CollectGraceNoteGroups(std::vector<CObject*>& groups) const {
    CScoreServices* s = Services();
    if (!s) return false;
    bool any = false;
    POSITION pos = nullptr;
    for (COndrel* o = GetFirstSelected(pos); o; o = GetNextSelected(pos)) {
        COndrel* chord = ChordOf(o, false);
        CObject* group = chord ? s->GetGraceNoteGroup(chord) : nullptr;
        if (!group) continue;
        // Set before the search for duplicates, so the result is true even when the group was
        // already in the list passed in.
        any = true;
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
    }
    return any;
}

// ---- conversions ----

template <class Visit>
void CSelectedOndrelList::ForEachEntryPresent(Visit visit) {
    // The tail is noted before the walk, so entries that visit appends are not visited themselves.
    Node* last = m_tail;
    for (Node* n = m_head; n;) {
        // The next node and the test for the last one are taken before visit, which may free n. A
        // visit may remove its own node but no other.
        Node* next = n->next;
        const bool wasLast = n == last;
        visit(n);
        if (wasLast) break;
        n = next;
    }
}

bool CSelectedOndrelList::SwapChordsAndNoteHeads(bool toChords) {
    CScoreServices* s = Services();
    if (!s) return false;
    bool changed = false;
    ForEachEntryPresent([&](Node* n) {
        COndrel* o = n->ptr->Resolve(false);
        if (!o) {
            RemoveNode(n);
        } else if (toChords && IsNoteHead(o)) {
            Unselect(n);
            // Several heads of one chord lead to a single chord entry, because SelectObject reuses
            // an equal one.
            if (COndrel* chord = s->GetChordOfNoteHead(o)) SelectObject(chord, 0, false);
            changed = true;
        } else if (!toChords && IsChord(o)) {
            Unselect(n);
            for (COndrel* h : NoteHeadsOf(o)) SelectObject(h, 0, false);
            changed = true;
        }
    });
    return changed;
}

// Towards beams, the beams join the selection and the chords stay selected. Back from beams,
// nothing new is added for their chords: entries the list still holds are selected again, first by
// chord and, where the chord has none, by its note heads.
bool CSelectedOndrelList::SwapChordsAndBeams(bool toBeams) {
    CScoreServices* s = Services();
    if (!s) return false;
    bool changed = false;
    ForEachEntryPresent([&](Node* n) {
        if (COndrel* o = n->ptr->Resolve(false)) {
            if (toBeams) {
                COndrel* chord = ChordOf(o, false);
                if (COndrel* beam = chord ? s->GetBeam(chord) : nullptr) {
                    SelectObject(beam, 0, false);
                    changed = true;
                }
            } else if (IsBeam(o)) {
                Unselect(n);
                changed = true;
                std::vector<COndrel*> chords;
                s->GetChordsOfBeam(o, chords);
                auto reselect = [this](COndrel* target) {
                    COndrelPtr* entry = FindPtrForObject(target);
                    // False tells the loop below that the chord itself has no entry, so it tries
                    // the heads.
                    if (!entry) return false;
                    if (m_beamsExpanded)
                        ReselectEntry(FindNode(entry), 0);
                    else
                        SelectObject(target, 0, false);
                    return true;
                };
                for (COndrel* chord : chords) {
                    if (reselect(chord)) continue;
                    for (COndrel* h : NoteHeadsOf(chord)) reselect(h);
                }
            }
        }
    });
    // Set even when no beam was found, and cleared again when the selection is removed.
    if (toBeams) m_beamsExpanded = 1;
    return changed;
}

bool CSelectedOndrelList::SwapNoteHeadsAndTies(bool toTies) {
    CScoreServices* s = Services();
    if (!s) return false;
    if (toTies) {
        // Checked before anything changes, because the walk below deselects each entry that is not
        // a tie. With no tie in sight the selection is left as it was.
        bool holdsTies = false;
        for (Node* n = m_head; n && !holdsTies; n = n->next) {
            COndrel* o = n->ptr->Resolve(false);
            if (!o) continue;
            if (IsTie(o)) {
                holdsTies = true;
            } else if (IsNoteHead(o)) {
                COndrel* chord = s->GetChordOfNoteHead(o);
                // The loop stops at the first find, so this assignment cannot turn an earlier true
                // back to false. A collapsed tie length above 0 counts as a tie as well.
                holdsTies = s->GetOutgoingTie(o) || (chord && s->GetCollapsedTieLength(chord) > 0);
            } else if (IsChord(o)) {
                for (COndrel* h : NoteHeadsOf(o))
                    if (s->GetOutgoingTie(h)) holdsTies = true;
            }
        }
        if (!holdsTies) return false;
    }
    bool changed = false;
    ForEachEntryPresent([&](Node* n) {
        COndrel* o = n->ptr->Resolve(false);
        if (!o) {
            RemoveNode(n);
        } else if (toTies && !IsTie(o)) {
            // Happens whether or not a tie follows, so heads without an outgoing tie drop out of
            // the selection.
            Unselect(n);
            changed = true;
            if (IsNoteHead(o)) {
                if (COndrel* tie = s->GetOutgoingTie(o)) SelectObject(tie, 0, false);
            } else if (IsChord(o)) {
                for (COndrel* h : NoteHeadsOf(o))
                    if (COndrel* tie = s->GetOutgoingTie(h)) SelectObject(tie, 0, false);
            }
        } else if (!toTies && IsTie(o)) {
            Unselect(n);
            changed = true;
            // Going back selects the head where the tie starts, not the one where it ends.
            if (COndrel* start = s->GetTieStart(o)) SelectObject(start, 0, false);
        }
    });
    return changed;
}

bool CSelectedOndrelList::SwapChordsAndArticulations(bool toArticulations) {
    CScoreServices* s = Services();
    if (!s) return false;
    bool changed = false;
    // Works on a snapshot, so articulations or chords selected on the way are not converted back
    // in the same call.
    for (COndrel* o : GetSelectedObjects()) {
        if (toArticulations) {
            COndrel* chord = ChordOf(o, true);
            if (!chord) continue;
            if (IsRest(chord)) {
                // A rest is deselected with nothing in its place, while a chord without an
                // articulation stays selected.
                DeselectObject(o);
                changed = true;
            } else if (COndrel* articulation = s->GetArticulation(chord)) {
                SelectObject(articulation, 0, false);
                DeselectObject(o);
                changed = true;
            }
        } else if (IsArticulation(o)) {
            DeselectObject(o);
            if (COndrel* chord = s->GetChordOfArticulation(o)) SelectObject(chord, 0, false);
            changed = true;
        }
    }
    return changed;
}

bool CSelectedOndrelList::SelectArticulationsOfChords(bool add) {
    CScoreServices* s = Services();
    if (!s) return false;
    bool changed = false;
    for (COndrel* o : GetSelectedObjects()) {
        if (add) {
            COndrel* chord = ChordOf(o, false);
            // The chord remains selected beside its articulation. With add false the articulations
            // are deselected and no chord is brought in for them.
            if (COndrel* articulation = chord ? s->GetArticulation(chord) : nullptr) {
                SelectObject(articulation, 0, false);
                changed = true;
            }
        } else if (IsArticulation(o)) {
            DeselectObject(o);
            changed = true;
        }
    }
    return changed;
}

// The order matters: articulations turn into chords and beams into chords or heads, so splitting
// chords into heads has to come last. Each call stands before the || because the other way round a
// true changed would skip it.
bool CSelectedOndrelList::ReduceToNoteHeads() {
    bool changed = SwapChordsAndArticulations(false);
    changed = SwapNoteHeadsAndTies(false) || changed;
    changed = SwapChordsAndBeams(false) || changed;
    changed = SwapChordsAndNoteHeads(false) || changed;
    return changed;
}

bool CSelectedOndrelList::MoveToNeighbourChord(bool forward, bool skipRests, CLocation& location, CTrack*& track,
                                               bool& isChord) {
    CScoreServices* s = Services();
    if (!s || !m_head || !m_score) return false;
    POSITION pos = nullptr;
    COndrel* first = GetFirstSelected(pos);
    if (!first) return false;
    // Starts from the first selected object, whatever else is selected. The outputs are written
    // once the neighbour is accepted, so a false result leaves them as they were.
    COndrel* neighbour = m_score->FindNeighbourChord(first, forward, skipRests);
    if (!neighbour) return false;
    bool rest = IsRest(neighbour);
    std::vector<COndrel*> heads;
    if (!rest) {
        for (COndrel* h : NoteHeadsOf(neighbour))
            if (!IsTiedContinuation(h)) heads.push_back(h);
        // Checked before the selection is dropped, so a refusal keeps it.
        if (NoteHeadsOf(neighbour).empty()) return false;
    }
    RemoveAll(true);
    neighbour->GetLocation(location);
    track = neighbour->GetTrack();
    if (rest) {
        SelectObject(neighbour, 0, false);
        isChord = false;
        return true;
    }
    for (COndrel* h : heads) SelectObject(h, 0, false);
    isChord = true;
    return true;
}

bool CSelectedOndrelList::MoveToNeighbourNoteInChord(bool upward, bool skipTied) {
    CScoreServices* s = Services();
    if (!s) return false;
    POSITION pos = nullptr;
    COndrel* first = GetFirstSelected(pos);
    if (!IsNoteHead(first)) return false;
    COndrel* chord = s->GetChordOfNoteHead(first);
    COndrel* cell = chord ? s->GetCellOfChord(chord) : nullptr;
    if (!cell) return false;
    COndrel *single = nullptr, *upper = nullptr, *lower = nullptr;
    s->GetVoiceChords(cell, single, upper, lower, false);
    std::vector<COndrel*> heads;
    // Heads of a null chord come back as an empty list, so a missing upper or lower voice needs no
    // test.
    auto take = [&](COndrel* c) {
        for (COndrel* h : NoteHeadsOf(c))
            if (!skipTied || !IsTiedContinuation(h)) heads.push_back(h);
    };
    // A single voice is used alone. Otherwise the upper voice's heads come first and the lower's
    // after them, so a step can cross from one voice to the other.
    if (single) {
        take(single);
    } else {
        take(upper);
        take(lower);
    }
    auto at = std::find(heads.begin(), heads.end(), first);
    // Checked before the selection is dropped, so a refusal keeps it.
    if (at == heads.end()) return false;
    size_t i = static_cast<size_t>(at - heads.begin());
    COndrel* target = first;
    // A lower index counts as upward. In a list of three, the second head moves to the first or
    // the third; at either end the target stays the same head, and the call still succeeds with
    // just that head selected.
    if (upward && i > 0) target = heads[i - 1];
    if (!upward && i + 1 < heads.size()) target = heads[i + 1];
    RemoveAll(true);
    SelectObject(target, 0, false);
    return true;
}

// ---- tuplets ----

bool CSelectedOndrelList::ConvertToNonTuplet(CUndoManager* manager, bool played) {
    CScoreServices* s = Services();
    if (!s) return false;
    try {
        for (COndrel* o : GetSelectedObjects()) {
            CLocation location;
            // The zone is looked up where the note's tie chain begins, but with the track and
            // voice of the selected head.
            COndrel* at = IsNoteHead(o) ? FirstOfTieChain(o) : o;
            if (!at->GetLocation(location)) continue;
            LONG voice = s->GetVoice(o);
            CObject* zone = s->FindZoneAt(o->GetTrack(), location.m_measure, voice, location.m_slice);
            // A tuplet number of 0 or no zone means there is nothing to convert; such objects are
            // passed over, and the call still returns true.
            if (zone && s->GetZoneTupletNumber(zone) > 0) s->ConvertZoneToNonTuplet(zone, manager, played);
        }
        // Reached when no conversion raised an exception, so after a failure the selection is
        // still there.
        RemoveAll(false);
        return true;
    } catch (const COndrelException&) {
        return false;
    }
}

// Turns a refusal into false and drops its code and message. ConvertToTupletOrFail lets them
// through.
bool CSelectedOndrelList::ConvertToTuplet(CUndoManager* manager, LONG tupletNumber, bool played) {
    try {
        return ConvertToTupletOrFail(manager, tupletNumber, played);
    } catch (const COndrelException&) {
        return false;
    }
}

// Checks that the selection fits one tuplet, finds its span, and widens that over neighbouring
// rests until a tuplet can start there. It returns true or raises an exception; it does not return
// false.
bool CSelectedOndrelList::ConvertToTupletOrFail(CUndoManager* manager, LONG tupletNumber, bool played) {
    static const char* const kTracks = "Cannot create tuplet for notes and rests in different tracks.";
    static const char* const kMeasures = "Cannot create tuplet for notes and rests in different measures.";
    static const char* const kVoices = "Cannot create tuplet for notes and rests in different voices.";
    static const char* const kBarline = "Cannot create tuplet that crosses barline.";
    static const char* const kNoGrouping = "Selected notes cannot be grouped into tuplet.";
    static const char* const kMixture = "Cannot convert mixture of tuplets and non-tuplets into new tuplet.";

    CScoreServices* s = Services();
    if (!s) KE_INTERNAL_ERROR();

    struct Item {
        COndrel* object;
        bool noteHead;
        CLocation location;
        LONG voice;
    };
    std::vector<Item> items;
    POSITION pos = nullptr;
    for (COndrel* o = GetFirstSelected(pos); o; o = GetNextSelected(pos)) {
        bool head = IsNoteHead(o);
        // Other selected kinds, such as beams or ties, are left aside and do not block the tuplet.
        if (!head && !IsRest(o) && !IsChord(o)) continue;
        Item item{o, head, CLocation(), s->GetVoice(o)};
        (head ? FirstOfTieChain(o) : o)->GetLocation(item.location);
        items.push_back(item);
    }
    if (items.empty()) Fail(1306, kNoGrouping);

    // 1. One track, one track measure, one voice, and for rests and chords one zone.
    const Item& first = items.front();
    CTrack* track = first.object->GetTrack();
    LONG measure = first.location.m_measure;
    LONG voice = first.voice;
    CMeterDef meter;
    s->GetTrackMeasureMeter(track, measure, meter);
    // The first item's zone is what the other rests and chords must share. Its bounds also limit
    // the widening later on.
    CObject* zone = s->FindZoneAt(track, measure, voice, first.location.m_slice);
    CSlice selStart = first.location.m_slice;
    for (size_t i = 1; i < items.size(); ++i) {
        const Item& it = items[i];
        // The track is compared first, then measure and voice, because the zone lookup below uses
        // the first item's values for the three of them. Note heads have their own error codes,
        // and their zone is not compared.
        if (it.object->GetTrack() != track) Fail(it.noteHead ? 1300 : 1310, kTracks);
        if (it.location.m_measure != measure) Fail(it.noteHead ? 1301 : 1311, kMeasures);
        if (it.voice != voice) Fail(it.noteHead ? 1302 : 1312, kVoices);
        if (!it.noteHead && s->FindZoneAt(track, measure, voice, it.location.m_slice) != zone) Fail(1313, kMixture);
        if (it.location.m_slice < selStart) selStart = it.location.m_slice;
    }

    // 2. Ends: inside the measure, or exactly at its barline.
    const CSlice measureLength = CSlice::FromMeasureLength(meter);
    CSlice selEnd = selStart;
    for (const Item& it : items) {
        CLocation end;
        if (it.noteHead) {
            // A tied head ends where the next head of the chain begins; an untied one at the end
            // kept with its engraved note.
            COndrel* next = s->GetNextTiedNoteHead(it.object);
            if (next)
                next->GetLocation(end);
            else
                end = s->GetNoteHeadEndLocation(it.object);
        } else {
            CLocation at;
            it.object->GetLocation(at);
            end = s->OffsetLocation(m_score, at, s->GetPlayedLength(it.object));
        }
        CSlice endSlice;
        // An end on the barline is given as slice 0 of the next measure. It is replaced by the
        // full measure length so that it compares correctly with slices of this measure: for a
        // selection in measure 4, slice 0 of measure 5 becomes the end of 4, while slice 0 of
        // measure 6 is refused.
        if (end.m_slice.IsNormal() && end.m_slice.IsZero()) {
            if (end.m_measure != measure + 1) Fail(1304, kBarline);
            endSlice = measureLength;
        } else {
            if (end.m_measure != measure) Fail(1304, kBarline);
            endSlice = end.m_slice;
        }
        if (endSlice > selEnd) selEnd = endSlice;
    }

    // 3. The zone's bounds limit the widening over rests.
    CSlice zoneStart = zone ? s->GetZoneStart(zone) : CSlice::FromTicks(0);
    CSlice zoneEnd = zone ? s->GetZoneEnd(zone) : measureLength;
    COndrel* vm = s->GetVerticalMeasure(m_score, measure);
    auto restOfVoice = [&](COndrel* column) -> COndrel* {
        COndrel* cell = column ? s->FindChordCell(column, track) : nullptr;
        if (!cell) return nullptr;
        COndrel *single = nullptr, *upper = nullptr, *lower = nullptr;
        // Rests are asked for here, since they are what this looks for. A null column, an empty
        // cell or an unknown voice number gives null, which callers take as no rest to widen over.
        s->GetVoiceChords(cell, single, upper, lower, true);
        COndrel* chord = voice == 0 ? single : voice == 1 ? upper : voice == 2 ? lower : nullptr;
        return IsRest(chord) ? chord : nullptr;
    };

    CSlice spanStart = selStart;
    CSlice spanEnd = selEnd;
    // Begins at the number of items, so a single selected item starts at 1 and fails the test in
    // step 4. It must be widened over at least one rest first, while two items can succeed at
    // once.
    LONG attempts = static_cast<LONG>(items.size());
    // Read before the conversion, because RemoveAll empties the selection it looks at.
    const bool severalPlaces = HasSeveralPlaces();
    // Each widening moves over one rest of the zone; far fewer than this.
    for (int guard = 0; guard < 10000; ++guard) {
        // 4. A tuplet over the span when a note of its length may start there.
        LONG length = (spanEnd - spanStart).ToTicks();
        if (attempts > 1 && spanStart.CanStartDuration(meter, length)) {
            // The span goes over as start and end in the same measure; spanEnd may equal the
            // measure length when it reaches the barline.
            s->ConvertNotesToTuplet(track, manager, CLocation(measure, spanStart), CLocation(measure, spanEnd),
                                    tupletNumber, voice, severalPlaces, played);
            if (!severalPlaces)
                if (CObject* made = s->FindZoneAt(track, measure, voice, spanStart))
                    s->ExtendZoneNotesToPlayedEnds(made, manager, 1);
            RemoveAll(false);
            return true;
        }
        // 5. Otherwise widen over a rest of the same voice inside the zone.
        bool canStart = false, canEnd = false;
        CSlice newStart, newEnd;
        if (vm) {
            // The rest before must stand in the column directly ahead of the span and begin no
            // earlier than the zone.
            COndrel* here = s->GetVerticalSlice(vm, spanStart, false);
            COndrel* before = here ? s->GetPreviousVerticalSlice(here, false) : nullptr;
            if (restOfVoice(before)) {
                CSlice at = s->GetColumnSlice(before);
                if (at >= zoneStart) {
                    canStart = true;
                    newStart = at;
                }
            }
            COndrel* atEnd = s->GetVerticalSlice(vm, spanEnd, false);
            if (COndrel* rest = restOfVoice(atEnd)) {
                // The rest must begin where the span ends, and it is taken whole: if its played
                // length reaches past the zone, it is not used.
                CSlice restEnd = s->GetColumnSlice(atEnd).PlusTicks(s->GetPlayedLength(rest));
                if (restEnd <= zoneEnd) {
                    canEnd = true;
                    newEnd = restEnd;
                }
            }
        }
        if (canStart && canEnd) {
            // With a rest on both sides, the side that stays closer to the original selection
            // grows, and the end on a tie. For a selection of 480 to 720 ticks with rests from 240
            // and to 960, both are 240 away, so the end moves to 960. If the next rest ends at
            // 1200, that is 480 away, so the start moves to 240.
            if ((newEnd - selEnd) <= (selStart - newStart))
                spanEnd = newEnd;
            else
                spanStart = newStart;
        } else if (canEnd) {
            spanEnd = newEnd;
        } else if (canStart) {
            spanStart = newStart;
        } else {
            // No rest is left to take in and the span does not fit, so the request is refused with
            // the selection unchanged.
            Fail(1306, kNoGrouping);
        }
        // Counts the rest just taken in, which is what lets a single item pass the test in the
        // next round.
        ++attempts;
    }
    Fail(1306, kNoGrouping);
}

}  // namespace KE
