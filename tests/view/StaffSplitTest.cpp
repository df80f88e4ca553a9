// The score view's split and convert commands and the fix-ups offered after
// a MIDI file opened, on real songs in an offscreen view.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <string>
#include <vector>

#include "app/view/RangeSelection.h"
#include "app/view/SplitCommands.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/DrumKitLookup.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/transcribe/ImportFixUp.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX {
namespace staffsplittest {

// A format-0 file: a flute (program 74 as users count) playing a three-note
// chord on every beat of `measures` measures of 4/4, in a narrow range.
QString WriteFluteChords(int measures) {
    // The fixed name beside the test program means each call hands the next import its own freshly
    // written song, whatever number of measures was asked for.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/staffsplit-chords.mid");
    QByteArray track;
    // The lengths are passed by hand because the data starts with a zero byte, where a plain C
    // string would end. The meter is stored as 4 over 2 to the power 2, hence 4/4.
    track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    // Program numbers count from zero in the file, so 0x49, which is 73, is the 74 that users see.
    track.append("\x00\xC0\x49", 3);
    const char chord[] = {72, 76, 79};
    for (int beat = 0; beat < measures * 4; ++beat) {
        // Each note-on has a delta time of zero, so the three pitches start on the same tick and
        // import as one chord.
        for (char pitch : chord) track.append('\x00').append('\x90').append(pitch).append('\x50');
        // 480 ticks as a variable-length number, then the releases.
        track.append('\x83').append('\x60');
        // The 480 just written (3 * 128 + 96) is the delta time of the first release. The other
        // two need a zero of their own to fall on the same tick.
        for (int i = 0; i < 3; ++i) {
            if (i > 0) track.append('\x00');
            track.append('\x80').append(chord[i]).append('\x40');
        }
    }
    track.append("\x00\xFF\x2F\x00", 4);
    return test::WriteFormat0File(path, track);
}

class StaffSplitTest : public ::testing::Test {
protected:
    // Waits for the layout and joins the edit cycle before a test touches the view, so commands
    // start from a settled score.
    void Open(const QString& path) {
        m_loaded = test::OpenView(path, QSize(900, 700), false);
        ASSERT_TRUE(m_loaded);
        m_loaded->WaitForLayout();
        m_view = m_loaded->view.get();
        m_view->JoinEditCycle();
    }
    KE::CSong& Song() { return *m_loaded->song; }
    KE::CStaffArrangement* Part() { return Song().GetCurrentStaffArrangement(); }
    // An empty name stands for "no step to undo"; the tests use it to show that a command changed
    // nothing.
    std::string UndoName() {
        char name[256] = {};
        if (Song().GetActiveUndoManager()->GetUndoName(name, sizeof name) < 0) return {};
        return name;
    }
    // Hidden staves are dropped after collecting, and the order of the arrangement is kept, so
    // tests may pick staves by index and compare whole lists.
    std::vector<KE::CTrack*> ShownTracks() {
        std::vector<KE::CTrack*> out;
        Part()->CollectStaffTracks(out, true, true);
        std::erase_if(out, [this](KE::CTrack* t) { return Part()->FindStaffDescriptionOfTrack(t)->IsHidden(); });
        return out;
    }
    // Stands in for the user choosing tracks and pressing OK. The list is captured by value, so a
    // caller may pass a temporary, and each call adds the dialog's title to m_titles.
    void AnswerTracks(std::vector<KE::CTrack*> tracks) {
        m_view->CommandDialogs().selectTracks = [this, tracks](const QString& title, bool, KE::CTrack*,
                                                               std::vector<KE::CTrack*>& out) {
            m_titles.push_back(title);
            out = tracks;
            return true;
        };
    }
    // The most notes one slice of the measure holds.
    static size_t WidestChord(KE::CTrack* track, int measure) {
        size_t widest = 0;
        // Starts at the first slice from tick 0 on and stops at the first one of another measure;
        // a measure without slices gives 0.
        for (KE::CTrackMeasureSlice* s = track->FindSliceAtOrAfter(KE::CLocation(measure, KE::CSlice::FromTicks(0)));
             s && s->GetLocation().m_measure == measure; s = track->GetNextSlice(s))
            widest = std::max(widest, s->GetNotes().size());
        return widest;
    }

    std::unique_ptr<test::CLoadedView> m_loaded;
    // Borrowed from m_loaded, which owns the view.
    CCantrixView* m_view = nullptr;
    CScriptedPrompt m_prompt;
    std::vector<QString> m_titles;
};

TEST_F(StaffSplitTest, SplitHandsReplacesTheStaffAndMakesAPart) {
    Open(test::MinuetPath());
    const std::vector<KE::CTrack*> before = ShownTracks();
    // The second staff is needed below to show that its neighbour moves down and is otherwise left
    // alone.
    ASSERT_GE(before.size(), 2u);
    KE::CTrack* source = before[0];
    // Copied before the command, so the later lookup by name need not touch a track that has been
    // replaced.
    const std::string name = source->GetName();
    AnswerTracks({source});
    m_view->OnCommand(CSplitCommands::kCmdSplitHands);
    EXPECT_EQ(m_titles, std::vector<QString>{"Split Hands"});
    EXPECT_EQ(UndoName(), "Split Hands");
    EXPECT_EQ(Song().GetTrackList()->FindTrackByName(name, nullptr), nullptr);
    const std::vector<KE::CTrack*> after = ShownTracks();
    // One staff goes and two come, so the second staff moves from index 1 to index 2.
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after[0]->GetName(), name + " RH");
    EXPECT_EQ(after[1]->GetName(), name + " LH");
    EXPECT_EQ(after[2], before[1]);
    KE::CStaffArrangement* part = Song().GetPartList()->FindPartByName("Split Hands");
    ASSERT_NE(part, nullptr);
    std::vector<KE::CTrack*> partTracks;
    part->CollectStaffTracks(partTracks, true, true);
    // The same filter as in ShownTracks, but on the part found by name instead of the current one.
    std::erase_if(partTracks, [part](KE::CTrack* t) { return part->FindStaffDescriptionOfTrack(t)->IsHidden(); });
    EXPECT_EQ(partTracks, (std::vector<KE::CTrack*>{after[0], after[1]}));
    // This one command takes back both the staves and the part. The lists hold pointers, so the
    // original track object itself must return, not a copy of it.
    m_view->OnCommand(2198);
    EXPECT_EQ(ShownTracks(), before);
    EXPECT_EQ(Song().GetPartList()->FindPartByName("Split Hands"), nullptr);
}

TEST_F(StaffSplitTest, SplitVoicesAndMelodyReplaceTheStaffAndCancelChangesNothing) {
    Open(test::MinuetPath());
    KE::CTrack* source = ShownTracks()[0];
    // Returning false is how the dialog reports a cancel. The song was only just opened, so an
    // empty undo name proves that no step was made.
    m_view->CommandDialogs().selectTracks = [](const QString&, bool, KE::CTrack*, std::vector<KE::CTrack*>&) {
        return false;
    };
    m_view->OnCommand(CSplitCommands::kCmdSplitVoices);
    EXPECT_EQ(UndoName(), "");
    struct SCase {
        int command;
        const char* step;
    } cases[] = {{CSplitCommands::kCmdSplitVoices, "Split Voices"},
                 {CSplitCommands::kCmdSplitMelody, "Split Melody and Accompaniment Notes"}};
    for (const SCase& c : cases) {
        // Counted anew in each pass. The 2198 at the end of a pass puts the source back, which
        // lets the next case split the same track.
        const int tracks = Song().GetTrackList()->GetCount();
        AnswerTracks({source});
        m_view->OnCommand(c.command);
        EXPECT_EQ(UndoName(), c.step) << m_view->LastStatusText().toStdString();
        EXPECT_EQ(Song().GetTrackList()->GetCount(), tracks + 1) << "two staves in place of one";
        m_view->OnCommand(2198);
        EXPECT_EQ(Song().GetTrackList()->GetCount(), tracks);
    }
}

// Names the General MIDI drum keys; every track has a device.
class StaffSplitDrumKits : public KE::CDrumKitLookup {
public:
    bool ResolveOutputDevice(KE::CTrack*) override { return true; }
    bool FindDrumNoteName(KE::CTrack*, int key, std::string& name) override {
        // Key 36 becomes "Key 36", for instance; the test recognises the new staves by this
        // prefix.
        name = "Key " + std::to_string(key);
        return true;
    }
};

TEST_F(StaffSplitTest, SplitDrumsMakesOneLineStaves) {
    Open(test::MinuetPath());
    KE::CTrack* source = ShownTracks()[1];
    source->SetDrumSettings(nullptr, true, 5, false, 60);
    StaffSplitDrumKits kits;
    // The answer is in place before the first try, so only the missing drum kit lookup can be what
    // stops that one.
    AnswerTracks({source});
    // Without a MIDI set-up nothing is split.
    m_view->OnCommand(CSplitCommands::kCmdSplitDrums);
    EXPECT_EQ(UndoName(), "");
    // The slot hands out a pointer to the local lookup, which must outlive the command.
    m_view->CommandDialogs().drumKits = [&kits]() -> KE::CDrumKitLookup* { return &kits; };
    m_view->OnCommand(CSplitCommands::kCmdSplitDrums);
    EXPECT_EQ(UndoName(), "Split Drums");
    ASSERT_NE(Song().GetPartList()->FindPartByName("Split Drums"), nullptr);
    bool found = false;
    KE::POSITION pos = nullptr;
    for (KE::CTrack* t = Song().GetFirstTrack(pos, 1); t; t = Song().GetNextTrack(pos)) {
        // Compares the pointer only, without reading through it, since the source should no longer
        // be in the song.
        EXPECT_NE(t, source);
        if (t->GetName().rfind("Key ", 0) == 0) {
            // Without this flag the loop would pass even if the split had made no drum staves at
            // all.
            found = true;
            EXPECT_EQ(t->GetStaffLineCount(), 1);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(StaffSplitTest, ConvertToSoloNotesActsOnlyInsideTheRange) {
    Open(WriteFluteChords(4));
    const std::vector<KE::CTrack*> tracks = ShownTracks();
    ASSERT_EQ(tracks.size(), 1u);
    KE::CTrack* flute = tracks[0];
    // Full chords everywhere first, so a count of 1 later can only come from the command.
    for (int m = 0; m < 4; ++m) ASSERT_EQ(WidestChord(flute, m), 3u) << "measure " << m;
    CRangeSelection& region = m_view->Region();
    region.State = KE::CRangeSelectionEngine::kComplete;
    region.FromTrack = region.ToTrack = flute;
    // Measures count from zero and the end is exclusive: from the start of 1 to the start of 3
    // covers measures 1 and 2, while 0 and 3 must keep their three notes.
    region.StartLocation = KE::CLocation(1, KE::CSlice::FromTicks(0));
    region.EndLocation = KE::CLocation(3, KE::CSlice::FromTicks(0));
    m_view->OnCommand(CSplitCommands::kCmdConvertToSoloNotes);
    EXPECT_EQ(UndoName(), "Convert Staff to Solo Notes");
    EXPECT_EQ(WidestChord(flute, 0), 3u);
    EXPECT_EQ(WidestChord(flute, 1), 1u);
    EXPECT_EQ(WidestChord(flute, 2), 1u);
    EXPECT_EQ(WidestChord(flute, 3), 3u);
}

TEST_F(StaffSplitTest, ImportFixUpsAreOfferedOnlyWhenSwitchedOn) {
    Open(WriteFluteChords(4));
    int shown = 0;
    std::vector<std::string> questions;
    // Notes how often the dialog opens and which questions it would show, then accepts the list
    // unchanged.
    m_view->CommandDialogs().importFixUps = [&](std::vector<KE::CImportFixUp>& list) {
        ++shown;
        for (const KE::CImportFixUp& f : list) questions.push_back(f.Describe(true));
        return true;
    };
    CSplitCommands::SFixUpSwitches off;
    // With all five switches off there is nothing to ask, so the dialog must not open at all.
    off.splitHands = off.reverseHands = off.keyboardToTop = off.guitarOctave = off.soloInstrument = false;
    CSplitCommands::OfferImportFixUps(*m_view, off);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(UndoName(), "");

    CSplitCommands::OfferImportFixUps(*m_view, CSplitCommands::SFixUpSwitches());
    EXPECT_EQ(shown, 1);
    // The written file carries no track name, so the expected question is built from whatever name
    // the import gave.
    const std::string name = ShownTracks()[0]->GetName();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Track '" + name + "' probably is a single-note instrument that should not have chords");
    EXPECT_EQ(UndoName(), "Break Up Chords Into Sequential Notes");
    EXPECT_EQ(WidestChord(ShownTracks()[0], 0), 1u);
}

TEST(StaffFixUpTexts, QuestionsAndProgressTexts) {
    // A null track reads as an empty name, which lets the texts be checked without a song.
    KE::CImportFixUp split(KE::CImportFixUp::kSplitHands, nullptr);
    EXPECT_EQ(split.Describe(true), "Track '' probably needs to be split into RH and LH staves");
    EXPECT_EQ(split.Describe(false), "Splitting RH and LH staves for: '' ...");
    // Programs count from zero here: 24 is the first General MIDI guitar and 0 a piano.
    EXPECT_TRUE(KE::CImportFixUp::IsGuitarProgram(24));
    EXPECT_FALSE(KE::CImportFixUp::IsGuitarProgram(0));
}

}  // namespace staffsplittest
}  // namespace CX
