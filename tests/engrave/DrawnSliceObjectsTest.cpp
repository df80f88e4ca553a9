// The drawn twins the engraving pass makes of the objects attached to slices:
// lyrics, spellings, sound changes and dynamics on their staff, tempo texts,
// markers and rehearsal marks of the conductor; dropped and made again with
// their measure, so handles find the new ones; and a page of them drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include "GoldenImage.h"
#include "PagedScore.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveDynamicMark.h"
#include "scrivel/engrave/EngraveFingering.h"
#include "scrivel/engrave/EngraveInstrumentSoundChange.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/EngraveMarker.h"
#include "scrivel/engrave/EngraveRehearsalMark.h"
#include "scrivel/engrave/EngraveSpelling.h"
#include "scrivel/engrave/EngraveTempo.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/DrawnSliceObjects.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/CellKinds.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/ChordName.h"
#include "scrivel/symbols/DynamicMark.h"
#include "scrivel/symbols/Fingering.h"
#include "scrivel/symbols/InstrumentSoundChange.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/Marker.h"
#include "scrivel/symbols/RehearsalMark.h"
#include "scrivel/symbols/Spelling.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Tempo.h"

namespace KE::test {
namespace {

// Lays out small songs with the drawn engraving pass and checks which cells of the laid-out score
// the engraved objects end up linked to. A test adds notes and objects to the track or the
// conductor, calls LayOut, and then follows GetLinkedOndrel or searches the staff measure for the
// cells. A layout may replace cells, so a plain pointer to one holds just until the next LayOut,
// while a handle from CreatePtr can be resolved again afterwards. The ChordNameText tests need no
// song and check text conversion alone; the two page tests compare a rendering with a stored
// image.
class DrawnSliceObjects : public PagedScoreFixture {
public:
    CDrawnEngravingPass pass;
    CTrack* conductor = nullptr;

    void SetUp() override {
        PagedScoreFixture::SetUp();
        // The conductor's staff too; the part puts it above the track's.
        conductor = song.GetConductor();
        // Without a staff of its own in the part, the conductor would have no staff measure for
        // Staff(conductor, 1) to find, and the rehearsal mark check depends on one.
        song.GetCurrentStaffArrangement()->AddStaffDescription(nullptr, conductor, Placement::After, nullptr);
        // Every text purpose of the part falls on this font.
        song.GetFontManager()->FindOrAddFont(CFontDescription(nullptr, 20, "Times New Roman", 90, 500, 0), true,
                                             nullptr);
    }

    // The pass and the layout, as re-pagination runs them.
    void LayOut() {
        // A failed layout is recorded without ending the test, so the caller runs on; tests
        // therefore assert on a twin before they use it.
        if (auto failure = LayOutPages(song, *score, pass)) ADD_FAILURE() << *failure;
    }
    CMeasure* Staff(CTrack* t, int measure) { return FindStaffMeasure(*score, t, measure); }
    template <class T>
    std::vector<T*> Cells(CTrack* t, int measure, LONG kind) {
        // The cast filters by class because one kind row can hold several classes: markers and
        // rehearsal marks both stand in the row kRehearsalKind. The staff measure is used
        // unchecked, so LayOut must have put it in the score first.
        std::vector<T*> out;
        for (CCell* c : Staff(t, measure)->GetCellsOfKind(kind))
            if (auto* cell = dynamic_cast<T*>(c)) out.push_back(cell);
        return out;
    }
    CEngraveLyric* Lyric(int measure, LONG at, const std::string& text, CUndoManager* u = nullptr) {
        // Creation and text go through the same undo manager, so a caller that passes one inside a
        // transaction has both steps taken back together. With the default null nothing is
        // recorded.
        CEngraveLyric* lyric = FindOrAddEngraveLyricAt(track, measure, T(at), u, 1);
        lyric->SetText(u, text);
        return lyric;
    }
    void Melody(int measures) {
        // Fills each 4/4 measure with four quarters of 480 ticks at pitches 67, 69, 71 and 67. The
        // last one starts at 1440 and ends at tick 1920, the end of the measure, so objects placed
        // at 0, 480, 960 or 1440 share a slice with a note.
        for (int m = 0; m < measures; ++m)
            for (int i = 0; i < 4; ++i) Note(m, i * 480, 67 + (i % 3) * 2, L(m, i * 480 + 480));
    }
};

// Track and conductor objects are mixed on purpose with different measures and ticks, so a twin
// hung on the wrong staff, measure or row fails under its own name in the trace.
TEST_F(DrawnSliceObjects, EveryKindGetsItsTwinOnItsStaff) {
    Melody(2);
    CEngraveLyric* lyric = Lyric(0, 480, "la");
    CEngraveSpelling* spelling = FindOrAddEngraveSpellingAt(track, 0, T(960), nullptr, 1);
    spelling->SetText(nullptr, "Ab");
    CEngraveDynamicMark* dynamic = FindOrAddEngraveDynamicMarkAt(track, 1, T(0), nullptr, 1);
    CEngraveInstrumentSoundChange* change = FindOrAddEngraveInstrumentSoundChangeAt(track, 1, T(960), nullptr, 1);
    change->SetText(nullptr, "Flute");
    CEngraveTempo* tempo = FindOrAddEngraveTempoAt(conductor, 0, T(0), nullptr, 1);
    tempo->SetText(nullptr, "Allegro");
    CEngraveMarker* marker = FindOrAddEngraveMarkerAt(conductor, 1, T(0), nullptr, 1);
    marker->SetText(nullptr, "Verse");
    CEngraveRehearsalMark* mark = FindOrAddEngraveRehearsalMarkAt(conductor, 1, T(960), nullptr, 1);
    mark->SetText(nullptr, "A");
    CEngraveChordName* chord = FindOrAddEngraveChordNameAt(conductor, 0, T(960), nullptr, 1);
    chord->SetText(nullptr, "Bbm7");
    CEngraveFingering* fingering = FindOrAddEngraveFingeringAt(track, 1, T(480), nullptr, 1);
    // The table below reads the links and staff measures while it is being built, so the layout
    // has to come first; before it there is no twin to read.
    LayOut();

    // Each engraved object is bound to a cell of its class, in the kind row
    // of the staff measure that shows it.
    struct SExpect {
        const char* name;
        COndrel* twin;
        const CRuntimeClass* cls;
        CMeasure* measure;
        LONG kind;
    } expected[] = {
        {"lyric", lyric->GetLinkedOndrel(), RUNTIME_CLASS(CLyric), Staff(track, 0), kLyricKind},
        {"spelling", spelling->GetLinkedOndrel(), RUNTIME_CLASS(CSpelling), Staff(track, 0), kSpellingKind},
        {"dynamic", dynamic->GetLinkedOndrel(), RUNTIME_CLASS(CDynamicMark), Staff(track, 1), 16},
        {"sound change", change->GetLinkedOndrel(), RUNTIME_CLASS(CInstrumentSoundChange), Staff(track, 1),
         kSoundChangeKind},
        // Tempo texts and markers stand on the first staff that shows notes,
        // rehearsal marks on the conductor's.
        {"tempo", tempo->GetLinkedOndrel(), RUNTIME_CLASS(CTempo), Staff(track, 0), kTempoKind},
        {"marker", marker->GetLinkedOndrel(), RUNTIME_CLASS(CMarker), Staff(track, 1), kRehearsalKind},
        {"rehearsal", mark->GetLinkedOndrel(), RUNTIME_CLASS(CRehearsalMark), Staff(conductor, 1), kRehearsalKind},
        // Chord symbols above the top staff.
        {"chord name", chord->GetLinkedOndrel(), RUNTIME_CLASS(CChordName), Staff(track, 0), kChordNameKind},
        {"fingering", fingering->GetLinkedOndrel(), RUNTIME_CLASS(CFingering), Staff(track, 1), kStaffRowKind},
    };
    for (const SExpect& e : expected) {
        SCOPED_TRACE(e.name);
        // The null and class checks end the test on failure because the static_cast to CCell after
        // them relies on both.
        ASSERT_NE(e.twin, nullptr);
        ASSERT_TRUE(e.twin->IsKindOf(e.cls));
        auto* cell = static_cast<CCell*>(e.twin);
        ASSERT_NE(e.measure, nullptr);
        EXPECT_EQ(cell->GetMeasure(), e.measure);
        const std::vector<CCell*>& row = e.measure->GetCellsOfKind(e.kind);
        // A count of exactly one catches a cell missing from its row as well as one entered twice.
        EXPECT_EQ(std::count(row.begin(), row.end(), cell), 1);
    }
    EXPECT_EQ(static_cast<CCell*>(lyric->GetLinkedOndrel())->GetSlice().ToTicks(), 480);
    EXPECT_EQ(static_cast<CLyric*>(lyric->GetLinkedOndrel())->GetTextPtr(), "la");
    // Hung on the chord's vertical slice: one column with the note.
    EXPECT_EQ(static_cast<CCell*>(lyric->GetLinkedOndrel())->GetVerticalSlice(),
              FindChordCellAt(*Staff(track, 0), T(480))->GetVerticalSlice());
}

// Three layouts of one song under changing filters. The struct types keeps its values between
// them, so each stage adds to or reverses the one before.
TEST_F(DrawnSliceObjects, HiddenLyricsAndFilters) {
    Melody(1);
    CEngraveLyric* shown = Lyric(0, 0, "a");
    CEngraveLyric* hidden = Lyric(0, 480, "b");
    hidden->SetHidden(nullptr, 1);
    CEngraveInstrumentSoundChange* labelled = FindOrAddEngraveInstrumentSoundChangeAt(track, 0, T(960), nullptr, 1);
    labelled->SetText(nullptr, "Oboe");
    // This one gets no text, which is the sole difference in kind from the labelled change: with
    // sound changes hidden, the label decides whether a cell is made.
    CEngraveInstrumentSoundChange* bare = FindOrAddEngraveInstrumentSoundChangeAt(track, 0, T(1440), nullptr, 1);
    CHideTypesOfObjects types;
    types.m_HideInstrumentSoundChanges = 1;
    song.GetCurrentStaffArrangement()->SetHiddenObjectTypes(nullptr, types);
    LayOut();
    ASSERT_NE(shown->GetLinkedOndrel(), nullptr);
    EXPECT_FALSE(shown->GetLinkedOndrel()->HasFlags(kOndrelLeftOutByLayout));
    // The user's hidden lyric has its cell, left out of the drawing.
    ASSERT_NE(hidden->GetLinkedOndrel(), nullptr);
    EXPECT_TRUE(hidden->GetLinkedOndrel()->HasFlags(kOndrelLeftOutByLayout));
    // A part hiding sound changes still shows their labels.
    EXPECT_NE(labelled->GetLinkedOndrel(), nullptr);
    EXPECT_EQ(bare->GetLinkedOndrel(), nullptr);

    // Revealed: drawn apart; a part hiding lyrics makes no lyric cells.
    types.m_HideInstrumentSoundChanges = 0;
    types.m_RevealHiddenLyrics = 1;
    song.GetCurrentStaffArrangement()->SetHiddenObjectTypes(nullptr, types);
    // A clean measure keeps the cells it has, so the track is marked dirty to have the pass apply
    // the changed filter to it.
    track->MarkAllMeasuresDirty();
    LayOut();
    ASSERT_NE(hidden->GetLinkedOndrel(), nullptr);
    EXPECT_FALSE(hidden->GetLinkedOndrel()->HasFlags(kOndrelLeftOutByLayout));
    // A revealed lyric is no longer left out, and this flag on its cell is what tells it from an
    // ordinary one.
    EXPECT_TRUE(hidden->GetLinkedOndrel()->HasFlags(0x10));
    EXPECT_NE(bare->GetLinkedOndrel(), nullptr);
    // m_RevealHiddenLyrics is still 1 here, so this stage also shows that hiding lyrics wins over
    // revealing them: the row ends up empty, with neither the shown nor the hidden lyric in it.
    types.m_HideLyrics = 1;
    song.GetCurrentStaffArrangement()->SetHiddenObjectTypes(nullptr, types);
    track->MarkAllMeasuresDirty();
    LayOut();
    EXPECT_EQ(shown->GetLinkedOndrel(), nullptr);
    EXPECT_TRUE(Cells<CLyric>(track, 0, kLyricKind).empty());
}

// Works mainly on measure 1, with a lyric in measure 2 as the control that must not be rebuilt.
TEST_F(DrawnSliceObjects, ReEngravingReplacesTwinsAndHandlesFollow) {
    Melody(3);
    CEngraveLyric* lyric = Lyric(1, 480, "la");
    CEngraveLyric* other = Lyric(2, 0, "lo");
    CEngraveTempo* tempo = FindOrAddEngraveTempoAt(conductor, 1, T(0), nullptr, 1);
    tempo->SetText(nullptr, "Andante");
    CEngraveDynamicMark* dynamic = FindOrAddEngraveDynamicMarkAt(track, 1, T(960), nullptr, 1);
    LayOut();
    auto* cell = dynamic_cast<CLyric*>(lyric->GetLinkedOndrel());
    ASSERT_NE(cell, nullptr);
    // Handles are taken while the first cells exist. They are owned by the test and outlive
    // several layouts, which is what lets them show whether they follow a replaced cell.
    std::unique_ptr<COndrelPtr> lyricHandle(cell->CreatePtr());
    std::unique_ptr<COndrelPtr> tempoHandle(tempo->GetLinkedOndrel()->CreatePtr());
    std::unique_ptr<COndrelPtr> dynamicHandle(dynamic->GetLinkedOndrel()->CreatePtr());
    ASSERT_EQ(lyricHandle->Resolve(false), cell);
    // Kept to compare addresses after the next layout: the same pointer means that measure 2 was
    // not engraved again.
    COndrel* untouched = other->GetLinkedOndrel();

    // A changed text re-engraves its measure: one new cell in place of the old.
    lyric->SetText(nullptr, "li");
    // SetText alone has to mark the measure; the test does not call MarkAllMeasuresDirty, so
    // without this the layout would keep the old cell.
    ASSERT_TRUE(CMeasureEngravingPass::NeedsEngraving(*M(1)));
    LayOut();
    const std::vector<CLyric*> lyrics = Cells<CLyric>(track, 1, kLyricKind);
    // Two cells here would mean that the old one stayed in the row beside the new one.
    ASSERT_EQ(lyrics.size(), 1u);
    EXPECT_EQ(lyrics[0], lyric->GetLinkedOndrel());
    EXPECT_EQ(lyrics[0]->GetTextPtr(), "li");
    // Must be read before Resolve, which looks the new cell up; the empty cache shows that the
    // handle let go of the old cell instead of keeping a dangling pointer.
    EXPECT_EQ(lyricHandle->GetCachedObject(), nullptr) << "the rebuild dropped the stale cell";
    EXPECT_EQ(lyricHandle->Resolve(true), lyrics[0]);
    EXPECT_EQ(other->GetLinkedOndrel(), untouched) << "a clean measure keeps its cells";
    // The conductor's tempo text on that staff stays with its own measure.
    EXPECT_EQ(Cells<CTempo>(track, 1, kTempoKind).size(), 1u);
    // Both objects stand in the measure just rebuilt for the lyric. Comparing with the current
    // link holds whether their cells were kept or made again.
    EXPECT_EQ(tempoHandle->Resolve(false), tempo->GetLinkedOndrel());
    EXPECT_EQ(dynamicHandle->Resolve(false), dynamic->GetLinkedOndrel());

    // The tempo text changed: its one cell is made again.
    COndrel* oldTempo = tempo->GetLinkedOndrel();
    // The tempo belongs to the conductor but is drawn on the track's staff, so this change has to
    // reach a staff measure of another track.
    tempo->SetText(nullptr, "Presto");
    LayOut();
    const std::vector<CTempo*> tempi = Cells<CTempo>(track, 1, kTempoKind);
    ASSERT_EQ(tempi.size(), 1u);
    EXPECT_EQ(tempi[0]->GetTextPtr(), "Presto");
    EXPECT_EQ(tempoHandle->Resolve(false), tempi[0]);
    (void)oldTempo;

    // Deleted objects leave nothing behind; their handles find nothing.
    lyric->Delete(nullptr, 1);
    dynamic->Delete(nullptr, 1);
    LayOut();
    EXPECT_TRUE(Cells<CLyric>(track, 1, kLyricKind).empty());
    EXPECT_EQ(lyricHandle->Resolve(false), nullptr);
    EXPECT_EQ(dynamicHandle->Resolve(false), nullptr);
    EXPECT_EQ(Cells<CDynamicMark>(track, 1, 16).size(), 0u);
}

TEST_F(DrawnSliceObjects, UndoneAndRedoneLyricIsDrawnAgain) {
    Melody(1);
    // The melody is made before the transaction opens, so Undo takes back the lyric and leaves the
    // notes it hangs on.
    Begin();
    Lyric(0, 0, "do", undo());
    End();
    LayOut();
    ASSERT_EQ(Cells<CLyric>(track, 0, kLyricKind).size(), 1u);
    ASSERT_TRUE(undo()->Undo());
    // Nothing is marked dirty by hand after Undo or Redo; the undo step itself must cause the
    // measure to be engraved again, or the old cell would still be counted.
    LayOut();
    EXPECT_TRUE(Cells<CLyric>(track, 0, kLyricKind).empty());
    ASSERT_TRUE(undo()->Redo());
    LayOut();
    ASSERT_EQ(Cells<CLyric>(track, 0, kLyricKind).size(), 1u);
    EXPECT_EQ(Cells<CLyric>(track, 0, kLyricKind)[0]->GetTextPtr(), "do");
}

TEST_F(DrawnSliceObjects, StoredValuesOutOfRangeStillDraw) {
    // Values a damaged song file may hold: the pass and the page go on.
    Melody(1);
    CEngraveDynamicMark* mark = FindOrAddEngraveDynamicMarkAt(track, 0, T(480), nullptr, 1);
    // The raw value setters put the numbers in as a read from a file would, and the values have to
    // survive up to drawing without being rejected here.
    mark->SetCodeValue(77);
    mark->SetPlacementValue(9);
    CEngraveLyric* lyric = Lyric(0, 960, "x");
    lyric->SetFont(nullptr, 31999);
    LayOut();
    ASSERT_NE(mark->GetLinkedOndrel(), nullptr);
    ASSERT_NE(lyric->GetLinkedOndrel(), nullptr);
    // Asks just for a page that was rendered, not for how the odd mark, placement or font looks on
    // it.
    EXPECT_FALSE(RenderPage(*score, 0, 100).isNull());
}

TEST(ChordNameText, AccidentalsAndQualitiesBecomeGlyphs) {
    // A glyph is written as a backslash and three digits, and a digit after them is plain text: in
    // Cm7b5 the flat becomes \079 and the 5 follows, giving \0795. The longer sign is matched
    // first: "o/" gives \108 as a whole, while "o" alone gives \107. The slash in Bb/D stays,
    // since it does not follow an "o".
    const struct {
        const char* plain;
        const char* glyphs;
    } cases[] = {
        {"Cm7b5", "Cm7\\0795"}, {"F#o/", "F\\076\\108"}, {"Bb/D", "B\\079/D"}, {"Co7", "C\\1077"},   {"C+", "C\\111"},
        {"C-7", "C\\1107"},     {"Gx>", "Gx\\077"},      {"A<", "A\\080"},     {"(N.C.)", "(N.C.)"},
    };
    for (const auto& c : cases) EXPECT_EQ(CChordName::PlainToGlyphText(c.plain), c.glyphs) << c.plain;
}

TEST_F(DrawnSliceObjects, ChordNamesFollowTheTranspositionThePartShows) {
    Melody(1);
    // Set before the layout so that the chord is shown in a key with sharps, which fits the
    // expected bass F sharp rather than G flat.
    M(0)->SetKeySignature(nullptr, 3, kKeySharps, true);
    CEngraveChordName* chord = FindOrAddEngraveChordNameAt(conductor, 0, T(0), nullptr, 1);
    chord->SetText(nullptr, "C/E");
    // A transposition of -2 is undone in the shown names by moving them up two semitones: C
    // becomes D and E becomes F sharp.
    track->SetTransposition(nullptr, -2);
    LayOut();
    auto* name = dynamic_cast<CChordName*>(chord->GetLinkedOndrel());
    ASSERT_NE(name, nullptr);
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    part->SetShowTransposedPitches(nullptr, 1);
    // No layout runs after the part's switch changes, so the same cell must work its text out at
    // the time of the call. The transposed text needs both the argument and the part's setting;
    // with either one off it is C/E.
    EXPECT_EQ(name->GetTextOf(true), "D/F\\076");
    EXPECT_EQ(name->GetTextOf(false), "C/E");
    part->SetShowTransposedPitches(nullptr, 0);
    EXPECT_EQ(name->GetTextOf(true), "C/E");
}

TEST(ChordNameText, TransposedDisplayRenamesRootAndBass) {
    // The new root is the old one minus the transposition, in semitones: Bb is 10, less 2 is 8,
    // written Ab with flats or G# with sharps. In Bbm7b5/Ab root and bass move, but the b of b5
    // belongs to the quality and stays. ">" raises by two and "<" lowers by two, so C> less 2 is a
    // plain C, and D< plus 1 is C#. Letters inside "dim" and "add9" must not be taken for note
    // names.
    const struct {
        const char* plain;
        LONG transposition;
        bool sharps;
        const char* glyphs;
    } cases[] = {
        {"Bb", 2, false, "A\\079"},
        {"C/E", -2, true, "D/F\\076"},
        {"Cdim", -2, false, "Ddim"},
        {"Cadd9", -2, true, "Dadd9"},
        {"F#o/", 1, true, "F\\108"},
        {"Bbm7b5/Ab", 2, true, "G\\076m7\\0795/F\\076"},
        {"Ebmaj7", -3, false, "G\\079maj7"},
        {"C>", 2, false, "C"},
        {"D<", -1, true, "C\\076"},
        {"(N.C.)", 2, true, "(N.C.)"},
        {"Cm7", 0, true, "Cm7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CChordName::TransposedGlyphText(c.plain, c.transposition, c.sharps), c.glyphs) << c.plain;
}

// ---- pages ----

TEST_F(DrawnSliceObjects, APageOfLyrics) {
    // G major: a line that dips below the staff (ledger lines under the
    // words), two verses, words of two syllables and a held syllable.
    for (int m = 1; m < 8; ++m) M(m)->SetKeySignature(nullptr, 1, kKeySharps, true);
    M(0)->SetKeySignature(nullptr, 1, kKeySharps, true);
    // The line break in verses separates the first verse from the second, both held by one lyric.
    // The lengths in each measure add up to 1920, so the notes leave no gaps.
    struct SSyllable {
        int measure;
        LONG at, length;
        int pitch;
        const char* verses;
    } line[] = {
        {0, 0, 480, 67, "Twin-\nWhen"},     {0, 480, 480, 67, "kle,\nthe"},   {0, 960, 480, 74, "twin-\nbla-"},
        {0, 1440, 480, 74, "kle\nzing"},    {1, 0, 480, 76, "lit-\nsun"},     {1, 480, 480, 76, "tle\nis"},
        {1, 960, 960, 74, "star--\ngone"},  {2, 0, 480, 60, "How\nWhen"},     {2, 480, 480, 59, "I\nhe"},
        {2, 960, 240, 62, "won-\nno-"},     {2, 1200, 240, 64, "der\nthing"}, {2, 1440, 480, 66, "what\nshines"},
        {3, 0, 1920, 67, "you are!\nupon"},
    };
    for (const SSyllable& s : line) {
        // The note comes first, so that the slice the lyric is added to already carries a chord.
        Note(s.measure, s.at, s.pitch, L(s.measure, s.at + s.length));
        Lyric(s.measure, s.at, s.verses);
    }
    LayOut();
    ASSERT_GE(score->GetPageCount(), 1);
    const QImage page = RenderPage(*score, 0, 100);
    // Writes a larger rendering for viewing when the variable is set; the comparison below uses
    // the other image and does not change.
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_lyrics.png");
    // Compares just the top 260 pixel rows at full width, so a change further down the page does
    // not show in this test.
    CheckAgainstGolden(page.copy(0, 0, page.width(), 260), "lyrics");
}

TEST_F(DrawnSliceObjects, APageOfTextsDynamicsAndMarks) {
    Melody(4);
    auto text = [](CEngraveTextCell* cell, const char* value) { cell->SetText(nullptr, value); };
    text(FindOrAddEngraveTempoAt(conductor, 0, T(0), nullptr, 1), "Allegro");
    FindOrAddEngraveRehearsalMarkAt(conductor, 1, T(0), nullptr, 1)->SetText(nullptr, "A");
    text(FindOrAddEngraveMarkerAt(conductor, 2, T(0), nullptr, 1), "Chorus");
    text(FindOrAddEngraveSpellingAt(track, 0, T(960), nullptr, 1), "Gb");
    text(FindOrAddEngraveInstrumentSoundChangeAt(track, 3, T(0), nullptr, 1), "Flute");
    text(FindOrAddEngraveChordNameAt(conductor, 0, T(0), nullptr, 1), "Cmaj7");
    text(FindOrAddEngraveChordNameAt(conductor, 1, T(960), nullptr, 1), "F#o/");
    text(FindOrAddEngraveChordNameAt(conductor, 2, T(0), nullptr, 1), "Bb/D");
    // Fingers over the second note of measure 3.
    for (CTrackMeasureNote* n : S(2, 480)->GetNotes()) static_cast<CEngraveNote*>(n)->SetFingerPosition(nullptr, 3, 0);
    // Added on the slice whose notes were just given finger 3, measure index 2 at tick 480, so
    // that the fingering has a finger to show.
    FindOrAddEngraveFingeringAt(track, 2, T(480), nullptr, 1);
    // p under the staff, mf over a chord, f under one, a word.
    const struct {
        int measure;
        LONG at, code, placement;
    } marks[] = {{0, 0, 4, 4}, {1, 480, 6, 1}, {2, 960, 7, 2}, {3, 480, 16, 4}};
    // Each mark is placed on a tick where Melody starts a note, and its type and placement are set
    // before the layout draws it.
    for (const auto& m : marks) {
        CEngraveDynamicMark* mark = FindOrAddEngraveDynamicMarkAt(track, m.measure, T(m.at), nullptr, 1);
        mark->SetType(nullptr, m.code);
        mark->SetPlacement(nullptr, m.placement);
    }
    LayOut();
    ASSERT_GE(score->GetPageCount(), 1);
    const QImage page = RenderPage(*score, 0, 100);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_texts_marks.png");
    CheckAgainstGolden(page.copy(0, 0, page.width(), 260), "texts_and_marks");
}

}  // namespace
}  // namespace KE::test
