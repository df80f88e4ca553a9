#pragma once
// The web page window's address history: newest first, at most 100, no
// address twice in a row.
#include <QStringList>

namespace CX {

class CWebHistory {
public:
    static constexpr int kMaxEntries = 100;

    // Whether the list changed (not for a repeat of the newest entry).
    bool Add(const QString& address);
    const QStringList& Entries() const { return m_entries; }

private:
    QStringList m_entries;
};

}  // namespace CX
