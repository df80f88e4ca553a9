// Crafted and damaged song files: each is refused with a clear error, never a
// crash, a hang or a huge allocation, and whatever the failed read created is
// freed (the test program runs under the leak checker).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SongFileTestSupport.h"
#include "scrivel/song/Song.h"

using namespace KE;
using namespace KE::songfile_test;

namespace {

SSongRecord TwoParts() {
    SSongRecord r;
    r.tracks = {{" "}, {"Piano", 0}, {"Bass", 1}};
    r.parts = {{"Score", {{0}, {1}, {2}}}, {"Bass part", {{0}, {2}}}};
    return r;
}

}  // namespace

TEST(SongFileHostile, TheUndamagedRecordReads) {
    std::string error;
    auto song = Load(WriteSongRecord(TwoParts()), &error);
    ASSERT_TRUE(song) << error;
}

TEST(SongFileHostile, CraftedStructuresAreRefused) {
    const struct {
        EDamage damage;
        const char* name;
    } cases[] = {
        {EDamage::trackFirst, "a plain track first"},
        {EDamage::trackTwice, "a track listed twice"},
        {EDamage::secondConductor, "a second conductor"},
        {EDamage::songInTrackList, "a song inside the song"},
        {EDamage::staffOfOtherPart, "a staff of another part"},
        {EDamage::staffOfStrayTrack, "a staff of a track outside the song"},
        {EDamage::partTwice, "a part listed twice"},
        {EDamage::partListEnds, "the part list's ends"},
        {EDamage::currentPartOutside, "a current part outside the list"},
        {EDamage::pageTexts, "page texts of an unknown kind"},
        {EDamage::hugeTrackCount, "a huge track count"},
        {EDamage::strayTrack, "a track only an event stream names"},
        {EDamage::fontTableOfOtherSong, "a font table of another song"},
        {EDamage::sysexListHole, "an empty place in the named SysEx list"},
        {EDamage::sysexListHoleCut, "the same in a file that ends there"},
    };
    for (const auto& c : cases) {
        SSongRecord r = TwoParts();
        r.damage = c.damage;
        std::string error;
        auto song = Load(WriteSongRecord(r), &error);
        EXPECT_FALSE(song) << c.name;
        EXPECT_NE(error, "") << c.name;
    }
}

TEST(SongFileHostile, ForeignAndUnknownObjectsAreRefused) {
    // The file's object is not a song.
    Builder notSong;
    notSong.Object("CTrackList", 600);
    notSong.Word(0).Null();
    std::string error;
    EXPECT_FALSE(Load(notSong.bytes, &error));
    EXPECT_NE(error, "");
    // A class no program knows.
    Builder unknown;
    unknown.Object("CSongOfTomorrow", 600);
    EXPECT_FALSE(Load(unknown.bytes, &error));
    // A song whose track list is an object of another class.
    Builder wrong;
    wrong.Object("CSong", 600);
    wrong.Word(617).Word(0);
    wrong.Object("CStaffDescription", 600);
    EXPECT_FALSE(Load(wrong.bytes, &error));
    // Empty and tiny inputs.
    EXPECT_FALSE(Load(Bytes{}, &error));
    EXPECT_FALSE(Load(Bytes{0xFF, 0xFF}, &error));
}

// Every prefix of a file either fails cleanly or, cut where a later pass
// would begin or end, reads as a damaged song.
TEST(SongFileHostile, EveryTruncationFailsCleanly) {
    auto song = MakeSmallSong();
    const Bytes file = Save(*song);
    HostMessages host;
    for (size_t n = 0; n < file.size(); ++n) {
        Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(n));
        std::string error;
        auto read = Load(cut, &error);
        if (read) {
            EXPECT_TRUE(read->WasReadIncomplete()) << n;
        } else {
            EXPECT_NE(error, "") << n;
        }
    }
}

// Any single damaged byte is read or refused, never more.
TEST(SongFileHostile, EveryDamagedByteIsHandled) {
    auto song = MakeSmallSong();
    const Bytes file = Save(*song);
    HostMessages host;
    for (size_t i = 0; i < file.size(); ++i) {
        Bytes damaged = file;
        damaged[i] ^= 0xFF;
        std::string error;
        auto read = Load(damaged, &error);
        if (!read) {
            EXPECT_NE(error, "") << i;
            continue;
        }
        // What was read writes and reads back.
        Bytes again = Save(*read);
        EXPECT_TRUE(Load(again)) << i;
    }
}

// Object records nested beyond the archive's limit are refused, not followed.
TEST(SongFileHostile, DeepNestingIsRefused) {
    Builder deep;
    deep.Object("CSong", 600);
    deep.Word(617).Word(0);
    deep.Object("CTrackList", 600);
    deep.Word(1);
    // Each track's event stream names a new track as its owner, and so on.
    for (int i = 0; i < 2000; ++i) {
        deep.Object(i == 0 ? "CConductor" : "CTrack", 600);
        deep.Byte(0).Byte(1).Str("").Word(0).Word(0).Word(0).Str("").Str("").Str("").Byte(0).Word(0).Word(16).Word(16)
            .Word(5);
        deep.Object("CEventStream", 600);
    }
    std::string error;
    EXPECT_FALSE(Load(deep.bytes, &error));
    EXPECT_NE(error, "");
}
