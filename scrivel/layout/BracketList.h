#pragma once
// CBracketList: the brackets of one system in order (owned), and their
// stepping out to the left so that nested groups do not overlap.
#include <vector>

#include "platform/core/Types.h"

namespace KE {

class CBracket;
class CLayoutDC;
class CStaffArrangement;

class CBracketList {
public:
    CBracketList() = default;
    CBracketList(const CBracketList&) = delete;
    CBracketList& operator=(const CBracketList&) = delete;
    ~CBracketList();

    void Add(CBracket* bracket) { m_brackets.push_back(bracket); }
    // Takes it off the list without deleting it (an internal error when absent).
    void Remove(CBracket* bracket);
    const std::vector<CBracket*>& GetBrackets() const { return m_brackets; }
    bool IsEmpty() const { return m_brackets.empty(); }

    // Gives each bracket its x offset: groups that overlap in staff range step
    // further left, groups that follow one another share a position. Returns
    // the most negative offset (0 for no brackets).
    LONG LayoutBrackets(const CStaffArrangement* part, CLayoutDC* dc);

private:
    std::vector<CBracket*> m_brackets;
};

}  // namespace KE
