// A font change made through the score: one undo step, after which the layout
// measures with the new font, and whose undo brings the old one back.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace layouttest
