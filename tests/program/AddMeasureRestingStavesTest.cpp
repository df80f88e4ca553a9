// Measures added to a song that hides its resting staves: empty in every
// track, they leave the same staves hidden, unless the user's setting asks
// for every staff to show again; undone, the pages are those of before.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <ostream>
#include <vector>

#include "ProgramFixture.h"
#include "app/dialogs/MeterDlg.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CommandId.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {
namespace {

// A conductor track, one track that plays a quarter note in every measure and
// `resting` tracks that play one note in the first measure only.
QByteArray FewRestingTracks(int measures, int resting) {
    // Builds one MIDI track chunk: the tag, the body's length in four bytes with the highest
    // first, then the body. A body of 300 bytes gets the length 00 00 01 2C.
    auto chunk = [](const QByteArray& body) {
        QByteArray c("MTrk");
        for (int shift = 24; shift >= 0; shift -= 8) c.append(char((body.size() >> shift) & 0xFF));
        return c + body;
    };
    // The conductor track, the playing track and the resting ones: 5 resting tracks make 7.
    const int tracks = resting + 2;
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end.
    QByteArray file("MThd\x00\x00\x00\x06\x00\x01", 10);
    file.append(char(tracks >> 8)).append(char(tracks & 0xFF)).append("\x01\xE0", 2);
    file += chunk(QByteArray("\x00\xFF\x58\x04\x04\x02\x18\x08\x00\xFF\x2F\x00", 12));
    for (int t = 0; t <= resting; ++t) {
        // Stays within channels 0 to 8, clear of channel 9, which General MIDI keeps for
        // percussion.
        const char channel = char(t % 9);
        QByteArray body("\x00", 1);
        body.append(char(0xC0 | channel)).append(char(40 + t));
        // Track 0 plays in every measure; the others stop after the first, which leaves their
        // staves resting from then on.
        const int notes = t == 0 ? measures : 1;
        for (int m = 0; m < notes; ++m) {
            if (m > 0)
                body.append("\x8B\x20", 2);  // the measure's other 1440 ticks
            else
                body.append('\x00');
            body.append(char(0x90 | channel)).append(char(60 + t)).append('\x50');
            // A variable-length number, seven bits a byte: 3 * 128 + 96 = 480. With the 1440 ticks
            // before the next note that makes 1920 a measure, four quarters.
            body.append("\x83\x60", 2);  // 480 ticks
            body.append(char(0x80 | channel)).append(char(60 + t)).append('\x00');
        }
        body.append("\x00\xFF\x2F\x00", 4);
        file += chunk(body);
    }
    return file;
}

class AddMeasureRestingStavesTest : public ProgramFixture {
protected:
    static constexpr int kResting = 5;

    // Null when the active view is of another type. Song and Measures use the result unchecked, so
    // the tests assert it after opening the file.
    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }
    KE::CSong& Song() const { return *View()->GetSong(); }
    long Measures() const { return Song().GetConductor()->GetMeasureCount(); }

    // What the layout looks like in four counts. Comparing whole values is how a test tells that
    // undo brought the former pages back.
    struct SShown {
        long pages = 0, staves = 0, hidden = 0;
        // Systems after the song's first that show a staff of a track that
        // plays in the first measure only.
        long laterSystemsWithResting = 0;
        bool operator==(const SShown&) const = default;
    };
    // Lets a failed comparison print the counts in words instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const SShown& s) {
        return out << s.pages << " pages, " << s.staves << " staves shown, " << s.hidden << " hidden, "
                   << s.laterSystemsWithResting << " later systems showing resting staves";
    }
    // Settles the layout before counting, so callers may use it straight after an edit. It then
    // walks pages, systems and staves, sorting each staff by the flag that marks it as left out.
    SShown Shown() {
        SettleLayout();
        KE::CScore& score = *View()->GetScore();
        SShown shown;
        shown.pages = score.GetPageCount();
        for (LONG i = 0; i < score.GetPageCount(); ++i)
            if (auto* page = dynamic_cast<KE::CPage*>(score.GetPage(i)))
                for (KE::CSystem* system : page->GetSystems()) {
                    long playing = 0;
                    for (KE::CStaff* staff : system->GetStaves()) {
                        const bool hidden = staff->HasFlags(KE::kOndrelLeftOutByLayout);
                        ++(hidden ? shown.hidden : shown.staves);
                        // The conductor's staff belongs to no playing track, so it is not counted
                        // here.
                        if (!hidden && !staff->IsConductorStaff()) ++playing;
                    }
                    // The track that plays throughout accounts for one staff. A second visible one
                    // in a system that starts after the first measure must be a resting track's.
                    // The first system is exempt, as every track plays there.
                    if (system->GetFirstMeasure() > 0 && playing > 1) ++shown.laterSystemsWithResting;
                }
        return shown;
    }

    void Undo() {
        // What Ctrl+Z in the view runs.
        ASSERT_EQ(View()->EditLink()->Cycle().UndoRedo(true, 1), 1);
        SettleLayout();
    }
};

TEST_F(AddMeasureRestingStavesTest, NewEmptyMeasuresLeaveTheRestingStavesHidden) {
    ASSERT_TRUE(StartOn(WriteFile(QStringLiteral("resting.mid"), FewRestingTracks(40, kResting))));
    SettleLayout();
    ASSERT_NE(View(), nullptr);
    // Switched off before any measure is added, as the setting decides whether an insertion brings
    // the hidden staves back.
    GetQVApp()->GetSettings()->Set(ESetting::AutoShowEmptyStavesForNewMeasures, 0);
    const SShown opened = Shown();
    // Without hidden staves at the start, the comparisons below would prove nothing.
    ASSERT_GT(opened.hidden, 0);
    ASSERT_EQ(opened.laterSystemsWithResting, 0);

    struct SCase {
        const char* code;
        int number;  // 0: at the end
        int count;
        const char* what;
    };
    const SCase cases[] = {
        {"qam", 0, 1, "one at the end"},
        {"qam", 0, 12, "a system's worth at the end"},
        {"qim", 5, 12, "a system's worth inside"},
    };
    // Taken once for all cases, since each ends with an undo. From 40 measures, adding 12 must
    // give 52, and the next case starts from 40 again.
    const long measures = Measures();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(InsertMeasures(c.code, c.number, c.count));
        ASSERT_EQ(Measures(), measures + c.count);
        EXPECT_NE(Song().GetHideRestingStaves(), 0);
        const SShown added = Shown();
        EXPECT_EQ(added.laterSystemsWithResting, 0) << added;
        // Twelve measures fill about one more system, so one extra page is allowed; showing all
        // the staves again would need more.
        EXPECT_LE(added.pages, opened.pages + 1) << added;
        Undo();
        // The whole summary is compared, so undo must restore the hidden staves as well as the
        // page count.
        EXPECT_EQ(Shown(), opened);
    }
    // Measures of nothing copied from the middle and inserted before it.
    CRangeSelection& region = View()->Region();
    // The conductor is left out, so the first and last entries bound a selection of all the
    // playing and resting tracks.
    std::vector<KE::CTrack*> tracks;
    KE::POSITION pos = nullptr;
    for (KE::CTrack* t = Song().GetFirstTrack(pos, 0); t; t = Song().GetNextTrack(pos))
        if (!t->IsConductor()) tracks.push_back(t);
    region.State = KE::CRangeSelectionEngine::kComplete;
    region.FromTrack = tracks.front();
    region.ToTrack = tracks.back();
    // From the start of measure 10 to the start of measure 14, the end not included: four
    // measures, hence the count of measures + 4 below.
    region.StartLocation = KE::CLocation(10, KE::g_sliceZero);
    region.EndLocation = KE::CLocation(14, KE::g_sliceZero);
    // The copy must come first, as the insertion takes its measures from the clipboard. The
    // selection is left as it is in between and so also gives the place to insert.
    ASSERT_TRUE(program->Frame()->OnCmdMsg(CommandId::EditCopy));
    ASSERT_TRUE(program->Frame()->OnCmdMsg(CommandId::EditInsertFromClipboard));
    SettleLayout();
    ASSERT_EQ(Measures(), measures + 4);
    const SShown pasted = Shown();
    EXPECT_EQ(pasted.laterSystemsWithResting, 0) << pasted;
    Undo();
    EXPECT_EQ(Shown(), opened);
}

TEST_F(AddMeasureRestingStavesTest, AutoShowingShowsEveryStaffUntilUndone) {
    ASSERT_TRUE(StartOn(WriteFile(QStringLiteral("resting.mid"), FewRestingTracks(40, kResting))));
    SettleLayout();
    ASSERT_NE(View(), nullptr);
    // The setting as a new user has it.
    ASSERT_NE(GetQVApp()->GetSettings()->Get(ESetting::AutoShowEmptyStavesForNewMeasures), 0);
    const SShown opened = Shown();
    ASSERT_GT(opened.hidden, 0);
    ASSERT_TRUE(InsertMeasures("qam", 0, 1));
    // One added measure is enough to clear the song's own hiding option, which applies to all its
    // systems and not just the new measure.
    EXPECT_EQ(Song().GetHideRestingStaves(), 0);
    const SShown added = Shown();
    EXPECT_EQ(added.hidden, 0) << added;
    // With no staff hidden the systems are taller and fewer fit on a page.
    EXPECT_GT(added.pages, opened.pages);
    Undo();
    // The option was changed by the insertion, so undo has to bring it back together with the
    // measures.
    EXPECT_NE(Song().GetHideRestingStaves(), 0);
    EXPECT_EQ(Shown(), opened);
}

}  // namespace
}  // namespace CX
