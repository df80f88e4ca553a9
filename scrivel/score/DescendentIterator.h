#pragma once
// CDescendentIterator: the position of an iteration over the descendants of one
// class below a drawn object (COndrel::GetFirstDescendentOfClass and
// GetNextDescendent). It stays valid only while the part of the tree its path
// covers is unchanged.
#include "platform/core/Object.h"
#include "scrivel/score/ListDescendentInfo.h"

namespace KE {

class CDescendentIterator : public CListDescendentInfo {
public:
    static constexpr int kMaxDepth = 40;
    static constexpr COndrelWalkKind kKind = COndrelWalkKind::Iterate;

    CDescendentIterator() : CListDescendentInfo(kKind) {}

    bool Visit(COndrel* object) override;

    // The root first, then the chain down to the current object.
    COndrel* m_path[kMaxDepth] = {};
    LONG m_depth = 0;
    const CRuntimeClass* m_class = nullptr;
    LONG m_exact = 0;
    LONG m_resume = 0;
    LONG m_resumeIndex = 0;
    COndrel* m_result = nullptr;
};

}  // namespace KE
