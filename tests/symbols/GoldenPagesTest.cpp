// One page per family of symbols, laid out and drawn through the program's
// own drawing context and compared with committed golden images (written
// into the build folder as well, to be looked at).
#include <gtest/gtest.h>

#include <memory>

#include "SymbolScene.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/Tie.h"
#include "scrivel/symbols/Tuplet.h"

namespace symboltest {
namespace {

// The top of the first page, where the first systems stand.
QImage TopOfPage(SymbolScene& scene, int height = 420) {
    const QImage page = scene.Render(0, 100);
    return page.copy(0, 0, page.width(), std::min(height, page.height()));
}

TEST(GoldenPages, NotesAndChords) {
    SymbolScene scene(1, 6);
    scene.Engrave(0, 6);
    // Measure 1: single notes on and around the staff, with ledger lines.
    scene.AddChord(0, 0, 0, 0, {{84, -3}}, 0);
    scene.AddChord(0, 0, 480, 0, {{77, 0}}, 1);
    scene.AddChord(0, 0, 960, 0, {{64, 7}}, -1);
    scene.AddChord(0, 0, 1440, 0, {{55, 11}}, 2);
    // Measure 2: seconds on both stem sides and a cluster.
    scene.AddChord(1, 0, 0, 0, {{72, 3}, {74, 2}}, 0);
    scene.AddChord(1, 0, 480, 0, {{67, 5}, {69, 4}}, 0);
    scene.AddChord(1, 0, 960, 0, {{60, 9}, {62, 8}, {64, 7}}, -1);
    // Measure 3: accidentals on chords, stacked in columns.
    scene.AddChord(2, 0, 0, 0, {{61, 9, 1}, {65, 7, 3}, {68, 5, 4}}, 0);
    scene.AddChord(2, 0, 480, 0, {{73, 2, 1}, {75, 1, 4}}, 0);
    scene.AddChord(2, 0, 960, 0, {{66, 6, 1}, {70, 4, 2}}, -1);
    // Measure 4: dotted notes on lines and in spaces, and a whole-note chord.
    scene.AddChord(3, 0, 0, 0, {{71, 4}}, -1, 1);
    scene.AddChord(3, 0, 1440, 0, {{69, 5}, {72, 3}}, 0, 1);
    scene.AddChord(4, 0, 0, 0, {{60, 10}, {64, 8}, {67, 6}}, -2);
    // Measure 6: two voices.
    scene.AddChord(5, 0, 0, kVoiceUpper, {{76, 1}}, 0);
    scene.AddChord(5, 0, 0, kVoiceLower, {{60, 10}}, 0);
    scene.AddChord(5, 0, 480, kVoiceUpper, {{74, 2}}, -1);
    scene.AddChord(5, 0, 480, kVoiceLower, {{62, 9}}, -1);
    scene.LayOut(100);
    ASSERT_GE(scene.Score().GetPageCount(), 1);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) scene.Render(0, 400).copy(350, 250, 1500, 400).save("notes_300.png");
    CheckAgainstGolden(TopOfPage(scene), "notes_and_chords");
}

}  // namespace
}  // namespace symboltest
