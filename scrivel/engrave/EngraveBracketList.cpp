/*
 * Keeps brackets as a singly linked chain: the list points to the first one and each bracket to
 * its successor. AddBracket and the copying constructor hand the list to a new bracket, which
 * joins the chain from its own constructor, while loading links the brackets directly. Add and
 * Remove call PrepareModify on the object whose pointer is about to change, before the write, so
 * that undo can put the chain back. The static lookups go from conductor to measure to list and
 * create what is missing only on request.
 */
#include "scrivel/engrave/EngraveBracketList.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/Archive.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/MeasureStorage.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveBracketList, CEngrave, VERSIONABLE_SCHEMA | 600)

namespace {
// A bracket reference takes at least a word.
constexpr size_t kMinBracketBytes = 2;
}  // namespace

CEngraveBracketList::CEngraveBracketList(CUndoManager* undo, CConductorMeasure* measure) : CEngrave(undo) {
    if (measure) MoveTo(undo, measure);
}

// The list is attached to its measure first, then filled. The result of each new is dropped on
// purpose, because the bracket appends itself to this list and is owned by it from then on.
CEngraveBracketList::CEngraveBracketList(CUndoManager* undo, const CEngraveBracketList& other,
                                         CConductorMeasure* measure)
    : CEngraveBracketList(undo, measure) {
    for (CEngraveBracket* b : other.GetBrackets()) new CEngraveBracket(undo, *b, this);
}

void CEngraveBracketList::Serialize(CArchive& ar) {
    const int v = ar.IsStoring() ? int(kBaseStoragePass) : GetStoredSchema(ar);
    CEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        const std::vector<CEngraveBracket*> brackets = GetBrackets();
        // The count is stored in 16 bits, so 65536 brackets would be written as 0 and the brackets
        // behind it would be misread.
        if (brackets.size() > 0xFFFF) RaiseDamagedSongData(&ar, "too many brackets to store");
        ar << WORD(brackets.size());
        for (CEngraveBracket* b : brackets) ar.WriteObject(b);
        return;
    }
    size_t count = 0;
    if (v <= 448) {
        count = ar.ReadCount(kMinBracketBytes);
    } else {
        count = ar.ReadWord();
        // Checked before the loop: a count of 40000 needs at least 80000 more bytes, so a damaged
        // count is caught before any bracket is read.
        if (count * kMinBracketBytes > ar.BytesLeft()) RaiseDamagedSongData(&ar, "a bracket count beyond the file");
    }
    std::unordered_set<const CEngraveBracket*> seen;
    CEngraveBracket* last = nullptr;
    // Brackets are appended behind those already in the chain, so the walk to its end comes first.
    for (CEngraveBracket* b = m_pFirst; b; b = b->GetNext()) last = b;
    for (size_t i = 0; i < count; ++i) {
        auto* b = ReadOwnedEngraveRef<CEngraveBracket>(ar);
        // A bracket that comes twice, or that already has a successor, could close the chain into
        // a ring, and each walk here runs until it meets null.
        if (!b || !seen.insert(b).second || b->GetNext()) RaiseDamagedSongData(&ar, "a damaged bracket list");
        // A bracket reads its own list pointer from its record; it has to agree with the list that
        // is now taking it in.
        if (b->GetList() != this) RaiseDamagedSongData(&ar, "a bracket of another list");
        if (last)
            last->SetNextField(b);
        else
            m_pFirst = b;
        last = b;
    }
}

void CEngraveBracketList::OnDelete(CUndoManager* undo) {
    PrepareModify(undo);
    // The pointers are copied out first, since the loop below clears the next fields a walk would
    // depend on.
    std::vector<CEngraveBracket*> brackets = GetBrackets();
    m_pFirst = nullptr;
    for (CEngraveBracket* b : brackets) {
        // Recorded before its links are cleared, so undo restores both list and successor. With
        // the list field null, the bracket no longer refers to the list while it is being deleted.
        b->PrepareModify(undo);
        b->SetListField(nullptr);
        b->SetNextField(nullptr);
        b->DeleteUndoable(undo);
    }
}

std::vector<CEngraveBracket*> CEngraveBracketList::GetBrackets() const {
    std::vector<CEngraveBracket*> out;
    for (CEngraveBracket* b = m_pFirst; b; b = b->GetNext()) out.push_back(b);
    return out;
}

int CEngraveBracketList::GetCount() const { return int(GetBrackets().size()); }

// Changes links only; the bracket's own list field is not set here. When appended, or put at the
// front of an empty list, the bracket keeps its next field, so it must arrive with null there.
void CEngraveBracketList::Add(CUndoManager* undo, CEngraveBracket* bracket, bool atFront) {
    if (!bracket) return;
    if (atFront) {
        PrepareModify(undo);
        if (m_pFirst) {
            bracket->PrepareModify(undo);
            bracket->SetNextField(m_pFirst);
        }
        m_pFirst = bracket;
        return;
    }
    CEngraveBracket* last = nullptr;
    for (CEngraveBracket* b = m_pFirst; b; b = b->GetNext()) last = b;
    if (last) {
        // Appending changes the last bracket and not the list, so that bracket is the one
        // recorded.
        last->PrepareModify(undo);
        last->SetNextField(bracket);
    } else {
        PrepareModify(undo);
        m_pFirst = bracket;
    }
}

// Unlinks without deleting. The bracket's own next field stays as it was, and a bracket that is
// not in the chain changes nothing.
void CEngraveBracketList::Remove(CUndoManager* undo, CEngraveBracket* bracket) {
    if (!bracket) return;
    if (bracket == m_pFirst) {
        PrepareModify(undo);
        m_pFirst = bracket->GetNext();
        return;
    }
    for (CEngraveBracket* b = m_pFirst; b; b = b->GetNext()) {
        if (b->GetNext() == bracket) {
            b->PrepareModify(undo);
            b->SetNextField(bracket->GetNext());
            return;
        }
    }
}

void CEngraveBracketList::RemoveBracketOfTrack(CUndoManager* undo, CTrack* track) {
    for (CEngraveBracket* b = m_pFirst; b; b = b->GetNext()) {
        if (b->GetFirstTrack() == track) {
            // Returns straight after the deletion, because the bracket may have left the chain and
            // its next field can no longer steer the loop.
            b->DeleteUndoable(undo);
            return;
        }
    }
}

CEngraveBracket* CEngraveBracketList::AddBracket(CUndoManager* undo, CTrack* first, CTrack* last, int kind,
                                                 const std::string* name) {
    return new CEngraveBracket(undo, first, last, kind, this, name);
}

CEngraveBracketList* CEngraveBracketList::GetOrAdd(CUndoManager* undo, CConductorMeasure* measure, bool create) {
    if (!measure) return nullptr;
    auto* list = dynamic_cast<CEngraveBracketList*>(measure->GetBracketList());
    if (!list && create) {
        new CEngraveBracketList(undo, measure);
        // The new list hangs itself on the measure, so it is fetched again from there, which also
        // proves that the attachment worked.
        list = dynamic_cast<CEngraveBracketList*>(measure->GetBracketList());
        if (!list) KE_INTERNAL_ERROR();
    }
    return list;
}

CEngraveBracketList* CEngraveBracketList::GetOfMeasure(CUndoManager* undo, CConductor& conductor, int index,
                                                       bool create) {
    if (index < 0) return nullptr;
    CConductorMeasure* measure = create ? conductor.GetMeasure(index, undo, CreateMissing::Yes, FinalBarline::Stays)
                                        : conductor.GetMeasureAt(index);
    return GetOrAdd(undo, measure, create);
}

CEngraveBracketList* CEngraveBracketList::FindBefore(const CConductor& conductor, int from, int to) {
    // Runs downwards, so the nearest list at or before the upper index wins: from -3 to 2 looks at
    // 2, 1 and 0. An upper index below the lower one gives null.
    for (int i = to; i >= std::max(from, 0); --i)
        if (auto* list = GetOrAdd(nullptr, conductor.GetMeasureAt(i), false)) return list;
    return nullptr;
}

void CEngraveBracketList::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveBracketListUndoSnapshot&>(*snapshot));
}

}  // namespace KE
