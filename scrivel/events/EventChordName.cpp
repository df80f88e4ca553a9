/*
 * Keeps one text at a tick and carries it through archiving, copying and undo; the public
 * constructor passes the new event to InsertNew, while Clone builds a copy without a stream and
 * leaves the inserting to InsertClone.
 */
#include "scrivel/events/EventChordName.h"

#include "scrivel/events/EventStream.h"

namespace KE {

IMPLEMENT_SERIAL(CEventChordName, CMidiEvent, VERSIONABLE_SCHEMA | 600)

CEventChordName::CEventChordName(CUndoManager* undo, CEventStream* stream, std::int32_t tick, const std::string& text,
                                 bool fromTail)
    : CMidiEvent(undo, tick), m_text(text) {
    InsertNew(undo, stream, fromTail);
}

void CEventChordName::Serialize(CArchive& ar) {
    CMidiEvent::Serialize(ar);
    if (ar.IsStoring())
        ar << m_text;
    else
        ar >> m_text;
}

bool CEventChordName::IsSameValue(const CMidiEvent* other) const {
    // The type is asked before the cast, and the tick plays no part in the comparison.
    return other && other->IsChordName() && static_cast<const CEventChordName*>(other)->m_text == m_text;
}

CMidiEvent* CEventChordName::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    auto* copy = new CEventChordName(undo, nullptr, GetTick() + tickOffset, m_text, true);
    InsertClone(undo, stream, copy);
    return copy;
}

void CEventChordName::SetText(CUndoManager* undo, const std::string& text) {
    // Must come before the assignment, while the old text is still there to be saved.
    PrepareModify(undo);
    m_text = text;
}

CUndoSnapshot* CEventChordName::CreateSnapshot() { return new CEventTextUndoSnapshot; }

void CEventChordName::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast relies on CreateSnapshot making exactly this type.
    SaveOrRestoreFields(*this, save, static_cast<CEventTextUndoSnapshot&>(*snapshot));
}

}  // namespace KE
