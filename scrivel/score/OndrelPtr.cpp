/*
 * Enters handles in their song's list of live handles, takes them out again on destruction, and
 * resolves them through a cached object or a fresh look-up.
 */
#include "scrivel/score/OndrelPtr.h"

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/ScoreSong.h"

namespace KE {

// The object must be non-null and belong to a score, as both pointers are used unchecked.
COndrelPtr::COndrelPtr(COndrel* object) : m_score(object->GetScore()) {
    m_song = m_score->GetSongOfScore();
    Register();
}

COndrelPtr::COndrelPtr(CScore* score) : m_score(score) {
    m_song = score ? score->GetSongOfScore() : nullptr;
    Register();
}

// The cached object, selection mark and part index are not copied, so the copy's first Resolve
// looks the object up.
COndrelPtr::COndrelPtr(const COndrelPtr& other) : COndrelPtrListEntry(), m_score(other.m_score), m_song(other.m_song) { Register(); }

COndrelPtr::~COndrelPtr() {
    // A handle without a song was never registered; a destructor cannot report
    // a broken list.
    if (!m_song) return;
    try {
        m_song->RemoveLivePtr(this);
    } catch (...) {
    }
}

void COndrelPtr::Register() {
    if (m_song) m_song->AddLivePtr(this);
}

COndrel* COndrelPtr::Resolve(bool useCached) {
    // A failed look-up leaves m_cached null, so even a cached request searches again next time.
    if (useCached && m_cached) return m_cached;
    COndrel* found = LookUp();
    if (found && !found->IsKindOf(GetTargetClass())) KE_INTERNAL_ERROR();
    m_cached = found;
    return found;
}

}  // namespace KE
