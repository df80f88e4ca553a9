#pragma once
// How many ticks a played note ends before (negative) or after its written
// end, for thirteen classes of written duration: the plain values from the
// 64th to the whole note (even classes) and their triplets (odd classes).
#include <cstdint>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Object.h"

namespace KE {

class CEventNoteOn;
class CLocation;
class CStaffArrangement;
class CTrack;
class CUndoManager;

class CNoteDurationAdjustmentTable : public CObject {
    DECLARE_SERIAL(CNoteDurationAdjustmentTable)
public:
    static constexpr int kClassCount = 13;

    // A note as learning sees it.
    struct SNoteTiming {
        std::int32_t writtenDuration;
        std::int32_t writtenEnd;  // tick of the written end
        std::int32_t playedEnd;   // tick of the note-off (note-on + 1 without one)
    };

    CNoteDurationAdjustmentTable() { SetDefaults(); }

    // The 52 raw bytes of the 13 offsets, little-endian.
    void Serialize(CArchive& ar) override;

    void SetDefaults();
    void CopyTable(const CNoteDurationAdjustmentTable& other);
    static int ClassOf(std::int32_t duration);
    // The largest written duration a class covers.
    static std::int32_t ClassBound(int durationClass);
    std::int32_t GetOffset(std::int32_t duration) const { return m_offsets[ClassOf(duration)]; }
    std::int32_t GetClassOffset(int durationClass) const { return m_offsets[durationClass]; }
    // At least one tick of the note remains; values (when given) receives the
    // offset at class + 1. Returns the class.
    int SetOffset(std::int32_t duration, std::int32_t offset, std::int32_t* values = nullptr);

    // Each class with notes gets their average offset (toward zero); values,
    // when given, receives the 13 results at positions 1 to 13.
    void Learn(const std::vector<SNoteTiming>& notes, std::int32_t* values = nullptr);
    // The played end of a note becomes its written end plus its class's
    // offset, but never at or before its attack (undoable). A note without a
    // note-off is left alone.
    void ApplyToNote(CUndoManager* undo, CEventNoteOn* note, std::int32_t writtenDuration,
                     std::int32_t writtenEnd) const;

    // The written notes of the part's staves from `track` to `lastTrack`
    // (inclusive, in the part's staff order; only `track` when lastTrack is
    // null) that start at or after `from` and before `to`; tie continuations
    // are left out, since the note they continue is counted once.
    void LearnFromRegion(CStaffArrangement* part, CTrack* track, CTrack* lastTrack, const CLocation& from,
                         const CLocation& to, std::int32_t* values = nullptr);
    void ApplyToRegion(CUndoManager* undo, CStaffArrangement* part, CTrack* track, CTrack* lastTrack,
                       const CLocation& from, const CLocation& to) const;

private:
    std::int32_t m_offsets[kClassCount];
};

}  // namespace KE
