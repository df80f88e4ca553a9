/*
 * Links handles into their song's list for as long as both live, and caches the drawn object each
 * one resolves to. Once drawn objects are rebuilt, ForgetResolvedObjects has to run before a
 * cached Resolve, which returns the stored pointer unchecked.
 */
#include "scrivel/foundation/OndrelPtr.h"

#include "scrivel/foundation/Ondrel.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/Score.h"
#include "scrivel/foundation/ScoreSong.h"

namespace KE {

COndrelPtr::COndrelPtr(COndrel* object) : m_score(object->GetScore()) {
    m_song = m_score->GetSongOfScore();
    Register();
}

COndrelPtr::COndrelPtr(CScore* score) : m_score(score) {
    m_song = score ? score->GetSongOfScore() : nullptr;
    Register();
}

// Only score and song carry over; the copy starts unselected, with no cached object.
COndrelPtr::COndrelPtr(const COndrelPtr& other)
    : m_score(other.m_score), m_song(other.m_song) {
    Register();
}

COndrelPtr::~COndrelPtr() {
    // A handle without a song was never registered; a destructor cannot report it.
    if (m_song) m_song->GetOndrelPtrList().Remove(this);
}

void COndrelPtr::Register() {
    if (m_song) m_song->GetOndrelPtrList().Add(this);
}

// A failed class check throws before the cache changes, while a null look-up empties it.
COndrel* COndrelPtr::Resolve(bool useCached) {
    if (useCached && m_cached) return m_cached;
    COndrel* found = LookUp();
    if (found && !found->IsKindOf(GetTargetClass())) KE_INTERNAL_ERROR();
    m_cached = found;
    return found;
}

// ---- the song's list of live handles ----

COndrelPtrList::~COndrelPtrList() {
    // Handles that outlive the song must not reach back into it.
    for (COndrelPtr* p = m_head; p;) {
        COndrelPtr* next = p->m_next;
        p->m_next = p->m_prev = nullptr;
        // With its song cleared, the handle's later destructor skips Remove.
        p->m_song = nullptr;
        p = next;
    }
}

// The handle must not be listed already: resetting its links would cut the chain at its old place.
void COndrelPtrList::Add(COndrelPtr* ptr) {
    ptr->m_prev = nullptr;
    ptr->m_next = m_head;
    if (m_head) m_head->m_prev = ptr;
    m_head = ptr;
    ++m_count;
}

void COndrelPtrList::Remove(COndrelPtr* ptr) {
    if (!Contains(ptr)) return;
    if (ptr->m_prev)
        ptr->m_prev->m_next = ptr->m_next;
    else
        m_head = ptr->m_next;
    if (ptr->m_next) ptr->m_next->m_prev = ptr->m_prev;
    ptr->m_next = ptr->m_prev = nullptr;
    --m_count;
}

// A handle without a predecessor is listed only if it is the head, so Remove ignores an unlinked
// one.
bool COndrelPtrList::Contains(const COndrelPtr* ptr) const {
    if (ptr->m_prev) return ptr->m_prev->m_next == ptr;
    return m_head == ptr;
}

void COndrelPtrList::ForgetResolvedObjects(const CScore* score) {
    for (COndrelPtr* p = m_head; p; p = p->m_next)
        if (!score || p->GetScore() == score) p->ForgetResolvedObject();
}

}  // namespace KE
