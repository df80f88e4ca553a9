/*
 * Looks up page texts by pointer and deletes them all, on request or together with the list.
 */
#include "scrivel/layout/PageTextList.h"

#include <algorithm>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Ondrel.h"

namespace KE {

CPageTextList::~CPageTextList() { DeleteAll(); }

void CPageTextList::Remove(COndrel* text) {
    auto it = std::find(m_texts.begin(), m_texts.end(), text);
    if (it == m_texts.end()) KE_INTERNAL_ERROR();
    m_texts.erase(it);
}

bool CPageTextList::Contains(const COndrel* text) const {
    return std::find(m_texts.begin(), m_texts.end(), text) != m_texts.end();
}

void CPageTextList::DeleteAll() {
    // The loop walks a local vector, so a deletion that changes m_texts cannot upset the
    // iteration.
    std::vector<COndrel*> texts;
    texts.swap(m_texts);
    for (COndrel* t : texts) t->DeleteHierarchy(false, true, 0, 0);
}

}  // namespace KE
