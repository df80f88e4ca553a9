// A two-hand piano piece through the whole road from played notes to a
// page: the left hand climbs above its staff for two beats in the middle of
// a measure, so the transcription changes its clef there and the page draws
// the change before the first of those notes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "GoldenImage.h"
#include "PagedScore.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMidMeasureClef.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace KE::test {
namespace {

class TranscribedClefChange : public EngraveFixture {
public:
    CTrack* left = nullptr;
    std::unique_ptr<CScore> score;

    void SetUp() override {
        EngraveFixture::SetUp();
        track->SetName(nullptr, "Piano RH");
        left = song.GetTrackList()->AddTrack(nullptr, Placement::After, track);
        left->SetName(nullptr, "Piano LH");
        left->EnsureMeasureCount(nullptr, 8);
    }
    void TearDown() override { score.reset(); }

    // A played note from (measure, at) lasting `length` ticks, released a
    // little early as players do.
    void Play(CTrack* t, int measure, LONG at, int pitch, LONG length) {
        const LONG start = Tick(L(measure, at));
        t->CreateNoteOnOffEvents(nullptr, start, pitch, 90, start + length - 10, 64);
    }
    void Transcribe() {
        CTranscriptionOptions options;
        SImportTranscriptionOptions road;
        std::string message, detail;
        ASSERT_EQ(TranscribeImportedSong(song, options, road), 1)
            << (GetLastEngineError(&message, &detail), message + " " + detail);
    }
    std::vector<CClef*> DrawnChanges(int measure) {
        std::vector<CClef*> out;
        for (CCell* cell : FindStaffMeasure(*score, left, measure)->GetCellsOfKind(kStaffRowKind))
            if (auto* clef = dynamic_cast<CClef*>(cell); clef && !clef->IsStartOfMeasure()) out.push_back(clef);
        return out;
    }
};

TEST_F(TranscribedClefChange, TheLeftHandClimbingAboveItsStaffChangesClefInsideTheMeasure) {
    // Right hand: a tune around C5.
    const int tune[][4] = {{76, 74, 72, 74}, {76, 76, 76, 0}, {74, 74, 76, 79}};
    for (int m = 0; m < 3; ++m)
        for (int q = 0; q < 4; ++q)
            if (tune[m][q]) Play(track, m, q * 480, tune[m][q], m == 1 && q == 2 ? 960 : 480);
    Play(track, 3, 0, 72, 1920);
    Play(track, 3, 0, 76, 1920);
    // Left hand: C3 and G2, then up an arpeggio for the second half of
    // measure 2, and down again.
    Play(left, 0, 0, 48, 960);
    Play(left, 0, 960, 43, 960);
    Play(left, 1, 0, 48, 480);
    Play(left, 1, 480, 55, 480);
    const int climb[] = {64, 67, 72, 67};
    for (int e = 0; e < 4; ++e) Play(left, 1, 960 + e * 240, climb[e], 240);
    Play(left, 2, 0, 43, 1920);
    Play(left, 3, 0, 48, 960);
    Play(left, 3, 960, 43, 960);
    // Both hands are staves of the part, as a MIDI import makes them: they become one braced grand staff.
    score = MakePagedScore(song, track);
    song.GetCurrentStaffArrangement()->AddStaffDescription(
        nullptr, left, Placement::After, song.GetCurrentStaffArrangement()->FindStaffDescriptionOfTrack(track));
    Transcribe();

    // A staff already named as a hand is not split again.
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, 0);
    ASSERT_EQ(tracks.size(), 2u);
    CTrackMeasure* climbing = left->GetMeasure(1, nullptr, CreateMissing::No);
    EXPECT_EQ(climbing->GetClef(), kClefBass);
    CTrackMidMeasureClef* change = climbing->GetFirstMidMeasureClef();
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetClef(), kClefTreble);
    EXPECT_EQ(change->GetPosition().ToTicks(), 960);
    EXPECT_EQ(change->GetNext(), nullptr) << "the next measure's own clef takes the hand back";
    EXPECT_EQ(left->GetMeasure(2, nullptr, CreateMissing::No)->GetClef(), kClefBass);
    EXPECT_EQ(track->GetMeasure(1, nullptr, CreateMissing::No)->GetFirstMidMeasureClef(), nullptr);

    if (auto failure = LayOutPages(song, *score)) FAIL() << *failure;
    const std::vector<CClef*> drawn = DrawnChanges(1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->GetClefCode(), kClefTreble);
    EXPECT_TRUE(drawn[0]->IsChange()) << "drawn small";
    EXPECT_EQ(drawn[0]->GetSlice().ToTicks(), 960);
    EXPECT_EQ(drawn[0]->GetSlice().m_offset, kMidMeasureClefOffset) << "before the notes that start there";

    ASSERT_GE(score->GetPageCount(), 1);
    const QImage page = RenderPage(*score, 0, 100);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_two_hands_clef.png");
    CheckAgainstGolden(page.copy(0, 0, page.width(), 300), "two_hands_clef_change");
}

}  // namespace
}  // namespace KE::test
