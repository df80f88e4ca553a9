#include "undo/UndoSnapshot.h"

namespace KE {

CUndoSnapshot::~CUndoSnapshot() = default;

}  // namespace KE
