// The key-signature tool on a real score view: every change goes through
// the dialog, for one staff or all, over the range the tool presets.
#include <gtest/gtest.h>

#include "app/tools/KeySigTool.h"
#include "app/view/RangeSelection.h"
#include "scrivel/engrave/KeySignatureRange.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/symbols/KeySig.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "tests/edittools/BarToolFixture.h"

namespace CX {
namespace {

using bartest::Bytes;

class KeySigToolTest : public bartest::BarToolFixture {};

TEST_F(KeySigToolTest, AClickSetsTheKeyFromTheMeasureAndCMajorCancels) {
    Choose<CKeySigTool>(CToolMgr::kKeySig, true);
    CBarToolDialogs::SKeySignature seen;
    // The function plays the user's part: it first copies what the tool preset, then overwrites
    // the key and returns true to accept. It holds a reference to the local variable, which must
    // therefore outlive the click.
    m_dialogs.keySignature = [&](CBarToolDialogs::SKeySignature& key) {
        seen = key;
        key.count = 2;
        key.kind = KE::kKeySharps;
        key.naturals = false;
        return true;
    };
    const Bytes before = SongBytes();
    ClickAt(3, 480);
    EXPECT_EQ(seen.first, 3);
    EXPECT_EQ(seen.track, Track());
    EXPECT_EQ(UndoName(), "Set Key Signature");
    // The measure just before the clicked one must keep its old key.
    EXPECT_EQ(TrackMeasure(2)->GetSoundingKey().m_count, 0);
    // Up to the end of the shown range, clamped to the staff's measures.
    const long last = std::min<long>(seen.last, Track()->GetMeasureCount() - 1);
    // Guards the loop below against passing on a short range: with the last measure at 11 or
    // later, at least nine measures are checked.
    EXPECT_GE(last, 11);
    for (long m = 3; m <= last; ++m) EXPECT_EQ(TrackMeasure(m)->GetSoundingKey().m_count, 2) << m;
    ExpectUndoRedoExact(before);

    // C major always sets the naturals flag, whatever the dialog says.
    m_dialogs.keySignature = [&](CBarToolDialogs::SKeySignature& key) {
        key.count = 0;
        key.kind = KE::kKeyNoAccidentals;
        key.naturals = false;
        // With a click in measure 5 and the last measure set to 5, the range is a single measure,
        // so measure 6 is the first one outside it.
        key.last = 5;
        return true;
    };
    ClickAt(5, 0);
    EXPECT_EQ(TrackMeasure(5)->GetSoundingKey().m_count, 0);
    EXPECT_TRUE(TrackMeasure(5)->GetKeyChangeFlag());
    EXPECT_TRUE(TrackMeasure(6)->GetKeyChangeFlag()) << "the measure after the range cancels too";
}

TEST_F(KeySigToolTest, ARangeEndingAtAMeasureStartStopsBeforeIt) {
    CKeySigTool& tool = Choose<CKeySigTool>(CToolMgr::kKeySig, true);
    // The range is filled in directly instead of being dragged, and is marked complete once both
    // tracks and both locations are set.
    CRangeSelection& region = m_view->Region();
    region.FromTrack = region.ToTrack = Track();
    region.StartLocation = KE::CLocation(3, KE::CSlice::FromTicks(0));
    region.EndLocation = KE::CLocation(8, KE::CSlice::FromTicks(0));
    region.MarkComplete();
    // Starting at -1 makes the checks fail if the dialog never opens.
    long first = -1, last = -1;
    m_dialogs.keySignature = [&](CBarToolDialogs::SKeySignature& key) {
        first = key.first;
        last = key.last;
        // Returning false cancels the dialog, so the presets can be read without changing the
        // song, and no undo step may appear.
        return false;
    };
    const int steps = Steps();
    tool.EditSelection();
    EXPECT_EQ(first, 3);
    // The range ends at tick 0 of measure 8 and so contains nothing of that measure, which makes 7
    // the last one preset.
    EXPECT_EQ(last, 7);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(KeySigToolTest, ASelectedKeyOpensTheDialogOnItsRun) {
    // Builds two neighbouring runs, two sharps over measures 4 to 7 and one flat over 8 to 11, so
    // the preset range has a definite end to find.
    Prepare([&] {
        KE::SetKeySignatureOfMeasures(*Track(), &Undo(), 4, 7, 2, KE::kKeySharps, true, false);
        KE::SetKeySignatureOfMeasures(*Track(), &Undo(), 8, 11, 1, KE::kKeyFlats, true, false);
    });
    CKeySigTool& tool = Choose<CKeySigTool>(CToolMgr::kKeySig, false);
    KE::CKeySig* key = KE::FindKeySig(Score(), Track(), 4);
    ASSERT_NE(key, nullptr);
    Score().SelectObject(key, 1);
    long first = -1, last = -1;
    m_dialogs.keySignature = [&](CBarToolDialogs::SKeySignature& k) {
        first = k.first;
        last = k.last;
        EXPECT_EQ(k.count, 2);
        // Only the count is changed; the kind and the range stay as preset from the selected key.
        // Measure 7 then has three sharps, while measure 8 keeps its flat.
        k.count = 3;
        return true;
    };
    const Bytes before = SongBytes();
    tool.EditSelection();
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(UndoName(), "Set Key Signature");
    EXPECT_EQ(TrackMeasure(7)->GetSoundingKey().m_count, 3);
    EXPECT_EQ(TrackMeasure(8)->GetSoundingKey(), KE::CKeySigDef(1, KE::kKeyFlats));
    ExpectUndoRedoExact(before);

    // Without a selection it asks for one.
    Score().ClearSelection(false);
    m_tools->MouseModes().OnSelectMode();
    // The answer is queued ahead of the call because the prompt comes up inside EditSelection.
    m_prompt.Queue(EPromptAnswer::Ok);
    tool.EditSelection();
    ASSERT_FALSE(m_prompt.Prompts().empty());
    EXPECT_EQ(m_prompt.Prompts().back().text, "Click location in score where you wish to insert key signature.");
}

TEST_F(KeySigToolTest, ATransposedPartStoresOneStaffsKeyAsWritten) {
    Prepare([&] { Track()->SetTransposition(&Undo(), -2); });  // a B-flat instrument
    CKeySigTool& tool = Choose<CKeySigTool>(CToolMgr::kKeySig, true);
    // The key is set on the tool itself and Apply is called directly, so no dialog takes part in
    // this test.
    tool.keyCount = 1;
    tool.keyKind = KE::kKeySharps;
    ASSERT_TRUE(tool.Apply(Track(), 0, 3));
    // One sharp is kept as the written key and is not taken as the sounding one. For this
    // instrument, written G major sounds as F major.
    EXPECT_EQ(TrackMeasure(0)->GetWrittenKey(), KE::CKeySigDef(1, KE::kKeySharps));
    // Removes the first change, so the key found after the second Apply cannot be left over from
    // it.
    UndoOnce();
    // For all staves the key is a concert key.
    ASSERT_TRUE(tool.Apply(nullptr, 0, 3));
    EXPECT_EQ(TrackMeasure(0)->GetSoundingKey(), KE::CKeySigDef(1, KE::kKeySharps));
}

}  // namespace
}  // namespace CX
