// The edit cycle on a real transcribed song: one named undo step per edit,
// the view's state coming back with undo and redo, refusal while playing,
// rollback, and undo from the drop-down list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/view/LayOutOnPaper.h"
#include "app/shell/StandInSongDocument.h"
#include "app/view/EditCycle.h"
#include "app/view/EditCycleView.h"
#include "app/view/PaletteButtonHost.h"
#include "app/view/ToolHost.h"
#include "app/view/UndoableTool.h"
#include "app/view/ViewUndoObject.h"
#include "app/view/ViewUndoSnapshot.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/RangeSelectionEngine.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "undo/UndoData.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// A score whose worker stops are counted, to see that undo and redo stop it
// before they change anything.
class CountingScore : public KE::CScore {
public:
    using KE::CScore::CScore;
    // Counts the call and then really stops the worker, so the tests run with the true threading
    // behaviour.
    int StopLayoutThread() override {
        ++stops;
        return KE::CScore::StopLayoutThread();
    }
    int stops = 0;
};

// Gives the range engine the score it needs and no staff arrangement. The tests set its public
// range fields directly.
class FakeRange : public KE::CRangeSelectionEngine {
public:
    explicit FakeRange(KE::CScore& score) : m_score(score) {}
    KE::CScore* GetScore() override { return &m_score; }
    KE::CStaffArrangement* GetStaffArrangement() override { return nullptr; }

private:
    KE::CScore& m_score;
};

// Whatever command is set is the button reported next, so a restored snapshot can be read straight
// from the field.
class FakePalette : public CPaletteButtonHost {
public:
    int CurrentButton() const override { return button; }
    void SetCurrentCommand(int command) override { button = command; }
    int button = 0;
};

// What a tool keeps of its own in the snapshot.
struct ToolState : KE::CUndoData {
    // Derives from CUndoData so that the snapshot can own it without knowing the tool. The tool
    // finds its own type again by dynamic_cast.
    explicit ToolState(int v) : value(v) {}
    int value;
};

class FakeTool : public CUndoableTool {
public:
    // A fresh object for each snapshot, so the states at the beginning and the end of an edit do
    // not share a value.
    void SaveUndoState(CViewUndoSnapshot& s) override { s.toolState = std::make_unique<ToolState>(typed); }
    void RestoreUndoState(CViewUndoSnapshot& s) override {
        // A snapshot with no tool state, or with that of another kind of tool, leaves the typed
        // value as it is.
        if (auto* state = dynamic_cast<ToolState*>(s.toolState.get())) typed = state->value;
    }
    int typed = 0;
};

// With no active tool the pointer is null. The default tool is what the view falls back to when a
// snapshot names none.
class FakeTools : public CToolHost {
public:
    CUndoableTool* ActiveTool() const override { return active; }
    CUndoableTool* DefaultTool() const override { return defaultTool; }
    void SetCurrentTool(CUndoableTool* tool) override { active = tool; }
    CUndoableTool* active = nullptr;
    CUndoableTool* defaultTool = nullptr;
};

// The view as the edit cycle sees it, reduced to plain fields. Tests set them as the user would
// and read them after undo, redo or abort to see what was restored.
class FakeView : public CEditCycleView {
public:
    // The range takes the constructor's argument, not m_score: range is declared earlier and so is
    // initialised before that reference is bound.
    FakeView(KE::CSong& song, CountingScore& score) : range(score), m_song(song), m_score(score) {}

    KE::CScore* EditScore() const override { return &m_score; }
    KE::CSong* EditSong() const override { return &m_song; }
    bool IsPlaying() const override { return playing; }
    // Answers true once for each pending text, as an editor that closes when its text is
    // committed.
    bool CommitTextEditor() override {
        if (!textPending) return false;
        textPending = false;
        return true;
    }
    KE::CRangeSelectionEngine* RangeSelection() override { return &range; }
    long CurrentPageMeasure() const override { return pageMeasure; }
    // Also notes how often the worker had been stopped by now, which lets a test prove that the
    // stop came before the restoring and not merely at some time during the undo.
    void SetCurrentPageMeasure(long measure) override {
        pageMeasure = measure;
        stopsWhenRestored = m_score.stops;
    }
    long CurrentPageLastMeasure() const override { return pageLastMeasure; }
    bool AreTrackControlsShown() const override { return trackControls; }
    void SetTrackControlsShown(bool shown) override { trackControls = shown; }
    long SnapshotWord() const override { return word; }
    void SetSnapshotWord(long w) override { word = w; }
    CPaletteButtonHost* PaletteButtons() const override { return &palette; }
    CToolHost* Tools() const override { return &tools; }
    // One entry per host update, true for undo and false for redo, so the length shows how many
    // updates a command caused.
    void AfterUndoRedo(bool undone) override { updates.push_back(undone); }

    bool playing = false;
    bool textPending = false;
    FakeRange range;
    long pageMeasure = 0;
    long pageLastMeasure = -1;
    bool trackControls = false;
    long word = 1;
    // Mutable because the const getters of the interface hand out pointers through which the
    // palette and the tools are changed.
    mutable FakePalette palette;
    mutable FakeTools tools;
    std::vector<bool> updates;
    // Stays -1 until a page measure is restored, a value no stop count can have.
    int stopsWhenRestored = -1;

private:
    KE::CSong& m_song;
    CountingScore& m_score;
};

// The measures each host update named.
std::vector<int> g_afterEditMeasures;
// What the after-edit hook answers: 1 accepts the edit, 0 refuses it and makes the end of the edit
// roll back.
int g_afterEditAnswer = 1;
// The hooks are plain function pointers, so what they record is kept in globals, and SetUp has to
// reset these for each test.
int RecordAfterEdit(KE::CSong*, void*, int measure) {
    g_afterEditMeasures.push_back(measure);
    return g_afterEditAnswer;
}
// Accepts every change by doing nothing.
void AllowChange(KE::CSong*, void*) {}

// Builds the chain that an edit runs through: the document's song, a score on it, the fake view,
// the undo object that saves and restores that view, and the cycle that drives them. Each link
// refers to the ones before it, which fixes the order of building and of taking down.
class EditCycleTest : public ::testing::Test {
protected:
    // The drawing and symbol layers are registered once, before the first score is engraved.
    static void SetUpTestSuite() {
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
    }

    void SetUp() override {
        const KE::CEngineResult read = m_doc.Load(QStringLiteral(KE_TEST_DATA_DIR "/format1_meters.mid"));
        ASSERT_TRUE(read);
        m_song = m_doc.GetSong();
        ASSERT_TRUE(m_song && m_song->IsUndoEnabled());
        // Every edit in these tests now ends in RecordAfterEdit, which sees the measure to update
        // and can veto.
        m_song->SetHostCallbacks(&AllowChange, &RecordAfterEdit, nullptr);
        g_afterEditMeasures.clear();
        g_afterEditAnswer = 1;
        m_score = std::make_unique<CountingScore>(m_song, nullptr);
        m_view = std::make_unique<FakeView>(*m_song, *m_score);
        m_undoObject = std::make_unique<CViewUndoObject>(*m_view);
        // From here on, steps of this undo manager carry view state. One test detaches the object
        // to get a step without it.
        m_undoObject->Attach(m_song->GetUndoManager());
        m_cycle = std::make_unique<CEditCycle>(*m_view, *m_undoObject);
        // The tests look for drawn chords, so the song has to be laid out before they begin.
        ReEngrave();
        m_view->tools.defaultTool = &m_defaultTool;
    }
    void TearDown() override {
        // The pointer is null if SetUp failed early, for example when the file did not load.
        // Otherwise the worker must be still before the objects it works on go.
        if (m_score) m_score->StopLayoutThread();
        // Taken down in the reverse order of building, so no object outlives one it refers to.
        m_cycle.reset();
        m_undoObject.reset();
        m_view.reset();
        m_score.reset();
    }

    // Every measure engraved afresh and laid out, as the view does after undo:
    // the drawn objects are new, the selection's handles find them again.
    void ReEngrave() {
        // Without this, measures that count as up to date could keep their old objects, and
        // finding the selection again would prove nothing.
        m_song->MarkAllMeasuresDirty(true);
        ASSERT_NE(m_song->GetCurrentStaffArrangement(), nullptr);
        KE::TestViews::LayOutOnPaper(*m_song, *m_score, 300);
        ASSERT_FALSE(KE::TakeLayoutFailure(*m_score));
        ASSERT_GT(m_score->GetPageCount(), 0);
        // The selection may still hold pointers to objects of the former layout. Forgetting them
        // makes it look its handles up among the new ones.
        m_score->GetSelection()->ForgetResolvedObjects();
    }

    // The drawn chords in score order.
    std::vector<KE::COndrel*> Chords() {
        // These pointers are good only until the next ReEngrave. Tests that compare across one
        // keep a Place instead.
        std::vector<KE::COndrel*> out;
        KE::CDescendentIterator it;
        const CRuntimeClass* cls = KE::CScoreServices::Get()->ChordClass();
        for (KE::COndrel* o = m_score->GetFirstDescendentOfClass(it, cls, true, 1, false); o;
             o = m_score->GetNextDescendent(it))
            out.push_back(o);
        return out;
    }
    // Track and location name a chord independently of the drawn object, so they stay equal when
    // engraving replaces that object.
    struct Place {
        KE::CTrack* track = nullptr;
        KE::CLocation location;
        bool operator==(const Place& o) const { return track == o.track && location == o.location; }
    };
    static Place PlaceOf(KE::COndrel* o) {
        Place p;
        p.track = o->GetTrack();
        o->GetLocation(p.location);
        return p;
    }
    // Reads the selection as places, in the order the score gives them, and thereby resolves the
    // handles after a new layout.
    std::vector<Place> SelectedPlaces() {
        std::vector<Place> out;
        KE::POSITION pos = nullptr;
        for (KE::COndrel* o = m_score->GetFirstSelected(pos); o; o = m_score->GetNextSelected(pos))
            out.push_back(PlaceOf(o));
        return out;
    }
    std::string Title() const { return m_song->GetTitle(); }
    KE::CUndoManager& Undo() { return *m_song->GetUndoManager(); }
    // The buffer starts zeroed, so the result is an empty string if nothing is written to it.
    std::string UndoName() {
        char name[128] = {};
        Undo().GetUndoName(name, sizeof name);
        return name;
    }
    // One edit that changes the song's title.
    int TitleEdit(const std::string& name, const std::string& title) {
        // A refused edit returns here with 0, before the title is touched. Otherwise the result is
        // that of EndEdit, which is 0 after a veto.
        if (!m_cycle->BeginEdit(name, 0, true)) return 0;
        m_song->SetTitle(m_song->GetActiveUndoManager(), title);
        return m_cycle->EndEdit(-1, true);
    }

    // Declared first and so destroyed last, since m_song and all that is built on it come from
    // this document.
    CStandInSongDocument m_doc;
    KE::CSong* m_song = nullptr;
    std::unique_ptr<CountingScore> m_score;
    std::unique_ptr<FakeView> m_view;
    std::unique_ptr<CViewUndoObject> m_undoObject;
    std::unique_ptr<CEditCycle> m_cycle;
    FakeTool m_defaultTool;
};

// Sets the view to one state before the edit and to another during it. Undo must bring back the
// first and redo the second, while the title goes along with them.
TEST_F(EditCycleTest, UndoAndRedoBringBackTheViewStateOfTheirEdit) {
    const std::vector<KE::COndrel*> chords = Chords();
    ASSERT_GE(chords.size(), 3u);
    const std::string oldTitle = Title();

    // The view as the user left it before the edit.
    m_score->GetSelection()->SelectObject(chords[1], 0, false);
    m_score->GetSelection()->SelectObject(chords[2], 0, false);
    // Noted as places now, because the chord pointers do not survive the ReEngrave further down.
    const std::vector<Place> selected = {PlaceOf(chords[1]), PlaceOf(chords[2])};
    FakeTool noteTool;
    noteTool.typed = 7;
    m_view->pageMeasure = 4;
    m_view->range.State = KE::CRangeSelectionEngine::kComplete;
    m_view->range.FromTrack = selected[0].track;
    m_view->range.ToTrack = selected[1].track;
    m_view->range.StartLocation = selected[0].location;
    m_view->range.EndLocation = selected[1].location;
    m_view->palette.button = 42210;
    m_view->tools.active = &noteTool;
    m_view->trackControls = true;
    m_view->word = 5;

    // The view state is saved as the edit begins, so everything set above belongs to the undo
    // side.
    ASSERT_EQ(m_cycle->BeginEdit("Change Title", 0, true), 1);
    m_song->SetTitle(m_song->GetActiveUndoManager(), "Changed");
    // What the edit and the user did to the view meanwhile.
    m_score->ClearSelection(false);
    // These values differ from those before the edit, so a field that is not restored shows up in
    // the checks below.
    m_view->pageMeasure = 12;
    m_view->range.Clear();
    m_view->palette.button = 0;
    m_view->tools.active = nullptr;
    noteTool.typed = 0;
    m_view->trackControls = false;
    m_view->word = 9;
    // The state at this moment is the one redo has to bring back: page measure 12, no range, no
    // active tool.
    ASSERT_EQ(m_cycle->EndEdit(-1, true), 1);

    EXPECT_EQ(Undo().GetCount(), 1);
    EXPECT_EQ(UndoName(), "Change Title");
    EXPECT_EQ(Title(), "Changed");

    ASSERT_EQ(m_cycle->OnUndoRedoCommand(CEditCycle::kUndoCommand), true);
    EXPECT_EQ(Title(), oldTitle);
    // The host is told once, after the undo.
    EXPECT_EQ(m_view->updates, std::vector<bool>{true});
    EXPECT_EQ(m_view->pageMeasure, 4);
    EXPECT_EQ(m_view->range.State, KE::CRangeSelectionEngine::kComplete);
    EXPECT_EQ(m_view->range.FromTrack, selected[0].track);
    EXPECT_EQ(m_view->range.EndLocation, selected[1].location);
    EXPECT_EQ(m_view->palette.button, 42210);
    EXPECT_EQ(m_view->tools.active, &noteTool);
    // The active tool had been cleared and its value set to 0. The tool from the snapshot is made
    // current again and gets its own 7 back.
    EXPECT_EQ(noteTool.typed, 7);
    EXPECT_TRUE(m_view->trackControls);
    EXPECT_EQ(m_view->word, 5);
    // The selection comes back by handle: after re-engraving it finds the
    // newly drawn chords at the same places.
    ReEngrave();
    EXPECT_EQ(SelectedPlaces(), selected);

    // Redo swaps the state of the edit's end back in.
    ASSERT_EQ(m_cycle->OnUndoRedoCommand(CEditCycle::kRedoCommand), true);
    EXPECT_EQ(Title(), "Changed");
    EXPECT_EQ(m_view->updates, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_view->pageMeasure, 12);
    EXPECT_EQ(m_view->range.State, KE::CRangeSelectionEngine::kNoRange);
    EXPECT_EQ(m_view->palette.button, 0);
    // No tool was active when the edit ended, so redo falls back to the default tool instead of
    // leaving none.
    EXPECT_EQ(m_view->tools.active, &m_defaultTool);
    EXPECT_EQ(m_view->word, 9);
    ReEngrave();
    EXPECT_TRUE(SelectedPlaces().empty());
}

// Leaves one finished edit and a selection, then starts playback. A refusal must not disturb
// either.
TEST_F(EditCycleTest, EditsWhilePlayingAreRefusedAndChangeNothing) {
    const std::vector<KE::COndrel*> chords = Chords();
    ASSERT_FALSE(chords.empty());
    m_score->GetSelection()->SelectObject(chords[0], 0, false);
    ASSERT_EQ(TitleEdit("First", "One"), 1);
    const int stops = m_score->stops;

    m_view->playing = true;
    EXPECT_EQ(m_cycle->BeginEdit("Refused", 0, true), 0);
    // The refusal comes before the worker is stopped, so layout goes on undisturbed during
    // playback.
    EXPECT_EQ(m_score->stops, stops);
    EXPECT_FALSE(Undo().IsTransactionOpen());
    EXPECT_EQ(Undo().GetCount(), 1);
    EXPECT_EQ(SelectedPlaces(), std::vector<Place>{PlaceOf(chords[0])});
    // Undo and redo wait for the sequencer to stop as well.
    EXPECT_EQ(m_cycle->UndoRedo(true, 1), 0);
    EXPECT_EQ(Title(), "One");
    EXPECT_TRUE(m_view->updates.empty());

    // A display toggle may open its edit during playback.
    EXPECT_EQ(m_cycle->BeginEdit("Toggle", 0, false), 1);
    EXPECT_EQ(m_cycle->EndEdit(0, false), 1);
}

// Picks several steps at once from the drop-down lists, where the command's offset from the first
// entry is one less than the number of steps.
TEST_F(EditCycleTest, UndoingFiveFromTheListUpdatesTheViewOnceAfterStoppingTheWorker) {
    for (int i = 1; i <= 6; ++i) {
        // Each edit begins on a page measure equal to its number, so the restored measure tells
        // which edit was undone last.
        m_view->pageMeasure = i;
        ASSERT_EQ(TitleEdit("Edit " + std::to_string(i), "Title " + std::to_string(i)), 1);
    }
    ASSERT_EQ(Undo().GetCount(), 6);
    // A value no edit saved, so the measure read later must come from a snapshot.
    m_view->pageMeasure = 99;
    const int stops = m_score->stops;

    // Offset 4 means five steps: edits 6, 5, 4, 3 and 2 are undone, which leaves "Title 1".
    EXPECT_TRUE(m_cycle->OnUndoRedoCommand(CEditCycle::kFirstUndoEntry + 4));
    EXPECT_EQ(Title(), "Title 1");
    EXPECT_EQ(m_view->pageMeasure, 2);  // where the user was when the second edit began
    EXPECT_EQ(m_view->updates, std::vector<bool>{true});
    EXPECT_EQ(m_score->stops, stops + 1);
    EXPECT_EQ(m_view->stopsWhenRestored, stops + 1);  // stopped before the first step ran
    EXPECT_EQ(UndoName(), "Edit 1");

    // Redo, three from its list: the worker stops first here too.
    m_view->updates.clear();
    // Offset 2 means three steps: edits 2, 3 and 4 are done again, which gives "Title 4".
    EXPECT_TRUE(m_cycle->OnUndoRedoCommand(CEditCycle::kFirstRedoEntry + 2));
    EXPECT_EQ(Title(), "Title 4");
    EXPECT_EQ(m_view->updates, std::vector<bool>{false});
    EXPECT_EQ(m_score->stops, stops + 2);
    EXPECT_EQ(m_view->stopsWhenRestored, stops + 2);

    // More steps than the history holds: as many as there are, one update.
    m_view->updates.clear();
    // Offset 11 asks for twelve steps, but only edits 4 to 1 are left. The command still counts as
    // handled.
    EXPECT_TRUE(m_cycle->OnUndoRedoCommand(CEditCycle::kFirstUndoEntry + 11));
    // With no buffer the call only answers whether there is a step to name; -1 means there is
    // none.
    EXPECT_EQ(Undo().GetUndoName(nullptr, 0), -1);
    EXPECT_EQ(m_view->updates, std::vector<bool>{true});
    // Nothing left to undo: no update, no worker stop.
    m_view->updates.clear();
    const int before = m_score->stops;
    EXPECT_EQ(m_cycle->UndoRedo(true, 1), 0);
    EXPECT_TRUE(m_view->updates.empty());
    EXPECT_EQ(m_score->stops, before);
    // A command outside the undo and redo entries is reported as not handled.
    EXPECT_FALSE(m_cycle->OnUndoRedoCommand(35300));
}

// EndEdit replaces a negative measure by the last one of the current page, while EndEditAt hands
// it on unchanged. The same page measure 7 therefore gives 7 in the first case and -1 in the
// third.
TEST_F(EditCycleTest, EndEditNamesTheMeasureTheHostUpdates) {
    struct Case {
        long pageLast;
        long measure;
        bool at;
        int expected;
    };
    const Case cases[] = {
        {7, -1, false, 7},    // the current page's last measure
        {-1, -1, false, -1},  // no current page: everything
        {7, -1, true, -1},    // EndEditAt passes a negative measure on
        {7, 3, false, 3},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison also proves that an edit causes exactly one
        // update.
        g_afterEditMeasures.clear();
        m_view->pageLastMeasure = c.pageLast;
        ASSERT_EQ(m_cycle->BeginEdit("Edit", 0, true), 1);
        m_song->SetTitle(m_song->GetActiveUndoManager(), "T" + std::to_string(c.measure));
        c.at ? m_cycle->EndEditAt(c.measure, true) : m_cycle->EndEdit(c.measure, true);
        EXPECT_EQ(g_afterEditMeasures, std::vector<int>{c.expected}) << c.pageLast << " " << c.measure << " " << c.at;
    }
}

// Two ways for an edit to fail, by an abort and by the hook's veto. Both must restore the title
// and the view from the edit's beginning and leave only the step "Kept".
TEST_F(EditCycleTest, AnAbortedOrVetoedEditLeavesSongViewAndHistoryAsBefore) {
    ASSERT_EQ(TitleEdit("Kept", "Kept"), 1);
    m_view->pageMeasure = 3;
    m_view->palette.button = 42201;
    ASSERT_EQ(m_cycle->BeginEdit("Failing", 0, true), 1);
    m_song->SetTitle(m_song->GetActiveUndoManager(), "Half done");
    m_view->pageMeasure = 8;
    m_view->palette.button = 0;
    // The page measure goes from 8 back to 3 and the button from 0 back to its earlier value,
    // because the abort uses the state saved by BeginEdit.
    m_cycle->AbortEdit();
    EXPECT_EQ(Title(), "Kept");
    EXPECT_EQ(m_view->pageMeasure, 3);
    EXPECT_EQ(m_view->palette.button, 42201);
    EXPECT_FALSE(Undo().IsTransactionOpen());
    EXPECT_EQ(Undo().GetCount(), 1);
    EXPECT_EQ(UndoName(), "Kept");

    // The document's after-edit hook refuses: the end rolls the edit back.
    ASSERT_EQ(m_cycle->BeginEdit("Vetoed", 0, true), 1);
    m_song->SetTitle(m_song->GetActiveUndoManager(), "Vetoed");
    m_view->pageMeasure = 9;
    // Set only now, so that the edits before this one could end normally.
    g_afterEditAnswer = 0;
    EXPECT_EQ(m_cycle->EndEdit(-1, true), 0);
    EXPECT_EQ(Title(), "Kept");
    // The abort had left the measure at 3, so the vetoed edit began there, and its 9 is dropped.
    EXPECT_EQ(m_view->pageMeasure, 3);
    EXPECT_FALSE(Undo().IsTransactionOpen());
    EXPECT_EQ(Undo().GetCount(), 1);
}

TEST_F(EditCycleTest, CommittedTextStartsTheEditFromAnEmptySelection) {
    const std::vector<KE::COndrel*> chords = Chords();
    ASSERT_FALSE(chords.empty());
    m_score->GetSelection()->SelectObject(chords[0], 0, false);
    // BeginEdit commits this pending text first. When text was committed the old selection is
    // cleared, whereas without it the selection stays.
    m_view->textPending = true;
    ASSERT_EQ(m_cycle->BeginEdit("After text", 0, true), 1);
    EXPECT_TRUE(SelectedPlaces().empty());
    EXPECT_EQ(m_cycle->EndEdit(0, false), 1);
}

// Covers a step that was completed without view state and gets it added afterwards, without
// becoming a second step.
TEST_F(EditCycleTest, ViewStateRecordedAfterTheEditComesBackWithUndo) {
    // A tool that closed its edit before the view was attached.
    m_undoObject->Attach(nullptr);
    ASSERT_EQ(TitleEdit("Tool edit", "Tooled"), 1);
    m_undoObject->Attach(m_song->GetUndoManager());
    // Saved as the state for undo although the edit is over. Undo later takes the view from 10
    // back to this 6.
    m_view->pageMeasure = 6;
    m_cycle->RecordViewStateInLastEdit();
    m_cycle->RecordViewStateInLastEdit();  // recorded once only
    EXPECT_EQ(Undo().GetCount(), 1);
    EXPECT_EQ(UndoName(), "Tool edit");

    m_view->pageMeasure = 10;
    ASSERT_EQ(m_cycle->UndoRedo(true, 1), 1);
    EXPECT_EQ(m_view->pageMeasure, 6);
    EXPECT_NE(Title(), "Tooled");
}

// With undo off an edit still succeeds and changes the title, but it leaves no step. Recording
// view state then has nothing to add to, and an undo does 0 steps without updating the view.
TEST_F(EditCycleTest, WithUndoOffNoViewStateIsRecorded) {
    m_song->SetUndoEnabled(0);
    m_view->pageMeasure = 2;
    ASSERT_EQ(TitleEdit("Unrecorded", "Off"), 1);
    m_cycle->RecordViewStateInLastEdit();
    EXPECT_EQ(Title(), "Off");
    EXPECT_EQ(Undo().GetCount(), 0);
    EXPECT_EQ(m_cycle->UndoRedo(true, 1), 0);
    EXPECT_TRUE(m_view->updates.empty());
}

}  // namespace
}  // namespace CX
