// A chord-style list whose stated count is far beyond what its file holds
// lists only what is there.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "scrivel/chords/ChordStyle.h"
#include "scrivel/foundation/IniFileEnumSection.h"

namespace {

TEST(ChordStyleCount, ACountFromTheFileIsBoundedByItsItems) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Brenlo.ini").toStdString();
    const struct {
        const char* section;
        std::vector<std::string> names;
    } cases[] = {
        {"ChordStyleCount=2000000000\nChordStyle0=Easy\n", {"Easy"}},
        {"ChordStyleCount=-5\nChordStyle0=Easy\n", {}},
        {"ChordStyleCount=0x7fffffff\nChordStyle0=A\nChordStyle2=C\nOther=1\n", {"A", "", "C"}},
        {"ChordStyleCount=2\nChordStyle0=A\nChordStyle1=B\nChordStyle5=F\n", {"A", "B"}},
        // An item numbered far past the section's lines is not part of the list.
        {"ChordStyleCount=2000000000\nChordStyle0=Easy\nChordStyle1999999999=x\n", {"Easy"}},
        {"ChordStyleCount=2000000000\nChordStyle0=A\nChordStyle3=D\n", {"A"}},
        {"ChordStyleCount=9\nchordstyle1=B\nChordStyle01=X\n", {"", "B"}},
    };
    for (const auto& c : cases) {
        {
            std::ofstream f(path, std::ios::trunc);
            f << "[ChordStyleV2]\n" << c.section << "[HarmonyAnalysisOptions]\nMostRecentChordStyle=Easy\n";
        }
        std::vector<std::string> names;
        KE::ListChordStyles(path, names, false);
        EXPECT_EQ(names, c.names) << c.section;
    }
    // Adding to a list whose count was too large writes after what is there.
    KE::CIniFileEnumSection list(path, "ChordStyleV2", "ChordStyle");
    EXPECT_EQ(list.Add("Z", false), 2);
    EXPECT_EQ(list.GetCount(), 3);
}

}  // namespace
