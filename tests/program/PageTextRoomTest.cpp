// The pages of an opened MIDI file make room for their page texts: the title
// block of the first page and the page number of a later page stand inside
// the margins and above the music, and a page gives up no more height than
// its texts take. The first page's top is compared with a golden image
// (KE_UPDATE_GOLDEN=1 writes it instead).
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <string>

#include "ProgramFixture.h"
#include "app/shell/CommandId.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "tests/GoldenImage.h"

namespace CX {
namespace {

void AppendMeta(QByteArray& out, char kind, const QByteArray& text) {
    out.append('\x00').append('\xFF').append(kind).append(char(text.size())).append(text);
}

// One flute line of quarters under a title and a copyright: 240 bars fill
// more than one page.
QByteArray TitledSong(int bars) {
    QByteArray events;
    AppendMeta(events, '\x03', "Evening Song");
    AppendMeta(events, '\x02', "Copyright 2026 Ilse Marten");
    events.append("\x00\xFF\x58\x04\x04\x02\x18\x08\x00\xC0\x49", 11);
    for (int q = 0; q < bars * 4; ++q) AppendQuarter(events, char(72 + (q * 5) % 12));
    return Format0File(events);
}

class PageTextRoom : public ProgramFixture {
protected:
    KE::CScore* OpenInPageView(const QByteArray& song) {
        if (!StartOn(WriteFile(QStringLiteral("song.mid"), song))) return nullptr;
        SettleLayout();
        if (!program->Frame()->OnCmdMsg(CommandId::ViewPageView)) return nullptr;
        SettleLayout();
        CQVView* view = ActiveView();
        return view && view->IsPageView() ? view->GetScore() : nullptr;
    }
    KE::CPage* Page(KE::CScore& score, LONG index) { return dynamic_cast<KE::CPage*>(score.GetPage(index)); }
};

TEST_F(PageTextRoom, TitlesAndPageNumbersStandInsideTheMarginsAboveTheMusic) {
    KE::CScore* score = OpenInPageView(TitledSong(240));
    ASSERT_TRUE(score);
    ASSERT_GE(score->GetPageCount(), 2);
    std::unique_ptr<KE::CLayoutDC> dc = ActiveView()->ClientContextForRegion();
    ASSERT_TRUE(dc);
    for (LONG i = 0; i < score->GetPageCount(); ++i) {
        KE::CPage* page = Page(*score, i);
        ASSERT_TRUE(page && page->GetTopSystem());
        const KE::CRect margin = page->GetMarginRect();
        // The texts the import made: the title and copyright on the first
        // page, a page number on the later ones.
        EXPECT_EQ(page->GetPageTexts().size(), i == 0 ? 2u : 1u) << "page " << i;
        LONG textsBottom = margin.top;
        for (KE::COndrel* text : page->GetPageTexts()) {
            const KE::CRect r = text->GetAbsoluteBounds(dc.get());
            EXPECT_GE(r.top, margin.top) << "page " << i << ": a text above the top margin";
            textsBottom = std::max(textsBottom, r.bottom);
        }
        const KE::CRect music = page->GetTopSystem()->GetAbsoluteBounds(dc.get());
        EXPECT_GT(music.top, textsBottom) << "page " << i << ": a text meets the first system";
        // The room taken is the texts' own: the title block starts at the
        // margin, and what a page keeps free above its music is no more than
        // its texts' height and two staff spaces.
        EXPECT_LE(music.top - margin.top, textsBottom - margin.top + 2 * 128 + 64) << "page " << i;
        for (KE::CSystem* system : page->GetSystems())
            EXPECT_LE(system->GetAbsoluteBounds(dc.get()).bottom, margin.bottom) << "page " << i;
    }
}

// A title dragged down into the music: the next layout makes room for it
// where it now stands, though no measure changed.
TEST_F(PageTextRoom, ALayoutAfterATitleMovedKeepsTheMusicBelowIt) {
    KE::CScore* score = OpenInPageView(TitledSong(40));
    ASSERT_TRUE(score);
    CQVView* view = ActiveView();
    std::unique_ptr<KE::CLayoutDC> dc = view->ClientContextForRegion();
    KE::CPage* page = Page(*score, 0);
    ASSERT_TRUE(page && !page->GetPageTexts().empty());
    KE::COndrel* title = page->GetPageTexts().front();
    ASSERT_TRUE(view->BeginEdit(QStringLiteral("Move")));
    LONG moved = 0;
    title->MoveBy(0, 1500, dc.get(), moved, 0);
    view->EndEdit(true);
    ASSERT_EQ(moved, 1);
    const LONG droppedAt = title->GetAbsoluteBounds(dc.get()).top;
    view->Repaginate(false);
    SettleLayout();
    page = Page(*view->GetScore(), 0);
    ASSERT_TRUE(page && page->GetTopSystem() && !page->GetPageTexts().empty());
    // The title stays where it was dropped; the music moves, not the text.
    EXPECT_EQ(page->GetPageTexts().front()->GetAbsoluteBounds(dc.get()).top, droppedAt);
    LONG textsBottom = 0;
    for (KE::COndrel* text : page->GetPageTexts())
        textsBottom = std::max(textsBottom, text->GetAbsoluteBounds(dc.get()).bottom);
    EXPECT_GT(page->GetTopSystem()->GetAbsoluteBounds(dc.get()).top, textsBottom);
}

// A page number dragged to the foot of a full page, just above the bottom
// margin: the next layout ends the page's music above it.
TEST_F(PageTextRoom, AFooterReachingIntoTheMusicKeepsItAbove) {
    KE::CScore* score = OpenInPageView(TitledSong(240));
    ASSERT_TRUE(score);
    CQVView* view = ActiveView();
    std::unique_ptr<KE::CLayoutDC> dc = view->ClientContextForRegion();
    KE::CPage* page = Page(*score, 1);
    ASSERT_TRUE(page && page->GetPageTexts().size() == 1u);
    KE::COndrel* number = page->GetPageTexts().front();
    const LONG dy = page->GetMarginRect().bottom - 200 - number->GetAbsoluteBounds(dc.get()).top;
    ASSERT_TRUE(view->BeginEdit(QStringLiteral("Move")));
    LONG moved = 0;
    number->MoveBy(0, dy, dc.get(), moved, 0);
    view->EndEdit(true);
    ASSERT_EQ(moved, 1);
    view->Repaginate(false);
    SettleLayout();
    page = Page(*view->GetScore(), 1);
    ASSERT_TRUE(page && page->GetLastSystem() && page->GetPageTexts().size() == 1u);
    const KE::CRect footer = page->GetPageTexts().front()->GetAbsoluteBounds(dc.get());
    EXPECT_GT(footer.top, page->GetMarginRect().top + page->GetMarginRect().Height() / 2) << "at the foot";
    EXPECT_LT(page->GetLastSystem()->GetAbsoluteBounds(dc.get()).bottom, footer.top);
}

TEST_F(PageTextRoom, WindowViewPagesKeepTheirMargins) {
    KE::CScore* score = OpenInPageView(TitledSong(20));
    ASSERT_TRUE(score);
    ASSERT_TRUE(program->Frame()->OnCmdMsg(CommandId::ViewWindowView));
    SettleLayout();
    score = ActiveView()->GetScore();
    ASSERT_TRUE(score && score->GetPageCount() > 0);
    KE::CPage* page = Page(*score, 0);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->GetPageTexts().empty());
    EXPECT_EQ(page->GetContentRect(), page->GetMarginRect());
    EXPECT_EQ(page->GetReservedTop(), 0);
}

TEST_F(PageTextRoom, TheFirstPageLooksRight) {
    KE::CScore* score = OpenInPageView(TitledSong(12));
    ASSERT_TRUE(score);
    const QImage page = KE::RenderPage(*score, 0, 100);
    ASSERT_FALSE(page.isNull());
    const QImage top = page.copy(0, 0, page.width(), page.height() / 3).convertToFormat(QImage::Format_RGB32);
    KE::test::CheckAgainstGoldenIn(KE_TEST_DATA_DIR "/../program/golden", top, "page_text_room_first_page");
}

}  // namespace
}  // namespace CX
