#pragma once
// CSongFont: one entry of a song's font table, a font request and the index
// of the process-wide font it resolved to (32000 while not resolved).
#include <atomic>

#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/FontDescription.h"
#include "undo/UndoObj.h"

namespace KE {

constexpr LONG kNoGlobalFont = 32000;

class CSongFont : public CObject, public CUndoObj {
    DECLARE_SERIAL(CSongFont)
public:
    // Records no creation: entries are added to the table without undo.
    CSongFont();
    explicit CSongFont(const CFontDescription& description);
    ~CSongFont() override;

    CFontDescription& GetDescription() { return m_description; }
    const CFontDescription& GetDescription() const { return m_description; }

    // The resolved index is a cache that layout workers and the UI thread
    // both fill, with the same value.
    LONG GetGlobalIndex() const { return m_globalIndex.load(); }
    void SetGlobalIndex(LONG index) { m_globalIndex.store(index); }
    // Forgets the resolved font and deletes its device fonts.
    void ReleaseGlobalFont();

    // Stored: the description only.
    void Serialize(CArchive& ar) override;

    // Self-snapshot of the description; copying also forgets the resolved
    // index, a cache that the restored request fills again on its next use.
    CUndoObj* Clone() const override;
    void CopyFrom(const CUndoObj* other) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, const CSongFont& s) {
        visit(m_description, s.m_description);
    }

private:
    CFontDescription m_description;
    std::atomic<LONG> m_globalIndex{kNoGlobalFont};
};

}  // namespace KE
