// A transposing instrument's staff shown as written: every note stands at its
// written pitch (its sound moved by the instrument's interval) and is spelled
// in the written key; at concert pitch the same notes stand where they sound,
// in the sounding key.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QImage>

#include "GoldenImage.h"
#include "PagedScore.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/KeySig.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE::test {
namespace {

class TransposingStaff : public EngraveFixture {
public:
    std::unique_ptr<CScore> score;

    void TearDown() override { score.reset(); }

    // An instrument sounding `transposition` semitones from its written notes,
    // its sounding key C major; the phrase C5 D5 E5 F#5 | B-flat4 as it sounds.
    void Instrument(int transposition, bool written) {
        score = MakePagedScore(song, track);
        track->SetTransposition(nullptr, transposition);
        track->SetKeySignatureForMeasures(0, 7, CKeySigDef(0, kKeyNoAccidentals), false, false);
        song.GetCurrentStaffArrangement()->SetShowTransposedPitches(nullptr, written ? 1 : 0);
        const int phrase[] = {72, 74, 76, 78};
        for (int q = 0; q < 4; ++q) Note(0, q * 480, phrase[q], q == 3 ? L(1, 0) : L(0, (q + 1) * 480));
        Note(1, 0, 70, L(2, 0));
    }

    // The heads of the measure as a reader names them: "G#5", "C5n", "F#5"
    // (a sharp the key gives shows none), with the pitch they stand for.
    std::vector<std::string> Drawn(int measure, std::vector<int>* shifts = nullptr) {
        CMeasureEngravingPass pass;
        pass.EngraveMeasureRange(song, nullptr, 0, song.GetConductor()->GetMeasureCount() - 1, nullptr);
        const SEngravedMeasure* m = pass.FindMeasure(track, measure);
        std::vector<std::string> out;
        if (!m) return out;
        static const char* const kShown[] = {"", "#", "x", "n", "b", "bb"};
        for (int c : m->written.TimeOrder())
            for (const SWrittenHead& h : m->written.chords[size_t(c)].heads) {
                char letter = 'C';
                LONG octave = 4, semitone = 0;
                GetPitchAtStaffPosition(h.staffPosition, m->written.chords[size_t(c)].clef, letter, octave, semitone);
                const int code = h.accidental >= 1 && h.accidental <= 5 ? h.accidental : 0;
                std::string name = std::string(1, letter) + std::to_string(octave) + kShown[code];
                // The letter's accidental in force, shown or not, names the pitch.
                const int inForce = h.accidental >= 17 && h.accidental <= 21 ? h.accidental - 16 : code;
                if (inForce == 1 || inForce == 2) name.insert(1, inForce == 1 ? "#" : "x");
                if (inForce == 4 || inForce == 5) name.insert(1, inForce == 4 ? "b" : "bb");
                out.push_back(name);
                if (shifts) shifts->push_back(h.octaveShift);
            }
        return out;
    }
};

struct SInstrumentCase {
    const char* instrument;
    int transposition;
    bool written;
    CKeySigDef key;
    std::vector<std::string> first, second;
};

void PrintTo(const SInstrumentCase& c, std::ostream* out) { *out << c.instrument; }

class TransposingInstruments : public TransposingStaff, public ::testing::WithParamInterface<SInstrumentCase> {};

TEST_P(TransposingInstruments, NotesStandAtTheirWrittenPitchInTheWrittenKey) {
    const SInstrumentCase& c = GetParam();
    Instrument(c.transposition, c.written);
    EXPECT_EQ(M(0)->GetWrittenKey(), c.key) << "the written key";
    std::vector<int> shifts;
    EXPECT_EQ(Drawn(0, &shifts), c.first);
    EXPECT_EQ(Drawn(1), c.second);
    // Each head keeps how far it stands from its sound.
    EXPECT_EQ(shifts, std::vector<int>(4, c.written ? -c.transposition : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransposingInstruments,
    ::testing::Values(
        SInstrumentCase{"BFlatTrumpet", -2, true, CKeySigDef(2, kKeySharps), {"D5", "E5", "F#5", "G#5#"}, {"C5n"}},
        SInstrumentCase{
            "EFlatAltoSaxophone", -9, true, CKeySigDef(3, kKeySharps), {"A5", "B5", "C#6", "D#6#"}, {"G5n"}},
        SInstrumentCase{"FHorn", -7, true, CKeySigDef(1, kKeySharps), {"G5", "A5", "B5", "C#6#"}, {"F5n"}},
        SInstrumentCase{"AClarinet", -3, true, CKeySigDef(3, kKeyFlats), {"Eb5", "F5", "G5", "A5n"}, {"Db5b"}},
        SInstrumentCase{
            "GuitarAnOctaveUp", -12, true, CKeySigDef(0, kKeyNoAccidentals), {"C6", "D6", "E6", "F#6#"}, {"Bb5b"}},
        // At concert pitch the written key stays, and the notes stand where they sound.
        SInstrumentCase{
            "BFlatTrumpetAtConcertPitch", -2, false, CKeySigDef(2, kKeySharps), {"C5", "D5", "E5", "F#5#"}, {"Bb4b"}}),
    [](const ::testing::TestParamInfo<SInstrumentCase>& info) { return std::string(info.param.instrument); });

// Clicking a place on the staff names the note that would sound there.
TEST_F(TransposingStaff, APlaceOnTheStaffSoundsAsTheNotesDrawnThere) {
    Instrument(-2, true);
    if (auto failure = LayOutPages(song, *score)) FAIL() << *failure;
    CMeasure* staff = FindStaffMeasure(*score, track, 1);
    ASSERT_NE(staff, nullptr);
    // Treble staff, before the second measure's first note: position 2 is D5,
    // written for a sounding C5; position 1 E5, sounding D5; position 0 F5,
    // sharp in D major, sounding E5.
    const CSlice start = CSlice::FromTicks(0);
    EXPECT_EQ(staff->GetPitchAtPosition(start, 2, false), 72);
    EXPECT_EQ(staff->GetPitchAtPosition(start, 1, false), 74);
    EXPECT_EQ(staff->GetPitchAtPosition(start, 0, false), 76);
    song.GetCurrentStaffArrangement()->SetShowTransposedPitches(nullptr, 0);
    if (auto failure = LayOutPages(song, *score)) FAIL() << *failure;
    staff = FindStaffMeasure(*score, track, 1);
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(staff->GetPitchAtPosition(start, 3, false), 72) << "concert C5 where it sounds";
}

// A trumpet part written in C sounds in B-flat: at concert pitch the staff
// draws that key, as written none.
TEST_F(TransposingStaff, AtConcertPitchTheSoundingKeyIsDrawn) {
    Instrument(-2, false);
    track->SetKeySignatureForMeasures(0, 7, CKeySigDef(0, kKeyNoAccidentals), true, false);
    if (auto failure = LayOutPages(song, *score)) FAIL() << *failure;
    auto* key = dynamic_cast<CKeySig*>(FindStaffMeasure(*score, track, 0)->FindKeySignature());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKey(), CKeySigDef(2, kKeyFlats));
    song.GetCurrentStaffArrangement()->SetShowTransposedPitches(nullptr, 1);
    if (auto failure = LayOutPages(song, *score)) FAIL() << *failure;
    EXPECT_EQ(FindStaffMeasure(*score, track, 0)->FindKeySignature(), nullptr);
}

// A B-flat trumpet's page: a phrase sounding in C major reads in D major.
TEST_F(TransposingStaff, ABFlatTrumpetPage) {
    Instrument(-2, true);
    // A phrase a trumpeter plays: up the scale, a leap and back.
    const int tune[][4] = {{79, 77, 76, 74}, {72, 76, 79, 84}, {82, 79, 75, 74}};
    for (int m = 0; m < 3; ++m)
        for (int q = 0; q < 4; ++q) Note(m + 2, q * 480, tune[m][q], q == 3 ? L(m + 3, 0) : L(m + 2, (q + 1) * 480));
    Note(5, 0, 72, L(6, 0));
    if (auto failure = LayOutPages(song, *score)) FAIL() << *failure;
    ASSERT_GE(score->GetPageCount(), 1);
    const QImage page = RenderPage(*score, 0, 100);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_trumpet.png");
    CheckAgainstGolden(page.copy(0, 0, page.width(), 260), "b_flat_trumpet");
}

}  // namespace
}  // namespace KE::test
