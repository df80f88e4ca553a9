// A file of many tracks that each play a note or two opens in the window
// without a measure object for every track and measure: the measures of
// nothing stay as the state their tracks keep them as while the window
// engraves and lays them out, and an edit in one of them still reaches the page.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <memory>
#include <vector>

#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

constexpr int kSparseTracks = 40;

// A conductor track (4/4), then `kSparseTracks` tracks of one quarter note
// each (on a violin, so that no two staves look like a keyboard's hands),
// spread from the first measure to the last of `measures` (all in the last, when late).
QString WriteSparseTracks(int measures, bool late = false) {
    auto chunk = [](const QByteArray& body) {
        QByteArray c("MTrk");
        for (int shift = 24; shift >= 0; shift -= 8) c.append(char((body.size() >> shift) & 0xFF));
        return c + body;
    };
    QByteArray file("MThd\x00\x00\x00\x06\x00\x01", 10);
    file.append(char((kSparseTracks + 1) >> 8)).append(char((kSparseTracks + 1) & 0xFF)).append("\x01\xE0", 2);
    file += chunk(QByteArray("\x00\xFF\x58\x04\x04\x02\x18\x08\x00\xFF\x2F\x00", 12));
    for (int i = 0; i < kSparseTracks; ++i) {
        const char channel = char(i % 15);
        const int measure = late ? measures - 1 : i * (measures - 1) / (kSparseTracks - 1);
        QByteArray body;
        test::AppendVarLen(body, 0);
        body.append(char(0xC0 | channel)).append(char(40));
        test::AppendVarLen(body, unsigned(measure) * 1920);
        body.append(char(0x90 | channel)).append(char(55 + i % 24)).append(char(80));
        test::AppendVarLen(body, 480);
        body.append(char(0x80 | channel)).append(char(55 + i % 24)).append(char(0));
        body.append("\x00\xFF\x2F\x00", 4);
        file += chunk(body);
    }
    const QString path = test::ScratchPath(
        QStringLiteral("sparse-tracks-%1%2.mid").arg(measures).arg(late ? "-late" : ""));
    QFile out(path);
    if (out.open(QIODevice::WriteOnly)) out.write(file);
    return path;
}

// The measure objects the song's tracks hold (not those kept as their state).
int HeldTrackMeasures(KE::CSong& song) {
    int held = 0;
    KE::POSITION pos = nullptr;
    for (KE::CTrack* track = song.GetFirstTrack(pos, 0); track; track = song.GetNextTrack(pos))
        if (KE::CTrackMeasureArray* measures = track->IsConductor() ? nullptr : track->GetMeasureArray())
            for (int j = 0; j < measures->GetSize(); ++j) held += measures->GetHeldMeasure(j) ? 1 : 0;
    return held;
}

// Opened as the program's file open does (the first page alone, then the
// rest in slices, here driven by the test), the slices run to their end and
// the whole song laid out.
std::unique_ptr<test::CLoadedView> OpenAndLayOutAll(int measures) {
    auto loaded = test::OpenView(WriteSparseTracks(measures), QSize(900, 700), false, [](CCantrixView& view) {
        view.SetEngraveInSlices(true);
        view.DriveSlicesByHand(4);
    });
    if (!loaded) return nullptr;
    for (int turn = 0; turn < measures && loaded->view->EngraveNextSlice(); ++turn) {
    }
    loaded->view->WaitForLayoutAndRefresh();
    return loaded;
}

// The first system, every staff sounding, is taller than the page; the systems
// after it, every staff resting, are short and long. The page is whole once a
// second one follows it: the first page is laid out from its own measures,
// not again from more, and the slices take the rest.
TEST(SparseTracksView, AnOverfullFirstPageIsLaidOutFromItsOwnMeasures) {
    constexpr int kMeasures = 60, kPerSlice = 4;
    auto loaded = test::OpenView(WriteSparseTracks(kMeasures, true), QSize(900, 700), false, [](CCantrixView& view) {
        view.SetEngraveInSlices(true);
        view.DriveSlicesByHand(kPerSlice);
    });
    ASSERT_TRUE(loaded);
    CQVView& view = *loaded->view;
    ASSERT_TRUE(view.IsEngravingInSlices());
    auto* first = dynamic_cast<KE::CPage*>(loaded->Score().GetPage(0));
    ASSERT_NE(first, nullptr);
    ASSERT_GT(first->GetOverhang(), 0) << "the first system is taller than the page";
    const LONG firstPageEnd = first->GetLastMeasure();
    // The window scrolls down to the staves that hang over.
    ASSERT_FALSE(view.VerticalBar()->isHidden());
    view.ScrollTo(0, view.VerticalBar()->maximum());
    EXPECT_GT(view.ScrollY(), view.height()) << "a system of 40 staves is several windows tall";
    int slices = 0;
    while (slices < kMeasures && view.EngraveNextSlice()) ++slices;
    ++slices;  // the last one, which ended them
    const LONG engravedFirst = kMeasures - 1 - LONG(slices) * kPerSlice;
    EXPECT_LE(engravedFirst, firstPageEnd + kPerSlice + 8) << "the first page ends at measure " << firstPageEnd;
}

TEST(SparseTracksView, TheLaidOutSongHoldsMeasuresForWhatPlaysNotForEveryTrackAndMeasure) {
    int held[2] = {};
    const int lengths[2] = {60, 120};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(lengths[k]);
        auto loaded = OpenAndLayOutAll(lengths[k]);
        ASSERT_TRUE(loaded);
        ASSERT_FALSE(loaded->view->IsEngravingInSlices());
        ASSERT_EQ(loaded->Score().GetLastMeasureIndex(), lengths[k] - 1) << "every measure is laid out";
        held[k] = HeldTrackMeasures(*loaded->song);
    }
    // Those of the notes and of the first pages: twice the measures of
    // nothing take no more than a few measure objects more.
    EXPECT_LT(held[0], kSparseTracks * lengths[0] / 2) << "of " << kSparseTracks * lengths[0] << " track measures";
    EXPECT_LT(held[1], held[0] + kSparseTracks) << "for " << kSparseTracks * lengths[0] << " measures more";
}

TEST(SparseTracksView, AnEditInALateMeasureOfNothingReachesThePage) {
    constexpr int kMeasures = 60, kLate = 55, kPitch = 67;
    auto loaded = OpenAndLayOutAll(kMeasures);
    ASSERT_TRUE(loaded);
    KE::CScore& score = loaded->Score();
    // The first track plays in the first measure only.
    KE::POSITION pos = nullptr;
    KE::CTrack* track = loaded->song->GetFirstTrack(pos, 0);
    while (track && track->IsConductor()) track = loaded->song->GetNextTrack(pos);
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->GetMeasureArray()->GetState(kLate), nullptr) << "a measure of nothing kept as its state";
    ASSERT_EQ(KE::FindNoteHeadAt(score, track, kLate, KE::g_sliceZero, kPitch, 3), nullptr);

    CQVView& view = *loaded->view;
    ASSERT_TRUE(view.BeginEdit(QStringLiteral("Add Note")));
    KE::SNewNote note;
    note.start = KE::CLocation(kLate, KE::g_sliceZero);
    note.length = 480;
    note.pitch = kPitch;
    ASSERT_TRUE(KE::CTrackNoteEditing::AddNoteToTrack(*track, note, false));
    view.EndEdit(true);
    view.EngraveAndLayout(kLate, true);
    view.WaitForLayoutAndRefresh();
    EXPECT_NE(KE::FindNoteHeadAt(score, track, kLate, KE::g_sliceZero, kPitch, 3), nullptr);
    // The measures around it show their rests as before.
    EXPECT_NE(KE::FindStaffMeasure(score, track, kLate - 1), nullptr);
    EXPECT_NE(KE::FindStaffMeasure(score, track, kLate + 1), nullptr);
}

// Measures of nothing an edit turned into measures (its undo records them)
// still show their rests where a system shows their staves.
TEST(SparseTracksView, MeasuresOfNothingAnEditMadeShowTheirRests) {
    constexpr int kMeasures = 60;
    auto loaded = test::OpenView(WriteSparseTracks(kMeasures, true), QSize(900, 700), false, [](CCantrixView& view) {
        view.SetEngraveInSlices(true);
        view.DriveSlicesByHand(4);
    });
    ASSERT_TRUE(loaded);
    CQVView& view = *loaded->view;
    for (int turn = 0; turn < kMeasures && view.EngraveNextSlice(); ++turn) {
    }
    view.WaitForLayoutAndRefresh();
    KE::CSong& song = *loaded->song;
    ASSERT_TRUE(view.BeginEdit(QStringLiteral("Show Resting Staves")));
    KE::CUndoManager* undo = song.GetActiveUndoManager();
    KE::POSITION pos = nullptr;
    for (KE::CTrack* track = song.GetFirstTrack(pos, 0); track; track = song.GetNextTrack(pos))
        if (!track->IsConductor())
            for (int m = 20; m < 40; ++m) track->GetMeasure(m, undo, KE::CreateMissing::Yes);
    song.SetHideRestingStaves(0);
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
    view.WaitForLayoutAndRefresh();
    KE::CScore& score = loaded->Score();
    int bare = 0, measures = 0;
    for (LONG i = 0; i < score.GetPageCount(); ++i)
        if (auto* page = dynamic_cast<KE::CPage*>(score.GetPage(i)))
            for (KE::CSystem* system : page->GetSystems())
                for (KE::CStaff* staff : system->GetStaves()) {
                    if (staff->HasFlags(KE::kOndrelLeftOutByLayout) || staff->IsConductorStaff()) continue;
                    for (LONG slot = 0; slot < staff->GetMeasureSlotCount(); ++slot) {
                        KE::CMeasure* measure = staff->GetMeasureAtSlot(slot);
                        ++measures;
                        const std::vector<KE::CCell*> cells = measure ? measure->GetCellsOfKind(KE::kStaffRowKind)
                                                                      : std::vector<KE::CCell*>();
                        bare += std::none_of(cells.begin(), cells.end(),
                                             [](const KE::CCell* c) { return c->HoldsNotes(); });
                    }
                }
    EXPECT_GT(measures, kSparseTracks * kMeasures / 2);
    EXPECT_EQ(bare, 0) << "of " << measures << " staff measures shown";
}

// The window's pages of the song as the view lays them out (its pass and
// hooks, no page view, at 900 by 700 pixels), with those hooks or a stand-in.
struct SWindowPages {
    std::unique_ptr<KE::CSong> song;
    KE::CDrawnEngravingPass pass;
    std::unique_ptr<KE::CScore> score;
};

// Builds every rest at once, as the systems did before their resting staves waited.
class CRestsAtOnceHooks : public KE::CEngraveLayoutHooks {
public:
    bool BuildsStaffRestsLater(const KE::CStaff&) override { return false; }
};

void LayOutAsWindow(const QString& path, KE::CEngraveLayoutHooks& hooks, SWindowPages& pages) {
    RegisterDrawingLayers();
    const KE::CEngineResult read = CStandInSongDocument::ReadMidiSong(path.toStdString(), pages.song);
    ASSERT_TRUE(read.ok) << read.Text();
    pages.score = std::make_unique<KE::CScore>(pages.song.get(), nullptr);
    pages.pass.MakeMeasuresOfNothingOnDemand(true);
    hooks.DrawRestsFrom(&pages.pass);
    auto dc = KE::CreateMeasuringContext(100);
    const KE::CRect logical = dc->DeviceToLogical(KE::CRect(0, 0, 900, 700));
    KE::CRepaginationRequest request;
    request.pageWidth = logical.Width();
    request.pageHeight = logical.Height();
    request.hooks = &hooks;
    KE::EngraveAndRepaginate(*pages.song, *pages.score, std::move(dc), request, &pages.pass);
    pages.score->WaitForLayout();
    ASSERT_GT(pages.score->GetPageCount(), 0);
}

KE::CSystem* FirstSystemOnPages(KE::CScore& score) {
    auto* page = dynamic_cast<KE::CPage*>(score.GetPage(0));
    return page && !page->GetSystems().empty() ? page->GetSystems().front() : nullptr;
}

std::vector<KE::CStaff*> WaitingStaves(KE::CSystem& system) {
    std::vector<KE::CStaff*> waiting;
    for (KE::CStaff* staff : system.GetStaves())
        if (staff->MeasuresWait()) waiting.push_back(staff);
    return waiting;
}

// Every rest a walk of the pages meets, through the time columns as hit tests and selection go.
int RestsOnPages(KE::CScore& score) {
    struct CCountRests : KE::CListDescendentInfo {
        CCountRests() : CListDescendentInfo(KE::COndrelWalkKind::Iterate) {}
        bool Visit(KE::COndrel* o) override {
            if (dynamic_cast<KE::CRest*>(o)) ++rests;
            return o->ForEachChild(*this);
        }
        int rests = 0;
    } walk;
    for (LONG i = 0; i < score.GetPageCount(); ++i) score.GetPage(i)->ForEachChild(walk);
    return walk.rests;
}

// The first system, taller than the window, shows every staff: those that
// rest make their measures of nothing and rests only when drawn or asked
// for, and then show and hold what they would have held made at once.
TEST(SparseTracksView, AFirstSystemsRestingStavesMakeTheirRestsWhenDrawnOrAskedFor) {
    const QString path = WriteSparseTracks(24, true);
    CRestsAtOnceHooks atOnceHooks;
    KE::CEngraveLayoutHooks hooks;
    SWindowPages atOnce, later;
    LayOutAsWindow(path, atOnceHooks, atOnce);
    LayOutAsWindow(path, hooks, later);
    KE::CSystem* system = FirstSystemOnPages(*later.score);
    KE::CSystem* atOnceSystem = FirstSystemOnPages(*atOnce.score);
    ASSERT_TRUE(system && atOnceSystem);
    ASSERT_EQ(system->GetStaves().size(), atOnceSystem->GetStaves().size());
    EXPECT_TRUE(WaitingStaves(*atOnceSystem).empty());
    const std::vector<KE::CStaff*> waiting = WaitingStaves(*system);
    ASSERT_GT(waiting.size(), size_t(kSparseTracks / 2)) << "of " << system->GetStaves().size() << " staves";
    // Only the rests the engraving built (the first of each kind in a column) are there.
    int made = 0, shown = 0;
    for (KE::CStaff* staff : waiting)
        for (LONG slot = 0; slot < staff->GetMeasureSlotCount(); ++slot, ++shown) {
            const KE::CMeasure* measure = staff->GetMadeMeasureAtSlot(slot);
            made += measure && measure->HasNotes() ? 1 : 0;
        }
    EXPECT_LT(made, shown / 3) << "staff measures with rests before any is drawn";

    // A click on a measure of a staff in the middle finds it, and makes only the staves around it.
    const size_t middle = size_t(system->GetStaffIndex(waiting[waiting.size() / 2]));
    const KE::CMeasure* atOnceMeasure = atOnceSystem->GetStaves()[middle]->GetMeasureAtSlot(1);
    ASSERT_NE(atOnceMeasure, nullptr);
    auto hitDC = KE::CreateMeasuringContext(100);
    const KE::CRect atMeasure = atOnceMeasure->GetAbsoluteHitBounds(hitDC.get());
    ASSERT_FALSE(atMeasure.IsRectEmpty());
    const KE::CPoint tolerance(8, 8);
    const auto hitAt = [&](KE::CScore& score) {
        return dynamic_cast<KE::CMeasure*>(
            score.GetPage(0)->FindObjectAtAbsPoint(hitDC.get(), atMeasure.CenterPoint().x, atMeasure.CenterPoint().y,
                                                   &tolerance, &KE::CMeasure::classCMeasure, 1));
    };
    const KE::CMeasure* hit = hitAt(*later.score);
    const KE::CMeasure* atOnceHit = hitAt(*atOnce.score);
    ASSERT_TRUE(hit && atOnceHit);
    EXPECT_EQ(system->GetStaffIndex(hit->GetStaff()), atOnceSystem->GetStaffIndex(atOnceHit->GetStaff()));
    EXPECT_EQ(hit->GetMeasureIndex(), atOnceHit->GetMeasureIndex());
    EXPECT_TRUE(hit->HasNotes()) << "with its rest";
    EXPECT_FALSE(system->GetStaves()[middle]->MeasuresWait());
    EXPECT_TRUE(waiting.front()->MeasuresWait());
    EXPECT_TRUE(waiting.back()->MeasuresWait());

    // Drawn in a window that shows the page's top, the staves there make theirs, those far below do not.
    QImage top(900, 200, QImage::Format_ARGB32_Premultiplied);
    top.fill(Qt::white);
    {
        QPainter painter(&top);
        painter.setClipRect(QRect(0, 0, 900, 200));
        KE::CPageDrawingOptions options;
        KE::DrawPage(*later.score, 0, painter, 900, 700, options);
    }
    EXPECT_FALSE(waiting.front()->MeasuresWait()) << "the top staff was drawn";
    EXPECT_TRUE(waiting.back()->MeasuresWait()) << "the last staff lies far below";

    // A walk, and a staff asked for its measure, find every rest made at once.
    EXPECT_EQ(RestsOnPages(*later.score), RestsOnPages(*atOnce.score));
    EXPECT_TRUE(WaitingStaves(*system).empty());
    for (size_t n = 0; n < system->GetStaves().size(); ++n) {
        KE::CStaff* staff = system->GetStaves()[n];
        KE::CStaff* atOnceStaff = atOnceSystem->GetStaves()[n];
        for (LONG slot = 0; slot < staff->GetMeasureSlotCount(); ++slot) {
            KE::CMeasure* measure = staff->GetMeasureAtSlot(slot);
            KE::CMeasure* atOnceMeasure = atOnceStaff->GetMeasureAtSlot(slot);
            ASSERT_EQ(measure != nullptr, atOnceMeasure != nullptr) << "staff " << n << ", slot " << slot;
            if (measure) {
                EXPECT_EQ(measure->GetCellsOfKind(KE::kStaffRowKind).size(),
                          atOnceMeasure->GetCellsOfKind(KE::kStaffRowKind).size())
                    << "staff " << n << ", slot " << slot;
            }
        }
    }
    // And every page looks as it did.
    for (LONG i = 0; i < later.score->GetPageCount(); ++i)
        EXPECT_EQ(KE::RenderPage(*later.score, i, 100), KE::RenderPage(*atOnce.score, i, 100)) << "page " << i + 1;
}

// The same on a fresh layout: drawing the whole page first makes what it
// draws, and the pixels are those of rests made at once.
TEST(SparseTracksView, DrawingAPageFirstShowsTheRestsMadeAtOnce) {
    const QString path = WriteSparseTracks(24);
    CRestsAtOnceHooks atOnceHooks;
    KE::CEngraveLayoutHooks hooks;
    SWindowPages atOnce, later;
    LayOutAsWindow(path, atOnceHooks, atOnce);
    LayOutAsWindow(path, hooks, later);
    ASSERT_TRUE(FirstSystemOnPages(*later.score));
    ASSERT_FALSE(WaitingStaves(*FirstSystemOnPages(*later.score)).empty());
    ASSERT_EQ(later.score->GetPageCount(), atOnce.score->GetPageCount());
    for (LONG i = 0; i < later.score->GetPageCount(); ++i)
        EXPECT_EQ(KE::RenderPage(*later.score, i, 100), KE::RenderPage(*atOnce.score, i, 100)) << "page " << i + 1;
    EXPECT_EQ(RestsOnPages(*later.score), RestsOnPages(*atOnce.score));
}

}  // namespace
}  // namespace CX
