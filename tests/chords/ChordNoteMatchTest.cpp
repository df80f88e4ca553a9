// Chords named from the notes held on a keyboard, and chord names voiced as
// notes for the preview staff and for auditioning.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/ManualClock.h"
#include "scrivel/chords/ChordKeyboardInput.h"
#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/chords/ChordNoteMatcher.h"
#include "scrivel/chords/ChordSuffixTables.h"
#include "scrivel/chords/ChordVoicing.h"
#include "scrivel/chords/RecordChordNoteList.h"
#include "scrivel/foundation/PitchName.h"

namespace KE::test {
namespace {

CChordNameFormat Parsed(const char* text) {
    CChordNameFormat f;
    EXPECT_TRUE(f.Parse(text)) << text;
    return f;
}

// The entry whose first spelling is the suffix.
ChordSuffixEntry Entry(const char* suffix) {
    for (const ChordSuffixEntry& e : ChordSuffixTable)
        if (e.spellings[0] && std::string(e.spellings[0]) == suffix) return e;
    ADD_FAILURE() << "no entry " << suffix;
    return ChordSuffixTable[0];
}

std::string Named(const std::vector<int>& notes) {
    CChordNameFormat f;
    if (!CChordNoteMatcher::FindBestChordMatchingNotes(notes, f)) return "(none)";
    return f.FormatName();
}

TEST(ChordNoteMatch, HeldNotesNameTheChordThatExplainsThemBest) {
    const struct {
        std::vector<int> notes;
        const char* name;
    } cases[] = {
        {{60, 64, 67}, "C"},          {{52, 55, 60}, "C/E"},  // first inversion: the bass is the lowest note
        {{55, 60, 64}, "C/G"},                                // second inversion
        {{60, 63, 67, 71}, "CmMaj7"}, {{60, 64, 67, 70}, "C7"},
        {{57, 60, 64, 67}, "Am7"},                           // the seventh chord beats C6 in root position
        {{62, 65, 69, 72}, "Dm7"},    {{61, 65, 68}, "Db"},  // roots found from notes use the plain spellings
        {{66, 70, 73}, "F#"},         {{60, 64, 67, 70, 74}, "C9"},
        {{60, 64, 67, 74}, "Cadd9"},  // a ninth without a seventh names no seventh
    };
    for (const auto& c : cases) EXPECT_EQ(Named(c.notes), c.name) << ::testing::PrintToString(c.notes);
    EXPECT_EQ(Named({60, 64}), "(none)");
    EXPECT_EQ(Named({}), "(none)");
}

TEST(ChordNoteMatch, ScoresWeighCompletenessSeventhsAndStrayNotes) {
    ChordSuffixEntry major = Entry("");
    EXPECT_EQ(CChordNoteMatcher::ScoreNoteList(major, {60, 64, 67}, 0), 14010);
    EXPECT_EQ(major.format.m_nRoot, 0);
    EXPECT_EQ(major.format.m_nBass, kChordNoBass);
    // Two rotations undo the inversion: root C, bass E.
    EXPECT_EQ(CChordNoteMatcher::ScoreNoteList(major, {52, 55, 60}, 2), 14000);
    EXPECT_EQ(major.format.m_nRoot, 0);
    EXPECT_EQ(major.format.m_nBass, 12);
    ChordSuffixEntry minorMajor = Entry("mMaj7"), minor = Entry("m");
    EXPECT_EQ(CChordNoteMatcher::ScoreNoteList(minorMajor, {60, 63, 67, 71}, 0), 16010);
    EXPECT_EQ(CChordNoteMatcher::ScoreNoteList(minor, {60, 63, 67, 71}, 0), 13760);
    // C, E, Bb: the seventh chord is not complete without its fifth, yet beats the triad.
    ChordSuffixEntry seventh = Entry("7");
    EXPECT_EQ(CChordNoteMatcher::ScoreNoteList(seventh, {60, 64, 70}, 0), 10460);
    EXPECT_EQ(CChordNoteMatcher::ScoreNoteList(major, {60, 64, 70}, 0), 9210);
    // A suspended chord's third is the root's interval: never found, never complete.
    ChordSuffixEntry sus = Entry("sus4");
    EXPECT_EQ(CChordNoteMatcher::ScoreNoteList(sus, {60, 65, 67}, 0), 10000 + 10 - 550);
    // A missing ninth rules the entry out.
    ChordSuffixEntry ninth = Entry("9");
    EXPECT_LT(CChordNoteMatcher::ScoreNoteList(ninth, {60, 64, 67, 70}, 0), 0);
}

TEST(ChordNoteMatch, IntervalsFollowQualityAndAlterations) {
    using I = CChordNoteMatcher::Intervals;
    EXPECT_EQ(CChordNoteMatcher::GetStructureIntervals(Parsed("C")), (I{0, 4, -1, 7, -1, -1, -1, -1}));
    EXPECT_EQ(CChordNoteMatcher::GetStructureIntervals(Parsed("Cdim7")), (I{0, 3, -1, 6, 9, -1, -1, -1}));
    EXPECT_EQ(CChordNoteMatcher::GetStructureIntervals(Entry("sus47").format), (I{0, 0, 5, 7, 10, -1, -1, -1}));
    EXPECT_EQ(CChordNoteMatcher::GetStructureIntervals(Parsed("C7#5b9")), (I{0, 4, -1, 8, 10, 13, -1, -1}));
    EXPECT_EQ(CChordNoteMatcher::GetStructureIntervals(Parsed("Cmaj13#11")), (I{0, 4, -1, 7, 11, -1, 18, 21}));
}

// Every chord the keyboard can name is written so that it reads back the same.
TEST(ChordNoteMatch, NamedChordsReadBackAsTheSameChord) {
    for (const ChordSuffixEntry& e : ChordSuffixTable) {
        for (int root = 0; root < 36; root += 3) {
            CChordNameFormat chord = e.format;
            chord.m_nRoot = root;
            std::vector<int> notes;
            CChordVoicing::BuildChordMidiNotes(chord, notes, false, false);
            std::sort(notes.begin(), notes.end());
            CChordNameFormat named;
            if (!CChordNoteMatcher::FindBestChordMatchingNotes(notes, named)) continue;
            CChordNameFormat back;
            ASSERT_TRUE(back.Parse(named.FormatName()));
            EXPECT_EQ(back.m_nRoot, named.m_nRoot) << named.FormatName();
            EXPECT_EQ(back.m_nBass, named.m_nBass) << named.FormatName();
            EXPECT_TRUE(back.StructureEquals(named)) << named.FormatName();
        }
    }
}

class HeldNotes : public ::testing::Test {
protected:
    CManualClock clock{10000};
    CChordKeyboardInput keys{clock};
    CChordNameFormat chord;

    void Down(int note, int velocity = 100) {
        EXPECT_FALSE(keys.OnShortMessage(0x90 | note << 8 | velocity << 16, chord));
    }
    bool Up(int note) { return keys.OnShortMessage(0x80 | note << 8 | 64 << 16, chord); }
};

TEST_F(HeldNotes, TheFirstReleaseNamesTheChordAndEmptiesTheList) {
    for (int n : {67, 60, 64, 60}) Down(n);
    const auto& list = keys.GetHeldNotes();
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetNoteNumbers(), (std::vector<int>{60, 64, 67}));
    clock.Advance(500);
    ASSERT_TRUE(Up(64));
    EXPECT_EQ(chord.FormatName(), "C");
    EXPECT_EQ(chord.m_bValid, 0);
    EXPECT_EQ(list.GetCount(), 0);
    // The other releases find the list empty.
    EXPECT_FALSE(Up(60));
    // A note-on with velocity 0 is a release; other messages are ignored.
    for (int n : {52, 55, 60}) Down(n);
    EXPECT_FALSE(keys.OnShortMessage(0xb0 | 64 << 8 | 127 << 16, chord));
    clock.Advance(300);
    ASSERT_TRUE(keys.OnShortMessage(0x90 | 55 << 8, chord));
    EXPECT_EQ(chord.FormatName(), "C/E");
}

TEST_F(HeldNotes, LateAndSoftNotesAreLeftOut) {
    // Struck 150 ms before the release: a slip, not part of the chord.
    for (int n : {60, 64, 67}) Down(n);
    clock.Advance(850);
    Down(70);
    clock.Advance(150);
    ASSERT_TRUE(Up(60));
    EXPECT_EQ(chord.FormatName(), "C");
    // Velocities 100, 100, 40 average 80: the soft note goes, two remain, nothing is named.
    Down(60);
    Down(64);
    Down(67, 40);
    clock.Advance(1000);
    const std::string before = chord.FormatName();
    EXPECT_FALSE(Up(67));
    EXPECT_EQ(chord.FormatName(), before);
    EXPECT_EQ(keys.GetHeldNotes().GetNoteNumbers(), (std::vector<int>{60, 64}));
}

TEST_F(HeldNotes, NotesLetGoBeforeTheChordDoNotCountInIt) {
    Down(62);
    Down(69);
    clock.Advance(400);
    EXPECT_FALSE(Up(62));  // two notes: nothing named, and D is no longer held
    for (int n : {60, 64, 67}) Down(n);
    clock.Advance(400);
    ASSERT_TRUE(Up(67));
    // C, E, G and the A still held; with the D let go counted it would be C69.
    EXPECT_EQ(chord.FormatName(), "C6");
}

TEST(RecordChordNoteList, TheClockWrapsWithoutDroppingOldNotes) {
    CManualClock clock(0xffffff00u);
    CRecordChordNoteList list(clock);
    for (int n : {60, 64, 67}) list.RecordMidiNoteOnOrOff(true, n, 90, clock.Now());
    clock.Advance(0x200);  // past the wrap, 512 ms later
    list.RecordMidiNoteOnOrOff(false, 60, 0, 0);
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(ChordVoicing, NamesBecomeNotesFromTheRootUp) {
    const struct {
        const char* name;
        bool removeBass, dropBass;
        std::vector<int> notes;
    } cases[] = {
        {"Cdim7", false, true, {60, 63, 66, 69}},    {"Am7", false, true, {69, 72, 76, 79}},
        {"C/E", false, true, {60, 64, 67, 40}},      {"C/E", true, true, {60, 67, 40}},
        {"Cdim", false, false, {60, 63, 66}},  // never one note twice
        {"Caug", false, false, {60, 64, 68}},        {"C5", false, false, {60, 67}},
        {"C9", false, false, {60, 64, 67, 70, 74}},  {"C7b9#11", false, false, {60, 64, 67, 70, 73, 78}},
        {"C13", false, false, {60, 64, 67, 70, 81}}, {"Gsus4", false, false, {67, 72, 74}},
        {"Bb/F", false, true, {70, 74, 77, 53}},  // the bass counts its octave from the root's
        {"C/B", false, true, {60, 64, 67, 47}},
    };
    for (const auto& c : cases) {
        std::vector<int> notes;
        CChordVoicing::BuildChordMidiNotes(Parsed(c.name), notes, c.removeBass, c.dropBass);
        EXPECT_EQ(notes, c.notes) << c.name << " remove " << c.removeBass << " drop " << c.dropBass;
    }
}

TEST(ChordVoicing, KeysKeepTheSpellingOfTheName) {
    auto names = [](const char* chord) {
        std::vector<WORD> keys;
        CChordVoicing::BuildSpelledChordNotes(Parsed(chord), keys, false, true);
        std::string out;
        for (WORD k : keys) out += std::string(GetPitchName(CChordVoicing::PitchNameCodeOfKey(k))) + " ";
        return out;
    };
    EXPECT_EQ(names("Cdim7"), "C Eb F# A ");
    EXPECT_EQ(names("Ebm7"), "Eb Gb Bb Db ");
    EXPECT_EQ(names("F#7/A#"), "F# A# C# E A# ");
    EXPECT_EQ(names("Db(b5)"), "Db F G ");
    EXPECT_EQ(names("Ab+"), "Ab C E ");
    // An unknown root gives no notes.
    CChordNameFormat odd;
    odd.m_nRoot = kChordNoPitchName;
    std::vector<WORD> keys;
    CChordVoicing::BuildSpelledChordNotes(odd, keys, false, true);
    EXPECT_TRUE(keys.empty());
}

TEST(ChordVoicing, RootAndBassAdoptTheSpellingOfAWrittenNote) {
    CChordNameFormat chord = Parsed("C#m7/G#");
    EXPECT_TRUE(CChordVoicing::AdoptSpellingFromNote(chord, 'D', 4));
    EXPECT_EQ(chord.FormatName(), "Dbm7/G#");
    EXPECT_FALSE(CChordVoicing::AdoptSpellingFromNote(chord, 'E', 4));
    EXPECT_FALSE(CChordVoicing::AdoptSpellingFromNote(chord, 'D', 4));
    EXPECT_TRUE(CChordVoicing::AdoptSpellingFromNote(chord, 'A', 4));
    EXPECT_EQ(chord.FormatName(), "Dbm7/Ab");
    // Natural (16) and any other code mean no accidental.
    chord = Parsed("B#");
    EXPECT_TRUE(CChordVoicing::AdoptSpellingFromNote(chord, 'C', 16));
    EXPECT_EQ(chord.FormatName(), "C");
}

}  // namespace
}  // namespace KE::test
