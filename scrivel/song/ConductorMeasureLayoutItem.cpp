/*
 * Keeps one part's layout marks at a conductor measure in two parallel sets: plain fields, and
 * bits in m_nFrozenBreaks. The queries merge the two, so a mark counts when either set holds it.
 * The setters record the item for undo before they change a field, then mark the measures involved
 * dirty.
 */
#include "scrivel/song/ConductorMeasureLayoutItem.h"

#include <cstdint>

#include "platform/core/Archive.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/MeasureStorage.h"

namespace KE {

IMPLEMENT_SERIAL(CConductorMeasureLayoutItem, CLayoutItem, VERSIONABLE_SCHEMA | 600)

// Frozen break marks are kept when read: the part that owns them still says
// its breaks are frozen.
void CConductorMeasureLayoutItem::Serialize(CArchive& ar) {
    CLayoutItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_pMeasure);
        ar << std::int16_t(m_nSpacingPercent) << std::int16_t(m_nSystemExtent) << std::int16_t(m_nSystemOffset);
        ar << BYTE(m_bPageBreak) << BYTE(m_bSystemBreak) << BYTE(m_bKeepMeasureWithPrevious)
           << BYTE(m_bKeepSystemWithPrevious) << BYTE(m_nFrozenBreaks);
        return;
    }
    const int v = GetStoredFileVersion(ar);
    m_pMeasure = ar.ReadObjectAs<CConductorMeasure>();
    m_nSpacingPercent = ar.ReadShort();
    m_nSystemExtent = ar.ReadShort();
    m_nSystemOffset = ar.ReadShort();
    m_bPageBreak = ar.ReadByte();
    m_bSystemBreak = ar.ReadByte();
    m_bKeepMeasureWithPrevious = ar.ReadByte();
    m_bKeepSystemWithPrevious = ar.ReadByte();
    // Files before version 524 hold no frozen byte, so reading one there would take the next
    // object's data; such items start with no frozen marks.
    m_nFrozenBreaks = v >= 524 ? ar.ReadByte() : 0;
}

// The neutral spacing is 100, not 0. An item whose only mark is frozen bit 2 yields 1 normally and
// 0 with ignoreFrozen.
int CConductorMeasureLayoutItem::HasLayoutSettings(bool ignoreFrozen) const {
    if (m_nSpacingPercent != 100 || m_nSystemExtent || m_nSystemOffset || m_bPageBreak || m_bSystemBreak ||
        m_bKeepMeasureWithPrevious || m_bKeepSystemWithPrevious)
        return 1;
    return !ignoreFrozen && m_nFrozenBreaks != 0;
}

// The order of the tests is the precedence: with m_bSystemBreak set and frozen bit 1 present, the
// result is 1, the page break.
int CConductorMeasureLayoutItem::GetBreakKind() const {
    if (m_bPageBreak || (m_nFrozenBreaks & kFrozenPageBreak)) return kLayoutPageBreak;
    if (m_bSystemBreak || (m_nFrozenBreaks & kFrozenSystemBreak)) return kLayoutSystemBreak;
    if (m_bKeepMeasureWithPrevious || (m_nFrozenBreaks & kFrozenKeepMeasure)) return kLayoutKeepMeasure;
    return 0;
}

int CConductorMeasureLayoutItem::GetKeepSystemKind() const {
    return (m_bKeepSystemWithPrevious || (m_nFrozenBreaks & kFrozenKeepSystem)) ? kLayoutKeepSystem : 0;
}

void CConductorMeasureLayoutItem::markMeasuresDirty() {
    if (!m_pMeasure) return;
    m_pMeasure->MarkDirty();
    // Measure 0 has no predecessor, so the index is tested before looking one back.
    if (m_pMeasure->GetIndex() >= 1)
        if (CTrackMeasure* prev = m_pMeasure->GetMeasureAt(m_pMeasure->GetIndex() - 1)) prev->MarkDirty();
}

// The field must be a member of this item, since PrepareModify records only this object. A frozen
// change leaves the field alone and touches one bit: clearing bit 4 in 5 leaves 1.
void CConductorMeasureLayoutItem::setFlag(CUndoManager* undo, int& field, int bit, bool value, bool frozen) {
    PrepareModify(undo);
    if (frozen) {
        if (value)
            m_nFrozenBreaks |= bit;
        else
            m_nFrozenBreaks &= ~bit;
    } else {
        field = value;
    }
    markMeasuresDirty();
}

void CConductorMeasureLayoutItem::SetPageBreak(CUndoManager* undo, bool value, bool frozen) {
    // Recorded here already, because m_bSystemBreak changes before setFlag makes its own record.
    PrepareModify(undo);
    if (!frozen) m_bSystemBreak = 0;
    setFlag(undo, m_bPageBreak, kFrozenPageBreak, value, frozen);
}

void CConductorMeasureLayoutItem::SetSystemBreak(CUndoManager* undo, bool value, bool frozen) {
    setFlag(undo, m_bSystemBreak, kFrozenSystemBreak, value, frozen);
}

void CConductorMeasureLayoutItem::SetKeepMeasureWithPrevious(CUndoManager* undo, bool value, bool frozen) {
    setFlag(undo, m_bKeepMeasureWithPrevious, kFrozenKeepMeasure, value, frozen);
}

void CConductorMeasureLayoutItem::SetKeepSystemWithPrevious(CUndoManager* undo, bool value, bool frozen) {
    setFlag(undo, m_bKeepSystemWithPrevious, kFrozenKeepSystem, value, frozen);
}

void CConductorMeasureLayoutItem::SetSpacingPercent(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_nSpacingPercent = value;
    markMeasuresDirty();
}

void CConductorMeasureLayoutItem::SetSystemExtent(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_nSystemExtent = value;
    markMeasuresDirty();
}

void CConductorMeasureLayoutItem::SetSystemOffset(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_nSystemOffset = value;
    markMeasuresDirty();
}

void CConductorMeasureLayoutItem::ClearFrozen(CUndoManager* undo) {
    PrepareModify(undo);
    m_nFrozenBreaks = 0;
    markMeasuresDirty();
}

// The clone starts with default values; the fields are filled in by CopyFrom.
CUndoObj* CConductorMeasureLayoutItem::Clone() const { return new CConductorMeasureLayoutItem(); }

// A null or differently typed source fails the cast and leaves this item unchanged.
void CConductorMeasureLayoutItem::CopyFrom(const CUndoObj* other) {
    if (const auto* o = dynamic_cast<const CConductorMeasureLayoutItem*>(other)) CopySnapshotFields(*this, *o);
}

}  // namespace KE
