// The graph tool over the product score view: curves dragged on the graph
// band under a staff, the return to rest of bend and pedal, the region's
// shift and stretch keys, the value dialog and the controller list's marks.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "app/shell/PaletteMgr.h"
#include "app/tools/ContinuousEventTool.h"
#include "app/tools/GraphToolDialogs.h"
#include "app/tools/ToolFactory.h"
#include "app/view/QVView.h"
#include "app/view/RangeSelection.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/layout/ControllerGraph.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/Clipboard.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/EventCopyFilter.h"
#include "scrivel/song/StaffArrangement.h"
#include "tests/edittools/NoteToolFixture.h"

namespace CX::graphtooltest {

using Events = std::vector<std::pair<int, int>>;
using Tool = CContinuousEventTool;

// Two staves: high notes on channel 1, low ones on channel 2, four 4/4 measures.
QString WriteTwoStaffSong() {
    // The name is fixed, so a later call writes the same path again.
    const QString path = QCoreApplication::applicationDirPath() + "/graph-two-staves.mid";
    QByteArray track;
    // The lengths are spelled out here and at the end of the track because the literals hold zero
    // bytes; a plain C string append would stop at the first one.
    track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    // Sixteen notes of 480 ticks make 7680 ticks, which is four measures of 1920.
    for (int i = 0; i < 16; ++i) {
        test::AppendVarLen(track, 0);
        track.append('\x90').append(char(72)).append('\x50');
        test::AppendVarLen(track, 0);
        track.append('\x91').append(char(48)).append('\x50');
        // Times are deltas from the previous event, so the first note-off carries the 480 ticks
        // and the second, at the same moment, carries 0. Giving both 480 would stretch the song
        // and leave the low notes longer.
        test::AppendVarLen(track, 480);
        track.append('\x80').append(char(72)).append('\x40');
        test::AppendVarLen(track, 0);
        track.append('\x81').append(char(48)).append('\x40');
    }
    track.append("\x00\xFF\x2F\x00", 4);
    return test::WriteFormat0File(path, track);
}

// Opens a song in the note fixture's view but runs it with a tool manager that makes the graph
// family of tools. The helpers turn song times and band heights into mouse points, and read the
// stored events back as (tick, value) pairs for the tests to compare.
class GraphToolFixture : public notetest::NoteViewFixture {
protected:
    // Virtual so that a derived fixture can put another song under the same setup. SetUp runs
    // after construction, so the override is the one called.
    virtual QString SongPath() { return test::WriteLongSong(4); }

    void SetUp() override {
        RegisterDrawingLayers();
        OpenSong(SongPath());
        // The base fixture's manager goes first; assigning straight away would build the new one
        // while the old one is still alive.
        m_tools.reset();
        m_tools = std::make_unique<CToolMgr>(
            m_frame, [](CToolMgr::EKind kind, CToolMgr& manager) { return MakeGraphFamilyTool(kind, manager); });
        m_tools->AttachView(m_view);
        // The dialog hooks live in one shared object, so each test starts from a default set
        // whatever ran before it.
        CGraphToolDialogs::Current() = CGraphToolDialogs();
    }
    void TearDown() override {
        // Tests install lambdas that capture their own locals by reference. Those locals are gone
        // once the test body returns, so the hooks are dropped before the rest of the teardown
        // runs.
        CGraphToolDialogs::Current() = CGraphToolDialogs();
        NoteViewFixture::TearDown();
    }

    // Relies on the manager's graph tool being of this class; the factory passed in SetUp has to
    // keep that true.
    Tool& Graph() { return *dynamic_cast<Tool*>(m_tools->Tool(CToolMgr::kGraph)); }
    // Leaves the tool ready to draw: nothing selected, add mode on, the graph tool current, then
    // its kind and draw mode. With the controller kind, the choice in SelectGraphKind also runs
    // the selectController hook, so such a hook must be set beforehand.
    void Use(int kind, int mode) {
        Score().ClearSelection(false);
        m_tools->MouseModes().OnAddMode();
        m_tools->SetCurrentTool(&Graph());
        Graph().SelectGraphKind(kind);
        Graph().SetDrawMode(mode);
    }
    std::vector<KE::CTrack*> Tracks() {
        std::vector<KE::CTrack*> out;
        KE::CTrackList* list = Song().GetTrackList();
        // GetNext hands back the track at pos and moves pos on, so the loop has no step of its
        // own. The conductor is left out, which makes index 0 the first real staff.
        for (KE::POSITION pos = list->GetHeadPosition(); pos;)
            if (KE::CTrack* t = list->GetNext(pos); !t->IsConductor()) out.push_back(t);
        return out;
    }
    // Gives the staff in the first system on the page that shows the track, or null when none
    // does. Layout is settled first, so a pointer kept across a later edit may be stale: ask again
    // instead.
    KE::CStaff* StaffOf(KE::CTrack* track) {
        Settle();
        for (KE::CSystem* system : Page()->GetSystems())
            if (KE::CStaff* staff = system->FindStaffOfTrack(track)) return staff;
        return nullptr;
    }
    // A device point of the track's graph band at the time, `height` of the
    // way from the band's bottom (0) to its top (1).
    QPoint BandPoint(KE::CTrack* track, long measure, long ticks, double height) {
        Settle();
        KE::CStaff* staff = StaffOf(track);
        // An EXPECT, since the fatal ASSERT forms return without a value and do not compile in a
        // function that returns one.
        EXPECT_NE(staff, nullptr);
        KE::CPoint p;
        // The horizontal place comes from the laid-out location and the vertical one from the band
        // of the staff found above. Both must lie on the same system for the point to be
        // meaningful, so tests keep to times on the first one.
        EXPECT_TRUE(Page()->GetStaffPointOfLocation(track, KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), p));
        auto dc = m_view->ClientContextForRegion();
        const KE::CGraphBand band = KE::GetGraphBand(*staff, dc.get());
        const long top = staff->GetSystem()->GetAbsoluteOrigin().y + staff->GetTopLine();
        // Page y grows downwards, so the height is taken off the band's bottom. In a band 80 units
        // high, 0.25 lies 20 units above the bottom, and 1 lands on the top edge.
        const long y = top + band.bottom - long(height * double(band.Height()));
        // The conversion takes a rectangle, so the point travels as a one-by-one one and its
        // corner is read back. Device pixels are coarser than ticks: a test that needs the exact
        // tick asks FindGraphPoint about the pixel.
        return m_view->PageToDevice(QRect(int(p.x), int(y), 1, 1)).topLeft();
    }
    // Presses at the first point, moves a pixel at a time through the others, releases at the last.
    void Drag(const std::vector<QPoint>& points) {
        // The list must hold at least one point; with just one, this is a press and a release with
        // no move between.
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, points.front());
        QPoint at = points.front();
        for (std::size_t i = 1; i < points.size(); ++i) {
            const QPoint to = points[i];
            while (at != to) {
                // Each comparison pair gives -1, 0 or 1, so both axes close in together and the
                // longer one finishes alone. From (0,0) to (3,1) the moves are (1,1), (2,1),
                // (3,1). The tool thus sees a dense path and not a jump between far points.
                at.rx() += (to.x() > at.x()) - (to.x() < at.x());
                at.ry() += (to.y() > at.y()) - (to.y() < at.y());
                QTest::mouseMove(m_view, at);
            }
        }
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, at);
        Settle();
    }
    Events EventsOf(KE::CTrack* track, const CRuntimeClass* cls, int key) {
        Events out;
        // Events come out in stream order, which the tests rely on when they compare neighbours or
        // look at front() and back(). The cast holds because an event that matches a continuous
        // kind is a continuous event. The key is the controller number for control changes and 0
        // for bend and tempo.
        for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (e->MatchesContinuousKind(KE::SContinuousKind{cls, key}))
                out.emplace_back(e->GetTick(), static_cast<KE::CEventContinuous*>(e)->GetValue());
        return out;
    }
    Events Volume(KE::CTrack* track) { return EventsOf(track, &KE::CEventControlChange::classCEventControlChange, 7); }
    void SetEvents(KE::CTrack* track, const CRuntimeClass* cls, int key, const Events& events) {
        // Insertions go between BeginEdit and EndEdit and get the undo object of that edit. This
        // is an edit of its own, so tests call it before they note Steps() or SongBytes(). A
        // failed ASSERT leaves this helper, not the test that called it.
        ASSERT_EQ(m_view->EditLink()->Cycle().BeginEdit("Setup", 0, false), 1);
        for (auto [tick, value] : events) KE::InsertContinuousEvent(&Undo(), cls, key, track, tick, value, true);
        m_view->EditLink()->Cycle().EndEdit(-1, true);
        Settle();
    }
    void SetVolumes(KE::CTrack* track, const Events& events) {
        SetEvents(track, &KE::CEventControlChange::classCEventControlChange, 7, events);
    }
    // The end is the start of toMeasure, so that measure is outside: 0 to 2 covers measures 0 and
    // 1, ticks 0 up to 3840. The state is set to complete after both ends and both tracks are in
    // place.
    void SelectRegion(KE::CTrack* first, KE::CTrack* last, long fromMeasure, long toMeasure) {
        CRangeSelection& region = m_view->Region();
        region.FromTrack = first;
        region.ToTrack = last;
        region.StartLocation.InitAtMeasureStart(LONG(fromMeasure));
        region.EndLocation.InitAtMeasureStart(LONG(toMeasure));
        region.State = KE::CRangeSelectionEngine::kComplete;
    }
    void Key(int key, bool ctrl = false) {
        // Goes in through the frame, as a typed key would, so the routing to the current tool is
        // tested along with the tool.
        m_frame.RouteKeyDown(m_view, key, false, ctrl);
        Settle();
    }
};

// ---- drawing ----

TEST_F(GraphToolFixture, ClickWithoutMovingAddsNothingAndLeavesNoStep) {
    Use(Tool::kVolume, Tool::kCurve);
    const notetest::Bytes before = SongBytes();
    const int steps = Steps();
    const QPoint p = BandPoint(Track(), 1, 0, 0.5);
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, p);
    Settle();
    EXPECT_FALSE(Graph().IsDrawing());
    // Both are checked because an edit that changes no byte could still leave an empty step in the
    // undo list.
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(GraphToolFixture, CurveDragIsOneStepWithEventsAtLeastThirtyTicksApart) {
    Use(Tool::kVolume, Tool::kCurve);
    const notetest::Bytes before = SongBytes();
    const int steps = Steps();
    // Up and then down, so the spacing and value rules below are tested on a rising and on a
    // falling stretch.
    Drag({BandPoint(Track(), 0, 0, 0.2), BandPoint(Track(), 0, 960, 0.9), BandPoint(Track(), 1, 480, 0.4)});
    const Events events = Volume(Track());
    ASSERT_GE(events.size(), 3u);
    for (std::size_t i = 1; i < events.size(); ++i) EXPECT_GE(events[i].first - events[i - 1].first, 30);
    // A repeated value would change nothing in playback, so neighbouring events must differ.
    for (std::size_t i = 1; i < events.size(); ++i) EXPECT_NE(events[i].second, events[i - 1].second);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Draw Volume Curve");
    ExpectUndoRedoExact(before);
}

TEST_F(GraphToolFixture, TheDrawnCurveShowsUnderTheStaffWhileTheGraphIsShown) {
    // Red pixels above the band's middle: the curve where it is over half way up.
    auto redPixels = [this] {
        const QImage image = m_view->grab().toImage();
        const int middle = BandPoint(Track(), 0, 0, 0.5).y();
        int red = 0;
        // The count covers the whole window above the band's middle, staff included. It is a fair
        // measure of the curve as long as nothing else there is this red, which the flat count of
        // 0 confirms.
        for (int y = 0; y < middle; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return red;
    };
    // The graph has to be switched on in the frame before the flat count is taken, so that both
    // counts are made with the graph shown and differ by the curve alone.
    m_frame.OnCmdMsg(CCantrixMainFrame::kGraphVolume);
    ASSERT_TRUE(m_frame.IsGraphModeActive());
    Use(Tool::kVolume, Tool::kCurve);
    const int flat = redPixels();
    std::vector<QPoint> path;
    // One point per beat, zigzagging across the middle: i = 5 is measure 1, tick 480, height 0.85,
    // and i = 12 is the start of measure 3. Without the odd points nothing would rise into the
    // counted rows.
    for (int i = 0; i <= 12; ++i) path.push_back(BandPoint(Track(), i / 4, (i % 4) * 480, i % 2 ? 0.85 : 0.15));
    Drag(path);
    // Kept as a picture to look at; no check reads it.
    m_view->grab().save(test::OutputPath("graph-tool-volume.png"));
    EXPECT_EQ(flat, 0);
    EXPECT_GT(redPixels(), 50);
}

TEST_F(GraphToolFixture, AGraphPaletteButtonMakesTheToolCurrentOnItsKind) {
    CPaletteMgr* palette = m_frame.PaletteManager();
    if (!palette) GTEST_SKIP() << "no palette in this frame";
    m_tools->MouseModes().OnAddMode();
    // Goes through the palette, not through SelectGraphKind, so this tests the way from a button's
    // command to the tool.
    ASSERT_TRUE(palette->SwitchCommand(CPaletteMgr::GetToolIdForCommand(Tool::kPan), Tool::kPan));
    EXPECT_EQ(m_tools->GetCurrentTool(), &Graph());
    EXPECT_EQ(Graph().Kind(), Tool::kPan);
    EXPECT_EQ(Graph().GetPaletteToolbarId(), CPaletteMgr::GetToolIdForCommand(Tool::kPan));
    // The frame asks the tool which graph its palette shows.
    int eventClass = 0, controller = 0;
    // Asserted first, since the question that follows is about the palette being shown.
    ASSERT_TRUE(m_frame.IsGraphPaletteShown());
    m_frame.GetGraphEventType(eventClass, controller);
    EXPECT_EQ(eventClass, CCantrixMainFrame::kControlEvent);
    // Pan is MIDI controller 10.
    EXPECT_EQ(controller, 10);
}

TEST_F(GraphToolFixture, BendDrawnFromRestReturnsToZeroOneTickAfterTheLastPoint) {
    Use(Tool::kPitchBend, Tool::kCurve);
    const QPoint last = BandPoint(Track(), 0, 960, 0.8);
    Drag({BandPoint(Track(), 0, 0, 0.6), last});
    // The drag ended on a pixel, whose tick may differ a little from 960, so the expected tick is
    // read back from that same pixel.
    const auto lastPoint = Graph().FindGraphPoint(m_view, last);
    ASSERT_TRUE(lastPoint);
    const Events bends = EventsOf(Track(), &KE::CEventPitchBend::classCEventPitchBend, 0);
    ASSERT_GE(bends.size(), 2u);
    // Rest lies in the middle of the bend band, so a start at 0.6 has to store a positive value.
    EXPECT_GT(bends.front().second, 0);
    EXPECT_EQ(bends.back(), (std::pair<int, int>{lastPoint->tick + 1, 0}));
    EXPECT_EQ(UndoName(), "Draw Pitch Bend Curve");
}

TEST_F(GraphToolFixture, BendDrawnOffCentreReturnsToRestOnlyAfterPassingRest) {
    const CRuntimeClass* bend = &KE::CEventPitchBend::classCEventPitchBend;
    // The bend is held at 3000 from tick 0 and comes to rest at 1920. The first drag stays within
    // that held stretch, the second runs past its end.
    SetEvents(Track(), bend, 0, {{0, 3000}, {1920, 0}});
    Use(Tool::kPitchBend, Tool::kCurve);
    const QPoint inside = BandPoint(Track(), 0, 1440, 0.2);
    Drag({BandPoint(Track(), 0, 480, 0.9), inside});
    const int lastInside = Graph().FindGraphPoint(m_view, inside)->tick;
    for (auto [tick, value] : EventsOf(Track(), bend, 0)) {
        // The setup's own events at 0 and 1920 are left out; a zero between them could only be a
        // return to rest added by the drag.
        if (tick > 0 && tick < 1920) {
            EXPECT_NE(value, 0) << "at " << tick;
        }
    }
    // Makes sure that pixel rounding did not carry the first drag up to the rest, which would make
    // the loop above prove nothing.
    EXPECT_LT(lastInside, 1920);
    // Takes back the first drag so that the second starts from the same two events.
    UndoOnce();
    // Past the rest at 1920 the drawn stretch falls back to 0 after its last point.
    const QPoint beyond = BandPoint(Track(), 1, 960, 0.2);
    Drag({BandPoint(Track(), 0, 480, 0.9), beyond});
    const Events after = EventsOf(Track(), bend, 0);
    // Measure 1, tick 960 is tick 2880, well past 1920, so the last event must be the added zero
    // one tick after the end of the drag.
    EXPECT_EQ(after.back(), (std::pair<int, int>{Graph().FindGraphPoint(m_view, beyond)->tick + 1, 0}));
}

TEST_F(GraphToolFixture, SustainDragAboveTheMiddleLeavesOneDownAndOneUp) {
    Use(Tool::kSustain, Tool::kCurve);
    const notetest::Bytes before = SongBytes();
    // Both ends are at 0.8, in the upper half, so the whole path means pedal down: a long drag has
    // to shrink to one press and one release.
    Drag({BandPoint(Track(), 0, 480, 0.8), BandPoint(Track(), 1, 480, 0.8)});
    const Events pedal = EventsOf(Track(), &KE::CEventControlChange::classCEventControlChange, 64);
    ASSERT_EQ(pedal.size(), 2u);
    EXPECT_EQ(pedal[0].second, 127);
    EXPECT_EQ(pedal[0].first % 30, 0);
    // The down event sits on the 30-tick grid and may fall a little before 480 through rounding,
    // but by less than one grid step.
    EXPECT_GT(pedal[0].first, 480 - 30);
    EXPECT_EQ(pedal[1].second, 0);
    // The release comes one tick after a grid point, as 2401 does after 2400 = 80 × 30.
    EXPECT_EQ(pedal[1].first % 30, 1);
    ExpectUndoRedoExact(before);
}

TEST_F(GraphToolFixture, LineAndEraseModes) {
    Use(Tool::kVolume, Tool::kLine);
    Drag({BandPoint(Track(), 0, 0, 0.1), BandPoint(Track(), 1, 0, 0.9)});
    const Events line = Volume(Track());
    ASSERT_GE(line.size(), 10u);
    EXPECT_EQ(UndoName(), "Draw Volume LINE");
    for (std::size_t i = 1; i < line.size(); ++i) {
        EXPECT_EQ(line[i].first % 30, 0);
        // The line climbs from 0.1 to 0.9, so each stored value must be strictly higher than the
        // one before.
        EXPECT_GT(line[i].second, line[i - 1].second);
    }
    // Erasing volume deletes the events it sweeps.
    Use(Tool::kVolume, Tool::kErase);
    // The sweep runs to tick 2880, beyond the line's end near 1920, so no event of the line is
    // left outside it. The height of the sweep is free, as the events are erased by time.
    Drag({BandPoint(Track(), 0, 0, 0.5), BandPoint(Track(), 1, 960, 0.5)});
    EXPECT_TRUE(Volume(Track()).empty());
    EXPECT_EQ(UndoName(), "Erase Volume");
}

TEST_F(GraphToolFixture, TempoConstantGoesOnTheConductor) {
    Use(Tool::kTempo, Tool::kConstant);
    const notetest::Bytes before = SongBytes();
    // The mouse is over the band of an ordinary staff, yet the events are looked for in the
    // conductor; the last checks make sure that the staff's own track got none.
    Drag({BandPoint(Track(), 1, 0, 0.5), BandPoint(Track(), 1, 960, 0.7)});
    const CRuntimeClass* tempo = &KE::CEventTempo::classCEventTempo;
    Events drawn;
    // Leaves out what stands at tick 0, so a starting tempo is not counted as drawn.
    for (auto e : EventsOf(Song().GetConductor(), tempo, 0))
        if (e.first > 0) drawn.push_back(e);
    ASSERT_EQ(drawn.size(), 1u);
    // The window allows for pixel and grid rounding around the start of measure 1, tick 1920: from
    // 1890 up to, but not including, 1980.
    EXPECT_GE(drawn[0].first, 1920 - 30);
    EXPECT_LT(drawn[0].first, 1920 + 60);
    int low = 0, high = 0;
    Song().GetTempoGraphRange(&low, &high);
    // The drag begins at half height and ends at 0.7, so the constant has to lie above the middle
    // of the tempo range and within its top.
    EXPECT_GT(drawn[0].second, (low + high) / 2);
    EXPECT_LE(drawn[0].second, high);
    EXPECT_TRUE(EventsOf(Track(), tempo, 0).empty());
    EXPECT_EQ(UndoName(), "Draw Tempo Constant Value");
    ExpectUndoRedoExact(before);
}

TEST_F(GraphToolFixture, RefusedWhilePlayingAndOffTheBandLeavesNoStep) {
    Use(Tool::kVolume, Tool::kCurve);
    const notetest::Bytes before = SongBytes();
    const int steps = Steps();
    // Stays set from the press to the release, so the whole drag happens during playback.
    m_view->playing = true;
    Drag({BandPoint(Track(), 0, 0, 0.2), BandPoint(Track(), 1, 0, 0.9)});
    m_view->playing = false;
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SongBytes(), before);
}

// ---- region commands ----

TEST_F(GraphToolFixture, TypedKindsShowTheKindsPageWithTheGraphToolCurrent) {
    CPaletteMgr& palette = *m_frame.PaletteManager();
    m_view->setFocus();
    // Pending events are run after each key, so what the first key of a sequence sets off is done
    // before the second arrives.
    auto type = [&](char c, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(m_view, c, mods);
        QCoreApplication::processEvents();
    };
    // Shift + X, then v: the volume graph's page, its tool taking the input.
    type('X', Qt::ShiftModifier);
    ASSERT_EQ(palette.CurrentTool(), 1601);
    type('v');
    EXPECT_EQ(Graph().GetCommandId(), Tool::kVolume);
    EXPECT_EQ(palette.CurrentTool(), CPaletteMgr::GetToolIdForCommand(Tool::kVolume));
    EXPECT_EQ(m_tools->GetCurrentTool(), &Graph());
    // Drawing it is the add mode's; Esc leaves it with the graph tool current.
    m_tools->MouseModes().OnAddMode();
    EXPECT_EQ(m_tools->GetActiveTool(), &Graph());
    QTest::keyClick(m_view, Qt::Key_Escape);
    EXPECT_EQ(m_tools->GetCurrentTool(), &Graph());
    EXPECT_EQ(Graph().GetCommandId(), Tool::kVolume);
    // The view's own handler of a kind, with another tool current, does the same.
    m_tools->SwitchToTool(m_tools->Tool(CToolMgr::kNote));
    // Without another tool current first, the checks below would pass even if the command switched
    // nothing.
    ASSERT_NE(m_tools->GetCurrentTool(), &Graph());
    EXPECT_TRUE(m_view->OnCommand(Tool::kPan));
    EXPECT_EQ(Graph().GetCommandId(), Tool::kPan);
    EXPECT_EQ(palette.CurrentTool(), CPaletteMgr::GetToolIdForCommand(Tool::kPan));
    EXPECT_EQ(m_tools->GetCurrentTool(), &Graph());
}

TEST_F(GraphToolFixture, ThreeRightPressesShiftThreePercentInOneStep) {
    SetVolumes(Track(), {{0, 20}, {480, 40}, {960, 60}, {1440, 80}});
    Use(Tool::kVolume, Tool::kCurve);
    SelectRegion(Track(), Track(), 0, 2);  // 3840 ticks: 1 % is 38
    const notetest::Bytes before = SongBytes();
    const int steps = Steps();
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Right);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Shift Volume");
    Events moved;
    for (auto e : Volume(Track()))
        if (e.first > 0) moved.push_back(e);
    // The shift is worked out from the total and cut to whole ticks: 3 % of 3840 is 115.2, so 115,
    // where adding 38 three times would give 114. The event at 480 thus lands on 595.
    EXPECT_EQ(moved, (Events{{115, 20}, {595, 40}, {1075, 60}, {1555, 80}}));
    // Left again goes back by one step within the same undo step.
    Key(Qt::Key_Left);
    EXPECT_EQ(Steps(), steps + 1);
    // Two per cent is 76.8, cut to 76. The result is taken from the original 1440 and not from the
    // shifted 1555, so presses back and forth do not pile up rounding errors.
    EXPECT_EQ(Volume(Track()).back(), (std::pair<int, int>{1440 + 76, 80}));
    // One undo takes back all four presses.
    UndoOnce();
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(GraphToolFixture, CtrlUpTwiceScalesByEightPercentAndUpShiftsBySteps) {
    SetVolumes(Track(), {{0, 20}, {480, 50}, {960, 125}});
    Use(Tool::kVolume, Tool::kCurve);
    SelectRegion(Track(), Track(), 0, 2);
    const notetest::Bytes before = SongBytes();
    Key(Qt::Key_Up, true);
    Key(Qt::Key_Up, true);
    EXPECT_EQ(UndoName(), "Stretch Volume");
    // Times 1.08, 20 becomes 21.6 and is cut to 21, 50 becomes 54, and 125 would be 135 but stops
    // at the limit of 127. The event at 3840, the region's end, puts back 125, the value that held
    // there before, so the music after the region sounds as it did.
    EXPECT_EQ(Volume(Track()), (Events{{0, 21}, {480, 54}, {960, 127}, {3840, 125}}));
    ExpectUndoRedoExact(before);
    // A shift up in a new step: one value step (4) per press.
    UndoOnce();
    Graph().SelectGraphKind(Tool::kVolume);
    Key(Qt::Key_Down);
    // One press down takes 4 from each original value: 20 to 16, 50 to 46, 125 to 121. The old 125
    // returns at the region's end here as well.
    EXPECT_EQ(Volume(Track()), (Events{{0, 16}, {480, 46}, {960, 121}, {3840, 125}}));
}

TEST_F(GraphToolFixture, ArrowsOutsideARegionAreNotTaken) {
    Use(Tool::kVolume, Tool::kCurve);
    const int steps = Steps();
    // Calls the tool directly because the answer matters: false says the key was not used, and the
    // Key helper drops that result.
    EXPECT_FALSE(Graph().OnKeyDown(m_view, Qt::Key_Right, false, false, false));
    EXPECT_EQ(Steps(), steps);
}

TEST_F(GraphToolFixture, EraseRegionDeletesOnlyTheShownGraphInside) {
    SetVolumes(Track(), {{0, 20}, {960, 40}, {2400, 60}});
    Use(Tool::kVolume, Tool::kCurve);
    SelectRegion(Track(), Track(), 0, 1);
    const notetest::Bytes before = SongBytes();
    Graph().OnToolCommand(Tool::kEraseRegion);
    // The region ends at 1920, so the event at 2400 stays. Unlike the shift and the stretch,
    // clearing adds no event at the region's end.
    EXPECT_EQ(Volume(Track()), (Events{{2400, 60}}));
    EXPECT_EQ(UndoName(), "Edit Clear");
    ExpectUndoRedoExact(before);
    // Nothing left to erase there: no step.
    const int steps = Steps();
    Graph().OnToolCommand(Tool::kEraseRegion);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(GraphToolFixture, NumericValueOpensOnTheVolumeInForceAndRampsOrSets) {
    SetVolumes(Track(), {{0, 90}});
    Use(Tool::kVolume, Tool::kCurve);
    SelectRegion(Track(), Track(), 1, 2);
    SGraphValueRequest asked;
    bool different = true;
    // Stands in for the dialog: it notes what the tool proposed and answers as if OK was pressed.
    // It holds `different` by reference, so changing that variable later changes the next answer.
    CGraphToolDialogs::Current().rangeValue = [&](const SGraphValueRequest& r, SGraphValueAnswer& a) {
        asked = r;
        a.staff = r.staff;
        a.from = r.from;
        a.to = r.to;
        a.initial = 10;
        a.ending = 20;
        a.different = different;
        return true;
    };
    Graph().OnToolCommand(Tool::kNumericValue);
    // The region starts at 1920, where no event stands; 90 is the value still in force from tick
    // 0.
    EXPECT_EQ(asked.initial, 90);
    EXPECT_EQ(asked.controller, 7);
    EXPECT_EQ(UndoName(), "Set Volume");
    // 10 to 20 over 1920 ticks: a new value every 192 ticks, events only where it changes, on the 30-tick grid.
    Events ramp = Volume(Track());
    ASSERT_GE(ramp.size(), 10u);
    // Index 0 is the old event at tick 0, so the ramp itself starts at index 1.
    EXPECT_EQ(ramp[1], (std::pair<int, int>{1920, 10}));
    for (std::size_t i = 2; i < ramp.size(); ++i) {
        EXPECT_EQ((ramp[i].first - 1920) % 30, 0);
        // The loop runs to the last event, so it also shows that no value is skipped and that no
        // jump back to 90 follows the ramp.
        EXPECT_EQ(ramp[i].second, ramp[i - 1].second + 1);
    }
    UndoOnce();
    // Now a single value is asked for: the initial 10 is set at the region's start and the ending
    // 20 plays no part.
    different = false;
    Graph().OnToolCommand(Tool::kNumericValue);
    ramp = Volume(Track());
    EXPECT_EQ(ramp.front(), (std::pair<int, int>{0, 90}));
    EXPECT_EQ(ramp[1], (std::pair<int, int>{1920, 10}));
    // Cancel changes nothing.
    const int steps = Steps();
    CGraphToolDialogs::Current().rangeValue = [](const SGraphValueRequest&, SGraphValueAnswer&) { return false; };
    Graph().OnToolCommand(Tool::kNumericValue);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(GraphToolFixture, CopiedGraphPastesWithItsValues) {
    SetVolumes(Track(), {{0, 20}, {480, 40}});
    KE::CEventCopyFilter filter;
    filter.kind = KE::CEventCopyFilter::Kind::ValueEvents;
    // Together with the number this narrows the copy to volume, so notes and other controllers
    // stay out of it.
    filter.eventClass = &KE::CEventControlChange::classCEventControlChange;
    filter.number = 7;
    KE::CLocation m0, m1, m2, m3;
    m0.InitAtMeasureStart(0);
    m1.InitAtMeasureStart(1);
    m2.InitAtMeasureStart(2);
    m3.InitAtMeasureStart(3);
    KE::CClipboard clipboard;
    KE::CStaffArrangement* part = Song().GetCurrentStaffArrangement();
    ASSERT_EQ(clipboard.Copy(&filter, m0, m1, 0, false, Track(), Track(), part), 1);
    ASSERT_EQ(m_view->EditLink()->Cycle().BeginEdit("Paste", 0, false), 1);
    // Pasting changes the song and so runs inside an edit, while the copy above needs none.
    // Measure 0 goes to measure 2, which moves each event by 3840 ticks: 480 becomes 4320.
    EXPECT_EQ(clipboard.Paste(&filter, m2, m3, false, Track(), Track(), part), 1);
    m_view->EditLink()->Cycle().EndEdit(-1, true);
    Events pasted;
    for (auto e : Volume(Track()))
        if (e.first >= 3840) pasted.push_back(e);
    EXPECT_EQ(pasted, (Events{{3840, 20}, {4320, 40}}));
}

// The same setup with a song of two staves, for commands whose region spans several tracks or has
// to leave one out.
class GraphToolTwoStaffFixture : public GraphToolFixture {
protected:
    QString SongPath() override { return WriteTwoStaffSong(); }
};

TEST_F(GraphToolTwoStaffFixture, FullHorizontalShiftClearsTheRegionOnEveryStaff) {
    const std::vector<KE::CTrack*> tracks = Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    SetVolumes(tracks[0], {{0, 20}, {960, 40}});
    SetVolumes(tracks[1], {{0, 30}, {960, 50}});
    Use(Tool::kVolume, Tool::kCurve);
    SelectRegion(tracks[0], tracks[1], 0, 1);
    const int steps = Steps();
    // The region is 1920 ticks long, so a hundred presses of 1 % push each event to its end or
    // beyond.
    for (int i = 0; i < 100; ++i) Key(Qt::Key_Right);
    EXPECT_EQ(Steps(), steps + 1);
    // After the region the value in force is what it was.
    EXPECT_EQ(Volume(tracks[0]), (Events{{1920, 40}}));
    EXPECT_EQ(Volume(tracks[1]), (Events{{1920, 50}}));
}

TEST_F(GraphToolTwoStaffFixture, ControllerListMarksOnlyTheRegionsStaves) {
    const std::vector<KE::CTrack*> tracks = Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    ASSERT_EQ(m_view->EditLink()->Cycle().BeginEdit("Setup", 0, false), 1);
    // One controller per staff, 1 on the upper and 11 on the lower, so the marks show which staves
    // were looked at.
    KE::InsertContinuousEvent(&Undo(), &KE::CEventControlChange::classCEventControlChange, 1, tracks[0], 0, 5, true);
    KE::InsertContinuousEvent(&Undo(), &KE::CEventControlChange::classCEventControlChange, 11, tracks[1], 0, 5, true);
    m_view->EditLink()->Cycle().EndEdit(-1, true);
    Use(Tool::kVolume, Tool::kCurve);
    SControllerChoice seen;
    // Keeps a copy of the list as it was offered before writing the choice into it; the checks on
    // `seen` are about the offer, not the answer.
    CGraphToolDialogs::Current().selectController = [&](SControllerChoice& choice) {
        seen = choice;
        choice.controller = 11;
        return true;
    };
    // Set before the kind is chosen, since choosing the controller kind opens the list at once.
    SelectRegion(tracks[1], tracks[1], 0, 1);
    Graph().SelectGraphKind(Tool::kController);
    EXPECT_EQ(seen.controller, 1);
    EXPECT_EQ(seen.used.count(11), 1u);
    EXPECT_EQ(seen.used.count(1), 0u);
    EXPECT_EQ(Graph().Controller(), 11);
    EXPECT_EQ(Graph().GetGraphName(), "Expression");
    bool named = false;
    for (const SToolMenuItem& item : Graph().GetMenuItems())
        named = named ||
                (item.command == Tool::kController && std::string(item.text) == "        MIDI controller (Expression)");
    EXPECT_TRUE(named);
    // Without a region every shown staff counts; Cancel keeps the controller.
    m_view->Region().State = KE::CRangeSelectionEngine::kNoRange;
    CGraphToolDialogs::Current().selectController = [&](SControllerChoice& choice) {
        seen = choice;
        return false;
    };
    Graph().SelectGraphKind(Tool::kController);
    EXPECT_EQ(seen.used.count(1), 1u);
    EXPECT_EQ(seen.used.count(11), 1u);
    // Still the 11 chosen earlier: the refused dialog must not put back the 1 it was first offered
    // with.
    EXPECT_EQ(Graph().Controller(), 11);
}

}  // namespace CX::graphtooltest
