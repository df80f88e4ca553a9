/*
 * Pins the values a CTranscriptionOptions starts with, what each rhythm style loads into its
 * cluster tables, and the listed style names and descriptions. Table rows are checked by index, so
 * their order matters as well as their number. Style names are case-sensitive.
 */
#include <gtest/gtest.h>

#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;

TEST(TranscriptionOptions, UnfilledRecordKeepsTheConstructionValues) {
    CTranscriptionOptions o;
    EXPECT_EQ(o.splitVoices, 0);
    EXPECT_EQ(o.removeOverlaps, 1);
    EXPECT_EQ(o.smallestKeptRest, 240);
    EXPECT_EQ(o.graceNotes, 1);
    EXPECT_EQ(o.soloMode, 0);
    EXPECT_EQ(o.longestShownLyric, 12);
    EXPECT_EQ(o.captureWindow, 78);
    EXPECT_EQ(o.oneClusterLimit, 480);
    EXPECT_EQ(o.denseIntervalCost, 400);
    EXPECT_EQ(GetDefaultMinRestNotRemoved(), 7680);
}

TEST(TranscriptionOptions, StylesLoadTheirTables) {
    struct Case {
        const char* name;
        size_t one, two, three;
        int threeWeight;
        int row5Minimum;
    };
    // The last three names match no style and are expected to give the Standard values.
    const Case cases[] = {
        {"Standard", 17, 17, 3, 400, 480}, {"Swing", 9, 7, 3, 100, 480}, {"Syncopated", 17, 17, 3, 400, 240},
        {"swing", 17, 17, 3, 400, 480},    {"", 17, 17, 3, 400, 480},    {"Jazz", 17, 17, 3, 400, 480},
    };
    for (const Case& c : cases) {
        CTranscriptionOptions o;
        // Starting from Swing's 9 and 7 rows also shows that an unknown name really reloads: were
        // it ignored, the sizes would not become 17.
        o.ApplyRhythmStyle("Swing");  // every load replaces the tables whole
        o.ApplyRhythmStyle(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(o.oneClusterTable.size(), c.one);
        EXPECT_EQ(o.twoClusterTable.size(), c.two);
        EXPECT_EQ(o.threeClusterTable.size(), c.three);
        ASSERT_EQ(o.fourClusterTable.size(), 1u);
        EXPECT_EQ(o.fourClusterTable[0].tuplet, 5);
        EXPECT_EQ(o.threeClusterTable[0].weight, c.threeWeight);
        // Index 4 is the fifth row. Its minimum tells Syncopated (240) from Standard (480), which
        // agree in the other values compared here.
        EXPECT_EQ(o.oneClusterTable[4].minimum, c.row5Minimum);
    }
    CTranscriptionOptions syncopated;
    syncopated.ApplyRhythmStyle("Syncopated");
    EXPECT_EQ(syncopated.oneClusterTable[6].minimum, 240);
    EXPECT_EQ(syncopated.oneClusterTable[8].minimum, 240);
    EXPECT_EQ(syncopated.oneClusterTable[5].minimum, 120);
    // Swing has no triplet rows for single clusters.
    CTranscriptionOptions swing;
    swing.ApplyRhythmStyle("Swing");
    for (const SOneClusterRow& r : swing.oneClusterTable) EXPECT_EQ(r.tuplet, 0);
}

TEST(TranscriptionOptions, StyleNamesAndDescriptions) {
    std::vector<std::string> names;
    ListRhythmStyles(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Standard", "Swing", "Syncopated"}));
    // Starts non-empty to show that the call replaces the text instead of appending to it.
    std::string text = "old";
    GetRhythmStyleDescription("Swing", text);
    EXPECT_EQ(text.rfind("The Swing rhythm styles displays", 0), 0u);
    // The lower-case name is unknown, and the Swing text left from the call before must be
    // cleared.
    GetRhythmStyleDescription("standard", text);
    EXPECT_EQ(text, "");
}
