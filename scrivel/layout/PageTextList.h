#pragma once
// CPageTextList: the titles, headers and footers one page shows, in the order
// they were added. The list owns them: deleting it deletes every one.
#include <vector>

#include "platform/core/Types.h"

namespace KE {

class COndrel;

class CPageTextList {
public:
    CPageTextList() = default;
    CPageTextList(const CPageTextList&) = delete;
    CPageTextList& operator=(const CPageTextList&) = delete;
    ~CPageTextList();

    void Add(COndrel* text) { m_texts.push_back(text); }
    // Takes it off the list without deleting it (an internal error when absent).
    void Remove(COndrel* text);
    bool Contains(const COndrel* text) const;
    // Deletes every text; a text deleted while the list empties cannot reach it.
    void DeleteAll();

    const std::vector<COndrel*>& GetTexts() const { return m_texts; }
    LONG GetCount() const { return static_cast<LONG>(m_texts.size()); }
    bool IsEmpty() const { return m_texts.empty(); }
    auto begin() const { return m_texts.begin(); }
    auto end() const { return m_texts.end(); }

private:
    std::vector<COndrel*> m_texts;
};

}  // namespace KE
