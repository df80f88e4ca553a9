// A piano's two staves under the brace the song stores: every system draws
// the group, runs its barlines from the right hand's staff through the left
// hand's, and names the instrument once beside the brace.
#include <gtest/gtest.h>

#include <QImage>

#include "GoldenImage.h"
#include "PagedScore.h"
#include "scrivel/engrave/DefaultBrackets.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/Bracket.h"
#include "scrivel/layout/BracketList.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/Clef.h"

namespace KE::test {
namespace {

// Lays out eight bars for two tracks and checks every resulting system, first with no stored group
// and then with a brace over both staves. SetUp() builds the second track and fills both with
// notes, so each test starts from the same music. A test that wants the group calls Brace() before
// LayOut(), since the layout takes the group from the song, and only then gathers the laid-out
// systems through Systems(). The brace test ends by comparing a rendered image of the first page.
class GrandStaffPage : public PagedScoreFixture {
protected:
    CTrack* left = nullptr;

    void SetUp() override {
        PagedScoreFixture::SetUp();
        track->SetName(nullptr, "Piano RH", 0);
        track->SetShortName(nullptr, "RH");
        left = song.GetTrackList()->AddTrack(nullptr, Placement::After, track);
        // WriteMusic() fetches these measures with CreateMissing::No and uses the result
        // unchecked, so all eight must exist before it runs.
        left->EnsureMeasureCount(nullptr, 8);
        left->SetName(nullptr, "Piano LH", 0);
        left->SetShortName(nullptr, "LH");
        // The track list and the staff arrangement are filled separately, so the new track is
        // entered in both, each time after the right hand's.
        song.GetCurrentStaffArrangement()->AddStaffDescription(nullptr, left, Placement::After, nullptr);
        // The names' font.
        song.GetFontManager()->FindOrAddFont(CFontDescription(nullptr, 20, "Times New Roman", 90, 500, 0), true,
                                             nullptr);
        WriteMusic();
    }

    // The group runs from the right hand's track to the left's. The returned pointer lets a test
    // check that the drawn bracket comes from this very object.
    CEngraveBracket* Brace() {
        const std::string name = "Piano";
        CEngraveBracket* brace = AddEngraveBracket(nullptr, *song.GetConductor(), track, left, kEngraveBrace, &name);
        brace->SetGroupNames(nullptr, "Piano", "Pno");
        return brace;
    }

    // Eight bars: a right-hand tune in eighths and quarters over a left hand
    // of bass notes and broken chords.
    void WriteMusic() {
        const int tune[][8] = {
            {72, 74, 76, 77, 79, 77, 76, 74}, {72, 76, 79, 84, 83, 79, 76, 74}, {77, 76, 74, 72, 71, 72, 74, 71},
            {72, 67, 64, 67, 72, 76, 79, 76}, {77, 81, 79, 77, 76, 79, 77, 76}, {74, 77, 76, 74, 72, 76, 74, 72},
            {71, 74, 72, 71, 69, 72, 71, 69}, {67, 71, 74, 77, 76, 74, 72, 71},
        };
        const int bass[][4] = {
            {48, 55, 52, 55}, {45, 52, 48, 52}, {41, 48, 43, 50}, {48, 55, 52, 55},
            {41, 48, 45, 48}, {43, 50, 47, 50}, {45, 52, 41, 48}, {43, 50, 47, 43},
        };
        for (int m = 0; m < 8; ++m) {
            // Starts are 240 ticks apart: i = 7 begins at 1680 and ends at 1920, written as a tick
            // of the same bar and not as tick 0 of the next.
            for (int i = 0; i < 8; ++i) Note(m, i * 240, tune[m][i], L(m, i * 240 + 240));
            left->GetMeasure(m, nullptr, CreateMissing::No)->SetClef(nullptr, kClefBass);
            // Four notes of 480 ticks cover the same span as the tune's eight of 240: i = 3 runs
            // from 1440 to 1920.
            for (int i = 0; i < 4; ++i) {
                CTrackMeasureSlice* slice = left->GetMeasure(m, nullptr, CreateMissing::No)
                                                ->FindOrCreateSlice(T(i * 480), nullptr, CreateMissing::Yes);
                CEngraveNote::CreateNote(nullptr, slice, L(m, i * 480 + 480), 0, bass[m][i], Tick(L(m, i * 480)), 100,
                                         Tick(L(m, i * 480 + 480)), 64);
            }
        }
    }

    void LayOut() {
        // ADD_FAILURE records the message without ending the test, so the checks after a failed
        // layout still run.
        if (auto failure = LayOutPages(song, *score)) ADD_FAILURE() << *failure;
    }
    // Systems come in page order, then in their order on the page. Pages that are not a CPage are
    // skipped.
    std::vector<CSystem*> Systems() {
        std::vector<CSystem*> out;
        for (LONG p = 0; p < score->GetPageCount(); ++p)
            if (auto* page = dynamic_cast<CPage*>(score->GetPage(p)))
                for (CSystem* s : page->GetSystems()) out.push_back(s);
        return out;
    }
};

TEST_F(GrandStaffPage, WithoutAStoredGroupTheStavesStandApart) {
    LayOut();
    for (CSystem* s : Systems()) {
        // A system without a group may have no bracket list or an empty one; both pass.
        EXPECT_TRUE(!s->GetBrackets() || s->GetBrackets()->GetBrackets().empty());
        EXPECT_EQ(s->GetBracketIndent(), 0);
        // An ASSERT, because the next lines index the first staff.
        ASSERT_EQ(s->GetStaves().size(), 2u);
        EXPECT_TRUE(s->GetStaves()[0]->IsGroupEnd()) << "barlines stop at the right hand's staff";
        EXPECT_FALSE(s->HasGroupNameFor(s->GetStaves()[0]));
    }
}

TEST_F(GrandStaffPage, EverySystemDrawsTheStoredBraceAndJoinsItsBarlines) {
    CEngraveBracket* brace = Brace();
    LayOut();
    const std::vector<CSystem*> systems = Systems();
    ASSERT_GE(systems.size(), 2u) << "the short name is seen on a later system";
    for (CSystem* s : systems) {
        ASSERT_TRUE(s->GetBrackets());
        // Exactly one bracket per system: a duplicate fails here, and an empty list stops the test
        // before the first element is read.
        ASSERT_EQ(s->GetBrackets()->GetBrackets().size(), 1u);
        CBracket* drawn = s->GetBrackets()->GetBrackets()[0];
        EXPECT_EQ(drawn->GetEngrave(), brace);
        EXPECT_NE(drawn->GetType(), kSquareBracket);
        CStaff *top = nullptr, *bottom = nullptr;
        ASSERT_TRUE(drawn->FindStaves(top, bottom));
        EXPECT_EQ(top->GetTrack(), track);
        EXPECT_EQ(bottom->GetTrack(), left);
        EXPECT_GT(s->GetBracketIndent(), 0) << "the staves start right of the brace";
        EXPECT_EQ(s->GetStaffLeft(), s->GetIndent() + s->GetBracketIndent());
        EXPECT_TRUE(top->IsGroupStart());
        EXPECT_FALSE(top->IsGroupEnd()) << "barlines run on into the left hand's staff";
        EXPECT_TRUE(bottom->IsGroupEnd());
        // The group's name stands for both staves' own.
        EXPECT_TRUE(s->HasGroupNameFor(top));
        EXPECT_TRUE(s->HasGroupNameFor(bottom));
    }

    const QImage page = RenderPage(*score, 0, 100);
    // Setting the variable, even to an empty value, also saves a larger image for viewing; the
    // comparison below does not use it.
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_grand_staff.png");
    // Only the top 450 pixel rows are compared, at full page width.
    CheckAgainstGolden(page.copy(0, 0, page.width(), 450), "grand_staff");
}

}  // namespace
}  // namespace KE::test
