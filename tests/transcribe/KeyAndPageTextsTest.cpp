// What an opened MIDI file shows a musician first: the key (the one that
// needs the fewest accidentals), plain spellings in keys of many sharps, a
// transposing instrument written in its own key, and the page texts and
// tempo mark the song starts with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../engrave/MeasureBuilder.h"
#include "../smf/SmfTestSupport.h"
#include "TranscribedFile.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngravePageText.h"
#include "scrivel/engrave/EngravePageTextList.h"
#include "scrivel/engrave/EngraveTempo.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/engrave/PitchSpelling.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/InstrumentTransposition.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"

using namespace KE;

namespace {

// Sharps as positive counts, flats as negative.
int Signed(const CKeySigDef& k) { return k.m_kind == kKeyFlats ? -int(k.m_count) : int(k.m_count); }

// The first track of that name wins; null means that there is none, so callers check before use.
CTrack* TrackNamed(CSong& song, const std::string& name) {
    for (CTrack* t : smf::tracksOf(song))
        if (t->GetName() == name) return t;
    return nullptr;
}

// Loads a file from the test data and transcribes it with the import defaults. The layer is
// registered here because these tests share no fixture that could do it once. Null is returned
// when the file does not load.
std::unique_ptr<CSong> Transcribed(const std::string& file, const std::string& fileName = {}) {
    RegisterEngraveLayer();
    std::unique_ptr<CSong> song = smf::load(smf::readFile(smf::testData("pages_key/" + file)));
    if (!song) return nullptr;
    song->SetUndoEnabled(0);
    // As the program names a song opened from a file.
    if (!fileName.empty()) song->SetFileName(fileName, 0);
    // The file name has to be set before this call, since an untitled song gets its title from it
    // here.
    EXPECT_EQ(TranscribeImportedSong(*song, tx::ImportDefaults(), SImportTranscriptionOptions()), 1);
    return song;
}

// The written names of a measure's notes ("Bb4"), as a reader reads them off the staff.
std::vector<std::string> WrittenNames(CSong& song, CTrack& track, int measure) {
    CMeasureEngravingPass pass;
    pass.EngraveMeasureRange(song, nullptr, measure, measure, nullptr);
    const SEngravedMeasure* m = pass.FindMeasure(&track, measure);
    std::vector<std::string> out;
    // A measure that the pass does not hold gives an empty list, which then fails the caller's
    // comparison.
    for (const SWrittenChord& c : m ? m->written.chords : std::vector<SWrittenChord>())
        for (const SWrittenHead& h : c.heads) {
            char letter = 'C';
            LONG octave = 4, semitone = 0;
            // Fills in the letter, the octave and the semitone of the unaltered note at that
            // height under the chord's own clef.
            GetPitchAtStaffPosition(h.staffPosition, c.clef, letter, octave, semitone);
            // The alteration is the head's pitch less that of the plain note. For B4 the plain
            // note is (4 + 1) * 12 + 11 = 71, so a written pitch of 70 gives -1 and the name
            // "Bb4".
            const int alteration = h.pitch + h.octaveShift - int((octave + 1) * 12 + semitone);
            // At most one of the two sign strings is non-empty, and a double alteration repeats
            // its sign.
            out.push_back(std::string(1, letter) + std::string(std::max(alteration, 0), '#') +
                          std::string(std::max(-alteration, 0), 'b') + std::to_string(octave));
        }
    return out;
}

struct SText {
    std::string text;
    int firstPage, laterPages, alignment;
    bool operator==(const SText& o) const {
        return text == o.text && firstPage == o.firstPage && laterPages == o.laterPages && alignment == o.alignment;
    }
};

std::vector<SText> PageTexts(CSong& song) {
    std::vector<SText> out;
    CEngravePageTextList* list = CEngravePageTextList::GetOrAdd(nullptr, song, false);
    // GetNext returns the entry at the position and moves the position on; a null list leaves the
    // result empty.
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
        const CEngravePageText* t = list->GetNext(pos);
        // Entry 0 is for the first page, entries 1 and 2 for the left and right pages after it.
        // Those two are expected to agree, so one number can stand for the later pages.
        const std::array<LONG, 3> pages = const_cast<CEngravePageText*>(t)->GetPageOptions();
        EXPECT_EQ(pages[1], pages[2]) << t->GetText() << ": left and right pages alike";
        out.push_back({t->GetText(), int(pages[0]), int(pages[1]), t->GetAlignment()});
    }
    return out;
}

}  // namespace

TEST(ImportedKeys, FewestAccidentalsWinOverHeldChords) {
    // A G-major tune in running eighths; two passages of chords on C-sharp,
    // D-sharp, G-sharp and A-sharp held for whole measures outweigh the tune's
    // note length (B major by length) but need few accidentals in G.
    auto song = Transcribed("key_sharp_passages.mid");
    ASSERT_TRUE(song);
    // One sharp is G major. It is checked in each measure, so a change of key around the chord
    // passages would fail as surely as a wrong key at the start.
    for (CTrack* t : smf::tracksOf(*song)) {
        SCOPED_TRACE(t->GetName());
        for (int i = 0; i < t->GetMeasureCount(); ++i)
            EXPECT_EQ(Signed(t->GetMeasure(i, nullptr, CreateMissing::No)->GetWrittenKey()), 1) << "measure " << i;
    }
}

TEST(ImportedKeys, PlainSpellingsInKeysOfManySharps) {
    // Written name of a spelled head: letter, then "#", "x", "b" or "bb".
    const auto name = [](const SWrittenHead& h) {
        // Indexed by the head's accidental. Codes without an entry of their own give no sign, so
        // the expected names tell which note is written but not whether a natural is printed.
        const char* kAlterations[] = {"", "#", "x", "", "b", "bb", "", ""};
        // The remainder of a negative step is negative in C++, so seven is added before the second
        // remainder: step -1 becomes 6, which is B.
        const LONG step = StepOfStaffPosition(h.staffPosition, kClefTreble);
        return std::string(1, "CDEFGAB"[((step % 7) + 7) % 7]) + kAlterations[h.accidental % 8];
    };
    struct Case {
        const char* what;
        CKeySigDef key;
        std::vector<std::vector<int>> cells;
        std::vector<std::string> written;  // every head, cell by cell, top down
    };
    const CKeySigDef bMajor(5, kKeySharps), fSharpMajor(6, kKeySharps);
    // Pitch 67 is G after a D-sharp but F-double-sharp inside the chord D-sharp, F-double-sharp,
    // A-sharp, under the same five sharps. The choice therefore has to come from the neighbouring
    // notes and not from the key alone.
    const Case cases[] = {
        {"G after D-sharp in B major, not F-double-sharp", bMajor, {{63}, {67}}, {"D#", "G"}},
        {"A after G-sharp in B major, not G-double-sharp", bMajor, {{68}, {69}}, {"G#", "A"}},
        {"D then D-sharp in B major, not C-double-sharp", bMajor, {{62}, {63}}, {"D", "D#"}},
        {"a pair of naturals in F-sharp major", fSharpMajor, {{67, 62}}, {"G", "D"}},
        {"the dominant of G-sharp minor keeps its F-double-sharp", bMajor, {{70, 67, 63}}, {"A#", "Fx", "D#"}},
    };
    for (const Case& c : cases) {
        SWrittenMeasure m = test::Measure(CMeterDef(4, 4), test::Grouping({2, 2}, 4));
        LONG at = 0;
        // Each cell is a chord struck together and lasts a quarter, so the second cell starts at
        // 480.
        for (const std::vector<int>& cell : c.cells) {
            SWrittenChord chord;
            chord.position = at;
            chord.duration = 480;
            for (int p : cell) {
                SWrittenHead h;
                h.pitch = p;
                chord.heads.push_back(h);
            }
            m.chords.push_back(chord);
            at += 480;
        }
        SSpellingContext context;
        context.key = c.key;
        // The heads go in with nothing but a pitch; spelling sets their staff position and
        // accidental in place. It must keep the heads in order, as the names are compared top
        // down.
        SpellStaffMeasure(m, context);
        std::vector<std::string> written;
        for (const SWrittenChord& chord : m.chords)
            for (const SWrittenHead& h : chord.heads) written.push_back(name(h));
        EXPECT_EQ(written, c.written) << c.what;
    }
}

TEST(ImportedKeys, InstrumentTranspositionByNameOrProgram) {
    struct Case {
        const char* name;
        int program, transposition;
    };
    // Values are semitones from the written note to the sounding one, so a trumpet in B flat is -2
    // and a tenor saxophone an octave and a tone, -14. Programs count from zero. An empty name
    // leaves the program to decide; otherwise the name can overrule it: "Trombone" with the
    // trumpet's program 56 gives 0, and "Tenor Sax" with the piano's program 0 still gives -14.
    // "Horns" stays at 0, while "Horn in F" with the same program gives -7.
    const Case cases[] = {
        {"", 56, -2},
        {"Trumpet", 56, -2},
        {"Trombone", 57, 0},
        {"Tuba", 58, 0},
        {"", 65, -9},
        {"", 66, -14},
        {"", 67, -21},
        {"", 60, -7},
        {"", 0, 0},
        {"Clarinet in A", 71, -3},
        {"Trumpet in D", 56, 2},
        {"Eb Clarinet", 71, 3},
        {"Trumpet in C", 56, 0},
        {"Trombone", 56, 0},
        {"Horn in F", 61, -7},
        {"Trumpet in B flat", 0, -2},
        {"Tenor Sax", 0, -14},
        {"Eb Alto Sax", 65, -9},
        {"Horns", 61, 0},
        {"Bass Clarinet", 71, -14},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstrumentTransposition(c.program, c.name), c.transposition) << c.name << " " << c.program;
    // The trumpet reads G in F; it does not read F in A-flat.
    EXPECT_TRUE(IsKeyWrittenFor(CKeySigDef(1, kKeyFlats), CKeySigDef(1, kKeySharps), -2));
    // The arguments are the sounding key, the written key and the transposition. An instrument
    // sounding nine semitones lower reads A, three sharps, when the song is in C.
    EXPECT_TRUE(IsKeyWrittenFor(CKeySigDef(0, kKeyNoAccidentals), CKeySigDef(3, kKeySharps), -9));
    // A song in A-flat needs B-flat, two flats, for this instrument, so one flat is refused. With
    // no transposition, as in the next check, a different key is refused too.
    EXPECT_FALSE(IsKeyWrittenFor(CKeySigDef(4, kKeyFlats), CKeySigDef(1, kKeyFlats), -2));
    EXPECT_FALSE(IsKeyWrittenFor(CKeySigDef(2, kKeyFlats), CKeySigDef(4, kKeyFlats), 0));
}

TEST(ImportedKeys, ATrumpetChunkInItsOwnKeyIsWrittenTransposed) {
    // The song in F; the trumpet's chunk gives G, its written key.
    auto song = Transcribed("key_trumpet.mid");
    ASSERT_TRUE(song);
    CTrack* trumpet = TrackNamed(*song, "Trumpet in Bb");
    CTrack* piano = TrackNamed(*song, "Piano");
    ASSERT_TRUE(trumpet && piano);
    EXPECT_EQ(trumpet->GetTransposition(), -2);
    EXPECT_EQ(piano->GetTransposition(), 0);
    const CTrackMeasure* first = trumpet->GetMeasure(0, nullptr, CreateMissing::No);
    ASSERT_TRUE(first);
    // Two semitones up from F is G, which moves the signed count by two, from one flat to one
    // sharp.
    EXPECT_EQ(Signed(first->GetWrittenKey()), 1) << "written in G";
    EXPECT_EQ(Signed(first->GetSoundingKey()), -1) << "sounding in F";
    EXPECT_EQ(Signed(piano->GetMeasure(0, nullptr, CreateMissing::No)->GetWrittenKey()), -1);
    // The staff writes each note a step above its sound.
    EXPECT_EQ(trumpet->GetWrittenPitchOffset(true), 2);
}

TEST(ImportedKeys, OnlyTheTransposingInstrumentOfABrassPieceIsWrittenTransposed) {
    // The trumpet's chunk, first, gives two flats; trombone and tuba four.
    auto song = Transcribed("key_brass.mid");
    ASSERT_TRUE(song);
    struct Case {
        const char* track;
        int transposition, writtenKey;
        std::vector<std::string> written;
    };
    // The three play the same four notes in different octaves. The trumpet sounds A-flat 4 and
    // reads B-flat 4, with two flats in place of four; the others read what they sound.
    const Case cases[] = {
        {"Trumpet", -2, -2, {"Bb4", "C5", "D5", "Eb5"}},
        {"Trombone", 0, -4, {"Ab3", "Bb3", "C4", "Db4"}},
        {"Tuba", 0, -4, {"Ab2", "Bb2", "C3", "Db3"}},
    };
    for (const Case& c : cases) {
        CTrack* track = TrackNamed(*song, c.track);
        ASSERT_TRUE(track) << c.track;
        EXPECT_EQ(track->GetTransposition(), c.transposition) << c.track;
        const CTrackMeasure* first = track->GetMeasure(0, nullptr, CreateMissing::No);
        ASSERT_TRUE(first) << c.track;
        EXPECT_EQ(Signed(first->GetWrittenKey()), c.writtenKey) << c.track;
        // The sounding key must be the same for the whole song, although the chunk that comes
        // first in the file gives a different one.
        EXPECT_EQ(Signed(first->GetSoundingKey()), -4) << c.track << " sounds in A-flat";
        EXPECT_EQ(WrittenNames(*song, *track, 0), c.written) << c.track;
    }
}

TEST(ImportedPageTexts, TitleBylineAndPageNumbers) {
    auto song = Transcribed("key_titled.mid", "/songs/Evening Walk");
    ASSERT_TRUE(song);
    // The title is the last part of the path, without its folder.
    EXPECT_EQ(song->GetTitle(), "Evening Walk") << "an untitled song takes its file name";
    const std::vector<SText> expected = {
        {"<songtitle>", 1, 0, kPageTextCentred},
        {"Copyright 2026 Anna Berg", 1, 0, kPageTextRight},
        {"<page>", 0, 1, kPageTextCentred},
    };
    EXPECT_EQ(PageTexts(*song), expected);
}

TEST(ImportedPageTexts, WithoutCopyrightAndWithTextsOfItsOwn) {
    auto song = Transcribed("key_untitled.mid");
    ASSERT_TRUE(song);
    const std::vector<SText> expected = {{"<songtitle>", 1, 0, kPageTextCentred}, {"<page>", 0, 1, kPageTextCentred}};
    EXPECT_EQ(PageTexts(*song), expected) << "no composer, no copyright: no byline";
    // A song that has page texts (a template's) keeps them as they are.
    CEngravePageTextList* list = CEngravePageTextList::GetOrAdd(nullptr, *song, false);
    ASSERT_TRUE(list);
    while (!list->IsEmpty()) list->GetHead()->Delete(nullptr, 1);
    (new CEngravePageText(nullptr, list))->SetText(nullptr, "Page <page> of the template");
    // Transcription has already added its texts once, so the list is emptied and given one text
    // before this direct call. Finding a second text afterwards would mean that the existing one
    // was ignored.
    AddImportedSongPageTexts(*song, nullptr);
    ASSERT_EQ(PageTexts(*song).size(), 1u);
    EXPECT_EQ(PageTexts(*song)[0].text, "Page <page> of the template");
}

TEST(ImportedPageTexts, FirstTempoBecomesATempoMark) {
    struct Case {
        const char* file;
        std::string mark;
    };
    const Case cases[] = {{"key_titled.mid", "\u2669 = 96"}, {"key_untitled.mid", "\u2669 = 132"}};
    for (const Case& c : cases) {
        auto song = Transcribed(c.file);
        ASSERT_TRUE(song);
        // The final 0 asks for an existing mark without adding one. Otherwise the check would
        // create the very mark it looks for.
        CEngraveTempo* mark = FindOrAddEngraveTempoAt(song->GetConductor(), 0, g_sliceZero, nullptr, 0);
        ASSERT_TRUE(mark) << c.file;
        EXPECT_EQ(mark->GetText(), c.mark) << c.file;
        // Asked again, the mark is not doubled or changed.
        AddTempoMarks(*song, nullptr);
        // Comparing pointers shows that the first mark is still in place and was not replaced by
        // an equal one.
        EXPECT_EQ(FindOrAddEngraveTempoAt(song->GetConductor(), 0, g_sliceZero, nullptr, 0), mark);
    }
}

TEST(ImportedPageTexts, TempoMarksInTheBarsMeterRoundedAndAtEachChange) {
    // A pickup of three eighths before 4/4; quarter = 90 (666667
    // microseconds), a ritardando of two steps within measure 2, quarter = 72
    // from measure 3 on, and quarter = 72 again from measure 5.
    std::vector<smf::Ev> conductor = {{0, smf::tempo(666667)}, {0, smf::meter(3, 3)}, {720, smf::meter(4, 2)}};
    // The pickup is measure 0 and lasts three eighths, 720 ticks, so measure m after it starts at
    // 720 + (m - 1) * 1920. The tempo changes below fall halfway through measure 2, on its last
    // quarter, and at the starts of measures 3 and 5.
    const int bar = 1920, start = 720;
    // 60,000,000 divided by the microseconds gives quarters per minute: 80 here and 75 at the next
    // step. Both lie inside the measure, so neither may leave a mark.
    conductor.push_back({std::uint32_t(start + bar + 960), smf::tempo(750000)});
    conductor.push_back({std::uint32_t(start + bar + 1440), smf::tempo(800000)});
    conductor.push_back({std::uint32_t(start + 2 * bar), smf::tempo(833333)});
    conductor.push_back({std::uint32_t(start + 4 * bar), smf::tempo(833333)});
    std::vector<smf::Ev> tune = {{0, smf::meta(3, "Tune")}};
    // Eighths fill the pickup and six bars. Each release comes 10 ticks before the next start, so
    // the events are already in order and need no sorting.
    for (int tick = 0; tick < start + 6 * bar; tick += 240) {
        tune.push_back({std::uint32_t(tick), smf::on(0, 72 + (tick / 240) % 5)});
        tune.push_back({std::uint32_t(tick + 230), smf::off(0, 72 + (tick / 240) % 5)});
    }
    RegisterEngraveLayer();
    std::unique_ptr<CSong> song = smf::load(
        smf::cat({smf::header(1, 2, 480), smf::track(conductor), smf::track(tune)}));
    ASSERT_TRUE(song);
    song->SetUndoEnabled(0);
    ASSERT_EQ(TranscribeImportedSong(*song, tx::ImportDefaults(), SImportTranscriptionOptions()), 1);
    // The measure numbers expected below hold only if the short first measure was taken as a
    // pickup.
    ASSERT_TRUE(song->GetConductor()->GetMeasureAt(0)->IsUpbeat());
    std::vector<std::pair<int, std::string>> marks;
    for (int m = 0; m < song->GetConductor()->GetMeasureCount(); ++m)
        if (CEngraveTempo* mark = FindOrAddEngraveTempoAt(song->GetConductor(), m, g_sliceZero, nullptr, 0))
            marks.emplace_back(m, mark->GetText());
    // 666667 microseconds give 89.99996, rounded to 90; counted in dotted quarters the same speed
    // would read 60. Measure 5 repeats the tempo of measure 3 and so gets no mark.
    const std::vector<std::pair<int, std::string>> expected = {{0, "\u2669 = 90"}, {3, "\u2669 = 72"}};
    EXPECT_EQ(marks, expected) << "the quarter of 4/4, not the dotted quarter of the pickup's 3/8";
}
