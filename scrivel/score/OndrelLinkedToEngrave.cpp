/*
 * Binds drawn objects to an engraved object and keeps the twins of one engraved object in a singly
 * linked chain. The engraved object holds the head and m_nextTwin leads on from there, so linking
 * pushes a new head, while unlinking takes out one twin or dissolves the chain. Both ends of the
 * bond change together: the twin's engraved pointer and the chain that starts at the engraved
 * object.
 */
#include "scrivel/score/OndrelLinkedToEngrave.h"

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/EngraveLink.h"
#include "scrivel/score/Score.h"

namespace KE {

IMPLEMENT_DYNAMIC(COndrelLinkedToEngrave, COndrel)

namespace {
COndrelLinkedToEngrave* AsLinked(COndrel* o) {
    if (!o) return nullptr;
    if (!o->IsKindOf(RUNTIME_CLASS(COndrelLinkedToEngrave))) KE_INTERNAL_ERROR();
    return static_cast<COndrelLinkedToEngrave*>(o);
}
}  // namespace

void COndrelLinkedToEngrave::LinkEngrave(CEngraveLink* engrave) {
    SetEngrave(engrave);
    if (GetEngrave() != engrave) KE_INTERNAL_ERROR();
    if (!engrave) return;
    // The old head becomes the second twin: linking C to a chain of B, A gives C, B, A.
    COndrelLinkedToEngrave* previous = AsLinked(engrave->GetDrawnTwin());
    m_nextTwin = previous;
    engrave->SetDrawnTwin(this);
    if (engrave->GetDrawnTwin() != this) KE_INTERNAL_ERROR();
}

void COndrelLinkedToEngrave::OnRemoved() {
    COndrel::OnRemoved();
    if (CEngraveLink* engrave = GetEngrave()) {
        engrave->DeleteFromSong(GetSongUndoManager(), true);
        SetEngrave(nullptr);
        if (m_nextTwin) KE_INTERNAL_ERROR();
    }
}

void COndrelLinkedToEngrave::UnlinkEngrave(bool wholeChain) {
    CEngraveLink* engrave = GetEngrave();
    if (!engrave) return;
    if (wholeChain) {
        // The loop only goes forward from this twin, so starting anywhere but the head would leave
        // earlier twins bound.
        if (engrave->GetDrawnTwin() != this) KE_INTERNAL_ERROR();
        for (COndrelLinkedToEngrave* t = this; t;) {
            // Read the link before it is cleared below, or the walk would end after one twin.
            COndrelLinkedToEngrave* next = t->m_nextTwin;
            t->SetEngrave(nullptr);
            t->m_nextTwin = nullptr;
            t = next;
        }
        engrave->SetDrawnTwin(nullptr);
        return;
    }
    COndrelLinkedToEngrave* head = AsLinked(engrave->GetDrawnTwin());
    if (head == this) {
        engrave->SetDrawnTwin(m_nextTwin);
    } else {
        // Links run one way only, so the twin before this one has to be searched from the head.
        COndrelLinkedToEngrave* before = head;
        while (before && before->m_nextTwin != this) before = before->m_nextTwin;
        // A twin that is not in its engraved object's chain means a broken chain.
        if (!before) KE_INTERNAL_ERROR();
        before->m_nextTwin = m_nextTwin;
    }
    SetEngrave(nullptr);
    m_nextTwin = nullptr;
}

}  // namespace KE
