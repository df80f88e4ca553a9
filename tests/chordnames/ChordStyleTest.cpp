/*
 * Exercises chord styles kept in an INI file: seeding, saving, loading, listing, removal, the most
 * recent style and refused names. The fixture gives a test its own temporary directory, so it
 * starts without a file and leaves nothing behind. Tests write through ChordStyle and read back
 * through ListChordStyles or straight from the INI keys, which shows faults that saving and
 * loading might share. The last two tests need no file: they build an ActiveChordTypeList from a
 * style's flags and check its entries.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/PrivateProfile.h"
#include "scrivel/chords/ActiveChordTypeList.h"
#include "scrivel/chords/ChordStyle.h"

using namespace KE;

namespace {

class ChordStyleTest : public ::testing::Test {
protected:
    // The file itself does not exist yet. If the directory could not be made, the fatal failure
    // keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("Brenlo.ini").toStdString();
    }

    // ListChordStyles appends to the vector it is given, so a fresh one is needed to see the
    // file's list alone.
    std::vector<std::string> List(bool seed = false) const {
        std::vector<std::string> names;
        ListChordStyles(m_path, names, seed);
        return names;
    }
    // A missing section or key gives -1, which cannot be confused with a stored 0 or 1.
    int Flag(const std::string& style, const char* key) const {
        return GetPrivateProfileInt("ChordStyleV2_" + style, key, -1, m_path);
    }
    std::string FileText() const {
        std::ifstream in(m_path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    QTemporaryDir m_dir;
    std::string m_path;
};

using Names = std::vector<std::string>;

TEST_F(ChordStyleTest, SeedingWritesTheSixBuiltInStylesOnce) {
    EXPECT_EQ(List(), Names{});
    // The list comes back sorted, not in the order of BuiltInChordStyles, which starts with "Easy"
    // and ends with "Latino".
    EXPECT_EQ(List(true), (Names{"Classical", "Country", "Easy", "Jazz", "Latino", "Rock"}));
    for (const ChordStyle& style : BuiltInChordStyles) {
        SCOPED_TRACE(style.m_strName);
        EXPECT_EQ(Flag(style.m_strName, "9_11_13ths"), style.m_n9_11_13ths);
        EXPECT_EQ(Flag(style.m_strName, "Major7ths"), style.m_nMajor7ths);
        EXPECT_EQ(Flag(style.m_strName, "6ths"), style.m_n6ths);
        EXPECT_EQ(Flag(style.m_strName, "Sus4"), style.m_nSus4);
        EXPECT_EQ(Flag(style.m_strName, "Aug"), style.m_nAug);
    }
    // A listed style, even a changed one, is not written again.
    ChordStyle easy("", 1, 1, 1, 1, 1);
    // All five flags are 1 here, so a second seeding that overwrote "Easy" would show in the "Aug"
    // key read below.
    easy.Persist("Easy", true, m_path);
    Names appended{"x"};
    ListChordStyles(m_path, appended, true);
    // "x" stays in front: the names are added after what the vector held, and sorting leaves the
    // earlier entries alone.
    EXPECT_EQ(appended, (Names{"x", "Classical", "Country", "Easy", "Jazz", "Latino", "Rock"}));
    EXPECT_EQ(Flag("Easy", "Aug"), 1);
}

TEST_F(ChordStyleTest, SavesLoadsAndListsByteOrder) {
    ChordStyle saved("", 1, 0, 1, 0, 1);
    ASSERT_TRUE(saved.Persist("Jazz", true, m_path));
    // A successful save also renames the object to the name it was saved under.
    EXPECT_EQ(saved.m_strName, "Jazz");
    // "Default" has its section but is never listed.
    ASSERT_TRUE(saved.Persist("Default", true, m_path));
    EXPECT_EQ(Flag("Default", "6ths"), 1);
    EXPECT_EQ(List(), Names{"Jazz"});

    ChordStyle loaded;
    ASSERT_TRUE(loaded.Persist("Jazz", false, m_path));
    // By now saved is called "Default" and loaded "Jazz", so FlagsEqual compares the flags and not
    // the names.
    EXPECT_TRUE(loaded.FlagsEqual(saved));
    // A style without a section keeps its flags but is listed all the same;
    // list entries compare byte for byte, so "jazz" is listed apart from
    // "Jazz" (their sections, like all INI look-ups, ignore case).
    ChordStyle fresh;
    ASSERT_TRUE(fresh.Persist("Blues", false, m_path));
    EXPECT_TRUE(fresh.FlagsEqual(ChordStyle()));
    ASSERT_TRUE(fresh.Persist("jazz", false, m_path));
    EXPECT_TRUE(fresh.FlagsEqual(saved));
    EXPECT_EQ(List(), (Names{"Blues", "Jazz", "jazz"}));
    // Listing an entry twice never happens.
    ASSERT_TRUE(fresh.Persist("Jazz", true, m_path));
    EXPECT_EQ(List(), (Names{"Blues", "Jazz", "jazz"}));
}

TEST_F(ChordStyleTest, RemovingKeepsTheSection) {
    List(true);
    ChordStyle::Remove("Easy", m_path);
    EXPECT_EQ(List(), (Names{"Classical", "Country", "Jazz", "Latino", "Rock"}));
    // Reading 0 instead of -1 proves that the section outlived the list entry.
    EXPECT_EQ(Flag("Easy", "Sus4"), 0);
    ChordStyle::Remove("Rock", m_path);
    ChordStyle::Remove("Nowhere", m_path);
    EXPECT_EQ(List(), (Names{"Classical", "Country", "Jazz", "Latino"}));
    // Six seeded styles less "Easy" and "Rock" leave 4. Removing "Nowhere", which is not listed,
    // must not lower the count.
    EXPECT_EQ(GetPrivateProfileInt("ChordStyleV2", "ChordStyleCount", -1, m_path), 4);
}

TEST_F(ChordStyleTest, MostRecentStyle) {
    List(true);
    ChordStyle style;
    style.Persist("Latino", false, m_path);
    style.WriteMostRecent(m_path);
    ChordStyle recent;
    recent.ReadMostRecent(m_path);
    EXPECT_EQ(recent.m_strName, "Latino");
    // Reading the most recent style brings its flags along with its name. Index 5 is "Latino" in
    // the built-in table.
    EXPECT_TRUE(recent.FlagsEqual(BuiltInChordStyles[5]));

    // Nothing written yet reads as "Default", which is never listed.
    QTemporaryDir other;
    const std::string empty = other.filePath("Brenlo.ini").toStdString();
    ChordStyle fallback("", 1, 1, 1, 1, 1);
    fallback.ReadMostRecent(empty);
    EXPECT_EQ(fallback.m_strName, "Default");
    Names names;
    ListChordStyles(empty, names, false);
    EXPECT_EQ(names, Names{});

    const std::string longName(70, 'x');
    style.Persist(longName, true, m_path);
    style.WriteMostRecent(m_path);
    recent.ReadMostRecent(m_path);
    // Saving takes all 70 characters, but the most recent name is read back cut to 59.
    EXPECT_EQ(recent.m_strName, std::string(59, 'x'));
}

TEST_F(ChordStyleTest, RefusesNamesTheFileCannotHold) {
    List(true);
    const std::string before = FileText();
    // The NUL case passes its length of 5, or the string would end at "nul". The 255 characters
    // are one more than the longest accepted name, checked below.
    for (const std::string& name :
         {std::string("Jazz]"), std::string("a=b"), std::string("two\nlines"), std::string("cr\r"),
          std::string("nul\0x", 5), std::string(255, 'n'), std::string(" Jazz"), std::string("Jazz\t"),
          std::string("\"Jazz\""), std::string("\xe6\x97\xa5")}) {
        ChordStyle style("Kept", 1, 1, 1, 1, 1);
        std::string message;
        EXPECT_FALSE(style.Persist(name, true, m_path, &message));
        EXPECT_FALSE(message.empty());
        EXPECT_FALSE(style.Persist(name, false, m_path, &message));
        EXPECT_EQ(style.m_strName, "Kept");
        // Setting the field directly gets round the check in Persist, so WriteMostRecent has to
        // refuse the name by itself.
        style.m_strName = name;
        style.WriteMostRecent(m_path);
    }
    EXPECT_EQ(FileText(), before);
    std::string message;
    EXPECT_FALSE(ChordStyle::IsValidName("Rock]", &message));
    EXPECT_EQ(message,
              "The chord style name \"Rock]\" cannot be stored: it must not contain \"]\", \"=\", a line break or a "
              "NUL character.");
    EXPECT_TRUE(ChordStyle::IsValidName(std::string(254, 'n'), nullptr));
    EXPECT_TRUE(ChordStyle::IsValidName("Café Jazz", nullptr));
}

TEST(ChordStyleTypes, ActiveChordTypesPerStyle) {
    // The pairs follow the order of BuiltInChordStyles, which the checks by index 0 and 5 rely on.
    const std::pair<const char*, int> counts[] = {{"Easy", 6},    {"Rock", 8},      {"Jazz", 22},
                                                  {"Country", 8}, {"Classical", 8}, {"Latino", 11}};
    for (size_t i = 0; i < BuiltInChordStyles.size(); ++i) {
        EXPECT_EQ(BuiltInChordStyles[i].m_strName, counts[i].first);
        EXPECT_EQ(ActiveChordTypeList(BuiltInChordStyles[i]).GetCount(), counts[i].second) << counts[i].first;
    }
    auto suffixes = [](const ChordStyle& style) {
        std::vector<std::string> out;
        const ActiveChordTypeList list(style);
        for (const ChordTypeEntry& e : list.GetEntries()) out.push_back(e.suffix);
        return out;
    };
    // The minor seventh needs the extended chords although its gate is clear.
    EXPECT_EQ(suffixes(BuiltInChordStyles[0]), (Names{"", "7", "m", "dim", "dim7", "m7b5"}));
    EXPECT_EQ(suffixes(BuiltInChordStyles[5]),
              (Names{"", "6", "7", "ma7", "m", "mMa7", "dim", "dim7", "m7b5", "mMa7b5", "sus47"}));
    EXPECT_EQ(suffixes(ChordStyle()),
              (Names{"", "7", "ma7", "m", "mMa7", "dim", "dim7", "m7b5", "mMa7b5", "aug", "7s5", "sus47"}));
}

TEST(ChordStyleTypes, MemberWeightsAreNormalised) {
    // Root, third and fifth of a major triad weigh 1, 0.6 and 0.8; root and
    // third count twice in the divisor: 2.4 + 1.6.
    const ActiveChordTypeList list(ChordStyle("Easy", 0, 0, 0, 0, 0));
    const ChordTypeEntry& triad = list[0];
    // Weights are indexed by semitones above the root. With the divisor 4, the root gives 1 / 4 =
    // 0.25, the third 0.6 / 4 = 0.15 and the fifth 0.8 / 4 = 0.2.
    EXPECT_FLOAT_EQ(triad.weights[0], 0.25f);
    EXPECT_FLOAT_EQ(triad.weights[4], 0.15f);
    EXPECT_FLOAT_EQ(triad.weights[7], 0.2f);
    EXPECT_FLOAT_EQ(triad.weights[2], 0.0f);
    for (const ChordTypeEntry& entry : list.GetEntries()) {
        EXPECT_TRUE(entry.enabled);
        for (int i = 0; i < 12; ++i)
            if (!(entry.toneMask & (1u << i))) {
                EXPECT_EQ(entry.weights[static_cast<size_t>(i)], 0.0f);
            }
        EXPECT_GT(entry.weights[0], 0.0f);
    }
}

}  // namespace
