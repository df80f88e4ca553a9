// The engraved layer inside whole song files: every stored class round trips
// byte for byte, page texts and brackets included; the load fix-ups that
// concern engraved objects; and the key-mode pass.
#include <cstdio>
#include <cstdlib>

#include "EngraveFixture.h"
#include "scrivel/engrave/EngraveArticulation.h"
#include "scrivel/engrave/EngraveBeamGroup.h"
#include "scrivel/engrave/EngraveBiabStyle.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveDynamicMark.h"
#include "scrivel/engrave/EngraveFingering.h"
#include "scrivel/engrave/EngraveFreeText.h"
#include "scrivel/engrave/EngraveInstrumentSoundChange.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/EngraveMarker.h"
#include "scrivel/engrave/EngravePageText.h"
#include "scrivel/engrave/EngravePageTextList.h"
#include "scrivel/engrave/EngraveRehearsalMark.h"
#include "scrivel/engrave/EngraveSpelling.h"
#include "scrivel/engrave/EngraveTempo.h"
#include "scrivel/engrave/EngraveTextCell.h"
#include "scrivel/engrave/EngraveTie.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "tests/SongBytes.h"

using namespace KE;
using namespace KE::test;

namespace {

// The song's tracks after the conductor, in order.
std::vector<CTrack*> Tracks(CSong& song) {
    // GetFirstTrack sets the position and GetNextTrack moves it on until it returns null, so the
    // result keeps the song's own track order. The tests rely on that: at(0) is the fixture's
    // track and at(1) the one added after it.
    std::vector<CTrack*> out;
    POSITION pos = nullptr;
    for (CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos)) out.push_back(t);
    return out;
}

// The last-pass word follows the song's class record.
}  // namespace

// FillEveryClass serves two tests, the byte-for-byte round trip and the damage run. A class added
// to the layer has to be put in there to be covered by either.
class SongFileJoinTest : public EngraveFixture {
protected:
    // One object of every engraved class the layer stores.
    void FillEveryClass() {
        // The note starts at 0:0 and ends at 1:480, so it crosses a barline: with 1920 ticks to a
        // measure it lasts 2400. The tie set further down names its pitch, 64.
        CEngraveNote* note = Note(0, 0, 64, L(1, 480));
        note->SetCourtesyAccidental(nullptr, 1);
        note->SetNoteHeadShape(nullptr, 7);
        Note(0, 960, 67, L(0, 1440), 1);
        Note(0, 960, 55, L(0, 1440), 2);
        CTrackMeasureSlice* s = S(0, 0);
        FindOrAddEngraveLyric(s, nullptr, 1)->SetText(nullptr, "la");
        FindOrAddEngraveChordName(s, nullptr, 1)->SetText(nullptr, "Cmaj7");
        FindOrAddEngraveSpelling(S(0, 480), nullptr, 1)->SetText(nullptr, "F#");
        FindOrAddEngraveTempo(S(1, 0), nullptr, 1)->SetText(nullptr, "Allegro");
        FindOrAddEngraveMarker(S(1, 0), nullptr, 1)->SetText(nullptr, "Verse");
        FindOrAddEngraveInstrumentSoundChange(S(1, 480), nullptr, 1)->SetText(nullptr, "Strings");
        FindOrAddEngraveDynamicMark(S(2, 0), nullptr, 1);
        FindOrAddEngraveRehearsalMark(S(2, 0), nullptr, 1)->SetText(nullptr, "A");
        FindOrAddEngraveTie(S(0, 0), nullptr, 1)->SetDirection(nullptr, 64, 1);
        FindOrAddEngraveFingering(S(0, 0), nullptr, 1);
        FindOrAddEngraveBiabStyle(S(3, 0), nullptr, 1);
        (new CEngraveTextCell(nullptr, S(3, 480)))->SetText(nullptr, "cell");
        // Articulations and beam groups hang on a slice's voice record rather than on the slice
        // itself, so the record is created first if the slice has none.
        CTrackMeasureSliceVoice* voice = s->GetVoiceRecord(kVoiceSingle, nullptr, CreateMissing::Yes);
        FindOrAddEngraveArticulation(voice, nullptr, 1)->AddArticulation(nullptr, 3, 1);
        new CEngraveBeamGroup(nullptr, voice);
        (new CEngraveFreeText(nullptr, M(2), T(240)))->SetText(nullptr, "free");
        // The order of the two texts matters, as the round trip expects "<songtitle>" at the head
        // of the list.
        CEngravePageTextList* texts = CEngravePageTextList::GetOrAdd(nullptr, song, true);
        (new CEngravePageText(nullptr, texts))->SetText(nullptr, "<songtitle>");
        (new CEngravePageText(nullptr, texts))->SetText(nullptr, "Page <page>");
        CTrack* second = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        // The new track gets the same eight measures the tests use on the first one, and then
        // serves as the lower end of the brace.
        second->EnsureMeasureCount(nullptr, 8);
        // The bracket list belongs to the conductor's first measure, and the loaded song is
        // searched for it in the same place.
        CEngraveBracketList* brackets = CEngraveBracketList::GetOrAdd(nullptr, song.GetConductor()->GetMeasureAt(0),
                                                                      true);
        const std::string name = "Piano";
        CEngraveBracket* brace = brackets->AddBracket(nullptr, track, second, kEngraveBrace, &name);
        // The bracket was created with a full name alone. This call adds the abbreviated one,
        // which the round trip reads back as "Pno.".
        brace->SetGroupNames(nullptr, "Piano", "Pno.");
        brace->SetTopAdjustment(nullptr, 12);
        brackets->AddBracket(nullptr, track, track, kEngraveSquareBracket, nullptr);
    }
};

// Saves, loads and saves again, then compares the two byte strings. That catches a field lost or
// changed on the way without naming it; the checks after it look at pointers and values which
// equal bytes alone would not prove right.
TEST_F(SongFileJoinTest, EveryEngravedClassRoundTripsByteForByte) {
    FillEveryClass();
    const FileBytes first = SaveSong(song);
    EXPECT_EQ(LastPassOf(first), 617) << "no minor key: no key-mode pass";
    // Seeds for the song-file fuzz target are written from this song.
    if (const char* dir = std::getenv("KE_SONGFILE_SEED_DIR")) {
        // Binary mode keeps the platform from translating line ends inside the song. The directory
        // has to exist already, since fopen returns null otherwise and the assertion ends the
        // test.
        std::FILE* f = std::fopen((std::string(dir) + "/engraved.ond").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(first.data(), 1, first.size(), f);
        std::fclose(f);
    }
    std::string error;
    std::unique_ptr<CSong> loaded = LoadSong(first, &error);
    ASSERT_TRUE(loaded) << error;
    const FileBytes second = SaveSong(*loaded);
    // Finds the offset of the first differing byte for the failure message. If one file is a
    // prefix of the other, this is the length of the shorter one.
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    // Comparing inside EXPECT_TRUE keeps the contents of both files out of the message, which
    // gives the sizes and the offset instead.
    EXPECT_TRUE(second == first) << "sizes " << first.size() << " and " << second.size() << ", first difference at "
                                 << at;

    ASSERT_TRUE(loaded->HasPageTexts());
    auto* texts = dynamic_cast<CEngravePageTextList*>(loaded->GetPageTextList());
    ASSERT_TRUE(texts);
    ASSERT_EQ(texts->GetCount(), 2);
    EXPECT_EQ(texts->GetHead()->GetText(), "<songtitle>");
    // The text must point at the song it was loaded into, not at the song that was saved.
    EXPECT_EQ(texts->GetHead()->GetPageTextSong(), loaded.get());

    auto* brackets = dynamic_cast<CEngraveBracketList*>(loaded->GetConductor()->GetMeasureAt(0)->GetBracketList());
    ASSERT_TRUE(brackets);
    ASSERT_EQ(brackets->GetCount(), 2);
    CEngraveBracket* brace = brackets->GetFirst();
    EXPECT_EQ(brace->GetKind(), kEngraveBrace);
    EXPECT_EQ(brace->GetShortName(), "Pno.");
    EXPECT_EQ(brace->GetTopAdjustment(), 12);
    // Brackets refer to tracks by pointer, so a loaded brace has to be joined to the loaded song's
    // own tracks, first and last alike.
    EXPECT_EQ(brace->GetFirstTrack(), Tracks(*loaded).at(0));
    EXPECT_EQ(brace->GetLastTrack(), Tracks(*loaded).at(1));
}

TEST_F(SongFileJoinTest, BlankTextsGoOnReading) {
    (new CEngraveFreeText(nullptr, M(0), T(0)))->SetText(nullptr, " \r\n ");
    (new CEngraveFreeText(nullptr, M(0), T(480)))->SetText(nullptr, "kept");
    (new CEngraveTextCell(nullptr, S(1, 0)))->SetText(nullptr, "  ");
    (new CEngraveTextCell(nullptr, S(1, 480)))->SetText(nullptr, "kept");
    // The blank texts are present when the song is saved. After loading, just the "kept" ones may
    // remain, which also shows that reading went on correctly past the blank ones.
    std::unique_ptr<CSong> loaded = LoadSong(SaveSong(song));
    ASSERT_TRUE(loaded);
    CTrack* t = Tracks(*loaded).at(0);
    int freeTexts = 0;
    for (CTrackMeasureFreeText* f = t->GetMeasure(0, nullptr, CreateMissing::No)->GetFirstFreeText(); f;
         f = f->GetNextInMeasure())
        ++freeTexts;
    EXPECT_EQ(freeTexts, 1);
    // A cell reading "kept" adds 1 and any other cell adds 100, so a blank cell that survived
    // would give 101 and could not be mistaken for a second good one.
    int cells = 0;
    for (CTrackMeasureSlice* s = t->GetMeasure(1, nullptr, CreateMissing::No)->GetFirstSlice(); s; s = s->GetNext())
        for (CTrackMeasureSliceEngrave* o : s->GetAttachedObjects())
            if (auto* cell = dynamic_cast<CEngraveTextCell*>(o)) cells += cell->GetTextValue() == "kept" ? 1 : 100;
    EXPECT_EQ(cells, 1);
}

TEST_F(SongFileJoinTest, BracketsOfTracksThatAreGoneAreDeleted) {
    CTrack* other = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    CEngraveBracketList* list = CEngraveBracketList::GetOrAdd(nullptr, song.GetConductor()->GetMeasureAt(0), true);
    list->AddBracket(nullptr, track, other, kEngraveBrace, nullptr);
    list->AddBracket(nullptr, other, other, kEngraveSquareBracket, nullptr);
    list->AddBracket(nullptr, track, track, kEngraveSquareBracket, nullptr);
    // The hook is called directly with the tracks that count as present. The other track is still
    // in the song but not in this list, so both brackets that touch it go, even the brace whose
    // first track remains.
    CSongFile::s_engravedHooks.removeDanglingBrackets(*song.GetConductor()->GetMeasureAt(0), {track});
    ASSERT_EQ(list->GetCount(), 1);
    // The brace and the last bracket both begin at the first track, so it is the last track that
    // tells which of them was kept.
    EXPECT_EQ(list->GetFirst()->GetLastTrack(), track);
    list->RemoveBracketOfTrack(nullptr, track);
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(SongFileJoinTest, BracketRecordsOfOlderFiles) {
    // Names arrive with 515 (full) and 516 (abbreviated).
    for (int schema : {514, 515, 516}) {
        Bytes b;
        // The fields are written by hand in stored order. The word 0xFFF0 is the top adjustment
        // and must come back as 65520; read with a sign it would be -16.
        b.newClass("CEngraveBracket", schema).null().null().w(1).null().null().w(0).w(0xFFF0).w(5);
        if (schema >= 515) b.text("Strings");
        if (schema >= 516) b.text("Str.");
        Loaded in(b.Take(), schema);
        CEngraveBracket* bracket = in.Read<CEngraveBracket>();
        ASSERT_TRUE(bracket) << schema;
        EXPECT_EQ(bracket->GetTopAdjustment(), 0xFFF0) << "offsets read without sign";
        EXPECT_EQ(bracket->GetFullName(), schema >= 515 ? "Strings" : "") << schema;
        EXPECT_EQ(bracket->GetShortName(), schema >= 516 ? "Str." : "") << schema;
        // Nothing left over means the reader took exactly the fields this schema has: no name at
        // 514, one at 515 and both at 516.
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
    // A list claiming more brackets than the bytes hold is refused.
    Bytes b;
    // The count says 0x7000, or 28672 brackets, while no bracket follows. The test asks just that
    // the read does not succeed, not which error it gives.
    b.newClass("CEngraveBracketList", 600).null().w(0x7000);
    EXPECT_NE(TryRead([&] {
                  Loaded in(b.Take());
                  in.Read<CEngraveBracketList>();
              }),
              ReadResult::ok);
}

TEST_F(SongFileJoinTest, MinorKeysAreKeptByTheKeyModePass) {
    CEventStream* conductor = song.GetConductor()->GetEventStream();
    // One minor key at tick 0 is enough to make the song write the key-mode pass. The major key at
    // tick 1920, in measure 1, checks that the pass does not turn its neighbours minor.
    new CEventKeySig(nullptr, conductor, 0, 0, 3, true, CEventKeySig::kMinor);
    new CEventKeySig(nullptr, conductor, 1920, 1, 1, true, CEventKeySig::kMajor);
    const FileBytes file = SaveSong(song);
    EXPECT_EQ(LastPassOf(file), int(kKeyModePass));
    std::unique_ptr<CSong> loaded = LoadSong(file);
    ASSERT_TRUE(loaded);
    std::vector<int> modes;
    for (CMidiEvent* e = loaded->GetConductor()->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (auto* key = dynamic_cast<CEventKeySig*>(e)) modes.push_back(key->GetMode());
    EXPECT_EQ(modes, (std::vector<int>{CEventKeySig::kMinor, CEventKeySig::kMajor}));
    // The loaded song must choose the key-mode pass by itself and write the same bytes, so the
    // modes have to live in the events and not just in the file.
    EXPECT_EQ(SaveSong(*loaded), file);

    // Back to major: the song writes last pass 617 again.
    for (CMidiEvent* e = conductor->GetHead(); e; e = e->GetNext())
        if (auto* key = dynamic_cast<CEventKeySig*>(e)) key->SetMode(nullptr, CEventKeySig::kMajor);
    EXPECT_EQ(LastPassOf(SaveSong(song)), 617);
}

TEST_F(SongFileJoinTest, AKeyModePassCutShortLoadsWithTheModesRead) {
    // The minor key is what puts a key-mode pass into the file. Without it the bytes cut off below
    // would belong to something else.
    new CEventKeySig(nullptr, song.GetConductor()->GetEventStream(), 0, 2, 4, true, CEventKeySig::kMinor);
    FileBytes file = SaveSong(song);
    file.resize(file.size() - 8);  // into the last track's modes
    std::unique_ptr<CSong> loaded = LoadSong(file);
    ASSERT_TRUE(loaded);
    // A file cut off in this pass still gives a song, but the song remembers that it was not read
    // to the end.
    EXPECT_TRUE(loaded->WasReadIncomplete());
}

// Every damaged copy of a song holding every engraved class either loads or
// fails with an error; the sanitizer build checks that a failed read frees
// all it made, objects read half way included.
TEST_F(SongFileJoinTest, DamagedEngravedSongsFailCleanly) {
    FillEveryClass();
    const FileBytes file = SaveSong(song);
    int failed = 0;
    // Damages one byte per round. Odd offsets have their top bit flipped, so 0x05 becomes 0x85;
    // even offsets are overwritten with 0x32.
    for (size_t at = 0; at < file.size(); ++at) {
        // Counts, tags and indices all take a high bit or a small value.
        const std::uint8_t value = at % 2 ? std::uint8_t(file[at] ^ 0x80) : std::uint8_t(0x32);
        // An even offset may hold 0x32 already, and the copy would then be undamaged. A flipped
        // bit always differs.
        if (value == file[at]) continue;
        // A fresh copy each round keeps the damage to a single byte, so a failure message names
        // the one offset that caused it.
        FileBytes damaged = file;
        damaged[at] = value;
        std::string error;
        if (!LoadSong(damaged, &error)) {
            ++failed;
            EXPECT_FALSE(error.empty()) << "byte " << at;
        }
    }
    // The error check above runs just for failed loads. Without this line, a loader that accepted
    // every damaged file would pass the test.
    EXPECT_GT(failed, 0);
}
