#include "undo/UndoIncrementalData.h"

namespace KE {

CUndoIncrementalData::~CUndoIncrementalData() {
    // Iteratively: a chain may hold thousands of records (emptying a long list).
    CUndoIncrementalData* p = m_pNext;
    m_pNext = nullptr;
    while (p) {
        CUndoIncrementalData* next = p->m_pNext;
        p->m_pNext = nullptr;
        p->Release();
        delete p;
        p = next;
    }
}

void CUndoIncrementalData::Apply(CUndoObj*) {}

}  // namespace KE
