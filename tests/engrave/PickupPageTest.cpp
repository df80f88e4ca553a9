// A tune that starts with an upbeat: the short first measure shows the meter
// of the piece, and the measure after it does not show it again.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QImage>

#include "GoldenImage.h"
#include "PagedScore.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE::test {
namespace {

// One played note of the tune: measure, tick in it, pitch, length in ticks.
struct TuneNote {
    int measure, at, pitch, length;
};

// The first phrase of "Amazing Grace" in G major, 3/4 with a quarter upbeat.
const std::vector<TuneNote> kTune = {
    {0, 0, 62, 480},                                          // A-
    {1, 0, 67, 960},  {1, 960, 71, 240}, {1, 1200, 67, 240},  // ma-zing grace
    {2, 0, 71, 960},  {2, 960, 69, 480},                      // how sweet
    {3, 0, 67, 960},  {3, 960, 64, 480},                      // the sound
    {4, 0, 62, 960},  {4, 960, 62, 480},                      // that saved
    {5, 0, 67, 960},  {5, 960, 71, 240}, {5, 1200, 67, 240},  // a wretch
    {6, 0, 71, 960},  {6, 960, 69, 480},                      // like
    {7, 0, 74, 1440},                                         // me
    {8, 0, 67, 1440},
};

class PickupPage : public ::testing::Test {
protected:
    CSong song{nullptr, nullptr, nullptr, 0};
    CTrack* track = nullptr;
    std::unique_ptr<CScore> score;
    CDrawnEngravingPass pass;

    void SetUp() override {
        RegisterEngraveDrawLayer();
        const CMeterDef pickup(1, 4), three(3, 4);
        CConductor* conductor = song.GetConductor();
        conductor->AddMeasures(nullptr, pickup, pickup.GetDefaultBeatGrouping(), 1, FinalBarline::Stays);
        conductor->AddMeasures(nullptr, three, three.GetDefaultBeatGrouping(), 9, FinalBarline::Stays);
        conductor->SetUpbeat(nullptr, 0, true);
        track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->EnsureMeasureCount(nullptr, conductor->GetMeasureCount());
        track->SetKeySignatureForMeasures(0, conductor->GetMeasureCount() - 1, CKeySigDef(1, kKeySharps), true, false);
        for (const TuneNote& n : kTune) {
            CTrackMeasureSlice* slice = track->GetMeasure(n.measure, nullptr, CreateMissing::No)
                                            ->FindOrCreateSlice(CSlice::FromTicks(n.at), nullptr, CreateMissing::Yes);
            const CLocation start(n.measure, CSlice::FromTicks(n.at));
            CLocation end;
            conductor->AddSliceToLocation(end, start, CSlice::FromTicks(n.length));
            conductor->NormalizeLocation(end, end, false);
            CEngraveNote::CreateNote(nullptr, slice, end, 0, n.pitch, conductor->GetTickOfLocation(start), 90,
                                     conductor->GetTickOfLocation(end), 64);
        }
        score = MakePagedScore(song, track);
        if (auto failure = LayOutPages(song, *score, pass)) ADD_FAILURE() << *failure;
    }
    void TearDown() override { score.reset(); }

    // The meters the staff measure shows, as "n/d".
    std::vector<std::string> Meters(int measure) {
        std::vector<std::string> out;
        for (CCell* cell : FindStaffMeasure(*score, track, measure)->GetCellsOfKind(kStaffRowKind))
            if (auto* meter = dynamic_cast<CMeter*>(cell))
                out.push_back(meter->GetMeter().FormatNumerator() + "/" +
                              std::to_string(meter->GetMeter().GetDenominator()));
        return out;
    }
};

TEST_F(PickupPage, TheUpbeatShowsThePiecesMeterAndTheNextMeasureNone) {
    ASSERT_GE(score->GetPageCount(), 1);
    EXPECT_EQ(Meters(0), std::vector<std::string>{"3/4"});
    for (int m = 1; m < song.GetConductor()->GetMeasureCount(); ++m) EXPECT_TRUE(Meters(m).empty()) << m;
    // Engraving the measure after the upbeat on its own does not bring the meter back.
    track->GetMeasure(1, nullptr, CreateMissing::No)->SetDirtyFlag(true);
    if (auto failure = LayOutPages(song, *score, pass)) ADD_FAILURE() << *failure;
    EXPECT_TRUE(Meters(1).empty());
}

TEST_F(PickupPage, APageOfATuneWithAnUpbeat) {
    ASSERT_GE(score->GetPageCount(), 1);
    const QImage page = RenderPage(*score, 0, 100);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_pickup.png");
    CheckAgainstGolden(page.copy(0, 0, page.width(), 260), "pickup_tune");
}

}  // namespace
}  // namespace KE::test
