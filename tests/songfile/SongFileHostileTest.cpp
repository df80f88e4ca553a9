// Crafted and damaged song files: each is refused with a clear error, never a
// crash, a hang or a huge allocation, and whatever the failed read created is
// freed (the test program runs under the leak checker).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SongFileTestSupport.h"
#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/SongFile.h"
#include "undo/UndoManager.h"

using namespace KE;
using namespace KE::songfile_test;

namespace {

// What a read ended in: the archive's exception with its cause, or an engine
// error with its code, and the text either carries.
struct SRefusal {
    enum class EBy { nothing, archive, engine } by = EBy::nothing;
    int code = 0;  // the archive's cause or the engine's error code
    std::string text;
};

// Crafted files are all refused by the archive's checks while reading (the
// entry point turns that into the damaged-file error); an engine error or a
// different cause means another check fired, or none.
SRefusal Archive(CArchiveException::Cause cause, const char* text) {
    return {SRefusal::EBy::archive, int(cause), text};
}

// Reads the bytes as the song reader does and says how the read failed.
SRefusal ReadRefusal(const Bytes& bytes) {
    CUndoManager::SetCurrentUndoManager(nullptr);
    CArchive ar(bytes.data(), bytes.size());
    try {
        std::unique_ptr<CSong> song(CSongFile::ReadSongObject(ar));
    } catch (const CArchiveException& e) {
        return {SRefusal::EBy::archive, int(e.m_cause), e.what()};
    } catch (const COndrelException& e) {
        return {SRefusal::EBy::engine, e.GetCode(), e.GetMessage() + "\n" + e.GetDetail()};
    }
    return {};
}

const char* ByName(SRefusal::EBy by) {
    switch (by) {
    case SRefusal::EBy::archive:
        return "archive error";
    case SRefusal::EBy::engine:
        return "engine error";
    default:
        return "no error";
    }
}

// The read fails as expected, and the entry point reports the same reason.
::testing::AssertionResult RefusedWith(const Bytes& bytes, const SRefusal& want) {
    const SRefusal got = ReadRefusal(bytes);
    if (got.by != want.by || got.code != want.code || got.text.find(want.text) == std::string::npos)
        return ::testing::AssertionFailure()
               << "expected " << ByName(want.by) << " " << want.code << " with \"" << want.text << "\", got "
               << ByName(got.by) << " " << got.code << ": " << got.text;
    std::string error;
    if (Load(bytes, &error)) return ::testing::AssertionFailure() << "the entry point read it";
    if (error.find(want.text) == std::string::npos)
        return ::testing::AssertionFailure() << "the entry point says: " << error;
    return ::testing::AssertionSuccess();
}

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
    using A = CArchiveException;
    const struct {
        EDamage damage;
        const char* name;
        SRefusal error;
    } cases[] = {
        {EDamage::trackFirst, "a plain track first",
         Archive(A::badFormat, "the track list does not start with the conductor")},
        {EDamage::trackTwice, "a track listed twice", Archive(A::badFormat, "damaged song: a track listed twice")},
        {EDamage::secondConductor, "a second conductor", Archive(A::badFormat, "damaged song: a second conductor")},
        {EDamage::songInTrackList, "a song inside the song", Archive(A::badFormat, "a song inside the song")},
        {EDamage::staffOfOtherPart, "a staff of another part",
         Archive(A::badFormat, "damaged song: a staff of another part")},
        {EDamage::staffOfStrayTrack, "a staff of a track outside the song",
         Archive(A::badFormat, "damaged song: a staff of a track that is not in the song")},
        {EDamage::partTwice, "a part listed twice", Archive(A::badFormat, "damaged song: a part listed twice")},
        {EDamage::partListEnds, "the part list's ends",
         Archive(A::badFormat, "damaged song: the ends of the part list")},
        {EDamage::currentPartOutside, "a current part outside the list",
         Archive(A::badFormat, "damaged song: the current part is not one of the song's parts")},
        {EDamage::pageTexts, "the song where its page texts go",
         Archive(A::badClass, "reference to a CSong where CEngravePageTextList was expected")},
        {EDamage::hugeTrackCount, "a huge track count",
         Archive(A::badFormat, "count 2147483647 exceeds the data left")},
        {EDamage::strayTrack, "a track only an event stream names",
         Archive(A::badFormat, "damaged song: the events of a track")},
        // The other song can only be a record inside this one.
        {EDamage::fontTableOfOtherSong, "a font table of another song",
         Archive(A::badFormat, "a song inside the song")},
        {EDamage::sysexListHole, "an empty place in the named SysEx list",
         Archive(A::badFormat, "damaged song: the named SysEx list")},
        {EDamage::sysexListHoleCut, "the same in a file that ends there",
         Archive(A::badFormat, "damaged song: the named SysEx list")},
    };
    for (const auto& c : cases) {
        SSongRecord r = TwoParts();
        r.damage = c.damage;
        EXPECT_TRUE(RefusedWith(WriteSongRecord(r), c.error)) << c.name;
    }
}

TEST(SongFileHostile, ForeignAndUnknownObjectsAreRefused) {
    using A = CArchiveException;
    // The file's object is not a song.
    Builder notSong;
    notSong.Object("CTrackList", 600);
    notSong.Word(0).Null();
    // A class no program knows.
    Builder unknown;
    unknown.Object("CSongOfTomorrow", 600);
    // A song whose track list is an object of another class.
    Builder wrong;
    wrong.Object("CSong", 600);
    wrong.Word(617).Word(0);
    wrong.Object("CStaffDescription", 600);
    const struct {
        const char* name;
        Bytes bytes;
        SRefusal error;
    } cases[] = {
        {"not a song", notSong.bytes, Archive(A::badClass, "object of class CTrackList where CSong was expected")},
        {"an unknown class", unknown.bytes, Archive(A::badClass, "unknown class \"CSongOfTomorrow\"")},
        {"a track list of another class", wrong.bytes,
         Archive(A::badClass, "object of class CStaffDescription where CTrackList was expected")},
        {"no bytes", Bytes{}, Archive(A::endOfFile, "unexpected end of file")},
        {"half a record", Bytes{0xFF, 0xFF}, Archive(A::endOfFile, "unexpected end of file")},
    };
    for (const auto& c : cases) EXPECT_TRUE(RefusedWith(c.bytes, c.error)) << c.name;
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
        deep.Byte(0)
            .Byte(1)
            .Str("")
            .Word(0)
            .Word(0)
            .Word(0)
            .Str("")
            .Str("")
            .Str("")
            .Byte(0)
            .Word(0)
            .Word(16)
            .Word(16)
            .Word(5);
        deep.Object("CEventStream", 600);
    }
    EXPECT_TRUE(RefusedWith(deep.bytes, Archive(CArchiveException::tooDeep, "objects nested too deeply")));
}
