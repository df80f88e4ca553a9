/*
 * Build walks the copy's pages once and fills a measure table and two parallel lists, which both
 * lookups then read without changing them.
 */
#include "scrivel/layout/OldLayoutIndex.h"

#include <algorithm>

#include "scrivel/layout/Page.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"

namespace KE {

void COldLayoutIndex::Build(CScore& copy) {
    m_byMeasure.clear();
    m_systems.clear();
    m_homes.clear();
    for (LONG i = 0;; ++i) {
        auto* page = dynamic_cast<CPage*>(copy.GetPage(i));
        if (!copy.GetPage(i)) break;
        if (!page) continue;
        for (CSystem* s : page->GetSystems()) {
            // A page may still list a system whose own page pointer names another; that one is not
            // indexed here.
            if (s->GetPage() != page) continue;
            m_systems.push_back(s);
            m_homes.push_back(page);
            if (s->GetMeasureCount() == 0 || s->GetFirstMeasure() < 0) continue;
            size_t last = static_cast<size_t>(s->GetLastMeasure());
            // The table is indexed by measure number, so a last measure of 11 needs 12 entries;
            // measures in no system stay null.
            if (m_byMeasure.size() <= last) m_byMeasure.resize(last + 1, nullptr);
            for (LONG m = s->GetFirstMeasure(); m <= s->GetLastMeasure(); ++m) m_byMeasure[static_cast<size_t>(m)] = s;
        }
    }
}

CSystem* COldLayoutIndex::FindSystem(LONG measure) const {
    if (measure < 0 || static_cast<size_t>(measure) >= m_byMeasure.size()) return nullptr;
    return m_byMeasure[static_cast<size_t>(measure)];
}

// Gives the page recorded by Build, even if the system has since been attached elsewhere.
CPage* COldLayoutIndex::GetHomePage(const CSystem* system) const {
    auto it = std::find(m_systems.begin(), m_systems.end(), system);
    return it == m_systems.end() ? nullptr : m_homes[static_cast<size_t>(it - m_systems.begin())];
}

}  // namespace KE
