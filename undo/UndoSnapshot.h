#pragma once
// Base of every class's saved state (CTrackUndoSnapshot and the like). An
// undoable object is itself a snapshot, so a class may serve as its own.
//
// Each undoable class writes the list of its snapshot fields once, as a
// member template that pairs every field with its place in the snapshot:
//
//   template <class Visit>
//   void VisitSnapshotFields(Visit& visit, CFooUndoSnapshot& s) {
//       CBase::VisitSnapshotFields(visit, s);  // the base's fields first
//       visit(m_nValue, s.value);              // restored as saved
//       visit(m_nLow, s.low, KeepLower{});     // restored through the merge
//   }
//
// SaveOrRestoreSnapshot runs that one list to save and to restore
// (SaveOrRestoreFields); a self-snapshot class runs it against another object
// of its class in CopyFrom (CopySnapshotFields). Tests run it to compare the
// fields of two states.
#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "undo/UndoData.h"

namespace KE {

class CUndoSnapshot : public CUndoData {
public:
    ~CUndoSnapshot() override;
};

// Copies each field into its place in the snapshot.
class CSnapshotSave {
public:
    template <class Field, class Saved>
    void operator()(Field& field, Saved& saved) const {
        if constexpr (std::is_array_v<Field>)
            std::copy(std::begin(field), std::end(field), std::begin(saved));
        else if constexpr (std::is_same_v<Field, Saved>)
            saved = field;
        else
            saved = static_cast<Saved>(field);
    }
    // A merged field is saved as it is.
    template <class Field, class Saved, class Merge>
    void operator()(Field& field, Saved& saved, const Merge&) const {
        (*this)(field, saved);
    }
};

// Copies each field back from the snapshot; a merged field takes what its
// merge makes of the current and the saved value.
class CSnapshotRestore {
public:
    template <class Field, class Saved>
    void operator()(Field& field, Saved& saved) const {
        if constexpr (std::is_array_v<Field>)
            std::copy(std::begin(saved), std::end(saved), std::begin(field));
        else if constexpr (std::is_same_v<Field, std::remove_const_t<Saved>>)
            field = saved;
        else
            field = static_cast<Field>(saved);
    }
    template <class Field, class Saved, class Merge>
    void operator()(Field& field, Saved& saved, const Merge& merge) const {
        merge(field, saved);
    }
};

// Saves the object's listed fields into the snapshot or restores them from it.
template <class Object, class Snapshot>
void SaveOrRestoreFields(Object& object, bool save, Snapshot& snapshot) {
    if (save) {
        CSnapshotSave visit;
        object.VisitSnapshotFields(visit, snapshot);
    } else {
        CSnapshotRestore visit;
        object.VisitSnapshotFields(visit, snapshot);
    }
}

// A self-snapshot class's CopyFrom: takes the listed fields of the other
// object (its list reads the other object as a const snapshot).
template <class Object>
void CopySnapshotFields(Object& object, const Object& other) {
    CSnapshotRestore visit;
    object.VisitSnapshotFields(visit, other);
}

}  // namespace KE
