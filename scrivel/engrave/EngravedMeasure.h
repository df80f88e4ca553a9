#pragma once
// SEngravedMeasure: what the engraving pass decides for one staff measure,
// apart from the stored song: the written measure (chords, rests, beams and
// every per-chord result) and the signs the measure starts with. The drawn
// symbols are built from it; none of it is stored.
#include <vector>

#include "scrivel/engrave/WrittenMeasure.h"
#include "scrivel/events/EventPool.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"

namespace KE {

// A clef change inside the measure: from this position (ticks) on.
struct SClefChange {
    LONG position = 0;
    int clef = kClefTreble;

    bool operator==(const SClefChange&) const = default;
};

struct SEngravedMeasure {
    // One per staff measure of a pass, dropped once drawn.
    static void* operator new(std::size_t size) { return CEventPool::AllocateObject(size); }
    static void operator delete(void* p, std::size_t size) noexcept { CEventPool::FreeObject(p, size); }

    SWrittenMeasure written;
    // The clef and key in force at the measure start.
    int clef = kClefTreble;
    CKeySigDef key;
    // Clef changes inside the measure, in order of position.
    std::vector<SClefChange> clefChanges;
    // A meter symbol is drawn at the start, showing this meter.
    bool showMeter = false;
    CMeterDef shownMeter;
    // Some slice placed notes (the vertical measure's notes-present mark).
    bool notesPresent = false;
    // Grace notes of this measure are written in the next one, before the
    // main note that starts it.
    bool graceNotesIntoNext = false;

    bool operator==(const SEngravedMeasure&) const = default;
};

}  // namespace KE
