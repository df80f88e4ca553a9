// Part preparation and piano reduction on the minuet: the new part, its
// shown staves and hidden types, the one named undo step and an undo that
// gives back the song file byte for byte.
#include <cstdint>
#include <vector>

#include "app/dialogs/PartPreparation.h"
#include "app/dialogs/PianoReduction.h"
#include "app/shell/HostRequestHandler.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/TrackMeasure.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::partpreparationtest {
namespace {

class PartPreparationTest : public propdlg::PropertyDialogsTest {
protected:
    std::vector<std::uint8_t> Bytes() {
        std::vector<std::uint8_t> bytes;
        KE::CSongFile::Write(Song(), bytes);
        return bytes;
    }
    int PartCount() { return int(Song().GetPartList()->GetCount()); }
    // Tracks of the current part's shown staves, conductor left out.
    std::vector<KE::CTrack*> Shown() {
        std::vector<KE::CTrack*> shown;
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* s = Part().GetFirstStaffDescription(pos, false); s;
             s = Part().GetNextStaffDescription(pos, false))
            if (s->GetTrack() && !s->GetTrack()->IsConductor() && s->GetHiddenState() == 0)
                shown.push_back(s->GetTrack());
        return shown;
    }
};

TEST_F(PartPreparationTest, SingAlongPartShowsTheMelodyAndNamesTheOldPart) {
    KE::CStaffArrangement* old = &Part();
    old->SetName(nullptr, "", false);
    const int parts = PartCount();
    const size_t tracks = Tracks().size();
    KE::CTrack* source = Tracks().front();
    SPartPreparationChoices choices;
    choices.type = SPartPreparationChoices::kSingAlong;
    choices.melodyTrack = source;
    choices.melodyOption = 0;
    choices.chordNameOption = 2;
    choices.fontLyrics = 16;
    const std::vector<std::uint8_t> before = Bytes();
    ASSERT_TRUE(CPartPreparation::Prepare(View(), choices, 0));
    EXPECT_EQ(UndoName(), "Prepare Sing-Along Part");
    EXPECT_EQ(old->GetName(), "Before Preparing Sing-Along Part");
    EXPECT_EQ(PartCount(), parts + 1);
    EXPECT_EQ(Part().GetName(), "Sing-Along Part");
    EXPECT_NE(&Part(), old);
    // The split's melody alone is shown; the accompaniment and source are hidden.
    const std::vector<KE::CTrack*> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown.front(), source);
    EXPECT_EQ(Part().GetHiddenTypes().m_HideChordNames, 1);
    EXPECT_EQ(old->GetHiddenTypes().m_HideChordNames, 0);
    EXPECT_EQ(Part().GetHideInstrumentNames(), 1);
    EXPECT_EQ(Song().GetSongFontManager()->GetPurposeFontDescription(&Part(), 2).m_size, 160);
    EXPECT_NE(Song().GetSongFontManager()->GetPurposeFontDescription(old, 2).m_size, 160);
    Song().GetActiveUndoManager()->Undo();
    // The song's parts, staves, tracks and font table come back.
    EXPECT_EQ(PartCount(), parts);
    EXPECT_EQ(&Part(), old);
    EXPECT_EQ(Tracks().size(), tracks);
    EXPECT_TRUE(Bytes() == before);
}

TEST_F(PartPreparationTest, UnsplitMelodyStaffIsShownAsItIs) {
    KE::CTrack* melody = Tracks().back();
    SPartPreparationChoices choices;
    choices.type = SPartPreparationChoices::kFakeBook;
    choices.melodyTrack = melody;
    choices.melodyOption = 2;
    choices.chordNameOption = 1;
    const size_t tracks = Tracks().size();
    ASSERT_TRUE(CPartPreparation::Prepare(View(), choices, 2));
    EXPECT_EQ(UndoName(), "Prepare Fake Book Lead Sheet");
    EXPECT_EQ(Shown(), std::vector<KE::CTrack*>{melody});
    EXPECT_EQ(Tracks().size(), tracks);
}

TEST_F(PartPreparationTest, EasyNotesNameTheNoteHeadsAndDropTheKey) {
    KE::CTrack* melody = Tracks().front();
    const KE::CKeySigDef key = melody->GetMeasure(1, nullptr, KE::CreateMissing::No)->GetWrittenKey();
    ASSERT_NE(key.m_count, 0) << "the minuet has a key signature";
    SPartPreparationChoices choices;
    choices.type = SPartPreparationChoices::kEasyNotes;
    choices.melodyTrack = melody;
    choices.melodyOption = 2;
    choices.chordNameOption = 1;
    ASSERT_TRUE(CPartPreparation::Prepare(View(), choices, 1));
    EXPECT_EQ(UndoName(), "Prepare Easy Notes Part");
    KE::CStaffDescription* staff = Part().FindStaffDescriptionOfTrack(melody);
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(staff->GetPitchNamesInNoteheads(), 1);
    EXPECT_EQ(melody->GetMeasure(1, nullptr, KE::CreateMissing::No)->GetWrittenKey().m_count, 0);
    Song().GetActiveUndoManager()->Undo();
    EXPECT_EQ(melody->GetMeasure(1, nullptr, KE::CreateMissing::No)->GetWrittenKey(), key);
}

TEST_F(PartPreparationTest, ChordNamesAreTranscribedInsideTheStep) {
    // The run asks the host for its progress (and whether to go on).
    CHostRequestHandler host;
    host.Register();
    ASSERT_FALSE(KE::CChordSymbols::HasChordNames(*Song().GetConductor()));
    SPartPreparationChoices choices;
    choices.type = SPartPreparationChoices::kFakeBook;
    choices.melodyTrack = Tracks().front();
    choices.melodyOption = 2;
    choices.chordNameOption = 0;
    choices.analysedTracks = Tracks();
    const int steps = UndoCount();
    ASSERT_TRUE(CPartPreparation::Prepare(View(), choices, 2));
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_TRUE(KE::CChordSymbols::HasChordNames(*Song().GetConductor()));
    Song().GetActiveUndoManager()->Undo();
    EXPECT_FALSE(KE::CChordSymbols::HasChordNames(*Song().GetConductor()));
}

TEST_F(PartPreparationTest, ChordChartAsksForLineBreaksAndNeedsLyrics) {
    SPartPreparationChoices choices;
    choices.type = SPartPreparationChoices::kChordChart;
    choices.chordNameOption = 1;
    const int steps = UndoCount();
    const int parts = PartCount();
    m_prompt.Queue(EPromptAnswer::No);
    EXPECT_FALSE(CPartPreparation::PrepareChordChart(View(), choices));
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_TRUE(m_prompt.Prompts()[0].text.contains("Karaoke line breaks"));
    EXPECT_EQ(UndoCount(), steps);
    // Yes without a lyric staff: the chord names step runs, the chart does not open.
    EXPECT_TRUE(CPartPreparation::PrepareChordChart(View(), choices));
    EXPECT_EQ(m_prompt.Prompts().back().text, "Chord chart not created, because there are no lyrics.");
    EXPECT_EQ(PartCount(), parts);
}

TEST_F(PartPreparationTest, PianoReductionMakesABracedHandPartAsOneStep) {
    KE::CStaffArrangement* old = &Part();
    const std::vector<KE::CTrack*> before = Tracks();
    ASSERT_GE(before.size(), 2u);
    const int parts = PartCount();
    std::vector<int> muted;
    for (KE::CTrack* track : before) muted.push_back(track->IsMuted());
    const std::vector<std::uint8_t> bytes = Bytes();
    ASSERT_TRUE(CPianoReduction::Reduce(View(), {before[0], before[1]}));
    EXPECT_EQ(UndoName(), CPianoReduction::kEditName);
    EXPECT_EQ(Part().GetName(), CPianoReduction::kPartName);
    EXPECT_EQ(PartCount(), parts + 1);
    const std::vector<KE::CTrack*> hands = Shown();
    ASSERT_EQ(hands.size(), 2u);
    for (KE::CTrack* hand : hands) {
        EXPECT_EQ(std::find(before.begin(), before.end(), hand), before.end());
        // The old part gains the hands, hidden.
        KE::CStaffDescription* staff = old->FindStaffDescriptionOfTrack(hand);
        ASSERT_NE(staff, nullptr);
        EXPECT_EQ(staff->GetHiddenState(), 1);
    }
    // Only the hands sound in the reduction.
    for (KE::CTrack* track : before) EXPECT_TRUE(track->IsMuted()) << track->GetName();
    Song().GetActiveUndoManager()->Undo();
    EXPECT_EQ(PartCount(), parts);
    EXPECT_EQ(&Part(), old);
    EXPECT_EQ(Tracks(), before);
    // Undo leaves mute flags as last set (they are listening settings); with
    // them put back the file is the one before, byte for byte.
    for (size_t i = 0; i < before.size(); ++i) before[i]->SetMuted(nullptr, muted[i] != 0);
    EXPECT_EQ(Bytes(), bytes);
}

}  // namespace
}  // namespace CX::partpreparationtest
