/*
 * Stores and loads the record through one loop for both directions, so the two locations keep the
 * same order in writing and reading.
 */
#include "scrivel/engrave/EngraveUpbeat.h"

#include "platform/core/Archive.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/song/MeasureStorage.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveUpbeat, CEngrave, VERSIONABLE_SCHEMA | 600)

void CEngraveUpbeat::Serialize(CArchive& ar) {
    // The base part leads the record and must be read first.
    CEngrave::Serialize(ar);
    for (CLocation* l : {&m_first, &m_second}) {
        if (ar.IsStoring()) {
            ar << WORD(l->m_measure);
            StoreSlice(ar, l->m_slice);
        } else {
            l->m_measure = ar.ReadWord();
            LoadSlice(ar, l->m_slice);
        }
    }
}

}  // namespace KE
