// A transcribed song whose notes are turned into ornament performances is
// written as a MIDI file with the played notes of the figures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace {

struct N {
    int pitch, tick, release;
};

Bytes midiFile(const std::vector<N>& notes) {
    std::vector<Ev> conductor = {{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}};
    std::vector<Ev> events = {{0, smf::meta(3, "Piano")}, {0, smf::prog(0, 0)}};
    for (const N& n : notes) {
        events.push_back({std::uint32_t(n.tick), smf::on(0, n.pitch, 100)});
        events.push_back({std::uint32_t(n.release), smf::off(0, n.pitch)});
    }
    std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
    return smf::cat({smf::header(1, 2, 480), smf::track(conductor), smf::track(events)});
}

}  // namespace

TEST(OrnamentMidiExport, FiguresAreWrittenNoteByNote) {
    RegisterEngraveLayer();
    // Measure by measure: a quarter E, a half chord C-E-G, a half C, a quarter C, a quarter C.
    std::unique_ptr<CSong> song = smf::load(midiFile({{64, 0, 480},
                                                      {60, 1920, 2880},
                                                      {64, 1920, 2880},
                                                      {67, 1920, 2880},
                                                      {60, 3840, 4800},
                                                      {60, 5760, 6240},
                                                      {60, 7680, 8160}}));
    ASSERT_TRUE(song);
    CTranscriptionOptions options;
    options.ApplyRhythmStyle("Standard");
    SImportTranscriptionOptions road;
    road.splitHands = false;
    ASSERT_EQ(TranscribeImportedSong(*song, options, road), 1);
    CTrack* track = smf::tracksOf(*song).front();
    CUndoManager& undo = *song->GetUndoManager();
    struct Step {
        int measure, type;
        LONG resolution;
    };
    for (const Step& s :
         {Step{0, kOrnamentMordentUp, 240}, Step{1, kOrnamentArpeggioUp, 120}, Step{2, kOrnamentTrill, 60},
          Step{3, kOrnamentTurnAtNote, 240}, Step{4, kOrnamentTremoloSingle, 120}})
        ASSERT_TRUE(MaybeConvertNoteOrChordAtLocationToOrnamentPerformance(
            undo, *track, CLocation(s.measure, g_sliceZero), s.type, 16, 16, s.resolution))
            << s.type;

    std::unique_ptr<CSong> back = smf::load(smf::save(*song));
    ASSERT_TRUE(back);
    std::vector<std::string> notes = smf::linesOf(*smf::tracksOf(*back).front(), "note");
    // A main note shortened to the first step keeps the song's played-length
    // adjustment for that length; the notes the figures add play as written.
    CNoteDurationAdjustmentTable* table = song->GetNoteDurationTable();
    ASSERT_TRUE(table);
    const auto step = [&](LONG ticks) { return std::to_string(ticks + table->GetOffset(ticks)); };
    std::vector<std::string> expected = {
        "0 note 64 100 " + step(60), "60 note 65 100 60",    "120 note 64 100 360",   // mordent
        "1920 note 60 100 960",      "1980 note 64 100 900", "2040 note 67 100 840",  // arpeggio
    };
    for (int i = 0; i < 16; ++i)
        expected.push_back(std::to_string(3840 + 60 * i) + " note " + (i % 2 ? "62" : "60") + " 100 " +
                           (i ? "60" : step(60)));  // trill
    for (auto [tick, pitch] : {std::pair{5760, 62}, {5880, 60}, {6000, 59}, {6120, 60}})
        expected.push_back(std::to_string(tick) + " note " + std::to_string(pitch) + " 100 " +
                           (tick == 5760 ? step(120) : "120"));  // turn
    for (int i = 0; i < 4; ++i)
        expected.push_back(std::to_string(7680 + 120 * i) + " note 60 100 90");  // tremolo, released early
    EXPECT_EQ(notes, expected);
}
