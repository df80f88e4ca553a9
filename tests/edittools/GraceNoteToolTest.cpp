// The grace-note tool on a real score view: selected short notes become
// grace notes borrowing time from the left or right (with a slur in the same
// undo step when asked), a note on a beat borrowing from the left makes no
// group, and stem and slash commands change the selected grace notes.
#include <gtest/gtest.h>

#include "app/tools/GraceNoteTool.h"
#include "scrivel/symbols/SlurEdits.h"
#include "tests/edittools/SignToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

// C D e F | g A B C | C  (e and g last 60 ticks; g stands on the beat)
class GraceNoteToolTest : public signtest::SignToolFixture {
protected:
    QString SongPath() override {
        return signtest::WriteNotes(QStringLiteral("grace-tool"), {{60, 0, 480},
                                                                   {62, 480, 420},
                                                                   {64, 900, 60},
                                                                   {65, 960, 960},
                                                                   {67, 1920, 60},
                                                                   {69, 1980, 420},
                                                                   {71, 2400, 960},
                                                                   {72, 3360, 480},
                                                                   {60, 3840, 480}});
    }
    CGraceNoteTool& Tool() { return ToolOf<CGraceNoteTool>(CToolMgr::kGraceNote); }
    void SelectForGrace(std::initializer_list<KE::CNoteHead*> heads) {
        m_tools->SetFilterMode(CToolMgr::kFilterGrace);
        Score().ClearSelection(false);
        for (KE::CNoteHead* h : heads) {
            ASSERT_NE(h, nullptr);
            Score().SelectObject(h, 1);
        }
        m_tools->NotifySelectionChanged();
    }
};

TEST_F(GraceNoteToolTest, SlurFromTheNoteAtLeftComesInTheSameStep) {
    Use(CToolMgr::kGraceNote, false);
    SelectForGrace({Head(0, 900, 64)});
    ASSERT_EQ(m_tools->GetActiveTool(), &Tool());
    const Bytes before = SongBytes();
    const int steps = Steps();
    Command(CGraceNoteTool::kSlurLeft);
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Convert Notes to Grace Notes");
    KE::CChord* grace = nullptr;
    for (long t = 480; t < 1920 && !grace; t += 20)
        if (KE::CChord* c = ChordAt(0, t); c && c->IsSmall()) grace = c;
    ASSERT_NE(grace, nullptr) << "the E is a grace note";
    EXPECT_EQ(grace->GetFirstNoteHead()->GetPitch(), 64);
    EXPECT_NE(KE::FindSlurAt(Score(), Track(), 0, KE::CSlice::FromTicks(480), 0), nullptr)
        << "a slur from the D, the note at left";
    ExpectUndoRedoExact(before);

    // Stem and slash of the selected grace note.
    SelectForGrace({grace->GetFirstNoteHead()});
    Type("gsu");
    EXPECT_EQ(UndoName(), "Set Grace Note Stem Direction");
    for (long t = 480; t < 1920; t += 20)
        if (KE::CChord* c = ChordAt(0, t); c && c->IsSmall()) grace = c;
    EXPECT_EQ(grace->GetGraceStemDirection(), KE::kStemUp);
}

TEST_F(GraceNoteToolTest, ANoteOnABeatBorrowingFromTheLeftMakesNoGroup) {
    Use(CToolMgr::kGraceNote, false);
    SelectForGrace({Head(1, 0, 67)});
    const Bytes before = SongBytes();
    const int steps = Steps();
    Type("gl");
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(GraceNoteToolTest, EntrySettingsFollowTheTypedValues) {
    Use(CToolMgr::kGraceNote, true);
    Type("16");
    EXPECT_EQ(Tool().duration, 120);
    Type("33");
    EXPECT_EQ(Tool().tuplet, 3);
    EXPECT_EQ(Tool().EntryDuration(), 80);
    Type("gr");
    EXPECT_EQ(Tool().entryConversion, CGraceNoteTool::kBorrowRight);
}

}  // namespace
}  // namespace CX
