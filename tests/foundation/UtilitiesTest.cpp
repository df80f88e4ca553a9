/*
 * Checks the small helpers for numbers, names, lines of text, paths, hex bytes, colours, settings
 * and file lists, mostly by tables of inputs and expected results. Several helpers return a result
 * through arguments, so the tests fill these beforehand to see what is written and what is left
 * alone. The tests that touch the disk work in a folder from TempFolder and remove it themselves
 * at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/core/PrivateProfile.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/foundation/Utilities.h"

using namespace KE;

TEST(Utilities, GcdAndScaling) {
    // A zero on either side gives 1, so a caller may divide by the result. A negative operand
    // makes the result negative, so dividing by it also turns the signs round.
    const LONG gcds[][3] = {{0, 9, 1}, {9, 0, 1}, {12, 18, 6}, {-4, 8, -4}, {-4, 6, -2}, {4, -6, -2}, {-4, -6, -2},
                            {7, 13, 1}};
    for (const auto& c : gcds) EXPECT_EQ(gcd(c[0], c[1]), c[2]) << c[0] << "," << c[1];
    // The rows are value, multiplier, divisor and result. A zero divisor gives back the value, or
    // the multiplier if the value is zero too. 21 / 2 is cut to 10, and the last row has a product
    // of 10000000000, which does not fit in 32 bits.
    const LONG scales[][4] = {{3, 5, 0, 3}, {0, 5, 0, 5}, {7, 3, 2, 10}, {-7, 3, 2, -10}, {100000, 100000, 1000, 10000000}};
    for (const auto& c : scales) EXPECT_EQ(ScaleByRatio(c[0], c[1], c[2]), c[3]);
    const LONG zero[2] = {0, 0}, one[2] = {0, 1};
    EXPECT_TRUE(IsZeroPair(zero));
    EXPECT_FALSE(IsZeroPair(one));
}

TEST(Utilities, NameSeries) {
    const std::pair<const char*, const char*> cases[] = {
        // clang-format off
        {"", "1"}, {"Part", "Part 1"}, {"Part 1", "Part 2"}, {"12", "13"}, {"Piano 9", "Piano 10"},
        {"Take99", "Take100"}, {"Mix 007", "Mix 8"}, {"99999999999999999999", "100000000000000000000"},
        // clang-format on
    };
    // A trailing number is raised by one and loses its leading zeros, while a name without one
    // gets a space and 1. The row of twenty nines is beyond 64 bits, so the digits cannot pass
    // through an integer.
    for (auto [in, out] : cases) {
        std::string s = in;
        IncrementNameNumber(s);
        EXPECT_EQ(s, out) << in;
    }
}

TEST(Utilities, LinesOfText) {
    EXPECT_TRUE(IsBlankText(""));
    EXPECT_TRUE(IsBlankText(" \r\n "));
    EXPECT_FALSE(IsBlankText(" a "));
    EXPECT_FALSE(IsBlankText("\t"));

    EXPECT_EQ(GetLineOfText("a\nb\nc", 1), "b");
    // A line feed followed by a carriage return is one separator, so the return must not show up
    // at the start of the next line.
    EXPECT_EQ(GetLineOfText("a\n\rb", 0), "a");
    EXPECT_EQ(GetLineOfText("a\n\rb", 1), "b");
    EXPECT_EQ(GetLineOfText("a\nb", 5), "");

    // clang-format off
    struct Case { const char* text; int n; const char* line; const char* result; };
    // clang-format on
    const Case cases[] = {
        {"a\nb\nc", 1, "X", "a\nX\nc"},
        {"a\nb\nc", 2, "X", "a\nb\nX"},
        {"a\nb\nc", 0, "X", "X\nb\nc"},
        {"a\n\rb\n\rc", 1, "X", "a\n\rX\nc"},
        {"a\nb", 3, "X", "a\nb\n\nX\n"},
        {"", 0, "X", "X\n"},
        {"", 2, "X", "\n\nX\n"},
        {"a\nb\n", 1, "X", "a\nX"},
        {"a\nb\n", 2, "X", "a\nb\nX\n"},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        ReplaceLineOfText(s, c.n, c.line);
        EXPECT_EQ(s, c.result) << "line " << c.n << " of \"" << c.text << "\"";
    }

    // The first character stays even if it is a line end, so two line feeds leave one.
    const std::pair<const char*, const char*> trims[] = {{"abc\r\n\n", "abc"}, {"\n\n", "\n"}, {"", ""}, {"x", "x"}};
    for (auto [in, out] : trims) {
        std::string s = in;
        TrimTrailingLineEnds(s);
        EXPECT_EQ(s, out);
    }
}

TEST(Utilities, SplitPathTable) {
    // clang-format off
    struct Case { const char* path; const char* title; const char* folder; const char* ext; };
    // clang-format on
    const Case cases[] = {
        {"C:\\songs\\tune.mid", "tune", "C:\\songs", ".mid"},
        {"/home/me/.config/ondrel/list", "list", "/home/me/.config/ondrel", ""},   // no extension in a hidden folder
        {"/home/me/.config/tune.kar", "tune", "/home/me/.config", ".kar"},
        {"tune.mid", "tune", "", ".mid"},
        {"/x.mid", "/x", "", ".mid"},        // a separator at position 0 does not make a folder
        {"ab/cd.e.f", "cd.e", "ab", ".f"},
        {"a.b", "a.b", "kept", "kept"},      // up to 4 characters: whole, outputs untouched
    };
    for (const Case& c : cases) {
        // The filled strings tell an output that was set to empty, as the folder of "tune.mid" is,
        // from one that was not touched.
        std::string folder = "kept", ext = "kept";
        EXPECT_EQ(SplitPath(c.path, &folder, &ext), c.title) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
    }
}

TEST(Utilities, ChannelMaskAndHexBytes) {
    std::string text;
    int first = -5;
    bool several = false;
    // Bits 0, 1 and 4 are set. The text numbers channels from 1, but the first channel comes back
    // counted from 0.
    FormatChannelMask(0x0013, text, first, several);
    EXPECT_EQ(text, "1, 2, 5");
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(several);
    FormatChannelMask(0, text, first, several);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(several);
    FormatChannelMask(0x8000, text, first, several);
    EXPECT_EQ(text, "16");
    EXPECT_EQ(first, 15);
    EXPECT_FALSE(several);

    const BYTE bytes[] = {0xF0, 0x7e, 0x00};
    EXPECT_EQ(FormatHexBytes(bytes, 3), "F0 7E 00 ");

    std::vector<BYTE> out;
    size_t pos = 0, end = 0;
    std::string error;
    EXPECT_EQ(ParseHexBytes(&out, "F0 7E\r\n0 F7 ", &pos, &end, &error), 4);
    EXPECT_EQ(out, (std::vector<BYTE>{0xF0, 0x7E, 0x00, 0xF7}));
    // The position ends at 12, the full length of the text, so the blank after the last byte has
    // been passed over too.
    EXPECT_EQ(pos, 12u);
    // Without a vector the bytes are counted but not stored.
    EXPECT_EQ(ParseHexBytes(nullptr, "01 02 03", &pos, &end, &error), 3);
    // One bad byte makes the count 0 even after a good one. Lower-case digits are refused, as are
    // values above FF and signs.
    for (const char* bad : {"F0 7e", "100", "G1", "F0 -1"}) {
        error.clear();
        out.clear();
        EXPECT_EQ(ParseHexBytes(&out, bad, &pos, &end, &error), 0) << bad;
        EXPECT_EQ(error, "Expecting hexidecimal byte value between 00 (or 0) and FF.");
    }
    EXPECT_EQ(ParseHexBytes(&out, "", &pos, &end, &error), 0);
}

TEST(Utilities, CmykToRgb) {
    EXPECT_EQ(CmykToRgb(0, 0, 0, 0), 0xFFFFFFu & 0xFFFFFF);
    EXPECT_EQ(CmykToRgb(0, 0, 0, 255), 0u);
    // Red is the low byte and blue the high one, so full cyan leaves 0xFFFF00.
    EXPECT_EQ(CmykToRgb(255, 0, 0, 0), 0xFFFF00u);  // cyan: no red
    EXPECT_EQ(CmykToRgb(0, 255, 255, 0), 0x0000FFu);  // red
    EXPECT_EQ(CmykToRgb(0, 0, 0, 128), 0x7F7F7Fu);
}

namespace {
std::filesystem::path TempFolder(const char* name) {
    // The process id keeps test runs at the same time apart, and the folder is emptied first in
    // case an earlier run with the same id left files behind.
    auto p = std::filesystem::temp_directory_path() / (std::string("ke_found_") + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}
}  // namespace

TEST(Utilities, SettingsValues) {
    const auto folder = TempFolder("settings");
    CSettingsStore store = CSettingsStore::AtFile((folder / "settings.ini").string());
    EXPECT_DOUBLE_EQ(GetProfileFloat(store, "View", "Zoom", 1.25, 100), 1.25);
    // The value is stored as a whole number times the scale: 75.6 is rounded to 76, and reads back
    // as 0.76.
    EXPECT_TRUE(WriteProfileFloat(store, "View", "Zoom", 0.756, 100));
    EXPECT_EQ(store.GetProfileInt("View", "Zoom", 0), 76);
    EXPECT_DOUBLE_EQ(GetProfileFloat(store, "View", "Zoom", 1.25, 100), 0.76);

    const std::string ini = (folder / "Brenlo.ini").string();
    EXPECT_TRUE(WritePrivateProfileInt("Chords", "Count", -12, ini));
    EXPECT_EQ(GetPrivateProfileString("Chords", "Count", "", ini), "-12");
    std::filesystem::remove_all(folder);
}

TEST(Utilities, ListFilesMatching) {
    const auto folder = TempFolder("list");
    for (const char* n : {"a.mid", "B.MID", "c.kar", "mid.txt"}) std::ofstream(folder / n) << "x";
    // A folder whose name fits the pattern must not be listed. The name already in the vector must
    // stay, as matches are appended.
    std::filesystem::create_directories(folder / "sub.mid");
    std::vector<std::string> names{"already"};
    ListFilesMatching(folder.string(), "*.mid", names);
    // Directory order is not fixed, so the names found are sorted, leaving the one that was there
    // first in its place.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"already", "B.MID", "a.mid"}));
    names.clear();
    // The question mark stands for exactly one character, which fits a.mid, B.MID and c.kar but
    // not mid.txt.
    ListFilesMatching(folder.string(), "?.*", names);
    EXPECT_EQ(names.size(), 3u);
    names.clear();
    ListFilesMatching((folder / "missing").string(), "*", names);
    EXPECT_TRUE(names.empty());
    std::filesystem::remove_all(folder);
}
