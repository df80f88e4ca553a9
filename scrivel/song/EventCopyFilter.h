#pragma once
// What a region clear, copy, cut or paste touches: the notes and every event
// (kind 0) or only value events (kind 1) of one class and number, and on the
// conductor whether its slices (or only their chord names) go with a clear.
// The commands also record whether the tempo graph was on display.
#include <cstdint>

#include "platform/core/Object.h"

namespace KE {

class CEventCopyFilter {
public:
    enum class Kind { AllEvents = 0, ValueEvents = 1 };

    Kind kind = Kind::AllEvents;
    // Value events of this class only; null for any value event class.
    const CRuntimeClass* eventClass = nullptr;
    // Controller (or similar) number; 0 for any.
    int number = 0;
    std::int32_t limits[2] = {1073741823, 1073741823};
    // A clear may delete the conductor's slices, or only their chord names.
    bool conductorSlices = false;
    bool conductorChordNames = false;
    // The tempo graph is the graph on display; the region operations copy
    // by kind and class alone and do not read it.
    bool tempoGraph = false;
};

}  // namespace KE
