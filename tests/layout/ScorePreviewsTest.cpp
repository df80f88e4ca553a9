// The ghost note and rest at a place of a laid-out score: found on the page
// being drawn, placed at the slice's column of the track's staff, and refused
// for places the page does not show.
#include <gtest/gtest.h>

#include <memory>

#include "LayoutFixture.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/ScorePreviews.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/TrackList.h"

namespace layouttest {
namespace {

// The previews run against a score of two tracks and 60 measures, engraved and laid out anew for
// each test. Both tests build a place, ask for a ghost there and judge it by the return value and
// the rectangle handed back.
class ScorePreviews : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        measuring = std::make_unique<CScrivelDC>(96, 96, CScrivelDC::COptions());
        fx.Engrave(0, 60);
        fx.LayOut();
        // A second page is a precondition: the refusal test takes its first measure as one that
        // page 0 does not show.
        ASSERT_GT(fx.PageCount(), 1);
    }
    // Track and page are indexes into the fixture, while the tick counts from the start of the
    // measure. Leaving out the page means the first one, whether or not the measure stands there.
    CPreviewPlace Place(LONG measure, int track, LONG tick, LONG page = 0) {
        CPreviewPlace place;
        place.page = fx.Page(page);
        place.track = fx.m_tracks[size_t(track)];
        place.measure = measure;
        place.slice = CSlice::FromTicks(tick);
        return place;
    }
    static CAddNotePreview::CNoteRequest Note() {
        CAddNotePreview::CNoteRequest note;
        note.step = 4;
        note.rectangleOnly = true;
        return note;
    }
    static CAddNotePreview::CRestRequest Rest() {
        CAddNotePreview::CRestRequest rest;
        rest.rectangleOnly = true;
        return rest;
    }
    // Null when the lookup leaves found unset or the object is no CMeasure, so callers must check
    // the result before using it.
    CMeasure* StaffMeasure(LONG measure, int track) {
        COndrel* staff = nullptr;
        COndrel* found = nullptr;
        fx.Score().FindTrackMeasure(measure, fx.m_tracks[size_t(track)], staff, found);
        return dynamic_cast<CMeasure*>(found);
    }
    LayoutFixture fx{2, 60};
    std::unique_ptr<CScrivelDC> measuring;
};

TEST_F(ScorePreviews, GhostsStandAtTheSliceOfTheTracksStaff) {
    CMeasure* measure = StaffMeasure(2, 1);
    ASSERT_NE(measure, nullptr);
    const LONG left = measure->GetAbsoluteOrigin().x;
    const LONG right = left + measure->GetWidth();
    const LONG top = measure->GetStaff()->GetAbsoluteTop();

    CRect start, middle, upper;
    ASSERT_TRUE(DrawAddNotePreview(fx.Score(), *measuring, Place(2, 1, 0), 0, Note(), &start));
    ASSERT_TRUE(DrawAddNotePreview(fx.Score(), *measuring, Place(2, 1, 960), 0, Note(), &middle));
    ASSERT_TRUE(DrawAddNotePreview(fx.Score(), *measuring, Place(2, 0, 960), 0, Note(), &upper));
    // Both boxes must stay within the measure give or take 100 units, and must straddle the height
    // 160 units below the staff's top.
    for (const CRect& r : {start, middle}) {
        EXPECT_GE(r.left, left - 100);
        EXPECT_LE(r.right, right + 100);
        EXPECT_LT(r.top, top + 5 * 32);  // around step 4 of the second staff
        EXPECT_GT(r.bottom, top + 5 * 32);
    }
    // Tick 960 is two quarters of 480 into the measure, so its box must start clearly after the
    // one at tick 0.
    EXPECT_GT(middle.left, start.right - 100) << "half a measure further right";
    EXPECT_EQ(upper.left, middle.left) << "the same column";
    EXPECT_LT(upper.bottom, middle.bottom) << "on the staff above";

    CRect shifted;
    // The offset argument moves the ghost sideways from its column: the left edge by exactly 40,
    // the right edge within 4 units of that.
    ASSERT_TRUE(DrawAddNotePreview(fx.Score(), *measuring, Place(2, 1, 960), 40, Note(), &shifted));
    EXPECT_EQ(shifted.left, middle.left + 40);
    EXPECT_NEAR(shifted.right, middle.right + 40, 4) << "glyph boxes round to device pixels";

    CRect rest;
    ASSERT_TRUE(DrawAddRestPreview(fx.Score(), *measuring, Place(2, 1, 960), Rest(), &rest));
    EXPECT_GE(rest.left, middle.left - 100);
    EXPECT_LE(rest.right, middle.right + 100);
    EXPECT_GT(rest.bottom, top);
}

TEST_F(ScorePreviews, PlacesThePageDoesNotShowAreRefused) {
    // Place defaults to page 0, so this measure is refused in the table below, yet the same
    // measure is accepted at the end, where page 1 is named.
    const LONG onSecondPage = fx.Page(1)->GetFirstMeasure();
    // Added after the layout was made, so no staff of the laid-out score belongs to this track.
    CTrack* outside = fx.m_song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    struct Case {
        const char* name;
        CPreviewPlace place;
    } cases[] = {
        {"measure on the next page", Place(onSecondPage, 0, 0)},
        {"measure past the layout", Place(1000, 0, 0)},
        {"track without a staff",
         [&] {
             // Starts from a place on the first page and spoils one field, so that the refusal can
             // only come from that field.
             CPreviewPlace p = Place(1, 0, 0);
             p.track = outside;
             return p;
         }()},
        {"no page",
         [&] {
             CPreviewPlace p = Place(1, 0, 0);
             p.page = nullptr;
             return p;
         }()},
    };
    for (const Case& c : cases) {
        // Arbitrary values that show any write: a refused preview must leave the caller's
        // rectangle as it was.
        CRect untouched(1, 2, 3, 4);
        EXPECT_FALSE(DrawAddNotePreview(fx.Score(), *measuring, c.place, 0, Note(), &untouched)) << c.name;
        EXPECT_FALSE(DrawAddRestPreview(fx.Score(), *measuring, c.place, Rest(), &untouched)) << c.name;
        EXPECT_EQ(untouched, CRect(1, 2, 3, 4)) << c.name;
    }
    // The rectangle is optional: with null the return value alone tells that the ghost was placed.
    EXPECT_TRUE(DrawAddNotePreview(fx.Score(), *measuring, Place(onSecondPage, 0, 0, 1), 0, Note(), nullptr));
    EXPECT_TRUE(DrawAddRestPreview(fx.Score(), *measuring, Place(onSecondPage, 0, 0, 1), Rest(), nullptr));
}

}  // namespace
}  // namespace layouttest
