// Clefs, key signatures, meters, barlines and endings: what layout puts at
// measure starts, what deleting them does to the song, dragging barlines.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "SymbolScene.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/Ending.h"
#include "scrivel/symbols/KeySig.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/ScoreEdits.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace symboltest {
namespace {

TEST(Signs, LayoutPutsClefsAndKeysAtSystemStartsAndChanges) {
    SymbolScene scene(1, 4);
    scene.Engrave(0, 4);
    CTrack* track = scene.m_tracks[0];
    track->GetMeasure(2, nullptr, CreateMissing::No)->SetClef(nullptr, 354);
    track->GetMeasure(3, nullptr, CreateMissing::No)->SetClef(nullptr, 354);
    for (LONG m = 0; m < 4; ++m) track->GetMeasure(m, nullptr, CreateMissing::No)->SetKeySignature(nullptr, 2, 1, 1);
    // Layout makes the signs from the song's clefs and keys, so it runs after the changes. A clef
    // is expected at measure 0, where the system starts, and at measure 2, where the clef changes;
    // measure 1 repeats the clef before it and gets none.
    scene.LayOut();
    CScore& score = scene.Score();
    ASSERT_NE(FindClef(score, track, 0, CSlice(0, 1920)), nullptr);
    EXPECT_EQ(FindClef(score, track, 1, CSlice(0, 1920)), nullptr);
    ASSERT_NE(FindClef(score, track, 2, CSlice(0, 1920)), nullptr);
    EXPECT_EQ(FindClef(score, track, 2, CSlice(0, 1920))->GetClefCode(), 354);
    EXPECT_TRUE(FindClef(score, track, 2, CSlice(0, 1920))->IsChange());
    EXPECT_FALSE(FindClef(score, track, 0, CSlice(0, 1920))->IsChange());
    ASSERT_NE(FindKeySig(score, track, 0), nullptr);
    EXPECT_EQ(FindKeySig(score, track, 1), nullptr);

    // Deleting the clef change gives its measures back the clef before it.
    FindClef(score, track, 2, CSlice(0, 1920))->OnRemoved();
    // Measures 2 and 3 both had 354, so both go back to 1377, the clef in force in measure 1.
    EXPECT_EQ(track->GetMeasure(2, nullptr, CreateMissing::No)->GetClef(), 1377);
    EXPECT_EQ(track->GetMeasure(3, nullptr, CreateMissing::No)->GetClef(), 1377);
    // Deleting the first measure's key signature leaves no accidentals up to the system's end.
    FindKeySig(score, track, 0)->OnRemoved();
    for (LONG m = 0; m < 4; ++m)
        EXPECT_EQ(track->GetMeasure(m, nullptr, CreateMissing::No)->GetWrittenKey().m_count, 0) << m;
}

TEST(Signs, RemovingADrawnClefChangeDeletesItFromTheMeasure) {
    // The leak check of the sanitizer build catches a change only unlinked.
    SymbolScene scene(1, 2);
    scene.Engrave(0, 2);
    CTrack* track = scene.m_tracks[0];
    CTrackMeasure* tm = track->GetMeasure(1, nullptr, CreateMissing::No);
    // Puts the clef into the song's measure; the CClef made below is the drawn sign for the same
    // place.
    tm->SetMidMeasureClef(CSlice(960, 1920), 354);
    ASSERT_NE(tm->FindMidMeasureClef(CSlice(960, 1920), false), nullptr);
    auto* change = new CClef(CLocation(1, CSlice(960, 1920)), scene.Measure(1), 354);
    // Undo has to be on and a transaction open before the removal, or there would be nothing for
    // Undo() to bring back.
    scene.m_song.SetUndoEnabled(1);
    ASSERT_TRUE(scene.m_song.BeginTransaction("Delete", 0));
    change->OnRemoved();
    scene.m_song.EndTransaction(-1, true);
    EXPECT_EQ(tm->GetFirstMidMeasureClef(), nullptr);
    ASSERT_TRUE(scene.m_song.GetUndoManager()->Undo());
    ASSERT_NE(tm->FindMidMeasureClef(CSlice(960, 1920), false), nullptr);
    EXPECT_EQ(tm->FindMidMeasureClef(CSlice(960, 1920), false)->GetClef(), 354);
}

TEST(Signs, SignsAtAMeasureStartStandApart) {
    // Sharps and flats of several counts, each followed by a meter.
    for (LONG count : {1, 3, 5}) {
        for (LONG type : {1, 4}) {
            SymbolScene scene(1, 2);
            CTrack* track = scene.m_tracks[0];
            for (LONG m = 0; m < 2; ++m)
                track->GetMeasure(m, nullptr, CreateMissing::No)->SetKeySignature(nullptr, count, type, 1);
            scene.Engrave(0, 2);
            auto* meter = new CMeter(scene.Measure(0, 0), CMeterDef(3, 4));
            scene.LayOut(100);
            CKeySig* key = FindKeySig(scene.Score(), track, 0);
            CClef* clef = FindClef(scene.Score(), track, 0, CSlice(0, 1920));
            ASSERT_NE(key, nullptr);
            ASSERT_NE(clef, nullptr);
            // Absolute bounds put the three signs in one coordinate system, so the gaps between
            // their edges can be compared; an overlap would give a negative gap.
            const CRect k = key->GetAbsoluteBounds(scene.DC());
            const CRect c = clef->GetAbsoluteBounds(scene.DC());
            const CRect t = meter->GetAbsoluteBounds(scene.DC());
            // Half a staff space at least between the signs.
            EXPECT_GE(k.left - c.right, 32) << count << " " << type;
            EXPECT_GE(t.left - k.right, 32) << count << " " << type;
        }
    }
}

TEST(Signs, ClefCommandsFollowTheMeasuresOfOneClef) {
    SymbolScene scene(1, 5);
    CTrack* track = scene.m_tracks[0];
    // A different clef at measure 3 ends the run: the change from measure 0 reaches measures 0 to
    // 2 and stops there.
    track->GetMeasure(3, nullptr, CreateMissing::No)->SetClef(nullptr, 867);
    ChangeClefFromMeasure(scene.Score(), track, 0, 354);
    for (LONG m = 0; m < 3; ++m) EXPECT_EQ(track->GetMeasure(m, nullptr, CreateMissing::No)->GetClef(), 354) << m;
    EXPECT_EQ(track->GetMeasure(3, nullptr, CreateMissing::No)->GetClef(), 867);
    SetMidMeasureClef(scene.Score(), track, 1, CSlice(960, 1920), 1377);
    // Tick 1440 lies after the change at 960, so the mid-measure clef is in force there.
    EXPECT_EQ(track->GetMeasure(1, nullptr, CreateMissing::No)->GetClefAt(CSlice(1440, 1920), 1), 1377);
}

// Deleting a meter gives its run of equal meters the meter and grouping
// before it; in the first measure nothing changes.
TEST(Signs, DeletingAMeterRestoresTheMeterBeforeIt) {
    const CMeterDef four(4, 4), three(3, 4), two(2, 4), grouping(2, 2);
    SymbolScene scene(1, 1, four);
    CConductor* conductor = scene.Conductor();
    conductor->SetBeatGrouping(0, grouping);
    // The count passed is the total after adding, not the number to add: 5, 6 and 7 give four
    // measures of 3/4, one of 2/4 and one of 3/4 behind the first 4/4.
    conductor->AddMeasures(nullptr, three, three.GetDefaultBeatGrouping(), 5, FinalBarline::Stays);
    conductor->AddMeasures(nullptr, two, two.GetDefaultBeatGrouping(), 6, FinalBarline::Stays);
    conductor->AddMeasures(nullptr, three, three.GetDefaultBeatGrouping(), 7, FinalBarline::Stays);
    CTrack* track = scene.m_tracks[0];
    // The track needs as many measures as the conductor before all seven are engraved.
    track->EnsureMeasureCount(nullptr, 7);
    scene.Engrave(0, 7);
    // Meter signs go at the start and where the meter differs from the measure before: 0, 1, 5 and
    // 6.
    for (LONG m : {0, 1, 5, 6}) scene.AddMeter(m, conductor->GetMeter(m));
    scene.LayOut(100);
    // Reads the meters back as quarter beats per measure: 3/4 is 1440 ticks, and 1440 / 480 = 3.
    const auto meters = [&] {
        std::vector<LONG> beats;
        for (LONG m = 0; m < conductor->GetMeasureCount(); ++m)
            beats.push_back(conductor->GetMeter(m).GetMeasureTicks() / 480);
        return beats;
    };
    ASSERT_NE(FindMeter(scene.Score(), track, 0), nullptr);
    FindMeter(scene.Score(), track, 0)->OnRemoved();
    EXPECT_EQ(meters(), (std::vector<LONG>{4, 3, 3, 3, 3, 2, 3}));

    // Four measures of 3/4 are three of 4/4; the 2/4 and the 3/4 after it stay.
    CMeter* meter = FindMeter(scene.Score(), track, 1);
    ASSERT_NE(meter, nullptr);
    meter->OnRemoved();
    // Twelve beats fill three measures instead of four, so the count falls from seven to six and
    // the later measures move down by one. The 2/4 ends the run, so the last 3/4 is left alone.
    EXPECT_EQ(meters(), (std::vector<LONG>{4, 4, 4, 4, 2, 3}));
    for (LONG m = 1; m <= 3; ++m) EXPECT_EQ(conductor->GetBeatGrouping(m), grouping) << m;
    EXPECT_EQ(scene.Score().GetPageCount(), 0);
}

TEST(Signs, DraggingABarlineWidensItsMeasure) {
    // The new percentage is the old one scaled by the new width over the old: 150 * 1100 / 1000 =
    // 165. A measure of width 0 keeps its percentage, as there is nothing to divide by.
    EXPECT_EQ(CBarline::DraggedPercentage(1000, 100, 100), 110);
    EXPECT_EQ(CBarline::DraggedPercentage(1000, -100, 100), 90);
    EXPECT_EQ(CBarline::DraggedPercentage(1000, 100, 150), 165);
    EXPECT_EQ(CBarline::DraggedPercentage(0, 0, 120), 120);

    SymbolScene scene(1, 3);
    scene.Engrave(0, 3);
    scene.LayOut();
    CBarline* bar = FindBarline(scene.Score(), 1, CSlice(kSliceAfterEnd, 90));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetHandleCount(), 1);
    EXPECT_EQ(FindBarline(scene.Score(), 0, CSlice(kSliceBeforeStart, 5))->GetHandleCount(), 0);
    const LONG width = bar->GetOwnerObject()->GetWidthInSystem();
    LONG changed = 0;
    // Moving gathers an offset; ending the drag sets it back to 0, and the conductor's spacing
    // percentage then carries the change.
    bar->MoveBy(width / 10, 0, scene.DC(), changed, 0);
    EXPECT_EQ(bar->GetDragOffset(), width / 10);
    bar->EndDrag(scene.DC(), 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(bar->GetDragOffset(), 0);
    const LONG percentage = scene.Conductor()->GetMeasureAt(1)->GetSpacingPercent(scene.Part());
    EXPECT_EQ(percentage, CBarline::DraggedPercentage(width, width / 10, 100));
    // width / 10 drops its remainder, so the result may fall just short of 110.
    EXPECT_NEAR(percentage, 110, 1);
    EXPECT_FALSE(bar->HasDefaultWidth());
    bar->ResetWidth();
    EXPECT_TRUE(bar->HasDefaultWidth());
}

TEST(Signs, BarlineStylesShowAndExport) {
    SymbolScene scene(1, 4);
    scene.Engrave(0, 4);
    // Set before layout, which turns the repeat end into the dots checked below.
    scene.Conductor()->GetMeasureAt(3)->SetRepeatEnd(nullptr, 1, 0);
    scene.LayOut();
    CBarline* last = FindBarline(scene.Score(), 3, CSlice(kSliceAfterEnd, 90));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->m_dotsBefore);
    last->SetStyle(kBarEndAndStart);
    // SetStyle goes through to the services, under the number of the measure the barline ends.
    ASSERT_NE(scene.m_services.m_barlines[3], nullptr);
    EXPECT_EQ(scene.m_services.m_barlines[3]->m_style, kBarEndAndStart);
    // At the end of a system, an end-and-start barline shows as an end barline.
    EXPECT_EQ(last->GetShownStyle(), kBarEnd);
    tinyxml2::XMLDocument doc;
    CMusicXmlExportContext context(doc);
    tinyxml2::XMLElement* barline = doc.NewElement("barline");
    context.SetCurrentBarline(barline);
    // The same end-and-start barline gives a different style in each of the two passes.
    // FirstChildElement returns the first bar-style, so the second pass must not merely append
    // another after it.
    context.SetPass(16);
    last->ExportMusicXml(context);
    EXPECT_STREQ(barline->FirstChildElement("bar-style")->GetText(), "heavy-light");
    context.SetPass(17);
    last->ExportMusicXml(context);
    EXPECT_STREQ(barline->FirstChildElement("bar-style")->GetText(), "light-heavy");
}

TEST(Signs, EndingsCloseAtTheNextEndingAndRunOnAcrossSystems) {
    SymbolScene scene(1, 4);
    CConductor* conductor = scene.Conductor();
    conductor->GetMeasureAt(1)->SetEndingMask(nullptr, 1, 0);
    // Each mask has one bit set, 1 and 2, and a length of 1 keeps each ending within its own
    // measure, so m_last equals the measure where it starts.
    conductor->GetMeasureAt(1)->SetEndingLength(nullptr, 1);
    conductor->GetMeasureAt(2)->SetEndingMask(nullptr, 2, 0);
    conductor->GetMeasureAt(2)->SetEndingLength(nullptr, 1);
    conductor->GetMeasureAt(2)->SetOpenEnding(nullptr, 1);
    scene.Engrave(0, 4);
    scene.LayOut();
    CEnding* first = FindEnding(scene.Score(), 1);
    CEnding* second = FindEnding(scene.Score(), 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_last, 1);
    EXPECT_FALSE(first->m_openEnd);
    EXPECT_EQ(second->m_last, 2);
    EXPECT_TRUE(second->m_openEnd);
    EXPECT_EQ(first->m_passMask, 1);
    // An ending still running at the end of a system is open there and continues on the next.
    conductor->GetMeasureAt(2)->SetEndingLength(nullptr, 5);
    CStaff* staff = first->GetStaff();
    // Builds the endings again from the conductor without a full layout. The staff is taken from
    // first beforehand, and the ending is looked up again afterwards instead of reusing second.
    CEnding::BuildEndings(*staff);
    CEnding* running = FindEnding(scene.Score(), 2);
    ASSERT_NE(running, nullptr);
    // Five measures from measure 2 would reach measure 6, past the four there are, so the ending
    // is cut at the system's last measure.
    EXPECT_EQ(running->m_last, staff->GetSystem()->GetLastMeasure());
    EXPECT_TRUE(running->m_openEnd);
    // Deleting an ending clears it in the conductor.
    running->OnRemoved();
    EXPECT_EQ(conductor->GetMeasureAt(2)->GetEndingMask(), 0);
}

}  // namespace
}  // namespace symboltest
