// Brackets and braces: stepping out nested groups, the room a group's label
// takes before the system, the staves a group spans in a system, their
// shapes, and resizing a group by its handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "LayoutFixture.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Bracket.h"
#include "scrivel/layout/BracketItem.h"
#include "scrivel/layout/BracketList.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Track.h"

namespace layouttest {
namespace {

// Holds a group's data in open fields, so that a test can change a name or an adjustment between
// two steps and read back what a drag has written. The undo managers are ignored and changes take
// effect at once. The tracks belong to the fixture's score, not to this item.
class FixtureBracketItem : public CBracketItem {
public:
    FixtureBracketItem(LONG type, CTrack* first, CTrack* last) : m_type(type), m_first(first), m_last(last) {}
    // The twin is a plain pointer that this class neither deletes nor resets by itself. Whoever
    // destroys the drawn bracket has to deal with it while the item still exists.
    COndrel* GetDrawnTwin() const override { return m_twin; }
    void SetDrawnTwin(COndrel* twin) override { m_twin = twin; }
    // Does nothing, because the hooks own the item and a deletion here would leave them with a
    // dangling pointer.
    void DeleteFromSong(CUndoManager*, bool) override {}
    LONG GetType() const override { return m_type; }
    CTrack* GetFirstTrack() const override { return m_first; }
    CTrack* GetLastTrack() const override { return m_last; }
    std::string GetLongGroupName() const override { return m_long; }
    std::string GetShortGroupName() const override { return m_short; }
    LONG GetTopAdjustment() const override { return m_top; }
    LONG GetBottomAdjustment() const override { return m_bottom; }
    void SetType(CUndoManager*, LONG type) override { m_type = type; }
    void SetFirstTrack(CUndoManager*, CTrack* track) override { m_first = track; }
    void SetLastTrack(CUndoManager*, CTrack* track) override { m_last = track; }
    void SetGroupNames(CUndoManager*, const std::string& l, const std::string& s) override { m_long = l, m_short = s; }
    void SetTopAdjustment(CUndoManager*, LONG v) override { m_top = v; }
    void SetBottomAdjustment(CUndoManager*, LONG v) override { m_bottom = v; }

    LONG m_type;
    CTrack* m_first;
    CTrack* m_last;
    std::string m_long, m_short;
    LONG m_top = 0, m_bottom = 0;
    COndrel* m_twin = nullptr;
};

// The conductor's first measure holds the groups.
class BracketHooks : public CLayoutHooks {
public:
    // Has to agree with GetBracketItems: both answer for measure 0 alone, and an empty list counts
    // as having no brackets.
    bool HasBrackets(const CConductorMeasure& m) override { return m.GetIndex() == 0 && !m_items.empty(); }
    void GetBracketItems(const CConductorMeasure& m, std::vector<CBracketItem*>& items) override {
        if (m.GetIndex() == 0)
            for (auto& item : m_items) items.push_back(item.get());
    }
    // The items are held by pointer so that their addresses stay the same when the vector grows.
    // The layout and the tests keep raw pointers to them until the list is cleared.
    std::vector<std::unique_ptr<FixtureBracketItem>> m_items;
};

// A test adds its groups first and then calls LayOut, which builds everything anew with those
// groups. Systems, staves and brackets from an earlier call must not be used after the next one.
class Brackets : public ::testing::Test {
protected:
    // The two numbers are track indices, and the last one belongs to the group. The hooks keep
    // ownership of the returned item.
    FixtureBracketItem* Add(LONG type, int first, int last) {
        m_hooks.m_items.push_back(
            std::make_unique<FixtureBracketItem>(type, m_fx.m_tracks[size_t(first)], m_fx.m_tracks[size_t(last)]));
        return m_hooks.m_items.back().get();
    }
    CSystem* LayOut() {
        // Clearing first lets a test call this repeatedly. It also makes the old drawn brackets go
        // while the items they point to are still there.
        m_fx.Score().ClearLayout();
        m_fx.Engrave(0, 6);
        m_fx.LayOut({}, 10000, &m_hooks);
        return m_fx.Page(0)->GetTopSystem();
    }
    std::vector<LONG> Offsets(CSystem* s) {
        std::vector<LONG> out;
        for (CBracket* b : s->GetBrackets()->GetBrackets()) out.push_back(b->GetXOffset());
        return out;
    }

    // Members are destroyed in reverse order, so standing before m_fx makes the hooks go after the
    // score. Swapping the two would leave drawn brackets with items that are already gone.
    BracketHooks m_hooks;  // outlives the score's brackets
    LayoutFixture m_fx{4, 6};
    FakeLayoutDC m_dc;
};

TEST_F(Brackets, NestedGroupsStepOutwards) {
    // The fake context: a bracket takes 24 + 80/2, a brace 56 + 80/2.
    Add(kSquareBracket, 0, 1);
    Add(kSquareBracket, 2, 3);
    CSystem* s = LayOut();
    // The two groups share no staff, so neither has to make room for the other and both stand at
    // 24 + 40 = 64.
    EXPECT_EQ(Offsets(s), (std::vector<LONG>{-64, -64}));
    EXPECT_EQ(s->GetBracketIndent(), 64);
    EXPECT_EQ(s->GetStaffLeft(), s->GetIndent() + 64);
    // Barlines run through each group.
    EXPECT_TRUE(s->GetStaves()[0]->IsGroupStart());
    EXPECT_FALSE(s->GetStaves()[0]->IsGroupEnd());
    EXPECT_TRUE(s->GetStaves()[1]->IsGroupEnd());

    m_fx.Score().ClearLayout();  // the drawn brackets go before their engraved ones
    // The items may be freed now that no drawn bracket refers to them. The other order would leave
    // the layout with dangling pointers.
    m_hooks.m_items.clear();
    Add(kBrace, 0, 3);
    Add(kSquareBracket, 0, 1);
    s = LayOut();
    // The brace takes 56 + 40 = 96 next to the staves. The bracket shares staves 0 and 1 with it,
    // so it goes a further 64 out, to 160, and the system's indent follows the outermost one.
    EXPECT_EQ(Offsets(s), (std::vector<LONG>{-96, -160}));
    EXPECT_EQ(s->GetBracketIndent(), 160);
}

TEST_F(Brackets, AGroupLabelTakesTheRoomOfItsStavesNames) {
    // The fake context measures 30 units a character; the names are "Track 1" and on.
    FixtureBracketItem* group = Add(kSquareBracket, 0, 1);
    CSystem* s = LayOut();
    // Without a group name the room is that of the staff names: "Track 1" has 7 characters, so 7 *
    // 30 = 210, plus 64.
    EXPECT_EQ(s->GetHeaderWidth() - s->GetBracketIndent(), 7 * 30 + 64);
    // The name is set straight on the item, so it has no effect on the header until the next
    // layout. Its 16 characters need 480 units, more than the 210 of the staff names.
    group->m_long = "Woodwind section";
    s = LayOut();
    EXPECT_EQ(s->GetHeaderWidth() - s->GetBracketIndent(), 16 * 30 + 64);
}

TEST_F(Brackets, StavesShapesAndBounds) {
    Add(kSquareBracket, 1, 2);
    FixtureBracketItem* brace = Add(kBrace, 0, 3);
    CSystem* s = LayOut();
    // The drawn brackets come in the order in which the groups were added, so index 0 is the
    // square bracket and 1 the brace.
    CBracket* bracket = s->GetBrackets()->GetBrackets()[0];
    CBracket* braceDrawn = s->GetBrackets()->GetBrackets()[1];
    CStaff *top = nullptr, *bottom = nullptr;
    ASSERT_TRUE(bracket->FindStaves(top, bottom));
    EXPECT_EQ(top, s->GetStaves()[1]);
    EXPECT_EQ(bottom, s->GetStaves()[2]);
    CRect bounds;
    bracket->GetBounds(bounds, &m_dc, 0, false);
    // A square bracket reaches 21 + 48 = 69 units beyond the outer staff lines at both ends.
    // Vertical positions grow downwards, hence the minus at the top.
    EXPECT_EQ(bounds.top, top->GetTopLine() - 21 - 48);
    EXPECT_EQ(bounds.bottom, bottom->GetBottomLine(&m_dc) + 21 + 48);

    // The context records what is drawn in a list that keeps growing, so it is cleared to count
    // the operations of this one call.
    m_dc.m_ops.clear();
    bracket->DrawSelf(&m_dc);
    EXPECT_EQ(m_dc.Count("glyph"), 2u);
    EXPECT_EQ(m_dc.Count("fill"), 1u);
    EXPECT_EQ(m_dc.Count("stroke"), 1u);

    // A brace is two mirrored halves around its middle, whatever its height.
    m_dc.m_ops.clear();
    braceDrawn->DrawSelf(&m_dc);
    ASSERT_EQ(m_dc.Count("bezier"), 2u);
    // The lower half is drawn first, so the order of the recorded operations matters here.
    CRect lower = m_dc.m_ops[0].rect, upper = m_dc.m_ops[1].rect;
    LONG middle = (s->GetStaves()[0]->GetTopLine() + s->GetStaves()[3]->GetLayoutBottom(&m_dc)) / 2;
    // The gap from the middle to each half must be the same. Equal left and right edges then make
    // the halves mirror images.
    EXPECT_EQ(lower.top - middle, middle - upper.bottom);
    EXPECT_EQ(lower.left, upper.left);
    EXPECT_EQ(lower.right, upper.right);
    // The width of 56 is scaled in whole numbers: 56 * 866 / 594 is cut to 81. Dividing first
    // would give a different edge.
    EXPECT_EQ(upper.right, 56 * 866 / 594);

    // Adjustments move the ends.
    brace->m_top = -30;
    braceDrawn->GetBounds(bounds, &m_dc, 0, false);
    EXPECT_EQ(bounds.top, s->GetStaves()[0]->GetTopLine() - 30);
}

TEST_F(Brackets, AGroupOfHiddenStavesIsNotDrawn) {
    // Two things are needed to hide a staff: the track must allow it, and the staff must have no
    // notes. The engraving below therefore gives staves 2 and 3 no chords, which is why LayOut is
    // not used here.
    m_fx.m_tracks[2]->SetHideWhenEmpty(nullptr, 1);
    m_fx.m_tracks[3]->SetHideWhenEmpty(nullptr, 1);
    Add(kSquareBracket, 2, 3);
    m_fx.Score().ClearLayout();
    m_fx.Engrave(0, 6, [](LONG, int staff) { return staff >= 2 ? std::vector<Chord>{} : Quarters(); });
    m_fx.LayOut({}, 10000, &m_hooks);
    CSystem* s = m_fx.Page(0)->GetTopSystem();
    // The bracket object still exists for a group with no visible staff. Code that walks the list
    // has to expect that FindStaves fails, that the bounds are empty and that nothing is drawn.
    CBracket* bracket = s->GetBrackets()->GetBrackets()[0];
    CStaff *top = nullptr, *bottom = nullptr;
    EXPECT_FALSE(bracket->FindStaves(top, bottom));
    CRect bounds;
    bracket->GetBounds(bounds, &m_dc, 0, false);
    EXPECT_TRUE(bounds.IsRectEmpty());
    m_dc.m_ops.clear();
    bracket->DrawSelf(&m_dc);
    EXPECT_TRUE(m_dc.m_ops.empty());
}

TEST_F(Brackets, DraggingAnEndMovesTheGroup) {
    FixtureBracketItem* item = Add(kSquareBracket, 1, 2);
    CSystem* s = LayOut();
    CBracket* bracket = s->GetBrackets()->GetBrackets()[0];
    // The bottom end dropped on the group's own top staff: a one-staff group.
    LONG y = s->GetStaves()[1]->GetAbsoluteTop() + m_dc.GetStaffHeight();
    // Handle 1 is the bottom end and handle 0 the top end. The position is on the page, so it is
    // built from the absolute top of the staff.
    bracket->CommitDrag(1, y, &m_dc);
    EXPECT_EQ(item->m_first, m_fx.m_tracks[1]);
    EXPECT_EQ(item->m_last, m_fx.m_tracks[1]);
    // The top end dropped on the last staff: the group turns round.
    bracket->CommitDrag(0, s->GetStaves()[3]->GetAbsoluteTop(), &m_dc);
    EXPECT_EQ(item->m_first, m_fx.m_tracks[2]);
    EXPECT_EQ(item->m_last, m_fx.m_tracks[3]);
    CPoint handle;
    DWORD word = 0;
    // There are two handles, 0 and 1, so asking for number 2 must throw rather than return some
    // position.
    EXPECT_THROW(bracket->GetHandlePos(&m_dc, 2, handle, word), COndrelException);
}

TEST_F(Brackets, AHandleFindsTheBracketOfItsGroupAgain) {
    Add(kSquareBracket, 0, 1);
    FixtureBracketItem* brace = Add(kBrace, 2, 3);
    CSystem* s = LayOut();
    CBracket* bracket = s->GetBrackets()->GetBrackets()[1];
    ASSERT_EQ(bracket->GetItem(), brace);
    // The caller owns the handle that CreatePtr returns, and likewise a clone, so both go into a
    // unique_ptr.
    std::unique_ptr<COndrelPtr> handle(bracket->CreatePtr());
    std::unique_ptr<COndrelPtr> other(s->GetBrackets()->GetBrackets()[0]->CreatePtr());
    EXPECT_FALSE(handle->IsEqual(*other));
    std::unique_ptr<COndrelPtr> copy(handle->Clone());
    EXPECT_TRUE(copy->IsEqual(*handle));
    // This destroys the bracket the handle was made from. The handle must find the new bracket of
    // the same group, so it cannot depend on the old object's address.
    CSystem* again = LayOut();
    EXPECT_EQ(handle->Resolve(false), again->GetBrackets()->GetBrackets()[1]);
    // Without the group the system has no bracket of it.
    m_fx.Score().ClearLayout();
    m_hooks.m_items.clear();
    LayOut();
    // A group that is gone gives null here and no error, so a caller that passes false has to
    // check the result.
    EXPECT_EQ(handle->Resolve(false), nullptr);
}

// Groups stored with any conductor measure.
class StoredGroupHooks : public CLayoutHooks {
public:
    // The map is keyed by measure index, so a measure holds one group at most, and measures
    // without an entry report none.
    bool HasBrackets(const CConductorMeasure& m) override { return m_items.count(m.GetIndex()) > 0; }
    void GetBracketItems(const CConductorMeasure& m, std::vector<CBracketItem*>& items) override {
        if (auto it = m_items.find(m.GetIndex()); it != m_items.end()) items.push_back(it->second.get());
    }
    std::map<LONG, std::unique_ptr<FixtureBracketItem>> m_items;
};

// A system taller than the page goes on over pages: a page begins with a
// whole braced instrument, and a bracket over the page break is drawn on
// each page over that page's staves only.
TEST(BracketsOverPages, BracesStayWholeAndBracketsEndAtThePageEdge) {
    constexpr int kTracks = 30;
    BracketHooks hooks;  // outlives the score's brackets
    LayoutFixture fx(kTracks, 2);
    // The low page height forces the 30 staves of one system onto several pages. The fixture's
    // field and the score's page size are set together, before the layout, so that they agree.
    fx.m_pageHeight = 2000;
    fx.Score().SetPageSize(fx.m_pageWidth, fx.m_pageHeight);
    hooks.m_items.push_back(
        std::make_unique<FixtureBracketItem>(kSquareBracket, fx.m_tracks.front(), fx.m_tracks.back()));
    // Tracks are paired as 0 and 1, 2 and 3, up to 28 and 29. The condition t + 1 < kTracks keeps
    // the second index inside the list.
    for (int t = 0; t + 1 < kTracks; t += 2)
        hooks.m_items.push_back(
            std::make_unique<FixtureBracketItem>(kBrace, fx.m_tracks[size_t(t)], fx.m_tracks[size_t(t + 1)]));
    fx.Engrave(0, 2);
    fx.LayOut({}, 10000, &hooks);
    CSystem* system = fx.Page(0)->GetTopSystem();
    // More than two pieces are needed so that at least one page has the bracket running on at both
    // its top and its bottom.
    ASSERT_GT(system->GetPagePieceCount(), 2);
    const auto& staves = system->GetStaves();
    const auto trackIndex = [&](const CStaff* staff) {
        return std::find(fx.m_tracks.begin(), fx.m_tracks.end(), staff->GetTrack()) - fx.m_tracks.begin();
    };
    CBracket* bracket = system->GetBrackets()->GetBrackets().front();
    ASSERT_EQ(bracket->GetType(), kSquareBracket);
    for (LONG piece = 0; piece < system->GetPagePieceCount(); ++piece) {
        SCOPED_TRACE(piece);
        const size_t first = size_t(system->GetPagePieces()[size_t(piece)].firstStaff);
        // A piece stores just its first staff. It ends where the next piece begins, and the last
        // one ends with the system's staves.
        const size_t end = piece + 1 < system->GetPagePieceCount()
                               ? size_t(system->GetPagePieces()[size_t(piece) + 1].firstStaff)
                               : staves.size();
        // The upper staff of a brace has an even track index, so an odd one at the top of a page
        // would mean a split pair.
        EXPECT_EQ(trackIndex(staves[first]) % 2, 0) << "a page begins inside a brace";
        // Choosing a piece narrows FindStaves to the staves of that page. It is set back to -1
        // after the checks, because the setting stays on the system and would also limit the
        // search after the loop.
        system->SetDrawnPiece(piece);
        CStaff *top = nullptr, *bottom = nullptr;
        EXPECT_TRUE(bracket->FindStaves(top, bottom));
        EXPECT_EQ(top, staves[first]);
        EXPECT_EQ(bottom, staves[end - 1]);
        system->SetDrawnPiece(-1);
    }
    CStaff *top = nullptr, *bottom = nullptr;
    EXPECT_TRUE(bracket->FindStaves(top, bottom));
    EXPECT_EQ(top, staves.front());
    EXPECT_EQ(bottom, staves.back());
}

TEST(BracketSource, AGroupAppliesFromTheSystemThatBeginsAtOrAfterIt) {
    StoredGroupHooks hooks;  // outlives the score's brackets
    LayoutFixture fx(3, 30);
    auto group = [&](LONG measure, int first, int last) {
        // Storing a second group at the same measure replaces and frees the first, so its pointer
        // must not be used afterwards.
        hooks.m_items[measure] = std::make_unique<FixtureBracketItem>(kSquareBracket, fx.m_tracks[size_t(first)],
                                                                      fx.m_tracks[size_t(last)]);
        return hooks.m_items[measure].get();
    };
    auto layOut = [&] {
        fx.Score().ClearLayout();
        fx.Engrave(0, 30);
        fx.LayOut({}, 10000, &hooks);
        std::vector<CSystem*> systems;
        // Systems are gathered page by page, so an index in the result is the system's place in
        // the whole score.
        for (LONG i = 0; i < fx.PageCount(); ++i)
            for (CSystem* s : fx.Page(i)->GetSystems()) systems.push_back(s);
        return systems;
    };
    auto itemsOf = [](CSystem* s) {
        std::vector<CBracketItem*> items;
        // A system may have no bracket list at all, which counts as having no groups.
        if (s->GetBrackets())
            for (CBracket* b : s->GetBrackets()->GetBrackets()) items.push_back(b->GetItem());
        return items;
    };
    FixtureBracketItem* first = group(0, 0, 1);
    std::vector<CSystem*> systems = layOut();
    ASSERT_GE(systems.size(), 3u);
    const LONG second = systems[1]->GetFirstMeasure();
    // The second system needs at least two measures, or the measure after its first would already
    // belong to the third and the inside case would test nothing.
    ASSERT_LT(second, systems[1]->GetLastMeasure());
    // One group of the same width each, so the systems keep their measures.
    FixtureBracketItem* atStart = group(second, 1, 2);
    FixtureBracketItem* inside = group(second + 1, 0, 2);
    systems = layOut();
    // The expectations below hold only if the new layout breaks at the same measure, so this is
    // checked before them.
    ASSERT_EQ(systems[1]->GetFirstMeasure(), second);
    EXPECT_EQ(itemsOf(systems[0]), std::vector<CBracketItem*>{first});
    // The group stored at the system's first measure applies to that system and takes the place of
    // the earlier one. The group one measure further in comes too late for it.
    EXPECT_EQ(itemsOf(systems[1]), std::vector<CBracketItem*>{atStart});
    // The group stored inside the second system takes effect here, at the first system that begins
    // after it.
    EXPECT_EQ(itemsOf(systems[2]), std::vector<CBracketItem*>{inside});
    EXPECT_EQ(systems[1]->GetBracketIndent(), systems[0]->GetBracketIndent());
}

}  // namespace
}  // namespace layouttest
