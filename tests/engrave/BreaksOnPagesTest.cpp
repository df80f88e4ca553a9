// Page and system breaks and keep marks of the current part, set through the
// score's commands: how the pages break, that a saved song breaks the same
// when it is opened again, and the marks page layout draws for them.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <QImage>
#include <QPainter>

#include "GoldenImage.h"
#include "PagedScore.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/VerticalMeasureLayoutObject.h"
#include "undo/UndoTransaction.h"

namespace KE::test {
namespace {

using Ranges = std::vector<std::pair<LONG, LONG>>;

// SetUp adds kMeasures - 8 = 12 measures to the conductor, so this total holds only while the song
// from PagedScoreFixture starts with 8. Measures count from 0, so the last one is 19.
constexpr int kMeasures = 20;

// Callers use the result unchecked, so the index must be one below GetPageCount().
CPage* PageOf(CScore& score, LONG index) { return dynamic_cast<CPage*>(score.GetPage(index)); }

// One pair per page, its first and last measure, both inclusive. With a page break at measure 5
// the first pair is (0, 4). The pages are read as last laid out, so the tests call LayOut() before
// comparing.
Ranges PageRanges(CScore& score) {
    Ranges out;
    for (LONG p = 0; p < score.GetPageCount(); ++p)
        out.emplace_back(PageOf(score, p)->GetFirstMeasure(), PageOf(score, p)->GetLastMeasure());
    return out;
}

// The systems of all pages run on in one flat list: an index counts systems through the score and
// does not start again on a new page.
Ranges SystemRanges(CScore& score) {
    Ranges out;
    for (LONG p = 0; p < score.GetPageCount(); ++p)
        for (CSystem* s : PageOf(score, p)->GetSystems()) out.emplace_back(s->GetFirstMeasure(), s->GetLastMeasure());
    return out;
}

// Null when no system holds the measure, which MarkKind turns into kind 0.
CVerticalMeasure* VerticalMeasure(CScore& score, LONG measure) {
    auto* system = dynamic_cast<CSystem*>(score.FindSystemOfMeasure(measure));
    return system ? system->GetVerticalMeasure(measure) : nullptr;
}

// The kind of the mark in one slot of the measure, 0 without one.
int MarkKind(CScore& score, LONG measure, bool keepSystem) {
    // A vertical measure has two slots. The keep-system mark has its own, while page break, system
    // break and keep-measure marks show up in the other, so one measure can carry a system break
    // and a keep-system mark together. A result of 0 can also mean that the measure is in no
    // system.
    CVerticalMeasure* vm = VerticalMeasure(score, measure);
    COndrel* mark = vm ? (keepSystem ? vm->GetKeepSystemMark() : vm->GetLayoutMark()) : nullptr;
    return mark ? static_cast<CVerticalMeasureLayoutObject*>(mark)->GetKind() : 0;
}

class BreaksOnPages : public PagedScoreFixture {
public:
    void SetUp() override {
        PagedScoreFixture::SetUp();
        // The conductor and the track are lengthened separately, and both must reach kMeasures
        // before the notes are written.
        const CMeterDef four(4, 4);
        song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), kMeasures - 8,
                                         FinalBarline::Stays);
        track->EnsureMeasureCount(nullptr, kMeasures);
        // The part's texts, the break marks' among them, fall on this font.
        song.GetFontManager()->FindOrAddFont(CFontDescription(nullptr, 20, "Times New Roman", 90, 500, 0), true,
                                             nullptr);
        // A scale of quarters in every measure.
        for (int m = 0; m < kMeasures; ++m)
            for (int q = 0; q < 4; ++q) Note(m, q * 480, 60 + (m + q) % 12, L(m, q * 480 + 480));
    }

    CStaffArrangement* part() { return song.GetCurrentStaffArrangement(); }
    CConductorMeasure* CM(int m) { return song.GetConductor()->GetMeasureAt(m); }
    // Looks without creating, so null means that the part has nothing stored at the measure. The
    // tests rely on this to see that undo, unfreezing and resets remove the item itself and not
    // only clear its values.
    CConductorMeasureLayoutItem* Item(int m, CStaffArrangement* p = nullptr) {
        return CM(m)->FindLayoutItem(p ? p : part(), CreateMissing::No, nullptr);
    }
    // FAIL() returns from this helper only. The test is marked as failed but carries on after the
    // call.
    void LayOut(CSong& which, CScore& on) {
        if (auto failure = LayOutPages(which, on)) FAIL() << *failure;
    }
    void LayOut() { LayOut(song, *score); }
};

TEST_F(BreaksOnPages, EachCommandSetsOneSettingOfTheCurrentPartAsAnUndoStep) {
    // Pairs a command with the query that must see its effect, so the four commands go through the
    // same steps. The name is also the text expected on the undo step.
    struct Case {
        const char* name;
        int (CScore::*command)(LONG);
        int (CConductorMeasure::*query)(const CStaffArrangement*) const;
    };
    const Case cases[] = {
        {"Add Page Break", &CScore::AddPageBreak, &CConductorMeasure::HasPageBreak},
        {"Add System Break", &CScore::AddSystemBreak, &CConductorMeasure::HasSystemBreak},
        {"Keep Measure With Previous", &CScore::KeepMeasureWithPrevious,
         &CConductorMeasure::HasKeepMeasureWithPrevious},
        {"Keep System With Previous", &CScore::KeepSystemWithPrevious, &CConductorMeasure::HasKeepSystemWithPrevious},
    };
    // A second part that is not the current one, to show that a setting does not reach it.
    auto* other = new CStaffArrangement(nullptr, song.GetPartList(), Placement::After);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((score.get()->*c.command)(3), 1);
        EXPECT_EQ((CM(3)->*c.query)(part()), 1);
        EXPECT_EQ((CM(3)->*c.query)(other), 0);
        ASSERT_NE(undo()->GetLastCompletedTransaction(), nullptr);
        EXPECT_EQ(undo()->GetLastCompletedTransaction()->GetNameText(), std::string(c.name));
        ASSERT_TRUE(undo()->Undo());
        EXPECT_EQ(Item(3), nullptr) << "the item made for the setting goes with the undo";
        // A measure the song does not have is skipped, without an undo step.
        const CUndoTransaction* last = undo()->GetLastCompletedTransaction();
        // kMeasures is 20, one past the last index, and -1 lies before the first. Both must return
        // 0.
        EXPECT_EQ((score.get()->*c.command)(kMeasures), 0);
        EXPECT_EQ((score.get()->*c.command)(-1), 0);
        // The same pointer as before means that neither refused call completed a transaction.
        EXPECT_EQ(undo()->GetLastCompletedTransaction(), last);
    }
    // A page break takes the place of a system break at the measure.
    score->AddSystemBreak(4);
    score->AddPageBreak(4);
    EXPECT_EQ(CM(4)->HasSystemBreak(part()), 0);
    EXPECT_EQ(Item(4)->GetBreakKind(), kLayoutPageBreak);
}

TEST_F(BreaksOnPages, BreaksLayOutTheSameAfterTheSongIsSavedAndOpened) {
    LayOut();
    ASSERT_EQ(SystemRanges(*score).front().first, 0);
    // A break belongs to the measure that starts the new system or page: the one at 2 ends the
    // first system at measure 1, and the one at 5 ends the first page at measure 4.
    score->AddSystemBreak(2);
    score->AddPageBreak(5);
    score->KeepMeasureWithPrevious(9);
    LayOut();
    const Ranges pages = PageRanges(*score);
    const Ranges systems = SystemRanges(*score);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], std::make_pair(LONG(0), LONG(4)));
    EXPECT_EQ(pages[1].first, 5);
    EXPECT_EQ(systems[0], std::make_pair(LONG(0), LONG(1)));
    EXPECT_EQ(systems[1].first, 2);
    for (const auto& s : systems) EXPECT_NE(s.first, 9) << "measure 9 stays with measure 8";

    std::vector<std::uint8_t> bytes;
    song.SaveToMemory(bytes);
    std::unique_ptr<CSong> reopened;
    ASSERT_TRUE(CSong::LoadFromMemory(bytes.data(), bytes.size(), CSongLoadOptions{}, reopened));
    // Hides the fixture's part(), which still belongs to the first song. The settings must be
    // asked for with the part of the reopened one.
    CStaffArrangement* part = reopened->GetCurrentStaffArrangement();
    EXPECT_EQ(reopened->GetConductor()->GetMeasureAt(2)->HasSystemBreak(part), 1);
    EXPECT_EQ(reopened->GetConductor()->GetMeasureAt(5)->HasPageBreak(part), 1);
    {
        // A fresh score over the reopened song, so its breaks can come only from what was saved.
        // It works on the song through a raw pointer and ends with this block, while reopened
        // still holds the song.
        CScore again(reopened.get(), nullptr);
        LayOut(*reopened, again);
        EXPECT_EQ(PageRanges(again), pages);
        EXPECT_EQ(SystemRanges(again), systems);
        EXPECT_EQ(MarkKind(again, 2, false), kLayoutSystemBreak);
        EXPECT_EQ(MarkKind(again, 5, false), kLayoutPageBreak);
        EXPECT_EQ(MarkKind(again, 9, false), kLayoutKeepMeasure);
    }
}

TEST_F(BreaksOnPages, MarksFollowTheSettingsAndTheirHandlesResolve) {
    score->AddSystemBreak(2);
    score->KeepSystemWithPrevious(2);
    score->KeepMeasureWithPrevious(3);
    LayOut();
    EXPECT_EQ(MarkKind(*score, 2, false), kLayoutSystemBreak);
    EXPECT_EQ(MarkKind(*score, 2, true), kLayoutKeepSystem);
    EXPECT_EQ(MarkKind(*score, 3, false), kLayoutKeepMeasure);
    EXPECT_EQ(MarkKind(*score, 3, true), 0);
    EXPECT_EQ(MarkKind(*score, 1, false), 0);

    COndrel* keep = VerticalMeasure(*score, 2)->GetKeepSystemMark();
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->GetParent(), VerticalMeasure(*score, 2));
    std::unique_ptr<COndrelPtr> handle(keep->CreatePtr());
    // Built from a measure and a slot, not from a mark. That is why it can find whichever mark
    // stands there after a later layout, and why it equals a handle made from a mark only if the
    // slot matches too.
    CVerticalMeasureLayoutObjectPtr breakHandle(score.get(), 2, false);
    EXPECT_FALSE(handle->IsEqual(breakHandle));
    EXPECT_TRUE(handle->IsEqual(CVerticalMeasureLayoutObjectPtr(score.get(), 2, true)));
    EXPECT_EQ(handle->Resolve(false), keep);
    EXPECT_EQ(breakHandle.Resolve(false), VerticalMeasure(*score, 2)->GetLayoutMark());

    // A page break in place of the system break: the mark is replaced, the
    // handle finds the new one; without the setting it finds none.
    score->AddPageBreak(2);
    LayOut();
    EXPECT_EQ(MarkKind(*score, 2, false), kLayoutPageBreak);
    EXPECT_EQ(breakHandle.Resolve(false), VerticalMeasure(*score, 2)->GetLayoutMark());
    score->BeginEdit("Reset", 0, false);
    part()->ResetLayout(2, 2, CStaffArrangement::kResetAllLayout);
    score->EndEdit(2, true);
    LayOut();
    EXPECT_EQ(MarkKind(*score, 2, false), 0);
    EXPECT_EQ(MarkKind(*score, 2, true), 0);
    EXPECT_EQ(breakHandle.Resolve(false), nullptr);
    EXPECT_EQ(handle->Resolve(false), nullptr);
}

TEST_F(BreaksOnPages, DeletingAMarkClearsItsSettingOfTheCurrentPartOnly) {
    auto* other = new CStaffArrangement(nullptr, song.GetPartList(), Placement::After);
    // Set on the other part before the current part gets the same setting, so that clearing one
    // can be seen to leave the other alone.
    CM(2)->SetKeepSystemWithPrevious(nullptr, other, true, false);
    score->AddSystemBreak(2);
    score->KeepSystemWithPrevious(2);
    LayOut();
    COndrel* keep = VerticalMeasure(*score, 2)->GetKeepSystemMark();
    ASSERT_NE(keep, nullptr);
    score->BeginEdit("Do Not Keep System With Previous", 0, false);
    // Removing the mark is what clears the setting behind it. It runs between BeginEdit and
    // EndEdit so that the single Undo() below brings the setting back.
    keep->OnRemoved();
    score->EndEdit(2, true);
    EXPECT_EQ(CM(2)->HasKeepSystemWithPrevious(part()), 0);
    EXPECT_EQ(CM(2)->HasSystemBreak(part()), 1) << "the break mark's setting stays";
    EXPECT_EQ(CM(2)->HasKeepSystemWithPrevious(other), 1);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(CM(2)->HasKeepSystemWithPrevious(part()), 1);
}

TEST_F(BreaksOnPages, KeepingASystemEngravesItsMeasuresAgain) {
    score->AddSystemBreak(4);
    LayOut();
    const Ranges systems = SystemRanges(*score);
    // A third system is needed so that there are measures after the second one that must stay
    // clean.
    ASSERT_GE(systems.size(), 3u);
    const auto [first, last] = systems[1];
    ASSERT_EQ(first, 4);
    // Clears the dirty flags left from before, so the loop below sees only what the command marks.
    song.MarkAllMeasuresDirty(0);
    // Given a measure inside the system, not its first, and still the whole system is marked. With
    // first = 4 the command gets 5, and the dirty range runs from 3, the last measure of the
    // system before, to last.
    score->KeepSystemWithPrevious(first + 1);
    for (int m = 0; m < kMeasures; ++m) EXPECT_EQ(M(m)->IsDirty() != 0, m >= first - 1 && m <= last) << "measure " << m;
}

TEST_F(BreaksOnPages, FreezingKeepsThePresentBreakingUntilUnfrozen) {
    score->AddSystemBreak(3);
    score->AddPageBreak(14);
    LayOut();
    const Ranges pages = PageRanges(*score);
    const Ranges systems = SystemRanges(*score);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_GE(systems.size(), 4u);

    ASSERT_EQ(score->FreezeBreaks(), 1);
    EXPECT_EQ(part()->GetBreaksFrozen(), 1);
    // Freezing writes the present layout down as marks: measure 0 gets none, the start of the
    // second page (14) a page break, other system starts a system break with a keep-system mark,
    // and the remaining measures a keep-measure mark. System 1 starts at 3, so Item(3) carries the
    // two system flags.
    for (size_t s = 0; s < systems.size(); ++s) {
        const auto [first, last] = systems[s];
        const bool pageStart = first == pages[1].first;
        const int start = Item(first) ? Item(first)->GetFrozenBreaks() : 0;
        if (first == 0)
            EXPECT_EQ(start, 0);
        else if (pageStart)
            EXPECT_EQ(start, kFrozenPageBreak) << "system " << s;
        else
            EXPECT_EQ(start, kFrozenSystemBreak | kFrozenKeepSystem) << "system " << s;
        for (LONG m = first + 1; m <= last; ++m) EXPECT_EQ(Item(m)->GetFrozenBreaks(), kFrozenKeepMeasure);
    }
    // Dropping the system break leaves the breaking as it was.
    score->BeginEdit("Delete System Break", 0, false);
    // Only the user's own break at 3 is dropped. The frozen system break stored there is separate
    // and still starts the system.
    CM(3)->SetSystemBreak(undo(), part(), false, false);
    score->EndEdit(3, true);
    LayOut();
    EXPECT_EQ(SystemRanges(*score), systems);
    EXPECT_EQ(PageRanges(*score), pages);

    ASSERT_EQ(score->UnfreezeBreaks(), 1);
    EXPECT_EQ(part()->GetBreaksFrozen(), 0);
    EXPECT_EQ(score->UnfreezeBreaks(), 0) << "nothing is frozen any more";
    for (int m = 0; m < kMeasures; ++m) {
        // Measure 14 keeps its item because the user's page break is stored in it. Measure 3 is
        // not skipped, as its own break was dropped above and only frozen marks were left.
        if (m == 14) continue;
        EXPECT_EQ(Item(m), nullptr) << "measure " << m;
    }
    ASSERT_NE(Item(14), nullptr) << "a page break set by the user stays";
    EXPECT_EQ(Item(14)->GetFrozenBreaks(), 0);
    EXPECT_EQ(Item(14)->GetPageBreak(), 1);
    LayOut();
    EXPECT_NE(SystemRanges(*score)[1].first, 3) << "without the frozen marks the system break is gone";
}

TEST_F(BreaksOnPages, ResetsUpToTheCurrentMeasureAndOfAPage) {
    for (int m : {2, 5, 9}) score->AddSystemBreak(m);
    // The reset takes in the current measure itself: the breaks at 2 and 5 go, the one at 9 stays.
    score->SetCurrentLocation(CLocation(5, T(0)));
    ASSERT_EQ(score->ResetLayoutToCurrentMeasure(), 1);
    EXPECT_EQ(Item(2), nullptr);
    EXPECT_EQ(Item(5), nullptr);
    EXPECT_EQ(CM(9)->HasSystemBreak(part()), 1);

    score->AddPageBreak(6);
    score->AddSystemBreak(8);
    LayOut();
    ASSERT_EQ(score->GetPageCount(), 2);
    CPage* second = PageOf(*score, 1);
    ASSERT_EQ(second->GetFirstMeasure(), 6);
    score->BeginEdit("Set Layout Objects to Default", 0, false);
    second->ResetPageLayout();
    score->EndEdit(6, true);
    // The break at 9 is left over from the first half of the test. It lies on the second page, so
    // the page's reset clears it as well.
    for (int m : {6, 8, 9}) EXPECT_EQ(Item(m), nullptr) << "measure " << m;
    LayOut();
    EXPECT_EQ(score->GetPageCount(), 1);
}

TEST_F(BreaksOnPages, BreakMarksOnThePage) {
    score->AddSystemBreak(3);
    score->KeepSystemWithPrevious(3);
    score->KeepMeasureWithPrevious(4);
    score->AddPageBreak(6);
    score->SetShowLayoutMarks(true);
    LayOut();
    ASSERT_EQ(score->GetPageCount(), 2);
    // The tops of both pages, one under the other.
    const QImage first = RenderPage(*score, 0, 100);
    const QImage second = RenderPage(*score, 1, 100);
    // Setting KE_INSPECT saves larger pictures to look at. They take no part in the checks.
    if (qEnvironmentVariableIsSet("KE_INSPECT")) {
        RenderPage(*score, 0, 300).copy(0, 450, 1300, 450).save("inspect_breaks_1.png");
        RenderPage(*score, 1, 300).copy(0, 0, 1300, 450).save("inspect_breaks_2.png");
    }
    // The height is the sum of the two strips, 340 rows of the first page and 180 of the second.
    QImage image(first.width(), 520, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter has its own block so that it has finished with the image before the
        // comparison reads it.
        QPainter painter(&image);
        painter.drawImage(0, 0, first, 0, 0, first.width(), 340);
        painter.drawImage(0, 340, second, 0, 0, second.width(), 180);
    }
    CheckAgainstGolden(image, "break_marks");

    // Printed pages and a score that hides the marks show none of them.
    score->SetShowLayoutMarks(false);
    const QImage hidden = RenderPage(*score, 0, 100);
    EXPECT_NE(hidden, first);
    // Starts out non-empty, so an empty rectangle afterwards must come from GetBounds. The mark
    // object still exists without a new layout; hiding only takes away its extent and its drawing.
    CRect bounds(1, 1, 2, 2);
    auto dc = CreateMeasuringContext(100);
    VerticalMeasure(*score, 3)->GetLayoutMark()->GetBounds(bounds, dc.get(), 0, false);
    EXPECT_TRUE(bounds.IsRectEmpty());
}

}  // namespace
}  // namespace KE::test
