/*
 * Holds the count-in and hangover options as one undoable object. An edit goes through SetOptions,
 * which prepares the undo step and then overwrites all eight fields, while Clone and CopyFrom
 * serve the snapshots. The archive layout has its own field order, different from that of the
 * members, and reading fills in what older song files lack.
 */
#include "scrivel/foundation/PickupBeatsOptions.h"

#include "platform/core/Archive.h"
#include "scrivel/foundation/IncrementalSection.h"

namespace KE {

IMPLEMENT_SERIAL(CPickupBeatsOptions, CObject, VERSIONABLE_SCHEMA | 600)

CPickupBeatsOptions::CPickupBeatsOptions() = default;

CPickupBeatsOptions::CPickupBeatsOptions(CUndoManager* manager) : CUndoObj(manager) {}

void CPickupBeatsOptions::SetOptions(CUndoManager* manager, LONG additionalPickupBeats, LONG pickupMeasures,
                                     LONG fullMeasures, LONG countHangoverBeats, LONG hangoverMeasures,
                                     LONG pickupWithoutMetronome, LONG pickupForRecordingOnly,
                                     LONG practicePickupMeasures) {
    // Has to come before the assignments, since a snapshot taken later would hold the new values.
    PrepareModify(manager);
    m_additionalPickupBeats = additionalPickupBeats;
    m_pickupMeasures = pickupMeasures;
    m_fullMeasures = fullMeasures;
    m_countHangoverBeats = countHangoverBeats;
    m_hangoverMeasures = hangoverMeasures;
    m_pickupWithoutMetronome = pickupWithoutMetronome;
    m_pickupForRecordingOnly = pickupForRecordingOnly;
    m_practicePickupMeasures = practicePickupMeasures;
}

bool CPickupBeatsOptions::SameOptions(const CPickupBeatsOptions& o) const {
    return m_additionalPickupBeats == o.m_additionalPickupBeats && m_pickupMeasures == o.m_pickupMeasures &&
           m_fullMeasures == o.m_fullMeasures && m_countHangoverBeats == o.m_countHangoverBeats &&
           m_hangoverMeasures == o.m_hangoverMeasures && m_pickupWithoutMetronome == o.m_pickupWithoutMetronome &&
           m_pickupForRecordingOnly == o.m_pickupForRecordingOnly &&
           m_practicePickupMeasures == o.m_practicePickupMeasures;
}

void CPickupBeatsOptions::Serialize(CArchive& ar) { SerializeForVersion(ar, GetArchiveFileVersion(ar)); }

void CPickupBeatsOptions::SerializeForVersion(CArchive& ar, int v) {
    if (ar.IsStoring()) {
        // The casts keep only the low 8 or 16 bits: 300 additional beats would be stored as 44.
        // Order and widths must match the reads below.
        ar << BYTE(m_additionalPickupBeats) << BYTE(m_countHangoverBeats) << WORD(m_pickupMeasures)
           << WORD(m_fullMeasures) << WORD(m_hangoverMeasures) << BYTE(m_pickupWithoutMetronome)
           << BYTE(m_pickupForRecordingOnly) << WORD(m_practicePickupMeasures);
        return;
    }
    const bool current = v < 0;  // no version known: the current layout
    m_additionalPickupBeats = ar.ReadByte();
    m_countHangoverBeats = ar.ReadByte();
    m_pickupMeasures = ar.ReadWord();
    m_fullMeasures = ar.ReadWord();
    m_hangoverMeasures = ar.ReadWord();
    // Reads a byte only if the file's version has one; otherwise every later read would be
    // shifted.
    m_pickupWithoutMetronome = (current || v >= 438) ? LONG(ar.ReadByte()) : 1;
    m_pickupForRecordingOnly = (current || v >= 439) ? LONG(ar.ReadByte()) : 1;
    // Files before 496 take over the ordinary pickup length, so m_pickupMeasures must already have
    // been read.
    m_practicePickupMeasures = (current || v >= 496) ? LONG(ar.ReadShort()) : m_pickupMeasures;
}

// The new object has default options; the values arrive through CopyFrom.
CUndoObj* CPickupBeatsOptions::Clone() const { return new CPickupBeatsOptions(nullptr); }

void CPickupBeatsOptions::CopyFrom(const CUndoObj* other) {
    // A null or differently typed source leaves the options unchanged.
    if (const auto* o = dynamic_cast<const CPickupBeatsOptions*>(other)) CopySnapshotFields(*this, *o);
}

}  // namespace KE
