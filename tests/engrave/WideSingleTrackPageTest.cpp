// A celesta's broken chords over three octaves, played on one track, through
// the whole road from played notes to a page: one staff would leave the top
// notes four ledger lines and more above it whatever its clef or octave
// line, so the part is written on two braced staves as a keyboard's hands,
// the right hand's high notes under "8va".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "GoldenImage.h"
#include "PagedScore.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace KE::test {
namespace {

class WideSingleTrackPage : public EngraveFixture {
public:
    std::unique_ptr<CScore> score;

    void TearDown() override { score.reset(); }

    // A played note from (measure, at) lasting `length` ticks, released a
    // little early as players do.
    void Play(int measure, LONG at, int pitch, LONG length) {
        const LONG start = Tick(L(measure, at));
        track->CreateNoteOnOffEvents(nullptr, start, pitch, 90, start + length - 10, 64);
    }
};

TEST_F(WideSingleTrackPage, BrokenChordsOverThreeOctavesAreWrittenOnTwoStaves) {
    track->SetName(nullptr, "Celesta");
    track->SetInstrumentSound(nullptr, 0, 8, false);
    // Seven bars of sixteenths, a chord a bar: root and fifth low, the fifth
    // an octave up, then the root three octaves up; a last chord held.
    const int roots[] = {60, 53, 55, 60, 57, 53, 55};
    for (int m = 0; m < 7; ++m)
        for (int beat = 0; beat < 4; ++beat) {
            const int figure[] = {roots[m], roots[m] + 7, roots[m] + 19, roots[m] + 36};
            for (int i = 0; i < 4; ++i) Play(m, beat * 480 + i * 120, figure[i], 120);
        }
    for (int pitch : {48, 55, 64, 72, 79, 84}) Play(7, 0, pitch, 1920);

    score = MakePagedScore(song, track);
    CTranscriptionOptions options;
    options.ApplyRhythmStyle("Standard");
    options.splitVoices = 1;
    std::string message, detail;
    ASSERT_EQ(TranscribeImportedSong(song, options, SImportTranscriptionOptions()), 1)
        << (GetLastEngineError(&message, &detail), message + " " + detail);

    // The track's staff became the two hands' staves.
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, 0);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0]->GetName(), "Celesta RH");
    EXPECT_EQ(tracks[1]->GetName(), "Celesta LH");
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    EXPECT_NE(part->FindStaffDescriptionOfTrack(tracks[0]), nullptr);
    EXPECT_NE(part->FindStaffDescriptionOfTrack(tracks[1]), nullptr);

    if (auto failure = LayOutPages(song, *score)) FAIL() << *failure;
    ASSERT_GE(score->GetPageCount(), 1);
    const QImage page = RenderPage(*score, 0, 100);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_wide_single_track.png");
    CheckAgainstGolden(page.copy(0, 0, page.width(), 420), "wide_single_track");
}

}  // namespace
}  // namespace KE::test
