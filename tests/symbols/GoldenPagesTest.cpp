// One page per family of symbols, laid out and drawn through the program's
// own drawing context and compared with committed golden images (written
// into the build folder as well, to be looked at).
#include <gtest/gtest.h>

#include <memory>

#include "SymbolScene.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/Beam.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/DynamicMark.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/PageText.h"
#include "scrivel/symbols/RehearsalMark.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Tempo.h"
#include "scrivel/symbols/Tie.h"
#include "scrivel/symbols/Tuplet.h"

namespace symboltest {
namespace {

// The top of the first page, where the first systems stand; with KE_INSPECT
// also a larger picture of it to look at.
QImage TopOfPage(SymbolScene& scene, const char* name, int height = 300) {
    // The factor 3 matches the step from 100 to 300 in the Render call, so both pictures show the
    // same strip: a height of 200 becomes 600 rows here. The name goes into the file name, as in
    // inspect_ties.png.
    if (qEnvironmentVariableIsSet("KE_INSPECT"))
        scene.Render(0, 300).copy(0, 0, 2550, height * 3).save(QString("inspect_%1.png").arg(name));
    const QImage page = scene.Render(0, 100);
    // Cropping keeps the golden image small. The height is limited to that of the page because
    // QImage::copy would otherwise add blank rows below it.
    return page.copy(0, 0, page.width(), std::min(height, page.height()));
}

// The tests share one order of work: song data is set first, then Engrave runs, symbols are added,
// LayOut is called and the picture is compared last. AddChord takes measure, staff and tick,
// counted from 0, while the comments inside count measures from 1.
TEST(GoldenPages, NotesAndChords) {
    SymbolScene scene(1, 6);
    scene.Engrave(0, 6);
    // Measure 1: single notes on and around the staff, with ledger lines.
    scene.AddChord(0, 0, 0, 0, {{84, -3}}, 0);
    // A note is a pitch and a staff step that grows downward: 84 stands at -3, 77 at 0 and 55 at
    // 11. The number after the notes is the value, where 0 is a quarter of 480 ticks, 1 an eighth
    // and -1 a half.
    scene.AddChord(0, 0, 480, 0, {{77, 0}}, 1);
    scene.AddChord(0, 0, 960, 0, {{64, 7}}, -1);
    scene.AddChord(0, 0, 1440, 0, {{55, 11}}, 2);
    // Measure 2: seconds on both stem sides and a cluster.
    scene.AddChord(1, 0, 0, 0, {{72, 3}, {74, 2}}, 0);
    scene.AddChord(1, 0, 480, 0, {{67, 5}, {69, 4}}, 0);
    scene.AddChord(1, 0, 960, 0, {{60, 9}, {62, 8}, {64, 7}}, -1);
    // Measure 3: accidentals on chords, stacked in columns.
    scene.AddChord(2, 0, 0, 0, {{61, 9, 1}, {65, 7, 3}, {68, 5, 4}}, 0);
    // The third number of a note selects its accidental; notes without one leave it out.
    scene.AddChord(2, 0, 480, 0, {{73, 2, 1}, {75, 1, 4}}, 0);
    scene.AddChord(2, 0, 960, 0, {{66, 6, 1}, {70, 4, 2}}, -1);
    // Measure 4: dotted notes on lines and in spaces, and a whole-note chord.
    scene.AddChord(3, 0, 0, 0, {{71, 4}}, -1, 1);
    scene.AddChord(3, 0, 1440, 0, {{69, 5}, {72, 3}}, 0, 1);
    // This chord stands alone in the fifth measure, index 4. Value -2 is a whole note of 1920
    // ticks.
    scene.AddChord(4, 0, 0, 0, {{60, 10}, {64, 8}, {67, 6}}, -2);
    // Measure 6: two voices.
    scene.AddChord(5, 0, 0, kVoiceUpper, {{76, 1}}, 0);
    // Both voices have chords at the same ticks, so the lookup of a chord by position alone would
    // not tell them apart; the voice argument does.
    scene.AddChord(5, 0, 0, kVoiceLower, {{60, 10}}, 0);
    scene.AddChord(5, 0, 480, kVoiceUpper, {{74, 2}}, -1);
    scene.AddChord(5, 0, 480, kVoiceLower, {{62, 9}}, -1);
    scene.LayOut(100);
    // The picture is taken from page 0, so the test stops here if layout produced no page.
    ASSERT_GE(scene.Score().GetPageCount(), 1);
    CheckAgainstGolden(TopOfPage(scene, "notes_and_chords", 200), "notes_and_chords");
}

TEST(GoldenPages, Rests) {
    SymbolScene scene(1, 5);
    scene.Engrave(0, 5);
    scene.AddMeter(0, CMeterDef(4, 4));
    // Every value from the whole rest down, with a dotted one.
    scene.AddRest(0, 0, 0, 0, -1);
    // Each rest starts where the one before it ends: the half lasts 960 ticks, the quarter ends at
    // 1440, the eighth at 1680 and the sixteenth at 1800.
    scene.AddRest(0, 0, 960, 0, 0);
    scene.AddRest(0, 0, 1440, 0, 1);
    scene.AddRest(0, 0, 1680, 0, 2);
    scene.AddRest(0, 0, 1800, 0, 3);
    // The last argument is the number of dots. A dotted half lasts 960 + 480 = 1440 ticks, which
    // is where the next rest starts.
    scene.AddRest(1, 0, 0, 0, -1, 1);
    scene.AddRest(1, 0, 1440, 0, 0);
    // Whole-measure rests and two voices.
    scene.AddRest(2, 0, 0, 0, -2)->m_wholeMeasure = true;
    // Note and rest change places between the voices halfway through the measure, so each voice
    // shows a rest against a sounding note of the other.
    scene.AddChord(3, 0, 0, kVoiceUpper, {{76, 1}}, -1);
    scene.AddRest(3, 0, 0, kVoiceLower, -1);
    scene.AddRest(3, 0, 960, kVoiceUpper, -1);
    scene.AddChord(3, 0, 960, kVoiceLower, {{60, 10}}, -1);
    // The dotted quarter lasts 720 ticks and the eighth rest 240, so the half rest begins at 960.
    scene.AddChord(4, 0, 0, 0, {{67, 5}}, 0, 1);
    scene.AddRest(4, 0, 720, 0, 1);
    scene.AddRest(4, 0, 960, 0, -1);
    scene.LayOut(100);
    CheckAgainstGolden(TopOfPage(scene, "rests", 200), "rests");
}

TEST(GoldenPages, Ties) {
    SymbolScene scene(1, 24);
    scene.Engrave(0, 24);
    std::vector<CTie*> ties;
    // Ties head ia of the first chord to head ib of the second. A positive height curves below the
    // notes and a negative one above. The tie is also collected, because its layout is run only
    // after the page has been laid out.
    auto tie = [&](CChord* a, CChord* b, size_t ia, size_t ib, LONG height) {
        auto* t = new CTie(a->GetNoteHeads()[ia], b->GetNoteHeads()[ib]);
        t->SetDirection(height);
        ties.push_back(t);
    };
    // Within a measure, below and above.
    CChord* a = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    CChord* b = scene.AddChord(0, 0, 480, 0, {{67, 5}}, 0);
    tie(a, b, 0, 0, 64);
    CChord* c = scene.AddChord(0, 0, 960, 0, {{74, 2}}, 0);
    CChord* d = scene.AddChord(0, 0, 1440, 0, {{74, 2}}, 0);
    tie(c, d, 0, 0, -64);
    // A chord tied to a chord: one tie above, one below.
    CChord* e = scene.AddChord(1, 0, 0, 0, {{72, 3}, {67, 5}}, -1);
    CChord* f = scene.AddChord(1, 0, 960, 0, {{72, 3}, {67, 5}}, -1);
    // The two heads of each chord are joined pairwise by index, with opposite heights so that the
    // arcs bend away from each other.
    tie(e, f, 0, 0, -64);
    tie(e, f, 1, 1, 64);
    // Across a barline, and from a dotted note.
    CChord* g = scene.AddChord(2, 0, 960, 0, {{69, 4}}, -1, 0, kStemUp);
    CChord* h = scene.AddChord(3, 0, 0, 0, {{69, 4}}, 0, 0, kStemUp);
    tie(g, h, 0, 0, 64);
    CChord* i = scene.AddChord(3, 0, 480, 0, {{65, 7}}, -1, 1);
    CChord* j = scene.AddChord(3, 0, 1920 - 480 + 0, 0, {{65, 7}}, 0);
    tie(i, j, 0, 0, 64);
    // Out of the last measure of the first system into the next one.
    for (LONG m = 4; m < 24; ++m)
        for (LONG q = 0; q < 4; ++q) scene.AddChord(m, 0, q * 480, 0, {{q == 3 ? 71 : 71 - q, q == 3 ? 4 : 4 + q}}, 0);
    // The filler measures hold quarters of pitch 71, 70, 69 and 71 again. The last note of one
    // measure thus equals the first of the next, so a tie can cross whichever barline the system
    // break falls on.
    scene.LayOut(100);
    CSystem* first = scene.Page(0)->GetTopSystem();
    const LONG last = first->GetLastMeasure();
    // The indexes run to 23, so a smaller last measure proves that the music continues on another
    // system and that measure last + 1 exists.
    ASSERT_LT(last, 23);
    CChord* k = FindChordAt(scene.Score(), scene.m_tracks[0], last, CSlice::FromTicks(1440), kAnyVoice);
    CChord* l = FindChordAt(scene.Score(), scene.m_tracks[0], last + 1, CSlice::FromTicks(0), kAnyVoice);
    // The tie lambda dereferences both chords, so a failed lookup has to end the test here.
    ASSERT_TRUE(k && l);
    tie(k, l, 0, 0, 64);
    // Ties are laid out after the page, since the one across the break depends on where the
    // systems were divided.
    for (CTie* t : ties) t->Layout(scene.DC(), nullptr);
    // The tie across the system break was added last, so back() is that one.
    EXPECT_TRUE(ties.back()->IsDrawnInPieces());
    CheckAgainstGolden(TopOfPage(scene, "ties", 320), "ties");
}

TEST(GoldenPages, Tuplets) {
    SymbolScene scene(1, 3);
    scene.Engrave(0, 3);
    // Builds three chords of equal length under one tuplet. The notes vector must hold at least
    // three entries, as the loop reads exactly that many.
    auto triplet = [&](LONG measure, LONG start, LONG voice, std::vector<Note> notes, LONG value, bool beamed) {
        // Three notes take the time of two: an eighth of 240 ticks becomes 160 and a quarter of
        // 480 becomes 320.
        const LONG length = value == 1 ? 160 : 320;
        auto* tuplet = new CTuplet(scene.Measure(measure, 0), CSlice::FromTicks(start), 3);
        CBeam* beam = beamed ? new CBeam(scene.Measure(measure, 0)) : nullptr;
        for (size_t n = 0; n < 3; ++n) {
            // The starts follow from the length: a triplet of eighths at 480 has its notes at 480,
            // 640 and 800.
            CChord* chord = scene.AddChord(measure, 0, start + length * LONG(n), LONG(voice), {notes[n]}, value);
            // The written length has to be given separately, because the value alone would mean
            // 240 or 480 ticks.
            chord->SetWrittenLength(length);
            if (beam) {
                auto* node = new CBeamNode(chord);
                node->SetCounts(n > 0 ? 1 : 0, 0, n < 2 ? 1 : 0, 0);
                node->SetStemEnd(chord->m_stemEnd);
                beam->AppendNode(node);
            }
            tuplet->AddChord(chord);
        }
        // The placement is worked out once all three chords have joined the tuplet.
        tuplet->UpdatePlacement(scene.DC());
    };
    triplet(0, 0, 0, {{67, 5}, {69, 4}, {71, 3}}, 1, false);
    triplet(0, 480, 0, {{76, 1}, {74, 2}, {72, 3}}, 1, false);
    triplet(0, 960, 0, {{64, 7}, {67, 5}, {72, 3}}, 0, false);
    triplet(1, 0, 0, {{79, -1}, {77, 0}, {76, 1}}, 0, false);
    triplet(1, 960, 0, {{62, 9}, {64, 8}, {65, 7}}, 0, false);
    triplet(2, 0, kVoiceUpper, {{76, 1}, {77, 0}, {79, -1}}, 0, false);
    // The same ticks hold a second triplet in the other voice, so the two tuplets have to be drawn
    // apart.
    triplet(2, 0, kVoiceLower, {{60, 10}, {59, 11}, {57, 12}}, 0, false);
    scene.LayOut(100);
    CheckAgainstGolden(TopOfPage(scene, "tuplets", 220), "tuplets");
}

TEST(GoldenPages, Articulations) {
    SymbolScene scene(1, 4);
    scene.Engrave(0, 4);
    // Makes a record with one or two kinds and creates the mark on the chord from it. The scene's
    // list owns the record, so the raw pointer must not be deleted here.
    auto mark = [&](CChord* chord, LONG first, LONG second = 99) {
        scene.m_articulations.push_back(std::make_unique<FakeArticulation>());
        FakeArticulation* r = scene.m_articulations.back().get();
        r->m_first = first, r->m_second = second, r->m_flip = true;
        CArticulation::CreateFromRecord(chord, r);
    };
    const LONG steps[] = {5, 2, 8, 3};
    // Eleven kinds are spread four to a measure: k = 6 gives measure 1 at tick 960 with step 8,
    // and k = 10 gives measure 2 at tick 960. Tick 1440 of that measure stays free for the chord
    // below.
    for (LONG k = 0; k <= 10; ++k) {
        const LONG step = steps[k % 4];
        // The pitch follows the step, so a lower place on the staff gets a lower pitch: step 5
        // gives 67 and step 8 gives 64.
        CChord* chord = scene.AddChord(k / 4, 0, (k % 4) * 480, 0, {{60 + int(12 - step), step}}, 0);
        mark(chord, k);
    }
    // Two kinds in one record show how marks stack on the same chord.
    mark(scene.AddChord(2, 0, 1440, 0, {{67, 5}}, 0), 3, 2);
    // Fermatas on rests: the round one and the square one.
    mark(scene.AddRest(3, 0, 0, 0, 0), 9);
    mark(scene.AddRest(3, 0, 480, 0, 0), 10);
    scene.AddRest(3, 0, 960, 0, -1);
    scene.LayOut(100);
    CheckAgainstGolden(TopOfPage(scene, "articulations", 220), "articulations");
}

TEST(GoldenPages, ClefsKeysAndMeters) {
    SymbolScene scene(2, 4);
    CTrack* bass = scene.m_tracks[1];
    // Clefs and keys are song data and are set before Engrave. The key arguments change from 3 and
    // 1 to 2 and 4 at measure 2, the same barline where the meter changes, so both changes are
    // drawn side by side.
    for (LONG m = 0; m < 4; ++m) {
        bass->GetMeasure(m, nullptr, CreateMissing::No)->SetClef(nullptr, 354);
        for (CTrack* t : scene.m_tracks)
            t->GetMeasure(m, nullptr, CreateMissing::No)->SetKeySignature(nullptr, m < 2 ? 3 : 2, m < 2 ? 1 : 4, 1);
    }
    // The upper staff alone changes its clef at the start of the last measure.
    scene.m_tracks[0]->GetMeasure(3, nullptr, CreateMissing::No)->SetClef(nullptr, 867);
    scene.Engrave(0, 4);
    for (int staff = 0; staff < 2; ++staff) {
        new CMeter(scene.Measure(0, staff), CMeterDef(3, 4));
        // Both meters fill the same time, 3 x 480 = 6 x 240 = 1440 ticks, so only the signature
        // changes.
        new CMeter(scene.Measure(2, staff), CMeterDef(6, 8));
        for (LONG m = 0; m < 4; ++m) scene.AddChord(m, staff, 0, 0, {{staff ? 48 : 72, staff ? 5 : 3}}, -1);
    }
    // This clef stands inside a measure, at tick 480 of the lower staff, and the chord below
    // shares its tick.
    new CClef(CLocation(1, CSlice(480, 1920)), scene.Measure(1, 1), 1377);
    scene.AddChord(1, 1, 480, 0, {{67, 5}}, 0);
    scene.LayOut(100);
    CheckAgainstGolden(TopOfPage(scene, "clefs_keys_meters", 300), "clefs_keys_meters");
}

TEST(GoldenPages, BarlinesAndEndings) {
    SymbolScene scene(2, 6);
    CConductor* conductor = scene.Conductor();
    conductor->GetMeasureAt(1)->SetRepeatStart(nullptr, 1, 0);
    // The ending masks 1 and 2 are separate bits, so measures 3 and 4 carry different endings. The
    // repeat end sits on the first of them, and each ending is one measure long.
    conductor->GetMeasureAt(3)->SetEndingMask(nullptr, 1, 0);
    conductor->GetMeasureAt(3)->SetEndingLength(nullptr, 1);
    conductor->GetMeasureAt(3)->SetRepeatEnd(nullptr, 1, 0);
    conductor->GetMeasureAt(4)->SetEndingMask(nullptr, 2, 0);
    conductor->GetMeasureAt(4)->SetEndingLength(nullptr, 1);
    scene.Engrave(0, 6);
    for (LONG m = 0; m < 6; ++m)
        for (int staff = 0; staff < 2; ++staff) scene.AddChord(m, staff, 0, 0, {{67, 5}}, -2);
    scene.LayOut(100);
    // Styles are set after LayOut and before drawing, on barlines looked up by a slice beyond the
    // end of the measure. Measures 0, 4 and 5 are chosen, which leaves the barlines at the repeat
    // signs as layout made them.
    FindBarline(scene.Score(), 0, CSlice(kSliceAfterEnd, 90))->SetStyle(kBarDouble);
    FindBarline(scene.Score(), 4, CSlice(kSliceAfterEnd, 90))->SetStyle(kBarDashed);
    FindBarline(scene.Score(), 5, CSlice(kSliceAfterEnd, 90))->SetStyle(kBarEnd);
    CheckAgainstGolden(TopOfPage(scene, "barlines_endings", 300), "barlines_endings");
}

TEST(GoldenPages, Lyrics) {
    SymbolScene scene(1, 3);
    scene.Engrave(0, 3);
    // Each string is the text under one note, with a line for each verse. A trailing hyphen shows
    // that the word goes on under the next note.
    const char* verses[] = {"Twin-\nUp",   "kle,\na-", "twin-\nbove", "kle\nthe",
                            "lit-\nworld", "tle\nso",  "star--\nhigh"};
    for (int n = 0; n < 7; ++n) {
        // Four syllables go to a measure: n = 6 falls in measure 1 at tick 960.
        const LONG measure = n / 4, tick = (n % 4) * 480;
        scene.AddChord(measure, 0, tick, 0, {{67 + (n % 3) * 2, 5 - (n % 3)}}, 0);
        auto* lyric = new CLyric(nullptr, &scene.Score(), scene.m_tracks[0], measure, CSlice::FromTicks(tick), nullptr);
        // The text is written straight into the fake, both verses at once. The cast relies on the
        // scene handing out FakeText cells.
        static_cast<FakeText*>(lyric->GetEngravedText())->m_text = verses[n];
    }
    // The last quarter of the measure and the final whole note have no syllables.
    scene.AddChord(1, 0, 1440, 0, {{65, 7}}, 0);
    scene.AddChord(2, 0, 0, 0, {{64, 8}}, -2);
    scene.LayOut(100);
    CheckAgainstGolden(TopOfPage(scene, "lyrics", 250), "lyrics");
}

TEST(GoldenPages, Dynamics) {
    SymbolScene scene(1, 3);
    scene.Engrave(0, 3);
    // The six marks use placements 1 to 4 between them, and no type occurs twice.
    const struct {
        LONG measure, tick, type, placement;
    } marks[] = {{0, 0, 3, 4}, {0, 960, 6, 4}, {1, 0, 9, 1}, {1, 960, 13, 2}, {2, 0, 17, 4}, {2, 960, 11, 3}};
    for (const auto& m : marks) {
        scene.AddChord(m.measure, 0, m.tick, 0, {{67, 5}}, -1);
        CDynamicMark* mark = CDynamicMark::AddDynamicMark(scene.Score(), scene.m_tracks[0],
                                                          CLocation(m.measure, CSlice::FromTicks(m.tick)));
        // The type goes directly into the engraved fake, while the placement is set through the
        // mark itself.
        static_cast<FakeDynamic*>(mark->GetEngrave())->m_type = m.type;
        mark->SetPlacement(m.placement);
    }
    scene.LayOut(100);
    CheckAgainstGolden(TopOfPage(scene, "dynamics", 250), "dynamics");
}

// Marks meant for both staves of a pair stand midway between them, over notes
// that reach far below the upper staff and far above the lower one.
TEST(GoldenPages, DynamicsBetweenStaves) {
    SymbolScene scene(2, 3);
    scene.Engrave(0, 3);
    // Measure 0 has ordinary notes on both staves and serves as the plain case for the two
    // measures after it.
    const struct { LONG measure, tick, type; } marks[] = {{0, 0, 2}, {0, 960, 16}, {1, 0, 8}, {2, 0, 13}};
    for (LONG m = 0; m < 3; ++m)
        for (LONG tick = 0; tick < 1920; tick += 960) {
            // In measure 1 the upper staff drops to step 11, and in measure 2 the lower staff
            // climbs to step -3. One staff at a time crowds the gap, so a mark that follows one
            // side only would show.
            scene.AddChord(m, 0, tick, 0, {{m == 1 ? 57 : 67, m == 1 ? 11 : 5}}, -1);
            scene.AddChord(m, 1, tick, 0, {{m == 2 ? 84 : 60, m == 2 ? -3 : 10}}, -1);
        }
    for (const auto& m : marks) {
        CDynamicMark* mark = CDynamicMark::AddDynamicMark(scene.Score(), scene.m_tracks[0],
                                                          CLocation(m.measure, CSlice::FromTicks(m.tick)));
        static_cast<FakeDynamic*>(mark->GetEngrave())->m_type = m.type;
        // Placement 5 is the one between the staves; the marks themselves are added to the upper
        // track alone.
        mark->SetPlacement(5);
    }
    scene.LayOut(100);
    CheckAgainstGolden(TopOfPage(scene, "dynamics_between_staves", 300), "dynamics_between_staves");
}

TEST(GoldenPages, Texts) {
    SymbolScene scene(1, 3);
    scene.m_song.SetTitle(nullptr, "Minuet");
    scene.Engrave(0, 3);
    // The page texts are made with new because the fields are set first; the services take
    // ownership at emplace_back below, so nothing here deletes them.
    auto* title = new FakePageText;
    title->m_text = "<songtitle>";
    title->m_alignment = kPageTextCentred;
    title->m_y = 0;
    auto* footer = new FakePageText;
    footer->m_text = "Page <page>";
    footer->m_alignment = kPageTextRight;
    // The footer is attached to the bottom of the page instead of the default top.
    footer->m_fromTop = false;
    footer->m_y = -100;
    // The texts must be in the services' list before LayOut for the page to include them.
    scene.m_services.m_pageTexts.emplace_back(title);
    scene.m_services.m_pageTexts.emplace_back(footer);
    for (LONG m = 0; m < 3; ++m) scene.AddChord(m, 0, 0, 0, {{67, 5}}, -2);
    // The tempo is built on the conductor, unlike the rehearsal mark below, which belongs to a
    // track.
    auto* tempo = new CTempo(nullptr, &scene.Score(), scene.Conductor(), 0, CSlice(0, 1920), nullptr);
    static_cast<FakeText*>(tempo->GetEngravedText())->m_text = "Allegro";
    CRehearsalMark* mark = CRehearsalMark::AddRehearsalMark(scene.Score(), scene.m_tracks[0],
                                                            CLocation(1, CSlice(0, 1920)));
    mark->SetText("A");
    scene.LayOut(100);
    // The whole page is compared rather than its top strip, because the footer stands at the
    // bottom.
    const QImage page = scene.Render(0, 100);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) scene.Render(0, 300).save("inspect_texts.png");
    CheckAgainstGolden(page, "texts");
}

}  // namespace
}  // namespace symboltest
