// Keyboard parts after a MIDI import: the two staves of a split track and of
// a piano written on two tracks are one braced group of the song, named once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "scrivel/engrave/DefaultBrackets.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/KeyboardBraces.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace keyboard_braces_test {

// A track of the file: its name (none when empty), channel, program (none
// when negative) and notes as (pitch, onset) quarters, chords by equal onsets.
struct STrackSpec {
    // An empty name writes no name event, so the part has to take its name from its sound.
    std::string name;
    int channel = 0;
    int program = 0;
    // The onsets are in ticks, 480 to a quarter, and may come in any order because midiFile sorts
    // the events.
    std::vector<std::pair<int, int>> notes;
};

// Builds a whole format 1 file in memory: a conductor chunk with tempo and meter, then one chunk
// for each spec. Two specs therefore give a header that counts three chunks.
Bytes midiFile(const std::vector<STrackSpec>& tracks) {
    std::vector<Bytes> chunks;
    chunks.push_back(smf::track({{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}}));
    for (const STrackSpec& t : tracks) {
        std::vector<Ev> events;
        if (!t.name.empty()) events.push_back({0, smf::meta(3, t.name)});
        if (t.program >= 0) events.push_back({0, smf::prog(t.channel, t.program)});
        for (const auto& [pitch, on] : t.notes) {
            events.push_back({std::uint32_t(on), smf::on(t.channel, pitch)});
            // The note ends 10 ticks before the next quarter, so a pitch struck again on the next
            // beat is released before it sounds anew.
            events.push_back({std::uint32_t(on + 470), smf::off(t.channel, pitch)});
        }
        // The sort has to be stable: the name and program were pushed first at tick 0 and must
        // stay ahead of the first note-on there. It is needed at all because a spec may list a
        // second hand whose onsets start again at 0.
        std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
        chunks.push_back(smf::track(events));
    }
    // The header comes after the chunks are built because it states how many there are.
    Bytes out = smf::header(1, int(chunks.size()), 480);
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// Two bars of quarters, a pitch each, cycling through the pitches.
std::vector<std::pair<int, int>> quarters(const std::vector<int>& pitches) {
    std::vector<std::pair<int, int>> out;
    // Eight quarters of 480 ticks fill 3840 ticks, two bars of 4/4. With the six pitches of
    // kTreble the last two notes are 72 and 76 again.
    for (int i = 0; i < 8; ++i) out.emplace_back(pitches[size_t(i) % pitches.size()], 480 * i);
    return out;
}

// The lowest treble pitch is 71 and the highest bass pitch 50, so the two hands never cross. The
// cases that swap these lists rely on that.
const std::vector<int> kTreble = {72, 76, 79, 77, 74, 71};
const std::vector<int> kBass = {48, 43, 45, 41, 50};

class KeyboardBraces : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }

    // Loads the built file and transcribes it as an import would. The song returned belongs to the
    // fixture and lives until the next Open or the end of the test. Tests that give each hand its
    // own track pass false for splitHands, so that the tracks of the file stay as they are.
    CSong& Open(const std::vector<STrackSpec>& tracks, bool splitHands = true) {
        m_song = smf::load(midiFile(tracks));
        EXPECT_NE(m_song, nullptr);
        CTranscriptionOptions options;
        options.ApplyRhythmStyle("Standard");
        // Undo is off during the transcription; the undo test turns it on again itself before its
        // own edit.
        m_song->SetUndoEnabled(0);
        SImportTranscriptionOptions road;
        road.splitHands = splitHands;
        EXPECT_EQ(TranscribeImportedSong(*m_song, options, road), 1);
        return *m_song;
    }
    // Each group as "kind|long name|short name|first track|last track".
    static std::vector<std::string> Groups(CSong& song) {
        std::vector<std::string> out;
        const CConductorMeasure* first = song.GetConductor()->GetMeasureAt(0);
        // A missing measure, a missing list or a list of another type all end as an empty result,
        // which the tests read as no group.
        auto* list = first ? dynamic_cast<CEngraveBracketList*>(first->GetBracketList()) : nullptr;
        for (CEngraveBracket* b : list ? list->GetBrackets() : std::vector<CEngraveBracket*>())
            out.push_back(std::to_string(b->GetKind()) + "|" + b->GetFullName() + "|" + b->GetShortName() + "|" +
                          b->GetFirstTrack()->GetName() + "|" + b->GetLastTrack()->GetName());
        return out;
    }

    std::unique_ptr<CSong> m_song;
};

// Runs both name functions over one table. The hand is found whatever its spelling, and what
// joined it to the name goes too: the dash, the brackets, the full stop in "Pno. L.H.". A name
// without a hand must come back unchanged.
TEST(KeyboardBraceNames, TheHandAtTheEndOfANameAndWhatIsLeft) {
    struct Case {
        const char* name;
        EHand hand;
        const char* left;
    };
    const Case cases[] = {
        {"Piano RH", EHand::Right, "Piano"},
        {"Piano LH", EHand::Left, "Piano"},
        {"Piano - Right Hand", EHand::Right, "Piano"},
        {"left hand", EHand::Left, ""},
        {"Klavier (R.H.)", EHand::Right, "Klavier"},
        {"Pno. L.H.", EHand::Left, "Pno"},
        {"RH", EHand::Right, ""},
        {"Organ left", EHand::Left, "Organ"},
        // A hand word inside another word is no hand.
        {"Cleft", EHand::None, "Cleft"},
        {"Birch", EHand::None, "Birch"},
        {"Piano", EHand::None, "Piano"},
        {"", EHand::None, ""},
        // A name's own parentheses stay whole.
        {"Pad 3 (polysynth)", EHand::None, "Pad 3 (polysynth)"},
        {"Pad 3 (polysynth) RH", EHand::Right, "Pad 3 (polysynth)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HandOfName(c.name), c.hand) << c.name;
        EXPECT_EQ(NameWithoutHand(c.name), c.left) << c.name;
    }
}

TEST_F(KeyboardBraces, ASplitTrackIsOneBracedPartNamedOnce) {
    // Both hands on one track: a melody over a bass two octaves down.
    STrackSpec piano{"Piano", 0, 0, quarters(kTreble)};
    // The bass has the same eight onsets as the treble, so every beat becomes a chord across both
    // hands, the first being 72 over 48.
    for (const auto& n : quarters(kBass)) piano.notes.push_back(n);
    Open({piano});
    EXPECT_EQ(Groups(*m_song), (std::vector<std::string>{"0|Piano|Piano|Piano RH|Piano LH"}));

    // Without a name the track takes its sound's, and so does the group.
    piano.name.clear();
    // This replaces the first song, so the groups read below come from the unnamed track alone.
    Open({piano});
    EXPECT_EQ(Groups(*m_song),
              (std::vector<std::string>{"0|Acoustic Grand Piano|Pno|Acoustic Grand Piano RH|Acoustic Grand Piano LH"}));
}

// Each case pairs tracks with the groups expected. Named hands are braced even where the left runs
// up to 93 over a right hand that stops at 81, but not when the whole left hand lies above the
// right. Tracks not named as hands need one piano sound and a low part under a high one.
TEST_F(KeyboardBraces, TwoTracksOfOnePianoAreBracedOthersAreNot) {
    struct Case {
        const char* what;
        std::vector<STrackSpec> tracks;
        // Written as Groups returns it; an empty list means that no brace may be made.
        std::vector<std::string> groups;
    };
    const Case cases[] = {
        {"named hands",
         {{"Piano RH", 0, 0, quarters(kTreble)}, {"Piano LH", 1, 0, quarters(kBass)}},
         {"0|Piano|Piano|Piano RH|Piano LH"}},
        {"named hands, the left one running up above the right one's chord",
         {{"Piano RH", 0, 0, quarters({69, 74, 81})}, {"Piano LH", 1, 0, quarters({38, 78, 86, 90, 93})}},
         {"0|Piano|Piano|Piano RH|Piano LH"}},
        {"hands without an instrument",
         {{"Right Hand", 0, 0, quarters(kTreble)}, {"Left Hand", 1, 0, quarters(kBass)}},
         {"0|Piano|Pno|Right Hand|Left Hand"}},
        {"a harpsichord's hands",
         {{"Right Hand", 0, 6, quarters(kTreble)}, {"Left Hand", 1, 6, quarters(kBass)}},
         {"0|Harpsichord|Hpchrd|Right Hand|Left Hand"}},
        {"piano tracks of one sound",
         {{"Chord-Piano", 0, 0, quarters(kTreble)}, {"Bass-Piano", 1, 0, quarters(kBass)}},
         {"0|Piano|Pno|Chord-Piano|Bass-Piano"}},
        {"unnamed, with a piano program",
         {{"", 0, 1, quarters(kTreble)}, {"", 1, 1, quarters(kBass)}},
         {"0|Bright Acoustic Piano|Pno|Bright Acoustic Piano|Bright Acoustic Piano"}},
        {"named for other instruments", {{"Violin", 0, 0, quarters(kTreble)}, {"Cello", 1, 0, quarters(kBass)}}, {}},
        {"two pianos both high", {{"Piano 1", 0, 0, quarters(kTreble)}, {"Piano 2", 1, 0, quarters({67, 71, 74})}}, {}},
        {"the left hand above the right",
         {{"Piano LH", 0, 0, quarters(kTreble)}, {"Piano RH", 1, 0, quarters(kBass)}},
         {}},
        {"two piano sounds", {{"", 0, 0, quarters(kTreble)}, {"", 1, 4, quarters(kBass)}}, {}},
        {"a piano over strings", {{"", 0, 0, quarters(kTreble)}, {"", 1, 48, quarters(kBass)}}, {}},
        {"a drum track below", {{"Piano", 0, 0, quarters(kTreble)}, {"Piano", 9, 0, quarters({36, 38, 42})}}, {}},
    };
    for (const Case& c : cases) {
        // Splitting is off, so a brace can only come from the two tracks of the file and not from
        // one track cut in two.
        Open(c.tracks, false);
        EXPECT_EQ(Groups(*m_song), c.groups) << c.what;
    }
}

TEST_F(KeyboardBraces, AGroupAlreadyThereIsKept) {
    // An organ's hands get the brace of alike organ tracks when read; the
    // hands add none of their own.
    Open({{"Organ RH", 0, 19, quarters(kTreble)}, {"Organ LH", 1, 19, quarters(kBass)}}, false);
    // The long name keeps its trailing space and the short name is empty, whereas NameWithoutHand
    // would give "Organ". The text therefore shows which brace is there, and the single entry
    // shows that no second one was added.
    EXPECT_EQ(Groups(*m_song), (std::vector<std::string>{"0|Organ ||Organ RH|Organ LH"}));
}

TEST_F(KeyboardBraces, TheBraceIsUndoneAndSavedWithTheSong) {
    CSong& song = Open({{"Piano RH", 0, 0, quarters(kTreble)}, {"Piano LH", 1, 0, quarters(kBass)}}, false);
    ASSERT_EQ(Groups(song).size(), 1u);
    std::vector<std::uint8_t> bytes;
    song.SaveToMemory(bytes);
    std::unique_ptr<CSong> loaded;
    CEngineResult result = CSong::LoadFromMemory(bytes.data(), bytes.size(), CSongLoadOptions{}, loaded);
    // Stops the test here on a failed load, since the next line dereferences the loaded song.
    ASSERT_TRUE(loaded) << result.Text();
    EXPECT_EQ(Groups(*loaded), Groups(song));

    // Made in the caller's edit, the brace goes with its undo.
    RemoveEngraveBracketOfTrack(nullptr, *song.GetConductor(), smf::tracksOf(song)[0]);
    ASSERT_TRUE(Groups(song).empty());
    // Turned on only now, so that the brace made in the transaction is what Undo takes back.
    song.SetUndoEnabled(1);
    song.BeginTransaction("Import", 0);
    AddKeyboardBraces(song, song.GetUndoManager(), {});
    song.EndTransaction(0, false);
    EXPECT_EQ(Groups(song).size(), 1u);
    // One Undo must remove the brace and one Redo must bring it back, which holds only if
    // AddKeyboardBraces records its change with the undo manager it is given.
    ASSERT_TRUE(song.GetUndoManager()->Undo());
    EXPECT_TRUE(Groups(song).empty());
    ASSERT_TRUE(song.GetUndoManager()->Redo());
    EXPECT_EQ(Groups(song).size(), 1u);
}

}  // namespace keyboard_braces_test
