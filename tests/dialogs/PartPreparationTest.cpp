// Part preparation and piano reduction on the minuet: the new part, its
// shown staves and hidden types, the one named undo step and an undo that
// gives back the song file byte for byte.
#include <cstdint>
#include <vector>

#include <QApplication>
#include <QPointer>

#include "app/dialogs/ChordChartView.h"
#include "app/dialogs/PartPreparation.h"
#include "app/dialogs/PianoReduction.h"
#include "app/shell/HostRequestHandler.h"
#include "scrivel/chords/ChordChartBuilder.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/PlayOrderList.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackPosition.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::partpreparationtest {
namespace {

class PartPreparationTest : public propdlg::PropertyDialogsTest {
protected:
    // A chart opens as a window of its own here; without the event loop that
    // frees closed windows it would outlive the test.
    void TearDown() override {
        std::vector<QPointer<CChordChartView>> charts;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* chart = dynamic_cast<CChordChartView*>(w)) charts.emplace_back(chart);
        for (const QPointer<CChordChartView>& chart : charts) delete chart.data();
        propdlg::PropertyDialogsTest::TearDown();
    }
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
    // Each lyric of the track in order, its verses joined by "|", and
    // whether a note starts where it stands.
    struct SLyric {
        std::string text;
        bool onNote = false;
    };
    static std::vector<SLyric> Lyrics(KE::CTrack* track) {
        std::vector<SLyric> out;
        KE::CTrackSliceIterator it;
        it.Init(track, 1);
        while (KE::CTrackMeasureSlice* slice = it.Next()) {
            const KE::CEngraveLyric* lyric = KE::FindOrAddEngraveLyric(slice, nullptr, 0);
            if (!lyric) continue;
            SLyric one;
            for (int v = 0; v < lyric->CountVerses(); ++v) one.text += (v ? "|" : "") + lyric->GetLine(v);
            one.onNote = slice->GetFirstNote() != nullptr;
            out.push_back(one);
        }
        return out;
    }
    static std::vector<std::string> Texts(const std::vector<SLyric>& lyrics) {
        std::vector<std::string> texts;
        for (const SLyric& l : lyrics) texts.push_back(l.text);
        return texts;
    }
    SPartPreparationChoices SingAlong() {
        SPartPreparationChoices choices;
        choices.type = SPartPreparationChoices::kSingAlong;
        choices.includeLyrics = true;
        choices.lyricTrack = Song().GetTrackList()->FindLyricTrack();
        choices.melodyTrack = Part().FindMelodyTrack(choices.lyricTrack);
        choices.melodyOption = 0;
        choices.chordNameOption = 2;
        choices.fontLyrics = 14;
        return choices;
    }
};

// A song whose words stand on a track of their own, without notes.
class KaraokePartTest : public PartPreparationTest {
protected:
    void SetUp() override {
        m_loaded = test::OpenView(QStringLiteral(KE_TEST_DATA_DIR "/karaoke.kar"), QSize(900, 700), false);
        ASSERT_TRUE(m_loaded);
        m_loaded->WaitForLayout();
        m_loaded->view->JoinEditCycle();
    }
};

TEST_F(PartPreparationTest, SingAlongAndFakeBookShowEachLyricOnceWhenTheMelodyHoldsThem) {
    for (int type : {SPartPreparationChoices::kSingAlong, SPartPreparationChoices::kFakeBook}) {
        SPartPreparationChoices choices = SingAlong();
        choices.type = type;
        ASSERT_NE(choices.lyricTrack, nullptr);
        ASSERT_EQ(choices.melodyTrack, choices.lyricTrack) << "the minuet's melody carries its words";
        const std::vector<SLyric> words = Lyrics(choices.lyricTrack);
        ASSERT_GT(words.size(), 5u);
        ASSERT_TRUE(CPartPreparation::Prepare(View(), choices, type));
        const std::vector<KE::CTrack*> shown = Shown();
        ASSERT_EQ(shown.size(), 1u);
        // One verse, the same words, each under its note.
        const std::vector<SLyric> lyrics = Lyrics(shown.front());
        EXPECT_EQ(Texts(lyrics), Texts(words)) << type;
        for (const SLyric& l : lyrics) EXPECT_TRUE(l.onNote) << l.text;
        EXPECT_EQ(Part().GetHiddenTypes().m_HideLyrics, 0);
        // Large print: the lyrics' font of the part.
        EXPECT_EQ(Song().GetSongFontManager()->GetPurposeFontDescription(&Part(), 2).m_size, 140);
        Song().GetActiveUndoManager()->Undo();
    }
}

TEST_F(KaraokePartTest, SingAlongTakesTheWordsOfANoteLessTrackOntoTheMelodyNotes) {
    SPartPreparationChoices choices = SingAlong();
    ASSERT_NE(choices.lyricTrack, nullptr);
    ASSERT_NE(choices.melodyTrack, nullptr);
    ASSERT_NE(choices.melodyTrack, choices.lyricTrack);
    const std::vector<SLyric> words = Lyrics(choices.lyricTrack);
    ASSERT_EQ(words.size(), 7u);
    ASSERT_TRUE(CPartPreparation::Prepare(View(), choices, SPartPreparationChoices::kSingAlong));
    const std::vector<KE::CTrack*> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown.front(), choices.lyricTrack);
    const std::vector<SLyric> lyrics = Lyrics(shown.front());
    EXPECT_EQ(Texts(lyrics), Texts(words));
    for (const SLyric& l : lyrics) EXPECT_TRUE(l.onNote) << l.text;
    // The words' own staff is hidden; its lyrics stay for the original part.
    EXPECT_EQ(Lyrics(choices.lyricTrack).size(), words.size());
}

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
    const bool controls = View().TrackControls().IsShown();
    View().TrackControls().SetShown(true);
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
    EXPECT_FALSE(View().TrackControls().IsShown());
    View().TrackControls().SetShown(controls);  // the setting is program-wide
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

TEST_F(PartPreparationTest, EasyNotesPartNamesItsHeadsHidesItsLyricsAndNarrowsItsSpacing) {
    // The Easy Notes command's wizard defaults: no lyrics, 18-point notes.
    SPartPreparationChoices choices = SingAlong();
    choices.type = SPartPreparationChoices::kEasyNotes;
    choices.includeLyrics = false;
    choices.chordNameOption = 1;
    choices.fontNotes = 18;
    KE::CStaffArrangement* old = &Part();
    const int fullScoreStaff = CQVView::ScoreFontSize(View().GetScore());
    const double fullScoreScale = View().DevicePerLogical();
    const LONG fullScoreNotes = Song().GetFontManager()->GetScoreFontSize(old);
    ASSERT_TRUE(CPartPreparation::Prepare(View(), choices, SPartPreparationChoices::kEasyNotes));
    // 18-point notes draw the staff 18 points against the full score's notes size.
    EXPECT_EQ(Song().GetFontManager()->GetScoreFontSize(&Part()), 180);
    EXPECT_EQ(CQVView::ScoreFontSize(View().GetScore()), fullScoreStaff * 180 / fullScoreNotes);
    // On the screen a staff space is a whole number of pixels.
    const double larger = 180.0 / double(fullScoreNotes);
    EXPECT_NEAR(View().DevicePerLogical() / fullScoreScale, larger, larger * 0.15);
    const std::vector<KE::CTrack*> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    KE::CTrack* melody = shown.front();
    EXPECT_TRUE(melody->HasLyrics());
    EXPECT_EQ(Part().GetHiddenTypes().m_HideLyrics, 1);
    EXPECT_EQ(Part().GetHorizontalSpacing(), 60);
    EXPECT_EQ(old->GetHorizontalSpacing(), 100);
    // Every note of the melody gets a lettered head: open for long values, filled otherwise.
    Song().MarkAllMeasuresDirty(true);
    KE::CMeasureEngravingPass pass;
    pass.EngraveMeasureRange(Song(), nullptr, 0, -1, nullptr);
    int heads = 0;
    for (int m = 0; m < melody->GetMeasureCount(); ++m) {
        const KE::SEngravedMeasure* engraved = pass.FindMeasure(melody, m);
        ASSERT_NE(engraved, nullptr) << m;
        for (const KE::SWrittenChord& c : engraved->written.chords) {
            if (c.rest) continue;
            EXPECT_EQ(c.noteHeadKind, c.flagCount < 0 ? 229 : 230) << m;
            ++heads;
        }
    }
    EXPECT_GT(heads, 10);
    // The part it came from keeps plain heads.
    Song().SetCurrentStaffArrangement(nullptr, old);
    KE::CMeasureEngravingPass plain;
    plain.EngraveMeasureRange(Song(), nullptr, 0, -1, nullptr);
    const KE::SEngravedMeasure* first = plain.FindMeasure(choices.melodyTrack, 0);
    ASSERT_NE(first, nullptr);
    for (const KE::SWrittenChord& c : first->written.chords) {
        if (!c.rest) {
            EXPECT_LT(c.noteHeadKind, 229);
        }
    }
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

TEST_F(PartPreparationTest, ChordChartAsksForLineBreaksOnlyWhenThereAreLyrics) {
    SPartPreparationChoices choices;
    choices.type = SPartPreparationChoices::kChordChart;
    choices.chordNameOption = 1;
    choices.lyricTrack = Song().GetTrackList()->FindLyricTrack();
    ASSERT_NE(choices.lyricTrack, nullptr);
    const int steps = UndoCount();
    const int parts = PartCount();
    m_prompt.Queue(EPromptAnswer::No);
    EXPECT_FALSE(CPartPreparation::PrepareChordChart(View(), choices));
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    const QString question = m_prompt.Prompts()[0].text;
    EXPECT_TRUE(question.contains("Karaoke line breaks")) << question.toStdString();
    EXPECT_FALSE(question.contains("adding adding") || question.contains("after after")) << question.toStdString();
    EXPECT_EQ(UndoCount(), steps);
    // Neither lyrics nor chord names: nothing to chart, and no question about line breaks.
    choices.lyricTrack = nullptr;
    EXPECT_TRUE(CPartPreparation::PrepareChordChart(View(), choices));
    ASSERT_EQ(m_prompt.Prompts().size(), 2u);
    EXPECT_EQ(m_prompt.Prompts().back().text, "Chord chart not created, because there are no lyrics.");
    EXPECT_EQ(PartCount(), parts);
}

// A chord chart of a song with several verses: the lyric staff's verse count
// and the song's repeats decide whether it asks before going on.
class ChordChartVersesTest : public PartPreparationTest {
protected:
    void SetUp() override {
        PartPreparationTest::SetUp();
        host.Register();
        lyrics = Song().GetTrackList()->FindLyricTrack();
        ASSERT_NE(lyrics, nullptr);
        choices.type = SPartPreparationChoices::kChordChart;
        choices.chordNameOption = 0;
        choices.analysedTracks = Tracks();
        choices.lyricTrack = lyrics;
    }
    // The first lyric gets verses up to `count`.
    void SetVerses(int count) {
        KE::CTrackSliceIterator it;
        it.Init(lyrics, 1);
        while (KE::CTrackMeasureSlice* slice = it.Next())
            if (KE::CEngraveLyric* lyric = KE::FindOrAddEngraveLyric(slice, nullptr, 0)) {
                for (int v = lyric->CountVerses(); v < count; ++v) lyric->SetLine(nullptr, v, "la");
                return;
            }
        FAIL() << "no lyric";
    }
    int Segments() {
        KE::CPlayOrderList order;
        Song().GetConductor()->BuildPlayOrder(nullptr, order, false, KE::kActiveChain);
        return order.GetCount();
    }
    bool Chords() { return KE::CChordSymbols::HasChordNames(*Song().GetConductor()); }
    static inline const QString kRepeatsQuestion = QStringLiteral(
        "This song has more than one verse, but is missing repeats.\nIt is recommended that you add repeats before "
        "continuing.\n(You can select barlines and then add repeat marks.)\n\nDo you wish to continue?");
    // The questions asked, the line-break one left out.
    std::vector<QString> RepeatQuestions() {
        std::vector<QString> asked;
        for (const CScriptedPrompt::Shown& p : m_prompt.Prompts())
            if (!p.text.contains("Karaoke line breaks")) asked.push_back(p.text);
        return asked;
    }
    CHostRequestHandler host;
    KE::CTrack* lyrics = nullptr;
    SPartPreparationChoices choices;
};

TEST_F(ChordChartVersesTest, ThreeVersesWithoutRepeatsAskAndNoRollsBack) {
    SetVerses(3);
    ASSERT_LT(Segments(), 2) << "the minuet plays straight through";
    ASSERT_FALSE(Chords());
    const int steps = UndoCount();
    // Yes to the line breaks, then the repeats question's default.
    m_prompt.Queue(EPromptAnswer::Yes);
    EXPECT_FALSE(CPartPreparation::PrepareChordChart(View(), choices));
    ASSERT_EQ(RepeatQuestions(), std::vector<QString>{kRepeatsQuestion});
    EXPECT_EQ(m_prompt.Prompts().back().buttons, EPromptButtons::YesNoDefaultNo);
    EXPECT_FALSE(Chords());
    EXPECT_EQ(UndoCount(), steps);
    // Yes goes on to the chord names.
    m_prompt.Queue(EPromptAnswer::Yes);
    m_prompt.Queue(EPromptAnswer::Yes);
    EXPECT_TRUE(CPartPreparation::PrepareChordChart(View(), choices));
    EXPECT_EQ(RepeatQuestions().size(), 2u);
    EXPECT_TRUE(Chords());
    EXPECT_EQ(UndoCount(), steps + 1);
}

TEST_F(ChordChartVersesTest, TwoVersesWithoutRepeatsGoOnWithoutAsking) {
    SetVerses(2);
    ASSERT_LT(Segments(), 2);
    m_prompt.Queue(EPromptAnswer::Yes);
    EXPECT_TRUE(CPartPreparation::PrepareChordChart(View(), choices));
    EXPECT_TRUE(RepeatQuestions().empty());
    EXPECT_TRUE(Chords());
}

TEST_F(ChordChartVersesTest, RepeatsSkipTheQuestionAndHandEditedInstructionsFollowTheMarksAgain) {
    SetVerses(3);
    KE::CConductor* conductor = Song().GetConductor();
    conductor->SetRepeatStartAt(1, true, true);
    conductor->SetRepeatEndAt(2, true, true);
    ASSERT_GE(Segments(), 2);
    conductor->ClearInstructionChains(nullptr, KE::kActiveChain);
    KE::CBranchInstruction* jump = conductor->AddBranchInstruction(nullptr, KE::kActiveChain, nullptr, 0, 3, 0,
                                                                   "Da Capo", 0, 0);
    conductor->AddBranchInstruction(nullptr, KE::kActiveChain, jump, 0, 3, KE::kContinueAtSongEnd, "Fine", 1, 1);
    ASSERT_EQ(conductor->MatchesCompiledOrder(), 0);
    m_prompt.Queue(EPromptAnswer::Yes);
    EXPECT_TRUE(CPartPreparation::PrepareChordChart(View(), choices));
    EXPECT_TRUE(RepeatQuestions().empty());
    EXPECT_TRUE(Chords());
    EXPECT_EQ(conductor->MatchesCompiledOrder(), 1);
    // Undo takes the recompiled instructions back with the chord names.
    Song().GetActiveUndoManager()->Undo();
    EXPECT_FALSE(Chords());
    EXPECT_EQ(conductor->MatchesCompiledOrder(), 0);
}

TEST_F(PartPreparationTest, ChordChartOfChordsWithoutLyricsSetsThemOverBarSlashes) {
    KE::CTrack* quiet = Tracks().back();
    ASSERT_FALSE(quiet->HasLyrics());
    // A MIDI file's note at its very start is read as a lyric; it is no line of words.
    KE::FindOrAddEngraveLyricAt(quiet, 0, KE::CSlice(0, KE::kSliceDenominator), nullptr, 1)
        ->SetText(nullptr, "Created by MMA.");
    for (int m : {0, 1, 2}) {
        KE::CEngraveChordName* name = KE::FindOrAddEngraveChordNameAt(Song().GetConductor(), m,
                                                                      KE::CSlice(0, KE::kSliceDenominator), nullptr, 1);
        name->SetText(nullptr, m == 1 ? "G7" : "C");
    }
    SPartPreparationChoices choices;
    choices.type = SPartPreparationChoices::kChordChart;
    choices.chordNameOption = 1;
    // The wizard hands on the staff its hidden combo holds, lyrics or not.
    choices.lyricTrack = quiet;
    ASSERT_TRUE(CPartPreparation::PrepareChordChart(View(), choices));
    EXPECT_TRUE(m_prompt.Prompts().empty()) << m_prompt.Prompts()[0].text.toStdString();
    std::vector<KE::SChordChartLine> lines;
    KE::CChordChartBuilder::BuildChordSlashChart(Song(), lines);
    ASSERT_GE(lines.size(), 2u);
    // The minuet is in 3/4: three beat slashes a bar, the chords over the first.
    EXPECT_EQ(lines[0].lyricLine, "| / / / | / / / | / / / | / / / |");
    EXPECT_EQ(lines[0].chordLine, "  C       G7      C");
    EXPECT_EQ(lines[1].chordLine, "");
}

TEST_F(PartPreparationTest, PianoReductionMakesABracedHandPartAsOneStep) {
    KE::CStaffArrangement* old = &Part();
    const std::vector<KE::CTrack*> before = Tracks();
    ASSERT_GE(before.size(), 2u);
    const int parts = PartCount();
    std::vector<int> muted;
    for (KE::CTrack* track : before) muted.push_back(track->IsMuted());
    // A change to another sound in the second bar of a merged staff.
    new KE::CEventInstrumentSoundChange(nullptr, before[1]->GetEventStream(), 1440,
                                        KE::CEventInstrumentSoundChange::kBankProgram, 0, 40, nullptr, nullptr);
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
    // Only the hands sound in the reduction, as a piano throughout.
    for (KE::CTrack* track : before) EXPECT_TRUE(track->IsMuted()) << track->GetName();
    for (KE::CTrack* hand : hands)
        for (KE::CMidiEvent* e = hand->GetNextEvent(nullptr); e; e = hand->GetNextEvent(e))
            if (auto* change = DYNAMIC_DOWNCAST(KE::CEventInstrumentSoundChange, e)) {
                EXPECT_EQ(change->GetTick(), 0) << hand->GetName();
            }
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
