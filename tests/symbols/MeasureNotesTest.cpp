// What a staff measure asks of its drawn notes: chords and rests found or
// made through its time columns, the octave lines over it, and the pitch of a staff position after the accidentals
// written earlier in the measure.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeSpans.h"
#include "SymbolScene.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace symboltest {
namespace {

CSlice Ticks(LONG ticks) { return CSlice::FromTicks(ticks); }

class MeasureNotes : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSymbolsLayer();
        m_scene.Engrave(0, 4);
    }
    CMeasure& At(LONG measure, int staff = 0) { return *m_scene.Measure(measure, staff); }
    CTrackMeasure& Written(LONG measure) {
        return *m_scene.m_tracks[0]->GetMeasure(measure, nullptr, CreateMissing::No);
    }
    // An engraved octave line of the first track.
    FakeOctave& AddOctave(LONG kind, CLocation start, CLocation end) {
        auto line = std::make_unique<FakeOctave>();
        line->m_track = m_scene.m_tracks[0];
        line->m_kind = kind;
        line->m_start = start, line->m_end = end;
        m_scene.m_services.m_spans.push_back(line.get());
        m_lines.push_back(std::move(line));
        return *m_lines.back();
    }
    static CMeasure::SChordRequest Request(LONG voice, bool create, bool asRest = false) {
        CMeasure::SChordRequest r;
        r.voice = voice, r.create = create, r.asRest = asRest;
        return r;
    }

    SymbolScene m_scene{2, 4};
    std::vector<std::unique_ptr<FakeOctave>> m_lines;
};

TEST_F(MeasureNotes, ChordsAndRestsAreAskedOfTheTimeColumn) {
    CMeasure& m = At(1);
    CVerticalMeasure& vm = *m.GetVerticalMeasure();
    const size_t columns = vm.GetSlices().size();
    EXPECT_EQ(m.FindOrCreateChord(Ticks(240), Request(kVoiceUpper, false)), nullptr);
    EXPECT_EQ(vm.GetSlices().size(), columns) << "finding makes no column";

    CChord* upper = m.FindOrCreateChord(Ticks(240), Request(kVoiceUpper, true));
    ASSERT_NE(upper, nullptr);
    EXPECT_FALSE(upper->IsRest());
    EXPECT_EQ(upper->m_voice, kVoiceUpper);
    CChordCell* cell = upper->GetChordCell();
    EXPECT_EQ(cell->GetMeasure(), &m);
    EXPECT_EQ(cell->GetVerticalSlice(), vm.GetVerticalSlice(Ticks(240), false));
    EXPECT_EQ(m.FindOrCreateChord(Ticks(240), Request(kVoiceUpper, false)), upper);

    // The lower voice's rest shares the cell and is found as its chord.
    CChord* rest = m.FindOrCreateChord(Ticks(240), Request(kVoiceLower, true, true));
    ASSERT_NE(rest, nullptr);
    EXPECT_TRUE(rest->IsRest());
    EXPECT_EQ(rest->GetChordCell(), cell);
    EXPECT_FALSE(static_cast<CRest*>(rest)->m_wholeMeasure);
    EXPECT_EQ(m.FindOrCreateChord(Ticks(240), Request(kVoiceLower, false, true)), rest);
    EXPECT_EQ(m.FindOrCreateChord(Ticks(240), Request(kVoiceLower, true)), rest);

    // A voice holding a chord takes no rest.
    EXPECT_EQ(m.FindOrCreateChord(Ticks(240), Request(kVoiceUpper, false, true)), nullptr);
    EXPECT_THROW(m.FindOrCreateChord(Ticks(240), Request(kVoiceUpper, true, true)), COndrelException);
    EXPECT_EQ(cell->GetChords().size(), 2u);
}

TEST_F(MeasureNotes, AMeasureRestReplacesTheChords) {
    m_scene.AddChord(1, 0, 0, kVoiceSingle, {{67, 5}}, 0);
    m_scene.AddChord(1, 0, 960, kVoiceUpper, {{72, 3}}, -1);
    m_scene.AddRest(1, 0, 960, kVoiceLower, -1);
    m_scene.AddChord(1, 1, 960, kVoiceSingle, {{48, 5}}, -1);
    CMeasure& m = At(1);

    CChord* rest = m.FillWithMeasureRest();
    ASSERT_NE(rest, nullptr);
    ASSERT_TRUE(rest->IsRest());
    EXPECT_TRUE(static_cast<CRest*>(rest)->m_wholeMeasure);
    EXPECT_EQ(rest->m_voice, kVoiceSingle);
    std::vector<CCell*> cells;
    for (CCell* c : m.GetCellsOfKind(kStaffRowKind))
        if (c->IsKindOf(RUNTIME_CLASS(CChordCell))) cells.push_back(c);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0], rest->GetChordCell());
    EXPECT_EQ(cells[0]->GetSlice(), Ticks(0));
    EXPECT_EQ(rest->GetChordCell()->GetChords().size(), 1u);
    // The other staff keeps its chord and its column.
    EXPECT_NE(m.GetVerticalMeasure()->GetVerticalSlice(Ticks(960), false), nullptr);
}

TEST_F(MeasureNotes, TheEngravedOctaveLinesShiftTheirPositions) {
    AddOctave(0, CLocation(0, Ticks(960)), CLocation(1, Ticks(960)));
    AddOctave(2, CLocation(2, Ticks(480)), CLocation(2, Ticks(960)));
    AddOctave(1, CLocation(2, Ticks(1440)), CLocation(3, Ticks(0)));
    FakeOctave& other = AddOctave(0, CLocation(0, Ticks(0)), CLocation(3, Ticks(1919)));
    other.m_track = m_scene.m_tracks[1];

    struct Case {
        LONG measure, tick, shift;
    } cases[] = {
        {0, 480, 0},    // before the line
        {0, 960, -12},  // 8va from its start
        {1, 0, -12},    // reaching into the next measure
        {1, 960, -12},  // up to its end
        {1, 961, 0},    // past it
        {2, 720, -24},  // 15ma
        {2, 1440, 12},  // 8va bassa
        {3, 0, 12},     // to its end in the next measure
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(c.measure).GetOctaveShift(Ticks(c.tick)), c.shift) << c.measure << ":" << c.tick;
    EXPECT_EQ(At(0, 1).GetOctaveShift(Ticks(480)), -12) << "the other staff's own line";

    // The written E on the bottom line sounds an octave up under the 8va.
    EXPECT_EQ(At(0).GetPitchAtPosition(Ticks(480), 8, false), 64);
    EXPECT_EQ(At(0).GetPitchAtPosition(Ticks(960), 8, false), 76);
    EXPECT_EQ(At(0).GetPitchWithAccidental(Ticks(960), 8, 1), 77);
}

TEST_F(MeasureNotes, AccidentalsWrittenEarlierHoldForTheMeasure) {
    // Treble staff, no key: step 7 is F4 (65), step 0 F5, step 14 F3, step 5 A4.
    m_scene.AddChord(0, 0, 0, kVoiceSingle, {{66, 7, 1}}, 0);                // F sharp 4
    m_scene.AddChord(1, 0, 0, kVoiceSingle, {{66, 7, 1}}, 0);                // F sharp 4 ...
    m_scene.AddChord(1, 0, 480, kVoiceSingle, {{65, 7, 3}}, 0);              // ... then F natural
    m_scene.AddChord(2, 0, 0, kVoiceSingle, {{78, 0, 1}, {52, 14, 4}}, -2);  // F sharp 5 over F flat 3
    m_scene.AddChord(3, 0, 0, kVoiceSingle, {{66, 7, 1}}, 0);                // F sharp 4
    AddOctave(0, CLocation(3, Ticks(480)), CLocation(3, Ticks(720)));
    m_scene.AddChord(3, 0, 480, kVoiceSingle, {{82, 5, 1}}, 0);  // A sharp written an octave low
    Written(3).SetMidMeasureClef(Ticks(1440), kClefBass);

    struct Case {
        const char* name;
        LONG measure, tick, staffPosition;
        bool otherOctaves;
        LONG pitch;
    } cases[] = {
        {"the F sharp holds later", 0, 960, 7, false, 66},
        {"but not at its own position", 0, 0, 7, false, 65},
        {"nor on another step", 0, 960, 6, false, 67},
        {"nor an octave away", 0, 960, 0, false, 77},
        {"unless other octaves count", 0, 960, 0, true, 78},
        {"the last one wins", 1, 960, 7, false, 65},
        {"the head an octave above before the one below", 2, 960, 7, true, 66},
        {"the same step before other octaves", 2, 960, 14, true, 52},
        {"an octave below", 2, 960, 21, true, 40},
        {"two octaves away", 2, 960, 28, true, 28},
        {"three octaves are too far", 2, 960, 35, true, 17},
        {"under the same octave line", 3, 720, 5, false, 82},
        {"another octave line stops it", 3, 960, 5, false, 69},
        {"another clef stops it", 3, 1440, 7, false, 45},
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(c.measure).GetPitchAtPosition(Ticks(c.tick), c.staffPosition, c.otherOctaves), c.pitch) << c.name;
}

TEST_F(MeasureNotes, AOneLineDrumStaffHasItsDrumKey) {
    m_scene.m_tracks[0]->SetDrumSettings(nullptr, true, 1, true, 38);
    EXPECT_EQ(At(0).GetPitchAtPosition(Ticks(0), 4, false), 38);
    m_scene.m_tracks[0]->SetDrumSettings(nullptr, true, 5, true, 38);
    EXPECT_NE(At(0).GetPitchAtPosition(Ticks(0), 4, false), 38);
}

}  // namespace
}  // namespace symboltest
