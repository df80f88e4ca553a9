// INI files at the extremes: a file of a million small sections stays cheap
// to read and to change, and a file changed many times answers every look-up
// as the same text read afresh would.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/IniFile.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KE_TEST_ASAN 1
#endif
#ifdef KE_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

std::string ManySections(int n) {
    std::string text;
    text.reserve(size_t(n) * 14);
    for (int i = 0; i < n; ++i) text += "[S" + std::to_string(i) + "]\nk=v" + std::to_string(i) + "\n";
    return text;
}

TEST(IniFileBounds, AMillionSectionsAreReadAndChangedWithoutReadingThemAgain) {
    const std::string text = ManySections(1000000);
#ifdef KE_TEST_ASAN
    const size_t before = __sanitizer_get_current_allocated_bytes();
#endif
    CIniFile ini;
    ini.SetText(text);
    EXPECT_EQ(ini.GetString("S0", "k", "-"), "v0");
    EXPECT_EQ(ini.GetString("s999999", "K", "-"), "v999999");
    EXPECT_EQ(ini.GetString("S1000000", "k", "-"), "-");
#ifdef KE_TEST_ASAN
    // The parsed file costs a small multiple of its text, not one map per section.
    const size_t used = __sanitizer_get_current_allocated_bytes() - before;
    EXPECT_LT(used, 16 * text.size()) << used << " bytes for " << text.size();
#endif
    // Writes in the middle, at the end, and a removal keep every look-up right.
    ini.WriteString("S500000", "added", "x");
    ini.WriteString("S500000", "k", "changed");
    ini.WriteString("New Section", "a", "b");
    EXPECT_TRUE(ini.DeleteKey("S7", "k"));
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S500000", "added", "x"},   {"S500000", "k", "changed"}, {"S500001", "k", "v500001"},
        {"S499999", "k", "v499999"}, {"New Section", "a", "b"},   {"S7", "k", "-"},
        {"S8", "k", "v8"},           {"S999999", "k", "v999999"},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.GetString(c.section, c.key, "-"), c.value) << c.section << " " << c.key;
    const std::string written = ini.GetText();
    EXPECT_NE(written.find("[S500000]\nk=changed\nadded=x\n[S500001]\n"), std::string::npos);
    EXPECT_NE(written.find("[S7]\n[S8]\n"), std::string::npos);
    EXPECT_TRUE(written.ends_with("k=v999999\n\n[New Section]\na=b\n"));
}

// Random edits of a file with comments, repeated sections and odd lines:
// after each one, every look-up agrees with a fresh read of the text.
TEST(IniFileBounds, EditsKeepTheIndexInStepWithTheText) {
    CIniFile ini;
    ini.SetText("; head\n[A]\nx=1\n\n; about B\n[B]\ny=2\nx=3\n[a]\nx=dup\nnot a key\n[C]\r\n z = 4 \r\n");
    const std::vector<std::string> sections = {"A", "B", "C", "D", "a", "[E", "F]"};
    const std::vector<std::string> keys = {"x", "y", "z", "w", ";c", "[k", "=", ""};
    std::mt19937 random(7);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (int step = 0; step < 400; ++step) {
        const std::string section = pick(sections), key = pick(keys);
        switch (random() % 4) {
        case 0:
        case 1:
            ini.WriteString(section, key, "v" + std::to_string(step));
            break;
        case 2:
            ini.DeleteKey(section, key);
            break;
        default:
            if (step % 10 == 0) ini.DeleteSection(section);
            break;
        }
        CIniFile fresh;
        fresh.SetText(ini.GetText());
        for (const std::string& s : sections)
            for (const std::string& k : keys)
                ASSERT_EQ(ini.GetString(s, k, "?"), fresh.GetString(s, k, "?"))
                    << "step " << step << " [" << s << "] " << k << "\n"
                    << ini.GetText();
        ASSERT_EQ(ini.GetSectionNames(), fresh.GetSectionNames()) << step;
        ASSERT_EQ(ini.GetKeyCount(), fresh.GetKeyCount()) << step;
    }
}

}  // namespace
