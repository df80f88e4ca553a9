#pragma once
// Typed form of an undoable list: CUndoableTypedPtrList<CUndoableObList, T*>.
// TYPE's class must be complete where a derived list is constructed, since
// loading checks every element against it.
#include <type_traits>

#include "undo/UndoableObList.h"

namespace KE {

template <class BASE, class TYPE>
class CUndoableTypedPtrList : public BASE {
    static_assert(std::is_pointer_v<TYPE>, "the element type is a pointer");

public:
    using BASE::BASE;

    TYPE GetHead() const { return static_cast<TYPE>(BASE::GetHead()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE::GetTail()); }
    TYPE GetNext(POSITION& position) const { return static_cast<TYPE>(BASE::GetNext(position)); }
    TYPE GetPrev(POSITION& position) const { return static_cast<TYPE>(BASE::GetPrev(position)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE::GetAt(position)); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE::RemoveTail()); }

protected:
    const CRuntimeClass* GetElementClass() const override { return std::remove_pointer_t<TYPE>::GetThisClass(); }
};

}  // namespace KE
