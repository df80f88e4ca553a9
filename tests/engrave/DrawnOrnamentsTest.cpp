// The ornaments of the engraved layer as the score shows them: the written
// note with its sign in place of the played figure, grace notes small
// before their note, tremolo strokes, the MusicXML of the signs, and a page
// of them drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include <QGuiApplication>
#include <QImage>

#include "GoldenImage.h"
#include "OrnamentHeadProbe.h"
#include "PagedScore.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/engrave/BeamAndTie.h"
#include "scrivel/engrave/BeamStemEnds.h"
#include "scrivel/engrave/EngraveArpeggio.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveMordent.h"
#include "scrivel/engrave/EngraveTremelo.h"
#include "scrivel/engrave/EngraveTrill.h"
#include "scrivel/engrave/EngraveTurn.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/engrave/NoteHeads.h"
#include "scrivel/engrave/PitchSpelling.h"
#include "scrivel/engrave/PopulateMeasure.h"
#include "scrivel/engrave/RestPositions.h"
#include "scrivel/engrave/ShownOrnaments.h"
#include "scrivel/engrave/Stems.h"
#include "scrivel/engrave/TieDirections.h"
#include "scrivel/engrave/TrackOrnaments.h"
#include "scrivel/engravedraw/BuildDrawnMeasure.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/DrawnOrnaments.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/Arpeggio.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Mordent.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Trill.h"
#include "scrivel/symbols/Turn.h"

namespace KE::test {
namespace drawn_ornaments_test {

// The measure pass with the ornaments' two steps in it: the pass's own run
// first (systems and drawn measures), then every measure written and built
// again with the figures shown as their ornaments.
class COrnamentedPass : public CEngravingPass {
public:
    // The track is borrowed, not owned. It must outlive the pass, which is why the fixture makes
    // the pass only after its base SetUp.
    explicit COrnamentedPass(CTrack* track) : m_track(track) {}

    // Works in three stages: the plain pass over the whole song, then each measure written,
    // cleared and rebuilt in order, then the ties over the barlines. The second stage needs the
    // staff measures that the first one leaves in the score, because it looks them up and does not
    // create them.
    void EngraveMeasures(CSong& song, CScore& score, CLayoutDC& dc) override {
        const LONG head = FindScrivelDC(&dc)->Metrics().noteheadWidthLogical;
        SEngravingPassOptions options;
        options.noteHeadWidth = int(head);
        CDrawnEngravingPass pass(options);
        pass.EngraveMeasures(song, score, dc);
        // One meter state serves the whole song. Write hands its address to the populate step of
        // each measure in turn, so the measures have to be visited from left to right.
        CMeterDef meter;
        meter.m_den = 0;
        const int count = song.GetConductor()->GetMeasureCount();
        // The written measures live until the end of this run, because each one is passed as the
        // previous measure when the next is written. An entry stays null where a measure is
        // skipped.
        std::vector<std::unique_ptr<SEngravedMeasure>> written;
        written.resize(size_t(count));
        for (int j = 0; j < count; ++j) {
            CTrackMeasure* tm = m_track->GetMeasure(j, nullptr, CreateMissing::No);
            CMeasure* measure = FindStaffMeasure(score, m_track, j);
            // CreateMissing::No keeps this lookup from adding measures to the song. When the track
            // measure or its staff measure is missing, the slot stays null and the measure after
            // it is written without a previous one, just as measure 0 is.
            if (!tm || !measure) continue;
            written[size_t(j)] = std::make_unique<SEngravedMeasure>();
            Write(*tm, meter, *written[size_t(j)], j > 0 ? written[size_t(j - 1)].get() : nullptr, int(head));
            // The plain pass has already built this measure from the played figures. They have to
            // go before building again, or the 32nds of a trill would stand beside the written
            // note.
            ClearDrawnMeasure(*measure);
            BuildDrawnMeasure(*measure, *tm, *written[size_t(j)], &dc);
            // Comes after BuildDrawnMeasure because the signs belong to chords, and those chords
            // have to exist first.
            BuildDrawnOrnaments(*measure, *tm, *written[size_t(j)], &dc);
        }
        // Runs once every measure is rebuilt, as a tie needs the final chords on both sides of its
        // barline. With j = 1 it joins measures 0 and 1, and a pair lacking either staff measure
        // is passed over.
        for (int j = 1; j < count; ++j)
            if (CMeasure* before = FindStaffMeasure(score, m_track, j - 1))
                if (CMeasure* after = FindStaffMeasure(score, m_track, j)) TieAcrossBarline(*before, *after);
    }

private:
    // The pass's steps for one measure, the ornaments' step after populating.
    void Write(CTrackMeasure& measure, CMeterDef& meter, SEngravedMeasure& out, const SEngravedMeasure* previous,
               int head) {
        // The filter, like the meter, is handed over by address, so it has to stay alive until
        // PopulateWrittenMeasure returns.
        const CEngravingFilter filter;
        SPopulateContext populate;
        populate.filter = &filter;
        populate.meterState = &meter;
        populate.previous = previous;
        PopulateWrittenMeasure(*m_track, measure, populate, out);
        // Replaces the played figures while the measure is still only written values. Everything
        // below, from beams to ties, then works on the notes as shown: a trill of sixteen 32nds is
        // already one half note when BeamAndTie sees it.
        ShowOrnamentsInWrittenMeasure(*m_track, measure, out);
        SWrittenMeasure& w = out.written;
        BeamAndTie(w, SBeamAndTieContext{});
        SSpellingContext spelling;
        // The key is read from the populated measure, so spelling cannot be moved above the
        // populate step.
        spelling.key = out.key;
        SpellStaffMeasure(w, spelling);
        // The order from here on matters: the directions are settled first, the stem ends are
        // worked out from them, and the beam fit then works on those ends.
        SetBeamDirections(w);
        SetStemDirections(w);
        SetSmallChordStemDirections(w);
        SetNoteHeadKinds(w, SNoteHeadContext{});
        SetSecondsSides(w);
        SetAccidentalColumns(w);
        SetRestPositions(w);
        SStemContext stems;
        // Gives one head width as the separation for any pair of chords, whatever the arguments.
        // The width is captured by value, and the same context serves the stem ends and the voice
        // offsets below.
        stems.separation = [head](const SWrittenMeasure&, int, int) { return head; };
        SetStemEnds(w, stems);
        SetVoiceOffsets(w, stems);
        ComputeBeamStemEnds(w, SBeamFitContext{});
        // Dots and ties come last, when the heads, stems and voice offsets they have to fit around
        // are settled.
        PlaceDotsVertically(w);
        SetTieDirections(w);
    }

    // Borrowed from the fixture and not deleted here.
    CTrack* m_track;
};

// Each test enters the played notes, lays an engrave ornament over their range, calls LayOut and
// then reads the drawn chords back by measure and tick. Times are in ticks, 1920 to a measure
// here, so a quarter is 480 and a 32nd is 60.
class DrawnOrnaments : public PagedScoreFixture {
public:
    std::unique_ptr<COrnamentedPass> pass;

    void SetUp() override {
        // The base SetUp has to run first, since the pass takes the fixture's track as it stands
        // at this moment.
        PagedScoreFixture::SetUp();
        pass = std::make_unique<COrnamentedPass>(track);
    }

    // Engraved and laid out into pages.
    void LayOut() {
        // FAIL leaves LayOut at once, so the measuring context is made only after a layout that
        // succeeded.
        if (auto failure = LayOutPages(song, *score, *pass)) FAIL() << *failure;
        m_dc = CreateMeasuringContext(100);
    }
    // Null before the first LayOut. A later LayOut replaces the context, so a pointer kept from
    // before it must not be used again.
    COndrelDC* DC() { return m_dc.get(); }

    CMeasure* Staff(int measure) { return FindStaffMeasure(*score, track, measure); }
    // Collects the chords of all cells in the staff row, rests included, and sorts them by time.
    // The pointers are borrowed from the score and go stale when the next LayOut rebuilds the
    // measures.
    std::vector<CChord*> Chords(int measure) {
        std::vector<CChord*> out;
        for (CCell* cell : Staff(measure)->GetCellsOfKind(kStaffRowKind))
            if (auto* c = dynamic_cast<CChordCell*>(cell))
                for (CChord* chord : c->GetChords()) out.push_back(chord);
        // The sort is stable, so chords at the same time keep the order in which their cells gave
        // them.
        std::stable_sort(out.begin(), out.end(), [](CChord* a, CChord* b) { return a->GetSlice() < b->GetSlice(); });
        return out;
    }
    // Rests are listed too, so comparing with a full list also shows that no unexpected rest was
    // written. A chord standing before the beat gives a negative tick.
    std::vector<LONG> Ticks(int measure) {
        std::vector<LONG> out;
        for (CChord* c : Chords(measure)) out.push_back(c->GetSlice().ToTicks());
        return out;
    }
    // Returns the first chord that is not a rest at exactly this tick, or null when there is none.
    // Callers that do not check for null rely on an earlier check of the ticks.
    CChord* ChordAt(int measure, LONG tick) {
        for (CChord* c : Chords(measure))
            if (c->GetSlice().ToTicks() == tick && !c->IsRest()) return c;
        return nullptr;
    }

    // ---- figures as a transcription leaves them ----

    // A trill on `pitch` from `at` for `length` ticks, played in 32nds with
    // the note above.
    CEngraveTrill* Trill(int measure, LONG at, LONG length, int pitch, bool wave) {
        // Even steps play the pitch and odd steps the pitch two semitones higher. With pitch 72
        // and length 960 this gives sixteen notes, 72, 74, 72, 74 and so on, the last from 900 to
        // 960.
        for (LONG t = 0; t < length; t += 60)
            Note(measure, at + t, pitch + ((t / 60) % 2) * 2, L(measure, at + t + 60));
        // The trill is given its start symbol and its range and is not entered anywhere else by
        // hand. The pointer returned is for further settings and checks, not for the caller to
        // delete.
        auto* trill = new CEngraveTrill(nullptr, S(measure, at), L(measure, at), L(measure, at + length));
        trill->SetWavyLine(nullptr, wave);
        return trill;
    }
    // The whole figure of (offset, pitch) pairs up to the end.
    template <class T>
    T* Figure(int measure, LONG at, LONG end, std::vector<std::pair<LONG, int>> notes, int type) {
        // Each note lasts until the next one begins and the last until the end, so the pairs must
        // be in rising order. Offsets count from the start of the figure, but the end is a tick of
        // the measure. For example {0, 76}, {60, 75}, {120, 76} from 0 to 480 gives notes at 0 to
        // 60, 60 to 120 and 120 to 480.
        for (size_t i = 0; i < notes.size(); ++i) {
            const LONG to = i + 1 < notes.size() ? at + notes[i + 1].first : end;
            Note(measure, at + notes[i].first, notes[i].second, L(measure, to));
        }
        // T can be any ornament class with this constructor and a SetOrnamentType. The trill has
        // its own helper because it is set up through its wavy line instead.
        auto* ornament = new T(nullptr, S(measure, at), L(measure, at), L(measure, end));
        ornament->SetOrnamentType(nullptr, type);
        return ornament;
    }

private:
    // Made anew by each LayOut and lent out through DC().
    std::unique_ptr<CLayoutDC> m_dc;
};

// Sixteen 32nds over the first half of the measure have to become one half note. The test then
// follows its sign through placing, bounds, hit testing, redrawing and the handle.
TEST_F(DrawnOrnaments, ATrillShowsItsWrittenNoteWithSignAndWave) {
    Note(0, 960, 76, L(0, 1920));
    Trill(0, 0, 960, 72, true);
    LayOut();
    // The figure's 32nds are gone; the half note carries the sign.
    EXPECT_EQ(Ticks(0), (std::vector<LONG>{0, 960}));
    CChord* chord = ChordAt(0, 0);
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->GetNoteHeadCount(), 1);
    EXPECT_EQ(HeadPitch(*chord, 0), 72);
    EXPECT_EQ(chord->m_headKind, kHeadHalf);
    EXPECT_EQ(chord->GetBeamNode(), nullptr);
    auto* trill = dynamic_cast<CTrill*>(chord->GetOrnament());
    ASSERT_NE(trill, nullptr);
    EXPECT_TRUE(trill->GetWavyLine());
    EXPECT_EQ(trill->GetTypeName(), "Trill (tr~~~)");
    EXPECT_EQ(chord->m_performanceKind, kOrnamentTrillWavy);
    // Above the staff, clear of the note; the wave runs on to the next note.
    const CPoint at = trill->GetSymbolPosition(DC());
    // Positions count from the top staff line with y growing downwards, so a negative value is
    // above the staff. With 64 units to a staff space, -32 is half a space up.
    EXPECT_LE(at.y, -32);
    CRect sign, withWave;
    trill->GetBounds(sign, DC(), 0, false);
    trill->GetBounds(withWave, DC(), 0, true);
    EXPECT_LT(sign.bottom, 0) << "the sign stands above the top line";
    // The wave's bounds are relative to the chord, so the next note's place is turned into a
    // distance from the chord before the two are compared.
    const LONG next = ChordAt(0, 960)->GetAbsoluteOrigin().x - chord->GetAbsoluteOrigin().x;
    EXPECT_GT(withWave.right, sign.right + 64);
    EXPECT_LE(withWave.right, next);
    // Together with the check before it, this puts the wave's end in the last staff space before
    // the next note: if that note is 600 units away, the end lies between 536 and 600.
    EXPECT_GE(withWave.right, next - 64);
    // A hit on the wave finds the trill.
    LONG part = 0;
    // HitTest takes absolute coordinates while GetBounds gives them relative to the chord, hence
    // the origin added to both. The point lies 20 units inside the wave's right end and half-way
    // up it.
    const CPoint origin = chord->GetAbsoluteOrigin();
    EXPECT_TRUE(trill->HitTest(origin.x + withWave.right - 20, origin.y + (withWave.top + withWave.bottom) / 2, 0, 0,
                               DC(), part, origin));
    // Redrawing the trill redraws its wave.
    CRect redraw;
    trill->GetRedrawBounds(redraw, DC());
    // Unlike GetBounds, the redraw bounds are absolute, so the chord's origin is added on the
    // other side.
    EXPECT_EQ(redraw.right, origin.x + withWave.right);
    // The handle finds it again after the next pass.
    COrnamentPtr* handle = static_cast<COrnamentPtr*>(trill->CreatePtr());
    CTrillPtr sameKey(score.get(), track, L(0, 0), handle->m_voice);
    EXPECT_TRUE(handle->IsEqual(sameKey));
    EXPECT_EQ(handle->Resolve(false), trill);
    // The same score, track, place and voice, but for a mordent. It must resolve to nothing, which
    // shows that a handle also checks the kind of ornament it finds.
    CMordentPtr otherKind(score.get(), track, L(0, 0), handle->m_voice);
    EXPECT_EQ(otherKind.Resolve(false), nullptr);
    delete handle;
}

// Both trills use the same two-semitone step, so the difference comes from the key alone: 76 goes
// up to 78, F sharp, which C major lacks, while 72 goes up to 74, D, which it has.
TEST_F(DrawnOrnaments, ATrillWorksOutTheAccidentalOfItsUpperNote) {
    // E trilled with F sharp in C major shows a sharp over the sign; C with D none.
    CEngraveTrill* sharp = Trill(0, 0, 960, 76, false);
    CEngraveTrill* plain = Trill(0, 960, 960, 72, false);
    LayOut();
    // Neither accidental was set by hand. A zero here shows that the layout worked it out and left
    // nothing pending.
    EXPECT_EQ(sharp->NeedsAccidentalRefresh(), 0);
    auto* withSharp = dynamic_cast<CTrill*>(ChordAt(0, 0)->GetOrnament());
    auto* withNone = dynamic_cast<CTrill*>(ChordAt(0, 960)->GetOrnament());
    ASSERT_TRUE(withSharp && withNone);
    bool aboveOnly = false, belowOnly = false;
    int above = 0, below = 0;
    ASSERT_TRUE(withSharp->GetAccidentals(aboveOnly, belowOnly, above, below));
    EXPECT_TRUE(aboveOnly);
    EXPECT_EQ(above, kAccidentalSharp);
    ASSERT_TRUE(withNone->GetAccidentals(aboveOnly, belowOnly, above, below));
    // GetAccidentals returns true for the plain trill as well, so the result alone does not tell
    // whether a sign is shown. The value 16 does, and the mordent test below passes the same value
    // for its unused upper accidental.
    EXPECT_EQ(above, 16);
    EXPECT_EQ(plain->NeedsAccidentalRefresh(), 0);
    // The sharp stands over the sign and counts in its extent.
    CRect withAccidental, bare;
    // The tops are compared as distances from each sign's own position, so it does not matter if
    // the two signs stand at different heights.
    withSharp->GetBounds(withAccidental, DC(), 0, false);
    withNone->GetBounds(bare, DC(), 0, false);
    EXPECT_LT(withAccidental.top - withSharp->GetSymbolPosition(DC()).y,
              bare.top - withNone->GetSymbolPosition(DC()).y);
    EXPECT_EQ(withSharp->GetTypeName(), "Trill");
}

TEST_F(DrawnOrnaments, SignsOfMordentTurnArpeggioAndTremolo) {
    // Measure 0: a mordent (lower neighbour, flat) and a turn starting above.
    auto* mordent = Figure<CEngraveMordent>(0, 0, 480, {{0, 76}, {60, 75}, {120, 76}}, kOrnamentMordentDown);
    // The flat is given by hand for the lower neighbour, and the 16 leaves the upper side without
    // an accidental.
    mordent->SetAccidentals(nullptr, 16, kAccidentalFlat, false);
    // Marks the accidentals as settled, so that the layout has no pending refresh that could
    // replace the flat.
    mordent->ClearAccidentalRefresh();
    // The notes fall at 480, 540, 600 and 660, the last held to 960. The figure opens on 74, above
    // the main note, so showing its first played note would be wrong.
    Figure<CEngraveTurn>(0, 480, 960, {{0, 74}, {60, 72}, {120, 71}, {180, 72}}, kOrnamentTurnAtNote);
    Note(0, 960, 72, L(0, 1920));
    // Measure 1: a spread chord, then a quarter tremolo in sixteenths.
    for (auto [t, p] : std::vector<std::pair<LONG, int>>{{0, 60}, {30, 64}, {60, 68}}) Note(1, t, p, L(1, 960));
    (new CEngraveArpeggio(nullptr, S(1, 0), L(1, 0), L(1, 960)))->SetOrnamentType(nullptr, kOrnamentArpeggioDown);
    // Four notes of 120 ticks fill one quarter, which should become a single filled head with two
    // strokes.
    Figure<CEngraveTremelo>(1, 960, 1440, {{0, 79}, {120, 79}, {240, 79}, {360, 79}}, kOrnamentTremoloSingle);
    Note(1, 1440, 77, L(1, 1920));
    LayOut();

    EXPECT_EQ(Ticks(0), (std::vector<LONG>{0, 480, 960}));
    auto* m = dynamic_cast<CMordent*>(ChordAt(0, 0)->GetOrnament());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetKind(), kOrnamentMordentDown);
    EXPECT_EQ(m->GetPlacementGlyph(), 182);
    EXPECT_EQ(ChordAt(0, 0)->m_headKind, kHeadFilled);
    EXPECT_EQ(ChordAt(0, 0)->m_flags, 0) << "a plain quarter";
    // The turn shows its main note C, played second, at its start.
    CChord* turned = ChordAt(0, 480);
    ASSERT_EQ(turned->GetNoteHeadCount(), 1);
    EXPECT_EQ(HeadPitch(*turned, 0), 72);
    ASSERT_NE(dynamic_cast<CTurn*>(turned->GetOrnament()), nullptr);

    EXPECT_EQ(Ticks(1), (std::vector<LONG>{0, 960, 1440}));
    CChord* spread = ChordAt(1, 0);
    ASSERT_EQ(spread->GetNoteHeadCount(), 3) << "the spread notes stand as one chord";
    EXPECT_EQ(spread->m_headKind, kHeadHalf);
    auto* arpeggio = dynamic_cast<CArpeggio*>(spread->GetOrnament());
    ASSERT_NE(arpeggio, nullptr);
    CRect line = arpeggio->GetLineRect(DC());
    // Heads count from the top down, so index 2 is the lowest of the three. The line has to stand
    // left of the heads.
    EXPECT_LT(line.right, HeadBounds(*spread, 2, DC()).left);
    // The accidental of the top note pushes the line further left.
    ASSERT_GE(HeadAccidental(*spread, 0), 1);
    // The range check makes sure that the top note, 68, really shows an accidental before its x
    // position is used as a limit.
    ASSERT_LE(HeadAccidental(*spread, 0), 5);
    EXPECT_LT(line.right, HeadAccidentalX(*spread, 0));
    CChord* tremolo = ChordAt(1, 960);
    ASSERT_NE(tremolo, nullptr);
    EXPECT_EQ(tremolo->GetNoteHeadCount(), 1);
    EXPECT_EQ(tremolo->m_performanceKind, kOrnamentTremoloSingle);
    EXPECT_EQ(tremolo->m_tremoloStrokes, 2) << "sixteenths: two strokes";
    EXPECT_EQ(tremolo->m_headKind, kHeadFilled);

    // MusicXML of the signs.
    tinyxml2::XMLDocument doc;
    CMusicXmlExportContext context(doc);
    context.SetDC(DC());
    context.SetPass(6);
    std::vector<tinyxml2::XMLElement*> notes;
    for (CChord* c : {ChordAt(0, 0), ChordAt(0, 480), spread})
        for (COndrel* h : HeadsOf(*c)) {
            notes.push_back(doc.NewElement("note"));
            doc.InsertEndChild(notes.back());
            context.RegisterNode(h, notes.back());
        }
    for (CChord* c : {ChordAt(0, 0), ChordAt(0, 480), spread}) c->ExportMusicXml(context);
    // The second export of the same chord is deliberate: the count below must still be three and
    // not six.
    spread->ExportMusicXml(context);
    // The compact mode prints no line breaks or indents, which the searches for joined elements
    // below depend on.
    tinyxml2::XMLPrinter printer(nullptr, true);
    doc.Print(&printer);
    const std::string xml = printer.CStr();
    EXPECT_NE(
        xml.find("<ornaments><mordent placement=\"above\"/><accidental-mark relative-y=\"-12\">flat</accidental-mark>"
                 "</ornaments>"),
        std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<turn placement=\"above\"/>"), std::string::npos) << xml;
    size_t arpeggiates = 0;
    // The first search also asks for the direction, while the later ones match any arpeggiate
    // element, so a surplus one would be counted whatever its attributes.
    for (size_t p = xml.find("<arpeggiate direction=\"down\"/>"); p != std::string::npos;
         p = xml.find("<arpeggiate", p + 1))
        ++arpeggiates;
    EXPECT_EQ(arpeggiates, 3u) << "once on each note, however often written";
}

TEST_F(DrawnOrnaments, AGraceNoteIsSmallWithASlashBeforeItsNote) {
    // The note before is played for only 930 ticks because the grace note takes the last 30 before
    // the beat. On the page it must still be a half note of 960.
    Note(0, 0, 76, L(0, 930));
    Note(0, 930, 74, L(0, 960));
    Note(0, 960, 72, L(0, 1920));
    // The group hangs on the main note at 960, while its range, 930 to 960, covers the grace note
    // alone.
    new CEngraveGraceNoteGroup(nullptr, S(0, 960), L(0, 930), L(0, 960), kGraceBeforeBeat, kGraceStemAuto, 1);
    // Four grace notes on the beat lead to the last note.
    for (int i = 0; i < 4; ++i) Note(1, i * 30, 79 - i, L(1, i * 30 + 30));
    Note(1, 120, 72, L(1, 1920));
    // On the beat the group hangs on its own first note at 0 instead, and the main note is played
    // late, at 120.
    auto* onBeat = new CEngraveGraceNoteGroup(nullptr, S(1, 0), L(1, 0), L(1, 120), kGraceOnBeat, kGraceStemAuto, 1);
    onBeat->SetBeamLevel(nullptr, 0);
    LayOut();

    CChord* before = ChordAt(0, 0);
    CChord* grace = ChordAt(0, 930);
    CChord* main = ChordAt(0, 960);
    ASSERT_TRUE(before && grace && main);
    EXPECT_EQ(before->m_headKind, kHeadHalf) << "the note before keeps its whole time";
    EXPECT_TRUE(grace->IsSmall());
    // In these tests the kind is 3 for a grace note before the beat, 4 for one on the beat and 2
    // for the main note they lead to.
    EXPECT_EQ(grace->m_ornamentKind, 3);
    EXPECT_TRUE(grace->HasGraceSlash());
    EXPECT_EQ(grace->m_flags, 1);
    EXPECT_EQ(grace->m_stemDirection, kStemUp);
    EXPECT_FALSE(main->IsSmall());
    EXPECT_EQ(main->m_ornamentKind, 2);
    EXPECT_LT(grace->GetAbsoluteOrigin().x, main->GetAbsoluteOrigin().x);
    EXPECT_GT(grace->GetAbsoluteOrigin().x, before->GetAbsoluteOrigin().x);

    std::vector<CChord*> graces;
    for (CChord* c : Chords(1))
        if (c->IsSmall()) graces.push_back(c);
    ASSERT_EQ(graces.size(), 4u);
    for (CChord* c : graces) {
        EXPECT_EQ(c->m_ornamentKind, 4) << "grace notes on the beat";
        EXPECT_FALSE(c->HasGraceSlash()) << "a slash only on a single grace note";
        ASSERT_NE(c->GetBeamNode(), nullptr) << "the group is beamed";
    }
    // The main note is written from the beat: a whole note, not a tied run
    // of values from the grace notes' end.
    CChord* onTheBeat = ChordAt(1, 120);
    EXPECT_FALSE(onTheBeat->IsSmall());
    // Played from 120 to 1920, the note sounds for 1800 ticks, which no plain value covers.
    // Counting the 120 ticks of the grace notes back in gives the whole note.
    EXPECT_EQ(onTheBeat->m_headKind, kHeadWhole);
    EXPECT_EQ(onTheBeat->m_dots, 0);
    // Only the written value is counted from the beat; the chords keep the times at which they are
    // played.
    EXPECT_EQ(Ticks(1), (std::vector<LONG>{0, 30, 60, 90, 120}));
}

TEST_F(DrawnOrnaments, GraceNotesBeforeABarlineStandAfterIt) {
    // Two grace notes at the end of measure 1 lead to the note that starts measure 2.
    Note(0, 0, 72, L(0, 1920));
    Note(1, 0, 76, L(1, 1860));
    Note(1, 1860, 79, L(1, 1890));
    Note(1, 1890, 77, L(1, 1920));
    Note(2, 0, 76, L(2, 1920));
    // The range lies wholly in measure 1, but the group hangs on the first note of measure 2, and
    // that decides where the grace notes are drawn.
    new CEngraveGraceNoteGroup(nullptr, S(2, 0), L(1, 1860), L(2, 0), kGraceBeforeBeat, kGraceStemAuto, 1);
    LayOut();

    const std::vector<CChord*> before = Chords(1);
    ASSERT_EQ(before.size(), 1u) << "nothing small before the barline";
    EXPECT_EQ(before[0]->m_headKind, kHeadWhole) << "the note before keeps its time up to the barline";
    const std::vector<CChord*> after = Chords(2);
    ASSERT_EQ(after.size(), 3u);
    // The grace notes have times before the beat, so sorting puts them ahead of the main note,
    // which is therefore last.
    CChord* main = after[2];
    EXPECT_FALSE(main->IsSmall());
    EXPECT_EQ(main->m_ornamentKind, 2);
    const int pitches[] = {79, 77};
    for (int i = 0; i < 2; ++i) {
        CChord* grace = after[size_t(i)];
        EXPECT_TRUE(grace->IsSmall());
        EXPECT_EQ(grace->m_ornamentKind, 3);
        // Played at 1860 and 1890 of a measure of 1920, they lie 60 and 30 ticks before the
        // barline, which gives slices of -60 and -30 in measure 2.
        EXPECT_EQ(grace->GetSlice(), CSlice(0, kSliceDenominator, i == 0 ? -60 : -30))
            << "before the first beat by the ticks they are played before it";
        EXPECT_NE(grace->GetBeamNode(), nullptr) << "the pair is beamed";
        EXPECT_GT(grace->GetAbsoluteOrigin().x, Staff(2)->GetAbsoluteOrigin().x) << "after the barline";
        EXPECT_LT(grace->GetAbsoluteOrigin().x, main->GetAbsoluteOrigin().x);
        ASSERT_EQ(HeadsOf(*grace).size(), 1u);
        EXPECT_EQ(HeadPitch(*grace, 0), pitches[i]) << "the head shows its note of measure 1";
    }
    const QImage page = RenderPage(*score, 0, 100);
    // With KE_INSPECT set, a larger picture is saved for looking at. It takes no part in the
    // comparison, which uses the page drawn at 100.
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_grace_barline.png");
    // Only the top 260 rows of pixels are compared, so changes further down the page do not affect
    // this picture.
    CheckAgainstGolden(page.copy(0, 0, page.width(), 260), "grace_notes_at_barline");
}

TEST_F(DrawnOrnaments, AWaveOverASystemBreakGoesOnAtTheNewSystem) {
    // Three measures of trill from measure 1 into measure 3, a system break
    // at measure 2 (whichever side of it the break falls, one of measures
    // 2 and 3 begins a system).
    for (LONG t = 0; t < 3 * 1920; t += 60) {
        // A measure holds 32 of these notes, an even number, so each measure starts again on 72,
        // the trilled note.
        const int m = 1 + int(t / 1920);
        const LONG at = t % 1920;
        Note(m, at, 72 + ((t / 60) % 2) * 2, L(m, at + 60));
    }
    (new CEngraveTrill(nullptr, S(1, 0), L(1, 0), L(4, 0)))->SetWavyLine(nullptr, true);
    song.GetConductor()->GetMeasureAt(2)->SetSystemBreak(nullptr, song.GetCurrentStaffArrangement(), true, false);
    LayOut();
    // Each of the three measures falls into exactly one of these groups: the start of the trill, a
    // continuation that draws the wave at a new system, or one that draws nothing.
    int drawing = 0, silent = 0, starts = 0;
    for (int m = 1; m <= 3; ++m) {
        CChord* chord = ChordAt(m, 0);
        ASSERT_NE(chord, nullptr) << "measure " << m;
        EXPECT_EQ(Ticks(m), std::vector<LONG>{0}) << "one whole note in measure " << m;
        auto* trill = dynamic_cast<CTrill*>(chord->GetOrnament());
        ASSERT_NE(trill, nullptr);
        bool firstOfStaff = false;
        // The call answers whether the trill was carried over from before and, through its
        // argument, whether it stands first in its system.
        if (!trill->IsContinuation(firstOfStaff)) {
            ++starts;
            continue;
        }
        CRect r;
        trill->GetBounds(r, DC(), 0, true);
        if (firstOfStaff) {
            ++drawing;
            // The wave alone: it begins at the chord, with no sign before it.
            EXPECT_LT(r.left, 64);
            // At least four staff spaces wide, so a mere stub of a wave would not pass.
            EXPECT_GT(r.Width(), 256);
        } else {
            ++silent;
            EXPECT_TRUE(r.IsRectEmpty());
        }
    }
    // One of each is expected wherever the break falls, so the test does not depend on which
    // measure opens the new system.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(drawing, 1) << "the new system takes the wave up";
    EXPECT_EQ(silent, 1);
    if (qEnvironmentVariableIsSet("KE_INSPECT"))
        RenderPage(*score, 0, 200).copy(0, 0, 1700, 900).save("inspect_break.png");
}

TEST_F(DrawnOrnaments, APageOfOrnaments) {
    Trill(0, 0, 960, 72, true);
    Note(0, 960, 74, L(0, 1440));
    Figure<CEngraveMordent>(0, 1440, 1920, {{0, 76}, {60, 77}, {120, 76}}, kOrnamentMordentUp);
    Figure<CEngraveTurn>(1, 0, 480, {{0, 74}, {60, 72}, {120, 71}, {180, 72}}, kOrnamentTurnAtNote);
    for (auto [t, p] : std::vector<std::pair<LONG, int>>{{480, 60}, {510, 64}, {540, 67}}) Note(1, t, p, L(1, 960));
    (new CEngraveArpeggio(nullptr, S(1, 480), L(1, 480), L(1, 960)))->SetOrnamentType(nullptr, kOrnamentArpeggioUp);
    // Eight sixteenths fill a half note, twice the length of the tremolo in the test of the signs.
    Figure<CEngraveTremelo>(1, 960, 1920,
                            {{0, 79}, {120, 79}, {240, 79}, {360, 79}, {480, 79}, {600, 79}, {720, 79}, {840, 79}},
                            kOrnamentTremoloSingle);
    Note(2, 0, 76, L(2, 930));
    Note(2, 930, 74, L(2, 960));
    Note(2, 960, 72, L(2, 1920));
    new CEngraveGraceNoteGroup(nullptr, S(2, 960), L(2, 930), L(2, 960), kGraceBeforeBeat, kGraceStemAuto, 1);
    Trill(3, 0, 1920, 67, true);
    // A trill over the barline: the wave runs on through the tied note.
    for (LONG t = 960; t < 1920 + 960; t += 60) {
        const int m = t < 1920 ? 4 : 5;
        const LONG at = t % 1920;
        Note(m, at, 77 + ((t / 60) % 2) * 2, L(m, at + 60));
    }
    (new CEngraveTrill(nullptr, S(4, 960), L(4, 960), L(5, 960)))->SetWavyLine(nullptr, true);
    Note(5, 960, 76, L(5, 1920));
    LayOut();
    CChord* trilled = ChordAt(4, 960);
    CChord* carried = ChordAt(5, 0);
    ASSERT_TRUE(trilled && carried);
    // Nothing was entered in the first half of measure 4, so the chord at 0 is a rest, which Ticks
    // lists as well.
    EXPECT_EQ(Ticks(4), (std::vector<LONG>{0, 960}));
    EXPECT_EQ(Ticks(5), (std::vector<LONG>{0, 960}));
    auto* continuation = dynamic_cast<CTrill*>(carried->GetOrnament());
    ASSERT_NE(continuation, nullptr);
    // Starts as true, so that the false expected below must have been set by the call.
    bool firstOfStaff = true;
    EXPECT_TRUE(continuation->IsContinuation(firstOfStaff));
    EXPECT_FALSE(firstOfStaff);
    CRect nothing;
    continuation->GetBounds(nothing, DC(), 0, true);
    EXPECT_TRUE(nothing.IsRectEmpty()) << "within a system the first sign's wave goes on";
    auto* first = dynamic_cast<CTrill*>(trilled->GetOrnament());
    ASSERT_NE(first, nullptr);
    // The wave's end is relative to the trilled chord. With that chord's origin added it must lie
    // past the first note of measure 5, so the wave crosses the barline.
    EXPECT_GT(trilled->GetAbsoluteOrigin().x + first->GetWaveEnd(DC()), carried->GetAbsoluteOrigin().x);

    // MusicXML: the wave starts on the trilled note and stops on the note
    // shown at the next measure's start, numbered as one pair.
    tinyxml2::XMLDocument doc;
    CMusicXmlExportContext context(doc);
    context.SetDC(DC());
    context.SetPass(6);
    for (CChord* c : {trilled, carried}) {
        tinyxml2::XMLElement* note = doc.NewElement("note");
        doc.InsertEndChild(note);
        context.RegisterNode(HeadsOf(*c).front(), note);
    }
    // The two exports share one context and go in playing order: the start opens the wave's
    // number, and the stop on the carried note has to use the same one.
    trilled->ExportMusicXml(context);
    carried->ExportMusicXml(context);
    const tinyxml2::XMLElement* start =
        doc.FirstChildElement("note")->FirstChildElement("notations")->FirstChildElement("ornaments");
    ASSERT_NE(start->FirstChildElement("trill-mark"), nullptr);
    const tinyxml2::XMLElement* wave = start->FirstChildElement("wavy-line");
    ASSERT_NE(wave, nullptr);
    EXPECT_STREQ(wave->Attribute("type"), "start");
    EXPECT_EQ(wave->IntAttribute("relative-x"), 30);
    EXPECT_EQ(wave->IntAttribute("number"), 1);
    const tinyxml2::XMLElement* endOrnaments = doc.FirstChildElement("note")
                                                   ->NextSiblingElement("note")
                                                   ->FirstChildElement("notations")
                                                   ->FirstChildElement("ornaments");
    const tinyxml2::XMLElement* stop = endOrnaments->FirstChildElement("wavy-line");
    ASSERT_NE(stop, nullptr);
    EXPECT_STREQ(stop->Attribute("type"), "stop");
    EXPECT_EQ(stop->IntAttribute("number"), 1);
    // Tenths from the end note to where the wave ends.
    const LONG tenths = (trilled->GetAbsoluteOrigin().x + first->GetWaveEnd(DC()) - carried->GetAbsoluteOrigin().x) *
                        10 / 64;
    // MusicXML counts in tenths of a staff space and the drawing in 64 units to a space, so a wave
    // ending 320 units past the note gives 50.
    EXPECT_EQ(stop->IntAttribute("relative-x"), tenths);
    EXPECT_GT(tenths, 0);
    // The carried note has a trill object of its own, yet the stop must be the only wavy line on
    // it. A second one would open or close a pair that does not exist.
    EXPECT_EQ(stop->NextSiblingElement("wavy-line"), nullptr) << "the continuation adds nothing";
    EXPECT_EQ(endOrnaments->FirstChildElement("trill-mark"), nullptr);
    ASSERT_GE(score->GetPageCount(), 1);
    const QImage page = RenderPage(*score, 0, 200);
    ASSERT_FALSE(page.isNull());
    if (qEnvironmentVariableIsSet("KE_INSPECT")) {
        const QImage large = RenderPage(*score, 0, 400);
        large.copy(0, 200, large.width() / 2, 400).save("inspect_ornaments.png");
        large.copy(large.width() / 2, 200, large.width() / 2, 400).save("inspect_ornaments2.png");
    }
}

TEST_F(DrawnOrnaments, ATwoChordTremoloDrawsItsStrokesBetweenTheChords) {
    // A half note's worth of C and G alternating in sixteenths: two quarters
    // with two strokes between their stems.
    std::vector<std::pair<LONG, int>> figure;
    // Every other sixteenth is the G: 60 at 0, 67 at 120, 60 at 240 and so on, eight notes in all.
    for (LONG t = 0; t < 960; t += 120) figure.push_back({t, t % 240 ? 67 : 60});
    Figure<CEngraveTremelo>(0, 0, 960, figure, kOrnamentTremoloPair);
    Note(0, 960, 64, L(0, 1920));
    LayOut();
    // The second chord stands at 480, half-way through the figure, although its G is first played
    // at 120.
    EXPECT_EQ(Ticks(0), (std::vector<LONG>{0, 480, 960}));
    CChord* first = ChordAt(0, 0);
    CChord* second = ChordAt(0, 480);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->m_twoChordTremolo);
    EXPECT_TRUE(second->m_secondTremoloChord);
    // The link goes one way. The first chord owns the strokes and knows its partner, while the
    // second is only marked as such.
    EXPECT_EQ(first->GetTremoloPartner(), second);
    EXPECT_EQ(second->GetTremoloPartner(), nullptr) << "the second chord draws nothing of its own";
    EXPECT_EQ(ChordAt(0, 960)->GetTremoloPartner(), nullptr);
    EXPECT_EQ(first->m_tremoloStrokes, 2);
    EXPECT_EQ(first->m_flags, 0) << "quarters: every stroke stops short of the stems";

    // A point on the strokes half-way between the stems finds the first chord;
    // the same height past the second stem, or far off the strokes, does not.
    const LONG measureX = Staff(0)->GetAbsoluteOrigin().x;
    // Stem positions are relative to the measure, so the measure's origin is added and not the
    // chord's.
    const LONG x0 = measureX + first->GetStemX(DC()), x1 = measureX + second->GetStemX(DC());
    const bool up = first->m_stemDirection == kStemUp;
    // The strokes run from stem end to stem end, so half-way across their height is the mean of
    // the two: ends at -200 and -160 give -180.
    const LONG line = first->GetAbsoluteOrigin().y + (first->m_stemEnd + second->m_stemEnd) / 2;
    // The strokes lie on the side of the heads. With stems up that is below the stem ends, where y
    // is larger, so the point moves 16 units down, otherwise 16 up.
    const LONG onStroke = line + (up ? 16 : -16);
    const CPoint origin = first->GetParentAbsoluteOrigin();
    LONG part = 0;
    EXPECT_TRUE(first->HitTest((x0 + x1) / 2, onStroke, 0, 0, DC(), part, origin));
    EXPECT_FALSE(first->HitTest(x1 + 200, onStroke, 0, 0, DC(), part, origin));
    EXPECT_FALSE(first->HitTest((x0 + x1) / 2, onStroke + (up ? 400 : -400), 0, 0, DC(), part, origin));
    // Redrawing the first chord takes in its partner.
    CRect redraw;
    first->GetRedrawBounds(redraw, DC());
    // The bounds must reach the second stem, or redrawing the first chord would leave part of the
    // strokes untouched.
    EXPECT_GE(redraw.right, x1);
    if (qEnvironmentVariableIsSet("KE_INSPECT"))
        RenderPage(*score, 0, 300).copy(0, 0, 1300, 700).save("inspect_tremolo_pair.png");
}

TEST_F(DrawnOrnaments, ATrillOverATiedNoteClearsTheTieByItsGap) {
    // F trilled from the middle of a measure over the barline: the written
    // half note is tied on, its tie arching above the top line.
    for (LONG t = 960; t < 1920 + 960; t += 60) {
        // The first half of the trill goes to measure 0 and the rest to measure 1, so the written
        // note has to be split at the barline and tied.
        const int m = t < 1920 ? 0 : 1;
        Note(m, t % 1920, 77 + ((t / 60) % 2) * 2, L(m, t % 1920 + 60));
    }
    (new CEngraveTrill(nullptr, S(0, 960), L(0, 960), L(1, 960)))->SetWavyLine(nullptr, true);
    Note(1, 960, 76, L(1, 1920));
    LayOut();
    CChord* trilled = ChordAt(0, 960);
    ASSERT_NE(trilled, nullptr);
    const CRect arc = TopHeadTieArc(*trilled, DC());
    ASSERT_FALSE(arc.IsRectEmpty()) << "the half note is tied on";
    LONG top = 0, bottom = 0, a = 0, b = 0;
    trilled->GetVerticalExtent(DC(), false, false, false, top, bottom, a, b);
    // Confirms that the arc really rises above the chord's own extent. Otherwise the sign could
    // clear the note alone and the last check would prove nothing about the tie.
    ASSERT_LT(arc.top, top) << "the tie rises over the note";
    auto* trill = dynamic_cast<CTrill*>(trilled->GetOrnament());
    ASSERT_NE(trill, nullptr);
    CRect sign;
    trill->GetBounds(sign, DC(), 0, false);
    // An exact match, so it fails both when the sign touches the arc and when it is pushed too
    // high. With a gap of 16 and an arc top at -100, the sign ends at -116.
    EXPECT_EQ(sign.bottom, arc.top - trill->GetPlacementGap()) << "clear of the arc by the gap, not more";
    if (qEnvironmentVariableIsSet("KE_INSPECT"))
        RenderPage(*score, 0, 300).copy(0, 0, 1300, 700).save("inspect_tied_trill.png");
}

TEST_F(DrawnOrnaments, DeletingAChordTakesOnlyTheOrnamentPerformedFromIt) {
    // A two-note tremolo shows its two chords, the second inside its range.
    Figure<CEngraveTremelo>(0, 0, 960,
                            {{0, 72}, {120, 76}, {240, 72}, {360, 76}, {480, 72}, {600, 76}, {720, 72}, {840, 76}},
                            kOrnamentTremoloPair);
    Note(0, 960, 79, L(0, 1920));
    LayOut();
    std::vector<LONG> ticks = Ticks(0);
    ASSERT_EQ(ticks.size(), 3u);
    // The second chord is found by its place in the list, so the test does not fix the tick at
    // which the tremolo shows it.
    CChord* second = ChordAt(0, ticks[1]);
    ASSERT_NE(second, nullptr);
    Begin("Delete");
    CChord::DeleteWithOrnament(second, undo());
    End();
    EXPECT_TRUE(FindEngraveOrnamentStartingAt(*track, L(0, 0), nullptr)) << "the tremolo starts elsewhere";

    // The deletion changed the track, so the page is laid out again and the first chord looked up
    // anew instead of using a pointer from the old layout.
    LayOut();
    CChord* first = ChordAt(0, 0);
    ASSERT_NE(first, nullptr);
    Begin("Delete");
    CChord::DeleteWithOrnament(first, undo());
    End();
    // The counterpart of the first deletion: this chord stands where the tremolo begins, so the
    // ornament goes with it.
    EXPECT_FALSE(FindEngraveOrnamentStartingAt(*track, L(0, 0), nullptr));

    // A trill over the barline shows its note tied into the next measure;
    // that tied chord goes alone, and its ties with it.
    for (LONG t = 960; t < 1920 + 960; t += 60) {
        const int m = t < 1920 ? 2 : 3;
        Note(m, t % 1920, 77 + ((t / 60) % 2) * 2, L(m, t % 1920 + 60));
    }
    (new CEngraveTrill(nullptr, S(2, 960), L(2, 960), L(3, 960)))->SetWavyLine(nullptr, true);
    LayOut();
    CChord* carried = ChordAt(3, 0);
    ASSERT_NE(carried, nullptr);
    Begin("Delete");
    // The carried chord lies inside the trill's range but not at its start, so deleting it must
    // leave the trill in the track.
    CChord::DeleteWithOrnament(carried, undo());
    End();
    EXPECT_TRUE(FindEngraveOrnamentStartingAt(*track, L(2, 960), nullptr));
    LayOut();
    // Laying out once more shows that the remaining trill can still be engraved after its tied
    // part was deleted.
    EXPECT_NE(ChordAt(2, 960), nullptr);
}

}  // namespace drawn_ornaments_test
}  // namespace KE::test
