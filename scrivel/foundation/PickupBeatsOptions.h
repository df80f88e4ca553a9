#pragma once
// CPickupBeatsOptions: the count-in played before playback or recording (the
// pickup) and the measures played on after the end (the hangover). Stored in
// the song's base pass and changed through undoable edits.
#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "undo/UndoObj.h"

namespace KE {

class CPickupBeatsOptions : public CObject, public CUndoObj {
    DECLARE_SERIAL(CPickupBeatsOptions)
public:
    LONG m_additionalPickupBeats = 1;   // "AdditionalPickupBeats"
    LONG m_pickupMeasures = 1;          // "CountPartialStartMeasure"
    LONG m_fullMeasures = 0;            // "FullMeasures"
    LONG m_countHangoverBeats = 1;      // "CountHangoverBeats"
    LONG m_hangoverMeasures = 1;        // "AdditionalHangoverMeasures"
    LONG m_pickupWithoutMetronome = 1;  // "PlayPickupBeatsBeforePlaybackOrRecordingEvenIfNoMetronome"
    LONG m_pickupForRecordingOnly = 1;  // "PickupRecordingOnlyOrElseBothPlaybackAndRecording"
    LONG m_practicePickupMeasures = 0;  // "PickupMeasureCountForPractice"

    // Records its creation in the current undo manager (the library's convention).
    CPickupBeatsOptions();
    explicit CPickupBeatsOptions(CUndoManager* manager);

    void SetOptions(CUndoManager* manager, LONG additionalPickupBeats, LONG pickupMeasures, LONG fullMeasures,
                    LONG countHangoverBeats, LONG hangoverMeasures, LONG pickupWithoutMetronome,
                    LONG pickupForRecordingOnly, LONG practicePickupMeasures);
    bool SameOptions(const CPickupBeatsOptions& o) const;

    // Reads take the song file's version from the archive's pass context
    // (fields newer than the file keep their defaults).
    void Serialize(CArchive& ar) override;
    void SerializeForVersion(CArchive& ar, int fileVersion);

    // Ticks counted in before `location`. The conductor gives
    // GetTickOfLocation(const CLocation&) and GetMeter(int).
    template <class TConductor>
    LONG GetPickupTicks(const TConductor& conductor, const CLocation& location, bool practice) const;
    template <class TConductor>
    LONG GetHangoverTicks(const TConductor& conductor, const CLocation& location) const;

    // Undo: a snapshot is an object of this class, with all eight options.
    CUndoObj* Clone() const override;
    void CopyFrom(const CUndoObj* other) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, const CPickupBeatsOptions& s) {
        visit(m_additionalPickupBeats, s.m_additionalPickupBeats);
        visit(m_pickupMeasures, s.m_pickupMeasures);
        visit(m_fullMeasures, s.m_fullMeasures);
        visit(m_countHangoverBeats, s.m_countHangoverBeats);
        visit(m_hangoverMeasures, s.m_hangoverMeasures);
        visit(m_pickupWithoutMetronome, s.m_pickupWithoutMetronome);
        visit(m_pickupForRecordingOnly, s.m_pickupForRecordingOnly);
        visit(m_practicePickupMeasures, s.m_practicePickupMeasures);
    }
};

template <class TConductor>
LONG CPickupBeatsOptions::GetPickupTicks(const TConductor& conductor, const CLocation& location, bool practice) const {
    const LONG n = practice ? m_practicePickupMeasures : m_pickupMeasures;
    if (n == 0) return 0;
    CLocation start;
    start.InitAtMeasureStart(location.m_measure - n);
    std::int64_t extra = 0;
    if (start.m_measure < 0) {
        extra = -std::int64_t(start.m_measure) * conductor.GetMeter(0).GetMeasureTicks();
        start.m_measure = 0;
    }
    return LONG(extra + conductor.GetTickOfLocation(location) - conductor.GetTickOfLocation(start));
}

template <class TConductor>
LONG CPickupBeatsOptions::GetHangoverTicks(const TConductor& conductor, const CLocation& location) const {
    const LONG n = m_hangoverMeasures;
    if (n == 0) return 0;
    CLocation end(location.m_measure + n, location.m_slice);
    if (end.m_slice > g_sliceZero) end = CLocation(end.m_measure + 1, g_sliceZero);
    return LONG(std::int64_t(conductor.GetTickOfLocation(end)) - conductor.GetTickOfLocation(location));
}

}  // namespace KE
