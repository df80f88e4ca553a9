// The drawn object base and the walks over the drawn tree, on a small tree of
// fake objects with fixed geometry.
#include "ScoreFakes.h"

#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/OndrelWindow.h"
#include "scrivel/score/RepaginationSync.h"

namespace scoretest {
namespace {

// score > page > system > staff > measure > chord > note head, plus a second
// chord and a rest. Absolute origins: system (100, 200), staff (100, 250),
// measure (120, 250), chord (150, 260), note (150, 290), chord2 (220, 260),
// rest (370, 260).
class OndrelTree : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        m_score.SetPageSize(2000, 3000);
        m_song.m_score = &m_score;
        m_page = new FakePage(&m_score, 0, 0, 10);
        m_score.AppendPage(m_page);
        m_system = new FakeSystem("system", m_page, CRect(0, 0, 1000, 300), CPoint(100, 200));
        m_staff = new FakeStaff("staff", m_system, CRect(0, 0, 1000, 100), CPoint(0, 50));
        m_measure = new FakeMeasure("measure", m_staff, CRect(0, 0, 200, 100), CPoint(20, 0));
        m_measure->m_containsDescendents = false;
        m_chord = new FakeChord("chord", m_measure, CRect(0, 0, 20, 40), CPoint(30, 10), 1);
        m_note = new FakeNote("note", m_chord, CRect(0, 0, 12, 10), CPoint(0, 30), 2);
        m_note->m_chord = m_chord;
        m_chord->m_heads = {m_note};
        m_chord2 = new FakeChord("chord2", m_measure, CRect(0, 0, 20, 40), CPoint(100, 10), 3);
        // The rest lies outside its measure's bounds (120..319).
        m_rest = new FakeRest("rest", m_measure, CRect(0, 0, 20, 40), CPoint(250, 10), 4);
    }

    FakeSong m_song;
    CScore m_score{&m_song, nullptr};
    FakePage* m_page;
    FakeSystem* m_system;
    FakeStaff* m_staff;
    FakeMeasure* m_measure;
    FakeChord* m_chord;
    FakeNote* m_note;
    FakeChord* m_chord2;
    FakeRest* m_rest;
    RecordingDC m_dc;
};

TEST(OndrelFlags, ModesOrClearReplaceOrNothing) {
    struct Case {
        int mode;
        DWORD expected;
    } cases[] = {{kFlagsSet, 0x7}, {kFlagsClear, 0x4}, {kFlagsReplace, 0x3}, {3, 0x5}, {-1, 0x5}};
    for (const Case& c : cases) {
        FakeOndrel o("o", nullptr, CRect());
        o.SetFlags(0x5, kFlagsReplace);
        o.SetFlags(0x3, c.mode);
        EXPECT_EQ(o.GetFlags(), c.expected) << "mode " << c.mode;
    }
}

TEST_F(OndrelTree, OriginsSumTheOffsetsOrStartFromAGivenParentOrigin) {
    EXPECT_EQ(m_note->GetAbsoluteOrigin(), CPoint(150, 290));
    EXPECT_EQ(m_note->GetAbsoluteOrigin(CPoint(1000, 1000)), CPoint(1000, 1030));
    EXPECT_EQ(m_note->GetParentAbsoluteOrigin(), CPoint(150, 260));
    EXPECT_EQ(m_note->GetOriginRelativeTo(m_staff), CPoint(50, 40));
    EXPECT_EQ(m_note->GetOriginRelativeTo(m_note), CPoint(0, 0));
    EXPECT_EQ(m_note->GetAbsoluteBounds(&m_dc), CRect(150, 290, 162, 300));

    FakeOndrel root("root", nullptr, CRect(0, 0, 5, 5), CPoint(7, 9));
    EXPECT_EQ(root.GetAbsoluteOrigin(), CPoint(7, 9));
    EXPECT_EQ(root.GetParentAbsoluteOrigin(), CPoint(0, 0));

    // Not an ancestor: the chain ends before it.
    ExpectEngineError(1, [&] { m_note->GetOriginRelativeTo(&root); });
    COndrel base;
    // clang-format off
    ExpectEngineError(1, [&] { CPoint p; base.GetOffset(p); });
    // clang-format on
}

TEST_F(OndrelTree, HitTestGrowsByTheInflateAmountsAndExcludesRightAndBottom) {
    LONG part = 5;
    // The note covers x 150..161 and y 290..299.
    EXPECT_TRUE(m_note->HitTest(147, 295, 3, 3, &m_dc, part, kOriginSentinel));
    EXPECT_EQ(part, 0);
    EXPECT_FALSE(m_note->HitTest(146, 295, 3, 3, &m_dc, part, kOriginSentinel));
    EXPECT_TRUE(m_note->HitTest(161, 299, 0, 0, &m_dc, part, kOriginSentinel));
    EXPECT_FALSE(m_note->HitTest(162, 295, 0, 0, &m_dc, part, kOriginSentinel));
    EXPECT_FALSE(m_note->HitTest(155, 300, 0, 0, &m_dc, part, kOriginSentinel));
    // A given parent origin replaces the computed one.
    EXPECT_TRUE(m_note->HitTest(5, 35, 0, 0, &m_dc, part, CPoint(0, 0)));
    EXPECT_TRUE(m_note->IntersectsRect(&m_dc, false, CRect(160, 298, 170, 310), part, kOriginSentinel));
    EXPECT_FALSE(m_note->IntersectsRect(&m_dc, false, CRect(162, 298, 170, 310), part, kOriginSentinel));
}

TEST_F(OndrelTree, AncestorSearchIsExactAndCellsGoThroughTheirMeasure) {
    EXPECT_EQ(m_note->FindAncestorOfClass(RUNTIME_CLASS(FakeNote)), m_note);
    EXPECT_EQ(m_note->FindAncestorOfClass(RUNTIME_CLASS(FakeChord)), m_chord);
    EXPECT_EQ(m_note->FindAncestorOfClass(RUNTIME_CLASS(FakeStaff)), m_staff);
    EXPECT_EQ(m_note->FindAncestorOfClass(RUNTIME_CLASS(COndrel)), nullptr);
    EXPECT_EQ(m_note->FindAncestorOfClass(RUNTIME_CLASS(FakeOndrel)), nullptr);
    EXPECT_EQ(m_note->GetScore(), &m_score);
    EXPECT_EQ(m_note->FindPage(), m_page);

    // A cell hangs below a time column, outside the staff; its measure leads to the staff.
    auto* column = new FakeColumn("column", m_system, CRect(0, 0, 10, 10));
    auto* cell = new FakeCellObject("cell", column, CRect(0, 0, 10, 10));
    cell->m_measure = m_measure;
    auto* chord = new FakeChord("cell chord", cell, CRect(0, 0, 10, 10));
    EXPECT_EQ(chord->FindAncestorOfClass(RUNTIME_CLASS(FakeStaff)), m_staff);
    EXPECT_EQ(chord->FindAncestorOfClass(RUNTIME_CLASS(FakeMeasure)), m_measure);
    EXPECT_EQ(chord->FindAncestorOfClass(RUNTIME_CLASS(FakeColumn)), column);

    FakeOndrel loose("loose", nullptr, CRect());
    EXPECT_EQ(loose.FindScore(), nullptr);
    ExpectEngineError(1, [&] { loose.GetScore(); });
    CScoreQuery query{CScoreRequest::ViewRequest1, {}, &loose};
    EXPECT_EQ(loose.NotifyScore(query), 0);
}

TEST(OndrelTwins, ChainNewestFirstAndUnlinkKeepsTheRestChained) {
    FakeEngraved e;
    FakeLinked a, b, c;
    a.LinkEngrave(&e);
    b.LinkEngrave(&e);
    c.LinkEngrave(&e);
    EXPECT_EQ(e.m_twin, &c);
    EXPECT_EQ(c.GetNextTwin(), &b);
    EXPECT_EQ(b.GetNextTwin(), &a);

    b.UnlinkEngrave(false);  // the middle one
    EXPECT_EQ(e.m_twin, &c);
    EXPECT_EQ(c.GetNextTwin(), &a);
    EXPECT_EQ(b.GetEngrave(), nullptr);

    c.UnlinkEngrave(false);  // the head
    EXPECT_EQ(e.m_twin, &a);
    EXPECT_EQ(a.GetNextTwin(), nullptr);

    b.LinkEngrave(&e);
    b.UnlinkEngrave(true);  // the whole chain, from its head
    EXPECT_EQ(e.m_twin, nullptr);
    EXPECT_EQ(a.GetEngrave(), nullptr);
    EXPECT_EQ(b.GetNextTwin(), nullptr);

    // Only the head may unlink the whole chain.
    a.LinkEngrave(&e);
    b.LinkEngrave(&e);
    ExpectEngineError(1, [&] { a.UnlinkEngrave(true); });
    b.UnlinkEngrave(true);

    // Objects without a twin class refuse linking.
    FakeOndrel plain("plain", nullptr, CRect());
    ExpectEngineError(1, [&] { plain.LinkEngrave(&e); });
    ExpectEngineError(1, [&] { plain.UnlinkEngrave(false); });
}

TEST(OndrelTwins, RemovingDeletesTheEngravedTwinFromTheSong) {
    FakeSong song;
    CScore score(&song, nullptr);
    FakeEngraved e;
    FakeLinked a(&score);
    a.LinkEngrave(&e);
    a.OnRemoved();
    EXPECT_EQ(e.m_deleted, 1);
    EXPECT_EQ(a.GetEngrave(), nullptr);
    EXPECT_EQ(e.m_twin, nullptr);
}

TEST_F(OndrelTree, HandlesSitBottomLeftAndDragMovesByThePointer) {
    m_dc.m_scale = 2;  // the 11-pixel handle is 22 logical units
    auto* text = new FakeOndrel("Free Text", m_system, CRect(0, 0, 100, 50), CPoint(10, 10), 10);
    EXPECT_EQ(m_chord->GetHandleCount(), 0);
    ExpectEngineError(1, [&] { m_chord->GetAbsoluteHandlePos(&m_dc, 0); });
    text->m_movable = true;
    EXPECT_EQ(text->GetHandleCount(), 1);
    // Origin (110, 210); bounds bottom 50, square 22 high.
    EXPECT_EQ(text->GetHandleRect(&m_dc, 0), CRect(110, 238, 132, 260));
    EXPECT_TRUE(text->HitHandle(&m_dc, 0, 131, 259));
    EXPECT_FALSE(text->HitHandle(&m_dc, 0, 132, 259));

    text->DrawHandle(&m_dc, 5, 6, true, false);
    ASSERT_EQ(m_dc.m_squares.size(), 1u);
    EXPECT_EQ(m_dc.m_squares[0], CRect(5, 6, 27, 28));
    EXPECT_TRUE(m_dc.m_squareSelected);
    EXPECT_FALSE(m_dc.m_squareFilled);

    COndrelDragRecord drag;
    FakePage otherPage(&m_score, 1, 10, 10);
    EXPECT_FALSE(text->FindHandleAt(&m_dc, drag, &otherPage, 115, 245));
    ASSERT_TRUE(text->BeginHandleDrag(&m_dc, drag, m_page, 115, 245));
    EXPECT_EQ(drag.object, text);
    EXPECT_EQ(drag.start, CPoint(110, 238));
    EXPECT_EQ(drag.grab, CPoint(5, 7));
    EXPECT_EQ(m_song.m_log, std::vector<std::string>{"begin Move Free Text 0"});

    LONG out = 0;
    EXPECT_TRUE(text->DragHandle(&m_dc, drag, 125, 250, 0, 0, 0, out, 0, 0));
    EXPECT_EQ(text->m_moved, CPoint(10, 5));
    EXPECT_EQ(drag.current, CPoint(120, 243));
    EXPECT_TRUE(text->FinishDrag(&m_dc, drag, 126, 250, 1, 2, 3, out, 4, 5));
    EXPECT_EQ(text->m_moved, CPoint(11, 5));
    EXPECT_EQ(m_song.m_log.back(), "end 10000 modified");
    // The end of the drag gets the words of the move, its out word among them.
    EXPECT_EQ(text->m_endDragWords, (std::vector<DWORD>{1, 2, 3, 1, 4, 5}));

    // Not movable: nothing moves.
    EXPECT_FALSE(m_chord->DragHandle(&m_dc, drag, 1, 1, 0, 0, 0, out, 0, 0));
    EXPECT_EQ(out, 0);

    // A drag is refused while the song plays.
    m_song.m_playing = true;
    EXPECT_FALSE(text->BeginHandleDrag(&m_dc, drag, m_page, 115, 245));
}

TEST_F(OndrelTree, FindAtPointTakesTheInnermostNestedHitOrTheFirstOfAClass) {
    // Without a filter: the note head lies inside the chord, which lies inside the measure.
    EXPECT_EQ(m_score.FindObjectAtAbsPoint(&m_dc, 155, 295, nullptr, nullptr, 1), m_note);
    EXPECT_EQ(m_score.FindObjectAtAbsPoint(&m_dc, 155, 265, nullptr, nullptr, 1), m_chord);
    // Far from the music only the page is hit; outside it only the root.
    EXPECT_EQ(m_score.FindObjectAtAbsPoint(&m_dc, 1900, 2900, nullptr, nullptr, 1), m_page);
    EXPECT_EQ(m_score.FindObjectAtAbsPoint(&m_dc, 2100, 2900, nullptr, nullptr, 1), &m_score);

    // With a filter the root is never the answer, and the first object of the
    // class in walk order wins; a tolerance widens the hit.
    EXPECT_EQ(m_score.FindObjectAtAbsPoint(&m_dc, 1900, 2900, nullptr, RUNTIME_CLASS(CScore), 1), nullptr);
    auto* overlap = new FakeChord("overlap", m_measure, CRect(0, 0, 20, 40), CPoint(30, 10));
    EXPECT_EQ(m_score.FindObjectAtAbsPoint(&m_dc, 155, 265, nullptr, RUNTIME_CLASS(FakeChord), 1), m_chord);
    EXPECT_NE(overlap, nullptr);
    CPoint tolerance(4, 0);
    EXPECT_EQ(m_score.FindObjectAtAbsPoint(&m_dc, 146, 295, nullptr, RUNTIME_CLASS(FakeNote), 1), nullptr);
    EXPECT_EQ(m_score.FindObjectAtAbsPoint(&m_dc, 146, 295, &tolerance, RUNTIME_CLASS(FakeNote), 1), m_note);
    // A rest is not exactly a chord.
    EXPECT_EQ(m_score.FindObjectAtAbsPoint(&m_dc, 375, 265, nullptr, RUNTIME_CLASS(FakeChord), 1), nullptr);
}

TEST_F(OndrelTree, SelectingByRectangleAddsAcceptedObjectsAndDoesNotGoIntoThem) {
    LONG decide = 0, add = 1;
    COndrel* first = nullptr;
    std::vector<const CRuntimeClass*> accepted = {RUNTIME_CLASS(FakeChord), RUNTIME_CLASS(FakeNote)};
    // Covers the first chord (150..169) and the second (220..239), not the rest (370..).
    m_score.SelectObjectsInRect(&m_dc, decide, add, 140, 255, 240, 300, 0, 0, accepted, false, false, first, nullptr);
    EXPECT_EQ(first, m_chord);
    EXPECT_TRUE(m_score.GetSelection()->IsSelected(m_chord));
    EXPECT_TRUE(m_score.GetSelection()->IsSelected(m_chord2));
    EXPECT_FALSE(m_score.GetSelection()->IsSelected(m_note));  // inside a selected chord
    EXPECT_FALSE(m_score.GetSelection()->IsSelected(m_rest));
    EXPECT_EQ(m_score.GetSelectionCount(), 2);

    // Decide mode over an already selected object deselects it and every further hit.
    decide = 1;
    add = 1;
    m_score.SelectObjectsInRect(&m_dc, decide, add, 140, 255, 240, 300, 0, 0, accepted, false, false, first, nullptr);
    EXPECT_EQ(decide, 0);
    EXPECT_EQ(add, 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(m_score.GetSelectionCount(), 0);

    // Hidden objects and their subtrees are passed over.
    m_chord->SetFlags(kOndrelHiddenForDrag, kFlagsSet);
    add = 1;
    m_score.SelectObjectsInRect(&m_dc, decide, add, 140, 255, 240, 300, 0, 0, accepted, false, false, first, nullptr);
    EXPECT_EQ(first, m_chord2);
    EXPECT_EQ(m_score.GetSelectionCount(), 1);
}

TEST_F(OndrelTree, OneClassSelectionTakesRestsAfterANoteHead) {
    std::vector<const CRuntimeClass*> accepted = {RUNTIME_CLASS(FakeNote), RUNTIME_CLASS(FakeChord)};
    m_score.SelectObject(m_note, 0);
    LONG decide = 0, add = 1;
    COndrel* first = nullptr;
    // Over the whole measure: the note head is taken (the chord is gone into),
    // the rest joins because the selection starts with a note head.
    m_score.SelectObjectsInRect(&m_dc, decide, add, 100, 200, 400, 400, 0, 0, accepted, true, true, first, nullptr);
    EXPECT_TRUE(m_score.GetSelection()->IsSelected(m_rest));
    EXPECT_FALSE(m_score.GetSelection()->IsSelected(m_chord));
    EXPECT_FALSE(m_score.GetSelection()->IsSelected(m_chord2));

    // Without the rests flag the rest is passed over.
    m_score.ClearSelection(false);
    m_score.SelectObject(m_note, 0);
    m_score.SelectObjectsInRect(&m_dc, decide, add, 100, 200, 400, 400, 0, 0, accepted, true, false, first, nullptr);
    EXPECT_FALSE(m_score.GetSelection()->IsSelected(m_rest));

    // Without a selection, the first accepted hit fixes the class.
    m_score.ClearSelection(false);
    first = nullptr;
    m_score.SelectObjectsInRect(&m_dc, decide, add, 100, 200, 400, 400, 0, 0, accepted, true, true, first, nullptr);
    EXPECT_EQ(first, m_chord);
    EXPECT_TRUE(m_score.GetSelection()->IsSelected(m_chord2));
    EXPECT_FALSE(m_score.GetSelection()->IsSelected(m_rest));
}

TEST_F(OndrelTree, DrawOrderVisibilityAndPageInUse) {
    // The system draws itself over its staves, so it comes last.
    m_page->Draw(&m_dc, CRect(0, 0, 3000, 3000), true, nullptr, 0, 0, kOriginSentinel);
    std::vector<std::string> expected = {"staff@1100,2250",  "measure@1120,2250", "chord@1150,2260", "note@1150,2290",
                                         "chord2@1220,2260", "rest@1370,2260",    "system@1100,2200"};
    EXPECT_EQ(m_dc.m_log, expected);
    EXPECT_EQ(m_dc.m_viewport, CPoint(7, 7));  // restored
    EXPECT_FALSE(m_page->IsBusy());
    EXPECT_TRUE(m_score.GetSync()->m_noPageInUse.IsSignalled());

    // A clip that misses the measure: its children are still visited, since
    // they may lie outside it (the rest does); chords outside the clip are not.
    m_dc.m_log.clear();
    m_page->Draw(&m_dc, CRect(365, 255, 400, 305), true, nullptr, 0, 0, kOriginSentinel);
    EXPECT_EQ(m_dc.m_log, (std::vector<std::string>{"staff@1100,2250", "rest@1370,2260", "system@1100,2200"}));

    // A system outside the clip hides its whole subtree; objects left out by
    // the layout are skipped with theirs; a printer draws everything else.
    m_dc.m_log.clear();
    m_chord->SetFlags(kOndrelLeftOutByLayout, kFlagsSet);
    m_page->Draw(&m_dc, CRect(0, 0, 50, 50), true, nullptr, 0, 0, kOriginSentinel);
    EXPECT_TRUE(m_dc.m_log.empty());
    m_dc.m_printing = true;
    m_page->Draw(&m_dc, CRect(0, 0, 50, 50), true, nullptr, 0, 0, kOriginSentinel);
    EXPECT_EQ(m_dc.m_log, (std::vector<std::string>{"staff@1100,2250", "measure@1120,2250", "chord2@1220,2260",
                                                    "rest@1370,2260", "system@1100,2200"}));

    // An object outside any page draws nothing.
    FakeOndrel loose("loose", nullptr, CRect(0, 0, 1, 1));
    EXPECT_FALSE(loose.Draw(&m_dc, CRect(), false, nullptr, 0, 0, kOriginSentinel));
    EXPECT_EQ(loose.DrawFeedbackOnPage(&m_dc, CRect(), 0), 0);

    // Feedback draws one object with its descendants where it stands.
    m_dc.m_log.clear();
    m_dc.m_printing = false;
    EXPECT_EQ(m_chord2->DrawFeedbackOnPage(&m_dc, CRect(), 0), 1);
    EXPECT_EQ(m_dc.m_log, (std::vector<std::string>{"chord2@1220,2260"}));

    // Measuring draws once with the measure-only flag around it.
    m_dc.m_log.clear();
    m_note->DrawForMeasure(&m_dc);
    EXPECT_EQ(m_dc.m_log, (std::vector<std::string>{"measure-only on", "note@1150,2290", "measure-only off"}));
}

class InUseProbe : public FakeOndrel {
public:
    using FakeOndrel::FakeOndrel;
    void DrawSelf(COndrelDC*) override {
        m_pageInUse = FindPage()->IsBusy();
        m_eventReset = !GetScore()->GetSync()->m_noPageInUse.IsSignalled();
    }
    bool m_pageInUse = false;
    bool m_eventReset = false;
};

TEST_F(OndrelTree, ThePageIsInUseForTheWholeDraw) {
    auto* probe = new InUseProbe("probe", m_system, CRect(0, 0, 10, 10));
    m_page->DrawAll(&m_dc);
    EXPECT_TRUE(probe->m_pageInUse);
    EXPECT_TRUE(probe->m_eventReset);
    EXPECT_FALSE(m_page->IsBusy());

    probe->m_pageInUse = probe->m_eventReset = false;
    EXPECT_EQ(probe->DrawFeedbackOnPage(&m_dc, CRect(), 0), 1);
    EXPECT_TRUE(probe->m_pageInUse);
    EXPECT_TRUE(probe->m_eventReset);
    EXPECT_FALSE(m_page->IsBusy());
}

TEST_F(OndrelTree, DrawSelfWithStateSetsTheOverrideStateAtTheObject) {
    m_note->DrawSelfWithState(&m_dc, m_page, 0x4000);
    EXPECT_EQ(m_dc.m_state, 0x4000u);
    EXPECT_EQ(m_dc.m_log, std::vector<std::string>{"note@1150,2290"});
    EXPECT_EQ(m_dc.m_viewport, CPoint(7, 7));
}

class InvalidateRecorder : public COndrelWindow {
public:
    void InvalidateRect(const CRect& r, bool erase) override {
        m_rects.push_back(r);
        m_erase = erase;
    }
    std::vector<CRect> m_rects;
    bool m_erase = false;
};

TEST_F(OndrelTree, HighlightReachesEveryDescendantAndInvalidatesWhenAsked) {
    m_chord->SetFlags(kOndrelLeftOutByLayout, kFlagsSet);
    m_measure->Highlight(kOndrelSelected, kFlagsSet, 1, nullptr, nullptr, false);
    for (COndrel* o : std::vector<COndrel*>{m_measure, m_chord, m_note, m_chord2, m_rest})
        EXPECT_TRUE(o->HasFlags(kOndrelSelected));
    EXPECT_FALSE(m_staff->HasFlags(kOndrelSelected));

    InvalidateRecorder window;
    m_chord->Highlight(kOndrelSelected, kFlagsClear, 1, &m_dc, &window, true);
    EXPECT_FALSE(m_note->HasFlags(kOndrelSelected));
    ASSERT_EQ(window.m_rects.size(), 2u);
    EXPECT_EQ(window.m_rects[0], CRect(1150, 2260, 1170, 2300));
    EXPECT_TRUE(window.m_erase);

    m_measure->HideForDrag(&m_dc, &window);
    EXPECT_TRUE(m_rest->HasFlags(kOndrelHiddenForDrag));
    EXPECT_EQ(window.m_rects.size(), 2u);  // no invalidation
}

TEST_F(OndrelTree, DescendantIteratorWalksInOrderAndNeverBelowAMatch) {
    auto* inner = new FakeChord("inner", m_chord2, CRect(0, 0, 1, 1));  // below a match
    CDescendentIterator it;
    std::vector<COndrel*> got;
    for (COndrel* o = m_score.GetFirstDescendentOfClass(it, RUNTIME_CLASS(FakeChord), true, 1, true); o;
         o = m_score.GetNextDescendent(it))
        got.push_back(o);
    // The loop ended on the null after the last match.
    EXPECT_EQ(got, (std::vector<COndrel*>{m_chord, m_chord2}));

    // Derived classes count unless exact; last to first with forward off.
    got.clear();
    for (COndrel* o = m_score.GetFirstDescendentOfClass(it, RUNTIME_CLASS(FakeChord), false, 1, false); o;
         o = m_score.GetNextDescendent(it))
        got.push_back(o);
    EXPECT_EQ(got, (std::vector<COndrel*>{m_rest, m_chord2, m_chord}));
    EXPECT_NE(inner, nullptr);

    // Going on after a given object.
    m_score.SetIteratorPosition(it, m_chord, true, 1, true);
    EXPECT_EQ(m_score.GetNextDescendent(it), m_chord2);

    // Misuse: the object's own class, a foreign iterator, a stale result.
    ExpectEngineError(1, [&] { m_staff->GetFirstDescendentOfClass(it, RUNTIME_CLASS(FakeStaff), true, 1, true); });
    m_score.GetFirstDescendentOfClass(it, RUNTIME_CLASS(FakeNote), true, 1, true);
    ExpectEngineError(1, [&] { m_measure->GetNextDescendent(it); });
    FakeOndrel outside("outside", nullptr, CRect());
    ExpectEngineError(1, [&] { m_score.SetIteratorPosition(it, &outside, true, 1, true); });
}

TEST_F(OndrelTree, DeletingByClassDeletesEveryMatchAndKeepsTheRest) {
    // Deleting all descendants leaves the object itself (and its list, which
    // its owner empties).
    int live = FakeOndrel::s_live;
    m_chord->DeleteDescendents();
    EXPECT_EQ(FakeOndrel::s_live, live - 1);
    m_chord->m_children.clear();
    m_chord->m_heads.clear();

    new FakeChord("deep", m_staff, CRect(0, 0, 1, 1));
    live = FakeOndrel::s_live;
    m_score.DeleteDescendentsOfClass(RUNTIME_CLASS(FakeChord), true);
    // Three chords; the rest is not exactly a chord.
    EXPECT_EQ(FakeOndrel::s_live, live - 3);
    EXPECT_EQ(m_measure->m_children, std::vector<COndrel*>{m_rest});
    EXPECT_EQ(m_staff->m_children, std::vector<COndrel*>{m_measure});
}

TEST(OndrelSides, AddRectCountsOnlyWhatSticksOut) {
    RecordingProfile left, top, bottom;
    COndrel::CAccumulateSide info(nullptr);
    info.m_side = kSideLeft;
    info.m_extents = 1;
    info.m_regions = 1;
    info.m_leftRegion = &left;
    info.AddRect(5, 0, 20, 10);
    EXPECT_TRUE(left.m_segments.empty());
    info.AddRect(-7, 2, 5, 12);
    EXPECT_EQ(left.m_segments, (std::vector<RecordingProfile::Segment>{{2, 12, 7}}));
    EXPECT_EQ(info.m_left, 7);
    EXPECT_EQ(info.m_leastY, 2);

    // Top and bottom with the offsets applied.
    info.m_side = kSideTopBottom;
    info.m_topRegion = &top;
    info.m_bottomRegion = &bottom;
    info.m_offset = CPoint(100, 0);
    info.m_extra = CPoint(0, -5);
    info.AddRect(0, 0, 10, 20);
    EXPECT_EQ(top.m_segments, (std::vector<RecordingProfile::Segment>{{100, 110, 5}}));
    EXPECT_EQ(bottom.m_segments, (std::vector<RecordingProfile::Segment>{{100, 110, 15}}));

    info.m_side = 3;
    ExpectEngineError(1, [&] { info.AddRect(-1, -1, 1, 1); });
    info.m_side = kSideLeft;
    info.m_extents = info.m_regions = 0;
    ExpectEngineError(1, [&] { info.AddRect(-1, -1, 1, 1); });
}

TEST(OndrelSides, AddSlopeCutsTheEdgeAtZero) {
    RecordingProfile top;
    COndrel::CAccumulateSide info(nullptr);
    info.m_topRegion = &top;
    // w = 64, cut at x0 = 64 - 64 * 64 / 74 = 9, dy = -64, two steps.
    info.AddSlope(true, 0, 10, 64, -64);
    EXPECT_EQ(top.m_segments, (std::vector<RecordingProfile::Segment>{{9, 41, 32}, {41, 73, 64}}));

    RecordingProfile bottom;
    info.m_bottomRegion = &bottom;
    info.AddSlope(false, 0, -5, 10, -1);  // never below 0
    info.AddSlope(true, 10, 0, 5, -20);   // no width
    EXPECT_TRUE(bottom.m_segments.empty());
    info.AddSlope(false, 0, 0, 30, 20);
    EXPECT_EQ(bottom.m_segments, (std::vector<RecordingProfile::Segment>{{0, 30, 20}}));
}

TEST_F(OndrelTree, ExtentRectGathersTheOverhangsOfASubtree) {
    // Around the chord's origin: the chord (0..20, 0..40) and its note head,
    // which adds its own bounds at the chord's origin (0..12, 0..10).
    m_note->m_bounds = CRect(-6, -4, 12, 10);
    CRect r;
    m_chord->GetExtentRect(r, &m_dc, false, kSideAll);
    EXPECT_EQ(r, CRect(-6, -4, 20, 40));
    m_chord->GetExtentRect(r, &m_dc, false, kSideLeftRight);
    EXPECT_EQ(r, CRect(-6, -4, 20, 40));

    LONG overhang = 0;
    RecordingProfile left;
    m_chord->AccumulateLeftSide(&m_dc, overhang, &left, 0, 0);
    EXPECT_EQ(overhang, 6);
    EXPECT_EQ(left.m_segments, (std::vector<RecordingProfile::Segment>{{-4, 10, 6}}));

    m_note->SetFlags(kOndrelLeftOutByLayout, kFlagsSet);
    m_chord->AccumulateLeftSide(&m_dc, overhang, &left, 0, 0);
    EXPECT_EQ(overhang, 0);
    ExpectEngineError(1, [&] { m_chord->GetExtentRect(r, &m_dc, false, kSideLeft); });

    // A subtree that adds nothing has an empty extent, not the starting limits.
    m_chord->SetFlags(kOndrelLeftOutByLayout, kFlagsSet);
    for (LONG side : {kSideAll, kSideLeftRight, kSideTopBottom}) {
        m_chord->GetExtentRect(r, &m_dc, false, side);
        EXPECT_EQ(r, CRect(0, 0, 0, 0)) << side;
    }
}

// As the chords do: a side accumulation with the bare-chord flag leaves out
// what hangs below the chord; other walks still reach it.
class BareChord : public FakeChord {
public:
    using FakeChord::FakeChord;
    bool ForEachChild(CListDescendentInfo& walk) override {
        if (auto* side = walk.As<COndrel::CAccumulateSide>(); side && side->m_bareChord) return true;
        return WalkChildren(walk);
    }
};

TEST_F(OndrelTree, AContainerReadsTheFieldsOfTheWalkItTreatsSpecially) {
    auto* chord = new BareChord("bare", m_measure, CRect(0, 0, 20, 40), CPoint(0, 0));
    auto* head = new FakeNote("head", chord, CRect(-6, -4, 12, 10));
    CRect r;
    chord->GetExtentRect(r, &m_dc, false, kSideAll);
    EXPECT_EQ(r, CRect(-6, -4, 20, 40));
    chord->GetExtentRect(r, &m_dc, true, kSideAll);
    EXPECT_EQ(r, CRect(0, 0, 20, 40));
    CDescendentIterator it;
    EXPECT_EQ(m_measure->GetFirstDescendentOfClass(it, RUNTIME_CLASS(FakeNote), true, 1, true), m_note);
    EXPECT_EQ(m_measure->GetNextDescendent(it), head);

    EXPECT_EQ(it.As<COndrel::CAccumulateSide>(), nullptr);
    EXPECT_EQ(it.As<CDescendentIterator>(), &it);
    EXPECT_EQ(it.GetKind(), COndrelWalkKind::Iterate);
}

}  // namespace
}  // namespace scoretest
