// A font change made through the score: one undo step, after which the layout
// measures with the new font, and whose undo brings the old one back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LayoutFixture.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/StaffArrangement.h"
#include "undo/UndoManager.h"

namespace layouttest {
namespace {

// Texts are as wide as their font's size in points per character.
class SizedTextDC : public FakeLayoutDC {
public:
    LONG GetTextWidth(LONG fontIndex, const std::string& text) override {
        CFontDescription font;
        if (!CSongFontManager::CopyGlobalDescription(fontIndex, font)) return 0;
        return LONG(text.size()) * font.m_size / 10;
    }
};

class SongFontLayout : public ::testing::Test {
protected:
    void SetUp() override {
        // The part's slots all start at the default font.
        Fonts()->SetFont(nullptr, fx.Part(), kFontSlotDefault, CFontDescription(nullptr, 20, "Serif", 90, 400, 0));
    }
    CSongFontManager* Fonts() { return fx.m_song.GetFontManager(); }
    std::vector<std::uint8_t> SongBytes() {
        std::vector<std::uint8_t> bytes;
        fx.m_song.SaveToMemory(bytes);
        return bytes;
    }
    // The indent of the song's first system, which leaves room for the names.
    LONG FirstIndent() {
        fx.LayOutWith(std::make_unique<SizedTextDC>());
        return fx.Page(0)->GetTopSystem()->GetIndent();
    }
    LayoutFixture fx{1, 8};
};

TEST_F(SongFontLayout, TheNamesFontReachesTheLayoutAndUndoRestoresIt) {
    fx.Engrave(0, 8);
    const LONG before = FirstIndent();
    const CFontDescription old = Fonts()->GetPurposeFontDescription(fx.Part(), kFontSlotInstrumentNames);
    CUndoManager* undo = fx.m_song.GetUndoManager();
    const int steps = undo->GetCount();

    const CFontDescription larger(nullptr, 20, "Serif", 180, 400, 0);
    EXPECT_EQ(fx.Score().SetSongFont(nullptr, kFontSlotInstrumentNames, larger), 1);
    EXPECT_EQ(undo->GetCount(), steps + 1);
    EXPECT_TRUE(Fonts()->GetPurposeFontDescription(fx.Part(), kFontSlotInstrumentNames).Equal(larger));
    // "Track 1": seven characters, each 9 points wider.
    EXPECT_EQ(FirstIndent(), before + 7 * 9);
    // The same font again changes nothing and makes no step.
    EXPECT_EQ(fx.Score().SetSongFont(fx.Part(), kFontSlotInstrumentNames, larger), 0);
    EXPECT_EQ(undo->GetCount(), steps + 1);

    ASSERT_TRUE(undo->Undo());
    EXPECT_TRUE(Fonts()->GetPurposeFontDescription(fx.Part(), kFontSlotInstrumentNames).Equal(old));
    EXPECT_EQ(FirstIndent(), before);
}

TEST_F(SongFontLayout, InsideAnOpenEditTheChangeJoinsIt) {
    CUndoManager* undo = fx.m_song.GetUndoManager();
    const int steps = undo->GetCount();
    fx.Score().BeginEdit("Fonts", 0, false);
    fx.Score().SetSongFont(nullptr, kFontSlotLyrics, CFontDescription(nullptr, 20, "Sans", 120, 400, 0));
    fx.Score().SetSongFont(nullptr, kFontSlotChordNames, CFontDescription(nullptr, 20, "Sans", 140, 700, 0));
    fx.Score().EndEdit(0, true);
    EXPECT_EQ(undo->GetCount(), steps + 1);
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(Fonts()->GetPurposeSlot(fx.Part(), kFontSlotLyrics), Fonts()->GetPurposeSlot(fx.Part(), 0));
    EXPECT_EQ(Fonts()->GetPurposeSlot(fx.Part(), kFontSlotChordNames), Fonts()->GetPurposeSlot(fx.Part(), 0));
}

// Fonts new to the song's table are taken off it again by undo and put back by
// redo, so that both give the saved song back byte for byte; a new default font
// also changes the slots that inherit from it.
TEST_F(SongFontLayout, UndoAndRedoOfNewFontsGiveTheSavedSongBack) {
    struct Change {
        int slot;
        CFontDescription font;
    };
    const std::vector<std::vector<Change>> cases = {
        {{kFontSlotLyrics, CFontDescription(nullptr, 20, "Serif", 160, 400, 0)}},
        {{kFontSlotDefault, CFontDescription(nullptr, 20, "Sans", 110, 700, 0)}},
        {{kFontSlotLyrics, CFontDescription(nullptr, 20, "Sans", 120, 400, 0)},
         {kFontSlotChordNames, CFontDescription(nullptr, 20, "Sans", 140, 700, 0)},
         {kFontSlotLyrics, CFontDescription(nullptr, 20, "Sans", 130, 400, 0)}},
    };
    CUndoManager* undo = fx.m_song.GetUndoManager();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::uint8_t> before = SongBytes();
        const LONG count = Fonts()->GetFontCount();
        fx.Score().BeginEdit("Fonts", 0, false);
        for (const Change& c : cases[i]) fx.Score().SetSongFont(nullptr, c.slot, c.font);
        fx.Score().EndEdit(0, true);
        ASSERT_GT(Fonts()->GetFontCount(), count);
        const std::vector<std::uint8_t> after = SongBytes();

        ASSERT_TRUE(undo->Undo());
        EXPECT_EQ(Fonts()->GetFontCount(), count);
        EXPECT_TRUE(SongBytes() == before);
        ASSERT_TRUE(undo->Redo());
        EXPECT_TRUE(SongBytes() == after);
        EXPECT_TRUE(Fonts()->GetPurposeFontDescription(fx.Part(), cases[i].back().slot).Equal(cases[i].back().font));
    }
    // An edit after an undo drops the redo step and the entry it held.
    const LONG count = Fonts()->GetFontCount();
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(fx.Score().SetSongFont(nullptr, kFontSlotTempo, CFontDescription(nullptr, 20, "Mono", 100, 400, 0)), 1);
    EXPECT_EQ(Fonts()->GetFontCount(), count - 2);
}

}  // namespace
}  // namespace layouttest
