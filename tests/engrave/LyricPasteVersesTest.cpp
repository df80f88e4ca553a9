// Pasted lyrics with many verse markers: every marker starts a verse on the
// same first note, so one lyric takes thousands of lines in one paste.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "EngraveFixture.h"
#include "scrivel/song/TextLineEdits.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace KE::test {
namespace {

class LyricPasteVerses : public EngraveFixture {
protected:
    CTrackMeasureSliceEngrave* LyricAt(const CLocation& at, CreateMissing create = CreateMissing::No) {
        CTrackMeasureSlice* s = track->GetSliceAtLocation(at, nullptr, SliceCreation::MeasureAndSlice);
        return s ? s->FindOrAddEngraveLyric(nullptr, create) : nullptr;
    }
};

// Lines set in one pass read as the lyric's own SetLine makes them, one by one.
TEST_F(LyricPasteVerses, LinesSetTogetherMatchLinesSetOneByOne) {
    const struct {
        const char* text;
        std::vector<std::pair<int, std::string>> sets;
    } cases[] = {
        {"", {{0, "a"}}},
        {"", {{3, "d"}}},
        {"a\nb", {{1, "B"}, {4, "E"}}},
        {"a\r\nb\rc", {{1, "x"}, {2, "y"}, {5, "z"}}},
        {"a\n\n", {{2, "c"}, {0, "A"}, {7, "h"}, {3, "d"}}},
        {"one", {{2, "two\nthree"}, {3, "THREE"}, {-1, "neg"}}},
        {"a\rx\nb\n\rc", {{1, ""}, {1, "y"}, {2, "z"}, {4, "e"}}},
    };
    for (const auto& c : cases) {
        CTrackMeasureSliceEngrave* lyric = LyricAt(L(0, 0), CreateMissing::Yes);
        ASSERT_NE(lyric, nullptr);
        lyric->SetText(nullptr, c.text);
        CTextLineEdits edits(c.text);
        for (const auto& [line, text] : c.sets) {
            lyric->SetLine(nullptr, line, text);
            edits.Set(line, text);
        }
        EXPECT_EQ(edits.Text(), lyric->GetText()) << c.text;
    }
}

TEST_F(LyricPasteVerses, ThousandsOfVerseMarkersLandAsOneLinePerVerseAndUndoAsOne) {
    for (int i = 0; i < 4; ++i) Note(0, i * 480, 60 + i, L(i == 3 ? 1 : 0, i == 3 ? 0 : (i + 1) * 480));
    constexpr int kVerses = 20000;
    std::string text;
    for (int v = 1; v <= kVerses; ++v) text += "Verse>> " + std::to_string(v) + ":la" + std::to_string(v) + " ";
    text += "end";
    Begin("Paste Lyrics");
    EXPECT_EQ(track->ImportLyricText(undo(), text, L(0, 0), L(1, 0)), 1);
    End();
    CTrackMeasureSliceEngrave* first = LyricAt(L(0, 0));
    ASSERT_NE(first, nullptr);
    const std::string lines = first->GetText();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), kVerses - 1);
    EXPECT_TRUE(lines.starts_with("la1\nla2\n"));
    EXPECT_TRUE(lines.ends_with("\nla20000"));
    // The text after the last marker's syllable goes on at the next note.
    CTrackMeasureSliceEngrave* second = LyricAt(L(0, 480));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetText(), std::string(kVerses - 1, '\n') + "end");
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(LyricAt(L(0, 0)), nullptr);
    EXPECT_EQ(LyricAt(L(0, 480)), nullptr);
}

}  // namespace
}  // namespace KE::test
