/*
 * Supplies an empty Release for classes that need no cleanup.
 */
#include "undo/UndoData.h"

namespace KE {

CUndoData::~CUndoData() = default;

void CUndoData::Release() {}

}  // namespace KE
