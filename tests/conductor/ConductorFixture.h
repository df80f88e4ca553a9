#pragma once
// A new song whose conductor gets measures of the meters a test asks for.
#include <gtest/gtest.h>

#include <initializer_list>

#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/Song.h"
#include "undo/UndoManager.h"

namespace KE::test {

inline CSlice T(LONG ticks) { return CSlice::FromTicks(ticks); }
inline CLocation L(int measure, LONG ticks) { return CLocation(measure, T(ticks)); }

class ConductorFixture : public ::testing::Test {
protected:
    CSong song{nullptr, nullptr, nullptr, 0};
    CConductor* conductor = song.GetConductor();

    CUndoManager* undo() { return song.GetUndoManager(); }
    // Appends n measures of the meter (default grouping), no undo.
    void Add(int n, const CMeterDef& meter = CMeterDef(4, 4)) {
        conductor->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), conductor->GetMeasureCount() + n,
                               FinalBarline::MovesToEnd);
    }
    CConductorMeasure* M(int index) { return conductor->GetMeasureAt(index); }
    // Every start tick is the previous start plus the previous length, from 0,
    // and every index is its position.
    ::testing::AssertionResult StartsChain() {
        LONG expected = 0;
        for (int i = 0; i < conductor->GetMeasureCount(); ++i) {
            CConductorMeasure* m = M(i);
            if (m->GetIndex() != i)
                return ::testing::AssertionFailure() << "measure " << i << " has index " << m->GetIndex();
            if (m->GetStartTick() != expected)
                return ::testing::AssertionFailure()
                       << "measure " << i << " starts at " << m->GetStartTick() << ", expected " << expected;
            if (m->GetLengthTicks() != m->GetMeter().GetMeasureTicks())
                return ::testing::AssertionFailure() << "measure " << i << " length differs from its meter";
            expected += m->GetLengthTicks();
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace KE::test
