/*
 * Stores a bracket that spans a first to a last track, with its kind, group names and end
 * adjustments. Every constructor ends in attach, which takes the owner from the bracket list, adds
 * the bracket there and asks a conductor measure to lay out again. The setters go through
 * touchLayout, which prepares undo and requests the same layout before the field changes. OnDelete
 * takes the bracket out of its list.
 */
#include "scrivel/engrave/EngraveBracket.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Track.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveBracket, CEngrave, VERSIONABLE_SCHEMA | 600)

CEngraveBracket::CEngraveBracket(CUndoManager* undo, CEngraveBracketList* list) : CEngrave(undo), m_pList(list) {
    attach(undo);
}

CEngraveBracket::CEngraveBracket(CUndoManager* undo, CTrack* first, CTrack* last, int kind, CEngraveBracketList* list,
                                 const std::string* fullName)
    : CEngrave(undo), m_pList(list), m_nKind(kind), m_pFirstTrack(first), m_pLastTrack(last) {
    // A null name leaves the full name empty; the short name is not set here and comes later
    // through SetGroupNames.
    if (fullName) m_fullName = *fullName;
    attach(undo);
}

// The copy joins the list passed in, not the source's list, but it spans the same two tracks. The
// drawn link is not carried over.
CEngraveBracket::CEngraveBracket(CUndoManager* undo, const CEngraveBracket& other, CEngraveBracketList* list)
    : CEngrave(undo),
      m_pList(list),
      m_nKind(other.m_nKind),
      m_fullName(other.m_fullName),
      m_shortName(other.m_shortName),
      m_pFirstTrack(other.m_pFirstTrack),
      m_pLastTrack(other.m_pLastTrack),
      m_nThird(other.m_nThird),
      m_nTop(other.m_nTop),
      m_nBottom(other.m_nBottom) {
    attach(undo);
}

// The list's measure files it (appended to the list) and lays out again.
void CEngraveBracket::attach(CUndoManager* undo) {
    // Without a list there is no owner to take and nothing to lay out, so the bracket stays
    // unfiled.
    if (!m_pList) return;
    CTrackPosition* owner = m_pList->GetOwner();
    // The owner is set before the list receives the bracket, so Add already sees an owned object.
    SetOwnerField(owner);
    m_pList->Add(undo, this, false);
    if (auto* measure = dynamic_cast<CConductorMeasure*>(owner)) measure->MarkLayoutChanged(undo);
}

void CEngraveBracket::Serialize(CArchive& ar) {
    const int v = ar.IsStoring() ? int(kBaseStoragePass) : GetStoredSchema(ar);
    CEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_pList);
        ar << WORD(m_nKind);
        ar.WriteObject(m_pFirstTrack);
        ar.WriteObject(m_pLastTrack);
        ar << WORD(m_nThird) << WORD(m_nTop) << WORD(m_nBottom);
        ar.WriteString(m_fullName);
        ar.WriteString(m_shortName);
        return;
    }
    m_pList = ReadEngraveRef<CEngraveBracketList>(ar);
    m_nKind = ar.ReadWord();
    m_pFirstTrack = ReadEngraveRef<CTrack>(ar);
    m_pLastTrack = ReadEngraveRef<CTrack>(ar);
    m_nThird = ar.ReadWord();
    m_nTop = ar.ReadWord();
    m_nBottom = ar.ReadWord();
    // The names close the record because they were added to the format one at a time: schema 514
    // has neither, 515 has the full name only, and 516 has both. A name that is absent must not be
    // read, or the archive would run on into the next object.
    if (v >= 515) m_fullName = ar.ReadString();
    if (v >= 516) m_shortName = ar.ReadString();
}

void CEngraveBracket::SetLinkedOndrel(COndrel* drawn) { m_pLinked = drawn; }

void CEngraveBracket::OnDelete(CUndoManager* undo) {
    // The list pointer doubles as the filed flag, so a second call does nothing.
    if (m_pList) {
        m_pList->Remove(undo, this);
        // Comes before the pointer is cleared, so that undo is prepared while the bracket still
        // knows its list.
        PrepareModify(undo);
        m_pList = nullptr;
    }
}

// Must be called before the field is changed, since PrepareModify has to see the old value. An
// owner that is not a conductor measure gets no layout request.
void CEngraveBracket::touchLayout(CUndoManager* undo) {
    PrepareModify(undo);
    if (auto* measure = dynamic_cast<CConductorMeasure*>(GetOwner())) measure->MarkLayoutChanged(undo);
}

void CEngraveBracket::SetType(CUndoManager* undo, LONG type) {
    touchLayout(undo);
    m_nKind = int(type);
}

void CEngraveBracket::SetFirstTrack(CUndoManager* undo, CTrack* track) {
    touchLayout(undo);
    m_pFirstTrack = track;
}

void CEngraveBracket::SetLastTrack(CUndoManager* undo, CTrack* track) {
    touchLayout(undo);
    m_pLastTrack = track;
}

// Both names change under one touchLayout call, so they form a single modification.
void CEngraveBracket::SetGroupNames(CUndoManager* undo, const std::string& longName, const std::string& shortName) {
    touchLayout(undo);
    m_fullName = longName;
    m_shortName = shortName;
}

void CEngraveBracket::SetTopAdjustment(CUndoManager* undo, LONG value) {
    touchLayout(undo);
    m_nTop = int(value);
}

void CEngraveBracket::SetBottomAdjustment(CUndoManager* undo, LONG value) {
    touchLayout(undo);
    m_nBottom = int(value);
}

void CEngraveBracket::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveBracketUndoSnapshot&>(*snapshot));
}

}  // namespace KE
