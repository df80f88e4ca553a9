// Engraved ornaments in the song file: every kind round trips byte for
// byte, and offsets beyond 16 bits travel in the wide-values pass, which is
// written only when some ornament needs it.
#include <cstdio>
#include <cstdlib>

#include "EngraveFixture.h"
#include "scrivel/engrave/EngraveArpeggio.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveMordent.h"
#include "scrivel/engrave/EngraveTremelo.h"
#include "scrivel/engrave/EngraveTrill.h"
#include "scrivel/engrave/EngraveTurn.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/TrackOrnaments.h"
#include "scrivel/song/SongFile.h"
#include "tests/SongBytes.h"

using namespace KE;
using namespace KE::test;

namespace {

// Saves songs built with the engraving fixture to bytes in memory, loads them and saves again;
// equal bytes from both saves show that loading kept what the file holds. Two tests edit the saved
// bytes by hand, one to break a value and expect a refusal, one to rebuild a record in its older
// layout. They find their place by searching for a known value or class name, so they depend on
// the exact layout of the record. The last test reads a prepared file instead. The expected
// offsets rest on 4/4 measures of 1920 ticks.
CTrack* FirstTrack(CSong& song) {
    POSITION pos = nullptr;
    return song.GetFirstTrack(pos, 1);
}

}  // namespace

class OrnamentStorageTest : public EngraveFixture {
protected:
    // Anchors the ornament at its start, so the start offset is 0 until a test moves the start.
    // The check is an EXPECT because fatal assertions need a function returning void; when adding
    // fails, the test goes on with whatever the lookup finds.
    CEngraveOrnament* Make(int type, const CLocation& start, const CLocation& end) {
        SOrnamentRecord r;
        r.start = r.anchor = start;
        r.end = end;
        r.type = type;
        EXPECT_TRUE(AddEngraveOrnament(nullptr, *track, r)) << type;
        return FindEngraveOrnamentStartingAt(*track, start, GetOrnamentClassForType(type));
    }
    // One ornament of each type code, on notes of their own.
    void FillEveryKind() {
        // Type codes are walked in numeric order over two slots a measure, so a code's place
        // follows from its number: the first at (0, 0), the second at (0, 960), the third at (1,
        // 0). Five measures hold ten slots, and the return below ends both loops once the last
        // code is used.
        int type = kOrnamentTrill;
        for (int measure = 0; measure < 5; ++measure)
            for (LONG at : {0, 960}) {
                if (type > kOrnamentTremoloPair) return;
                Note(measure, at, 60, L(measure, at + 480));
                Note(measure, at, 64, L(measure, at + 480));
                Note(measure, at, 67, L(measure, at + 480));
                Note(measure, at + 480, 62, L(measure, at + 960));
                Make(type++, L(measure, at), L(measure, at + 960));
            }
    }
};

TEST_F(OrnamentStorageTest, EveryKindRoundTripsByteForByte) {
    FillEveryKind();
    // The casts rely on the slot order of FillEveryKind: the third type code must be a turn and
    // the first a trill. Renumbering the codes would make a cast yield null here.
    dynamic_cast<CEngraveTurn*>(FindEngraveOrnamentStartingAt(*track, L(1, 0), nullptr))
        ->SetAccidentals(nullptr, kAccidentalSharp, kAccidentalFlat, false);
    dynamic_cast<CEngraveTrill*>(FindEngraveOrnamentStartingAt(*track, L(0, 0), nullptr))
        ->SetAccidentals(nullptr, kAccidentalNatural, kAccidentalNone, false);
    // A start before the anchor: a negative offset.
    CEngraveOrnament* early = Make(kOrnamentMordentDown, L(5, 0), L(5, 480));
    // Tick 1800 of measure 4 is 120 before the barline at 1920, so the offset from the anchor
    // becomes 1800 - 1920 = -120, which is checked after loading.
    early->SetStartLocation(nullptr, L(4, 1800));

    const FileBytes first = SaveSong(song);
    EXPECT_EQ(LastPassOf(first), 617) << "no wide values: the passes of older files";
    // Seeds for the song-file fuzz target are written from this song.
    if (const char* dir = std::getenv("KE_SONGFILE_SEED_DIR")) {
        // The seed is written before the song is loaded back, so it appears even when the rest of
        // the test fails.
        std::FILE* f = std::fopen((std::string(dir) + "/ornaments.ond").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(first.data(), 1, first.size(), f);
        std::fclose(f);
    }
    std::string error;
    std::unique_ptr<CSong> loaded = LoadSong(first, &error);
    ASSERT_TRUE(loaded) << error;
    // Comparing whole files also covers fields that the checks below do not read one by one.
    EXPECT_TRUE(SaveSong(*loaded) == first);

    CTrack* t = FirstTrack(*loaded);
    int type = kOrnamentTrill;
    for (int measure = 0; measure < 5; ++measure)
        for (LONG at : {0, 960}) {
            // This leaves the inner loop only; the outer one goes on and breaks at once in each
            // measure left, since type no longer changes.
            if (type > kOrnamentTremoloPair) break;
            CEngraveOrnament* o = FindEngraveOrnamentStartingAt(*t, L(measure, at), nullptr);
            ASSERT_TRUE(o) << type;
            // The lookup was given no class, so the class is compared here with the one the type
            // code calls for.
            EXPECT_EQ(o->GetRuntimeClass(), GetOrnamentClassForType(type));
            EXPECT_EQ(o->GetOrnamentType(), type);
            EXPECT_EQ(Tick(o->GetEndLocation()), Tick(L(measure, at + 960)));
            EXPECT_EQ(o->GetReservedWord(), 3);
            ++type;
        }
    bool noLower = false, noUpper = false;
    int upper = 0, lower = 0;
    // The values come back upper first, the order in which SetAccidentals took them, while the two
    // flags come lower first. Using a different sign on each side makes a swap show up.
    ASSERT_TRUE(FindEngraveOrnamentStartingAt(*t, L(1, 0), nullptr)->GetAccidentals(noLower, noUpper, upper, lower));
    EXPECT_EQ(upper, kAccidentalSharp);
    EXPECT_EQ(lower, kAccidentalFlat);
    CEngraveOrnament* negative = FindEngraveOrnamentAt(*t, L(4, 1800), false, RUNTIME_CLASS(CEngraveMordent));
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->GetStartOffset(), -120);
    EXPECT_EQ(negative->GetAnchorLocation(), L(5, 0));
}

TEST_F(OrnamentStorageTest, TrillLongerThanSeventeenMeasuresKeepsItsEnd) {
    const CMeterDef four(4, 4);
    // The trill ends at the start of measure 20, so both the conductor and the track must reach
    // past it; the track's measures are asked for separately.
    song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 16, FinalBarline::Stays);
    track->EnsureMeasureCount(nullptr, 24);
    Note(0, 0, 60, L(20, 0))->NormaliseTies(nullptr);
    CEngraveOrnament* trill = Make(kOrnamentTrillWavy, L(0, 0), L(20, 0));
    ASSERT_TRUE(trill);
    // 20 * 1920 is 38400, above 32767, the largest signed 16-bit value; offsets are signed because
    // a start may lie before its anchor. Seventeen measures, 32640 ticks, would still fit.
    ASSERT_EQ(trill->GetEndOffset(), 20 * 1920) << "more than 16 bits hold";
    std::vector<CEngraveOrnament*> pieces;
    // Barlines 1 to 19 carry a piece each; measure 20 is where the trill ends and gets none.
    EXPECT_EQ(trill->CollectContinuationPieces(pieces), 19) << "one piece at each later barline";

    const FileBytes first = SaveSong(song);
    EXPECT_EQ(LastPassOf(first), kWideValuesPass);
    if (const char* dir = std::getenv("KE_SONGFILE_SEED_DIR")) {
        std::FILE* f = std::fopen((std::string(dir) + "/ornaments_wide.ond").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(first.data(), 1, first.size(), f);
        std::fclose(f);
    }
    std::string error;
    std::unique_ptr<CSong> loaded = LoadSong(first, &error);
    ASSERT_TRUE(loaded) << error;
    CEngraveOrnament* back = FindEngraveOrnamentStartingAt(*FirstTrack(*loaded), L(0, 0), RUNTIME_CLASS(CEngraveTrill));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetEndLocation(), L(20, 0));
    EXPECT_FALSE(back->IsContinuationPiece());
    EXPECT_TRUE(SaveSong(*loaded) == first);
    // The last piece's start lies more than 16 bits before its anchor.
    CEngraveOrnament* last = FindEngraveOrnamentAt(*FirstTrack(*loaded), L(19, 0), false, nullptr);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->GetAnchorLocation(), L(19, 0));
    // The piece hangs on measure 19 but keeps the start of the whole trill, an offset of -19 *
    // 1920 = -36480, below the -32768 that 16 bits can hold.
    EXPECT_EQ(last->GetStartLocation(), L(0, 0));
    EXPECT_TRUE(last->IsContinuationPiece());
}

TEST_F(OrnamentStorageTest, DamagedWideValuesAreRefused) {
    const CMeterDef four(4, 4);
    song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 16, FinalBarline::Stays);
    track->EnsureMeasureCount(nullptr, 24);
    Note(0, 0, 60, L(20, 0))->NormaliseTies(nullptr);
    ASSERT_TRUE(Make(kOrnamentTrill, L(0, 0), L(20, 0)));
    FileBytes bytes = SaveSong(song);
    // The last 32-bit value of the pass is the end offset: its low half no longer matches the record.
    const size_t end = bytes.size() - 2 /* pass end */ - 4;
    bool found = false;
    for (size_t at = end + 4; at-- > 0 && !found;) {
        const std::uint32_t v = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                std::uint32_t(bytes[at + 3]) << 24;
        if (v == 20u * 1920u) {
            // 38400 is 0x9600, stored low byte first as 00 96 00 00, so flipping this bit turns it
            // into 38401.
            bytes[at] ^= 0x01;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    std::string error;
    EXPECT_FALSE(LoadSong(bytes, &error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

TEST_F(OrnamentStorageTest, RecordsBefore518StoreTwoLocations) {
    Note(1, 0, 60, L(1, 960));
    ASSERT_TRUE(Make(kOrnamentTrill, L(1, 0), L(1, 960)));
    const FileBytes current = SaveSong(song);
    // The trill's class record, then owner and next references, reserved word, start and end offsets.
    const std::string name = "CEngraveTrill";
    auto it = std::search(current.begin(), current.end(), name.begin(), name.end());
    ASSERT_NE(it, current.end());
    // This is the first byte after the class name, where the object's own fields begin. The four
    // bytes before the name are the class version and the name's length, two bytes each, low byte
    // first.
    const size_t record = size_t(it - current.begin()) + name.size();
    ASSERT_EQ(current[record - name.size() - 4] | current[record - name.size() - 3] << 8, 600);
    // 0x7FFF here would announce a longer reference, and the fixed step of 2 + 2 + 2 bytes to the
    // offsets would land in the wrong place.
    ASSERT_NE(current[record] | current[record + 1] << 8, 0x7FFF) << "a short owner reference";
    const size_t offsets = record + 2 + 2 + 2;
    ASSERT_EQ(current[offsets - 2], 3) << "the reserved word";

    FileBytes old(current.begin(), current.begin() + std::ptrdiff_t(offsets));
    // 517 is 0x0205, so the two bytes become 05 02 and the reader takes the older layout for this
    // class.
    old[record - name.size() - 4] = 517 & 0xFF;
    old[record - name.size() - 3] = 517 >> 8;
    // Start (1, 240/1920), end (1, 960/1920): measure, numerator, denominator, offset.
    for (int v : {1, 240, 1920, 0, 1, 960, 1920, 0}) {
        old.push_back(std::uint8_t(v & 0xFF));
        old.push_back(std::uint8_t(v >> 8));
    }
    // Skips the two 16-bit offsets, 4 bytes, which the eight 16-bit numbers above replace. The
    // record grows by 12 bytes and what follows it is kept unchanged.
    old.insert(old.end(), current.begin() + std::ptrdiff_t(offsets + 4), current.end());
    std::string error;
    std::unique_ptr<CSong> loaded = LoadSong(old, &error);
    ASSERT_TRUE(loaded) << error;
    CEngraveOrnament* trill = FindEngraveOrnamentAt(*FirstTrack(*loaded), L(1, 240), false, nullptr);
    ASSERT_TRUE(trill);
    EXPECT_EQ(trill->GetStartLocation(), L(1, 240));
    EXPECT_EQ(trill->GetEndLocation(), L(1, 960));
    EXPECT_EQ(trill->GetAnchorLocation(), L(1, 0));
    // The old record names no anchor, so the offset is worked out from the place the trill hangs
    // on: 240 - 0. Starting at 240 rather than the saved 0 proves that the rewritten values were
    // read.
    EXPECT_EQ(trill->GetStartOffset(), 240);
}

// A damaged song whose ornament offsets pass any tick is refused, and taking
// down what was read of it computes no tick out of range.
TEST(OrnamentStorageFile, OffsetsPastAnyTickAreTakenDownCleanly) {
    // This is a plain TEST without the fixture, so it registers the layer itself before loading.
    KE::RegisterEngraveLayer();
    FILE* file = std::fopen(KE_TEST_DATA_DIR "/ornament_offset_overflow.ond", "rb");
    ASSERT_NE(file, nullptr);
    std::vector<std::uint8_t> bytes(8192);
    // Shrinks the buffer to what was read, so the loader gets the true file length; a data file
    // over 8192 bytes would be cut short.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    KE::CSongLoadOptions options;
    options.quiet = true;
    std::unique_ptr<KE::CSong> song;
    EXPECT_FALSE(KE::CSong::LoadFromMemory(bytes.data(), bytes.size(), options, song));
    EXPECT_EQ(song, nullptr);
}
