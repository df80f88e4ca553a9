// Octave lines stored in a song: the notes under them are written an octave
// or two away from their sound, and the page draws the line with its text
// over (or under) the stretch. A high melody through the whole road from
// played notes to a page gets its "8va" line from the transcription.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "GoldenImage.h"
#include "PagedScore.h"
#include "scrivel/engrave/EngraveOctave.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/symbols/Octave.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace KE::test {
namespace {

class OctaveLines : public EngraveFixture {
public:
    std::unique_ptr<CScore> score;

    void SetUp() override {
        EngraveFixture::SetUp();
        // A test song has no fonts of its own; the line's text needs one.
        song.GetFontManager()->FindOrAddFont(CFontDescription(nullptr, 20, "Times New Roman", 90, 500, 0), true,
                                             nullptr);
    }
    void TearDown() override { score.reset(); }

    // Quarter notes from the measure's start, one a pitch (0 a rest).
    void Quarters(int measure, const std::vector<int>& pitches) {
        for (size_t q = 0; q < pitches.size(); ++q)
            if (pitches[q])
                Note(measure, LONG(q) * 480, pitches[q], q == 3 ? L(measure + 1, 0) : L(measure, LONG(q + 1) * 480));
    }
    void Play(int measure, LONG at, int pitch, LONG length) {
        const LONG start = Tick(L(measure, at));
        track->CreateNoteOnOffEvents(nullptr, start, pitch, 90, start + length - 10, 64);
    }
    // The note names read off the staff ("A5"), in time order.
    std::vector<std::string> Names(int measure) {
        CMeasureEngravingPass pass;
        pass.EngraveMeasureRange(song, nullptr, 0, song.GetConductor()->GetMeasureCount() - 1, nullptr);
        const SEngravedMeasure* m = pass.FindMeasure(track, measure);
        std::vector<std::string> out;
        if (!m) return out;
        for (int c : m->written.TimeOrder())
            for (const SWrittenHead& h : m->written.chords[size_t(c)].heads) {
                char letter = 'C';
                LONG octave = 4, semitone = 0;
                GetPitchAtStaffPosition(h.staffPosition, m->written.chords[size_t(c)].clef, letter, octave, semitone);
                out.push_back(std::string(1, letter) + std::to_string(octave));
            }
        return out;
    }
    std::vector<CEngraveOctave*> StoredLines() {
        std::vector<CEngraveOctave*> out;
        for (int j = 0; j < track->GetMeasureCount(); ++j)
            for (CTrackMeasureSpanningObject* o = M(j)->GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
                if (auto* line = dynamic_cast<CEngraveOctave*>(o)) out.push_back(line);
        return out;
    }
    std::vector<COctave*> DrawnLines() {
        std::vector<COctave*> out;
        for (LONG p = 0; p < score->GetPageCount(); ++p)
            for (CSystem* system : static_cast<CPage*>(score->GetPage(p))->GetSystems())
                for (COndrel* o : system->GetSpanningObjects())
                    if (auto* line = dynamic_cast<COctave*>(o)) out.push_back(line);
        return out;
    }
};

TEST_F(OctaveLines, NotesUnderAStoredLineAreWrittenTheLinesOctavesAway) {
    score = MakePagedScore(song, track);
    Quarters(0, {91, 93, 95, 96});  // G6 A6 B6 C7
    Quarters(1, {96, 95, 93, 91});
    Quarters(2, {72, 74, 76, 77});
    // From the second note over the barline to the end of the second beat.
    CEngraveOctave* line = CEngraveOctave::Add(nullptr, track, 0, T(480), 0);
    ASSERT_NE(line, nullptr);
    line->SetEndLocation(nullptr, L(1, 959));

    EXPECT_EQ(Names(0), (std::vector<std::string>{"G6", "A5", "B5", "C6"}));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"C6", "B5", "A6", "G6"})) << "the line reaches over the barline";
    EXPECT_EQ(Names(2), (std::vector<std::string>{"C5", "D5", "E5", "F5"}));

    line->SetKind(nullptr, 2);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"G6", "A4", "B4", "C5"})) << "15ma";
    line->SetKind(nullptr, 1);
    EXPECT_EQ(Names(1), (std::vector<std::string>{"C8", "B7", "A6", "G6"})) << "8va bassa";

    // Gone, the notes are written where they sound.
    line->Delete(nullptr, 1);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"G6", "A6", "B6", "C7"}));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"C7", "B6", "A6", "G6"}));
}

// Two lines meeting at a tick shift the note there once, by the earlier line.
TEST_F(OctaveLines, LinesThatMeetShiftTheSharedNoteOnce) {
    score = MakePagedScore(song, track);
    Quarters(0, {91, 93, 103, 105});
    CEngraveOctave* first = CEngraveOctave::Add(nullptr, track, 0, T(0), 0);
    first->SetEndLocation(nullptr, L(0, 960));
    CEngraveOctave* second = CEngraveOctave::Add(nullptr, track, 0, T(960), 0);
    second->SetKind(nullptr, 2);
    second->SetEndLocation(nullptr, L(0, 1919));
    EXPECT_EQ(Names(0), (std::vector<std::string>{"G5", "A5", "G6", "A5"}));
}

TEST_F(OctaveLines, AHighMelodyGetsAn8vaLineOnItsPage) {
    // A tune around C5 that climbs to G6 and A6 for two measures and comes back.
    const int tune[][4] = {{72, 74, 76, 77}, {79, 84, 88, 91}, {93, 91, 88, 93},
                           {95, 96, 93, 91}, {88, 84, 79, 76}, {77, 76, 74, 72}};
    for (int m = 0; m < 6; ++m)
        for (int q = 0; q < 4; ++q) Play(m, q * 480, tune[m][q], 480);
    Play(6, 0, 72, 1920);
    score = MakePagedScore(song, track);
    CTranscriptionOptions options;
    SImportTranscriptionOptions road;
    ASSERT_EQ(TranscribeImportedSong(song, options, road), 1);

    const std::vector<CEngraveOctave*> lines = StoredLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->GetKind(), 0);
    // The passage's notes two ledger lines up or more, C6 to C6.
    EXPECT_EQ(lines[0]->GetStartLocationValue(), L(1, 480));
    EXPECT_EQ(lines[0]->GetEndLocationValue(), L(4, 959));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"G5", "C5", "E5", "G5"}));
    EXPECT_EQ(Names(2), (std::vector<std::string>{"A5", "G5", "E5", "A5"}));
    EXPECT_EQ(Names(0), (std::vector<std::string>{"C5", "D5", "E5", "F5"}));

    if (auto failure = LayOutPages(song, *score)) FAIL() << *failure;
    const std::vector<COctave*> drawn = DrawnLines();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front()->GetOctaveKind(), 0);
    ASSERT_GE(score->GetPageCount(), 1);
    const QImage page = RenderPage(*score, 0, 100);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_octave_line.png");
    CheckAgainstGolden(page.copy(0, 0, page.width(), 260), "octave_line_melody");
}

}  // namespace
}  // namespace KE::test
