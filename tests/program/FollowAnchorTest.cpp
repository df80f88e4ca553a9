// The staff playback follows (F7 or V + click), the practice loop's tempo on
// the toolbar and the colours of the rehearsal marks at the loop's ends,
// reached through the assembled program.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>

#include <memory>
#include <vector>

#include "ProgramFixture.h"
#include "app/shell/CommandId.h"
#include "app/shell/MainToolBar.h"
#include "app/view/CantrixView.h"
#include "app/view/HeldKeys.h"
#include "app/view/PracticeCommands.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/PlaybackContext.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/RehearsalMark.h"

namespace CX {
namespace {

class FollowAnchorTest : public ProgramFixture {
protected:
    void Open(int measures) {
        ASSERT_TRUE(StartOn(SmallSong(measures)));
        SettleLayout();
        ASSERT_NE(View(), nullptr);
    }
    void TearDown() override {
        CHeldKeys::Instance().Clear();
        if (CCantrixView* view = View(); view && view->IsPlaying()) view->StopPlayback(true, false);
        ProgramFixture::TearDown();
    }
    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }
    KE::CSong& Song() const { return *View()->GetSong(); }
    KE::CConductor& Conductor() const { return *Song().GetConductor(); }
    KE::CPage* Page() const { return dynamic_cast<KE::CPage*>(View()->GetCurrentPage()); }
    static KE::CRecPlayEngine& Engine() { return KE::CMidiPortManager::GetMidiPortManager()->GetEngine(); }
    QSpinBox* TempoBox() const { return program->Frame()->MainToolBar()->PercentBox(); }

    std::vector<KE::CTrack*> Staves() const {
        std::vector<KE::CTrack*> tracks;
        KE::CStaffArrangement* part = Song().GetCurrentStaffArrangement();
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, true); s;
             s = part->GetNextStaffDescription(pos, false))
            if (s->GetTrack() && !s->GetTrack()->IsConductor()) tracks.push_back(s->GetTrack());
        return tracks;
    }
    // The track's staff in the system of the measure on the current page.
    KE::CStaff* StaffOf(KE::CTrack* track, long measure) const {
        KE::CSystem* system = Page() ? Page()->FindSystemForMeasure(LONG(measure)) : nullptr;
        return system ? system->FindStaffOfTrack(track) : nullptr;
    }
    // The staff's top and bottom lines in window pixels.
    std::pair<int, int> StaffRows(KE::CStaff* staff) const {
        auto dc = View()->ClientContextForRegion();
        const long top = staff->GetAbsoluteTop();
        const long bottom = top + staff->GetBottomLine(dc.get()) - staff->GetTopLine();
        const QRect r = View()->PageToDevice(QRect(0, int(top), 1, int(bottom - top)));
        return {r.top(), r.bottom()};
    }
    // A device point on the middle line of the track's staff at the measure's start.
    QPoint StaffPoint(KE::CTrack* track, long measure) const {
        KE::CPoint at;
        if (!Page() || !Page()->GetStaffPointOfLocation(track, KE::CLocation(measure, KE::CSlice::FromTicks(0)), at))
            return {-1, -1};
        return View()->PageToDevice(QRect(int(at.x) + 40, int(at.y), 1, 1)).topLeft();
    }
    void ClickWith(int key, QPoint point) {
        CHeldKeys::Instance().Press(key);
        QMouseEvent press(QEvent::MouseButtonPress, point, View()->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(View(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, View()->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(View(), &release);
        CHeldKeys::Instance().Release(key);
        Settle();
    }
    // The first measure whose system lies wholly below the window.
    long MeasureBelowWindow() const {
        const int bottom = View()->VerticalBar()->isHidden()
                               ? View()->height()
                               : View()->height() -
                                     (View()->HorizontalBar()->isHidden() ? 0 : View()->HorizontalBar()->height());
        for (KE::CSystem* system : Page()->GetSystems()) {
            KE::CStaff* staff = system->GetFirstVisibleStaff();
            if (staff && StaffRows(staff).first > bottom) return system->GetFirstMeasure();
        }
        return -1;
    }
};

TEST_F(FollowAnchorTest, F7OrVClickAnchorsTheClickedStaffWithoutMovingTheCursor) {
    Open(16);
    const std::vector<KE::CTrack*> staves = Staves();
    ASSERT_GE(staves.size(), 2u);
    const KE::CLocation cursor = View()->PlaybackLocation();
    const struct {
        int key;
        KE::CTrack* track;
    } cases[] = {{Qt::Key_F7, staves[1]}, {Qt::Key_V, staves[0]}, {Qt::Key_F7, staves[1]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        KE::CStaff* staff = StaffOf(c.track, 1);
        ASSERT_NE(staff, nullptr);
        ClickWith(c.key, StaffPoint(c.track, 1));
        EXPECT_EQ(View()->RequestedFollowTrack(), c.track);
        EXPECT_EQ(View()->FollowedTrack(), c.track);
        // Its height in the window is what following keeps.
        EXPECT_NEAR(View()->FollowedStaffHeight(), staff->GetAbsoluteTop() - View()->DeviceToPage(QPoint(0, 0)).y(), 2);
        EXPECT_EQ(View()->PlaybackLocation().m_measure, cursor.m_measure) << "an anchor click leaves the cursor";
    }
}

TEST_F(FollowAnchorTest, PlaybackScrollsToKeepTheAnchoredStaffAtItsHeight) {
    Open(48);
    CCantrixView& view = *View();
    // Page view: the printed page is taller than the window.
    program->Frame()->OnCmdMsg(CommandId::ViewPageView);
    SettleLayout();
    ASSERT_TRUE(view.IsPageView());
    ASSERT_FALSE(view.VerticalBar()->isHidden()) << "the page must be taller than the window";
    const std::vector<KE::CTrack*> staves = Staves();
    ASSERT_GE(staves.size(), 2u);
    // The lower staff of the top system is the anchor.
    ClickWith(Qt::Key_F7, StaffPoint(staves[1], 0));
    ASSERT_EQ(view.FollowedTrack(), staves[1]);
    const long height = view.FollowedStaffHeight();
    const int rowOnScreen = StaffRows(StaffOf(staves[1], 0)).first;
    ASSERT_EQ(view.ScrollY(), 0);

    // Playback from a measure out of sight: the view scrolls to it and keeps
    // the anchored staff where it was in the window.
    const long far = MeasureBelowWindow();
    ASSERT_GT(far, 0);
    view.SetPlaybackLocation(KE::CLocation(LONG(far), KE::CSlice::FromTicks(0)));
    TempoBox()->setValue(300);
    program->Frame()->OnCmdMsg(CommandId::PlayStartOrStop);
    ASSERT_TRUE(WaitFor([&] { return view.IsPlaying() && view.PlayMeasure() >= far; }, 10000));
    Settle();
    EXPECT_GT(view.ScrollY(), 0);
    EXPECT_EQ(view.FollowedTrack(), staves[1]);
    EXPECT_NEAR(StaffRows(StaffOf(staves[1], view.PlayMeasure())).first, rowOnScreen, 2);
    EXPECT_NEAR(view.FollowedStaffHeight(), height, 16);

    // The beats go on; a system that the window shows whole is played where
    // it stands, the first one it cuts off is scrolled to like the first.
    long cutOff = -1;
    for (KE::CSystem* system : Page()->GetSystems()) {
        KE::CStaff* last = system->FindStaffOfTrack(staves.back());
        if (system->GetFirstMeasure() > view.PlayMeasure() && last &&
            StaffRows(last).second > view.VerticalBar()->height()) {
            cutOff = system->GetFirstMeasure();
            break;
        }
    }
    ASSERT_GT(cutOff, 0);
    const int scrolled = view.ScrollY();
    program->Frame()->OnCmdMsg(CommandId::ToolbarNextPageOrFastForward);
    ASSERT_TRUE(WaitFor([&] { return !view.IsPlaying() || view.PlayMeasure() >= cutOff; }, 20000));
    ASSERT_TRUE(view.IsPlaying());
    Settle();
    KE::CStaff* staff = StaffOf(staves[1], view.PlayMeasure());
    ASSERT_NE(staff, nullptr);
    EXPECT_GT(view.ScrollY(), scrolled);
    EXPECT_NEAR(StaffRows(staff).first, rowOnScreen, 2);
}

TEST_F(FollowAnchorTest, PracticeLoopsSetTheToolbarPercentThatThePlaybackRuns) {
    Open(8);
    CCantrixView& view = *View();
    TempoBox()->setValue(120);
    CPracticeCommands::SPractice& p = CPracticeCommands::Practice(view);
    p.startText = CPracticeCommands::TickText(Conductor().GetMeasureStartTick(1));
    p.endText = CPracticeCommands::TickText(Conductor().GetMeasureStartTick(2));
    p.loops = 3;
    p.initialPause = 0;
    p.pauseBetween = 0;
    p.startPercent = 50;
    p.endPercent = 150;
    program->Frame()->OnCmdMsg(CommandId::PlayPracticeStart);
    ASSERT_TRUE(WaitFor([] { return Engine().IsPlaying(); }, 5000));
    // The first loop shows 50 % on the toolbar and plays at half speed.
    EXPECT_EQ(TempoBox()->value(), 50);
    ASSERT_NE(Engine().GetContext(), nullptr);
    EXPECT_DOUBLE_EQ(Engine().GetContext()->GetTempoScale(), 2.0);
    // The second loop: 50 + (150 - 50) / 2.
    ASSERT_TRUE(WaitFor([&] { return TempoBox()->value() == 100; }, 20000));
    ASSERT_TRUE(WaitFor([] { return Engine().IsPlaying() && Engine().GetContext(); }, 5000));
    EXPECT_DOUBLE_EQ(Engine().GetContext()->GetTempoScale(), 1.0);
    // Stop ends the practice; the toolbar gets back the percent it had.
    program->Frame()->OnCmdMsg(CommandId::ToolbarStop);
    Settle();
    EXPECT_FALSE(view.IsPracticing());
    EXPECT_EQ(TempoBox()->value(), 120);
    // A single loop plays at the start percent.
    p.loops = 1;
    p.startPercent = 150;
    program->Frame()->OnCmdMsg(CommandId::PlayPracticeStart);
    ASSERT_TRUE(WaitFor([] { return Engine().IsPlaying(); }, 5000));
    EXPECT_EQ(TempoBox()->value(), 150);
    ASSERT_TRUE(WaitFor([&] { return !view.IsPracticing(); }, 20000));
    EXPECT_EQ(TempoBox()->value(), 120);
}

TEST_F(FollowAnchorTest, RehearsalMarksAtTheLoopsEndsAreFilledGreenAndRed) {
    Open(8);
    CCantrixView& view = *View();
    KE::CScore& score = *view.GetScore();
    ASSERT_TRUE(view.BeginEdit(QStringLiteral("Add Rehearsal Mark")));
    // C on the first beat, A and B on the next two measures: all on the first page.
    const char* texts[] = {"C", "A", "B"};
    for (int i = 0; i < 3; ++i) {
        KE::CRehearsalMark* mark = KE::CRehearsalMark::AddRehearsalMark(
            score, Song().GetConductor(), KE::CLocation(LONG(i), KE::CSlice::FromTicks(0)));
        ASSERT_NE(mark, nullptr);
        mark->SetText(texts[i]);
    }
    view.EndEdit(true);
    SettleLayout();
    std::vector<KE::CRehearsalMark*> marks;
    KE::CRehearsalMark::CollectRehearsalMarks(score, marks);
    ASSERT_EQ(marks.size(), 3u);
    // "loop at next rehearsal mark" from the song's start: the first mark after it, A, to B.
    program->Frame()->OnCmdMsg(CommandId::PlayPracticeLoopNextMark);
    SettleLayout();
    EXPECT_EQ(CPracticeCommands::Practice(view).startText, QStringLiteral("A"));
    EXPECT_EQ(CPracticeCommands::Practice(view).endText, QStringLiteral("B"));

    const QImage image = view.grab().toImage();
    auto dc = view.ClientContextForRegion();
    const auto count = [&](const char* text, QRgb colour) {
        KE::CRehearsalMark* mark = KE::CRehearsalMark::FindRehearsalMarkByName(score, text);
        if (!mark) return -1;
        const KE::CRect b = mark->GetAbsoluteBounds(dc.get());
        const QRect box = view.PageToDevice(QRect(int(b.left), int(b.top), int(b.Width()), int(b.Height())));
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
        return n;
    };
    const QRgb green = qRgb(0xC0, 0xFF, 0xC0), red = qRgb(0xFF, 0xC0, 0xC0);
    EXPECT_GT(count("A", green), 20) << "the start is filled light green";
    EXPECT_EQ(count("A", red), 0);
    EXPECT_GT(count("B", red), 20) << "the end is filled light red";
    EXPECT_EQ(count("B", green), 0);
    EXPECT_EQ(count("C", green) + count("C", red), 0) << "a mark outside the loop has no fill";
    image.save(QCoreApplication::applicationDirPath() + QStringLiteral("/practice-loop-marks.png"));
}

}  // namespace
}  // namespace CX
