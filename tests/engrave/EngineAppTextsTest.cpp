/*
 * Checks the process-wide application names, the loading of engine strings, the device message and
 * the freeing of the font caches. The names are shared by the whole process, so the fixture saves
 * them before each test and puts them back after it, which lets tests set them in any order.
 */
#include "scrivel/engrave/EngineAppTexts.h"

#include <gtest/gtest.h>

#include <string>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/GlobalFontArray.h"

namespace KE::test {

namespace {

// Restores the process-wide names whatever a test did to them.
class EngineAppTextsTest : public ::testing::Test {
protected:
    void SetUp() override { full = GetEngineAppName(), shortName = GetApplicationNameText(); }
    void TearDown() override { SetEngineAppName(full), SetEngineAppShortName(shortName); }
    std::string full, shortName;
};

TEST_F(EngineAppTextsTest, NamesStartNeutralAndTakeTheStartUpValues) {
    SetEngineAppName("This Application");
    SetEngineAppShortName("Application");
    EXPECT_EQ(GetEngineAppName(), "This Application");
    EXPECT_EQ(GetApplicationNameText(), "Application");

    std::string buffer = "Ondrel Cantrix ";
    SetEngineAppName(buffer);
    SetEngineAppShortName("Cantrix");
    // Changing the buffer afterwards shows that the setter took a copy. The 15 characters include
    // the trailing space, which must not be trimmed.
    buffer = "changed";
    EXPECT_EQ(GetEngineAppName(), "Ondrel Cantrix ");
    EXPECT_EQ(GetEngineAppName().size(), 15u);
    EXPECT_EQ(GetApplicationNameText(), "Cantrix");
}

TEST_F(EngineAppTextsTest, UnknownEngineStringEmptiesTheText) {
    // Starts filled, so an empty result proves that the failed load cleared it.
    std::string text = "earlier";
    EXPECT_FALSE(LoadEngineString(99999, text));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(LoadEngineString(3, text));
    EXPECT_FALSE(text.empty());
}

TEST_F(EngineAppTextsTest, DeviceMessageNamesTheDeviceThenTheApplication) {
    SetEngineAppName("Ondrel Cantrix ");
    // The %s in the device name must come through as plain text, not be taken as a format.
    const std::string message = FormatDeviceAllocatedMessage("Synth %s 1");
    const size_t device = message.find("Synth %s 1");
    const size_t app = message.find("Ondrel Cantrix ");
    ASSERT_NE(device, std::string::npos);
    ASSERT_NE(app, std::string::npos);
    EXPECT_LT(device, app);
}

TEST_F(EngineAppTextsTest, FreeingTheCachesTwiceIsHarmless) {
    FreeEngineFontArray();
    EXPECT_EQ(GetGlobalFontArray().GetCount(), 0);
    EXPECT_EQ(CScrivelDC::GetPrototypeCount(), 0);
    // Runs on caches that are already empty.
    FreeEngineFontArray();
    EXPECT_EQ(GetGlobalFontArray().GetCount(), 0);
    EXPECT_EQ(SoundChangeSymbolMargin.cx, 16);
    EXPECT_EQ(SoundChangeSymbolMargin.cy, 16);
}

}  // namespace

}  // namespace KE::test
