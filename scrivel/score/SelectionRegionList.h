#pragma once
// CSelectionRegionList: turns a selection of notes, rests and chords into a
// short list of regions (one track over a continuous span each), and a list of
// regions back into a selection of all objects of one class inside them. The
// list owns its regions.
#include <list>

#include "platform/core/Object.h"
#include "scrivel/score/SelectionRegion.h"

namespace KE {

class CSelectedOndrelList;

class CSelectionRegionList {
public:
    using iterator = std::list<CSelectionRegion*>::const_iterator;

    CSelectionRegionList() = default;
    CSelectionRegionList(const CSelectionRegionList&) = delete;
    CSelectionRegionList& operator=(const CSelectionRegionList&) = delete;
    ~CSelectionRegionList() { RemoveAllRegions(); }

    int GetCount() const { return static_cast<int>(m_regions.size()); }
    bool IsEmpty() const { return m_regions.empty(); }
    iterator begin() const { return m_regions.begin(); }
    iterator end() const { return m_regions.end(); }
    CSelectionRegion* GetHead() const { return m_regions.empty() ? nullptr : m_regions.front(); }

    void RemoveAllRegions();
    // Appends a region with no voice flags and no ragged start.
    CSelectionRegion* AddRegion(CTrack* track, const CLocation& start, const CLocation& end);
    // Empties the list and rebuilds it from the selected notes, rests and chords.
    void BuildFromSelection(const CSelectedOndrelList& selection, bool touchingMerges, bool skipRests,
                            bool separateVoices, bool playedLengths);
    // Replaces the score's selection by every object of exactly that class whose
    // own location lies in a region of its track (or of the conductor).
    void SelectObjectsOfClassInRegions(CSelectedOndrelList& selection, const CRuntimeClass* cls);

private:
    void FoldOverlaps(bool separateVoices);

    std::list<CSelectionRegion*> m_regions;
};

}  // namespace KE
