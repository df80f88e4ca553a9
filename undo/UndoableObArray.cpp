/*
 * Keeps an array of object pointers whose edits are undone through small records instead of copies
 * of the whole array. Each undoable edit hands RecordIncremental a record of what it inserted,
 * removed or replaced, and CUndoObj::Swap later applies these records, each of which does the
 * opposite edit and then describes that one. Records refer to elements by index, so they fit only
 * the array state they were made against. The plain edit methods record nothing and must not
 * change the array between recorded edits that may still be undone.
 */
#include "undo/UndoableObArray.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "undo/UndoAssert.h"
#include "undo/UndoIncrementalData.h"
#include "undo/UndoManager.h"

namespace KE {

namespace {
bool IsRecording(const CUndoManager* manager) {
    return manager && manager->IsEnabled() && manager->IsTransactionOpen();
}
}  // namespace

// One array operation: applying it takes it back and turns it into its inverse.
class CUndoableObArrayRecord : public CUndoIncrementalData {
public:
    // Names the edit last made to the array, which the next Apply takes back.
    enum Kind { inserted = 0, removed = 1, replaced = 2 };
    CUndoableObArrayRecord(Kind kind, int index, int count) : m_kind(kind), m_index(index), m_count(count) {}

    void Apply(CUndoObj* object) override {
        auto* array = dynamic_cast<CUndoableObArray*>(object);
        if (!array) return;
        CElementBlocks& items = array->m_items;
        const int size = items.Size();
        switch (m_kind) {
        case inserted:
            if (m_index < 0 || m_count < 0 || m_index + m_count > size) {
                KE_UNDO_ASSERT(!"array history does not match the array");
                return;
            }
            // The pointers are copied before Erase drops them. With A, B, C, D and a record of two
            // elements inserted at 1, B and C move into m_saved, A and D stay, and the record
            // becomes a removal that can put them back.
            m_saved = items.Copy(m_index, m_count);
            items.Erase(m_index, m_count);
            m_kind = removed;
            break;
        case removed:
            // An index equal to the size is valid here, as the removed elements may have been the
            // last ones.
            if (m_index < 0 || m_index > size) {
                KE_UNDO_ASSERT(!"array history does not match the array");
                return;
            }
            items.Insert(m_index, m_saved);
            m_saved.clear();
            m_saved.shrink_to_fit();
            m_kind = inserted;
            break;
        case replaced:
            if (m_index < 0 || m_index >= size || m_saved.size() != 1) {
                KE_UNDO_ASSERT(!"array history does not match the array");
                return;
            }
            // Exchanging the two pointers is its own inverse, so the kind stays the same.
            std::swap(items.Slot(m_index), m_saved[0]);
            break;
        }
    }

    Kind m_kind;
    int m_index;
    int m_count;
    // Holds the elements while they are out of the array. These are plain pointers, so freeing the
    // record does not delete the objects.
    std::vector<CObject*> m_saved;
};

IMPLEMENT_SERIAL(CUndoableObArray, CObject, VERSIONABLE_SCHEMA | 600)

CUndoableObArray::CUndoableObArray() = default;

CUndoableObArray::CUndoableObArray(CUndoManager* manager) : CUndoObj(manager) {}

CUndoableObArray::~CUndoableObArray() {
    // Runs OnDelete for an array deleted directly, with nothing recorded. From a destructor the
    // call does not reach an override in a derived class.
    if (!IsReleased()) OnDelete(nullptr);
}

void CUndoableObArray::CheckRange(int index, int count) const {
    // Subtracting avoids the overflow that index + count could cause. With 10 elements and index
    // 8, a count of 2 passes (8 > 8 is false) and a count of 3 throws (8 > 7).
    if (index < 0 || count < 0 || index > GetSize() - count)
        throw std::out_of_range("array index " + std::to_string(index) + " (+" + std::to_string(count) +
                                ") outside 0.." + std::to_string(GetSize()));
}

CObject* CUndoableObArray::GetAt(int index) const {
    // The hottest read of the song's arrays: the full check only on the way to throwing.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(GetSize())) CheckRange(index, 1);
    return m_items.Get(index);
}

void CUndoableObArray::SetAt(int index, CObject* element) {
    CheckRange(index, 1);
    m_items.Slot(index) = element;
}

int CUndoableObArray::Add(CObject* element) {
    m_items.PushBack(element);
    return GetSize() - 1;
}

void CUndoableObArray::InsertAt(int index, CObject* element, int count) {
    if (index < 0 || count < 0) throw std::out_of_range("negative array index or count");
    if (count == 0) return;
    // An index past the end first grows the array up to it, so the new elements land exactly at
    // index.
    if (index > GetSize()) m_items.Resize(index);
    m_items.Insert(index, count, element);
}

void CUndoableObArray::RemoveAt(int index, int count) {
    CheckRange(index, count);
    m_items.Erase(index, count);
}

void CUndoableObArray::SetSize(int size) {
    if (size < 0) throw std::out_of_range("negative array size");
    m_items.Resize(size);
}

void CUndoableObArray::SetAtUndoable(CUndoManager* manager, int index, CObject* element) {
    CheckRange(index, 1);
    if (IsRecording(manager)) {
        auto* r = new CUndoableObArrayRecord(CUndoableObArrayRecord::replaced, index, 1);
        r->m_saved.push_back(m_items.Get(index));
        // The record must not be used after this call, which takes ownership and deletes it at
        // once if the array was created in the same transaction.
        RecordIncremental(manager, r);
    }
    m_items.Slot(index) = element;
}

int CUndoableObArray::AddUndoable(CUndoManager* manager, CObject* element) {
    const int index = GetSize();
    InsertAtUndoable(manager, index, element, 1);
    return index;
}

void CUndoableObArray::InsertAtUndoable(CUndoManager* manager, int index, CObject* element, int count) {
    if (index < 0 || count < 0) throw std::out_of_range("negative array index or count");
    if (count == 0) return;
    const int oldSize = GetSize();
    // The array changes first because the record's count comes from the new size. If the insertion
    // throws, no record is left of an edit that did not happen.
    InsertAt(index, element, count);
    if (IsRecording(manager)) {
        // Growth past the end is part of the insertion, so undo restores the old size.
        const int first = index > oldSize ? oldSize : index;
        RecordIncremental(manager,
                          new CUndoableObArrayRecord(CUndoableObArrayRecord::inserted, first, GetSize() - oldSize));
    }
}

void CUndoableObArray::RemoveAtUndoable(CUndoManager* manager, int index, int count) {
    CheckRange(index, count);
    if (count == 0) return;
    if (IsRecording(manager)) {
        auto* r = new CUndoableObArrayRecord(CUndoableObArrayRecord::removed, index, count);
        // Copied while the elements are still in place, so that undo can insert them again at the
        // same index.
        r->m_saved = m_items.Copy(index, count);
        RecordIncremental(manager, r);
    }
    m_items.Erase(index, count);
}

void CUndoableObArray::RemoveAllUndoable(CUndoManager* manager) {
    if (manager && manager->IsEnabled())
        RemoveAtUndoable(manager, 0, GetSize());
    else
        m_items.Clear();
}

const CRuntimeClass* CUndoableObArray::GetElementClass() const { return RUNTIME_CLASS(CObject); }

void CUndoableObArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(size_t(GetSize()));
        for (int i = 0; i < GetSize(); ++i) ar.WriteObject(m_items.Get(i));
    } else {
        // Every element takes at least a two-byte tag.
        const size_t n = ar.ReadCount(2);
        // Loading replaces the contents without recording, so records made earlier would no longer
        // match the array.
        m_items.Clear();
        const CRuntimeClass* cls = GetElementClass();
        for (size_t i = 0; i < n; ++i) m_items.PushBack(ar.ReadObject(cls));
    }
}

}  // namespace KE
