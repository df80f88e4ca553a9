// The text and number forms of the MusicXML writer.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <string>

#include "scrivel/symbols/MusicXmlText.h"
#include "scrivel/symbols/MusicXmlWriting.h"

namespace musicxmltest {
namespace {

using namespace KE;

TEST(MusicXmlText, Windows1252BecomesUtf8) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\x80", "\xE2\x82\xAC"},  // euro sign
        {"\x92quote\x91", "\xE2\x80\x99quote\xE2\x80\x98"},
        {"caf\xE9", "caf\xC3\xA9"},                                            // e acute
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined: own code points
        {"\xFF", "\xC3\xBF"},
    };
    for (const auto& c : cases) EXPECT_EQ(AnsiToUtf8(c.in), c.out) << c.in;
}

TEST(MusicXmlText, TextStaysValidUtf8AndXml) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 passes
        {"caf\xE9", "caf\xC3\xA9"},                                // a stray byte is Windows-1252
        {"a\x01"
         "b\tc\n",
         "ab\tc\n"},                                       // controls XML cannot hold go
        {"\xC3", "\xC3\x83"},                              // a cut sequence
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate is no UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(TextToXmlUtf8(c.in), c.out) << c.in;
    // Whatever a text holds, the written document parses again.
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* words = doc.NewElement("words");
    doc.InsertEndChild(words);
    SetXmlText(words, std::string("<&\x02\x80\xFE>\"", 7), true);
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    tinyxml2::XMLDocument again;
    ASSERT_EQ(again.Parse(printer.CStr()), tinyxml2::XML_SUCCESS);
    EXPECT_STREQ(again.RootElement()->GetText(), "<&\xE2\x82\xAC\xC3\xBE>\"");
}

TEST(MusicXmlText, NumberRules) {
    const struct {
        LONG value;
        const char* hundredths;
        const char* tenths;
    } cases[] = {
        {705, "7.05", "70.5"}, {700, "7", "70"}, {750, "7.50", "75"},      {105, "1.05", "10.5"},
        {120, "1.20", "12"},   {0, "0", "0"},    {-705, "-7.05", "-70.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatHundredths(c.value), c.hundredths) << c.value;
        EXPECT_EQ(FormatTenths(c.value), c.tenths) << c.value;
    }
}

}  // namespace
}  // namespace musicxmltest
