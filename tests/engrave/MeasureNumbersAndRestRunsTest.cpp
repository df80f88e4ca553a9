// What the engraving pass leaves for the page beyond the notes: the song's
// displayed measure numbers, drawn by the barlines, and runs of empty
// measures collapsed into multi-measure rests; and pages that show both.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "GoldenImage.h"
#include "PagedScore.h"
#include "scrivel/engrave/EngraveRehearsalMark.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/MeasureRestRuns.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE::test {
namespace {

// The using lines make members of the base fixture public, because the changes in the run table
// are plain lambdas that work on the fixture from outside.
class RestRunsAndNumbers : public PagedScoreFixture {
public:
    using EngraveFixture::Begin;
    using EngraveFixture::End;
    using EngraveFixture::song;
    // The pass lives as long as the test, so a second LayOut meets the results of the first, as
    // after an edit in a running program.
    CDrawnEngravingPass pass;

    void SetUp() override {
        PagedScoreFixture::SetUp();
        // Every text purpose of the part, the measure numbers' too, falls on this font.
        song.GetFontManager()->FindOrAddFont(CFontDescription(nullptr, 20, "Times New Roman", 90, 500, 0), true,
                                             nullptr);
    }

    void Measures(int count) {
        const CMeterDef four(4, 4);
        song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), count, FinalBarline::Stays);
        track->EnsureMeasureCount(nullptr, count);
    }
    // A quarter on every beat of the measure's meter.
    void Fill(int measure, int pitch = 67) {
        // The count comes from the meter the measure has at the time of the call: 1920 / 480 = 4
        // quarters in 4/4, 1440 / 480 = 3 in 3/4. A change of meter has to come before the
        // filling.
        const LONG beats = song.GetConductor()->GetMeasureAt(measure)->GetMeter().GetMeasureTicks() / 480;
        // Every second note lies two semitones higher, so pitch 67 gives 67, 69, 67, 69.
        for (LONG i = 0; i < beats; ++i) Note(measure, i * 480, pitch + (i % 2) * 2, L(measure, i * 480 + 480));
    }
    CConductorMeasure* C(int measure) { return song.GetConductor()->GetMeasureAt(measure); }

    // Engraves without laying out pages, which is enough for what the pass leaves in the song
    // itself.
    void Engrave() {
        auto dc = CreateMeasuringContext(100);
        pass.EngraveMeasures(song, *score, *dc);
    }
    void LayOut() {
        // A failure is reported without ending the test, so the checks after it still run.
        if (auto failure = LayOutPages(song, *score, pass)) ADD_FAILURE() << *failure;
    }
    // Reads the rest state of the measures first to last, both included. The first measure of a
    // run holds the run's length, the last holds -2, those between hold -1, and a measure in no
    // run holds 0.
    std::vector<LONG> Runs(int first, int last) {
        std::vector<LONG> out;
        for (int i = first; i <= last; ++i) {
            CVerticalMeasure* vm = FindVerticalMeasure(*score, i);
            // 99 is none of the states the tests expect, so a measure missing from the score shows
            // up as a mismatch.
            out.push_back(vm ? vm->GetMultiRestState() : 99);
        }
        return out;
    }
};

// ---- runs of empty measures ----

struct SRunCase {
    // Becomes part of the gtest name, so it has to be unique in the table and free of spaces and
    // punctuation.
    const char* name;
    // Applied to the song before the notes are filled in and the pages laid out.
    std::function<void(RestRunsAndNumbers&)> change;
    std::vector<LONG> measures1to4;
};

class RestRunTable : public RestRunsAndNumbers, public ::testing::WithParamInterface<SRunCase> {};

TEST_P(RestRunTable, MarksTheRunsOfMeasuresOneToFour) {
    // The option goes on before the case's change, so that the case OptionOff can switch it off
    // again. The filling comes after the change because it reads the meter.
    song.SetCollapseMultiMeasureRests(1);
    GetParam().change(*this);
    // Notes around four empty measures.
    for (int m : {0, 5, 6, 7}) Fill(m);
    LayOut();
    EXPECT_EQ(Runs(1, 4), GetParam().measures1to4);
}

// Measures are counted from 0 in the case names too: the second is index 2 and the third index 3.
// In the expected lists the first entry is measure 1. A lone empty measure is never a run, so it
// reads 0 and not 1.
const SRunCase kRunCases[] = {
    {"FourInARow", [](RestRunsAndNumbers&) {}, {4, -1, -1, -2}},
    {"OptionOff", [](RestRunsAndNumbers& t) { t.song.SetCollapseMultiMeasureRests(0); }, {0, 0, 0, 0}},
    // The first measure alone stays a plain measure.
    {"MeterChangeAtTheSecond",
     [](RestRunsAndNumbers& t) {
         // Measures 2 to 7 change to 3/4, which leaves measure 1 alone in 4/4 and lets 2, 3 and 4
         // form a run of three.
         const CMeterDef three(3, 4);
         t.Begin("Meter");
         t.song.GetConductor()->SetMeterOfMeasures(2, 7, three, three.GetDefaultBeatGrouping(), false);
         t.End();
     },
     {0, 3, -1, -2}},
    // The marked measure is never in a run, and the fourth alone is none.
    {"RehearsalMarkOnTheThird",
     [](RestRunsAndNumbers& t) {
         new CEngraveRehearsalMark(nullptr, t.C(3)->FindOrCreateSlice(T(0), nullptr, CreateMissing::Yes));
     },
     {2, -2, 0, 0}},
    {"BackwardRepeatClosesItsRun",
     [](RestRunsAndNumbers& t) { t.C(2)->SetRepeatEnd(nullptr, true, false); },
     {2, -2, 2, -2}},
    {"ForwardRepeatStartsANewRun",
     [](RestRunsAndNumbers& t) { t.C(3)->SetRepeatStart(nullptr, true, false); },
     {2, -2, 2, -2}},
    {"EndingStartsANewRun", [](RestRunsAndNumbers& t) { t.C(2)->SetEndingMask(nullptr, 1, false); }, {0, 3, -1, -2}},
    {"ANoteInTheThirdSplitsTheRun", [](RestRunsAndNumbers& t) { t.Fill(3); }, {2, -2, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RestRunTable, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls the clearing and collapsing functions directly on a range whose first measure has the
// forward repeat. Measures 1 and 2 then both stay plain, and only 3 and 4 join. In the table
// above, where the repeat stands inside the range, the measure after it does join its run.
TEST_F(RestRunsAndNumbers, ARangeStartingOnAForwardRepeatKeepsItsSecondMeasureOutOfRuns) {
    for (int m : {0, 5, 6, 7}) Fill(m);
    C(1)->SetRepeatStart(nullptr, true, false);
    LayOut();
    // Clearing first makes sure that the states read below come from the collapse over this range
    // and not from the layout.
    ClearMeasureRestRuns(*score, 1, 4);
    CollapseMeasureRests(*score, 1, 4);
    EXPECT_EQ(Runs(1, 4), (std::vector<LONG>{0, 0, 2, -2}));
    // Clearing resets the first and last measure of a run as well as those between, so all four
    // read 0 again.
    ClearMeasureRestRuns(*score, 1, 4);
    EXPECT_EQ(Runs(1, 4), (std::vector<LONG>{0, 0, 0, 0}));
}

// The run covers measures 0 to 3, and what is drawn for it hangs on measure 3, which therefore has
// to know where the run began and how long it is.
TEST_F(RestRunsAndNumbers, ARunThatBeginsTheSongIsDrawnAtItsLastMeasureWithMeterAndCount) {
    for (int m : {4, 5, 6, 7}) Fill(m);
    song.SetCollapseMultiMeasureRests(1);
    LayOut();
    ASSERT_EQ(Runs(0, 4), (std::vector<LONG>{4, -1, -1, -2, 0}));
    CVerticalMeasure* last = FindVerticalMeasure(*score, 3);
    EXPECT_EQ(last->GetMultiRestFirst(), 0);
    // Both values are set by GetMeasureNumber. They start at -1 and 0, which differ from the
    // expected 0 and 4, so a call that leaves them alone is noticed.
    LONG first = -1, count = 0;
    ASSERT_TRUE(last->GetMeasureNumber(first, count));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 4);
    // The folded measures take no room; the last one shows the meter the run
    // begins and its whole-measure rest draws the run's bar.
    CMeter* meter = FindMeter(*score, track, 3);
    ASSERT_NE(meter, nullptr);
    EXPECT_TRUE(meter->GetMeter() == CMeterDef(4, 4));
    // Measure 1 starts at the same x as measure 3, so the folded measures between add no width,
    // while the last keeps a width of its own.
    EXPECT_EQ(FindVerticalMeasure(*score, 1)->GetLeftX(), last->GetLeftX());
    EXPECT_GT(last->GetWidthInSystem(), 0);
    bool wholeRest = false;
    // A staff row can hold other cells than chords and a chord cell other chords than rests, so
    // both casts filter what they meet.
    for (CCell* cell : FindStaffMeasure(*score, track, 3)->GetCellsOfKind(kStaffRowKind))
        if (auto* c = dynamic_cast<CChordCell*>(cell))
            for (CChord* chord : c->GetChords())
                if (auto* rest = dynamic_cast<CRest*>(chord)) wholeRest = wholeRest || rest->m_wholeMeasure;
    EXPECT_TRUE(wholeRest);
}

// Measure 3 ends a run both times and reads -2 after either layout, so its state alone does not
// show that anything changed. Its run first began at measure 0, where the song's meter begins, and
// later begins at 2, where none does; the meter symbol has to go back from measure 3 to measure 0.
TEST_F(RestRunsAndNumbers, AMeasureThatStopsEndingARunGetsItsOwnMeterBack) {
    for (int m : {4, 5, 6, 7}) Fill(m);
    song.SetCollapseMultiMeasureRests(1);
    LayOut();
    ASSERT_NE(FindMeter(*score, track, 3), nullptr);
    // Measure 0 now stands alone; measures 2 and 3 still rest together, and
    // no new meter begins there.
    Fill(1);
    LayOut();
    EXPECT_EQ(Runs(0, 4), (std::vector<LONG>{0, 0, 2, -2, 0}));
    EXPECT_EQ(FindMeter(*score, track, 3), nullptr);
    EXPECT_NE(FindMeter(*score, track, 0), nullptr);
}

// ---- measure numbers ----

TEST_F(RestRunsAndNumbers, EveryPassRebuildsTheMeasureNumbers) {
    Fill(0);
    Engrave();
    EXPECT_EQ(song.GetMeasureNumberList(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    song.SetFirstMeasureNumber(10);
    // Measure 1 now ends in a dashed barline, over which the number does not count up: measures 1
    // and 2 both show 11, and the last of the eight is 16 instead of 17.
    C(1)->GetOrAddEngraveBarline(nullptr, CreateMissing::Yes)->SetStyle(nullptr, kBarlineDashed);
    Engrave();
    EXPECT_EQ(song.GetMeasureNumberList(), (std::vector<int>{10, 11, 11, 12, 13, 14, 15, 16}));
}

// The number drawn at a barline is that of the measure after it. The test turns it off in two
// ways, by a flag on the staff and by the interval.
TEST_F(RestRunsAndNumbers, ABarlineShowsTheNextMeasuresNumberUnlessAStaffOfThePartIsFlagged) {
    for (int m = 0; m < 8; ++m) Fill(m);
    // The second argument is the interval: 1 numbers every measure, 5 every fifth, and 0 none.
    song.SetMeasureNumbering(1, 1);
    LayOut();
    auto dc = CreateMeasuringContext(100);
    CBarline* end = FindBarline(*score, 0, CSlice(kSliceAfterEnd, kOrderEndBarline));
    ASSERT_NE(end, nullptr);
    // The system has to go on past measure 0. Otherwise the next measure would stand on another
    // system and this barline would be the wrong one to ask.
    ASSERT_NE(end->GetSystem()->GetLastMeasure(), 0);
    CRect rect;
    EXPECT_TRUE(end->DrawMeasureNumber(dc.get(), false, rect));
    // The rectangle is measured across from the barline, so a number centred on it begins left of
    // 0.
    EXPECT_LT(rect.left, 0) << "centred on the barline";
    EXPECT_LE(rect.bottom, end->GetSystem()->GetFirstStaff()->GetTopLine());
    CStaffDescription* staff = song.GetCurrentStaffArrangement()->FindStaffDescriptionOfTrack(track);
    staff->SetStoredByteA(nullptr, 1);
    EXPECT_FALSE(end->DrawMeasureNumber(dc.get(), false, rect));
    // The flag is taken back before the interval is set to 0, so the last refusal has only the
    // interval as its cause.
    staff->SetStoredByteA(nullptr, 0);
    song.SetMeasureNumbering(1, 0);
    EXPECT_FALSE(end->DrawMeasureNumber(dc.get(), false, rect)) << "every 0th measure: none";
}

// ---- pages ----

// Each with the note a tone above it in C major.
constexpr int kScale[] = {72, 67, 65, 69, 62};

// A melody of `count` measures of quarters, but for the empty ones.
void FillMelody(RestRunsAndNumbers& t, int count, const std::vector<int>& empty = {}) {
    // The pitches repeat every five measures, so neighbouring measures look different in the
    // picture and a shifted measure is easy to spot.
    t.Measures(count);
    for (int m = 0; m < count; ++m)
        if (std::find(empty.begin(), empty.end(), m) == empty.end()) t.Fill(m, kScale[size_t(m % 5)]);
}

// Only the top strip of the first page is compared, so whatever lies below the given height cannot
// change the result.
QImage TopOfPage(CScore& score, int height) {
    const QImage page = RenderPage(score, 0, 100);
    return page.copy(0, 0, page.width(), height);
}

TEST_F(RestRunsAndNumbers, PageNumbersEverySystem) {
    FillMelody(*this, 24);
    LayOut();
    // Stops the test before it renders page 0 of a score that has no pages.
    ASSERT_GE(score->GetPageCount(), 1);
    CheckAgainstGolden(TopOfPage(*score, 420), "measure_numbers_per_system");
}

TEST_F(RestRunsAndNumbers, PageNumbersEveryFifthMeasure) {
    FillMelody(*this, 24);
    song.SetMeasureNumbering(1, 5);
    LayOut();
    ASSERT_GE(score->GetPageCount(), 1);
    CheckAgainstGolden(TopOfPage(*score, 420), "measure_numbers_every_5");
}

TEST_F(RestRunsAndNumbers, PageCollapsedRests) {
    // Measures 3 to 8 form one run of six. Measure 12 is empty on its own and so stays an ordinary
    // measure with a rest, which puts both kinds into one picture.
    FillMelody(*this, 16, {3, 4, 5, 6, 7, 8, 12});
    song.SetCollapseMultiMeasureRests(1);
    LayOut();
    ASSERT_GE(score->GetPageCount(), 1);
    EXPECT_EQ(Runs(3, 8), (std::vector<LONG>{6, -1, -1, -1, -1, -2}));
    CheckAgainstGolden(TopOfPage(*score, 420), "multi_measure_rest");
}

}  // namespace
}  // namespace KE::test
