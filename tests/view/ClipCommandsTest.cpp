// The score view's clipboard, display and clean-up commands and its in-place
// text editor, on real songs in offscreen views with scripted prompts and dialogs.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/shell/CantrixMainFrame.h"
#include "app/view/CleanUpCommands.h"
#include "app/view/ClipboardCommands.h"
#include "app/view/DisplayCommands.h"
#include "app/view/EditCycle.h"
#include "app/view/EditTextCtl.h"
#include "app/view/NoteFilterDlg.h"
#include "app/view/PasteAsExtraMeasuresDlg.h"
#include "app/view/RangeSelection.h"
#include "app/view/SelectTrackDlg.h"
#include "app/view/ViewDialogs.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Clipboard.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/EventCopyFilter.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/MIText.h"
#include "scrivel/symbols/NoteFilter.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Tie.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX {
namespace clipcommandstest {

// A one-staff 4/4 MIDI file of the notes (pitch, start tick, length), 480 ticks a quarter.
QString WriteClipNotes(const QString& name, const std::vector<std::array<int, 3>>& notes) {
    // One channel message at its absolute tick. The file stores distances between messages, which
    // are worked out only after sorting.
    struct SEvent {
        int tick, status, pitch, velocity;
    };
    std::vector<SEvent> events;
    for (const auto& n : notes) {
        // Each note becomes a note-on and a note-off. For example, {60, 0, 480} gives an on at
        // tick 0 and an off at tick 480.
        events.push_back({n[1], 0x90, n[0], 80});
        events.push_back({n[1] + n[2], 0x80, n[0], 0});
    }
    // At equal ticks the lower status comes first, so a note-off (0x80) precedes a note-on (0x90).
    // Otherwise a repeated pitch that starts where the previous one ends would be cut off at once.
    std::stable_sort(events.begin(), events.end(), [](const SEvent& a, const SEvent& b) {
        return a.tick < b.tick || (a.tick == b.tick && a.status < b.status);
    });
    // The length is passed explicitly because the bytes begin with a zero, where a plain C string
    // would end. The same holds for the bytes appended after the loop.
    QByteArray track("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    int now = 0;
    for (const SEvent& e : events) {
        // The sort guarantees that the distance is not negative, which the conversion to unsigned
        // relies on.
        test::AppendVarLen(track, unsigned(e.tick - now));
        now = e.tick;
        track.append(char(e.status)).append(char(e.pitch)).append(char(e.velocity));
    }
    track.append("\x00\xFF\x2F\x00", 4);
    return test::WriteFormat0File(test::OutputPath(name), track);
}

// The view as it is while the engine plays.
class ClipPlayingView : public CCantrixView {
public:
    using CCantrixView::CCantrixView;
    // Only the answer to this question changes, so a command can be tested in its playing state
    // without an engine.
    bool IsPlaying() const override { return true; }
};

// The view as it is while a graph toolbar of the palette is current.
class ClipGraphView : public CCantrixView {
public:
    using CCantrixView::CCantrixView;
    // Until a test sets graphClass, this returns false and the view acts as if no graph were
    // current. Both fields are read on each call, so a test can switch them after the view is set
    // up.
    bool IsGraphPaletteShown(int& eventClass, int& controller) const override {
        eventClass = graphClass;
        controller = graphController;
        return graphClass != CCantrixMainFrame::kNoGraphEvent;
    }
    int graphClass = CCantrixMainFrame::kNoGraphEvent;
    int graphController = 0;
};

// Searches the stream from its head for an event of exactly this class at exactly this tick. The
// controller number counts only for control changes and is ignored for other classes.
bool ClipHasEventAt(const KE::CTrack* track, const CRuntimeClass* cls, int controller, long tick) {
    for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (e->GetTick() == tick && e->IsExactly(cls) &&
            (cls != &KE::CEventControlChange::classCEventControlChange ||
             static_cast<KE::CEventControlChange*>(e)->GetController() == controller))
            return true;
    return false;
}

// Installs scripted dialogs for one test.
struct ScriptedDialogs {
    // Installs a pointer to the member and not a copy, so a test can fill in single dialogs
    // afterwards. The destructor uninstalls it before the member goes away.
    ScriptedDialogs() { CViewDialogs::Install(&dialogs); }
    ~ScriptedDialogs() { CViewDialogs::Install(nullptr); }
    CViewDialogs dialogs;
};

class ClipCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { m_minuet = Open(test::MinuetPath()); }
    // Opens a song and waits until its layout is done and its edit cycle joined, so that commands
    // and page lookups find finished music. On failure it reports an error and returns null, which
    // callers must check.
    std::unique_ptr<test::CLoadedView> Open(const QString& path) {
        auto loaded = test::OpenView(path, QSize(900, 700), false);
        EXPECT_TRUE(loaded);
        if (!loaded) return loaded;
        loaded->WaitForLayout();
        loaded->view->JoinEditCycle();
        return loaded;
    }
    // Collects the tracks of the current arrangement in staff order and leaves out the conductor,
    // so index 0 is the first staff with music.
    static std::vector<KE::CTrack*> Tracks(test::CLoadedView& v) {
        std::vector<KE::CTrack*> tracks;
        KE::CStaffArrangement* part = v.song->GetCurrentStaffArrangement();
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, true); s;
             s = part->GetNextStaffDescription(pos, false))
            if (!s->GetTrack()->IsConductor()) tracks.push_back(s->GetTrack());
        return tracks;
    }
    // Sets a finished range selection directly, without mouse input. The end is the start of
    // toMeasure and so not included: 1 and 3 select measures 1 and 2, counted from zero.
    static void SetRegion(test::CLoadedView& v, KE::CTrack* first, KE::CTrack* last, int fromMeasure, int toMeasure) {
        CRangeSelection& r = v.view->Region();
        r.State = KE::CRangeSelectionEngine::kComplete;
        r.FromTrack = first;
        r.ToTrack = last;
        r.StartLocation = KE::CLocation(fromMeasure, KE::g_sliceZero);
        r.EndLocation = KE::CLocation(toMeasure, KE::g_sliceZero);
    }
    // Returns the pitches of the notes in the same half-open range as SetRegion. Comparing two
    // such lists tells whether the music moved or stayed.
    static std::vector<int> Pitches(KE::CTrack* track, int fromMeasure, int toMeasure) {
        std::vector<KE::CTrackMeasureNote*> notes;
        track->CollectNotesInRange(KE::CLocation(fromMeasure, KE::g_sliceZero),
                                   KE::CLocation(toMeasure, KE::g_sliceZero), notes, true);
        std::vector<int> pitches;
        for (auto* n : notes) pitches.push_back(n->GetPitch());
        return pitches;
    }
    // The name of the newest step, or an empty string when the manager answers with a negative
    // value.
    static std::string UndoName(test::CLoadedView& v) {
        char name[128] = {};
        return v.song->GetActiveUndoManager()->GetUndoName(name, sizeof name) < 0 ? std::string() : std::string(name);
    }
    static int UndoCount(test::CLoadedView& v) { return v.song->GetActiveUndoManager()->GetCount(); }

    // Members are destroyed in reverse order, so the song's view goes first while the scripted
    // prompt and dialogs are still in place.
    CScriptedPrompt m_prompt;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<test::CLoadedView> m_minuet;
};

TEST_F(ClipCommandsTest, RegionlessCommandsExplainAndCopyCutDifferInUndo) {
    CCantrixView& view = *m_minuet->view;
    // No region is set yet, so the command counts as handled but only shows the message.
    ASSERT_TRUE(view.OnCommand(CClipboardCommands::kCmdPaste));
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts()[0].text, CClipboardCommands::RegionMessage());
    // Fixes the wording down to its double spaces.
    EXPECT_TRUE(m_prompt.Prompts()[0].text.contains("command.  Or") &&
                m_prompt.Prompts()[0].text.contains("that is  by"));

    const std::vector<KE::CTrack*> tracks = Tracks(*m_minuet);
    ASSERT_FALSE(tracks.empty());
    const std::vector<int> before = Pitches(tracks[0], 1, 3);
    ASSERT_FALSE(before.empty());
    const int steps = UndoCount(*m_minuet);
    SetRegion(*m_minuet, tracks[0], tracks[0], 1, 3);
    view.OnCommand(CClipboardCommands::kCmdCopy);
    // A copy changes only the clipboard, so the number of steps must stay as it was.
    EXPECT_EQ(UndoCount(*m_minuet), steps) << "a copy is no undo step";
    EXPECT_GT(CClipboardCommands::Clipboard().GetLength(), 0);

    view.OnCommand(CClipboardCommands::kCmdCut);
    EXPECT_EQ(UndoCount(*m_minuet), steps + 1);
    EXPECT_EQ(UndoName(*m_minuet), "Edit Cut");
    EXPECT_TRUE(Pitches(tracks[0], 1, 3).empty());
    // Undo brings the notes back into the song but does not empty the clipboard, so the paste
    // below still has the cut music.
    view.OnCommand(CEditCycle::kUndoCommand);
    EXPECT_EQ(Pitches(tracks[0], 1, 3), before);

    // Pasting the cut music elsewhere brings the same notes there.
    SetRegion(*m_minuet, tracks[0], tracks[0], 5, 7);
    view.OnCommand(CClipboardCommands::kCmdPaste);
    EXPECT_EQ(UndoName(*m_minuet), "Edit Paste");
    EXPECT_EQ(Pitches(tracks[0], 5, 7), before);
    EXPECT_EQ(m_prompt.Prompts().size(), 1u) << "same meters: no question";
}

TEST_F(ClipCommandsTest, MeterQuestionOnlyForEmptyDestinationMeasures) {
    // A 4/4 song's two measures into a 3/4 song.
    auto other = Open(test::WriteLongSong(12));
    ASSERT_TRUE(other);
    const auto from = Tracks(*other);
    // Copies two 4/4 measures, which do not fit the 3/4 measures of the destination. This
    // difference is what makes a question possible at all.
    SetRegion(*other, from[0], from[0], 0, 2);
    other->view->OnCommand(CClipboardCommands::kCmdCopy);

    const auto tracks = Tracks(*m_minuet);
    // Over notes: no question, the meters stay.
    const KE::CMeterDef meter = m_minuet->song->GetConductor()->GetMeter(2);
    SetRegion(*m_minuet, tracks.front(), tracks.back(), 2, 4);
    m_minuet->view->OnCommand(CClipboardCommands::kCmdPaste);
    EXPECT_TRUE(m_prompt.Prompts().empty());
    // The measures already hold notes, so the existing meter wins without asking.
    EXPECT_TRUE(m_minuet->song->GetConductor()->GetMeter(2) == meter);

    // Emptied measures: asked; No keeps the meters.
    SetRegion(*m_minuet, tracks.front(), tracks.back(), 8, 10);
    // Clearing removes the notes but leaves the measures themselves, which gives the empty
    // destination the question is meant for.
    m_minuet->view->OnCommand(CClipboardCommands::kCmdClear);
    EXPECT_EQ(UndoName(*m_minuet), "Edit Clear");
    // The answer has to be queued before the command, because the prompt appears while the command
    // runs.
    m_prompt.Queue(EPromptAnswer::No);
    m_minuet->view->OnCommand(CClipboardCommands::kCmdPaste);
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts()[0].text, CClipboardCommands::MeterQuestion());
    EXPECT_TRUE(m_minuet->song->GetConductor()->GetMeter(8) == meter);
}

TEST_F(ClipCommandsTest, PasteLoopAndInsertMeasuresCountWithTheirMeters) {
    auto other = Open(test::WriteLongSong(12));
    ASSERT_TRUE(other);
    const auto tracks = Tracks(*other);
    // Two measures are remembered separately, so that the checks can tell the first half of the
    // pasted music from the second.
    const std::vector<int> first = Pitches(tracks[0], 0, 1), second = Pitches(tracks[0], 1, 2);
    // Measure 6 lies just behind the pasted music and must stay as it is.
    const std::vector<int> after = Pitches(tracks[0], 6, 7);
    SetRegion(*other, tracks[0], tracks[0], 0, 2);
    other->view->OnCommand(CClipboardCommands::kCmdCopy);

    // A one-measure region takes one copy of the two measures, reaching past it.
    SetRegion(*other, tracks[0], tracks[0], 4, 5);
    other->view->OnCommand(CClipboardCommands::kCmdPasteLoop);
    EXPECT_EQ(UndoName(*other), "Paste Loop");
    // The region covers only measure 4, but the copy is not cut short: its second measure lands in
    // measure 5. A further repeat would have overwritten measure 6.
    EXPECT_EQ(Pitches(tracks[0], 4, 5), first);
    EXPECT_EQ(Pitches(tracks[0], 5, 6), second);
    EXPECT_EQ(Pitches(tracks[0], 6, 7), after);

    // Two 4/4 measures at measure 0 of the 3/4 song make ceil(3840 / 1440) = 3 measures.
    m_minuet->view->Region().Clear();
    const int measures = m_minuet->song->GetConductor()->GetMeasureCount();
    // Stands in for the dialog. It gets the allowed range and answers with its lower end, the
    // start of the song.
    m_dialogs.dialogs.pasteAsExtraMeasures = [](int low, int high, int& number) {
        EXPECT_LT(low, high);
        number = low;
        return true;
    };
    m_minuet->view->OnCommand(CClipboardCommands::kCmdInsertFromClipboard);
    EXPECT_EQ(UndoName(*m_minuet), "Insert New Measures from Clipboard");
    // The number of new measures comes from the length of the music in the destination's meter.
    // Taking over the count of 2 would leave 3840 - 2 * 1440 = 960 ticks without a place.
    EXPECT_EQ(m_minuet->song->GetConductor()->GetMeasureCount(), measures + 3);
}

TEST_F(ClipCommandsTest, LyricsTravelAsVerseTextAndBadTextIsHarmless) {
    // A song of plain quarter notes without lyrics.
    auto song = Open(test::WriteLongSong(12));
    ASSERT_TRUE(song);
    KE::CTrack* track = Tracks(*song)[0];
    SetRegion(*song, track, track, 0, 2);
    // Four syllables for the eight quarter notes of the two selected measures, so the text ends
    // before the notes do.
    QGuiApplication::clipboard()->setText(QStringLiteral("la li lo lu"));
    song->view->OnCommand(CClipboardCommands::kCmdPasteLyrics);
    EXPECT_EQ(UndoName(*song), "Paste Lyrics");

    song->view->OnCommand(CClipboardCommands::kCmdCopyLyrics);
    // Kept unchanged as the expected result for the second paste.
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Verse>> 1: la li lo lu "))) << text.toStdString();

    // Pasted back onto other measures, with desktop line ends, the same words come out.
    SetRegion(*song, track, track, 4, 6);
    // Only a copy of the text gets the other line ends. If the carriage returns got into the
    // words, the comparison below would fail.
    QGuiApplication::clipboard()->setText(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    song->view->OnCommand(CClipboardCommands::kCmdPasteLyrics);
    EXPECT_EQ(QString::fromStdString(CClipboardCommands::LyricsText(*track, KE::CLocation(4, KE::g_sliceZero),
                                                                    KE::CLocation(6, KE::g_sliceZero))),
              text);

    // Binary text and a 1 MB line give no crash and no hang.
    QString binary;
    // The remainder keeps each code below 0xD000, under the surrogate range, so each one is a
    // character by itself. The mix includes control characters, and the first one is zero.
    for (int i = 0; i < 4096; ++i) binary += QChar(char16_t((i * 7919) % 0xD000));
    // The second text is a single word of 1048576 letters without any break.
    for (const QString& bad : {binary, QString(1 << 20, u'x')}) {
        QGuiApplication::clipboard()->setText(bad);
        song->view->OnCommand(CClipboardCommands::kCmdPasteLyrics);
    }
    EXPECT_EQ(UndoName(*song), "Paste Lyrics");
}

TEST_F(ClipCommandsTest, ClearSkipsHiddenStaves) {
    const auto tracks = Tracks(*m_minuet);
    ASSERT_GE(tracks.size(), 2u);
    KE::CStaffArrangement* part = m_minuet->song->GetCurrentStaffArrangement();
    // The null manager hides the staff without adding an undo step.
    part->FindStaffDescriptionOfTrack(tracks[1])->SetHiddenState(nullptr, KE::kStaffHiddenForNow);
    const std::vector<int> hidden = Pitches(tracks[1], 1, 3);
    SetRegion(*m_minuet, tracks.front(), tracks.back(), 1, 3);
    // The region spans from the first to the last staff and so includes the hidden one. Clearing
    // it would destroy music the user cannot see.
    m_minuet->view->OnCommand(CClipboardCommands::kCmdClear);
    EXPECT_TRUE(Pitches(tracks[0], 1, 3).empty());
    EXPECT_EQ(Pitches(tracks[1], 1, 3), hidden);
}

TEST_F(ClipCommandsTest, DisplayTogglesAreNamedStepsAndTempoKeepsAStep) {
    CCantrixView& view = *m_minuet->view;
    view.OnCommand(CDisplayCommands::kCmdToggleLyrics);
    // The step is named after its effect, so the same command gives "Hide Lyrics" the first time
    // and "Show Lyrics" the second.
    EXPECT_EQ(UndoName(*m_minuet), "Hide Lyrics");
    EXPECT_FALSE(CDisplayCommands::IsObjectTypeShown(view, CDisplayCommands::kCmdToggleLyrics));
    view.OnCommand(CDisplayCommands::kCmdToggleLyrics);
    EXPECT_EQ(UndoName(*m_minuet), "Show Lyrics");
    EXPECT_TRUE(CDisplayCommands::IsObjectTypeShown(view, CDisplayCommands::kCmdToggleLyrics));

    const int steps = UndoCount(*m_minuet);
    view.OnCommand(CDisplayCommands::kCmdKeepAdjustedTempo);
    // The command leaves a step already here, before the test supplies a tempo percentage of its
    // own.
    EXPECT_EQ(UndoCount(*m_minuet), steps + 1);
    EXPECT_EQ(UndoName(*m_minuet), "Save Adjusted Tempo");

    // A kept 150 % plays the song itself faster and puts the toolbar back to 100 %.
    int percent = 150;
    view.Transport().tempoPercent = [&percent] { return percent; };
    // A delta of 0 means going back to normal speed. The stub handles only that case, because it
    // is the one the command has to ask for.
    view.Hooks().stepTempo = [&percent](int delta) {
        if (delta == 0) percent = 100;
    };
    KE::CConductor* conductor = m_minuet->song->GetConductor();
    const std::int32_t before = conductor->GetTempoAtTick(0, false, nullptr, nullptr);
    view.OnCommand(CDisplayCommands::kCmdKeepAdjustedTempo);
    // The value shrinks as the music gets faster, so 150 % divides it by 1.5. The tolerance of 1
    // covers rounding to a whole number.
    EXPECT_NEAR(conductor->GetTempoAtTick(0, false, nullptr, nullptr), before / 1.5, 1.0);
    // Without this reset the percentage would apply on top of the already changed song, and it
    // would play at 1.5 * 1.5 = 2.25 times the speed.
    EXPECT_EQ(percent, 100);
    // Both hooks refer to the local percent, while the view lives on until the fixture is torn
    // down, so they are removed first.
    view.Transport().tempoPercent = nullptr;
    view.Hooks().stepTempo = nullptr;

    int first = -1, last = -1;
    SetRegion(*m_minuet, Tracks(*m_minuet)[0], Tracks(*m_minuet)[0], 2, 4);
    CDisplayCommands::GetMeasureRangeForCommand(view, first, last);
    EXPECT_EQ(first, 2);
    // The region ends at the start of measure 4, so the last measure it covers is 3.
    EXPECT_EQ(last, 3);
}

TEST_F(ClipCommandsTest, RestItemsFollowTheStoredMinimum) {
    CCantrixView& view = *m_minuet->view;
    bool enabled = false, checked = false;
    QString text = QStringLiteral("Remove rests\tqrr");
    // The minimum is stored outside the view and outlives a test. It is set to its default here
    // and again at the end, so the order of the tests does not matter.
    CCleanUpCommands::SetMinRestKept(CCleanUpCommands::kDefaultMinRest);
    ASSERT_TRUE(CCleanUpCommands::OnUpdate(view, CCleanUpCommands::kCmdRemoveRests, enabled, checked, text));
    // With the default minimum, the text passed in is left as it was.
    EXPECT_EQ(text, QStringLiteral("Remove rests\tqrr"));
    CCleanUpCommands::OnUpdate(view, CCleanUpCommands::kCmdRemoveRestsSmallerThan8th, enabled, checked, text);
    EXPECT_FALSE(checked);

    // Without a region or a selection: the message and nothing else.
    view.OnCommand(CCleanUpCommands::kCmdRemoveRestsSmallerThan8th);
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    // The command was refused for want of a region, yet it stored its minimum: 240 ticks, an
    // eighth at 480 ticks a quarter.
    EXPECT_EQ(CCleanUpCommands::MinRestKept(), 240);
    CCleanUpCommands::OnUpdate(view, CCleanUpCommands::kCmdRemoveRests, enabled, checked, text);
    // The plain command now repeats the last choice. Its text names that choice, and the shortcut
    // behind the tab changes along with it.
    EXPECT_EQ(text, QStringLiteral("Remove rests smaller than 8th rest\trr"));
    CCleanUpCommands::OnUpdate(view, CCleanUpCommands::kCmdRemoveRestsSmallerThan8th, enabled, checked, text);
    EXPECT_TRUE(checked && enabled);

    CCleanUpCommands::SetMinRestKept(CCleanUpCommands::kDefaultMinRest);
}

TEST_F(ClipCommandsTest, RemovingRestsSmallerThanAn8thKeeps8thRests) {
    auto song = Open(test::WriteLongSong(8));
    ASSERT_TRUE(song);
    KE::CTrack* track = Tracks(*song)[0];
    auto at = [](int measure, int ticks) { return KE::CLocation(measure, KE::CSlice::FromTicks(ticks)); };
    // A 16th rest after the first note of measure 1, an 8th rest after that of measure 2.
    KE::CEventCopyFilter all;
    // The direct changes to the track need an open edit. EndEdit closes it as a step of its own,
    // so the command under test starts from a settled song.
    ASSERT_TRUE(song->view->BeginEdit(QStringLiteral("Make Rests")));
    // Cuts the last 120 ticks off the first quarter note, which leaves a 16th rest. The next call
    // cuts 240 ticks in measure 2 for an 8th rest.
    track->ClearRegion(song->song->GetActiveUndoManager(), &all, at(1, 360), at(1, 480), true);
    track->ClearRegion(song->song->GetActiveUndoManager(), &all, at(2, 240), at(2, 480), true);
    song->view->EndEdit(true);
    // Returns where the note at the start of the measure ends. The range is a single tick wide, so
    // later notes stay out. Without a note it returns a default location, which matches none of
    // the expected ends.
    auto firstNoteEnd = [&](int measure) {
        std::vector<KE::CTrackMeasureNote*> notes;
        track->CollectNotesInRange(at(measure, 0), at(measure, 1), notes, true);
        return notes.empty() ? KE::CLocation() : notes.front()->GetEndLocation();
    };
    // Makes sure both rests really exist. Otherwise the checks after the command could pass
    // without it having done anything.
    ASSERT_TRUE(firstNoteEnd(1) == at(1, 360));
    ASSERT_TRUE(firstNoteEnd(2) == at(2, 240));

    SetRegion(*song, track, track, 0, 4);
    song->view->OnCommand(CCleanUpCommands::kCmdRemoveRestsSmallerThan8th);
    EXPECT_EQ(UndoName(*song), "Remove Rests");
    // The rest of 120 ticks is below the minimum of 240, so the note grows over it to tick 480.
    // The rest of 240 ticks is not smaller than the minimum and stays.
    EXPECT_TRUE(firstNoteEnd(1) == at(1, 480)) << "the 16th rest is gone";
    EXPECT_TRUE(firstNoteEnd(2) == at(2, 240)) << "the 8th rest stays";
    // The command has stored 240 as the new minimum, which must not carry over to other tests.
    CCleanUpCommands::SetMinRestKept(CCleanUpCommands::kDefaultMinRest);
}

TEST_F(ClipCommandsTest, NoteFilterCriteriaAndItsDialogChecksOrder) {
    KE::CScore& score = m_minuet->Score();
    KE::CNoteFilter filter;
    filter.Init(Tracks(*m_minuet), *m_minuet->song);
    filter.SetRange(KE::CLocation(0, KE::g_sliceZero), KE::CLocation(1000, KE::g_sliceZero));
    const int all = filter.SelectMatchingNotes(score);
    EXPECT_GT(all, 0);
    // The returned number and the score's selection have to agree, as callers may use either.
    EXPECT_EQ(score.GetSelectionCount(), all);
    filter.SetCriterion(KE::CNoteFilter::kTopMelody, KE::CNoteFilter::kNone);
    const int melody = filter.SelectMatchingNotes(score);
    EXPECT_GT(melody, 0);
    // The criterion narrows the same range, so it can never find more notes than the filter
    // without one.
    EXPECT_LE(melody, all);

    CViewDialogs::SNoteFilterChoice choice;
    choice.fromMeasure = choice.toMeasure = 3;
    choice.fromBeat = choice.toBeat = 2;
    // Measure 3 beat 2 on both sides passes. Raising only the first beat to 3 puts the start
    // behind the end and gives the order message instead.
    EXPECT_TRUE(CViewDialogs::CheckNoteFilter(choice).isEmpty()) << "equal locations are accepted";
    choice.fromBeat = 3;
    EXPECT_EQ(CViewDialogs::CheckNoteFilter(choice),
              QStringLiteral("'From' location must be less than 'to' location."));
    choice.fromBeat = 0;
    // Beats count from 1 in this dialog. A start at beat 0 lies before the end at beat 2, so the
    // order check alone would let it through.
    EXPECT_EQ(CViewDialogs::CheckNoteFilter(choice), CViewDialogs::BeatMessage());
    EXPECT_EQ(CViewDialogs::ArticulationCode(1), KE::CNoteFilter::kTenuto);

    // Through the dialog: a cancelled one selects nothing new.
    score.ClearSelection(false);
    // No note filter dialog is scripted yet, and the command treats that like a cancelled dialog.
    m_minuet->view->OnCommand(CCleanUpCommands::kCmdSelectByCriteria);
    EXPECT_EQ(score.GetSelectionCount(), 0);
    // The choice is passed by reference. The stub fills in the range and criterion and returns
    // true as if OK had been pressed; fields it does not name keep what the command put there.
    m_dialogs.dialogs.noteFilter = [](CViewDialogs::SNoteFilterChoice& c) {
        c.fromMeasure = 1, c.fromBeat = 1, c.toMeasure = 3, c.toBeat = 1, c.criterion = 0;
        return true;
    };
    m_minuet->view->OnCommand(CCleanUpCommands::kCmdSelectByCriteria);
    EXPECT_GT(score.GetSelectionCount(), 0);
}

TEST_F(ClipCommandsTest, NoteFilterNeverSelectsATiedContinuation) {
    // A half note from beat 4 of measure 0 is tied over the barline.
    auto song = Open(WriteClipNotes(QStringLiteral("clip-tied.mid"), {{60, 0, 480}, {64, 1440, 960}, {67, 2400, 480}}));
    ASSERT_TRUE(song);
    KE::CScore& score = song->Score();
    KE::CNoteFilter filter;
    filter.Init(Tracks(*song), *song->song);
    filter.SetRange(KE::CLocation(0, KE::g_sliceZero), KE::CLocation(4, KE::g_sliceZero));
    // Pitch 64 starts at tick 1440 and lasts to 2400, across the barline at 1920. It is therefore
    // drawn as two heads of 480 ticks, and only the first may be selected.
    const int selected = filter.SelectMatchingNotes(score);
    int heads = 0, continuations = 0;
    KE::CDescendentIterator it;
    for (KE::COndrel* o = score.GetFirstDescendentOfClass(it, &KE::CNoteHead::classCNoteHead, true, 1, true); o;
         o = score.GetNextDescendent(it)) {
        ++heads;
        // Adds 1 for a head that has a tie coming in and 0 for any other.
        continuations += static_cast<KE::CNoteHead*>(o)->GetTieIn() != nullptr;
    }
    // Guards the test itself: without a tied head in the score, the comparison below would prove
    // nothing.
    ASSERT_EQ(continuations, 1) << "the song has one tied continuation";
    EXPECT_EQ(selected, heads - 1);
    KE::POSITION pos = nullptr;
    // The count alone could be right with the wrong head left out, so each selected one is looked
    // at. The cast relies on the filter selecting nothing but note heads.
    for (KE::COndrel* o = score.GetFirstSelected(pos); o; o = score.GetNextSelected(pos))
        EXPECT_EQ(static_cast<KE::CNoteHead*>(o)->GetTieIn(), nullptr);
}

TEST_F(ClipCommandsTest, GraphPaletteLimitsRegionCommandsToTheGraphsEvents) {
    struct SCase {
        int graphClass;
        const CRuntimeClass* cls;
        int controller;
    };
    const SCase cases[] = {
        {CCantrixMainFrame::kTempoEvent, &KE::CEventTempo::classCEventTempo, 0},
        {CCantrixMainFrame::kControlEvent, &KE::CEventControlChange::classCEventControlChange, 7},
    };
    // Each event type gets a freshly loaded song and view, so what one case pastes or cuts cannot
    // affect the other.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.graphClass);
        test::CLoadedView loaded;
        // The song is read directly because the test needs its own view class in place of the one
        // OpenView creates.
        ASSERT_TRUE(CStandInSongDocument::ReadMidiSong(test::MinuetPath().toStdString(), loaded.song).ok);
        auto* view = new ClipGraphView(nullptr, loaded.song.get());
        // Hands the view over to the loaded pair. The raw pointer stays in use because graphClass
        // and graphController exist only in the derived class.
        loaded.view.reset(view);
        view->SetLayoutNotifyWindow(nullptr);
        view->resize(900, 700);
        view->show();
        // The view gets its size and is shown before this first update, and the layout is then
        // awaited, so the commands work on finished pages.
        view->OnInitialUpdate();
        loaded.WaitForLayout();
        view->JoinEditCycle();

        KE::CConductor* conductor = loaded.song->GetConductor();
        const std::vector<KE::CTrack*> tracks = Tracks(loaded);
        ASSERT_GE(tracks.size(), 2u);
        const bool tempo = c.cls == &KE::CEventTempo::classCEventTempo;
        // Tempo is the conductor's, whatever staves the region covers.
        KE::CTrack* owner = tempo ? static_cast<KE::CTrack*>(conductor) : tracks[0];
        // The marker event sits at the first tick of measure 1. Copying measures 1 to 3 and
        // pasting them at measure 4 moves it by three measures, to the first tick of measure 4.
        const long m1 = conductor->GetMeasureStartTick(1);
        const long m4 = conductor->GetMeasureStartTick(4);
        if (tempo)
            new KE::CEventTempo(nullptr, conductor->GetEventStream(), std::int32_t(m1), 400000, false);
        else
            new KE::CEventControlChange(nullptr, tracks[0]->GetEventStream(), std::int32_t(m1), 7, 33, false);
        const std::vector<int> early = Pitches(tracks[0], 1, 3);
        const std::vector<int> late = Pitches(tracks[0], 4, 6);
        // If both places had the same notes, pasting notes by mistake would go unnoticed.
        ASSERT_NE(early, late);

        // From here on the view reports a current graph, so copy, paste, clear and cut handle only
        // events of this kind.
        view->graphClass = c.graphClass;
        view->graphController = c.controller;
        SetRegion(loaded, tracks.front(), tracks.back(), 1, 4);
        view->OnCommand(CClipboardCommands::kCmdCopy);
        SetRegion(loaded, tracks.front(), tracks.back(), 4, 7);
        view->OnCommand(CClipboardCommands::kCmdPaste);
        EXPECT_EQ(UndoName(loaded), "Edit Paste");
        // The tempo event is looked for in the conductor although the region names only staves.
        EXPECT_TRUE(ClipHasEventAt(owner, c.cls, c.controller, m4));
        EXPECT_EQ(Pitches(tracks[0], 4, 6), late) << "the notes stay";

        // The region still covers measures 4 to 6 from the paste, so this removes the pasted event
        // again and must leave the notes alone.
        view->OnCommand(CClipboardCommands::kCmdClear);
        EXPECT_FALSE(ClipHasEventAt(owner, c.cls, c.controller, m4));
        EXPECT_EQ(Pitches(tracks[0], 4, 6), late);

        SetRegion(loaded, tracks.front(), tracks.back(), 1, 4);
        view->OnCommand(CClipboardCommands::kCmdCut);
        EXPECT_EQ(UndoName(loaded), "Edit Cut");
        // Cut removes the original event from measure 1, while the notes of that range are the
        // same as before.
        EXPECT_FALSE(ClipHasEventAt(owner, c.cls, c.controller, m1));
        EXPECT_EQ(Pitches(tracks[0], 1, 3), early);
    }
}

TEST_F(ClipCommandsTest, StatusTextsNameTheTrackAndLocationUnderTheMouse) {
    CCantrixView& view = *m_minuet->view;
    auto* page = dynamic_cast<KE::CPage*>(view.GetCurrentPage());
    ASSERT_NE(page, nullptr);
    KE::CTrack* track = Tracks(*m_minuet)[1];
    CPoint p;
    // Asks the layout where measure 2, tick 480 is drawn, so the test does not depend on fixed
    // coordinates.
    ASSERT_TRUE(page->GetStaffPointOfLocation(track, KE::CLocation(2, KE::CSlice::FromTicks(480)), p));
    // Converts the page position to window pixels and moves 4 pixels right, so that rounding
    // cannot put the point just before the beat.
    const QPoint at = view.PageToDevice(QRect(p.x, p.y, 1, 1)).topLeft() + QPoint(4, 0);
    KE::CTrack* found = nullptr;
    KE::CLocation location;
    ASSERT_TRUE(view.GetLocationUnderMouse(at, found, location));
    EXPECT_EQ(found, track);
    EXPECT_EQ(location, KE::CLocation(2, KE::CSlice::FromTicks(480)));
    EXPECT_FALSE(view.GetLocationUnderMouse(QPoint(-3, -3), found, location)) << "outside the window: nothing";

    QCursor::setPos(view.mapToGlobal(at));
    // The two text functions take no point and go by the real cursor. This stops the test if the
    // platform did not move it as asked.
    ASSERT_EQ(view.mapFromGlobal(QCursor::pos()), at);
    EXPECT_EQ(view.TrackUnderMouseText(), QString::fromStdString(track->GetName()));
    const int first = m_minuet->song->GetFirstMeasureNumber();
    // The text gives measure, beat and remaining ticks. Measure 2 is shown with the song's first
    // measure number added, and tick 480 is beat 2 with 0 ticks left.
    EXPECT_EQ(view.LocationUnderMouseText(), QStringLiteral("%1/2/0").arg(2 + first));
}

TEST_F(ClipCommandsTest, PageLayoutWhilePlayingIsRefusedOnTheStatusBar) {
    // Declared before the view, so the song is destroyed after the view that uses it.
    std::unique_ptr<KE::CSong> song;
    ASSERT_TRUE(CStandInSongDocument::ReadMidiSong(test::MinuetPath().toStdString(), song).ok);
    ClipPlayingView view(nullptr, song.get());
    view.resize(900, 700);
    view.show();
    view.SetLayoutNotifyWindow(nullptr);
    view.OnInitialUpdate();
    view.GetScore()->WaitForLayout();
    view.OnCommand(CDisplayCommands::kCmdPageLayout);
    EXPECT_FALSE(view.IsPageView());
    // The refusal goes to the status text and the view stays in its layout.
    EXPECT_EQ(CDisplayCommands::LastStatusText(), QStringLiteral("Cannot switch to page layout during playback"));
    // Showing and hiding object types is allowed while playing; collapsing rests is not.
    view.OnCommand(CDisplayCommands::kCmdToggleChordNames);
    EXPECT_FALSE(CDisplayCommands::IsObjectTypeShown(view, CDisplayCommands::kCmdToggleChordNames));
    view.OnCommand(CDisplayCommands::kCmdCollapseMultipleMeasureRests);
    // The setting is read from the song itself, which shows that the command was refused and not
    // only drawn differently.
    EXPECT_EQ(song->GetCollapseMultiMeasureRests(), 0);
    // While playing the status bar follows the play position, with no track.
    view.SetPlaybackLocation(KE::CLocation(3, KE::g_sliceZero));
    KE::CTrack* found = nullptr;
    KE::CLocation location;
    // The point lies outside the window, where a stopped view finds nothing. It succeeds here
    // because the answer comes from the play position and not from the mouse.
    ASSERT_TRUE(view.GetLocationUnderMouse(QPoint(-3, -3), found, location));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(location, KE::CLocation(3, KE::g_sliceZero));
    EXPECT_TRUE(view.TrackUnderMouseText().isEmpty());
}

}  // namespace clipcommandstest
}  // namespace CX

namespace CX {
namespace clipcommandstest {

class ClipTextEditorTest : public ClipCommandsTest {
protected:
    // A failed assertion in the base SetUp only leaves that function, so the song is checked again
    // before its view is used.
    void SetUp() override {
        ClipCommandsTest::SetUp();
        ASSERT_TRUE(m_minuet);
        m_view = m_minuet->view.get();
        m_editor = &CEditTextCtl::For(*m_view);
        // The lambda reads m_addMode on each call, so a test can switch the mode after SetUp.
        m_editor->Tool().isAddMode = [this] { return m_addMode; };
        m_lyric = FirstLyric();
        ASSERT_NE(m_lyric, nullptr) << "the song's first page has lyrics";
        // Steps made by the editor are named after the object's type, so the expected name is
        // built the same way.
        m_editName = "Edit " + m_lyric->GetTypeName();
    }
    // Looks the lyric up anew on each call. An edit engraves the page again, after which a pointer
    // from before may no longer refer to the lyric on the page.
    KE::COndrel* FirstLyric() {
        KE::CScorePage* page = m_view->GetCurrentPage();
        if (!page) return nullptr;
        KE::CDescendentIterator it;
        return page->GetFirstDescendentOfClass(it, &KE::CLyric::classCLyric, true, 1, true);
    }
    // Reads the text from the page as it is now and not from m_lyric. The page must have a lyric.
    std::string LyricText() { return FirstLyric()->GetText()->GetTextPtr(); }
    const std::string& EditName() const { return m_editName; }

    CCantrixView* m_view = nullptr;
    CEditTextCtl* m_editor = nullptr;
    KE::COndrel* m_lyric = nullptr;
    bool m_addMode = false;
    std::string m_editName;
};

TEST_F(ClipTextEditorTest, UnchangedRollsBackAndFormatOrTextChangesAreWritten) {
    const int steps = UndoCount(*m_minuet);
    const std::string original = LyricText();
    ASSERT_TRUE(m_editor->BeginTextEdit(m_lyric, false, Qt::black, 0, 0));
    EXPECT_TRUE(m_editor->isVisible());
    EXPECT_EQ(m_editor->GetText().toStdString(), original);
    // Leaving with Escape closes the editor, and since the text is as it was, the edit is rolled
    // back without a step.
    QTest::keyClick(m_editor, Qt::Key_Escape);
    EXPECT_FALSE(m_editor->IsActive());
    EXPECT_EQ(UndoCount(*m_minuet), steps) << "an unchanged text leaves no step";

    // Bold alone still writes the text.
    ASSERT_TRUE(m_editor->BeginTextEdit(FirstLyric(), false, Qt::black, 0, 0));
    // The words stay the same, so only the changed format can be the reason for the new step.
    m_editor->SetBold(true);
    EXPECT_TRUE(m_editor->CommitEdit(true));
    EXPECT_EQ(UndoCount(*m_minuet), steps + 1);
    EXPECT_EQ(UndoName(*m_minuet), EditName());

    // Trailing line breaks are dropped.
    m_lyric = FirstLyric();
    ASSERT_TRUE(m_editor->BeginTextEdit(m_lyric, false, Qt::black, 0, 0));
    // The result is "Sing" alone, so the insertion takes the place of the old word and both
    // trailing line breaks are removed on commit.
    m_editor->InsertText(QStringLiteral("Sing\n\n"));
    m_editor->CommitEdit(true);
    // The commit starts a new layout, and LyricText reads from the page, so it has to wait.
    m_minuet->WaitForLayout();
    EXPECT_EQ(LyricText(), "Sing");
}

TEST_F(ClipTextEditorTest, ErasingDeletesInOneStepButLeavesNoTraceWhileAdding) {
    const int steps = UndoCount(*m_minuet);
    const std::string original = LyricText();
    // Adding: the tool's edit is open and the new object's text empty.
    m_addMode = true;
    // Opens the edit that the tool would have open while adding. The existing lyric, emptied
    // below, plays the part of the new object.
    ASSERT_TRUE(m_view->BeginEdit(QStringLiteral("Add Lyric")));
    m_lyric->GetText()->SetText("");
    ASSERT_TRUE(m_editor->BeginTextEdit(m_lyric, true, Qt::black, 0, 0));
    m_editor->CommitEdit(true);
    // Committing an empty text while adding rolls the whole open edit back. That removes the step
    // and also restores the old text checked below.
    EXPECT_EQ(UndoCount(*m_minuet), steps);
    m_minuet->WaitForLayout();
    EXPECT_EQ(LyricText(), original);

    m_addMode = false;
    // The rollback led to a new layout, so the lyric is fetched again before it is edited.
    m_lyric = FirstLyric();
    ASSERT_TRUE(m_editor->BeginTextEdit(m_lyric, false, Qt::black, 0, 0));
    m_editor->selectAll();
    QTest::keyClick(m_editor, Qt::Key_Delete);
    EXPECT_TRUE(m_editor->GetText().isEmpty());
    m_editor->CommitEdit(true);
    // Outside add mode the same empty text counts as a real change: the object is deleted, and
    // this takes one step that can be undone.
    EXPECT_EQ(UndoCount(*m_minuet), steps + 1);
    EXPECT_EQ(UndoName(*m_minuet), EditName());
}

TEST_F(ClipTextEditorTest, OpensOnAMissingLineAndTurningThePageCommits) {
    ASSERT_TRUE(m_editor->BeginTextEdit(m_lyric, false, Qt::black, 2, 3));
    EXPECT_EQ(CEditTextCtl::LineCount(m_editor->GetText()), 4);
    EXPECT_EQ(m_editor->textCursor().blockNumber(), 3);
    EXPECT_GE(m_editor->FrameWidth(), 1);
    m_editor->SetLineText(0, QStringLiteral("Hey"));
    m_view->repaint();
    QCoreApplication::processEvents();
    m_view->grab().save(test::OutputPath(QStringLiteral("clip_inplace_editor.png")));
    // Painting and handling events must not close the editor by themselves.
    EXPECT_TRUE(m_editor->IsActive());
    m_editor->CommitEdit(true);

    // A song of many pages with lyrics on its first.
    auto song = Open(test::WriteLongSong(120));
    ASSERT_TRUE(song);
    KE::CTrack* track = Tracks(*song)[0];
    SetRegion(*song, track, track, 0, 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("la li lo lu"));
    song->view->OnCommand(CClipboardCommands::kCmdPasteLyrics);
    // The pasted lyrics have to be engraved and laid out before the page can be searched for them.
    song->view->EngraveAndLayout(0, true);
    song->WaitForLayout();
    // Guards the test: with only one page there would be nothing to turn to.
    ASSERT_GT(song->PageCount(), 1);
    const int steps = UndoCount(*song);
    KE::CDescendentIterator it;
    KE::COndrel* lyric = song->view->GetCurrentPage()->GetFirstDescendentOfClass(it, &KE::CLyric::classCLyric, true, 1,
                                                                                 true);
    ASSERT_NE(lyric, nullptr);
    CEditTextCtl& editor = CEditTextCtl::For(*song->view);
    ASSERT_TRUE(editor.BeginTextEdit(lyric, false, Qt::black, 0, 0));
    // Changes the text, as an unchanged one would be rolled back and would not add the step
    // expected below.
    editor.InsertText(QStringLiteral("ha"));
    song->view->GoToPage(1);
    song->view->repaint();
    // The commit may need events to be handled first. The loop stops as soon as the editor closes
    // and gives up after five rounds, so a failure cannot hang the test.
    for (int i = 0; i < 5 && editor.IsActive(); ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(editor.IsActive());
    EXPECT_EQ(UndoCount(*song), steps + 1);

    EXPECT_EQ(CEditTextCtl::TwipsFor(120, 100), 230);
    EXPECT_EQ(CEditTextCtl::TwipsFor(105, 150), 290);
    // Position 4 is the d: a, b and the line break take 0 to 2 and c is 3. One break lies before
    // it, so the line is 1.
    EXPECT_EQ(CEditTextCtl::LineOfPosition(QStringLiteral("ab\ncd"), 4), 1);
    // Counts the letters of "cde" without the line break before them.
    EXPECT_EQ(CEditTextCtl::LineLength(QStringLiteral("ab\ncde"), 1), 3);
}

}  // namespace clipcommandstest
}  // namespace CX

namespace CX {
namespace clipcommandstest {

TEST_F(ClipCommandsTest, DialogsRefuseBadInputAndStayOpen) {
    const auto tracks = Tracks(*m_minuet);
    CViewDialogs::SNoteFilterChoice preset;
    preset.part = m_minuet->song->GetCurrentStaffArrangement();
    preset.tracks = {tracks[0]};
    preset.fromMeasure = 2, preset.fromBeat = 1, preset.toMeasure = 5, preset.toBeat = 1;
    CNoteFilterDlg filter(preset);
    filter.show();
    ASSERT_EQ(filter.Staves()->count(), int(tracks.size()));
    // The staff list starts with the staves named in the preset and leaves the others unselected.
    EXPECT_TRUE(filter.Staves()->item(0)->isSelected());
    EXPECT_FALSE(filter.Staves()->item(1)->isSelected());
    filter.grab().save(test::OutputPath(QStringLiteral("clip_note_filter_dialog.png")));

    // Measure 6 lies behind the end at measure 5, so accept must show the message and leave the
    // dialog open for a correction.
    filter.FromMeasure()->setValue(6);
    filter.accept();
    EXPECT_TRUE(filter.isVisible());
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts()[0].text, QStringLiteral("'From' location must be less than 'to' location."));
    // Now both ends are measure 5 beat 1. The order message speaks of "less than", but equal ends
    // pass.
    filter.FromMeasure()->setValue(5);
    filter.accept();
    EXPECT_EQ(filter.result(), QDialog::Accepted) << "equal locations are accepted";
    EXPECT_EQ(filter.Choice().tracks, std::vector<KE::CTrack*>{tracks[0]});

    CSelectTrackDlg select(QStringLiteral("Paste Staff Settings"), preset.part, nullptr);
    select.show();
    // No row is selected yet, so accepting only shows the message.
    select.accept();
    EXPECT_TRUE(select.isVisible());
    EXPECT_EQ(m_prompt.Prompts().back().text, QStringLiteral("Please select a staff, or click the Cancel button."));
    select.List()->setCurrentRow(1);
    select.accept();
    // Rows follow the staff order, so row 1 stands for tracks[1].
    EXPECT_EQ(select.Track(), tracks[1]);

    CPasteAsExtraMeasuresDlg measures(1, 33);
    EXPECT_EQ(measures.Measure(), 33);
    measures.MeasureBox()->setValue(50);
    // The box starts at 33, the top of its range from 1 to 33. A spin box limits a larger value to
    // its maximum, so 50 leaves it there and the dialog needs no message for it.
    EXPECT_EQ(measures.Measure(), 33) << "the spin box carries the range";
}

TEST_F(ClipCommandsTest, StaffSettingsGoFromOneStaffToAnother) {
    const auto tracks = Tracks(*m_minuet);
    KE::CTrack* picked = tracks[0];
    // Answers with whatever picked holds at that moment. The test changes it between commands to
    // choose first the source and then the destination.
    m_dialogs.dialogs.selectTrack = [&picked](const QString&, const QString&, KE::CStaffArrangement*,
                                              KE::CTrack*& track) {
        track = picked;
        return true;
    };
    // The clipboard is shared by all views and may still hold something from an earlier test,
    // which would spoil the check for nothing copied.
    CClipboardCommands::Clipboard().Clear();
    picked = tracks[1];
    m_minuet->view->OnCommand(CClipboardCommands::kCmdPasteStaffSettings);
    ASSERT_EQ(m_prompt.Prompts().size(), 1u) << "nothing copied yet";
    const int channel = tracks[1]->GetMidiChannel();
    // The two channels must differ at the start, or the equal channels at the end would not show
    // that anything was pasted.
    ASSERT_NE(tracks[0]->GetMidiChannel(), channel);

    picked = tracks[0];
    m_minuet->view->OnCommand(CClipboardCommands::kCmdCopyStaffSettings);
    picked = tracks[1];
    m_minuet->view->OnCommand(CClipboardCommands::kCmdPasteStaffSettings);
    EXPECT_EQ(UndoName(*m_minuet), "Paste Staff Settings");
    EXPECT_EQ(tracks[1]->GetMidiChannel(), tracks[0]->GetMidiChannel());
    EXPECT_EQ(tracks[1]->GetHideWhenEmpty(), 0);
}

}  // namespace clipcommandstest
}  // namespace CX

namespace CX {
namespace clipcommandstest {

TEST_F(ClipTextEditorTest, SelectedLyricsCopyAsTextAndTakePastedText) {
    KE::CScore& score = m_minuet->Score();
    KE::CDescendentIterator it;
    KE::COndrel* first = m_view->GetCurrentPage()->GetFirstDescendentOfClass(it, &KE::CLyric::classCLyric, true, 1,
                                                                             true);
    // Goes on with the iterator from the search above, so this is the next lyric on the same page.
    KE::COndrel* second = m_view->GetCurrentPage()->GetNextDescendent(it);
    ASSERT_NE(second, nullptr);
    score.ClearSelection(false);
    score.SelectObject(first, 1);
    score.SelectObject(second, 1);
    // Each word is followed by a space, the last one too, as in the text made for a whole region.
    const std::string words = first->GetText()->GetTextPtr() + " " + second->GetText()->GetTextPtr() + " ";
    // Emptied first, so that text left from before cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    m_view->OnCommand(CClipboardCommands::kCmdCopy);
    // No region is set, but the selected lyrics are enough for the command, so the region message
    // does not appear.
    EXPECT_TRUE(m_prompt.Prompts().empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Verse>> 1: " + words);

    score.ClearSelection(false);
    score.SelectObject(first, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("Hop"));
    // Read before the paste, because the object may no longer be there once the page has been
    // engraved again.
    const std::string type = first->GetTypeName();
    m_view->OnCommand(CClipboardCommands::kCmdPaste);
    EXPECT_EQ(UndoName(*m_minuet), "Paste " + type);
    // The page is engraved again: the lyric is found anew.
    m_minuet->WaitForLayout();
    EXPECT_EQ(LyricText(), "Hop");
}

}  // namespace clipcommandstest
}  // namespace CX
