#include <gtest/gtest.h>

#include "TranscribeTestSupport.h"
#include "scrivel/transcribe/RhythmQuantiser.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using tx::Note;

namespace sixteenth_meter_test {

struct SixteenthMeterCase {
    int numerator;
    std::vector<int> lengths;  // played lengths of one measure's notes, in ticks
    int denominator = 16;
};

void PrintTo(const SixteenthMeterCase& c, std::ostream* os) {
    *os << c.numerator << "/" << c.denominator << " of";
    for (int length : c.lengths) *os << " " << length;
}

class SixteenthMeter : public ::testing::TestWithParam<SixteenthMeterCase> {};

// Exact input in a meter that is not a whole number of eighths: every attack
// stays where it was played and nothing is tied over a barline.
TEST_P(SixteenthMeter, ExactInputIsWrittenWhereItWasPlayed) {
    const SixteenthMeterCase& c = GetParam();
    const int measures = 4;
    tx::SongBuilder b;
    b.Measures(measures, c.numerator, c.denominator);
    std::vector<Note> notes;
    std::vector<std::string> expected;
    int tick = 0;
    for (int m = 0; m < measures; ++m) {
        int offset = 0;
        for (size_t k = 0; k < c.lengths.size(); ++k) {
            const int pitch = 72 + 2 * static_cast<int>(k);
            notes.push_back({pitch, tick, tick + c.lengths[k] - 1});
            expected.push_back(std::to_string(pitch) + "@" + std::to_string(m) + ":" + std::to_string(offset) + "+" +
                               std::to_string(c.lengths[k]));
            tick += c.lengths[k];
            offset += c.lengths[k];
        }
    }
    CTrack* t = b.Track(notes);
    CTranscriptionOptions options;
    auto w = TranscribeTrackToWritten(*t, options);
    EXPECT_EQ(tx::Notes(*w), expected);
    for (const std::string& piece : tx::Pieces(*w)) EXPECT_EQ(piece.find('~'), std::string::npos) << piece;
}

INSTANTIATE_TEST_SUITE_P(Meters, SixteenthMeter,
                         ::testing::Values(SixteenthMeterCase{5, {240, 360}}, SixteenthMeterCase{7, {480, 360}},
                                           SixteenthMeterCase{9, {360, 360, 360}},
                                           SixteenthMeterCase{7, {240, 240, 120, 240}},
                                           SixteenthMeterCase{5, {120, 120, 240, 120}}));

// In x/8 a note on the middle sixteenth of an eighth, with no attack on
// either neighbouring eighth, keeps its sixteenth.
INSTANTIATE_TEST_SUITE_P(EighthMeters, SixteenthMeter,
                         ::testing::Values(SixteenthMeterCase{3, {360, 240, 120}, 8},
                                           SixteenthMeterCase{6, {360, 240, 120, 720}, 8},
                                           SixteenthMeterCase{5, {600, 480, 120}, 8}));

TEST(SixteenthMeter, GridUnitIsTheMeterNoteValueForEighthsAndShorter) {
    const struct {
        int num, den, unit;
    } cases[] = {{4, 4, 1920}, {3, 4, 480},  {5, 4, 480},  {6, 8, 240},
                 {7, 8, 240},  {7, 16, 120}, {9, 16, 120}, {5, 32, 60}};
    for (const auto& c : cases) {
        const CMeterDef meter(c.num, c.den);
        EXPECT_EQ(CRhythmQuantiser::GetGridUnit(meter, meter.GetMeasureTicks()), c.unit) << c.num << "/" << c.den;
    }
}

}  // namespace sixteenth_meter_test
