/*
 * Holds a single static pointer to the registered implementation without owning it: Register swaps
 * the pointer and deletes nothing, and Get raises the internal error while it is null.
 */
#include "scrivel/song/NoteChainOperations.h"

#include "scrivel/foundation/OndrelException.h"

namespace KE {

CNoteChainOperations* CNoteChainOperations::s_pInstance = nullptr;

CNoteChainOperations& CNoteChainOperations::Get() {
    if (!s_pInstance) KE_INTERNAL_ERROR();
    return *s_pInstance;
}

CNoteChainOperations* CNoteChainOperations::Register(CNoteChainOperations* operations) {
    CNoteChainOperations* previous = s_pInstance;
    s_pInstance = operations;
    return previous;
}

}  // namespace KE
