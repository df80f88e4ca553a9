// Which staves a system shows where the song hides resting staves: the first
// system of the song shows every instrument that plays at all, later systems
// leave resting staves out, and the staves of one braced instrument go and
// come together. Also the abbreviations later systems name their staves by.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/layout/Bracket.h"
#include "scrivel/layout/BracketItem.h"
#include "scrivel/layout/BracketList.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/ShortNames.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Track.h"

namespace layouttest {
namespace {

class GroupItem : public CBracketItem {
public:
    GroupItem(LONG type, CTrack* first, CTrack* last) : m_type(type), m_first(first), m_last(last) {}
    COndrel* GetDrawnTwin() const override { return m_twin; }
    void SetDrawnTwin(COndrel* twin) override { m_twin = twin; }
    void DeleteFromSong(CUndoManager*, bool) override {}
    LONG GetType() const override { return m_type; }
    CTrack* GetFirstTrack() const override { return m_first; }
    CTrack* GetLastTrack() const override { return m_last; }
    std::string GetLongGroupName() const override { return {}; }
    std::string GetShortGroupName() const override { return {}; }
    LONG GetTopAdjustment() const override { return 0; }
    LONG GetBottomAdjustment() const override { return 0; }
    void SetType(CUndoManager*, LONG type) override { m_type = type; }
    void SetFirstTrack(CUndoManager*, CTrack* track) override { m_first = track; }
    void SetLastTrack(CUndoManager*, CTrack* track) override { m_last = track; }
    void SetGroupNames(CUndoManager*, const std::string&, const std::string&) override {}
    void SetTopAdjustment(CUndoManager*, LONG) override {}
    void SetBottomAdjustment(CUndoManager*, LONG) override {}

    LONG m_type;
    CTrack* m_first;
    CTrack* m_last;
    COndrel* m_twin = nullptr;
};

class GroupHooks : public CLayoutHooks {
public:
    bool HasBrackets(const CConductorMeasure& m) override { return m.GetIndex() == 0 && !m_items.empty(); }
    void GetBracketItems(const CConductorMeasure& m, std::vector<CBracketItem*>& items) override {
        if (m.GetIndex() == 0)
            for (auto& item : m_items) items.push_back(item.get());
    }
    std::vector<std::unique_ptr<GroupItem>> m_items;
};

constexpr LONG kMeasures = 40;

class StavesShownBySystem : public ::testing::Test {
protected:
    StavesShownBySystem() : m_fx(3, kMeasures) {
        for (CTrack* t : m_fx.m_tracks) t->SetHideWhenEmpty(nullptr, 1);
    }
    // The track plays somewhere in the song (its events), whatever its staff shows.
    void Sounds(int track) {
        CTrack* t = m_fx.m_tracks[size_t(track)];
        new CEventNoteOn(nullptr, t->GetEventStream(), nullptr, t, 60, 0, 90, true);
    }
    void Group(LONG type, int first, int last) {
        m_hooks.m_items.push_back(
            std::make_unique<GroupItem>(type, m_fx.m_tracks[size_t(first)], m_fx.m_tracks[size_t(last)]));
    }
    // Each staff's notes: from its first measure to the one before its last (-1: none).
    void Play(const std::vector<std::pair<LONG, LONG>>& spans) {
        m_fx.Engrave(0, kMeasures, [spans](LONG measure, int staff) {
            const auto& [from, to] = spans[size_t(staff)];
            return measure >= from && measure < to ? Quarters() : std::vector<Chord>{};
        });
        m_fx.LayOut({}, 10000, &m_hooks);
    }
    // Per system, a letter per staff: 'x' shown, '-' left out.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (LONG p = 0; p < m_fx.PageCount(); ++p)
            for (CSystem* s : m_fx.Page(p)->GetSystems()) {
                std::string row;
                for (CStaff* staff : s->GetStaves()) row += staff->IsHiddenInSystem() ? '-' : 'x';
                out.push_back(row);
            }
        return out;
    }

    GroupHooks m_hooks;  // outlives the score's brackets
    LayoutFixture m_fx;
};

TEST_F(StavesShownBySystem, TheFirstSystemShowsEveryInstrumentThatPlaysLaterOnesLeaveRestingStavesOut) {
    // The second track enters in the last measures; the third never plays.
    Sounds(0);
    Sounds(1);
    Play({{0, kMeasures}, {kMeasures - 2, kMeasures}, {-1, -1}});
    const std::vector<std::string> shown = Shown();
    const auto ranges = m_fx.SystemRanges();
    ASSERT_GE(shown.size(), 3u);
    ASSERT_EQ(ranges.size(), shown.size());
    EXPECT_EQ(shown.front(), "xx-");
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], ranges[i].second >= kMeasures - 2 ? "xx-" : "x--") << "system " << i;
}

TEST_F(StavesShownBySystem, TheStavesOfABracedInstrumentGoAndComeTogether) {
    for (int t = 0; t < 3; ++t) Sounds(t);
    Group(kBrace, 1, 2);
    // The left hand stops after the first system; the right hand after the second.
    Play({{0, kMeasures}, {0, 20}, {0, 2}});
    std::vector<std::string> shown = Shown();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), "xxx");
    EXPECT_EQ(shown.back(), "x--");
    for (const std::string& row : shown) EXPECT_EQ(row[1], row[2]) << "never one hand alone";
}

TEST_F(StavesShownBySystem, ASquareBracketLetsEachOfItsStavesRest) {
    for (int t = 0; t < 3; ++t) Sounds(t);
    Group(kSquareBracket, 1, 2);
    Play({{0, kMeasures}, {0, kMeasures}, {0, 2}});
    const std::vector<std::string> shown = Shown();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), "xxx");
    EXPECT_EQ(shown.back(), "xx-");
}

TEST(ShortNames, AFullNameRepeatedAsShortNameIsAbbreviated) {
    struct Case {
        const char* full;
        const char* shortName;
        const char* shown;
    };
    const Case cases[] = {
        {"Trumpet", "Trumpet", "Tpt."},
        {"Cello", "Cello", "Vc."},
        {"Melody", "Melody", "Mel."},
        {"Piano", "Piano", "Pno."},
        {"Alto Sax", "Alto Sax", "A. Sax"},
        {"Violin 2", "Violin 2", "Vln. 2"},
        // Short words and words of other signs stay.
        {"Bass", "Bass", "Bass"},
        {"Vox-1", "Vox-1", "Vox-1"},
        // A short name of its own is kept, and so is none.
        {"Acoustic Grand Piano", "Pno", "Pno"},
        {"Piano RH", "RH", "RH"},
        {"Flute", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ShownShortName(c.full, c.shortName), c.shown) << c.full;
}

}  // namespace
}  // namespace layouttest
