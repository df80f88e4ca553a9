// Page output of a part with more staves than a page holds: what reaches the
// device, pages engraved a slice at a time, and measures of nothing kept as
// their tracks' state.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PagedScore.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/WaitingRests.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/SystemStaves.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"

namespace KE::test {
namespace {

std::vector<CSystem*> SystemsOnPages(CScore& score) {
    std::vector<CSystem*> out;
    for (LONG i = 0; i < score.GetPageCount(); ++i)
        for (CSystem* s : static_cast<CPage*>(score.GetPage(i))->GetSystems()) out.push_back(s);
    return out;
}

QImage DrawnPageImage(CScore& score, LONG page) {
    QImage image(425, 550, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawPage(score, page, painter, image.width(), image.height());
    return image;
}

class StavesOnPages : public PagedScoreFixture {
protected:
    std::vector<CTrack*> tracks;

    // `count` staves (the fixture's track first), each with one quarter note
    // in a measure of its own, round the eight measures.
    void AddStaves(int count) {
        tracks = {track};
        for (int i = 1; i < count; ++i) {
            CTrack* t = song.GetTrackList()->AddTrack(nullptr, Placement::After, tracks.back());
            t->EnsureMeasureCount(nullptr, 8);
            t->SetName(nullptr, ("Staff " + std::to_string(i + 1)).c_str(), 0);
            song.GetCurrentStaffArrangement()->AddStaffDescription(nullptr, t, Placement::After, nullptr);
            tracks.push_back(t);
        }
        for (int i = 0; i < count; ++i) {
            const int m = i % 8;
            CTrackMeasureSlice* slice = tracks[size_t(i)]
                                            ->GetMeasure(m, nullptr, CreateMissing::No)
                                            ->FindOrCreateSlice(T(0), nullptr, CreateMissing::Yes);
            CEngraveNote::CreateNote(nullptr, slice, L(m, 480), 0, 60 + i % 12, Tick(L(m, 0)), 100, Tick(L(m, 480)),
                                     64);
        }
    }

    std::unique_ptr<CScore> LaidOut() { return LaidOutWith(SEngravingPassOptions{}); }

    // Every page laid out with the options, drawn. The score is gone when
    // this returns: its staff measures point to the song's measures, which
    // a caller may then let go of.
    std::vector<QImage> PagesLaidOutWith(const SEngravingPassOptions& options) {
        std::unique_ptr<CScore> score = LaidOutWith(options);
        std::vector<QImage> pages;
        for (LONG p = 0; p < score->GetPageCount(); ++p) pages.push_back(DrawnPageImage(*score, p));
        return pages;
    }

    // With `waiting`, the pass leaves rests waiting there, as page output does.
    std::unique_ptr<CScore> LaidOutWith(const SEngravingPassOptions& options, CWaitingRests* waiting = nullptr) {
        auto laid = std::make_unique<CScore>(&song, nullptr);
        // Page output sizes the score before it engraves.
        auto dc = CreateMeasuringContext(100);
        const CSize size = GetLogicalPageSize(song.GetCurrentStaffArrangement()->GetPageOptions(), *dc);
        laid->SetPageSize(size.cx, size.cy);
        CDrawnEngravingPass pass(options);
        pass.LeaveRestsWaiting(waiting);
        CEngraveLayoutHooks hooks(waiting);
        CRepaginationRequest request;
        request.hooks = &hooks;
        if (auto failure = LayOutPages(song, *laid, pass, request)) ADD_FAILURE() << *failure;
        return laid;
    }
};

// Rows of a picture with a staff line's worth of ink: most of the width.
int StaffLineRows(const QImage& image, int fromRow) {
    int rows = 0;
    for (int y = fromRow; y < image.height(); ++y) {
        int ink = 0;
        for (int x = 0; x < image.width(); ++x) ink += image.pixel(x, y) != qRgb(255, 255, 255);
        rows += ink > image.width() / 2;
    }
    return rows;
}

// A system taller than the paper: its staves well below the edge are not
// sent to the device at all (a PDF page would carry hundreds of unseen
// staves), while what the paper shows is drawn as before.
TEST_F(StavesOnPages, StavesBelowThePaperAreNotDrawn) {
    song.SetHideRestingStaves(0);
    AddStaves(120);
    std::unique_ptr<CScore> all = LaidOut();
    CSystem* first = SystemsOnPages(*all).front();
    ASSERT_GT(first->GetStaves().back()->GetAbsoluteTop(), 4 * all->GetPageHeight());

    // What goes to the device, played back onto a sheet four pages tall.
    QPicture picture;
    QPainter recorder(&picture);
    DrawPage(*all, 0, recorder, 425, 550);
    recorder.end();
    QImage sheet(425, 4 * 550, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter player(&sheet);
    picture.play(&player);
    player.end();
    EXPECT_GT(StaffLineRows(sheet, 0), 0);
    EXPECT_EQ(StaffLineRows(sheet, 550 * 3 / 2), 0);

    // The paper shows what a part of only the staves near it shows.
    const QImage tallImage = DrawnPageImage(*all, 0);
    const size_t kept = size_t(std::count_if(first->GetStaves().begin(), first->GetStaves().end(), [&](CStaff* s) {
        return s->GetAbsoluteTop() < 2 * all->GetPageHeight();
    }));
    ASSERT_LT(kept, size_t(60));
    for (size_t k = kept; k < tracks.size(); ++k)
        song.GetCurrentStaffArrangement()->RemoveStaffDescription(
            nullptr, song.GetCurrentStaffArrangement()->FindStaffDescriptionOfTrack(tracks[k]));
    std::unique_ptr<CScore> cut = LaidOut();
    EXPECT_EQ(tallImage, DrawnPageImage(*cut, 0));
}

// Page output may engrave and draw a few staff measures at a time, dropping
// what it decided for each once drawn: a measure still reads the one before
// it (ties over the barline), so the pages must equal those of one whole pass.
TEST_F(StavesOnPages, PagesEngravedInSlicesEqualPagesEngravedWhole) {
    AddStaves(6);
    Note(1, 1440, 67, L(2, 480));
    Note(5, 960, 72, L(7, 240));
    std::unique_ptr<CScore> whole = LaidOutWith(SEngravingPassOptions{});
    for (const size_t slice : {size_t(1), size_t(7), size_t(20)}) {
        SCOPED_TRACE(slice);
        SEngravingPassOptions options;
        options.sliceStaffMeasures = slice;
        std::unique_ptr<CScore> sliced = LaidOutWith(options);
        ASSERT_EQ(sliced->GetPageCount(), whole->GetPageCount());
        for (LONG p = 0; p < whole->GetPageCount(); ++p)
            EXPECT_EQ(DrawnPageImage(*sliced, p), DrawnPageImage(*whole, p)) << "page " << p;
    }
}

// A song that nothing else holds may keep its measures of nothing as their
// state, and page output lets go of them again once drawn: the layout reads
// their clefs and keys from the states, and the pages are the same.
TEST_F(StavesOnPages, PagesOfMeasuresKeptAsStateEqualThoseOfHeldMeasures) {
    AddStaves(6);
    Note(1, 1440, 67, L(2, 480));
    // Clefs and keys the resting measures must show at the systems' starts.
    for (int m = 0; m < 8; ++m) {
        tracks[2]->GetMeasure(m, nullptr, CreateMissing::No)->SetClef(nullptr, kClefBass);
        tracks[3]->GetMeasure(m, nullptr, CreateMissing::No)->SetKeySignature(nullptr, 2, kKeyFlats, true);
    }
    SEngravingPassOptions options;
    options.sliceStaffMeasures = 7;
    const std::vector<QImage> held = PagesLaidOutWith(options);

    for (CTrack* t : tracks) t->GetMeasureArray()->StandInBlankMeasures();
    options.keepBlankMeasuresAsState = true;
    std::unique_ptr<CScore> kept = LaidOutWith(options);
    ASSERT_EQ(size_t(kept->GetPageCount()), held.size());
    for (LONG p = 0; p < kept->GetPageCount(); ++p)
        EXPECT_EQ(DrawnPageImage(*kept, p), held[size_t(p)]) << "page " << p;
    // Only the measures with notes (and the one after a tie) stay measures.
    int objects = 0;
    for (CTrack* t : tracks)
        for (int m = 0; m < t->GetMeasureCount(); ++m) objects += t->GetHeldMeasure(m) != nullptr;
    EXPECT_LE(objects, 9);
}

// What the pass wrote for a staff measure: its rests and notes, clef, key and
// meter (a run of measures of nothing written alike shares one result, whose
// index is the run's first).
std::string WrittenOf(const SEngravedMeasure* e) {
    if (!e) return "none";
    std::ostringstream out;
    out << e->written.length << ' ' << e->clef << ' ' << e->key.m_count << ' ' << e->showMeter;
    for (const SWrittenChord& c : e->written.chords)
        out << " [" << c.rest << ' ' << c.voice << ' ' << c.position << ' ' << c.duration << ' ' << c.clef << ' '
            << c.restPosition << ' ' << c.heads.size() << ']';
    return out.str();
}

// A measure of nothing kept as its state is written as the one before it
// when both hold the same state under the same meter; across a change of
// meter or clef it is written anew: as a held measure is, either way.
TEST_F(StavesOnPages, MeasuresOfNothingAcrossChangesAreWrittenAsHeldOnes) {
    // Eight measures of 4/4, four of 3/4, four of 4/4 again.
    const CMeterDef three(3, 4), four(4, 4);
    song.GetConductor()->AddMeasures(nullptr, three, three.GetDefaultBeatGrouping(), 12, FinalBarline::Stays);
    song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 16, FinalBarline::Stays);
    track->EnsureMeasureCount(nullptr, 16);
    AddStaves(6);
    for (CTrack* t : tracks) t->EnsureMeasureCount(nullptr, 16);
    for (int m = 10; m < 16; ++m) tracks[2]->GetMeasure(m, nullptr, CreateMissing::No)->SetClef(nullptr, kClefBass);
    SEngravingPassOptions options;
    options.keepBlankMeasuresAsState = true;
    const auto written = [&] {
        CMeasureEngravingPass pass(options);
        pass.EngraveMeasureRange(song, nullptr, 0, -1, nullptr);
        std::vector<std::string> out;
        for (CTrack* t : tracks)
            for (int m = 0; m < t->GetMeasureCount(); ++m)
                out.push_back(std::to_string(m) + ' ' + WrittenOf(pass.FindMeasure(t, m)));
        return out;
    };
    const std::vector<std::string> held = written();
    for (CTrack* t : tracks) t->GetMeasureArray()->StandInBlankMeasures();
    ASSERT_EQ(tracks[1]->GetHeldMeasure(8), nullptr);
    EXPECT_EQ(written(), held);
}

// Every result a pass keeps, by track and measure, with the index of a
// shared run's result set to the measure's own.
std::vector<SEngravedMeasure> ResultsOf(const CMeasureEngravingPass& pass, const std::vector<CTrack*>& tracks) {
    std::vector<SEngravedMeasure> out;
    for (CTrack* t : tracks)
        for (int m = 0; m < t->GetMeasureCount(); ++m) {
            const SEngravedMeasure* e = pass.FindMeasure(t, m);
            out.push_back(e ? *e : SEngravedMeasure());
            out.back().written.index = e ? m : -1;
        }
    return out;
}

// A pass that keeps its results (the window's) makes a measure of nothing
// kept as its state only to engrave it: it goes back to its state after.
// Alike results of different staves are one, and an edit of one staff's
// measure, at a run's start or inside it, changes that staff's result alone:
// the results equal those of a fresh pass over held measures throughout.
TEST_F(StavesOnPages, MeasuresOfNothingStayStatesAndShareAlikeResults) {
    AddStaves(6);
    for (CTrack* t : tracks) t->GetMeasureArray()->StandInBlankMeasures();
    const auto states = [&] {
        std::vector<std::vector<bool>> kept;
        for (CTrack* t : tracks) {
            kept.emplace_back();
            for (int m = 0; m < t->GetMeasureCount(); ++m) kept.back().push_back(t->GetHeldMeasure(m) == nullptr);
        }
        return kept;
    };
    // What a fresh pass over held measures writes; the same measures are
    // kept as states after.
    const auto fresh = [&] {
        const std::vector<std::vector<bool>> kept = states();
        for (CTrack* t : tracks) t->GetMeasureArray()->MakeAllMeasures();
        CMeasureEngravingPass held;
        held.EngraveMeasureRange(song, nullptr, 0, -1, nullptr);
        std::vector<SEngravedMeasure> results = ResultsOf(held, tracks);
        for (size_t t = 0; t < tracks.size(); ++t)
            for (size_t m = 0; m < kept[t].size(); ++m)
                if (kept[t][m]) tracks[t]->GetMeasureArray()->StandInBlankMeasures(int(m), int(m));
        EXPECT_EQ(states(), kept);
        return results;
    };

    CMeasureEngravingPass pass;
    pass.EngraveMeasureRange(song, nullptr, 0, 1, nullptr);
    for (size_t t = 1; t < tracks.size(); ++t) {
        EXPECT_TRUE(tracks[t]->GetMeasureArray()->GetState(0)) << "staff " << t;
        EXPECT_EQ(pass.FindMeasure(tracks[t], 0), pass.FindMeasure(tracks[1], 0)) << "staff " << t;
    }
    pass.EngraveMeasureRange(song, nullptr, 0, -1, nullptr);
    EXPECT_TRUE(ResultsOf(pass, tracks) == fresh());

    // A note at the start of staff 2's first run, and one inside staff 4's
    // run after its note.
    for (auto [staff, measure] : {std::pair{2, 0}, std::pair{4, 6}}) {
        SCOPED_TRACE(staff);
        CTrackMeasureSlice* slice = tracks[size_t(staff)]
                                        ->GetMeasure(measure, nullptr, CreateMissing::No)
                                        ->FindOrCreateSlice(T(960), nullptr, CreateMissing::Yes);
        CEngraveNote::CreateNote(nullptr, slice, L(measure, 1440), 0, 72, Tick(L(measure, 960)), 100,
                                 Tick(L(measure, 1440)), 64);
        const std::vector<std::vector<bool>> kept = states();
        pass.EngraveMeasureRange(song, nullptr, 0, -1, nullptr);
        EXPECT_EQ(states(), kept);
        ASSERT_TRUE(pass.FindMeasure(tracks[size_t(staff)], measure));
        EXPECT_EQ(pass.FindMeasure(tracks[size_t(staff)], measure)->written.chords.size(), 3u);
        EXPECT_TRUE(ResultsOf(pass, tracks) == fresh());
    }
    EXPECT_EQ(pass.FindMeasure(tracks[3], 0), pass.FindMeasure(tracks[1], 0));
}

// The rests of a resting staff's measures of nothing wait until a system
// shows the staff: systems that hide it never build them, and the pages are
// the same as when every measure is built.
TEST_F(StavesOnPages, RestsOfHiddenStavesWaitAndShownOnesAreTheSame) {
    const CMeterDef four(4, 4);
    song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 32, FinalBarline::Stays);
    track->EnsureMeasureCount(nullptr, 40);
    AddStaves(6);
    for (CTrack* t : tracks) t->EnsureMeasureCount(nullptr, 40);
    // Staves 2 and 5 play again later, so that later systems show some staves and hide others.
    Note(20, 0, 64, L(20, 960));
    CTrackMeasureSlice* late =
        tracks[4]->GetMeasure(33, nullptr, CreateMissing::No)->FindOrCreateSlice(T(0), nullptr, CreateMissing::Yes);
    CEngraveNote::CreateNote(nullptr, late, L(33, 480), 0, 55, Tick(L(33, 0)), 100, Tick(L(33, 480)), 64);
    song.SetHideRestingStaves(1);
    // Measure by measure, and with runs of resting measures drawn as one rest.
    for (const bool collapse : {false, true}) {
        SCOPED_TRACE(collapse ? "runs collapsed" : "measure by measure");
        song.SetCollapseMultiMeasureRests(collapse);
        for (CTrack* t : tracks) t->GetMeasureArray()->MakeAllMeasures();
        SEngravingPassOptions options;
        options.sliceStaffMeasures = 7;
        const std::vector<QImage> built = PagesLaidOutWith(options);

        for (CTrack* t : tracks) t->GetMeasureArray()->StandInBlankMeasures();
        options.keepBlankMeasuresAsState = true;
        CWaitingRests waiting;
        std::unique_ptr<CScore> kept = LaidOutWith(options, &waiting);
        ASSERT_EQ(size_t(kept->GetPageCount()), built.size());
        for (LONG p = 0; p < kept->GetPageCount(); ++p)
            EXPECT_EQ(DrawnPageImage(*kept, p), built[size_t(p)]) << "page " << p;
        // Finished, a system keeps only the staves it shows, each with every
        // measure and its rests built.
        const size_t partStaves = ShownStaffDescriptions(song.GetCurrentStaffArrangement()).size();
        size_t dropped = 0;
        for (CSystem* system : SystemsOnPages(*kept)) {
            dropped += partStaves - system->GetStaves().size();
            for (CStaff* staff : system->GetStaves()) {
                EXPECT_FALSE(staff->HasFlags(kOndrelLeftOutByLayout)) << "a hidden staff is kept";
                for (LONG slot = 0; slot < staff->GetMeasureSlotCount(); ++slot) {
                    CMeasure* m = staff->GetMeasureAtSlot(slot);
                    EXPECT_TRUE(m && !waiting.IsWaiting(*m))
                        << "a shown staff's measure " << system->GetFirstMeasure() + slot << " has no rests";
                }
            }
        }
        EXPECT_GT(dropped, 0u);
    }
}

}  // namespace
}  // namespace KE::test
