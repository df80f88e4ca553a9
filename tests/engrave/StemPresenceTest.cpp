// Every stemmed value gets a stem of full length on each line and space of the
// staff. Staff positions count from the top line whatever the clef, so the
// table stands for treble and bass staves alike.
#include <gtest/gtest.h>

#include "MeasureBuilder.h"
#include "scrivel/engrave/Stems.h"

using namespace KE;
using namespace KE::test;

namespace {

constexpr int kStep = 32;

SWrittenMeasure OneNote(int position, LONG duration, int flags, int dots) {
    SWrittenMeasure m = Measure(CMeterDef(3, 4), Grouping({1, 1, 1}, 4));
    SWrittenChord c;
    c.duration = c.writtenDuration = duration;
    c.flagCount = flags;
    c.dots = dots;
    SWrittenHead h;
    h.staffPosition = position;
    h.pitch = 80 - position;
    c.heads.push_back(h);
    m.chords.push_back(c);
    return m;
}

}  // namespace

TEST(StemPresence, EveryLineAndSpaceOfTheStaff) {
    struct Value {
        const char* name;
        LONG duration;
        int flags, dots;
    };
    const Value values[] = {
        {"half", 960, -1, 0}, {"dotted half", 1440, -1, 1}, {"quarter", 480, 0, 0}, {"eighth", 240, 1, 0}};
    // Treble: F5 E5 D5 C5 B4 A4 G4 F4 E4; bass: A3 G3 F3 E3 D3 C3 B2 A2 G2.
    struct Place {
        int position;
        int direction;  // 1 up, 2 down
    };
    const Place places[] = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 1}, {6, 1}, {7, 1}, {8, 1}};
    for (const Value& v : values) {
        for (const Place& p : places) {
            SWrittenMeasure m = OneNote(p.position, v.duration, v.flags, v.dots);
            SetStemDirections(m);
            SetStemEnds(m, {});
            const SWrittenChord& c = m.chords[0];
            const int head = kStep * p.position;
            EXPECT_EQ(c.stemDirection, p.direction) << v.name << " at " << p.position;
            // At least three spaces, pointing away from the head.
            const int length = c.stemDirection == 1 ? head - c.stemEnd : c.stemEnd - head;
            EXPECT_GE(length, 6 * kStep) << v.name << " at " << p.position;
            EXPECT_LE(length, 7 * kStep) << v.name << " at " << p.position;
        }
    }
}
