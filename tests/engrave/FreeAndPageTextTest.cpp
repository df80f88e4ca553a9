// Free texts in measures and page texts in the song's list.
#include "EngraveFixture.h"
#include "scrivel/engrave/EngraveFreeText.h"
#include "scrivel/engrave/EngravePageTextList.h"

using namespace KE;
using namespace KE::test;

class FreeAndPageTextTest : public EngraveFixture {};

// A new text becomes the head of its measure's chain, whatever its position: the text at 480 comes
// before the one at 0.
TEST_F(FreeAndPageTextTest, FreeTextsChainNewestFirstAndStoreSymbols) {
    auto* first = new CEngraveFreeText(nullptr, M(0), T(0));
    auto* second = new CEngraveFreeText(nullptr, M(0), T(480));
    EXPECT_EQ(M(0)->GetFirstFreeText(), second);
    EXPECT_EQ(second->GetNextInMeasure(), first);
    second->SetSymbol(nullptr, 12);
    // A symbol is kept as text: a backslash and the number as three decimal digits, so 12 gives
    // the four characters \012.
    EXPECT_EQ(second->GetText(), "\\012");
    EXPECT_EQ(second->IsSymbol(), 1);
    EXPECT_EQ(second->GetFrameWidth(), -1);
    // Scales by the second number over the first: 480 * 3 / 2 = 720.
    second->ScaleSlice(nullptr, 2, 3);
    EXPECT_EQ(second->GetSliceValue(), T(720));

    // Schema 465 has no symbol flag.
    Bytes b;
    b.newClass("CEngraveFreeText", 465).null().slice(240).text("Rit.").w(0).d(10).d(-20).w(-1);
    Loaded in(b.Take());
    CEngraveFreeText* old = in.Read<CEngraveFreeText>();
    EXPECT_EQ(old->IsSymbol(), 0);
    EXPECT_EQ(old->GetOffsetY(), -20);
    EXPECT_EQ(in.BytesLeft(), 0u);
}

TEST_F(FreeAndPageTextTest, PageTextsOfOlderFilesAndTheirPages) {
    // The two records differ only in the third flag byte.
    for (int firstPage : {1, 0}) {
        Bytes b;
        b.newClass("CEngravePageText", 430).null().null().text("<songtitle>").w(0).d(5).d(99);
        b.b(1).b(1).b(firstPage).b(1).b(1).b(0xEE).b(7).b(8).b(9).w(2);
        Loaded in(b.Take());
        CEngravePageText* text = in.Read<CEngravePageText>();
        // The stored height, 99, is not used for this schema; the height follows from the
        // first-page flag instead.
        EXPECT_EQ(text->GetY(), firstPage ? -750 : -250);
        // Packs the three options into one number, 7, 8, 9 as 789, to check their order as well.
        // The byte 0xEE before them is skipped.
        EXPECT_EQ(text->GetExtraOption(0) * 100 + text->GetExtraOption(1) * 10 + text->GetExtraOption(2), 789);
        EXPECT_EQ(text->GetAlignment(), 2);
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
    Bytes old;
    // This form has one reference more and no option bytes, so the options fall back to 1, 0, 0,
    // packed as 100.
    old.newClass("CEngravePageText", 419).null().null().text("x").w(0).d(0).d(0).b(1).b(1).b(0).b(1).b(1).w(3);
    Loaded in(old.Take());
    CEngravePageText* text = in.Read<CEngravePageText>();
    EXPECT_EQ(text->GetExtraOption(0) * 100 + text->GetExtraOption(1) * 10 + text->GetExtraOption(2), 100);
    // The third flag byte is 0 here: the text is left off page 0 but appears on page 3.
    EXPECT_FALSE(text->IsShownOnPage(0, false));
    EXPECT_TRUE(text->IsShownOnPage(3, true));
}

TEST_F(FreeAndPageTextTest, DeletingAPageTextLeavesTheListAndUndoPutsItBack) {
    auto* list = new CEngravePageTextList(nullptr, &song);
    auto* a = new CEngravePageText(nullptr, list);
    auto* b = new CEngravePageText(nullptr, list);
    auto* c = new CEngravePageText(nullptr, list);
    Begin();
    // Changed and deleted in one step, so a single undo has to reverse both.
    b->SetText(undo(), "title");
    b->Delete(undo(), 1);
    End();
    EXPECT_EQ(list->GetCount(), 2);
    ASSERT_TRUE(undo()->Undo());
    std::vector<CEngravePageText*> order;
    for (POSITION pos = list->GetHeadPosition(); pos;) order.push_back(list->GetNext(pos));
    // The text returns to its old place between its neighbours, not to the end of the list.
    EXPECT_EQ(order, (std::vector<CEngravePageText*>{a, b, c}));
    EXPECT_TRUE(song.GetPageTextsChanged());
    // The undo records go first, as they may still refer to texts of the list deleted next.
    undo()->ClearAll();
    list->DeleteUndoable(nullptr);
}

TEST_F(FreeAndPageTextTest, CopyingPageTextsFromAnotherSongIsOneUndoableStep) {
    CSong other{nullptr, nullptr, nullptr, 0};
    auto* theirs = new CEngravePageTextList(nullptr, &other);
    other.SetPageTextList(nullptr, theirs);
    for (const char* text : {"<songtitle>", "<composer>"}) {
        auto* t = new CEngravePageText(nullptr, theirs);
        t->SetText(nullptr, text);
    }
    // With no list to begin with, the copy has to make one, and undo has to take it away again.
    ASSERT_EQ(song.GetPageTextList(), nullptr);

    Begin("Copy");
    CEngravePageTextList::CopyPageTexts(undo(), song, other);
    End();
    auto* mine = dynamic_cast<CEngravePageTextList*>(song.GetPageTextList());
    ASSERT_NE(mine, nullptr);
    std::vector<std::string> texts;
    for (POSITION pos = mine->GetHeadPosition(); pos;) texts.push_back(mine->GetNext(pos)->GetText());
    EXPECT_EQ(texts, (std::vector<std::string>{"<songtitle>", "<composer>"}));
    // The other song keeps its texts: they are copied, not moved.
    EXPECT_EQ(theirs->GetCount(), 2);
    EXPECT_TRUE(song.GetPageTextsChanged());

    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(song.GetPageTextList(), nullptr);

    // A song without page texts copies nothing but still asks for new pages.
    song.SetPageTextsChanged(0);
    CSong empty{nullptr, nullptr, nullptr, 0};
    CEngravePageTextList::CopyPageTexts(nullptr, song, empty);
    EXPECT_EQ(song.GetPageTextList(), nullptr);
    EXPECT_TRUE(song.GetPageTextsChanged());
}

TEST_F(FreeAndPageTextTest, AListNamingOneTextTwiceIsRefused) {
    Bytes b;
    // Announces two entries; the second is only a reference back to the first, and one text can
    // stand in a list only once.
    b.newClass("CEngravePageTextList", 600).w(2);
    // clang-format off
    b.newClass("CEngravePageText", 600).null().null().text("").w(0).d(0).d(0).b(1).b(1).b(1).b(1).b(1).b(1).b(1).b(0).w(3);
    // clang-format on
    b.w(0x8000 | 2);  // back reference to the text: class 1 list, object 2 the text
    b.null();
    Loaded in(b.Take());
    EXPECT_NE(TryRead([&] { in.Read<CEngravePageTextList>(); }), ReadResult::ok);
}
