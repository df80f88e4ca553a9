// INI files: Windows look-up rules, updates that keep every other line, and
// the profile functions over real files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/IniFile.h"
#include "platform/core/PrivateProfile.h"

namespace {

// Binary mode lets the tests compare CR LF pairs and single code page bytes exactly. An unreadable
// file gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole content. The stream closes on return, so the bytes are in place before the
// next profile call reads the file.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Windows-1252 bytes: \xE9 is é, \xC9 is É.
const char* const kLookups =
    "; settings\n"
    "[ChordStyleV2]\n"
    "ChordStyleCount=2\n"
    "ChordStyle0=Default\n"
    "  ChordStyle1 =  Jazz Ballad  \n"
    "[HarmonyAnalysisOptions]\n"
    "MostRecentChordStyle=\"Jazz\"\n"
    "Single='single'\n"
    "Mismatch=\"abc'\n"
    "Empty=\n"
    "Number=  -42xyz\n"
    "Hex=0x1F\n"
    "Word=abc\n"
    "Big=4294967295\n"
    ";Commented=1\n"
    "Noise line without equals\n"
    "=no key\n"
    "[  Caf\xE9 ]\n"
    "Name=\xE9t\xE9\n"
    "[Bank:Synth,Bank]x]\n"
    "Program1=0,Piano\n"
    "[chordstylev2]\n"
    "ChordStyle0=Shadowed\n"
    "OnlyHere=1\n";

// The text goes in as Windows-1252 bytes, while names, defaults and results are UTF-8, so both the
// look-up and the returned value involve a conversion.
TEST(IniFile, LooksUpAsWindowsDoes) {
    CIniFile ini;
    ini.SetText(kLookups);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expect;
    };
    // Names match without regard to case or outer blanks, accented letters included. One matching
    // pair of quotes is taken off a value; a mismatched pair stays. An empty value counts as found
    // and returns "", whereas a missing key returns the default without its trailing blanks.
    const Case cases[] = {
        {"ChordStyleV2", "ChordStyleCount", "?", "2"},
        {"CHORDSTYLEV2", "chordstyle1", "?", "Jazz Ballad"},
        {"  ChordStyleV2 ", " ChordStyle0\t", "?", "Default"},
        {"HarmonyAnalysisOptions", "MostRecentChordStyle", "Default", "Jazz"},
        {"HarmonyAnalysisOptions", "Single", "", "single"},
        {"HarmonyAnalysisOptions", "Mismatch", "", "\"abc'"},
        {"HarmonyAnalysisOptions", "Empty", "?", ""},
        {"HarmonyAnalysisOptions", "Missing", "?", "?"},
        {"HarmonyAnalysisOptions", "Missing", "dflt   ", "dflt"},
        {"HarmonyAnalysisOptions", ";Commented", "?", "?"},
        {"HarmonyAnalysisOptions", "Noise line without equals", "?", "?"},
        {"NoSuchSection", "ChordStyle0", "x", "x"},
        {"caf\xC3\xA9", "NAME", "?", "\xC3\xA9t\xC3\xA9"},
        {"CAF\xC3\x89", "name", "?", "\xC3\xA9t\xC3\xA9"},
        {"Bank:Synth,Bank]x", "Program1", "?", "0,Piano"},
        // Only the first section of a name is looked at.
        {"ChordStyleV2", "OnlyHere", "?", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key);
        EXPECT_EQ(ini.GetString(c.section, c.key, c.def), c.expect);
    }
    // Leading blanks are skipped and digits are read up to the first other character, so "
    // -42xyz" gives -42.
    EXPECT_EQ(ini.GetInt("HarmonyAnalysisOptions", "Number", 7), -42);
    EXPECT_EQ(ini.GetInt("HarmonyAnalysisOptions", "Hex", 7), 31);
    // A value that is present but has no digits gives 0, not the default. The default 7 is for a
    // missing key or an empty value.
    EXPECT_EQ(ini.GetInt("HarmonyAnalysisOptions", "Word", 7), 0);
    // 4294967295 is 2^32 - 1, which wraps to -1 in 32 bits.
    EXPECT_EQ(ini.GetInt("HarmonyAnalysisOptions", "Big", 7), -1);
    EXPECT_EQ(ini.GetInt("HarmonyAnalysisOptions", "Empty", 7), 7);
    EXPECT_EQ(ini.GetInt("HarmonyAnalysisOptions", "Missing", 7), 7);
    EXPECT_EQ(ini.GetInt("ChordStyleV2", "ChordStyleCount", 0), 2);

    // Names come in file order with blanks trimmed, and the repeated [chordstylev2] is not listed
    // again. The inner ] of the bank name belongs to the name, so a header ends at its last
    // bracket.
    EXPECT_EQ(ini.GetSectionNames(),
              (std::vector<std::string>{"ChordStyleV2", "HarmonyAnalysisOptions", "Caf\xC3\xA9", "Bank:Synth,Bank]x"}));
    // Keys keep the file's spelling, not the caller's. OnlyHere is absent because it stands in the
    // second section of that name.
    EXPECT_EQ(ini.GetKeyNames("chordstylev2"),
              (std::vector<std::string>{"ChordStyleCount", "ChordStyle0", "ChordStyle1"}));
    EXPECT_TRUE(ini.HasSection("caf\xC3\xA9"));
    EXPECT_FALSE(ini.HasSection("Caf"));
}

// The last line has no line end, and the text mixes comments, blank lines and a line that is no
// key, so an update that rewrites more than its own line shows up.
const char* const kBrenlo =
    "; Brenlo.ini\r\n"
    "\r\n"
    "[Browse]\r\n"
    "; the start page\r\n"
    "InitialWebPage=http://a\r\n"
    "  odd line  \r\n"
    "\r\n"
    "; chord styles follow\r\n"
    "[ChordStyleV2]\r\n"
    "ChordStyleCount=1\r\n"
    "ChordStyle0=Default";

TEST(IniFile, UpdatesKeepEveryOtherLineAsItWas) {
    CIniFile ini;
    ini.SetText(kBrenlo);
    // Unchanged text comes back byte for byte, with no line end added after the last line.
    EXPECT_EQ(ini.GetText(), kBrenlo);

    // The value changes while the key keeps the spelling it has in the file.
    ini.WriteString("browse", "initialwebpage", "http://b");
    // A new key goes after the section's last non-blank line, here the odd line, and not after the
    // blank line and comment that lead to the next section.
    ini.WriteString("Browse", "DisplayFirstTip", "0");
    // The section's last line had no line end, so it must gain one first, or the new key would run
    // on from "Default".
    ini.WriteString("ChordStyleV2", "ChordStyle1", "Jazz");
    ini.WriteString("OndrelFont", "CharSet", "0");
    EXPECT_TRUE(ini.DeleteKey("CHORDSTYLEV2", "chordstylecount"));
    // Deleting reports whether something was removed, so a second try or an unknown section gives
    // false.
    EXPECT_FALSE(ini.DeleteKey("ChordStyleV2", "ChordStyleCount"));
    EXPECT_FALSE(ini.DeleteKey("Nowhere", "ChordStyle0"));

    EXPECT_EQ(ini.GetText(),
              "; Brenlo.ini\r\n"
              "\r\n"
              "[Browse]\r\n"
              "; the start page\r\n"
              "InitialWebPage=http://b\r\n"
              "  odd line  \r\n"
              "DisplayFirstTip=0\r\n"
              "\r\n"
              "; chord styles follow\r\n"
              "[ChordStyleV2]\r\n"
              "ChordStyle0=Default\r\n"
              "ChordStyle1=Jazz\r\n"
              "\r\n"
              "[OndrelFont]\r\n"
              "CharSet=0\r\n");

    // Deleting a section leaves the comment that introduces the next one.
    EXPECT_TRUE(ini.DeleteSection("BROWSE"));
    EXPECT_FALSE(ini.DeleteSection("Browse"));
    // The section's own comment and odd line go with it. Two blank lines now meet: the one above
    // [Browse] and the one above the next section's comment.
    EXPECT_EQ(ini.GetText(),
              "; Brenlo.ini\r\n"
              "\r\n"
              "\r\n"
              "; chord styles follow\r\n"
              "[ChordStyleV2]\r\n"
              "ChordStyle0=Default\r\n"
              "ChordStyle1=Jazz\r\n"
              "\r\n"
              "[OndrelFont]\r\n"
              "CharSet=0\r\n");
}

TEST(IniFile, WritesUseTheFilesCodePageAndLineEnds) {
    CIniFile ini;
    ini.SetText("[A]\nK=1\n");
    // The new lines end in LF because the file's do. ä and € become the single bytes 0xE4 and
    // 0x80, and a character outside the code page becomes a question mark.
    ini.WriteString("B", "N\xC3\xA4me", "\xE2\x82\xAC 5 \xE6\x97\xA5");  // € fits, 日 does not
    EXPECT_EQ(ini.GetText(), "[A]\nK=1\n\n[B]\nN\xE4me=\x80 5 ?\n");
    // The look-up after a write gives what the file can hold, so the replaced character is already
    // "?" before any reload.
    EXPECT_EQ(ini.GetString("b", "N\xC3\x84ME", ""), "\xE2\x82\xAC 5 ?");

    CIniFile empty;
    // With no text to copy from, line ends are CR LF, and the first section gets no blank line
    // above it.
    empty.WriteString("S", "K", "V");
    EXPECT_EQ(empty.GetText(), "[S]\r\nK=V\r\n");
}

TEST(IniFile, LineBreaksInNamesAndValuesCannotAddLines) {
    CIniFile ini;
    // Each CR and each LF becomes one space, so CR LF leaves two. Kept as breaks, this value would
    // start a real section B with a key Y.
    ini.WriteString("A", "K", "x\r\n[B]\r\nY=1");
    // The header becomes [C [D]], whose name runs to the last bracket: "C [D]".
    ini.WriteString("C\n[D]", "K\nZ", "v");
    EXPECT_FALSE(ini.HasSection("B"));
    EXPECT_FALSE(ini.HasSection("D"));
    EXPECT_EQ(ini.GetString("A", "K", ""), "x  [B]  Y=1");
    EXPECT_EQ(ini.GetString("C [D]", "K Z", ""), "v");
}

TEST(PrivateProfile, ReadsAndWritesFilesKeyByKey) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("Brenlo.ini").toStdString();

    // A file that does not exist reads like an empty one, so the caller's defaults come back.
    EXPECT_EQ(GetPrivateProfileString("Browse", "InitialWebPage", "home", file), "home");
    EXPECT_EQ(GetPrivateProfileInt("OndrelFont", "CharSet", 1, file), 1);
    // A null value means delete. With nothing to delete the call succeeds and must not create the
    // file.
    EXPECT_TRUE(WritePrivateProfileString("Browse", "K", nullptr, file));  // nothing to delete
    EXPECT_FALSE(std::filesystem::exists(file));

    writeFile(file, "; kept\r\n[Browse]\r\nInitialWebPage=page\r\n");
    EXPECT_EQ(GetPrivateProfileString("browse", "initialwebpage", "home", file), "page");
    EXPECT_TRUE(WritePrivateProfileString("OndrelFont", "CharSet", "0", file));
    EXPECT_TRUE(WritePrivateProfileString("Browse", "Tip", "caf\xC3\xA9s", file));
    EXPECT_EQ(GetPrivateProfileInt("OndrelFont", "CharSet", 1, file), 0);
    EXPECT_EQ(readFile(file),
              "; kept\r\n[Browse]\r\nInitialWebPage=page\r\nTip=caf\xE9s\r\n\r\n[OndrelFont]\r\nCharSet=0\r\n");

    // The caller's buffer size counts characters, terminator included.
    EXPECT_EQ(GetPrivateProfileString("Browse", "Tip", "", file, 5), "caf\xC3\xA9");
    // Size 4 leaves room for three characters. With 5, é fits as the fourth, although it takes two
    // bytes in UTF-8.
    EXPECT_EQ(GetPrivateProfileString("Browse", "Tip", "", file, 4), "caf");
    EXPECT_EQ(GetPrivateProfileString("Browse", "Missing", "?", file, 255), "?");

    // A change made by someone else is seen.
    writeFile(file, "[Browse]\r\nInitialWebPage=changed elsewhere\r\n");
    // The file was rewritten behind the profile functions, so an answer from previously read text
    // would still be "page".
    EXPECT_EQ(GetPrivateProfileString("Browse", "InitialWebPage", "", file), "changed elsewhere");

    // A null value removes the key but leaves its section header; a null key, as below, removes
    // the whole section and here leaves a file of zero bytes.
    EXPECT_TRUE(WritePrivateProfileString("Browse", "InitialWebPage", nullptr, file));
    EXPECT_EQ(readFile(file), "[Browse]\r\n");
    EXPECT_TRUE(WritePrivateProfileString("Browse", nullptr, nullptr, file));
    EXPECT_EQ(readFile(file), "");
}

TEST(PrivateProfile, FailedWriteReportsAndChangesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string missingFolder = dir.filePath("no/such/folder/x.mdd").toStdString();
    // Missing parent folders are not created: the write reports false, and reading the same path
    // falls back to the default.
    EXPECT_FALSE(WritePrivateProfileString("Manufacturers", "Mfg1", "Ondrel", missingFolder));
    EXPECT_EQ(GetPrivateProfileString("Manufacturers", "Mfg1", "?", missingFolder), "?");

    // A folder where the file should be: unreadable and unwritable, and left alone.
    const std::string folderAsFile = dir.filePath("sub.ini").toStdString();
    std::filesystem::create_directory(folderAsFile);
    EXPECT_EQ(GetPrivateProfileString("S", "K", "?", folderAsFile), "?");
    // The refused write must leave the folder in place and not put a file there instead.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", folderAsFile));
    EXPECT_TRUE(std::filesystem::is_directory(folderAsFile));
}

}  // namespace
