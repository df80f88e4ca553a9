#pragma once
// The loudness of a set of notes as the note tool describes it: average,
// highest and lowest velocity, the crescendo across them and the contrast
// between them, from a least-squares line through the loudest note of each
// time.
#include <QString>

#include <vector>

namespace CX {

class CNoteLoudnessStats {
public:
    struct SNote {
        long tick = 0;  // as-written attack
        int baseVelocity = 0;
        int currentVelocity = 0;
    };

    // False for no notes; the fields are then zero.
    bool Compute(std::vector<SNote> notes);

    // The status-bar text of the last computation.
    QString StatusText() const;
    // Velocity on the regression line at the tick, truncated toward zero.
    long LineAt(long tick) const;

    int average = 0;
    int high = 0;
    int low = 0;
    int contrast = 0;
    int crescendo = 0;
    int count = 0;
    int distinctTicks = 0;
    long earliest = 0;
    long latest = 0;
    double intercept = 0;
    double slope = 0;
};

}  // namespace CX
