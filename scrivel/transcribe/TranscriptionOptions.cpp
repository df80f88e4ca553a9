/*
 * Fills an options object with one rhythm style, copying constant pattern arrays into the object's
 * own vectors. The constructor loads Standard, so the tables start out filled; a later
 * ApplyRhythmStyle call replaces scalars and tables alike but leaves the switches as they are.
 * Because the vectors are copies, Syncopated can edit single rows without changing the constants.
 */
#include "scrivel/transcribe/TranscriptionOptions.h"

#include <iterator>

namespace KE {

namespace {

// Positions scale with the interval: {160, 240, 0, 0, 3, 200} on a 240-tick interval lies 240 *
// 160 / 480 = 80 ticks in and needs a cluster at both ends. Keep the row order, since
// ApplyRhythmStyle edits three rows of its copy by index.
const SOneClusterRow kStandardOne[] = {
    {0, 15, 2, 2, 0, 100},    {480, 15, 2, 2, 0, 100},  {240, 30, 0, 2, 0, 125},  {240, 30, 2, 0, 0, 125},
    {240, 480, 1, 1, 0, 125}, {120, 120, 0, 2, 0, 150}, {120, 480, 1, 2, 0, 150}, {360, 120, 2, 0, 0, 150},
    {360, 480, 2, 1, 0, 150}, {60, 240, 0, 2, 0, 200},  {420, 240, 2, 0, 0, 200}, {30, 240, 0, 2, 0, 200},
    {450, 240, 2, 0, 0, 200}, {160, 240, 0, 0, 3, 200}, {320, 240, 0, 0, 3, 200}, {160, 240, 0, 1, 3, 400},
    {320, 240, 0, 1, 3, 400},
};

// Position 480 is the interval's own end, so {240, 480} means one cluster halfway and one on the
// end.
const STwoClusterRow kStandardTwo[] = {
    {{0, 240}, 30, 1920, 0, 100},    {{0, 360}, 60, 1920, 0, 125},    {{0, 120}, 60, 1920, 0, 125},
    {{240, 480}, 30, 1920, 0, 100},  {{360, 480}, 60, 1920, 0, 125},  {{120, 480}, 60, 1920, 0, 125},
    {{240, 360}, 60, 1920, 0, 125},  {{120, 240}, 60, 1920, 0, 125},  {{180, 240}, 120, 1920, 0, 133},
    {{210, 240}, 240, 1920, 0, 200}, {{120, 360}, 120, 1920, 0, 166}, {{60, 120}, 120, 1920, 0, 200},
    {{360, 420}, 120, 1920, 0, 200}, {{160, 320}, 30, 1920, 3, 166},  {{240, 320}, 240, 480, 3, 400},
    {{240, 300}, 240, 1920, 0, 133}, {{240, 270}, 240, 1920, 0, 200},
};

const SThreeClusterRow kStandardThree[] = {
    {{80, 160, 320}, 240, 480, 3, 400},
    {{160, 240, 320}, 240, 480, 3, 400},
    {{160, 320, 400}, 240, 480, 3, 400},
};

// Fifths of the interval, in steps of 96; every style loads this table.
const SFourClusterRow kFour[] = {
    {{96, 192, 288, 384}, 30, 480, 5, 250},
};

const SOneClusterRow kSwingOne[] = {
    {0, 15, 2, 2, 0, 100},    {480, 15, 2, 2, 0, 100},  {240, 30, 0, 2, 0, 125},
    {240, 30, 2, 0, 0, 125},  {240, 480, 1, 1, 0, 125}, {60, 240, 0, 2, 0, 200},
    {420, 240, 2, 0, 0, 200}, {30, 240, 0, 2, 0, 250},  {450, 240, 2, 0, 0, 250},
};

// The {160, 320} triplet stops at 480 ticks here, against 1920 in Standard.
const STwoClusterRow kSwingTwo[] = {
    {{0, 240}, 30, 1920, 0, 100},   {{0, 360}, 60, 1920, 0, 125},   {{240, 480}, 30, 1920, 0, 100},
    {{240, 360}, 60, 1920, 0, 125}, {{120, 240}, 60, 1920, 0, 125}, {{210, 240}, 240, 1920, 0, 200},
    {{160, 320}, 30, 480, 3, 166},
};

// The Standard positions at neutral weight, so the same timing error counts a quarter of what the
// 400 there makes it.
const SThreeClusterRow kSwingThree[] = {
    {{80, 160, 320}, 240, 480, 3, 100},
    {{160, 240, 320}, 240, 480, 3, 100},
    {{160, 320, 400}, 240, 480, 3, 100},
};

struct SStyleText {
    const char* name;
    const char* description;
};

// ApplyRhythmStyle compares against its own literals, so a name added only here would be listed
// but would load Standard.
const SStyleText kStyles[] = {
    {"Standard",
     "The Standard rhythm style displays a wide variety of rhythms, including singled and double dotted notes, full "
     "and partial triplets, and full quintuplets."},
    {"Swing",
     "The Swing rhythm styles displays 'quarter note + eighth note triplet' rhythms and 'dotted eighth + sixteenth' "
     "rhythms as eighth note pairs. Choose this style for jazz and blues music."},
    {"Syncopated",
     "The Syncopated rhythm style tends to more literally displayed rhythms that are off the beat. Choose this style "
     "for ragtime, and certain rock and funk music with highly precise syncopated rhythms."},
};

template <class T, size_t N>
std::vector<T> rows(const T (&table)[N]) {
    return std::vector<T>(std::begin(table), std::end(table));
}

}  // namespace

CTranscriptionOptions::CTranscriptionOptions() { ApplyRhythmStyle("Standard"); }

void CTranscriptionOptions::ApplyRhythmStyle(const std::string& name) {
    // The scalars are the same in every style.
    captureWindow = 78;
    oneClusterLimit = 480;
    denseIntervalCost = 400;
    fourClusterTable = rows(kFour);
    if (name == "Swing") {
        oneClusterTable = rows(kSwingOne);
        twoClusterTable = rows(kSwingTwo);
        threeClusterTable = rows(kSwingThree);
        return;
    }
    // Unknown names end up here too; Syncopated starts from these rows and then edits them.
    oneClusterTable = rows(kStandardOne);
    twoClusterTable = rows(kStandardTwo);
    threeClusterTable = rows(kStandardThree);
    if (name == "Syncopated") {
        // Rows 5, 7 and 9: off-beat singles need only a half-note interval.
        oneClusterTable[4].minimum = 240;
        oneClusterTable[6].minimum = 240;
        oneClusterTable[8].minimum = 240;
    }
}

void ListRhythmStyles(std::vector<std::string>& names) {
    for (const SStyleText& s : kStyles) names.emplace_back(s.name);
}

void GetRhythmStyleDescription(const std::string& name, std::string& text) {
    text.clear();
    for (const SStyleText& s : kStyles)
        if (name == s.name) text = s.description;
}

// A new options object does not take this value: its smallestKeptRest starts at 240 until a caller
// sets it.
std::int32_t GetDefaultMinRestNotRemoved() { return kNeverRemoveRests; }

}  // namespace KE
