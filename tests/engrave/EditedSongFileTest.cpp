// A song holding what the track edits make (notes added on tracks, grace-note
// groups, slurs, hairpins, octave lines, shapes, pedals and brackets) goes
// through the song file byte for byte; the song-file fuzz target is seeded
// from it. And the conductor's look-ups of bracket lists.
#include <cstdio>
#include <cstdlib>

#include "EngraveFixture.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/engrave/EngraveCrescendo.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveOctave.h"
#include "scrivel/engrave/EngravePedal.h"
#include "scrivel/engrave/EngraveShape.h"
#include "scrivel/engrave/EngraveSlur.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/SongFile.h"
#include "tests/SongBytes.h"

using namespace KE;
using namespace KE::test;

// Builds a song from track edits, saves it, loads the bytes and saves again, expecting the two
// byte strings to be equal. Fill makes the content through the editing calls and ExpectRoundTrip
// does the saving, the comparison and a few look-ups in the loaded song, so Fill has to run first.
// Those look-ups matter because a record missing from both saves would still compare equal. The
// bracket list test uses neither helper and works on the measures of the fixture's conductor.
class EditedSongFileTest : public EngraveFixture {
protected:
    void Fill(bool longOctave) {
        const CMeterDef four(4, 4);
        // Room for the long octave line, which ends in measure index 21, beyond the eight measures
        // the fixture makes.
        song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 24, FinalBarline::Stays);
        track->EnsureMeasureCount(nullptr, 24);
        for (auto [at, pitch] : {std::pair{LONG(0), 60}, {LONG(480), 64}, {LONG(960), 67}}) {
            SNewNote n;
            n.start = L(0, at), n.length = 480, n.pitch = pitch;
            ASSERT_TRUE(CTrackNoteEditing::AddNote(*track, n));
        }
        SNewNote grace;
        // The grace note lasts from 1380 to 1440, exactly where the main note starts, and the main
        // note runs on to 1920. Both must exist before AddGraceNoteGroup joins them by these two
        // locations.
        grace.start = L(0, 1380), grace.length = 60, grace.pitch = 72;
        ASSERT_TRUE(CTrackNoteEditing::AddNote(*track, grace));
        SNewNote main;
        main.start = L(0, 1440), main.length = 480, main.pitch = 71;
        ASSERT_TRUE(CTrackNoteEditing::AddNote(*track, main));
        ASSERT_TRUE(CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, L(0, 1380), L(0, 1440), kGraceBeforeBeat,
                                                        kGraceStemUp, 1));
        CEngraveSlur* slur = CEngraveSlur::Add(nullptr, track, 0, T(0), -40);
        slur->SetEndLocation(nullptr, L(0, 960));
        slur->SetControlPointOf(nullptr, 1, 20, -120);
        CEngraveCrescendo::Add(nullptr, track, 1, T(0), 300)->SetKind(nullptr, 1);
        CEngraveOctave* octave = CEngraveOctave::Add(nullptr, track, 2, T(0), -150);
        // Starting in measure 2, the line covers 21 - 2 = 19 measures in the long form and one in
        // the short form.
        octave->SetEndLocation(nullptr, longOctave ? L(21, 0) : L(3, 0));
        CEngraveShape::Add(nullptr, track, 3, T(480), 0)->SetKind(nullptr, 5);
        CEngravePedal::FindOrAdd(nullptr, track, 4, T(0), true);
        // The brace below joins two tracks, so the second has to be made before the bracket is
        // added.
        CTrack* second = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        second->EnsureMeasureCount(nullptr, 24);
        second->SetName(nullptr, "Organ Lower");
        track->SetName(nullptr, "Organ Upper");
        // The trailing space is part of the name and is checked again after loading.
        const std::string name = "Organ ";
        CEngraveBracketList::GetOfMeasure(nullptr, *song.GetConductor(), 0, true)
            ->AddBracket(nullptr, track, second, kEngraveBrace, &name);
    }

    void ExpectRoundTrip(const char* seedName) {
        const FileBytes first = SaveSong(song);
        // Seed files are written just when the variable names a directory, and before loading, so
        // the bytes are kept even if the load fails.
        if (const char* dir = std::getenv("KE_SONGFILE_SEED_DIR")) {
            std::FILE* f = std::fopen((std::string(dir) + "/" + seedName).c_str(), "wb");
            ASSERT_TRUE(f);
            std::fwrite(first.data(), 1, first.size(), f);
            std::fclose(f);
        }
        std::unique_ptr<CSong> loaded;
        CEngineResult result = CSong::LoadFromMemory(first.data(), first.size(), CSongLoadOptions{}, loaded);
        ASSERT_TRUE(loaded) << result.Text();
        const FileBytes second = SaveSong(*loaded);
        EXPECT_TRUE(second == first) << "sizes " << first.size() << " and " << second.size();
        POSITION pos = nullptr;
        CTrack* t = loaded->GetFirstTrack(pos, 1);
        ASSERT_TRUE(t);
        // 1400 is the start of no note; it lies inside the group's span from 1380 to 1440, so the
        // look-up goes by span.
        auto* group = CTrackGraceNotes::FindGroupAt(*t, L(0, 1400));
        ASSERT_TRUE(group);
        EXPECT_EQ(group->GetStemDirectionValue(), kGraceStemUp);
        auto* list = CEngraveBracketList::FindBefore(*loaded->GetConductor(), 0, 5);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->GetFirst()->GetFullName(), "Organ ");
    }
};

TEST_F(EditedSongFileTest, ASongOfEditsRoundTripsByteForByte) {
    Fill(false);
    ExpectRoundTrip("edited.ond");
}

TEST_F(EditedSongFileTest, WithAnOctaveLineOfNineteenMeasures) {
    Fill(true);
    ExpectRoundTrip("edited-long-span.ond");
}

TEST_F(EditedSongFileTest, BracketListsOfTheConductorsMeasures) {
    CConductor& conductor = *song.GetConductor();
    // With false the call just looks and must not make a list, which the empty search on the next
    // line confirms.
    EXPECT_FALSE(CEngraveBracketList::GetOfMeasure(nullptr, conductor, 2, false));
    EXPECT_FALSE(CEngraveBracketList::FindBefore(conductor, 0, 7));
    CEngraveBracketList* second = CEngraveBracketList::GetOfMeasure(nullptr, conductor, 2, true);
    ASSERT_TRUE(second);
    EXPECT_EQ(conductor.GetMeasureAt(2)->GetBracketList(), second);
    EXPECT_EQ(CEngraveBracketList::FindBefore(conductor, 0, 7), second);
    // The search begins at its first number: from 3 it passes over the list in measure 2. From 0
    // up to 1 it does not reach that list, but later finds the one made in measure 0.
    EXPECT_FALSE(CEngraveBracketList::FindBefore(conductor, 3, 7));
    EXPECT_FALSE(CEngraveBracketList::FindBefore(conductor, 0, 1));
    CEngraveBracketList* first = CEngraveBracketList::GetOfMeasure(nullptr, conductor, 0, true);
    EXPECT_EQ(CEngraveBracketList::FindBefore(conductor, 0, 1), first);
    EXPECT_EQ(CEngraveBracketList::FindBefore(conductor, 0, 7), second) << "the highest measure wins";
    // The fixture made eight measures, so asking for index 12 has to extend the conductor to at
    // least 13.
    EXPECT_TRUE(CEngraveBracketList::GetOfMeasure(nullptr, conductor, 12, true)) << "the measure is made";
    EXPECT_GE(conductor.GetMeasureCount(), 13);
}
