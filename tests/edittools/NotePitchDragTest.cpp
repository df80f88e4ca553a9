// The note tool's ghost note on a real score view: in an add mode it follows
// the mouse with the measure it would go into highlighted, painted over the
// page; a selected note dragged up or down shows its new pitch as the ghost
// step by step and changes in one undo step when the button goes up. Points
// come from the engine's own bounds and staff positions.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "app/tools/PianoRollMgr.h"
#include "scrivel/layout/LayoutDC.h"
#include "tests/edittools/NoteToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

class NotePitchDragTest : public notetest::NoteViewFixture {
protected:
    void SetUp() override {
        NoteViewFixture::SetUp();
        CNoteToolEntry::CurrentVoice() = 0;
        m_noteTool->dragNotePitches = true;
    }
    // The middle of the screen points the engine's hit test puts on a staff
    // step at the time (the head's own step is on the head).
    QPoint PointOfStep(long measure, long ticks, long step) {
        const QPoint top = At(measure, ticks, -12);
        int first = -1, last = -1;
        for (int dy = 0; dy < 400; ++dy) {
            CNoteToolEntry::SHit hit;
            const bool on = m_noteTool->Entry().HitTest(top + QPoint(0, dy), hit) && hit.staffStep == step;
            if (on && first < 0) first = dy;
            if (on) last = dy;
            if (!on && first >= 0) break;
        }
        EXPECT_GE(first, 0) << "no point on step " << step;
        return top + QPoint(0, (first + last) / 2);
    }
    // A view in a frame never shown gets the window's size when it is first
    // drawn, and lays out again then: a test reads the layout after that.
    void LayOutAtItsSize() {
        m_view->grab();
        Settle();
    }
    QPoint OnHead(KE::CNoteHead* head, long step) {
        const KE::CLocation at = head->GetChord()->GetChordLocation();
        return PointOfStep(at.m_measure, at.m_slice.ToTicks(), step);
    }
    void PickOnly(KE::CNoteHead* head) {
        Select({head});
        m_tools->NotifySelectionChanged();
    }
    // Presses on the note, moves by the given staff steps (up is negative) and
    // records the pitch the drag shows after each move.
    std::vector<int> DragBy(KE::CNoteHead* head, std::initializer_list<int> steps, bool release = true) {
        const long step = head->m_step;
        const QPoint start = OnHead(head, step);
        std::vector<QPoint> points;
        for (int s : steps) points.push_back(OnHead(head, step + s));
        QTest::mousePress(m_view, Qt::LeftButton, {}, start);
        EXPECT_TRUE(m_noteTool->IsPitchDragActive());
        std::vector<int> shown;
        QPoint at = start;
        for (const QPoint& p : points) {
            // Sideways moves are held to the note's time.
            at = p + QPoint(9, 0);
            QTest::mouseMove(m_view, at);
            shown.push_back(m_noteTool->DragPitch());
        }
        if (release) QTest::mouseRelease(m_view, Qt::LeftButton, {}, at);
        Settle();
        return shown;
    }
    // A move without a button, as the mouse hovers over the view.
    void Hover(QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, m_view->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(m_view, &move);
    }
    // The picture around the ghost, enlarged to be looked at.
    static void SaveCloseUp(const QImage& image, const QRect& around, const QString& name) {
        const QImage part = image.copy(around.adjusted(-80, -40, 80, 40));
        part.scaled(part.size() * 4, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(test::OutputPath(name));
    }
    // Pixels of the ghost's red in the view's picture inside a rectangle.
    static int RedPixels(const QImage& image, const QRect& rect) {
        int red = 0;
        const QRect r = rect.intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 110 && c.blue() < 110;
            }
        return red;
    }
};

TEST_F(NotePitchDragTest, DragShowsEachPitchAndReleaseIsOneStep) {
    KE::CNoteHead* d = Head(0, 480, 62);
    ASSERT_NE(d, nullptr);
    PickOnly(d);
    const Bytes before = SongBytes();
    const int steps = Undo().GetCount();

    const QPoint start = OnHead(d, d->m_step);
    const QPoint e = OnHead(d, d->m_step - 1), f = OnHead(d, d->m_step - 2);
    QTest::mousePress(m_view, Qt::LeftButton, {}, start);
    ASSERT_TRUE(m_noteTool->IsPitchDragActive());
    QTest::mouseMove(m_view, e);
    EXPECT_EQ(m_noteTool->DragPitch(), 64);
    QTest::mouseMove(m_view, f);
    EXPECT_EQ(m_noteTool->DragPitch(), 65);
    // The ghost climbed with it, and nothing is changed before the release.
    EXPECT_EQ(m_noteTool->Ghost().step, d->m_step - 2);
    EXPECT_EQ(SongBytes(), before);
    const QImage during = m_view->grab().toImage();
    SaveCloseUp(during, m_noteTool->FeedbackRect(), QStringLiteral("note_pitch_drag.png"));
    EXPECT_GT(RedPixels(during, m_noteTool->FeedbackRect()), 0) << "the ghost is painted over the page";

    QTest::mouseRelease(m_view, Qt::LeftButton, {}, f);
    Settle();
    EXPECT_FALSE(m_noteTool->IsPitchDragActive());
    EXPECT_TRUE(m_noteTool->FeedbackRect().isEmpty());
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Change Pitch");
    EXPECT_EQ(Head(0, 480, 62), nullptr);
    EXPECT_NE(Head(0, 480, 65), nullptr);
    ExpectUndoRedoExact(before);
}

TEST_F(NotePitchDragTest, DragThatEndsWhereItBeganOrIsOffChangesNothing) {
    KE::CNoteHead* d = Head(0, 480, 62);
    ASSERT_NE(d, nullptr);
    PickOnly(d);
    const Bytes before = SongBytes();
    const int steps = Undo().GetCount();
    // Up and back: the starting pitch returns and no step is made.
    EXPECT_EQ(DragBy(d, {-1, -3, 0}), (std::vector<int>{64, 67, 62}));
    EXPECT_EQ(Undo().GetCount(), steps);
    EXPECT_EQ(SongBytes(), before);
    // Esc during the drag drops it.
    d = Head(0, 480, 62);
    PickOnly(d);
    DragBy(d, {-2}, false);
    QTest::keyClick(m_view, Qt::Key_Escape);
    EXPECT_FALSE(m_noteTool->IsPitchDragActive());
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, OnHead(d, d->m_step));
    Settle();
    EXPECT_EQ(Undo().GetCount(), steps);
    EXPECT_EQ(SongBytes(), before);
    // With the setting off a press on the note does not start a drag.
    m_noteTool->OnToolCommand(CNoteTool::kDragPitchesCommand);
    EXPECT_FALSE(m_noteTool->dragNotePitches);
    d = Head(0, 480, 62);
    PickOnly(d);
    QTest::mousePress(m_view, Qt::LeftButton, {}, OnHead(d, d->m_step));
    EXPECT_FALSE(m_noteTool->IsPitchDragActive());
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, OnHead(d, d->m_step));
}

TEST_F(NotePitchDragTest, DragPassesOverAPitchTheChordHolds) {
    AddNote(0, 480, 65, 480);  // F over the D
    KE::CNoteHead* d = Head(0, 480, 62);
    ASSERT_NE(d, nullptr);
    PickOnly(d);
    const Bytes before = SongBytes();
    // E, then F which the chord has: the ghost stays on E.
    EXPECT_EQ(DragBy(d, {-1, -2}), (std::vector<int>{64, 64}));
    EXPECT_EQ(UndoName(), "Change Pitch");
    EXPECT_NE(Head(0, 480, 64), nullptr);
    EXPECT_NE(Head(0, 480, 65), nullptr);
    ExpectUndoRedoExact(before);
}

TEST_F(NotePitchDragTest, AddModeGhostFollowsTheMouseOverItsMeasure) {
    m_tools->MouseModes().OnAddMode();
    m_noteTool->Entry().OnEntryCommand(10240);  // eighths
    LayOutAtItsSize();
    const QPoint point = At(1, 480, 6);
    Hover(point);
    const QRect shown = m_noteTool->FeedbackRect();
    ASSERT_FALSE(shown.isEmpty());
    const CNoteGhost::SPlace& ghost = m_noteTool->Ghost();
    EXPECT_EQ(ghost.measure, 1);
    EXPECT_EQ(ghost.slice.ToTicks(), 480);
    EXPECT_EQ(ghost.value, 240);
    ASSERT_NE(ghost.highlight, nullptr);
    EXPECT_EQ(ghost.rulerTicks, m_noteTool->Entry().StepLength());
    const QImage image = m_view->grab().toImage();
    SaveCloseUp(image, shown, QStringLiteral("note_add_ghost.png"));
    EXPECT_GT(RedPixels(image, shown), 0);
    // The click puts the note where the ghost stood.
    CNoteToolEntry::SHit hit;
    ASSERT_TRUE(m_noteTool->Entry().HitTest(point, hit));
    QTest::mouseClick(m_view, Qt::LeftButton, {}, point);
    Settle();
    EXPECT_NE(Head(1, 480, hit.pitch), nullptr);
    // Keys move the ghost with the keyboard's insertion point.
    Hover(point);
    // (The program's main frame hands the view's keys on; a test calls it.)
    m_frame.RouteKeyDown(m_view, Qt::Key_Right, false, false);
    EXPECT_EQ(m_noteTool->Ghost().slice.ToTicks(), 720);
    // Select mode shows no ghost.
    m_tools->MouseModes().OnSelectMode();
    EXPECT_TRUE(m_noteTool->FeedbackRect().isEmpty());
    Hover(point + QPoint(3, 0));
    EXPECT_TRUE(m_noteTool->FeedbackRect().isEmpty());
}

TEST_F(NotePitchDragTest, AddModeDragPlacesTheNewNoteAndSkipsSoundingPitches) {
    KE::CNoteHead* d = Head(0, 480, 62);
    ASSERT_NE(d, nullptr);
    const long dStep = d->m_step;
    m_tools->MouseModes().OnAddMode();
    const Bytes before = SongBytes();
    const int steps = Undo().GetCount();
    // Pressed on F at the D's time, down to E, then to D which already sounds there.
    QTest::mousePress(m_view, Qt::LeftButton, {}, PointOfStep(0, 480, dStep - 2));
    ASSERT_TRUE(m_noteTool->IsPitchDragActive());
    EXPECT_EQ(m_noteTool->DragPitch(), 65);
    EXPECT_EQ(SongBytes(), before) << "nothing is added before the release";
    QTest::mouseMove(m_view, PointOfStep(0, 480, dStep - 1));
    EXPECT_EQ(m_noteTool->DragPitch(), 64);
    const QPoint onD = PointOfStep(0, 480, dStep) + QPoint(7, 0);
    QTest::mouseMove(m_view, onD);
    EXPECT_EQ(m_noteTool->DragPitch(), 64);
    EXPECT_EQ(m_noteTool->Ghost().step, dStep - 1);
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, onD);
    Settle();
    EXPECT_FALSE(m_noteTool->IsPitchDragActive());
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Note");
    EXPECT_NE(Head(0, 480, 64), nullptr);
    EXPECT_NE(Head(0, 480, 62), nullptr);
    EXPECT_EQ(Head(0, 480, 65), nullptr);
    ExpectUndoRedoExact(before);
    // Esc drops an add-mode drag: nothing is added.
    QTest::mousePress(m_view, Qt::LeftButton, {}, PointOfStep(1, 0, dStep));
    ASSERT_TRUE(m_noteTool->IsPitchDragActive());
    QTest::keyClick(m_view, Qt::Key_Escape);
    EXPECT_FALSE(m_noteTool->IsPitchDragActive());
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, PointOfStep(1, 0, dStep));
    Settle();
    EXPECT_EQ(Undo().GetCount(), steps + 1);
}

TEST_F(NotePitchDragTest, SelectModeShowsOffsetsOrVelocityOfTheNoteUnderTheCursor) {
    KE::CNoteHead* d = Head(0, 480, 62);
    ASSERT_NE(d, nullptr);
    const QPoint onD = OnHead(d, d->m_step);
    // Neither piano roll nor loudness: nothing beside the cursor.
    Hover(onD);
    EXPECT_TRUE(m_noteTool->NoteInfoText().isEmpty());
    EXPECT_TRUE(m_noteTool->FeedbackRect().isEmpty());

    m_tools->PianoRoll().SetShownFlag(true);
    PickOnly(d);
    // (The view passes on moves to a new point only.)
    Hover(onD + QPoint(1, 0));
    const CNoteToolEdits::STimes t = m_noteTool->Edits().TimesOf(*d);
    EXPECT_EQ(m_noteTool->NoteInfoText(), QString::asprintf("%+i/%+i", int(t.performedAttack - t.writtenAttack),
                                                            int(t.performedRelease - t.writtenRelease)));
    const QRect rollRect = m_noteTool->FeedbackRect();
    ASSERT_FALSE(rollRect.isEmpty());
    EXPECT_TRUE(rollRect.contains(onD + QPoint(12, 0)));
    SaveCloseUp(m_view->grab().toImage(), rollRect, QStringLiteral("note_offset_feedback.png"));
    // Off any note it goes away.
    Hover(At(1, 960, -14));
    EXPECT_TRUE(m_noteTool->FeedbackRect().isEmpty());
    m_tools->PianoRoll().SetShownFlag(false);

    m_frame.SetVelocityMode(true, false);
    Hover(onD);
    EXPECT_EQ(m_noteTool->NoteInfoText(), QStringLiteral("vel = %1").arg(d->GetVelocity()));
    const QRect velocityRect = m_noteTool->FeedbackRect();
    ASSERT_FALSE(velocityRect.isEmpty());
    const QImage image = m_view->grab().toImage();
    SaveCloseUp(image, velocityRect, QStringLiteral("note_velocity_feedback.png"));
    // The text is painted opaque in the highlight colour beside the cursor.
    const QColor lit = m_view->palette().color(QPalette::Highlight);
    EXPECT_EQ(image.pixelColor(onD + QPoint(12, 0)).rgb(), lit.rgb());
    m_frame.SetVelocityMode(false, false);
}

}  // namespace
}  // namespace CX
