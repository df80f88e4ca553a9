#include "scrivel/song/ConductorMeasureHorzSpace.h"

#include <cmath>
#include <cstdint>

#include "platform/core/Archive.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/song/MeasureStorage.h"

namespace KE {

IMPLEMENT_SERIAL(CConductorMeasureHorzSpace, CObject, VERSIONABLE_SCHEMA | 600)

// The amount is read back with its sign: narrowing the spacing stores a
// negative amount, which must not come back as a wide one.
void CConductorMeasureHorzSpace::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << std::int16_t(m_nAmount);
        StoreSlice(ar, m_from);
        StoreSlice(ar, m_to);
        ar.WriteObject(m_pNext);
        return;
    }
    m_nAmount = ar.ReadShort();
    LoadSlice(ar, m_from);
    LoadSlice(ar, m_to);
    if (!m_from.IsNormal() || !m_to.IsNormal()) RaiseDamagedSongData(&ar, "a space record without a range");
    CheckStoredSlice(&ar, m_from, "a space record");
    CheckStoredSlice(&ar, m_to, "a space record");
    if (m_to < m_from) RaiseDamagedSongData(&ar, "a space record that ends before it starts");
    // Only the record before names the next one: never a cycle.
    m_pNext = ReadOwnedObjectAs<CConductorMeasureHorzSpace>(ar);
    if (m_pNext && m_pNext->m_from < m_to) RaiseDamagedSongData(&ar, "space records out of order");
}

void CConductorMeasureHorzSpace::SetAmount(CUndoManager* undo, int amount) {
    PrepareModify(undo);
    m_nAmount = amount;
}

void CConductorMeasureHorzSpace::SetRange(CUndoManager* undo, const CSlice& from, const CSlice& to) {
    PrepareModify(undo);
    m_from = from;
    m_to = to;
}

void CConductorMeasureHorzSpace::SetNext(CUndoManager* undo, CConductorMeasureHorzSpace* next) {
    PrepareModify(undo);
    m_pNext = next;
}

// Computed in floating point and truncated toward zero, so that zero and
// negative amounts share the same way as positive ones and a split keeps the total.
int CConductorMeasureHorzSpace::ShareBefore(const CSlice& x) const {
    if (x <= m_from) return 0;
    if (x >= m_to) return m_nAmount;
    const double whole = m_to.DifferenceAsDouble(m_from);
    if (whole <= 0) return 0;
    return static_cast<int>(std::trunc(m_nAmount * (x.DifferenceAsDouble(m_from) / whole)));
}

void CConductorMeasureHorzSpace::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CConductorMeasureHorzSpaceUndoSnapshot&>(*snapshot));
}

}  // namespace KE
