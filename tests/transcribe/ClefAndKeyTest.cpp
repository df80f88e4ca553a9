#include <gtest/gtest.h>

#include "TranscribeTestSupport.h"
#include "scrivel/transcribe/ClefChooser.h"
#include "scrivel/transcribe/KeySignaturePlan.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using tx::Note;

namespace {

// One whole note per measure of each pitch list (a chord when several).
CTrack* wholeNotes(tx::SongBuilder& b, const std::vector<std::vector<int>>& measures) {
    std::vector<Note> notes;
    for (size_t i = 0; i < measures.size(); ++i)
        for (int pitch : measures[i]) notes.push_back({pitch, int(i) * 1920, int(i) * 1920 + 1900});
    b.Measures(int(measures.size()));
    return b.Track(notes);
}

std::vector<int> clefs(const CWrittenTrack& w) {
    std::vector<int> out;
    for (int i = 0; i < w.GetMeasureCount(); ++i) out.push_back(w.GetMeasure(i)->clef);
    return out;
}

std::string keyText(const SWrittenKey& k) {
    // clang-format off
    return std::to_string(k.key.m_count) + (k.key.m_count == 0 ? "" : k.key.m_kind == kKeySharps ? "#" : "b") +
           // clang-format on
           (k.keyChange ? "!" : "");
}

}  // namespace

TEST(Clefs, MeasuresTakeTrebleOrBassInStretches) {
    const int T = kClefTreble, B = kClefBass;
    struct Case {
        const char* what;
        std::vector<std::vector<int>> measures;
        std::vector<int> clefs;
    };
    const Case cases[] = {
        {"low notes turn their measure and the undecided ones before it to bass",
         {{60}, {62}, {50}, {60}, {72, 80}},
         {B, B, B, T, T}},
        {"the next decision needs its own extremes", {{40}, {60}, {72}}, {B, T, T}},
        {"after a bass decision the balance starts at -5", {{40}, {60}, {62}}, {B, B, B}},
        {"between 54 and 68, at or above middle C on balance", {{60, 64}, {62}, {58}}, {T, T, T}},
        {"between 54 and 68, below middle C on balance", {{55, 57}, {59}, {62}}, {B, B, B}},
        {"equal reach both ways decides nothing", {{48, 72}, {59}}, {B, B}},
    };
    CTranscriptionOptions options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tx::SongBuilder b;
        auto w = TranscribeTrackToWritten(*wholeNotes(b, c.measures), options);
        EXPECT_EQ(clefs(*w), c.clefs);
    }
}

// Where the extremes decide a stretch whose notes mostly lie far off that
// clef's staff (more than an octave from its middle line), the measures take
// the clef their own notes read on.
TEST(Clefs, AStretchFarOffItsStaffTakesTheClefItsNotesReadOn) {
    const int T = kClefTreble, B = kClefBass;
    struct Case {
        const char* what;
        std::vector<std::vector<int>> measures;
        std::vector<int> clefs;
    };
    const Case cases[] = {
        {"a melody around E4 is not written in bass for a later low note", {{64}, {65}, {64}, {40}}, {T, T, T, B}},
        {"a measure that fits the new clef keeps it", {{64}, {61, 64, 67}, {60}, {40}}, {T, T, T, B}},
        {"notes just under the treble staff are not written in treble for a later high note",
         {{56}, {57}, {55}, {76}},
         {B, B, B, T}},
        {"notes far above the treble staff keep the treble clef: octave lines bring their passages down",
         {{86}, {88}, {84}, {79}, {72}},
         {T, T, T, T, T}},
        {"an empty measure inside a mended stretch goes with it", {{64}, {}, {65}, {40}}, {T, T, T, B}},
    };
    CTranscriptionOptions options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tx::SongBuilder b;
        auto w = TranscribeTrackToWritten(*wholeNotes(b, c.measures), options);
        EXPECT_EQ(clefs(*w), c.clefs);
    }
}

// A clef changes inside a measure, before the first of the notes it is for,
// where it spares more ledger lines than the change (and the change back)
// costs, and never for one or two notes; an excursion that starts the
// measure is left to the measure's clef.
TEST(Clefs, AClefChangesInsideAMeasureOnlyWhereItSparesLedgerLines) {
    struct Case {
        const char* what;
        std::vector<Note> notes;  // in measure 1; measure 0 holds a low whole note (bass)
        std::vector<std::pair<int, int>> changes;
    };
    const int T = kClefTreble, B = kClefBass;
    const Case cases[] = {
        {"three notes far above the bass staff to the end",
         {{48, 0, 470}, {50, 480, 950}, {64, 960, 1190}, {67, 1200, 1430}, {72, 1440, 1900}},
         {{960, T}}},
        {"two notes above the bass staff are read on ledger lines",
         {{48, 0, 470}, {50, 480, 950}, {64, 960, 1430}, {72, 1440, 1900}},
         {}},
        {"four notes high up and three back down: the clef there and back",
         {{48, 0, 230},
          {67, 240, 470},
          {71, 480, 710},
          {72, 720, 950},
          {74, 960, 1190},
          {43, 1200, 1430},
          {45, 1440, 1670},
          {47, 1680, 1900}},
         {{240, T}, {1200, B}}},
        {"four eighths a ledger line or two up: the change and the way back cost more than they spare",
         {{43, 0, 470}, {65, 480, 710}, {64, 720, 950}, {62, 960, 1190}, {60, 1200, 1430}, {55, 1440, 1900}},
         {}},
        {"one beat up and back down for the rest",
         {{48, 0, 470}, {50, 480, 950}, {67, 960, 1430}, {43, 1440, 1660}, {45, 1680, 1900}},
         {}},
        {"an eighth up is read on ledger lines", {{48, 0, 470}, {50, 480, 950}, {67, 960, 1190}, {43, 1200, 1900}}, {}},
        {"an eighth four ledger lines up is no clef's worth either",
         {{48, 0, 470}, {50, 480, 950}, {71, 960, 1190}, {43, 1200, 1900}},
         {}},
        {"a brief dip is left on ledger lines where the notes after it read on neither clef",
         {{48, 0, 470}, {50, 480, 950}, {71, 960, 1190}, {43, 1200, 1900}, {67, 1200, 1900}},
         {}},
        {"a chord reaching into the staff keeps the clef", {{48, 0, 950}, {52, 960, 1900}, {67, 960, 1900}}, {}},
        {"a beat up at the start of the measure is left to the measure's clef", {{64, 0, 470}, {48, 480, 1900}}, {}},
        {"a chord four and five ledger lines up between low basses: treble for it and back",
         {{37, 0, 230},
          {44, 0, 230},
          {71, 240, 710},
          {73, 240, 710},
          {42, 720, 950},
          {49, 720, 950},
          {37, 960, 1190},
          {44, 960, 1190},
          {71, 1200, 1670},
          {73, 1200, 1670},
          {42, 1680, 1900},
          {49, 1680, 1900}},
         {{240, T}, {720, B}, {1200, T}, {1680, B}}},
    };
    CTranscriptionOptions options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tx::SongBuilder b;
        std::vector<Note> notes = {{36, 0, 1900}};
        for (Note n : c.notes) notes.push_back({n.pitch, n.tick + 1920, n.release + 1920});
        b.Measures(2);
        auto w = TranscribeTrackToWritten(*b.Track(notes), options);
        ASSERT_EQ(w->GetMeasure(1)->clef, B);
        std::vector<std::pair<int, int>> got;
        for (const auto& change : w->GetMeasure(1)->clefChanges) got.emplace_back(change.tick, change.clef);
        EXPECT_EQ(got, c.changes);
        EXPECT_TRUE(w->GetMeasure(0)->clefChanges.empty());
    }
}

// A hand's clef follows where its notes lie over the whole passage: a
// melody around E4 to G4 over an inner part around A3 reads in treble even
// where the inner part dips under F sharp 3, which once turned every measure
// before the dip to bass.
TEST(Clefs, AMelodyAroundMiddleCIsWrittenInTrebleOverTheWholePassage) {
    std::vector<Note> notes;
    const int melody[] = {64, 65, 67, 65, 64, 62, 60, 62, 64, 67, 65, 64};
    for (int bar = 0; bar < 12; ++bar) {
        const int at = bar * 1920, top = melody[bar];
        for (int q = 0; q < 4; ++q) notes.push_back({q % 2 ? top - 2 : top, at + q * 480, at + q * 480 + 470});
        notes.push_back({bar % 4 == 3 ? 53 : 57, at, at + 950});
        notes.push_back({60, at + 960, at + 1910});
    }
    tx::SongBuilder b;
    b.Measures(12);
    CTranscriptionOptions options;
    options.splitVoices = 1;
    auto w = TranscribeTrackToWritten(*b.Track(notes), options);
    EXPECT_EQ(clefs(*w), std::vector<int>(12, kClefTreble));
    for (int i = 0; i < w->GetMeasureCount(); ++i) EXPECT_TRUE(w->GetMeasure(i)->clefChanges.empty()) << i;
}

// A bass held under a run that climbed into the treble clef is written again
// at the next barline, and read there: that measure goes back to bass.
TEST(Clefs, ANoteHeldIntoAMeasureIsReadUnderItsClef) {
    std::vector<Note> notes = {{38, 0, 3830}};
    const int run[] = {62, 67, 72, 76, 79, 84, 88, 91};
    for (int i = 0; i < 8; ++i) notes.push_back({run[i], 960 + 120 * i, 960 + 120 * i + 110});
    tx::SongBuilder b;
    b.Measures(2);
    CTranscriptionOptions options;
    options.splitVoices = 1;
    auto w = TranscribeTrackToWritten(*b.Track(notes), options);
    ASSERT_EQ(w->GetMeasureCount(), 2);
    EXPECT_FALSE(w->GetMeasure(0)->clefChanges.empty()) << "the run reads in treble";
    EXPECT_EQ(w->GetMeasure(1)->clef, kClefBass) << "D2 held on, written again in measure 2";
}

TEST(Clefs, FixedAndPercussionSettings) {
    tx::SongBuilder b;
    CTrack* t = wholeNotes(b, {{40}, {80}});
    CTranscriptionOptions options;
    auto w = TranscribeTrackToWritten(*t, options);
    ChooseClefs(*w, SClefSettings{false, 867});
    EXPECT_EQ(clefs(*w), (std::vector<int>{867, 867}));
    ChooseClefs(*w, SClefSettings{true, 1});
    EXPECT_EQ(clefs(*w), (std::vector<int>{kClefPercussion, kClefPercussion}));
}

TEST(Keys, DetectedFromTheWrittenNotes) {
    struct Case {
        std::vector<int> pitches;
        int count;
        int kind;
    };
    const Case cases[] = {
        {{60, 64, 67}, 0, kKeyNoAccidentals},          // F and G score the same: the lower tonic wins
        {{67, 71, 62, 66, 60}, 1, kKeySharps},         // G major
        {{67, 71, 62, 66}, 2, kKeySharps},             // D major
        {{}, 0, kKeyNoAccidentals},                    // nothing to go by
        {{61, 63, 65, 66, 68, 70, 72}, 5, kKeyFlats},  // C sharp is written with five flats
    };
    CTranscriptionOptions options;
    for (const Case& c : cases) {
        tx::SongBuilder b;
        std::vector<std::vector<int>> measures;
        for (int p : c.pitches) measures.push_back({p});
        if (measures.empty()) measures.push_back({});
        auto w = TranscribeTrackToWritten(*wholeNotes(b, measures), options);
        const CKeySigDef key = DetectKeySignature({w.get()});
        EXPECT_EQ(key.m_count, c.count) << testing::PrintToString(c.pitches);
        if (c.count) {
            EXPECT_EQ(key.m_kind, c.kind);
        }
    }
}

TEST(Keys, KeyEventsAreKeptAndTakeOverFromTheirMeasure) {
    CTranscriptionOptions options;
    auto planOf = [&](tx::SongBuilder& b, CWrittenTrack& w, int keyCount = -1) {
        return PlanSongKeySignatures(*b.conductor(), CMeasureGrid(b.conductor()), {&w}, keyCount, kKeySharps, false,
                                     false);
    };
    auto keys = [](const CKeySignaturePlan& plan, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(keyText(plan.GetKey(i)));
        return out;
    };
    {  // Two sharps from the file are kept.
        tx::SongBuilder b;
        CTrack* t = wholeNotes(b, {{60}, {64}, {67}});
        b.Key(0, 2, kKeySharps);
        auto w = TranscribeTrackToWritten(*t, options);
        const CKeySignaturePlan plan = planOf(b, *w);
        EXPECT_EQ(keys(plan, 3), (std::vector<std::string>{"2#!", "2#!", "2#!"}));
        EXPECT_EQ(plan.consumedEvents.size(), 1u);
    }
    {  // A second event takes over from its own measure (the fifth).
        tx::SongBuilder b;
        CTrack* t = wholeNotes(b, {{60}, {64}, {67}, {60}, {64}, {67}});
        b.Key(0, 1, kKeyFlats).Key(4 * 1920, 3, kKeySharps);
        auto w = TranscribeTrackToWritten(*t, options);
        const CKeySignaturePlan plan = planOf(b, *w);
        EXPECT_EQ(keys(plan, 6), (std::vector<std::string>{"1b!", "1b!", "1b!", "1b!", "3#!", "3#!"}));
        EXPECT_EQ(plan.consumedEvents.size(), 2u);
        plan.ApplyTo(*w);
        EXPECT_EQ(w->GetMeasure(4)->key.key.m_count, 3);
    }
    {  // A lone C major event gives way to detection.
        tx::SongBuilder b;
        CTrack* t = wholeNotes(b, {{67}, {71}, {62}, {66}});
        b.Key(0, 0, kKeyFlats);
        auto w = TranscribeTrackToWritten(*t, options);
        const CKeySignaturePlan plan = planOf(b, *w);
        EXPECT_EQ(keyText(plan.GetKey(0)), "2#");
        EXPECT_EQ(plan.consumedEvents.size(), 1u);
    }
    {  // Two events without accidentals are kept.
        tx::SongBuilder b;
        CTrack* t = wholeNotes(b, {{67}, {71}, {62}, {66}});
        b.Key(0, 0, kKeyFlats).Key(1920 * 2, 0, kKeySharps);
        auto w = TranscribeTrackToWritten(*t, options);
        EXPECT_EQ(keys(planOf(b, *w), 4), (std::vector<std::string>{"0!", "0!", "0!", "0!"}));
    }
    {  // No key events: detected; or the caller's key.
        tx::SongBuilder b;
        CTrack* t = wholeNotes(b, {{67}, {71}, {62}, {66}});
        auto w = TranscribeTrackToWritten(*t, options);
        EXPECT_EQ(keyText(planOf(b, *w).GetKey(3)), "2#");
        EXPECT_EQ(keyText(planOf(b, *w, 4).GetKey(3)), "4#");
    }
}
