#pragma once
// COldLayoutIndex: during a run, where the previous layout (the pages of the
// run's layout copy, the engraved measures among them) keeps each measure:
// the old system whose range holds it and the page that system came from.
// New systems take vertical and staff measures out of those old systems and
// give them back when a system does not fit its page.
#include <vector>

#include "platform/core/Types.h"

namespace KE {

class CPage;
class CScore;
class CSystem;

class COldLayoutIndex {
public:
    // Indexes every system of the copy's pages.
    void Build(CScore& copy);

    // The old system whose range holds the measure, or null.
    CSystem* FindSystem(LONG measure) const;
    // The old page a system came from.
    CPage* GetHomePage(const CSystem* system) const;
    const std::vector<CSystem*>& GetSystems() const { return m_systems; }

private:
    std::vector<CSystem*> m_byMeasure;
    std::vector<CSystem*> m_systems;
    std::vector<CPage*> m_homes;
};

}  // namespace KE
