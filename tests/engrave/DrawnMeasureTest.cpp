// The drawn symbols the engraving pass builds from what it decided: chords,
// heads bound to their engraved notes, beams, ties, rests, tuplets and
// meters; a dirty measure rebuilt alone; and a page of them drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include "GoldenImage.h"
#include "PagedScore.h"
#include "TupletZones.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/engrave/BeamAndTie.h"
#include "scrivel/engrave/EngraveArticulation.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/engravedraw/BuildDrawnMeasure.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Beam.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/KeySig.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Tie.h"
#include "scrivel/symbols/Tuplet.h"

namespace KE::test {
namespace {

// Writes notes into a song, runs the engraving pass over it and checks the chords, beams, ties,
// rests and other symbols it leaves in the score's staff measures. Notes and records are set
// first, Engrave() turns them into drawn symbols, and Staff(), Chords() and Ticks() read these
// back. After an edit Engrave() must run again before the symbols show it, and the same pass
// object serves both runs. Short cases live in a table of fill and check functions run by one
// parameterised test; editing, undo, selection and page layout have tests of their own.
class DrawnMeasures : public PagedScoreFixture {
public:
    using EngraveFixture::M;
    using EngraveFixture::Note;
    using EngraveFixture::S;
    using EngraveFixture::track;
    // Lives as long as the test, because a second Engrave() relies on what the first one decided
    // to leave unchanged measures alone. FindMeasure() reads those decisions, and LayOutPages()
    // takes the same object.
    CDrawnEngravingPass pass;

    void Engrave() {
        auto dc = CreateMeasuringContext(100);
        // Taken from the context the pass measures with, so that a check can compare a chord's
        // shift with it in the same units.
        headWidth = FindScrivelDC(dc.get())->Metrics().noteheadWidthLogical;
        pass.EngraveMeasures(song, *score, *dc);
    }
    // Stays 0 until Engrave() has run; a comparison made earlier would hold for a shift of 0 too.
    LONG headWidth = 0;
    CMeasure* Staff(int measure) { return FindStaffMeasure(*score, track, measure); }
    // The chords and rests of a staff measure in time order, single voice first.
    std::vector<CChord*> Chords(int measure) {
        std::vector<CChord*> out;
        // The staff row also holds meters, keys and clefs. These fail the cast to CChordCell below
        // and are passed over.
        for (CCell* cell : Staff(measure)->GetCellsOfKind(kStaffRowKind))
            if (auto* c = dynamic_cast<CChordCell*>(cell)) {
                std::vector<CChord*> chords = c->GetChords();
                // Sorts within one cell only, so the time order of the cells is kept. With two
                // voices at tick 0, index 0 is the upper chord and index 1 the lower one, which
                // the two-voice cases count on.
                std::sort(chords.begin(), chords.end(), [](CChord* a, CChord* b) { return a->m_voice < b->m_voice; });
                out.insert(out.end(), chords.begin(), chords.end());
            }
        return out;
    }
    // Gives one entry for each chord or rest, not for each moment: two voices that start together
    // put the same tick in twice.
    std::vector<LONG> Ticks(int measure) {
        std::vector<LONG> out;
        for (CChord* c : Chords(measure)) out.push_back(c->GetSlice().ToTicks());
        return out;
    }
    template <class T>
    std::vector<T*> OfClass(const std::vector<COndrel*>& list) {
        // Keeps the order of the list and drops entries of other classes, so a size check counts
        // only the class asked for.
        std::vector<T*> out;
        for (COndrel* o : list)
            if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
        return out;
    }
    // The end is a location, not a length, so the note may run into a later measure. With 1920
    // ticks to a 4/4 measure, Tied(0, 960, 69, L(1, 960)) sounds through the second half of
    // measure 0 and the first half of measure 1.
    CEngraveNote* Tied(int measure, LONG at, int pitch, const CLocation& end, int voice = 0) {
        CEngraveNote* n = Note(measure, at, pitch, end, voice);
        n->NormaliseTies(nullptr);
        return n;
    }
};

// ---- a table of small measures ----

struct SMeasureCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    // Runs before Engrave(), so it can only set up the song; there are no drawn symbols to look at
    // yet.
    std::function<void(DrawnMeasures&)> fill;
    // Runs after Engrave(). A failed ASSERT leaves only this function, but the test body has
    // nothing more to do after it.
    std::function<void(DrawnMeasures&)> check;
};

// The parameter is an index into Cases(); the test body and the name generator both look the case
// up by it.
class DrawnMeasureTable : public DrawnMeasures, public ::testing::WithParamInterface<int> {};

const std::vector<SMeasureCase>& Cases() {
    // Built on the first call and shared from then on, so the range, the test names and the tests
    // see the same list. The functions capture nothing and get the fixture as an argument, which
    // lets the list exist before any test object does.
    static const std::vector<SMeasureCase> cases = {
        {"ChordWithSecond",
         [](DrawnMeasures& f) {
             f.Note(0, 0, 72, L(0, 1920));
             f.Note(0, 0, 74, L(0, 1920));
         },
         [](DrawnMeasures& f) {
             std::vector<CChord*> chords = f.Chords(0);
             ASSERT_EQ(chords.size(), 1u);
             CChord* c = chords[0];
             ASSERT_EQ(c->GetNoteHeadCount(), 2);
             // Top head first, a step apart, on opposite sides of the stem.
             CNoteHead* top = c->GetNoteHeads()[0];
             CNoteHead* bottom = c->GetNoteHeads()[1];
             EXPECT_EQ(top->GetPitch(), 74);
             // Steps grow downwards, so the lower head of the pair has the larger step.
             EXPECT_EQ(bottom->m_step - top->m_step, 1);
             EXPECT_NE(top->IsLeftOfStem(), bottom->IsLeftOfStem());
             EXPECT_FALSE(top->IsLeftOfStem()) << "the upper head of a second stands right";
             EXPECT_EQ(c->m_headKind, kHeadWhole);
             // Each head shows its own engraved note, which knows its head.
             for (CNoteHead* h : c->GetNoteHeads()) {
                 auto* note = dynamic_cast<CEngraveNote*>(h->GetEngraveNote());
                 ASSERT_NE(note, nullptr);
                 EXPECT_EQ(note->GetPitch(), h->GetPitch());
                 EXPECT_EQ(note->GetDrawnTwin(), h);
             }
         }},
        {"BeamedGroup",
         [](DrawnMeasures& f) {
             // Eighths start at 0, 240, 480 and 720, and a half note follows at 960. The first two
             // quarter beats hold two eighths each, which makes the two beams of two chords
             // checked below.
             for (int i = 0; i < 4; ++i) f.Note(0, i * 240, 67 + 2 * i, L(0, i * 240 + 240));
             f.Note(0, 960, 72, L(0, 1920));
         },
         [](DrawnMeasures& f) {
             std::vector<CBeam*> beams = f.OfClass<CBeam>(f.Staff(0)->GetBeams());
             ASSERT_EQ(beams.size(), 2u) << "one beam per quarter beat";
             for (CBeam* b : beams) {
                 std::vector<CChord*> chords = b->GetChords();
                 ASSERT_EQ(chords.size(), 2u);
                 EXPECT_EQ(b->GetLineCount(), 1);
                 for (CChord* c : chords) EXPECT_EQ(c->m_stemDirection, LONG(b->GetDirection()));
             }
             EXPECT_EQ(f.Chords(0).back()->GetBeamNode(), nullptr) << "the half note has no beam";
         }},
        {"TieAcrossBarline", [](DrawnMeasures& f) { f.Tied(0, 960, 69, L(1, 960)); },
         [](DrawnMeasures& f) {
             CChord* last = f.Chords(0).back();
             ASSERT_FALSE(last->IsRest());
             CTie* tie = last->GetFirstNoteHead()->GetTieOut();
             ASSERT_NE(tie, nullptr);
             EXPECT_TRUE(tie->CrossesMeasures());
             EXPECT_EQ(tie->GetEndMeasure(), f.Staff(1));
             // A tie over the barline is two linked objects: the one that leaves the start head,
             // and its continuation in the next measure. The end head's incoming tie is the
             // continuation, not the first object.
             EXPECT_EQ(tie->GetEndHead()->GetTieIn(), tie->GetContinuation());
             EXPECT_EQ(f.Staff(1)->GetTies().size(), 1u) << "the continuation piece";
         }},
        {"ChordTiedAcrossBarlineSplays",
         [](DrawnMeasures& f) {
             for (int pitch : {60, 64, 67}) f.Tied(0, 960, pitch, L(1, 960));
         },
         [](DrawnMeasures& f) {
             CChord* last = f.Chords(0).back();
             ASSERT_EQ(last->GetNoteHeads().size(), 3u);
             // Heads run from the top down, so the first head is pitch 67 and the last is pitch
             // 60. A negative height means an arc that arches up.
             CTie* top = last->GetFirstNoteHead()->GetTieOut();
             CTie* bottom = last->GetLastNoteHead()->GetTieOut();
             ASSERT_NE(top, nullptr);
             ASSERT_NE(bottom, nullptr);
             EXPECT_LT(top->GetHeight(), 0) << "the top tie arches up";
             EXPECT_GT(bottom->GetHeight(), 0) << "the bottom tie arches down";
         }},
        {"RestInEmptyVoice",
         [](DrawnMeasures& f) {
             f.Note(0, 0, 76, L(0, 1920), kVoiceUpper);
             // Ends at 960 while the upper voice sounds to 1920, so only the lower voice has
             // silence to fill in this measure.
             f.Note(0, 0, 60, L(0, 960), kVoiceLower);
         },
         [](DrawnMeasures& f) {
             // The lower voice falls silent half-way: a rest of its own, low.
             std::vector<CChord*> chords = f.Chords(0);
             auto rest = std::find_if(chords.begin(), chords.end(), [](CChord* c) { return c->IsRest(); });
             ASSERT_NE(rest, chords.end());
             EXPECT_EQ((*rest)->m_voice, kVoiceLower);
             EXPECT_EQ((*rest)->GetSlice().ToTicks(), 960);
             // Steps count down from the top line at 0, two to a line, so 4 is the middle line and
             // a larger step lies below it.
             EXPECT_GT(static_cast<CRest*>(*rest)->m_step, 4) << "the lower voice's rest stands low";
             EXPECT_EQ(chords.front()->m_stemDirection, kStemUp);
             // An empty measure shows a whole-measure rest.
             std::vector<CChord*> empty = f.Chords(2);
             ASSERT_EQ(empty.size(), 1u);
             // Has to stop the check on failure, since the static_cast after it is valid only for
             // a rest.
             ASSERT_TRUE(empty[0]->IsRest());
             EXPECT_TRUE(static_cast<CRest*>(empty[0])->m_wholeMeasure);
         }},
        {"Triplet",
         [](DrawnMeasures& f) {
             MakeTupletZone(f.M(0), 0, 480, 3);
             // Each note takes 480 / 3 = 160 ticks and the starts are 0, 160 and 320. The last of
             // these is the tick expected of the tuplet's last chord.
             for (int i = 0; i < 3; ++i) f.Note(0, i * 160, 72 + i, L(0, i * 160 + 160));
             f.Note(0, 480, 79, L(0, 1920));
         },
         [](DrawnMeasures& f) {
             std::vector<CTuplet*> tuplets = f.OfClass<CTuplet>(f.Staff(0)->GetTuplets());
             ASSERT_EQ(tuplets.size(), 1u);
             EXPECT_EQ(tuplets[0]->GetActualCount(), 3);
             EXPECT_EQ(tuplets[0]->GetFirstChord()->GetSlice().ToTicks(), 0);
             EXPECT_EQ(tuplets[0]->GetLastChord()->GetSlice().ToTicks(), 320);
             EXPECT_EQ(f.OfClass<CBeam>(f.Staff(0)->GetBeams()).size(), 1u);
         }},
        {"MeterAtTheStart", [](DrawnMeasures& f) { f.Note(0, 0, 67, L(0, 1920)); },
         [](DrawnMeasures& f) {
             // The meter is a cell in the same row as the chords. It is counted rather than just
             // found, so that a meter drawn twice in the first measure fails too.
             int meters = 0;
             for (CCell* c : f.Staff(0)->GetCellsOfKind(kStaffRowKind))
                 if (auto* m = dynamic_cast<CMeter*>(c)) {
                     ++meters;
                     EXPECT_EQ(m->GetMeter(), CMeterDef(4, 4));
                 }
             EXPECT_EQ(meters, 1);
             for (CCell* c : f.Staff(1)->GetCellsOfKind(kStaffRowKind))
                 EXPECT_FALSE(c->IsKindOf(RUNTIME_CLASS(CMeter)));
         }},
        {"ArticulationFromItsRecord",
         [](DrawnMeasures& f) {
             f.Note(0, 0, 67, L(0, 480));
             // The articulation belongs to the voice record of a slice, not to the note, so the
             // record has to exist before one can be added to it.
             CTrackMeasureSliceVoice* voice = f.S(0, 0)->GetVoiceRecord(0, nullptr, CreateMissing::Yes);
             FindOrAddEngraveArticulation(voice, nullptr, 1)->AddArticulation(nullptr, kArtStaccato, 1);
         },
         [](DrawnMeasures& f) {
             CChord* c = f.Chords(0).front();
             CArticulation* a = c->GetArticulation();
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->GetFirstKind(), kArtStaccato);
             EXPECT_TRUE(a->GetFlip()) << "the note-head side";
             // The link goes both ways: the symbol knows its record and the record knows the
             // symbol drawn from it, as with engraved notes and their heads.
             EXPECT_EQ(a->GetRecord()->GetDrawnTwin(), a);
             EXPECT_EQ(f.Chords(0).back()->GetArticulation(), nullptr) << "the rest after it has none";
         }},
        {"VoicesASecondApartStandSideBySide",
         [](DrawnMeasures& f) {
             f.Note(0, 0, 74, L(0, 1920), kVoiceUpper);
             f.Note(0, 0, 72, L(0, 1920), kVoiceLower);
         },
         [](DrawnMeasures& f) {
             std::vector<CChord*> chords = f.Chords(0);
             ASSERT_EQ(chords.size(), 2u);
             EXPECT_EQ(chords[0]->m_shift, 0);
             EXPECT_GE(chords[1]->m_shift, f.headWidth) << "the lower voice moves right by a head";
         }},
        {"AccidentalsClearTheHeads",
         [](DrawnMeasures& f) {
             // Pitches 61, 63 and 66 are black keys and no key signature is set, so each of the
             // three heads needs a sign of its own.
             f.Note(0, 0, 61, L(0, 960));
             f.Note(0, 0, 63, L(0, 960));
             f.Note(0, 0, 66, L(0, 960));
         },
         [](DrawnMeasures& f) {
             CChord* c = f.Chords(0).front();
             ASSERT_EQ(c->GetNoteHeadCount(), 3);
             std::vector<LONG> offsets;
             for (CNoteHead* h : c->GetNoteHeads()) {
                 // Code 16 is what a head without an accidental reports, so the offset below is
                 // only tested on heads that do show one.
                 ASSERT_NE(h->GetAccidentalCode(), 16) << h->GetPitch();
                 EXPECT_LT(h->GetAccidentalOffset(), 0) << "left of the heads";
                 offsets.push_back(h->GetAccidentalOffset());
             }
             // Two of the three are close enough to need their own columns.
             std::sort(offsets.begin(), offsets.end());
             // unique() only drops equal neighbours, which is why the offsets are sorted first.
             // What remains is one entry for each column of accidentals.
             offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
             EXPECT_GE(offsets.size(), 2u);
         }},
        {"DrumKitOnAPercussionStaff",
         [](DrawnMeasures& f) {
             // A drum track as transcription leaves it: five lines, percussion clef.
             f.track->SetDrumSettings(nullptr, true, 5, false, 60);
             f.track->SetClefForMeasures(nullptr, 0, 7, kClefPercussion);
             for (int beat = 0; beat < 4; ++beat) {
                 f.Note(0, beat * 480, 42, L(0, beat * 480 + 480));  // closed hi-hat
                 // Beats 0 and 2 get pitch 36, beats 1 and 3 get 38, each together with the
                 // hi-hat. The check below picks the expected step by the same odd and even rule.
                 f.Note(0, beat * 480, beat % 2 ? 38 : 36, L(0, beat * 480 + 480));
             }
         },
         [](DrawnMeasures& f) {
             std::vector<CChord*> chords = f.Chords(0);
             ASSERT_EQ(chords.size(), 4u);
             for (size_t i = 0; i < chords.size(); ++i) {
                 SCOPED_TRACE(i);
                 ASSERT_EQ(chords[i]->GetNoteHeadCount(), 2);
                 CNoteHead* hihat = nullptr;
                 CNoteHead* drum = nullptr;
                 // Puts the head into one of the two pointers by its pitch. If both heads had the
                 // same role, the other pointer would stay null and the ASSERT below would catch
                 // it.
                 for (CNoteHead* h : chords[i]->GetNoteHeads()) (h->GetPitch() == 42 ? hihat : drum) = h;
                 ASSERT_TRUE(hihat && drum);
                 EXPECT_EQ(hihat->m_step, -1) << "above the staff";
                 EXPECT_EQ(hihat->GetAccidentalCode(), 43) << "a cross head";
                 // Lines have even steps from 0 at the top to 8 at the bottom and spaces the odd
                 // ones between, so 3 and 7 are spaces.
                 EXPECT_EQ(drum->m_step, i % 2 ? 3 : 7) << "snare in the third space, bass drum in the bottom one";
                 EXPECT_EQ(drum->GetAccidentalCode(), 16) << "drum notes show no accidentals";
                 EXPECT_EQ(chords[i]->m_headKind, kHeadFilled);
             }
         }},
        {"SingleVoiceNoteJoinsTheVoicesItStartsWith",
         [](DrawnMeasures& f) {
             f.Note(0, 0, 72, L(0, 960), kVoiceUpper);
             f.Note(0, 0, 67, L(0, 960));   // ends with the upper note
             f.Note(0, 0, 48, L(0, 1920));  // outlasts it
             f.Note(0, 960, 74, L(0, 1920), kVoiceUpper);
         },
         [](DrawnMeasures& f) {
             std::vector<CChord*> chords = f.Chords(0);
             // Pitches 72 and 67 share the upper chord at 0, 48 is the lower chord at 0, and 74 is
             // the upper chord at 960. Pitch 48 fills the lower voice to 1920, so no rest is due
             // there.
             ASSERT_EQ(chords.size(), 3u) << "no empty chord and no rest";
             for (CChord* c : chords) {
                 EXPECT_FALSE(c->IsRest());
                 EXPECT_GT(c->GetWrittenLength(), 0);
                 for (CNoteHead* h : c->GetNoteHeads()) EXPECT_NE(h->GetEngraveNote(), nullptr) << h->GetPitch();
             }
             EXPECT_EQ(chords[0]->m_voice, kVoiceUpper);
             EXPECT_EQ(chords[0]->GetNoteHeadCount(), 2) << "the note that ends with the upper one";
             EXPECT_EQ(chords[1]->m_voice, kVoiceLower);
             EXPECT_EQ(chords[1]->GetFirstNoteHead()->GetPitch(), 48);
         }},
        {"GraceNotesBeforeTheBeatAreSmallChords",
         [](DrawnMeasures& f) {
             f.Note(0, 0, 72, L(0, 400));
             f.Note(0, 400, 76, L(0, 440));
             f.Note(0, 440, 77, L(0, 480));
             f.Note(0, 480, 76, L(0, 1920));
             // The span 400 to 480 takes in the notes at 400 and 440 but not the main note at 480.
             // A failed ASSERT here leaves only the fill function; Builds still engraves and runs
             // the check.
             ASSERT_TRUE(CTrackGraceNotes::AddGraceNoteGroup(nullptr, *f.track, L(0, 400), L(0, 480), kGraceBeforeBeat,
                                                             kGraceStemUp, 0));
         },
         [](DrawnMeasures& f) {
             std::vector<CChord*> chords = f.Chords(0);
             ASSERT_EQ(chords.size(), 4u) << "no rests around the grace notes";
             EXPECT_FALSE(chords[0]->IsSmall());
             // It sounds for only 400 ticks, because the grace notes take the last 80 of the beat,
             // yet it is written as the full 480.
             EXPECT_EQ(chords[0]->m_flags, 0) << "the note before keeps its quarter";
             for (CChord* grace : {chords[1], chords[2]}) {
                 EXPECT_TRUE(grace->IsSmall());
                 EXPECT_EQ(grace->m_flags, 2) << "two grace notes are sixteenths";
                 EXPECT_EQ(grace->m_stemDirection, kStemUp);
             }
             EXPECT_FALSE(chords[3]->IsSmall());
             EXPECT_EQ(chords[3]->GetSlice().ToTicks(), 480) << "the main note keeps its own cell";
         }},
        {"UnisonOfTwoVoicesIsOneHeadWithTwoStems",
         [](DrawnMeasures& f) {
             f.Note(0, 0, 70, L(0, 480), kVoiceUpper);
             f.Note(0, 0, 70, L(0, 480), kVoiceLower);
             f.Note(0, 480, 72, L(0, 1920), kVoiceUpper);
             f.Note(0, 480, 65, L(0, 1920), kVoiceLower);
         },
         [](DrawnMeasures& f) {
             std::vector<CChord*> chords = f.Chords(0);
             ASSERT_GE(chords.size(), 2u);
             CChord* upper = chords[0];
             CChord* lower = chords[1];
             ASSERT_EQ(upper->m_voice, kVoiceUpper);
             ASSERT_EQ(lower->m_voice, kVoiceLower);
             EXPECT_EQ(upper->m_stemDirection, kStemUp);
             EXPECT_EQ(lower->m_stemDirection, kStemDown);
             EXPECT_EQ(lower->m_shift, upper->m_shift) << "one place";
             CNoteHead* a = upper->GetFirstNoteHead();
             CNoteHead* b = lower->GetFirstNoteHead();
             EXPECT_EQ(a->m_step, b->m_step);
             EXPECT_FALSE(a->HasFlags(kOndrelLeftOutByLayout));
             // The head left out still exists and belongs to the lower chord, whose own stem
             // points down. Only the flag tells the drawing to skip it, so code that counts heads
             // still meets both.
             EXPECT_TRUE(b->HasFlags(kOndrelLeftOutByLayout)) << "equal values: the lower head is not drawn";
             EXPECT_EQ(a->GetAccidentalCode(), 4) << "the flat stands once, before the head drawn";
             // Codes above 15 show no accidental, so the flat is not repeated for the head that is
             // left out.
             EXPECT_GT(b->GetAccidentalCode(), 15);
         }},
    };
    return cases;
}

TEST_P(DrawnMeasureTable, Builds) {
    const SMeasureCase& c = Cases()[size_t(GetParam())];
    SCOPED_TRACE(c.name);
    c.fill(*this);
    Engrave();
    c.check(*this);
}

// Range() leaves out its end, so the indexes run from 0 to the size less one, and a case added to
// the table becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(Measures, DrawnMeasureTable, ::testing::Range(0, int(Cases().size())),
                         [](const ::testing::TestParamInfo<int>& info) { return Cases()[size_t(info.param)].name; });

// ---- re-engraving ----

TEST_F(DrawnMeasures, ADirtyMeasureIsRebuiltAloneWithItsTies) {
    Tied(0, 960, 69, L(1, 960));
    CEngraveNote* changed = Note(1, 960, 64, L(1, 1920));
    Note(2, 0, 67, L(2, 1920));
    Engrave();
    // These vectors hold pointers, so comparing them later asks whether the very same chords are
    // still there, not whether new ones look alike.
    const std::vector<CChord*> before0 = Chords(0), before2 = Chords(2);
    const std::vector<CChord*> before1 = Chords(1);
    // Measure 1 holds the rest of the tied note from 0 to 960 and then the note that is about to
    // change.
    ASSERT_EQ(before1.size(), 2u);

    changed->SetPitch(nullptr, 65);
    // Checked before engraving again; if the new pitch did not mark the measure, the second
    // Engrave() would have no reason to rebuild it.
    ASSERT_TRUE(CMeasureEngravingPass::NeedsEngraving(*M(1)));
    Engrave();
    EXPECT_EQ(Chords(0), before0);
    EXPECT_EQ(Chords(2), before2);
    const std::vector<CChord*> after1 = Chords(1);
    ASSERT_EQ(after1.size(), 2u);
    EXPECT_EQ(after1[1]->GetFirstNoteHead()->GetPitch(), 65);
    // The tie from the measure before reaches the new head.
    CTie* tie = before0.back()->GetFirstNoteHead()->GetTieOut();
    ASSERT_NE(tie, nullptr);
    // The tie belongs to measure 0, which was kept, while its end head belongs to measure 1, which
    // was rebuilt. The pass must therefore link the old tie to the new head, or it would still
    // point at the head from before.
    EXPECT_EQ(tie->GetEndHead(), after1[0]->GetFirstNoteHead());
    EXPECT_EQ(after1[0]->GetFirstNoteHead()->GetTieIn(), tie->GetContinuation());
    EXPECT_EQ(changed->GetDrawnTwin(), after1[1]->GetFirstNoteHead());

    // Nothing dirty: nothing rebuilt.
    Engrave();
    EXPECT_EQ(Chords(1), after1);
}

TEST_F(DrawnMeasures, APartCarriedPastTheBarlineIsTiedFromItsNote) {
    Note(0, 1440, 60, L(0, 1920));
    Engrave();
    // The written values carried a quarter of the last chord into the next measure.
    SEngravedMeasure first = *pass.FindMeasure(track, 0), second = *pass.FindMeasure(track, 1);
    SWrittenChord part;
    part.duration = 480;
    part.continuation = true;
    SWrittenHead head;
    head.pitch = 60;
    head.tiedFromEarlierMeasure = true;
    // The start of the note within measure 0. It tells the build which earlier note the carried
    // head continues, as no note of measure 1 lies behind it.
    head.earlierPosition = 1440;
    part.heads.push_back(head);
    first.written.carried.push_back(part);
    ContinueFromMeasureBefore(first.written, second.written, nullptr);
    auto dc = CreateMeasuringContext(100);
    // Measure 1 already holds the symbols from Engrave(), so it is emptied before it is built
    // again from the changed decisions.
    ClearDrawnMeasure(*Staff(1));
    BuildDrawnMeasure(*Staff(1), *M(1), second, dc.get());
    // Comes after the build, because it joins heads that must already stand in both measures. The
    // result 1 is the single carried head.
    EXPECT_EQ(TieAcrossBarline(*Staff(0), *Staff(1)), 1);
    const std::vector<CChord*> chords = Chords(1);
    // The part is 480 long and starts at 0, so the rest begins at 480.
    ASSERT_EQ(Ticks(1), (std::vector<LONG>{0, 480})) << "the part, then the rest of the measure";
    CNoteHead* continued = chords[0]->GetFirstNoteHead();
    ASSERT_NE(continued, nullptr);
    EXPECT_EQ(continued->GetPitch(), 60) << "it shows the note it continues";
    ASSERT_NE(continued->GetTieIn(), nullptr);
    EXPECT_EQ(Chords(0).back()->GetFirstNoteHead()->GetTieOut()->GetContinuation(), continued->GetTieIn());
}

TEST_F(DrawnMeasures, ANewNoteJoinsTheSelectionAsItsHeadOrChord) {
    SNewNote head;
    head.start = L(0, 480), head.length = 480, head.pitch = 67;
    head.score = score.get();
    head.select = true;
    ASSERT_TRUE(CTrackNoteEditing::AddNote(*track, head));
    // Copies length, score and the wish to be selected. The refused notes below are copies too, so
    // the count of 2 at the end also shows that neither of them got into the selection.
    SNewNote chord = head;
    chord.start = L(1, 0), chord.pitch = 60, chord.selectChord = true;
    ASSERT_TRUE(CTrackNoteEditing::AddNote(*track, chord));
    SNewNote refused = head;
    refused.start = L(2, 1600), refused.tuplet.memberCount = 3;
    EXPECT_FALSE(CTrackNoteEditing::AddNote(*track, refused));
    SNewNote unscored = head;
    unscored.start = L(3, 0), unscored.score = nullptr;
    EXPECT_FALSE(CTrackNoteEditing::AddNote(*track, unscored)) << "selecting needs a score";
    // A measure without a slice counts as having no notes, so the check does not depend on whether
    // the refused call left an empty slice.
    EXPECT_EQ(M(3)->GetFirstSlice() ? M(3)->GetFirstSlice()->GetNotes().size() : 0u, 0u) << "and adds nothing";

    // The handles find what the engraving draws.
    Engrave();
    CSelectedOndrelList* selection = score->GetSelection();
    EXPECT_EQ(selection->GetSelectedCount(), 2);
    POSITION pos = nullptr;
    auto* selectedHead = dynamic_cast<CNoteHead*>(selection->GetFirstSelectedOfClass(pos, RUNTIME_CLASS(CNoteHead)));
    ASSERT_NE(selectedHead, nullptr);
    EXPECT_EQ(selectedHead->GetPitch(), 67);
    EXPECT_EQ(selectedHead->GetChord()->GetChordLocation(), L(0, 480));
    // Set back to null so that the second search starts from the beginning and not from where the
    // first one stopped.
    pos = nullptr;
    auto* selectedChord = dynamic_cast<CChord*>(selection->GetFirstSelectedOfClass(pos, RUNTIME_CLASS(CChord)));
    ASSERT_NE(selectedChord, nullptr);
    EXPECT_EQ(selectedChord->GetChordLocation(), L(1, 0));
    EXPECT_EQ(selectedChord->GetFirstNoteHead()->GetPitch(), 60);
}

TEST_F(DrawnMeasures, ConvertingGraceNotesKeepsTheirHeadsSelected) {
    Note(0, 0, 60, L(0, 400));
    Note(0, 400, 62, L(0, 480));
    Note(0, 480, 64, L(0, 960));
    ASSERT_TRUE(CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, L(0, 400), L(0, 480), kGraceBeforeBeat,
                                                    kGraceStemAuto, 1));
    // The group is found at the slice of the main note at 480, not at 400 where its own note
    // starts.
    auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(S(0, 480)->FindGraceNoteGroup());
    ASSERT_TRUE(group);
    Engrave();
    const std::vector<CChord*> chords = Chords(0);
    ASSERT_EQ(Ticks(0), (std::vector<LONG>{0, 400, 480, 960}));
    CSelectedOndrelList* selection = score->GetSelection();
    // Index 1 is the grace note at 400 and index 0 the note before it. Selecting both shows that
    // the conversion treats them differently.
    score->SelectObject(chords[1]->GetFirstNoteHead(), 0);
    score->SelectObject(chords[0]->GetFirstNoteHead(), 0);
    // Only the grace note moves with the selection; the note before stays out.
    Begin("Convert Grace Note Type");
    group->SetKind(undo(), kGraceOnBeat, selection);
    End();
    EXPECT_EQ(selection->GetCount(), 1);
    Engrave();
    POSITION pos = nullptr;
    auto* head = dynamic_cast<CNoteHead*>(selection->GetFirstSelected(pos));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetPitch(), 62);
    // On the beat, the grace note starts at the main note's tick, so its location changes from 400
    // to 480 and the selection must follow it there.
    EXPECT_EQ(head->GetChord()->GetChordLocation(), L(0, 480)) << "where the grace note went";
}

TEST_F(DrawnMeasures, ALaidOutMeasureIsRebuiltAndLaidOutAgain) {
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < 4; ++i) Note(m, i * 480, 60 + (m + i) % 12, L(m, i * 480 + 480));
    Tied(3, 1440, 67, L(4, 480));
    auto layOut = [&] {
        // LayOutPages() returns a message only when it fails. ADD_FAILURE records it and lets the
        // test go on.
        if (auto failure = LayOutPages(song, *score, pass)) ADD_FAILURE() << *failure;
    };
    layOut();
    const std::vector<CChord*> kept = Chords(3);
    // The measure the tie ends in changes; the tie's start stays.
    for (CTrackMeasureNote* n : M(4)->GetFirstSlice()->GetNext()->GetNotes())
        static_cast<CEngraveNote*>(n)->SetPitch(nullptr, 72);
    layOut();
    ASSERT_EQ(Chords(3), kept);
    CTie* tie = kept.back()->GetFirstNoteHead()->GetTieOut();
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->GetEndMeasure(), Staff(4));
    EXPECT_EQ(Chords(4)[1]->GetFirstNoteHead()->GetPitch(), 72);
    EXPECT_FALSE(RenderPage(*score, 0, 100).isNull());
}

TEST_F(DrawnMeasures, ATieIntoAMeasureThatOpensWithAKeyIsOneArc) {
    Tied(0, 960, 69, L(1, 960));
    Tied(2, 960, 72, L(3, 960));
    for (int m = 1; m < 8; ++m) M(m)->SetKeySignature(nullptr, 2, kKeySharps, true);
    M(3)->SetClef(nullptr, kClefBass);
    if (auto failure = LayOutPages(song, *score, pass)) FAIL() << *failure;
    // Measure 1 brings in the key and measure 3 the bass clef, so m = 0 tests a tie into a key and
    // m = 2 a tie into a clef.
    for (int m : {0, 2}) {
        SCOPED_TRACE(m);
        // Needed for the check on pieces: a tie over a system break is split for that reason alone
        // and would say nothing about the clef.
        ASSERT_EQ(Staff(m)->GetStaff(), Staff(m + 1)->GetStaff()) << "one system";
        const std::vector<CCell*> cells = Staff(m + 1)->GetCellsOfKind(kStaffRowKind);
        const bool signs = std::any_of(cells.begin(), cells.end(), [](CCell* c) {
            return c->IsKindOf(RUNTIME_CLASS(CKeySig)) || c->IsKindOf(RUNTIME_CLASS(CClef));
        });
        ASSERT_TRUE(signs) << "the next measure opens with a key or clef";
        CTie* tie = Chords(m).back()->GetFirstNoteHead()->GetTieOut();
        ASSERT_NE(tie, nullptr);
        // A clef that moves the end head breaks the arc in two.
        EXPECT_EQ(tie->IsDrawnInPieces(), m == 2);
        // For looking at by eye only; nothing is compared. Both rounds write to the same name, so
        // the image of the second remains.
        if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_ties_signs.png");
    }
}

TEST_F(DrawnMeasures, AnArcChosenOnATieIsDrawnAfterReengravingAndUndone) {
    // One tie within a measure, one over the barline.
    Tied(0, 0, 67, L(0, 1200));
    Tied(1, 960, 72, L(2, 960));
    Engrave();
    struct SCase {
        int measure;
        size_t chord;
    };
    // A length of 1200 is no single note value, so the first note is written as tied chords within
    // measure 0 and its tie leaves chord 0. In measure 1 a rest comes first, so the tie leaves
    // chord 1.
    for (const SCase& c : {SCase{0, 0}, SCase{1, 1}}) {
        SCOPED_TRACE(c.measure);
        // Looks the tie up afresh each time, since engraving the measure again may replace the
        // chords and their ties.
        auto tie = [&] { return Chords(c.measure).at(c.chord)->GetFirstNoteHead()->GetTieOut(); };
        ASSERT_NE(tie(), nullptr);
        const bool wasUp = tie()->GetHeight() < 0;
        bool up = false;
        // False means that no side is stored and the pass chose this one. The test later uses the
        // same answer to tell a cleared choice from one that happens to agree with the pass.
        EXPECT_FALSE(tie()->GetStoredDirection(up));

        Begin("Set Tie Arc");
        // Takes the opposite of the side found, so the test holds whichever side the pass picks.
        tie()->SetArcDirection(!wasUp);
        End();
        Engrave();
        ASSERT_NE(tie(), nullptr);
        EXPECT_EQ(tie()->GetHeight() < 0, !wasUp) << "the drawn arc flips";
        // Only the tie over the barline has a second piece; it must turn with the first or the arc
        // would bend two ways.
        if (CTie* piece = tie()->GetContinuation()) {
            EXPECT_EQ(piece->GetHeight() < 0, !wasUp);
        }
        ASSERT_TRUE(tie()->GetStoredDirection(up));
        EXPECT_EQ(up, !wasUp);

        ASSERT_TRUE(undo()->Undo());
        Engrave();
        ASSERT_NE(tie(), nullptr);
        EXPECT_EQ(tie()->GetHeight() < 0, wasUp) << "undo gives the pass's own side back";
        EXPECT_FALSE(tie()->GetStoredDirection(up));

        // Setting the side the pass chose anyway keeps it; clearing goes back to it.
        tie()->SetArcDirection(wasUp);
        Engrave();
        EXPECT_EQ(tie()->GetHeight() < 0, wasUp);
        tie()->ClearArcDirection();
        Engrave();
        EXPECT_EQ(tie()->GetHeight() < 0, wasUp);
        EXPECT_FALSE(tie()->GetStoredDirection(up));
    }
}

// The user's arc takes part in choosing the other ties' sides: a tie put
// below sends the ties after it in the chord below too.
TEST_F(DrawnMeasures, AnArcChosenOnATieOfAChordMovesTheTiesBelowIt) {
    for (int pitch : {79, 72, 62}) Tied(0, 0, pitch, L(0, 1200));
    Engrave();
    auto sides = [&] {
        std::vector<bool> up;
        // Runs from the top head down, so the results stand for pitches 79, 72 and 62 in that
        // order.
        for (CNoteHead* h : Chords(0).at(0)->GetNoteHeads()) {
            CTie* tie = h->GetTieOut();
            // EXPECT and not ASSERT, because this lambda returns a value and ASSERT needs a void
            // function. The null check after it keeps the loop going without the missing tie.
            EXPECT_NE(tie, nullptr);
            if (tie) up.push_back(tie->GetHeight() < 0);
        }
        return up;
    };
    ASSERT_EQ(sides(), (std::vector<bool>{true, true, false}));
    Chords(0).at(0)->GetFirstNoteHead()->GetTieOut()->SetArcDirection(false);
    Engrave();
    // Only the top tie was set, yet the middle one turns down as well; the bottom one was down
    // before.
    EXPECT_EQ(sides(), (std::vector<bool>{false, false, false}));
    Chords(0).at(0)->GetFirstNoteHead()->GetTieOut()->ClearArcDirection();
    Engrave();
    EXPECT_EQ(sides(), (std::vector<bool>{true, true, false}));
}

TEST_F(DrawnMeasures, ANoteDeletedBeforeItsHeadLeavesTheHeadUnbound) {
    CEngraveNote* note = Note(0, 0, 67, L(0, 1920));
    Engrave();
    CNoteHead* head = Chords(0).front()->GetFirstNoteHead();
    ASSERT_EQ(head->GetEngraveNote(), note);
    note->DeleteNote(nullptr);
    // Nothing has been engraved since the note was deleted, so this is still the old head.
    // Deleting the note must clear the head's link, or the head would point at a note that is
    // gone.
    EXPECT_EQ(head->GetEngraveNote(), nullptr);
    EXPECT_EQ(head->GetPitch(), 0);
}

// ---- a page ----

TEST_F(DrawnMeasures, APageOfASmallSong) {
    // Eighths beamed by beat.
    for (int i = 0; i < 8; ++i)
        Note(0, i * 240, std::vector<int>{72, 74, 76, 77, 79, 81, 83, 84}[size_t(i)], L(0, i * 240 + 240));
    // A second, a chord with a second, sixteenths, a sharp.
    Note(1, 0, 72, L(1, 480));
    Note(1, 0, 74, L(1, 480));
    for (int p : {64, 65, 69}) Note(1, 480, p, L(1, 960));
    // Four sixteenths of 120 ticks fill the beat from 960 to 1440, and the note after them starts
    // right at its end.
    for (int i = 0; i < 4; ++i)
        Note(1, 960 + i * 120, std::vector<int>{67, 69, 71, 72}[size_t(i)], L(1, 1080 + i * 120));
    Note(1, 1440, 66, L(1, 1920));
    // A triplet, a quarter, a half tied over the barline.
    MakeTupletZone(M(2), 0, 480, 3);
    // The pitches are 76, 77 and 79, as the last step is widened to 3.
    for (int i = 0; i < 3; ++i) Note(2, i * 160, 76 + (i == 2 ? 3 : i), L(2, i * 160 + 160));
    Note(2, 480, 79, L(2, 960));
    Tied(2, 960, 81, L(3, 480));
    // A dotted quarter on beat 2, an eighth, a chord with accidentals.
    Note(3, 480, 73, L(3, 1200));
    // The tied note ends at 480, then come 720 ticks for the dotted quarter and 240 for this
    // eighth, which leaves the chord the last beat from 1440.
    Note(3, 1200, 75, L(3, 1440));
    Note(3, 1440, 70, L(3, 1920));
    Note(3, 1440, 66, L(3, 1920));
    // Two voices.
    Note(4, 0, 76, L(4, 960), kVoiceUpper);
    Note(4, 960, 74, L(4, 1920), kVoiceUpper);
    for (int i = 0; i < 4; ++i) Note(4, i * 480, 60 + 2 * i, L(4, i * 480 + 480), kVoiceLower);
    // Voices a second apart, then side by side in unison.
    Note(5, 0, 74, L(5, 960), kVoiceUpper);
    Note(5, 0, 72, L(5, 960), kVoiceLower);
    Note(5, 960, 71, L(5, 1920), kVoiceUpper);
    // The same pitch as the upper voice but half its length, unlike the table's unison of equal
    // values, where one head serves both voices.
    Note(5, 960, 71, L(5, 1440), kVoiceLower);
    Note(5, 1440, 67, L(5, 1920), kVoiceLower);
    // Measure 7 stays empty.

    if (auto failure = LayOutPages(song, *score, pass)) FAIL() << *failure;
    // Stops here when there is no page, since page 0 is rendered next.
    ASSERT_GE(score->GetPageCount(), 1);
    const QImage page = RenderPage(*score, 0, 100);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_small_song.png");
    // Compares only the top 260 rows at the full width of the page, so changes further down do not
    // fail the test. The stored image belongs to this resolution and these notes; altering either
    // means making it anew.
    CheckAgainstGolden(page.copy(0, 0, page.width(), 260), "small_song");
}

}  // namespace
}  // namespace KE::test
