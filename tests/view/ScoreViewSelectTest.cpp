// Regions dragged with the mouse, clicks that select, and handle drags, on a
// real song in an offscreen view driven by Qt Test.
#include <gtest/gtest.h>

#include <QTest>

#include "app/view/RangeSelection.h"
#include "app/view/ViewDragTool.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/symbols/PageText.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

using KE::CRangeSelectionEngine;

class ScoreViewSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_loaded = test::OpenView(test::MinuetPath(), QSize(900, 700), false);
        ASSERT_TRUE(m_loaded);
        m_loaded->WaitForLayout();
        m_view = m_loaded->view.get();
        ASSERT_NE(Page(), nullptr);
        m_track = Page()->GetSystems().front()->GetFirstVisibleStaff()->GetTrack();
    }
    KE::CPage* Page() const { return dynamic_cast<KE::CPage*>(m_view->GetCurrentPage()); }
    // The device point of a location on the first staff, a little right of it.
    QPoint At(long measure, long ticks, int dx = 4) const {
        CPoint p;
        EXPECT_TRUE(Page()->GetStaffPointOfLocation(m_track, KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), p));
        return m_view->PageToDevice(QRect(p.x, p.y, 1, 1)).topLeft() + QPoint(dx, 0);
    }
    void Drag(QPoint from, QPoint to, QPoint release) {
        QTest::mousePress(m_view, Qt::LeftButton, Qt::ControlModifier, from);
        QTest::mouseMove(m_view, to);
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::ControlModifier, release);
    }

    std::unique_ptr<test::CLoadedView> m_loaded;
    CCantrixView* m_view = nullptr;
    KE::CTrack* m_track = nullptr;
};

TEST_F(ScoreViewSelectTest, CtrlDragMakesARegionAndItIsTinted) {
    Drag(At(0, 0), At(2, 480), At(2, 480));
    CRangeSelection& region = m_view->Region();
    EXPECT_EQ(region.State, CRangeSelectionEngine::kComplete);
    EXPECT_EQ(region.FromTrack, m_track);
    EXPECT_EQ(region.ToTrack, m_track);
    EXPECT_EQ(region.StartLocation.m_measure, 0);
    EXPECT_EQ(region.EndLocation.m_measure, 2);
    ASSERT_FALSE(region.OverlayRects().empty());
    const QImage picture = m_view->grab().toImage();
    picture.save(test::OutputPath("scoreview-region.png"));
    // Inside the region the paper is light blue; outside it stays white.
    const QRect tinted = m_view->PageToDevice(region.OverlayRects().front());
    const QPoint inside = tinted.topLeft() + QPoint(3, 3);
    EXPECT_EQ(picture.pixelColor(inside), m_view->RegionTint());
    EXPECT_EQ(picture.pixelColor(tinted.topLeft() + QPoint(3, -12)), QColor(Qt::white));
    // Esc takes it away.
    QTest::keyClick(m_view, Qt::Key_Escape);
    EXPECT_EQ(region.State, CRangeSelectionEngine::kNoRange);
    EXPECT_TRUE(region.OverlayRects().empty());
}

TEST_F(ScoreViewSelectTest, DraggingBackBeforeTheStartIsIgnoredAndReleasingThereDiscards) {
    QTest::mousePress(m_view, Qt::LeftButton, Qt::ControlModifier, At(2, 0));
    QTest::mouseMove(m_view, At(3, 0));
    EXPECT_EQ(m_view->Region().EndLocation.m_measure, 3);
    // A location before the start leaves the end where it was while dragging.
    QTest::mouseMove(m_view, At(0, 0));
    EXPECT_EQ(m_view->Region().State, CRangeSelectionEngine::kDragging);
    EXPECT_EQ(m_view->Region().EndLocation.m_measure, 3);
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::ControlModifier, At(0, 0));
    EXPECT_EQ(m_view->Region().State, CRangeSelectionEngine::kNoRange);
    EXPECT_TRUE(m_view->Region().OverlayRects().empty());
}

TEST_F(ScoreViewSelectTest, WholeStavesFlagSpansEveryVisibleStaffAndGraphPalettesTintRed) {
    m_view->Region().AllStaves = 1;
    Drag(At(0, 0), At(1, 0), At(1, 0));
    KE::CSystem* system = Page()->GetSystems().front();
    EXPECT_EQ(m_view->Region().FromTrack, system->GetFirstVisibleStaff()->GetTrack());
    EXPECT_EQ(m_view->Region().ToTrack, system->GetLastVisibleStaff()->GetTrack());
    EXPECT_EQ(m_view->RegionTint(), QColor(0xE0, 0xF0, 0xFF));
    m_view->SetGraphPaletteShown(true);
    EXPECT_EQ(m_view->RegionTint(), QColor(0xFF, 0xE0, 0xE0));
}

TEST_F(ScoreViewSelectTest, SecondClickOnAStaffsSelectControlClearsIt) {
    CRangeSelection& region = m_view->Region();
    region.ToggleTrack(m_track, false);
    EXPECT_EQ(region.State, CRangeSelectionEngine::kComplete);
    EXPECT_EQ(region.FromTrack, m_track);
    EXPECT_EQ(region.StartLocation.m_measure, 0);
    region.ToggleTrack(m_track, false);
    EXPECT_EQ(region.State, CRangeSelectionEngine::kNoRange);
}

TEST_F(ScoreViewSelectTest, ExtendingClickOnASelectedObjectRemovesIt) {
    KE::CScoreServices* services = KE::CScoreServices::Get();
    ASSERT_NE(services, nullptr);
    // The note heads of the first measures, selected through a region.
    Drag(At(0, 0), At(1, 480), At(1, 480));
    m_view->Region().SelectObjectsInRange(*m_view->GetScore()->GetSelection(), services->NoteHeadClass());
    const long before = m_view->GetScore()->GetSelectionCount();
    ASSERT_GT(before, 1);
    KE::POSITION pos = nullptr;
    KE::COndrel* first = m_view->GetScore()->GetFirstSelected(pos);
    auto dc = m_view->ClientContextForRegion();
    const KE::CRect b = first->GetAbsoluteHitBounds(dc.get());
    const QPoint centre = m_view->PageToDevice(QRect(b.left, b.top, b.Width(), b.Height())).center();
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::ShiftModifier, centre);
    EXPECT_EQ(m_view->GetScore()->GetSelectionCount(), before - 1);
    EXPECT_FALSE(m_view->GetScore()->GetSelection()->IsSelected(first));
    // A plain click there selects that one note alone.
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(m_view->GetScore()->GetSelectionCount(), 1);
}

TEST_F(ScoreViewSelectTest, RegionBecomesASelectionOfNotesOrRests) {
    Drag(At(0, 0), At(1, 480), At(1, 480));
    ASSERT_EQ(m_view->Region().State, CRangeSelectionEngine::kComplete);
    EXPECT_TRUE(m_view->OnCommand(42400));
    EXPECT_EQ(m_view->Region().State, CRangeSelectionEngine::kNoRange);
    const long notes = m_view->GetScore()->GetSelectionCount();
    EXPECT_GE(notes, 4);
    // The first two measures of the melody hold no rest.
    Drag(At(0, 0), At(1, 480), At(1, 480));
    EXPECT_TRUE(m_view->OnCommand(43902));
    EXPECT_EQ(m_view->GetScore()->GetSelectionCount(), 0);
    Drag(At(0, 0), At(1, 480), At(1, 480));
    EXPECT_TRUE(m_view->OnCommand(43106));
    EXPECT_EQ(m_view->Region().State, CRangeSelectionEngine::kNoRange);
}

// Moves the system's handle as the page-layout tool will.
class CSystemDragTool : public CViewDragTool {
public:
    int moves = 0;
    QString DragTransactionName() const override { return QStringLiteral("Move System"); }
    bool DragMove(KE::COndrel* object, KE::COndrelDC* dc, KE::COndrelDragRecord& drag, long x, long y, long,
                  long) override {
        ++moves;
        LONG word = 0;
        object->DragHandle(dc, drag, x, y, 0, 0, 0, word, 0, 0);
        // Only a preview in the page tree: the song changes on the drop.
        return false;
    }
    void EndHandleDrag(KE::COndrel* object, KE::COndrelDC* dc, KE::COndrelDragRecord& drag, long x, long y) override {
        LONG word = 0;
        object->FinishDrag(dc, drag, x, y, 0, 0, 0, word, 0, 0);
    }
};

TEST_F(ScoreViewSelectTest, HandleDragIsOneUndoStep) {
    // The layout handles belong to page view, where the printed page keeps them.
    m_view->SetPageView(false);
    m_loaded->WaitForLayout();
    m_view->JoinEditCycle();
    ASSERT_NE(m_view->EditLink(), nullptr);
    CSystemDragTool tool;
    m_view->SetDragTool(&tool);
    KE::CSystem* system = Page()->GetSystems()[0];
    m_view->GetScore()->SelectObject(system, 0);
    auto dc = m_view->ClientContextForRegion();
    const KE::CRect square = system->GetHandleRect(dc.get(), 1);
    const QPoint grab = m_view->PageToDevice(QRect(square.left, square.top, square.Width(), square.Height())).center();
    const LONG offsetBefore = system->GetStaffDistanceOverride(true);
    KE::CUndoManager* undo = m_view->GetSong()->GetUndoManager();
    const int steps = undo->GetCount();

    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, grab);
    ASSERT_TRUE(m_view->IsHandleDragging());
    QTest::mouseMove(m_view, grab + QPoint(0, 10));
    QTest::mouseMove(m_view, grab + QPoint(0, 20));
    QTest::mouseMove(m_view, grab + QPoint(0, 30));
    m_view->grab().toImage().save(test::OutputPath("scoreview-handle-drag.png"));
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, 30));
    EXPECT_FALSE(m_view->IsHandleDragging());
    EXPECT_GE(tool.moves, 3);
    EXPECT_EQ(undo->GetCount(), steps + 1);
    m_view->GetScore()->WaitForLayout();
    KE::CSystem* moved = dynamic_cast<KE::CPage*>(m_view->GetCurrentPage())->GetSystems()[0];
    EXPECT_GT(moved->GetStaffDistanceOverride(true), offsetBefore);
    m_view->grab().toImage().save(test::OutputPath("scoreview-handle-dropped.png"));
    // One undo takes the whole drag back.
    EXPECT_TRUE(m_view->OnCommand(2198));
    m_view->GetScore()->WaitForLayout();
    EXPECT_EQ(dynamic_cast<KE::CPage*>(m_view->GetCurrentPage())->GetSystems()[0]->GetStaffDistanceOverride(true),
              offsetBefore);
    m_view->SetDragTool(nullptr);
}

// Texts move by their handle; the tool only hears of the start and the end.
// It takes no part in handle drags, so a press on the handle drags the text.
class CTextDragTool : public CViewDragTool {
public:
    int started = 0, ended = 0;
    bool AllowsHandleDrag() const override { return false; }
    bool DragMove(KE::COndrel*, KE::COndrelDC*, KE::COndrelDragRecord&, long, long, long, long) override {
        return false;
    }
    void TextDragStarted() override { ++started; }
    void TextDragEnded() override { ++ended; }
};

// The page's text of that wording: an imported song has its own title on page 1 as well.
KE::CPageText* PageTextOf(KE::CPage* page, const std::string& wording) {
    if (!page) return nullptr;
    for (KE::COndrel* o : page->GetPageTexts())
        if (auto* t = dynamic_cast<KE::CPageText*>(o); t && t->GetTextPtr() == wording) return t;
    return nullptr;
}

TEST_F(ScoreViewSelectTest, ATextDragReleasedInPlaceDropsWhereItBegan) {
    auto FirstPageText = [this] { return PageTextOf(Page(), "Minuet in G"); };
    m_view->SetPageView(false);
    m_loaded->WaitForLayout();
    // A heading on the page, as the text tool adds one.
    KE::CPageText* added = KE::CPageText::AddPageText(*Page(), true, true, 600, 300);
    ASSERT_NE(added, nullptr);
    added->SetText("Minuet in G");
    m_view->EngraveAndLayout(0, true);
    m_loaded->WaitForLayout();
    KE::CPageText* text = FirstPageText();
    ASSERT_NE(text, nullptr);
    ASSERT_GT(text->GetHandleCount(), 0);
    CTextDragTool tool;
    m_view->SetDragTool(&tool);
    m_view->GetScore()->SelectObject(text, 0);
    auto dc = m_view->ClientContextForRegion();
    const KE::CRect before = text->GetAbsoluteBounds(dc.get());
    const KE::CRect square = text->GetHandleRect(dc.get(), 0);
    const QPoint grab = m_view->PageToDevice(QRect(square.left, square.top, square.Width(), square.Height())).center();

    // Out and back again before the release: the text ends where it was.
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, grab);
    ASSERT_TRUE(m_view->IsTextDragging());
    QTest::mouseMove(m_view, grab + QPoint(30, 20));
    QTest::mouseMove(m_view, grab);
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, grab);
    EXPECT_FALSE(m_view->IsTextDragging());
    EXPECT_EQ(tool.started, 1);
    EXPECT_EQ(tool.ended, 1);
    m_loaded->WaitForLayout();
    KE::CPageText* after = FirstPageText();
    ASSERT_NE(after, nullptr);
    auto dcAfter = m_view->ClientContextForRegion();
    EXPECT_EQ(after->GetAbsoluteBounds(dcAfter.get()), before);

    // Started by the text tool and released without a move: it stays too.
    m_view->GetScore()->SelectObject(after, 0);
    ASSERT_TRUE(m_view->OnStartTextDragMessage(grab));
    m_view->EndTextDrag(grab + QPoint(25, 0), Qt::NoModifier);
    m_loaded->WaitForLayout();
    KE::CPageText* again = FirstPageText();
    ASSERT_NE(again, nullptr);
    auto dcAgain = m_view->ClientContextForRegion();
    EXPECT_EQ(again->GetAbsoluteBounds(dcAgain.get()), before);

    // Released elsewhere, it moves there.
    m_view->GetScore()->SelectObject(again, 0);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(m_view, grab + QPoint(40, 30));
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, grab + QPoint(40, 30));
    m_loaded->WaitForLayout();
    KE::CPageText* moved = FirstPageText();
    ASSERT_NE(moved, nullptr);
    auto dcMoved = m_view->ClientContextForRegion();
    EXPECT_GT(moved->GetAbsoluteBounds(dcMoved.get()).left, before.left);
    m_view->SetDragTool(nullptr);
}

}  // namespace
}  // namespace CX
