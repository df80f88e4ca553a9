#include "scrivel/events/NoteDurationAdjustmentTable.h"

#include <algorithm>

#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/NoteValue.h"

namespace KE {

IMPLEMENT_SERIAL(CNoteDurationAdjustmentTable, CObject, VERSIONABLE_SCHEMA | 600)

namespace {
constexpr std::int32_t kBounds[CNoteDurationAdjustmentTable::kClassCount] = {30,  40,  60,  80,  120,  160, 240,
                                                                             320, 480, 640, 960, 1280, 1920};
constexpr std::int32_t kDefaults[CNoteDurationAdjustmentTable::kClassCount] = {-3,  -5,  -7,  -7,  -7,  -7, -7,
                                                                               -11, -15, -22, -30, -45, -60};
}  // namespace

void CNoteDurationAdjustmentTable::SetDefaults() { std::copy(std::begin(kDefaults), std::end(kDefaults), m_offsets); }

void CNoteDurationAdjustmentTable::CopyTable(const CNoteDurationAdjustmentTable& other) {
    std::copy(std::begin(other.m_offsets), std::end(other.m_offsets), m_offsets);
}

void CNoteDurationAdjustmentTable::Serialize(CArchive& ar) {
    for (std::int32_t& offset : m_offsets) {
        if (ar.IsStoring())
            ar << offset;
        else
            offset = ar.ReadLong();
    }
}

std::int32_t CNoteDurationAdjustmentTable::ClassBound(int durationClass) {
    return kBounds[std::clamp(durationClass, 0, kClassCount - 1)];
}

int CNoteDurationAdjustmentTable::ClassOf(std::int32_t duration) {
    LONG level = 0, dots = 0, tuplet = 0;
    const bool plain = FactorTupletRatio(duration, level, dots, tuplet);
    const bool isTuplet = tuplet != 0 || !plain;
    for (int c = 0; c < kClassCount; ++c) {
        if ((c & 1) && !isTuplet) continue;
        if (kBounds[c] >= duration) return c;
    }
    return kClassCount - 1;
}

int CNoteDurationAdjustmentTable::SetOffset(std::int32_t duration, std::int32_t offset, std::int32_t* values) {
    if (duration + offset < 1) offset = 1 - duration;
    const int c = ClassOf(duration);
    m_offsets[c] = offset;
    if (values) values[c + 1] = offset;
    return c;
}

void CNoteDurationAdjustmentTable::Learn(const std::vector<SNoteTiming>& notes, std::int32_t* values) {
    std::int64_t sums[kClassCount] = {};
    int counts[kClassCount] = {};
    for (const SNoteTiming& note : notes) {
        const int c = ClassOf(note.writtenDuration);
        sums[c] += std::int64_t(note.playedEnd) - note.writtenEnd;
        ++counts[c];
    }
    for (int c = 0; c < kClassCount; ++c) {
        if (counts[c]) m_offsets[c] = std::int32_t(sums[c] / counts[c]);
        if (values) values[c + 1] = m_offsets[c];
    }
}

void CNoteDurationAdjustmentTable::ApplyToNote(CUndoManager* undo, CEventNoteOn* note, std::int32_t writtenDuration,
                                               std::int32_t writtenEnd) const {
    if (!note || !note->GetNoteOff()) return;
    note->SetNoteOffTime(undo, writtenEnd + GetOffset(writtenDuration), true);
}

}  // namespace KE
