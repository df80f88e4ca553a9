#pragma once
// One measure of a written track: its slices in position order, its zones
// (single or split voices, plain or tuplets), its clef and its key.
#include <cstdint>
#include <memory>
#include <vector>

#include "scrivel/events/EventPool.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/transcribe/WrittenSlice.h"
#include "scrivel/transcribe/WrittenZone.h"

namespace KE {

class CWrittenTrack;

// The key a measure is given: as written, or as sounding (a concert-pitch
// part), with its key-change flag. Unset until a key step gives one.
struct SWrittenKey {
    CKeySigDef key;
    bool givenAsWritten = true;
    int keyChange = 0;
    bool set = false;
};

class CWrittenMeasure {
public:
    CWrittenMeasure(CWrittenTrack* track, int index, std::int32_t startTick, std::int32_t length,
                    const CMeterDef& meter);

    // Every track measure of a song has one while it is transcribed.
    static void* operator new(std::size_t size) { return CEventPool::AllocateObject(size); }
    static void operator delete(void* p, std::size_t size) noexcept { CEventPool::FreeObject(p, size); }

    CWrittenTrack* GetTrack() const { return m_track; }
    int GetIndex() const { return m_index; }
    std::int32_t GetStartTick() const { return m_startTick; }
    std::int32_t GetLength() const { return m_length; }
    const CMeterDef& GetMeter() const { return m_meter; }

    // ---- slices ----
    const std::vector<std::unique_ptr<CWrittenSlice>>& GetSlices() const { return m_slices; }
    CWrittenSlice* FindSlice(std::int32_t tick) const;
    CWrittenSlice* FindOrCreateSlice(std::int32_t tick);
    CWrittenSlice* GetFirstSlice() const { return m_slices.empty() ? nullptr : m_slices.front().get(); }
    CWrittenSlice* GetLastSlice() const { return m_slices.empty() ? nullptr : m_slices.back().get(); }
    CWrittenSlice* GetNextSlice(const CWrittenSlice* slice) const;
    CWrittenSlice* GetPrevSlice(const CWrittenSlice* slice) const;
    // Slices without pieces and without end or rest marks go.
    void RemoveEmptySlices();
    // No piece in any slice and one plain zone: the per-measure clean-ups
    // have nothing to do here unless a note is carried in from before.
    bool HoldsNothing() const {
        if (m_zones.size() != 1 || m_zones[0].split || m_zones[0].tuplet != 0) return false;
        for (const auto& s : m_slices)
            if (!s->IsEmpty()) return false;
        return true;
    }

    // ---- zones ----
    const std::vector<CWrittenZone>& GetZones() const { return m_zones; }
    // The zone covering the tick (the last one at the measure's end).
    const CWrittenZone& GetZoneAt(std::int32_t tick) const;
    // [from, to) becomes one zone of the kind, keeping whether it is split.
    void SetTupletZone(std::int32_t from, std::int32_t to, int tuplet);
    // [from, to) is written with two voices, each zone keeping its tuplet kind.
    void SetSplitRegion(std::int32_t from, std::int32_t to, bool split);
    // Neighbouring plain zones alike in voices become one.
    void NormaliseZones();

    // ---- clef and key ----
    int clef = kClefTreble;
    // Clef changes inside the measure, in tick order (measure-relative ticks).
    struct SClefChange {
        std::int32_t tick;
        int clef;
    };
    std::vector<SClefChange> clefChanges;
    // Octave lines starting in the measure: the tick they start at, how many
    // ticks they run (into later measures too) and their kind (0 "8va",
    // 1 "8va bassa", 2 "15ma").
    struct SOctaveLine {
        std::int32_t tick;
        std::int32_t length;
        int kind;
    };
    std::vector<SOctaveLine> octaveLines;
    SWrittenKey key;

private:
    void cutZonesAt(std::int32_t tick);
    int findSliceIndex(const CWrittenSlice* slice) const;

    CWrittenTrack* m_track;
    int m_index;
    std::int32_t m_startTick;
    std::int32_t m_length;
    CMeterDef m_meter;
    std::vector<std::unique_ptr<CWrittenSlice>> m_slices;
    std::vector<CWrittenZone> m_zones;
};

}  // namespace KE
