/*
 * Keeps a doubly linked list threaded through the handles' own links, so adding and removing
 * allocate nothing and take constant time. The list does not own the handles and deletes none of
 * them.
 */
#include "scrivel/song/OndrelPtrList.h"

#include "scrivel/foundation/OndrelException.h"

namespace KE {

COndrelPtrList::~COndrelPtrList() {
    // Handles that outlive the song must not reach back into it.
    for (COndrelPtrListEntry* p = m_head; p;) {
        // Read before the links are cleared, or the walk would end at the first handle.
        COndrelPtrListEntry* next = p->m_next;
        p->m_next = p->m_prev = nullptr;
        p->ForgetSong();
        p = next;
    }
}

void COndrelPtrList::Add(COndrelPtrListEntry* ptr) {
    if (Contains(ptr)) KE_INTERNAL_ERROR();
    ptr->m_prev = nullptr;
    ptr->m_next = m_head;
    if (m_head) m_head->m_prev = ptr;
    m_head = ptr;
    ++m_count;
}

void COndrelPtrList::Remove(COndrelPtrListEntry* ptr) {
    if (!Contains(ptr)) KE_INTERNAL_ERROR();
    if (ptr->m_prev)
        ptr->m_prev->m_next = ptr->m_next;
    else
        m_head = ptr->m_next;
    if (ptr->m_next) ptr->m_next->m_prev = ptr->m_prev;
    ptr->m_next = ptr->m_prev = nullptr;
    --m_count;
}

bool COndrelPtrList::Contains(const COndrelPtrListEntry* ptr) const {
    // Tells a linked handle from an unlinked one without a walk. An unlinked handle has no
    // predecessor and is not the head, which is why Remove must null both links.
    if (ptr->m_prev) return ptr->m_prev->m_next == ptr;
    return m_head == ptr;
}

void COndrelPtrList::ForgetResolvedObjects(const CScore* score) {
    for (COndrelPtrListEntry* p = m_head; p; p = p->m_next)
        if (!score || p->GetListedScore() == score) p->ForgetResolvedObject();
}

}  // namespace KE
