// An octave line ends where its passage does: it never runs on over several
// measures of rests to the next high passage, where it would stand over an empty
// staff (or over none, on systems that leave the staff out).
#include <gtest/gtest.h>

#include "OctaveLineTestSupport.h"

using tx::ExpectOctaveLines;
using tx::OctaveLineCase;
using tx::Quarters;

TEST(OctaveLineRests, MeasuresOfRestsBetweenHighPassagesEndTheLine) {
    const OctaveLineCase cases[] = {
        {"three measures of rests between two high passages",
         Quarters({{91, 93, 95, 91}, {0}, {0}, {0}, {93, 95, 96, 93}, {72}}),
         {"8va 0..1919", "8va 7680..9599"}},
        {"the same under 15ma, and a lone high note after rests stays out",
         Quarters({{103, 105, 107, 103}, {0}, {0}, {0}, {105, 107, 108, 105}, {0}, {0}, {0}, {91}}),
         {"15ma 0..1919", "15ma 7680..9599"}},
        {"a bass passage and another after rests",
         Quarters({{28, 26, 24, 28}, {0}, {0}, {0}, {26, 24, 28, 26}, {40}}),
         {"8vb 0..1919", "8vb 7680..9599"}},
        // An engraver carries a line over a bar's rest rather than restart it.
        {"a measure of rests keeps one line",
         Quarters({{91, 93, 95, 91}, {0}, {0, 93, 95, 96}, {72}}),
         {"8va 0..5759"}},
    };
    ExpectOctaveLines(cases, 10);
}
