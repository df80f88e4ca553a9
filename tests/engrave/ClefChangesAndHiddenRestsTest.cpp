// Clef changes inside a measure and rests the user hid, through the whole
// engraving pass: the drawn clef at its place with the notes after it placed
// for it, hidden rests left out (or drawn apart), and a page of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <QImage>

#include "GoldenImage.h"
#include "PagedScore.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMidMeasureClef.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE::test {
namespace {

class ClefChangesAndHiddenRests : public PagedScoreFixture {
public:
    CDrawnEngravingPass pass;

    void Engrave() {
        auto dc = CreateMeasuringContext(100);
        pass.EngraveMeasures(song, *score, *dc);
    }
    void LayOut() {
        if (auto failure = LayOutPages(song, *score, pass)) ADD_FAILURE() << *failure;
    }
    CMeasure* Staff(int measure) { return FindStaffMeasure(*score, track, measure); }
    // The clef cells of a staff measure after its start, in order.
    std::vector<CClef*> Changes(int measure) {
        std::vector<CClef*> out;
        for (CCell* cell : Staff(measure)->GetCellsOfKind(kStaffRowKind))
            if (auto* clef = dynamic_cast<CClef*>(cell); clef && !clef->IsStartOfMeasure()) out.push_back(clef);
        return out;
    }
    CChord* ChordAt(int measure, LONG at, int voice = kVoiceSingle) {
        for (CCell* cell : Staff(measure)->GetCellsOfKind(kStaffRowKind))
            if (auto* c = dynamic_cast<CChordCell*>(cell);
                c && c->GetSlice().ToTicks() == at && c->GetSlice().IsNormal())
                if (CChord* chord = c->FindExactChordOfVoice(voice)) return chord;
        return nullptr;
    }
    CTrackMeasureSliceVoice* Voice(int measure, LONG at, int voice) {
        return S(measure, at)->GetVoiceRecord(voice, nullptr, CreateMissing::Yes);
    }
};

// ---- clef changes ----

TEST_F(ClefChangesAndHiddenRests, AClefChangeIsDrawnAtItsPlaceAndPlacesTheNotesAfterIt) {
    Note(0, 0, 72, L(0, 480));
    Note(0, 480, 72, L(0, 960));
    Note(0, 960, 48, L(0, 1440));
    Note(0, 1440, 48, L(0, 1920));
    M(0)->SetMidMeasureClef(T(960), kClefBass);
    Engrave();

    const std::vector<CClef*> changes = Changes(0);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->GetClefCode(), kClefBass);
    EXPECT_TRUE(changes[0]->IsChange()) << "drawn small";
    EXPECT_EQ(changes[0]->GetSlice().ToTicks(), 960);
    EXPECT_EQ(changes[0]->GetSlice().m_offset, kMidMeasureClefOffset) << "before the notes that start there";

    struct Case {
        LONG at;
        LONG clef, step;
    } cases[] = {
        {0, kClefTreble, 3},    // C5 in the treble staff's third space
        {480, kClefTreble, 3},  // just before the change
        {960, kClefBass, 5},    // C3 in the bass staff's second space from the bottom
        {1440, kClefBass, 5},
    };
    for (const Case& c : cases) {
        CChord* chord = ChordAt(0, c.at);
        ASSERT_NE(chord, nullptr) << c.at;
        EXPECT_EQ(chord->m_clef, c.clef) << c.at;
        EXPECT_EQ(chord->GetFirstNoteHead()->m_step, c.step) << c.at;
    }
}

// Through the model alone: a change made, changed and taken away again is
// drawn as it stands after each pass.
TEST_F(ClefChangesAndHiddenRests, AClefChangeFollowsTheModelFromPassToPass) {
    Note(1, 0, 67, L(1, 960));
    Note(1, 960, 55, L(1, 1920));
    Engrave();
    EXPECT_TRUE(Changes(1).empty());

    M(1)->SetMidMeasureClef(T(960), kClefBass);
    Engrave();
    ASSERT_EQ(Changes(1).size(), 1u);
    EXPECT_EQ(ChordAt(1, 960)->GetFirstNoteHead()->m_step, 1) << "G3 just under the bass staff's top line";

    // Changed through the drawn sign, as the clef tool does: a handle to it
    // finds the new sign.
    CClefPtr handle(Changes(1)[0]);
    Changes(1)[0]->SetClef(kClefTenor);
    EXPECT_EQ(M(1)->GetClefAt(T(960), true), kClefTenor);
    Engrave();
    ASSERT_EQ(Changes(1).size(), 1u) << "the old sign goes";
    EXPECT_EQ(Changes(1)[0]->GetClefCode(), kClefTenor);
    EXPECT_EQ(handle.Resolve(false), Changes(1)[0]);

    M(1)->GetFirstMidMeasureClef()->Delete(nullptr, 1);
    M(1)->MarkDirty();
    Engrave();
    EXPECT_TRUE(Changes(1).empty());
    EXPECT_EQ(ChordAt(1, 960)->m_clef, kClefTreble);
    EXPECT_EQ(ChordAt(1, 960)->GetFirstNoteHead()->m_step, 13) << "G3 on the treble staff's third ledger line";
}

// A note sounding on over the change: the part the written values make of it
// after the change is written for the new clef.
TEST_F(ClefChangesAndHiddenRests, APartOfANoteAfterAChangeTakesTheNewClef) {
    // Five eighths: a half tied to an eighth.
    Note(0, 0, 60, L(0, 1200));
    M(0)->SetMidMeasureClef(T(960), kClefBass);
    Engrave();
    CChord* before = ChordAt(0, 0);
    CChord* after = ChordAt(0, 960);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr) << "the note is written in two parts at the middle of the measure";
    EXPECT_EQ(before->GetFirstNoteHead()->m_step, 10) << "middle C under the treble staff";
    EXPECT_EQ(after->m_clef, kClefBass);
    EXPECT_EQ(after->GetFirstNoteHead()->m_step, -2) << "middle C over the bass staff";
    ASSERT_NE(after->GetFirstNoteHead()->GetTieIn(), nullptr);
}

// ---- hidden rests ----

TEST_F(ClefChangesAndHiddenRests, AHiddenRestIsLeftOutOrRevealed) {
    Note(0, 0, 67, L(0, 480));
    Voice(0, 480, kVoiceSingle)->SetHiddenRest(1);
    // An empty measure's whole rest.
    Voice(1, 0, kVoiceSingle)->SetHiddenRest(1);
    // Two voices: the lower voice's rest hidden, the upper one's not.
    Note(2, 0, 72, L(2, 960), kVoiceUpper);
    Note(2, 0, 60, L(2, 480), kVoiceLower);
    Voice(2, 480, kVoiceLower)->SetHiddenRest(1);
    Engrave();

    struct Case {
        int measure;
        LONG at;
        int voice;
        bool hidden;
    } cases[] = {
        {0, 480, kVoiceSingle, true},
        {1, 0, kVoiceSingle, true},
        {2, 480, kVoiceLower, true},
        {2, 960, kVoiceUpper, false},
    };
    auto check = [&](DWORD flag) {
        for (const Case& c : cases) {
            auto* rest = dynamic_cast<CRest*>(ChordAt(c.measure, c.at, c.voice));
            ASSERT_NE(rest, nullptr) << c.measure << ":" << c.at;
            EXPECT_EQ(rest->HasFlags(kOndrelLeftOutByLayout), c.hidden && flag == kOndrelLeftOutByLayout)
                << c.measure << ":" << c.at;
            EXPECT_EQ(rest->HasFlags(kOndrelRevealedHidden), c.hidden && flag == kOndrelRevealedHidden)
                << c.measure << ":" << c.at;
        }
    };
    check(kOndrelLeftOutByLayout);

    CHideTypesOfObjects types;
    types.m_RevealHiddenRests = 1;
    song.GetCurrentStaffArrangement()->SetHiddenObjectTypes(nullptr, types);
    track->MarkAllMeasuresDirty();
    Engrave();
    check(kOndrelRevealedHidden);
}

// A mark whose rest gave way to a note is cleared by the pass, undoably.
TEST_F(ClefChangesAndHiddenRests, AHiddenRestMarkWithoutItsRestIsCleared) {
    Note(0, 0, 67, L(0, 480));
    CTrackMeasureSliceVoice* mark = Voice(0, 480, kVoiceSingle);
    mark->SetHiddenRest(1);
    Engrave();
    ASSERT_TRUE(ChordAt(0, 480)->HasFlags(kOndrelLeftOutByLayout));

    Begin("Add Note");
    Note(0, 480, 69, L(0, 960), kVoiceSingle, undo());
    Engrave();
    EXPECT_EQ(mark->GetHiddenRest(), 0);
    CChord* note = ChordAt(0, 480);
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->HasFlags(kOndrelLeftOutByLayout));
    End();

    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(mark->GetHiddenRest(), 1);
    Engrave();
    EXPECT_TRUE(ChordAt(0, 480)->HasFlags(kOndrelLeftOutByLayout)) << "the rest is back, hidden";
}

// ---- a page ----

TEST_F(ClefChangesAndHiddenRests, APageWithClefChanges) {
    // A left hand climbing out of the bass clef and back down again.
    for (int m : {0, 1}) M(m)->SetClef(nullptr, kClefBass);
    const int bass[] = {36, 43, 48, 52};
    for (int i = 0; i < 4; ++i) Note(0, i * 480, bass[i], L(0, i * 480 + 480));
    Note(1, 0, 55, L(1, 480));
    Note(1, 480, 59, L(1, 960));
    M(1)->SetMidMeasureClef(T(960), kClefTreble);
    for (int i = 0; i < 4; ++i)
        Note(1, 960 + i * 240, std::vector<int>{62, 67, 71, 74}[size_t(i)], L(1, 1200 + i * 240));
    Note(2, 0, 79, L(2, 960));
    Note(2, 960, 76, L(2, 1920));
    Note(3, 0, 72, L(3, 480));
    Note(3, 480, 67, L(3, 960));
    M(3)->SetMidMeasureClef(T(960), kClefBass);
    Note(3, 960, 55, L(3, 1440));
    Note(3, 1440, 48, L(3, 1920));
    M(4)->SetClef(nullptr, kClefBass);
    Note(4, 0, 43, L(4, 1920));
    // The upper voice rests over the lower voice's D.
    M(5)->SetClef(nullptr, kClefTreble);
    Note(5, 0, 76, L(5, 480), kVoiceUpper);
    Note(5, 960, 76, L(5, 1920), kVoiceUpper);
    Note(5, 0, 60, L(5, 480), kVoiceLower);
    Note(5, 480, 74, L(5, 960), kVoiceLower);
    Note(5, 960, 69, L(5, 1920), kVoiceLower);
    LayOut();
    ASSERT_GE(score->GetPageCount(), 1);
    const QImage page = RenderPage(*score, 0, 100);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_clef_changes.png");
    CheckAgainstGolden(page.copy(0, 0, page.width(), 260), "clef_changes");
}

}  // namespace
}  // namespace KE::test
