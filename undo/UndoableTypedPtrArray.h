#pragma once
// Typed form of an undoable array: CUndoableTypedPtrArray<CUndoableObArray, T*>.
// TYPE's class must be complete where a derived array is constructed, since
// loading checks every element against it.
#include <type_traits>

#include "undo/UndoableObArray.h"

namespace KE {

template <class BASE, class TYPE>
class CUndoableTypedPtrArray : public BASE {
    static_assert(std::is_pointer_v<TYPE>, "the element type is a pointer");

public:
    using BASE::BASE;

    TYPE GetAt(int index) const { return static_cast<TYPE>(BASE::GetAt(index)); }
    TYPE operator[](int index) const { return GetAt(index); }

protected:
    const CRuntimeClass* GetElementClass() const override { return std::remove_pointer_t<TYPE>::GetThisClass(); }
};

}  // namespace KE
