/*
 * Defined here because destroying the selection list needs its full type, which the header lacks.
 */
#include "app/view/ViewUndoSnapshot.h"

#include "scrivel/score/SelectedOndrelList.h"

namespace CX {

CViewUndoSnapshot::CViewUndoSnapshot(KE::CScore* score)
    : selection(score ? std::make_unique<KE::CSelectedOndrelList>(score) : nullptr) {}

CViewUndoSnapshot::~CViewUndoSnapshot() = default;

}  // namespace CX
