// The product view's held-key clicks and its staff and measure commands, on
// a real song in an offscreen view driven by Qt Test.
#include <gtest/gtest.h>

#include <QTest>

#include "app/view/HeldKeys.h"
#include "app/view/RangeSelection.h"
#include "app/view/StaffInsertion.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

// The view as it is while the engine plays.
class PlayingProductView : public CCantrixView {
public:
    using CCantrixView::CCantrixView;
    // Tests set `playing` directly, so no engine has to run.
    bool IsPlaying() const override { return playing; }
    bool playing = false;
};

// Each test gets a laid-out view of the minuet. Two playback hooks record the locations they
// receive: m_cursor for moves of the playback position, m_restarts for restarts of playback.
class ProductViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_loaded = test::OpenView(test::MinuetPath(), QSize(900, 700), false);
        ASSERT_TRUE(m_loaded);
        // Layout has to finish before the page's systems and staves are read below.
        m_loaded->WaitForLayout();
        m_view = m_loaded->view.get();
        // The program's views edit through the edit cycle (undo steps, roll-back).
        m_view->JoinEditCycle();
        ASSERT_NE(Page(), nullptr);
        const auto& systems = Page()->GetSystems();
        // The track of the top visible staff, which the tests use as their default staff to click.
        m_track = systems.front()->GetFirstVisibleStaff()->GetTrack();
        auto& hooks = m_view->ProductHooks();
        hooks.setPlaybackLocation = [this](const KE::CLocation& at) { m_cursor.push_back(at); };
        hooks.relocatePlayback = [this](const KE::CLocation& at) { m_restarts.push_back(at); };
    }
    // The held keys live in one shared instance, so a key left down would change the clicks of the
    // next test.
    void TearDown() override { CHeldKeys::Instance().Clear(); }
    KE::CPage* Page() const { return dynamic_cast<KE::CPage*>(m_view->GetCurrentPage()); }
    // Turns a musical position into a widget point to click: staff point on the page, then device
    // pixels, then 4 pixels to the right. Measures count from 0. A failed lookup is reported with
    // EXPECT, since ASSERT can't be used in a function that returns a value.
    QPoint At(KE::CTrack* track, long measure, long ticks) const {
        CPoint p;
        EXPECT_TRUE(Page()->GetStaffPointOfLocation(track, KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), p));
        return m_view->PageToDevice(QRect(p.x, p.y, 1, 1)).topLeft() + QPoint(4, 0);
    }
    // The key is marked as held directly in CHeldKeys, without a key event to the view, and must
    // stay held until the click has been handled.
    void ClickHolding(int key, QPoint point) {
        CHeldKeys::Instance().Press(key);
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, point);
        CHeldKeys::Instance().Release(key);
    }
    KE::CStaffArrangement* Part() const { return m_loaded->song->GetCurrentStaffArrangement(); }

    // Owns the song and the view, so m_view and m_track are valid only as long as it is.
    std::unique_ptr<test::CLoadedView> m_loaded;
    CCantrixView* m_view = nullptr;
    KE::CTrack* m_track = nullptr;
    std::vector<KE::CLocation> m_cursor;
    std::vector<KE::CLocation> m_restarts;
};

TEST_F(ProductViewTest, PClickWhileStoppedMovesOnlyTheCursor) {
    // Counts by walking the score's selection, with `pos` carrying the place from one call to the
    // next.
    auto selectedCount = [this] {
        int n = 0;
        KE::POSITION pos = nullptr;
        for (KE::COndrel* o = m_view->GetScore()->GetFirstSelected(pos); o;
             o = m_view->GetScore()->GetNextSelected(pos))
            ++n;
        return n;
    };
    // Taken before the click, so the test holds whatever the view had selected on opening.
    const int selected = selectedCount();
    ClickHolding(Qt::Key_P, At(m_track, 2, 0));
    // A single location reaches the cursor hook and none the restart hook: while stopped, the
    // click must not start playback.
    ASSERT_EQ(m_cursor.size(), 1u);
    EXPECT_EQ(m_cursor.front().m_measure, 2);
    EXPECT_TRUE(m_restarts.empty());
    // The click selected nothing and started no region.
    EXPECT_EQ(selectedCount(), selected);
    EXPECT_EQ(m_view->Region().State, KE::CRangeSelectionEngine::kNoRange);
}

TEST_F(ProductViewTest, AClickWhilePlayingRestartsThere) {
    // The song is moved out first so that it survives the reset, which destroys the fixture's
    // view. From here on m_view dangles, so neither it nor the helpers that use it may be called.
    auto song = std::move(m_loaded->song);
    m_loaded.reset();
    // Declared before the new view, so the view is destroyed first and doesn't outlast the song it
    // shows.
    std::unique_ptr<KE::CSong> owned = std::move(song);
    PlayingProductView view(nullptr, owned.get());
    view.resize(900, 700);
    view.show();
    // The view is built by hand here, so the test itself makes the initial update and waits for
    // the layout before asking for a page.
    view.OnInitialUpdate();
    view.GetScore()->WaitForLayout();
    std::vector<KE::CLocation> restarts;
    view.ProductHooks().relocatePlayback = [&](const KE::CLocation& at) { restarts.push_back(at); };
    // Set only once the view is ready, so opening and layout run as in a stopped view.
    view.playing = true;
    auto* page = dynamic_cast<KE::CPage*>(view.GetCurrentPage());
    ASSERT_NE(page, nullptr);
    KE::CTrack* track = page->GetSystems().front()->GetFirstVisibleStaff()->GetTrack();
    CPoint p;
    ASSERT_TRUE(page->GetStaffPointOfLocation(track, KE::CLocation(3, KE::CSlice::FromTicks(0)), p));
    // The same point calculation as At, written out because that helper works on the fixture's
    // view.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier,
                      view.PageToDevice(QRect(p.x, p.y, 1, 1)).topLeft() + QPoint(4, 0));
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts.front().m_measure, 3);
}

TEST_F(ProductViewTest, F3ClickMovesOrClearsThePlayAlongStaff) {
    const auto& systems = Page()->GetSystems();
    KE::CTrack* other = nullptr;
    // Looks for a staff in the first system with a track that is neither the default one nor the
    // conductor. If several qualify, the last is used.
    for (KE::CStaff* staff : systems.front()->GetStaves())
        if (staff->GetTrack() && staff->GetTrack() != m_track && !staff->GetTrack()->IsConductor())
            other = staff->GetTrack();
    ASSERT_NE(other, nullptr) << "the minuet has two staves";
    // No staff may have the flag at the start, or the first click could clear it instead of
    // setting it.
    ASSERT_EQ(Part()->FindPlayAlongStaff(), nullptr);
    std::vector<KE::CTrack*> sounds;
    m_view->ProductHooks().setPlayAlongSound = [&](KE::CTrack* track) { sounds.push_back(track); };

    ClickHolding(Qt::Key_F3, At(m_track, 1, 0));
    ASSERT_NE(Part()->FindPlayAlongStaff(), nullptr);
    EXPECT_EQ(Part()->FindPlayAlongStaff()->GetTrack(), m_track);
    // On another staff the flag moves there.
    ClickHolding(Qt::Key_F3, At(other, 1, 0));
    ASSERT_NE(Part()->FindPlayAlongStaff(), nullptr);
    EXPECT_EQ(Part()->FindPlayAlongStaff()->GetTrack(), other);
    // On the play-along staff it clears.
    ClickHolding(Qt::Key_F3, At(other, 1, 0));
    EXPECT_EQ(Part()->FindPlayAlongStaff(), nullptr);
    // Two sounds for three clicks: setting and moving the flag report the new track, while
    // clearing it reports nothing.
    EXPECT_EQ(sounds, (std::vector<KE::CTrack*>{m_track, other}));
    // An F3 click must not also count as a click that moves the playback cursor.
    EXPECT_TRUE(m_cursor.empty());
}

TEST_F(ProductViewTest, CtrlSpaceRunsTheRecordCommand) {
    int records = 0;
    m_view->ProductHooks().recordCommand = [&] { ++records; };
    // The key goes through the widget's own event handling, so this covers the shortcut as well as
    // the hook behind it.
    QTest::keyClick(m_view, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(records, 1);
}

// The position is the region's first measure. The count is the end measure minus the start
// measure, plus one if the end lies past its measure's first tick: 4 to 6 at tick 480 gives 6 - 4
// + 1 = 3, while 4 to 6 at tick 0 gives 2.
TEST(ProductViewProposal, MeasuresProposedFromTheRegion) {
    struct SCase {
        bool region;
        KE::CLocation start, end;
        int position, count;
    } cases[] = {
        // Measure 5 to inside measure 7 (from 0: 4 to 6) touches three measures.
        {true, KE::CLocation(4, KE::CSlice::FromTicks(0)), KE::CLocation(6, KE::CSlice::FromTicks(480)), 4, 3},
        // An end at measure 7's start leaves measure 7 out.
        {true, KE::CLocation(4, KE::CSlice::FromTicks(0)), KE::CLocation(6, KE::CSlice::FromTicks(0)), 4, 2},
        {true, KE::CLocation(2, KE::CSlice::FromTicks(240)), KE::CLocation(2, KE::CSlice::FromTicks(960)), 2, 1},
        // Without a region: at the end, the dialog's own count.
        {false, {}, {}, 16, 0},
        // A whole staff chosen spans the song: no measures named, the same.
        {true, KE::CLocation(0, KE::CSlice::FromTicks(0)), KE::CLocation(16, KE::CSlice::FromTicks(0)), 16, 0},
        {true, KE::CLocation(0, KE::CSlice::FromTicks(0)), KE::CLocation(15, KE::CSlice::FromTicks(960)), 16, 0},
        // All but the last measure is a range of its own.
        {true, KE::CLocation(0, KE::CSlice::FromTicks(0)), KE::CLocation(15, KE::CSlice::FromTicks(0)), 0, 15},
    };
    for (const SCase& c : cases) {
        // The last argument is the song's length of 16 measures. That is why a region covering all
        // of them gives position 16 and count 0, just as having no region does.
        const auto p = CStaffInsertion::ProposeMeasures(c.region, c.start, c.end, 16);
        EXPECT_EQ(p.position, c.position);
        EXPECT_EQ(p.count, c.count);
    }
}

TEST_F(ProductViewTest, InsertMeasuresOverARegionInsertsAtItsStart) {
    CRangeSelection& region = m_view->Region();
    // The region is filled in directly instead of being dragged with the mouse. It has to be
    // marked complete for the command to take it as a range.
    region.State = KE::CRangeSelectionEngine::kComplete;
    region.FromTrack = region.ToTrack = m_track;
    region.StartLocation = KE::CLocation(4, KE::CSlice::FromTicks(0));
    region.EndLocation = KE::CLocation(6, KE::CSlice::FromTicks(480));
    KE::CConductor* conductor = m_loaded->song->GetConductor();
    const int before = conductor->GetMeasureCount();
    int shownPosition = -1, shownCount = -1;
    // The hook stands in for the dialog. Position and count come by reference with the proposed
    // values; it notes them and accepts them unchanged.
    m_view->ProductHooks().insertMeasuresDialog = [&](int& position, int& count) {
        shownPosition = position;
        shownCount = count;
        return true;
    };
    m_view->OnCommand(CCantrixView::kCmdInsertMeasures);
    EXPECT_EQ(shownPosition, 4);
    EXPECT_EQ(shownCount, 3);
    // The command reports through the status text, so an empty text means that it raised no
    // complaint. If there is one, it is printed with the failure.
    EXPECT_EQ(m_view->LastStatusText(), QString()) << m_view->LastStatusText().toStdString();
    // The insertion starts a new layout, which should be finished before the results are read.
    m_loaded->WaitForLayout();
    EXPECT_EQ(conductor->GetMeasureCount(), before + 3);
    // The region takes in the new measures.
    EXPECT_EQ(region.StartLocation.m_measure, 4);
    // The three measures go in at the region's start, so its end moves from 6 to 6 + 3 = 9 while
    // its start stays at 4.
    EXPECT_EQ(region.EndLocation.m_measure, 9);

    // Cancelled: nothing changes.
    m_view->ProductHooks().insertMeasuresDialog = [](int&, int&) { return false; };
    // The count is compared with the total after the first insertion, so a cancelled dialog must
    // neither add measures nor take back the earlier ones.
    m_view->OnCommand(CCantrixView::kCmdInsertMeasures);
    EXPECT_EQ(conductor->GetMeasureCount(), before + 3);
}

TEST_F(ProductViewTest, KeyboardStavesAfterADrumStaffTakeItsDeviceAndBank) {
    KE::CTrack* drums = nullptr;
    {
        KE::CSong& song = *m_loaded->song;
        // Changes to the song belong between BeginEdit and EndEdit. The active undo manager
        // fetched after BeginEdit is handed to each setter, so that the whole drum staff is
        // recorded under one edit.
        ASSERT_TRUE(m_view->BeginEdit("Drums"));
        KE::CUndoManager* undo = song.GetActiveUndoManager();
        drums = song.GetConductor()->CreateTrack(undo, true, KE::Placement::After, nullptr);
        drums->SetOutputDeviceName(undo, "Drum Machine");
        // Channel 9, bank 5, program 25 and the drum flag are chosen to differ from what the new
        // staves should have, apart from the bank, so the checks below show exactly what is
        // carried over.
        drums->SetMidiChannel(undo, 9);
        drums->SetInstrumentSound(undo, 5, 25, false);
        drums->SetDrumSettings(undo, true, 1, false, 0);
        m_view->EndEdit(true);
    }
    CRangeSelection& region = m_view->Region();
    region.State = KE::CRangeSelectionEngine::kComplete;
    // The selected drum staff is what the command takes as its neighbour for the new staves.
    region.FromTrack = region.ToTrack = drums;
    KE::CTrack* shown = nullptr;
    // The set-up hook receives a track of the song itself, not a copy, so the pointer can still be
    // examined after the command has ended.
    m_view->ProductHooks().staffSetup = [&](KE::CTrack* track) {
        shown = track;
        return true;
    };
    m_view->OnCommand(CCantrixView::kCmdAddKeyboardStaves);
    ASSERT_NE(shown, nullptr);
    KE::CTrack* upper = shown;
    KE::POSITION pos = nullptr;
    KE::CTrack* lower = nullptr;
    // The hook shows just the upper staff, so the lower one has to be found by its name among the
    // song's tracks.
    for (KE::CTrack* t = m_loaded->song->GetFirstTrack(pos, 1); t; t = m_loaded->song->GetNextTrack(pos))
        if (t->GetName() == "Keyboard LH") lower = t;
    ASSERT_NE(lower, nullptr);
    // Device and bank come from the drum staff. The program is back at 0, the channel is left to
    // be assigned automatically, and the drum setting isn't inherited.
    for (KE::CTrack* t : {upper, lower}) {
        SCOPED_TRACE(t->GetName());
        EXPECT_EQ(t->GetOutputDeviceName(), "Drum Machine");
        EXPECT_EQ(t->GetBank(), 5);
        EXPECT_EQ(t->GetProgram(), 0);
        EXPECT_EQ(t->GetMidiChannel(), CStaffInsertion::kAutomaticChannel);
        EXPECT_EQ(t->GetVolume(nullptr, nullptr), 96);
        EXPECT_FALSE(t->IsDrumTrack());
    }
    EXPECT_EQ(upper->GetName(), "Keyboard RH");
    EXPECT_EQ(upper->GetShortName(), "Keys RH");
    EXPECT_EQ(lower->GetShortName(), "Keys LH");
    // CreateMissing::No looks the measure up without adding one, so the check itself can't alter
    // the song.
    EXPECT_EQ(upper->GetMeasure(0, nullptr, KE::CreateMissing::No)->GetClef(), KE::kClefTreble);
    EXPECT_EQ(lower->GetMeasure(0, nullptr, KE::CreateMissing::No)->GetClef(), KE::kClefBass);
    ASSERT_NE(m_loaded->song->GetPartList()->FindPartByName("Keyboard"), nullptr);

    // A cancelled set-up leaves the song as it was.
    const long tracks = [&] {
        // Counted after the first command, so its two staves are part of the expected total.
        long n = 0;
        KE::POSITION p = nullptr;
        for (KE::CTrack* t = m_loaded->song->GetFirstTrack(p, 1); t; t = m_loaded->song->GetNextTrack(p)) ++n;
        return n;
    }();
    // The set-up hook is given a track that already exists, so refusing it must take the new
    // staves out again. The track count shows whether any were left behind.
    m_view->ProductHooks().staffSetup = [](KE::CTrack*) { return false; };
    m_view->OnCommand(CCantrixView::kCmdAddKeyboardStaves);
    long after = 0;
    pos = nullptr;
    for (KE::CTrack* t = m_loaded->song->GetFirstTrack(pos, 1); t; t = m_loaded->song->GetNextTrack(pos)) ++after;
    EXPECT_EQ(after, tracks);
}

}  // namespace
}  // namespace CX
