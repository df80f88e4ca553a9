// The song file's frame: the header, the later passes in order each closed by
// its end marker, write-read-write of whole songs, and files whose passes end
// early or go on beyond this program's last pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SongFileTestSupport.h"
#include "scrivel/events/EventArena.h"
#include "scrivel/events/EventPassThrough.h"
#include "scrivel/events/EventPool.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/NamedSysExList.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackMidMeasureClef.h"

using namespace KE;
using namespace KE::songfile_test;

namespace {

CTrack* TrackNamed(CSong& song, const std::string& name) {
    POSITION pos = nullptr;
    // The position is only there because the search wants one; it starts at null and is dropped
    // afterwards. Callers that cannot be sure of the name must check the result for null.
    return song.GetTrackList()->FindTrackByName(name, &pos);
}

}  // namespace

TEST(SongFileFrame, NewSongIsTheHeaderTheBasePassAndEmptyPasses) {
    CSong song(nullptr, nullptr, nullptr, 0);
    const Bytes file = Save(song);
    // New class, schema 600, "CSong", then the last pass 617.
    const Bytes header = {0xFF, 0xFF, 0x58, 0x02, 0x05, 0x00, 'C', 'S', 'o', 'n', 'g', 0x69, 0x02};
    // The size is checked first because the next line builds a range of that length. Words are
    // stored low byte first: 0x58 0x02 is 600 and 0x69 0x02 is 617.
    ASSERT_GE(file.size(), header.size());
    EXPECT_TRUE(SameBytes(Bytes(file.begin(), file.begin() + std::ptrdiff_t(header.size())), header));

    // With no measures and one part without staves, the later passes hold
    // only the part's last font slot (609), the song's own word (613), the
    // conductor's accompaniment number and tag (614) and the part's flag (615).
    Builder tail;
    // A pass is its number as a word, its data, then the end marker. The numbers have gaps: 605,
    // 608 and 612 are not written, which leaves thirteen passes.
    tail.Word(602).PassEnd().Word(603).PassEnd().Word(604).PassEnd().Word(606).PassEnd();
    tail.Word(607).PassEnd().Word(609).Word(0).PassEnd().Word(610).PassEnd().Word(611).PassEnd();
    tail.Word(613).Word(0).PassEnd().Word(614).Word(0).Str("").PassEnd().Word(615).Byte(0).PassEnd();
    tail.Word(616).PassEnd().Word(617).PassEnd();
    // Strictly greater, because the header and the base pass must come before this tail.
    ASSERT_GT(file.size(), tail.bytes.size());
    EXPECT_TRUE(SameBytes(Bytes(file.end() - std::ptrdiff_t(tail.bytes.size()), file.end()), tail.bytes));

    std::string error;
    auto read = Load(file, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_TRUE(SameBytes(Save(*read), file));
    // Two different numbers: the format number is the last pass named in the header, 617, while
    // the schema, 600, belongs to the stored CSong class.
    EXPECT_EQ(read->GetFileFormatNumber(), 617);
    EXPECT_EQ(read->GetFileSchema(), 600);
    EXPECT_FALSE(read->WasReadIncomplete());
    // Reading must not count as an edit, or a song just opened would seem to need saving.
    EXPECT_EQ(read->GetModified(0), 0);
}

TEST(SongFileFrame, PassesComeInOrderEachClosedByItsMarker) {
    for (auto make : {&MakeSmallSong, &MakeFullSong}) {
        auto song = make();
        const Bytes file = Save(*song);
        std::vector<SPassPlace> passes = FindPasses(file);
        ASSERT_EQ(passes.size(), 13u);
        // Passes that hold nothing are the tag and the marker alone.
        for (const SPassPlace& p : passes) {
            if (p.pass == 602 || p.pass == 603 || p.pass == 604 || p.pass == 606 || p.pass == 610) {
                // The tag takes two bytes, so a marker that begins at tag + 2 leaves no room for
                // data between them.
                EXPECT_EQ(p.marker, p.tag + 2) << p.pass;
            }
        }
    }
}

TEST(SongFileFrame, WriteReadWriteIsByteIdentical) {
    for (auto make : {&MakeSmallSong, &MakeFullSong}) {
        auto song = make();
        const Bytes first = Save(*song);
        std::string error;
        auto read = Load(first, &error);
        ASSERT_TRUE(read) << error;
        // Equal bytes show that reader and writer agree on the layout. They cannot show that a
        // value is stored at all, since one missing from both sides would pass;
        // AFullSongReadsBackWhatWasStored looks at the values themselves.
        EXPECT_TRUE(SameBytes(Save(*read), first));
    }
}

// Read events are cut from their own stream's arena (no chunk holds events of
// two streams), and every chunk goes back with the song, also when the read
// fails half way.
TEST(SongFileFrame, ReadEventsComeFromTheirStreamsAndGoWithTheSong) {
    auto song = MakeFullSong();
    std::vector<CTrack*> tracks;
    song->GetTrackList()->CollectTracks(tracks, /*includeConductor=*/true);
    // Enough notes that a track's events fill several chunks.
    for (CTrack* track : tracks)
        if (!track->IsConductor())
            for (int n = 0; n < 3000; ++n)
                track->CreateNoteOnOffEvents(nullptr, n * 4, 48 + n % 24, 80, n * 4 + 50, 64);
    const Bytes file = Save(*song);
    // The source song goes before the count is taken, so its chunks are not part of the baseline.
    song.reset();
    auto liveChunks = [] { return CEventArena::GetStats().liveChunks; };
    const std::uint64_t before = liveChunks();
    {
        std::string error;
        auto read = Load(file, &error);
        ASSERT_TRUE(read) << error;
        // These pointers belonged to the song freed above and must not be used again, so the list
        // is emptied before it is filled from the song just read.
        tracks.clear();
        read->GetTrackList()->CollectTracks(tracks, /*includeConductor=*/true);
        ASSERT_EQ(tracks.size(), 3u);
        // The check of the chunks makes sense only in a build where events come from the pool;
        // elsewhere it is left out when compiling. The counts after this block are compared either
        // way.
        if constexpr (CEventPool::UsedByEvents()) {
            std::map<std::uintptr_t, const CEventStream*> streamOfChunk;
            for (CTrack* track : tracks) {
                const CEventStream* stream = track->GetEventStream();
                for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext()) {
                    ASSERT_TRUE(CEventArena::Holds(e)) << track->GetName();
                    const auto chunk = reinterpret_cast<std::uintptr_t>(CEventArena::ChunkOf(e));
                    // emplace does not overwrite: for a chunk seen before it returns the existing
                    // entry, holding the stream that was met there first. A second stream in the
                    // same chunk therefore fails the comparison.
                    ASSERT_EQ(streamOfChunk.emplace(chunk, stream).first->second, stream) << track->GetName();
                }
            }
            // Two of the three tracks hold the 3000 added notes, and two chunks for each of them
            // already make four.
            EXPECT_GE(liveChunks(), before + 4);
        }
    }
    // The song was destroyed at the end of the block above, so the count must be back at its
    // baseline.
    EXPECT_EQ(liveChunks(), before);
    for (const std::size_t cut : {file.size() / 4, file.size() / 2, file.size() * 3 / 4}) {
        std::string error;
        // Each cut has to be refused outright, not returned as an incomplete song. The result of
        // Load is a temporary that is gone by the next line, so chunks still counted there would
        // have been left behind by the failed read.
        EXPECT_FALSE(Load(Bytes(file.begin(), file.begin() + std::ptrdiff_t(cut)), &error)) << cut;
        EXPECT_EQ(liveChunks(), before) << cut;
    }
}

TEST(SongFileFrame, AFullSongReadsBackWhatWasStored) {
    auto song = MakeFullSong();
    std::string error;
    auto read = Load(Save(*song), &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->GetTitleText(), "A small song");
    EXPECT_EQ(read->GetCopyright(), "(c) nobody");
    // The conductor is one of the three.
    ASSERT_EQ(read->GetTrackList()->GetCount(), 3);
    CTrack* bass = TrackNamed(*read, "Bass");
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->GetMidiChannel(), 1);
    EXPECT_EQ(bass->GetProgram(), 33);
    EXPECT_EQ(bass->GetTransposition(), -12);
    EXPECT_EQ(bass->GetAccompanimentPartNumber(), 3);
    EXPECT_EQ(bass->GetAccompanimentPartTag(), "Bass line");
    EXPECT_EQ(TrackNamed(*read, "Piano")->GetShortName(), "Pno.");
    // The triplet and the mid-measure clef.
    bool triplet = false;
    // Looks through the zones of the second measure for one that has the tuplet number 3 and also
    // starts at tick 960; either one alone is not enough.
    for (CTrackMeasureZone* z = TrackNamed(*read, "Piano")->GetMeasure(1, nullptr, CreateMissing::No)->GetFirstZone();
         z; z = z->GetNext())
        triplet = triplet || (z->GetTupletNumber() == 3 && z->GetStart().ToTicks() == 960);
    EXPECT_TRUE(triplet);
    CTrackMidMeasureClef* clef = bass->GetMeasure(2, nullptr, CreateMissing::No)->GetFirstMidMeasureClef();
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->GetClef(), 1377);
    EXPECT_EQ(clef->GetPosition().ToTicks(), 960);

    CConductor* conductor = read->GetConductor();
    ASSERT_EQ(conductor->GetMeasureCount(), 8);
    EXPECT_TRUE(conductor->GetMeasureAt(1)->IsRepeatStart());
    EXPECT_TRUE(conductor->GetMeasureAt(2)->IsRepeatEnd());
    EXPECT_EQ(conductor->GetMeasureAt(3)->GetEndingMask(), 2);
    EXPECT_EQ(conductor->GetMeasureAt(0)->GetAccompanimentSection(), 2);
    // 1440 ticks are three quarter notes of 480, against 1920 for a 4/4 measure, so a change of
    // meter before measure 6 was kept.
    EXPECT_EQ(conductor->GetMeter(6).GetMeasureTicks(), 1440);

    CListStaffArrangement* parts = read->GetPartList();
    ASSERT_EQ(parts->GetCount(), 3);
    CStaffArrangement* score = parts->GetHead();
    // The parts are known by their order in the list: the score is the head and the piano part
    // comes next. The names checked below confirm this before the settings of each part are
    // compared.
    CStaffArrangement* pianoPart = score->GetNext();
    EXPECT_EQ(read->GetCurrentStaffArrangement(), score);
    EXPECT_EQ(score->GetName(), "Score");
    EXPECT_EQ(pianoPart->GetName(), "Piano");
    EXPECT_EQ(pianoPart->GetAccompanimentPart(), 1);
    // Frozen breaks are kept.
    EXPECT_EQ(pianoPart->GetBreaksFrozen(), 1);
    // Breaks are stored for each part: measure 5 starts a system in the piano part and measure 4
    // in the score. Asking with the wrong part would test another break.
    EXPECT_TRUE(conductor->GetMeasureAt(5)->HasSystemBreak(pianoPart));
    EXPECT_TRUE(conductor->GetMeasureAt(4)->HasSystemBreak(score));
    EXPECT_TRUE(conductor->GetMeasureAt(6)->HasPageBreak(score));
    EXPECT_EQ(conductor->GetMeasureAt(2)->GetSpacingPercent(score), 140);
    EXPECT_EQ(pianoPart->GetPageOptions().DevModePaperSize, 9);
    EXPECT_EQ(pianoPart->GetPageOptions().FirstPageTopMargin, 1000);
    EXPECT_EQ(pianoPart->GetHiddenTypes().m_HideChordNames, 1);
    EXPECT_EQ(pianoPart->GetHiddenTypes().m_RevealHiddenLyrics, 1);
    const CFontDescription chords = read->GetFontManager()->GetPurposeFontDescription(score, 14);
    EXPECT_EQ(chords.m_face, "Arial");
    EXPECT_EQ(chords.m_size, 120);

    // The longest pass-through data comes back whole.
    const CEventPassThrough* pass = nullptr;
    // Goes through the whole stream and keeps the last pass-through event it meets.
    for (CMidiEvent* e = conductor->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (auto* p = dynamic_cast<CEventPassThrough*>(e)) pass = p;
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->GetLength(), kMaxPassThroughLength);
    EXPECT_EQ(read->GetNamedSysExList()->GetCount(), 1);
}

TEST(SongFileFrame, APassThroughEventTooLongForItsStoredLengthIsRefused) {
    CSong song(nullptr, nullptr, nullptr, 0);
    // One byte more than the limit, so the buffer really has the length that is passed and the
    // refusal concerns the limit alone.
    std::vector<BYTE> data(size_t(kMaxPassThroughLength) + 1, 0);
    try {
        new CEventPassThrough(nullptr, song.GetConductor()->GetEventStream(), 0, 0x7F, kMaxPassThroughLength + 1,
                              data.data(), true);
        // Reached only if the constructor did not throw; FAIL then leaves the test at once.
        FAIL() << "made";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), kPassThroughTooLongError);
        EXPECT_FALSE(e.GetMessage().empty());
    }
    // The refusal must come before the event is linked into the stream. Otherwise the stream would
    // point to an object whose constructor failed and whose memory has been released.
    EXPECT_EQ(song.GetConductor()->GetEventStream()->GetHead(), nullptr);
}

// A damaged end marker ends the passes: what came before is kept, the later
// passes take their defaults, the song is marked modified and the user is told.
TEST(SongFileFrame, AMissingEndMarkerKeepsThePartReadAndTellsTheUser) {
    auto song = MakeFullSong();
    Bytes file = Save(*song);
    std::vector<SPassPlace> passes = FindPasses(file);
    ASSERT_EQ(passes.size(), 13u);
    for (const SPassPlace& damaged : passes) {
        // Three passes stand for the rest: one well before pass 614, the one just before it, and
        // 614 itself.
        if (damaged.pass != 609 && damaged.pass != 613 && damaged.pass != 614) continue;
        Bytes copy = file;
        // Flips the lowest bit of one byte inside the marker, 0xEF to 0xEE. The length of the file
        // and the data of the pass stay as they were, so only the check of the marker can notice.
        copy[damaged.marker + 2] ^= 0x01;  // 0xEFEFEFEE and the like
        HostMessages host;
        std::unique_ptr<CSong> read;
        // Called directly and not through Load, because the test needs the result object. The
        // message collector is created before the call so that it is there when the message comes.
        CEngineResult result = CSong::LoadFromMemory(copy.data(), copy.size(), CSongLoadOptions{}, read);
        // The result counts as a success although it carries a warning and an error code. A caller
        // that tests it only for success does not learn that part of the song is missing.
        ASSERT_TRUE(result) << result.Text();
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->WasReadIncomplete()) << damaged.pass;
        EXPECT_EQ(read->GetModified(0), 1);
        ASSERT_EQ(host.texts.size(), 1u);
        EXPECT_NE(host.texts[0].find("damaged"), std::string::npos);
        // The caller hears of it through the result as well.
        EXPECT_TRUE(result.HasWarning());
        EXPECT_EQ(result.code, kMissingPassEndError);
        EXPECT_EQ(result.message, host.texts[0]);
        // Pass 614 is read when the damage is in it or later.
        CTrack* bass = TrackNamed(*read, "Bass");
        // The data of a pass is read before its marker is checked. With the damage in 614 its
        // number 3 has already arrived; with the damage in 609 or 613 the reader never gets to 614
        // and the number stays 0.
        EXPECT_EQ(bass->GetAccompanimentPartNumber(), damaged.pass >= 614 ? 3 : 0) << damaged.pass;
        // The full song stores 1 here, but in a pass later than all three damaged ones, so the
        // default 0 is found every time.
        EXPECT_EQ(read->GetPartList()->GetHead()->GetNext()->GetAccompanimentPart(), 0) << damaged.pass;
        // Saved again, the song is whole.
        Bytes again = Save(*read);
        // Saving writes all thirteen passes again, with default values for those that were lost.
        EXPECT_EQ(FindPasses(again).size(), 13u);
    }
}

TEST(SongFileFrame, AFileEndingWhereAPassShouldBeginIsReadAsFarAsItGoes) {
    auto song = MakeFullSong();
    Bytes file = Save(*song);
    std::vector<SPassPlace> passes = FindPasses(file);
    ASSERT_EQ(passes.size(), 13u);
    // The tenth pass in the order 602, 603, 604, 606, 607, 609, 610, 611, 613, 614. The check
    // below catches a shifted index when a pass is added before it.
    const SPassPlace& p614 = passes[9];
    ASSERT_EQ(p614.pass, 614);
    // The cut falls before the tag, so the file ends right after the closed pass 613: nothing in
    // it is damaged, but the header promises passes up to 617.
    Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(p614.tag));
    HostMessages host;
    auto read = Load(cut);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->WasReadIncomplete());
    EXPECT_EQ(host.texts.size(), 1u);
    // Passes 614 and later take their defaults; 609 was read.
    EXPECT_EQ(TrackNamed(*read, "Bass")->GetAccompanimentPartNumber(), 0);
    // The full song has section 2 in this measure; 0 shows that it is stored in the part that was
    // cut off.
    EXPECT_EQ(read->GetConductor()->GetMeasureAt(0)->GetAccompanimentSection(), 0);
    EXPECT_EQ(read->GetPartList()->GetHead()->GetNext()->GetAccompanimentPart(), 0);
}

TEST(SongFileFrame, PassesBeyondTheLastKnownOneAreNotRead) {
    CSong song(nullptr, nullptr, nullptr, 0);
    song.SetTitle(nullptr, "later");
    Bytes file = Save(song);
    // The last pass word follows the header; a later program wrote pass 650.
    file[11] = 650 & 0xFF;
    // The header takes 11 bytes up to the end of the class name, so the word is at 11 and 12. 650
    // is 0x28A: 0x8A goes first, then 0x02.
    file[12] = 650 >> 8;
    Builder more;
    // The added pass has the usual frame, a tag, three bytes of data and a marker, and is put
    // after pass 617.
    more.Word(650).Byte(1).Byte(2).Byte(3).PassEnd();
    file.insert(file.end(), more.bytes.begin(), more.bytes.end());
    std::string error;
    auto read = Load(file, &error);
    ASSERT_TRUE(read) << error;
    // Unlike a file that ends early, this one has all the passes the reader knows, so ignoring the
    // rest is not a loss to report.
    EXPECT_FALSE(read->WasReadIncomplete());
    // The number from the header is kept as it was read, 650, and is not lowered to 617.
    EXPECT_EQ(read->GetFileFormatNumber(), 650);
    EXPECT_EQ(read->GetTitleText(), "later");
}
