// Note entry on a real score view: clicks at points taken from the page's
// own staff positions add notes of the entry value, at the same time and
// voice they join the chord there; sequential and cut entry end the notes
// sounding at the click; the keyboard's insertion point steps by the entry
// step.
#include <gtest/gtest.h>

#include "app/tools/NoteToolEdits.h"
#include "app/tools/NoteToolEntry.h"
#include "tests/edittools/NoteToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

// Enters notes by clicks and by the keyboard's insertion point, then checks which note arose, how
// neighbouring notes were cut and how the undo step is named. At turns a time and a staff depth
// into a device point, and HitAt asks the entry object what location and pitch it reads there. The
// same point then goes to AddNoteAt, and the note is looked up by the pitch read. The entry mode,
// note value and voice persist between calls, so commands sent early in a test shape later clicks.
// A second object, the edits, serves only to read note times.
class NoteToolEntryTest : public notetest::NoteViewFixture {
protected:
    void SetUp() override {
        NoteViewFixture::SetUp();
        m_entry = std::make_unique<CNoteToolEntry>(View());
        m_entry->showStatus = [this](const QString& text, bool) { m_status = text; };
        m_edits = std::make_unique<CNoteToolEdits>(View());
        // The voice is reached through the class and not through this entry object, so a value set
        // elsewhere could outlast one test; each test starts from voice 0.
        CNoteToolEntry::CurrentVoice() = 0;
    }
    void TearDown() override {
        m_entry.reset();
        m_edits.reset();
        NoteViewFixture::TearDown();
    }
    // The hit at a point, which the test reads rather than assumes.
    CNoteToolEntry::SHit HitAt(QPoint point) {
        CNoteToolEntry::SHit hit;
        // A fatal assertion cannot be used in a function that returns a value. A missed hit is
        // reported, and the caller still goes on with whatever hit holds.
        EXPECT_TRUE(m_entry->HitTest(point, hit));
        return hit;
    }
    // Written length, as notated. The head must not be null, so tests check the lookup first where
    // the note is new.
    long LengthOf(KE::CNoteHead* head) {
        return m_edits->TimesOf(*head).writtenRelease - m_edits->TimesOf(*head).writtenAttack;
    }

    // Sounding length. It can be shorter than the written one because the song's release
    // adjustment applies to it.
    long PlayedLengthOf(KE::CNoteHead* head) {
        return m_edits->TimesOf(*head).performedRelease - m_edits->TimesOf(*head).performedAttack;
    }

    std::unique_ptr<CNoteToolEntry> m_entry;
    std::unique_ptr<CNoteToolEdits> m_edits;
    QString m_status;
};

TEST_F(NoteToolEntryTest, ClickAddsANoteOfTheEntryValueAndJoinsTheChordThere) {
    // The value commands used in these tests are 10000 plus the ticks of the note value, here 240.
    m_entry->OnEntryCommand(10240);  // eighth
    const QPoint point = At(1, 480, 2);
    const CNoteToolEntry::SHit hit = HitAt(point);
    ASSERT_EQ(hit.location.m_measure, 1);
    ASSERT_EQ(hit.location.m_slice.ToTicks(), 480);
    // If the point fell on the A itself, the lookup of the new note would find the old one and the
    // chord check would prove nothing.
    ASSERT_NE(hit.pitch, 69) << "a pitch other than the A there";
    const Bytes before = SongBytes();
    const int steps = Undo().GetCount();

    ASSERT_TRUE(m_entry->AddNoteAt(point)) << m_status.toStdString();
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Note");
    KE::CNoteHead* added = Head(1, 480, hit.pitch);
    KE::CNoteHead* old = Head(1, 480, 69);
    ASSERT_NE(added, nullptr);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(added->GetChord(), old->GetChord()) << "one chord at one time and voice";
    ExpectUndoRedoExact(before);
}

TEST_F(NoteToolEntryTest, ClickBetweenNotesStartsANewNoteOfTheValue) {
    m_entry->OnEntryCommand(10120);  // sixteenth
    // Tick 240 lies halfway through the opening quarter C, where no note begins, so there is no
    // chord to join.
    const QPoint point = At(0, 240, 4);
    const CNoteToolEntry::SHit hit = HitAt(point);
    ASSERT_EQ(hit.location.m_slice.ToTicks(), 240);
    ASSERT_TRUE(m_entry->AddNoteAt(point)) << m_status.toStdString();
    KE::CNoteHead* added = Head(0, 240, hit.pitch);
    ASSERT_NE(added, nullptr);
    // The played note has the entry value, less the song's release adjustment.
    EXPECT_LE(PlayedLengthOf(added), 120);
    // The lower bound leaves room for an adjustment of less than 30 ticks and rules out a note of
    // some shorter value.
    EXPECT_GT(PlayedLengthOf(added), 90);
}

TEST_F(NoteToolEntryTest, SequentialNoteLastsUntilTheNextAndCutsTheOneBefore) {
    m_entry->OnEntryCommand(CNoteToolEntry::kCmdSequential);
    ASSERT_EQ(m_entry->entryMode, CNoteToolEntry::kSequential);
    const QPoint point = At(0, 240, 3);
    const CNoteToolEntry::SHit hit = HitAt(point);
    ASSERT_TRUE(m_entry->AddNoteAt(point)) << m_status.toStdString();
    EXPECT_EQ(UndoName(), "Add Sequential Note");
    KE::CNoteHead* added = Head(0, 240, hit.pitch);
    ASSERT_NE(added, nullptr);
    // The new note fills the gap to the next one, 480 - 240 = 240, whatever the entry value is.
    // The C, which sounded from 0 to 480, is cut back to the same length.
    EXPECT_EQ(LengthOf(added), 240) << "until D on beat 2";
    ASSERT_NE(Head(0, 0, 60), nullptr);
    EXPECT_EQ(LengthOf(Head(0, 0, 60)), 240) << "C ends at the click";
}

TEST_F(NoteToolEntryTest, CutFromSequentialServesOneClickFromNormalStaysOn) {
    struct {
        bool fromSequential;
        int modeAfter;
    } const cases[] = {{false, CNoteToolEntry::kCut}, {true, CNoteToolEntry::kSequential}};
    // Cut is entered once from normal and once from sequential mode. Only the mode it was entered
    // from decides whether it stays on after the click.
    for (const auto& c : cases) {
        m_entry->entryMode = c.fromSequential ? CNoteToolEntry::kSequential : CNoteToolEntry::kNormal;
        m_entry->OnEntryCommand(CNoteToolEntry::kCmdCut);
        ASSERT_EQ(m_entry->entryMode, CNoteToolEntry::kCut);
        // In cut mode the same call adds no note; it ends the C at the click, as the step's name
        // and the length of 240 show.
        ASSERT_TRUE(m_entry->AddNoteAt(At(0, 240, 3)));
        EXPECT_EQ(UndoName(), "Cut Note Duration");
        EXPECT_EQ(LengthOf(Head(0, 0, 60)), 240);
        EXPECT_EQ(m_entry->entryMode, c.modeAfter);
        UndoOnce();
        EXPECT_EQ(LengthOf(Head(0, 0, 60)), 480);
        // Undo restores the song but not the entry mode, which belongs to the entry object, so it
        // is reset before the next case.
        m_entry->entryMode = CNoteToolEntry::kNormal;
    }
}

TEST_F(NoteToolEntryTest, StepLengthFollowsRulerAndEntryTuplet) {
    // With the ruler not yet shown the step is an eighth, 240 ticks.
    EXPECT_EQ(m_entry->StepLength(), 240);
    m_entry->rulerShown = true;
    m_entry->OnEntryCommand(CNoteToolEntry::kCmdRulerSixteenth);
    EXPECT_EQ(m_entry->StepLength(), 120);
    // The interval already set goes back to 480, which still steps by 240.
    m_entry->OnEntryCommand(CNoteToolEntry::kCmdRulerSixteenth);
    EXPECT_EQ(m_entry->rulerInterval, 480);
    EXPECT_EQ(m_entry->StepLength(), 240);
    // "4" then "33": a quarter triplet steps by two thirds of a quarter.
    m_entry->OnEntryCommand(10480);
    m_entry->OnEntryCommand(CNoteToolEntry::kCmdTriplet);
    // Two thirds of 480 is 320, so the entry tuplet takes the place of the ruler's step although
    // the ruler is still shown.
    EXPECT_EQ(m_entry->StepLength(), 320);
}

TEST_F(NoteToolEntryTest, InsertAndArrowsEnterAtTheKeyboardPoint) {
    m_entry->OnEntryCommand(10240);
    // Starts the insertion point at the first beat of measure 2. Two steps of 240 then bring it to
    // tick 480, where the song has an A.
    m_entry->SetInsertionFromHit(HitAt(At(2, 0, 4)));
    const int startPitch = m_entry->insertion.pitch;
    ASSERT_TRUE(m_entry->MoveInsertionPointHorizontally(true));
    ASSERT_TRUE(m_entry->MoveInsertionPointHorizontally(true));
    ASSERT_TRUE(m_entry->MoveInsertionPointVertically(true));
    EXPECT_EQ(m_entry->insertion.location.m_slice.ToTicks(), 480) << "stopped by nothing, two eighth steps";
    // Only the direction is checked; the exact pitch reached is read from the insertion point when
    // the note is looked up below.
    EXPECT_GT(m_entry->insertion.pitch, startPitch);
    const Bytes before = SongBytes();
    ASSERT_TRUE(m_entry->AddNoteAtInsertionPoint()) << m_status.toStdString();
    EXPECT_EQ(UndoName(), "Add Note");
    KE::CNoteHead* added = Head(2, 480, m_entry->insertion.pitch);
    ASSERT_NE(added, nullptr);
    // Entry from the keyboard follows the same rule as a click: the new note joins the A's chord
    // there.
    EXPECT_EQ(added->GetChord(), Head(2, 480, 69)->GetChord());
    EXPECT_LE(PlayedLengthOf(added), 240);
    EXPECT_GT(PlayedLengthOf(added), 200);
    ExpectUndoRedoExact(before);
}

}  // namespace
}  // namespace CX
