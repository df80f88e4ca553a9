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
#include "scrivel/engrave/PitchSpelling.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/InstrumentTransposition.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"

using namespace KE;

namespace {

// Sharps as positive counts, flats as negative.
int Signed(const CKeySigDef& k) { return k.m_kind == kKeyFlats ? -int(k.m_count) : int(k.m_count); }

CTrack* TrackNamed(CSong& song, const std::string& name) {
    for (CTrack* t : smf::tracksOf(song))
        if (t->GetName() == name) return t;
    return nullptr;
}

std::unique_ptr<CSong> Transcribed(const std::string& file, const std::string& fileName = {}) {
    RegisterEngraveLayer();
    std::unique_ptr<CSong> song = smf::load(smf::readFile(smf::testData("pages_key/" + file)));
    if (!song) return nullptr;
    song->SetUndoEnabled(0);
    // As the program names a song opened from a file.
    if (!fileName.empty()) song->SetFileName(fileName, 0);
    EXPECT_EQ(TranscribeImportedSong(*song, tx::ImportDefaults(), SImportTranscriptionOptions()), 1);
    return song;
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
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
        const CEngravePageText* t = list->GetNext(pos);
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
    for (CTrack* t : smf::tracksOf(*song)) {
        SCOPED_TRACE(t->GetName());
        for (int i = 0; i < t->GetMeasureCount(); ++i)
            EXPECT_EQ(Signed(t->GetMeasure(i, nullptr, CreateMissing::No)->GetWrittenKey()), 1) << "measure " << i;
    }
}

TEST(ImportedKeys, PlainSpellingsInKeysOfManySharps) {
    // Written name of a spelled head: letter, then "#", "x", "b" or "bb".
    const auto name = [](const SWrittenHead& h) {
        const char* kAlterations[] = {"", "#", "x", "", "b", "bb", "", ""};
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
        SpellStaffMeasure(m, context);
        std::vector<std::string> written;
        for (const SWrittenChord& chord : m.chords)
            for (const SWrittenHead& h : chord.heads) written.push_back(name(h));
        EXPECT_EQ(written, c.written) << c.what;
    }
}

TEST(ImportedKeys, TranspositionOfAWrittenKey) {
    struct Case {
        const char* what;
        CKeySigDef sounding, written;
        int program, transposition;
    };
    const Case cases[] = {
        {"B-flat trumpet in F reads G", CKeySigDef(1, kKeyFlats), CKeySigDef(1, kKeySharps), 56, -2},
        {"E-flat alto saxophone in C reads A", CKeySigDef(0, kKeyNoAccidentals), CKeySigDef(3, kKeySharps), 65, -9},
        {"horn in F, song in E-flat, reads B-flat", CKeySigDef(3, kKeyFlats), CKeySigDef(2, kKeyFlats), 60, -7},
        {"tenor saxophone an octave more", CKeySigDef(2, kKeyFlats), CKeySigDef(0, kKeyNoAccidentals), 66, -14},
        {"the same key: no transposition", CKeySigDef(2, kKeySharps), CKeySigDef(2, kKeySharps), 56, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranspositionOfWrittenKey(c.sounding, c.written, c.program), c.transposition) << c.what;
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
    EXPECT_EQ(Signed(first->GetWrittenKey()), 1) << "written in G";
    EXPECT_EQ(Signed(first->GetSoundingKey()), -1) << "sounding in F";
    EXPECT_EQ(Signed(piano->GetMeasure(0, nullptr, CreateMissing::No)->GetWrittenKey()), -1);
    // The staff writes each note a step above its sound.
    EXPECT_EQ(trumpet->GetWrittenPitchOffset(true), 2);
}

TEST(ImportedPageTexts, TitleBylineAndPageNumbers) {
    auto song = Transcribed("key_titled.mid", "/songs/Evening Walk");
    ASSERT_TRUE(song);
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
        CEngraveTempo* mark = FindOrAddEngraveTempoAt(song->GetConductor(), 0, g_sliceZero, nullptr, 0);
        ASSERT_TRUE(mark) << c.file;
        EXPECT_EQ(mark->GetText(), c.mark) << c.file;
        // Asked again, the mark is not doubled or changed.
        AddFirstTempoMark(*song, nullptr);
        EXPECT_EQ(FindOrAddEngraveTempoAt(song->GetConductor(), 0, g_sliceZero, nullptr, 0), mark);
    }
}
