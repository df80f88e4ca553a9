// Writing a song as a format-1 MIDI file: the conductor track, the division,
// channel allocation, the initial sound, overlapping notes, exact bytes, and
// the song left as it was.
#include "scrivel/events/EventKeySig.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "tests/smf/SmfTestSupport.h"

using namespace smf;
using Lines = std::vector<std::string>;

namespace {

// A new song with measures of the meter and tracks on the given channels
// (16 automatic), every track shown in the current part.
std::unique_ptr<KE::CSong> makeSong(const std::vector<int>& trackChannels, int measures = 2,
                                    KE::CMeterDef meter = KE::CMeterDef(4, 4)) {
    auto song = newSong();
    KE::CConductor* c = song->GetConductor();
    // The measures start at tick 0. In the default 4/4 each lasts 1920 ticks at 480 to the quarter
    // note, and the tick numbers in the tests build on that.
    c->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), measures, KE::FinalBarline::MovesToEnd);
    int n = 0;
    for (int channel : trackChannels) {
        KE::CTrack* t = song->GetTrackList()->AddTrack(nullptr, KE::Placement::After, nullptr);
        // The counter goes up before it is used, so the names run T1, T2 and on. Tests that spell
        // out or search for a track name depend on this numbering.
        t->SetName(nullptr, ("T" + std::to_string(++n)).c_str(), /*renamePart=*/false);
        t->SetMidiChannel(nullptr, channel);
    }
    // Has to follow the loop: it works on the tracks the list holds at this moment.
    song->GetPartList()->EnsureAllTracks(nullptr, song->GetTrackList());
    return song;
}

// Leaves out the conductor, while a written file puts it first: trackAt(song, 0) is tracks[1] of
// the split file. An index past the last track throws.
KE::CTrack* trackAt(KE::CSong& song, size_t i) { return tracksOf(song).at(i); }

// end is an absolute tick, not a length. The fixed 64 is the release velocity, found again as 0x40
// in the expected note-off bytes.
void note(KE::CTrack* t, int tick, int pitch, int end, int velocity = 100) {
    t->CreateNoteOnOffEvents(nullptr, tick, pitch, velocity, end, 64);
}

// The chunks of a written file: the header's fields, then each track's body.
struct Chunks {
    // The fields keep -1 when the file is too short for a header. Two header bytes cannot give
    // that value, so a check against an expected number then fails.
    int format = -1, count = -1, division = -1;
    std::vector<Bytes> tracks;
};

Chunks split(const Bytes& f) {
    Chunks out;
    // 14 bytes are the 8-byte chunk head (id and length) plus the 6 bytes of format, track count
    // and division.
    if (f.size() < 14) return out;
    out.format = f[8] << 8 | f[9];
    out.count = f[10] << 8 | f[11];
    out.division = f[12] << 8 | f[13];
    size_t p = 14;
    while (p + 8 <= f.size()) {
        // Chunk lengths are big-endian. The bytes are widened before the shift because a byte of
        // 0x80 or more, shifted by 24 as an int, would not fit.
        size_t n = size_t(f[p + 4]) << 24 | size_t(f[p + 5]) << 16 | size_t(f[p + 6]) << 8 | f[p + 7];
        // Keeps the body without its 8-byte head. A chunk whose length runs past the end of the
        // file is cut to the bytes present, and the step below then ends the loop. The chunk id is
        // not checked.
        out.tracks.emplace_back(f.begin() + long(p + 8), f.begin() + long(std::min(f.size(), p + 8 + n)));
        p += 8 + n;
    }
    return out;
}

// Matches at any byte position, without regard to where events begin, so the byte strings searched
// for include a status byte and often the delta time to stay unambiguous.
bool contains(const Bytes& hay, const Bytes& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

}  // namespace

TEST(SaveMidiFile, OneFileTrackPerStaffAndTheDivisionCarriesTheTempoRatio) {
    auto song = makeSong({0, 1, 2});
    for (int i = 0; i < 3; ++i) note(trackAt(*song, size_t(i)), 0, 60 + i, 480);
    Chunks c = split(save(*song));
    EXPECT_EQ(c.format, 1);
    // Three staves and the conductor track, which counts as a track of the file.
    EXPECT_EQ(c.count, 4);
    EXPECT_EQ(c.tracks.size(), 4u);
    EXPECT_EQ(c.division, 480);
    // The ratio scales the ticks per quarter note: 480 * 6 / 5 = 576 and 480 * 1 / 2 = 240. More
    // ticks to the quarter make the same tick distances pass faster.
    EXPECT_EQ(split(save(*song, nullptr, 6, 5)).division, 576);
    EXPECT_EQ(split(save(*song, nullptr, 1, 2)).division, 240);
}

TEST(SaveMidiFile, ExactBytesOfAConductorAndATrack) {
    auto song = makeSong({0});
    KE::CConductor* c = song->GetConductor();
    // Constructing an event with a stream enters it in that stream, as the expected bytes show, so
    // the tests keep no pointer to it.
    new KE::CEventTempo(nullptr, c->GetEventStream(), 0, 500000, true);
    // Kind 4 stands for flats and kind 1 for sharps. Three flats come out as the signed byte -3,
    // which is 0xFD.
    new KE::CEventKeySig(nullptr, c->GetEventStream(), 0, 3, 4, true, KE::CEventKeySig::kMinor);
    new KE::CEventTempo(nullptr, c->GetEventStream(), 1920, 400000, true);
    KE::CTrack* t = trackAt(*song, 0);
    t->SetName(nullptr, "Piano", /*renamePart=*/false);
    t->SetInstrumentSound(nullptr, 0, 5, /*updateEvents=*/false);
    note(t, 0, 60, 480);

    Chunks f = split(save(*song));
    ASSERT_EQ(f.tracks.size(), 2u);
    // The meter has no event in the setup; it comes from the measures. The delta 0x8F 0x00 is 15 *
    // 128 + 0 = 1920, and the tempo bytes 07 A1 20 are 500000 in big-endian order.
    EXPECT_EQ(f.tracks[0], (Bytes{0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,  // 4/4
                                  0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // 500000
                                  0x00, 0xFF, 0x59, 0x02, 0xFD, 0x01,              // three flats, minor
                                  0x8F, 0x00, 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80,  // 400000 at 1920
                                  0x00, 0xFF, 0x2F, 0x00}));
    // The order is name, bank, program, then notes. Bank 0 takes a single bank message here,
    // unlike the larger bank tested further down. The delta 0x83 0x60 is 3 * 128 + 96 = 480, the
    // end of the note.
    EXPECT_EQ(f.tracks[1], (Bytes{0x00, 0xFF, 0x03, 0x05, 'P',  'i',  'a',  'n',  'o',  0x00, 0xB0, 0x00, 0x00,
                                  0x00, 0xC0, 0x05,  // bank 0, program 5
                                  0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(SaveMidiFile, TimeSignaturesAtMeterChangesBeforeOtherEventsOfTheirTick) {
    auto song = makeSong({0}, 5);
    KE::CMeterDef six(6, 8);
    // Five measures of 4/4 take 5 * 1920 = 9600 ticks, so the first 6/8 measure starts there.
    // Twelve measures in all yield just two time signatures, one for each change of meter.
    song->GetConductor()->AddMeasures(nullptr, six, six.GetDefaultBeatGrouping(), 7, KE::FinalBarline::MovesToEnd);
    // Put on the same tick as the meter change, so the expected bytes settle which of the two is
    // written first.
    new KE::CEventTempo(nullptr, song->GetConductor()->GetEventStream(), 9600, 600000, true);
    Bytes conductor = split(save(*song)).tracks.at(0);
    // 4/4 at 0; 6/8 at measure 5 (tick 9600), then the tempo of that tick.
    EXPECT_EQ(conductor, (Bytes{0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0xCB, 0x00, 0xFF, 0x58, 0x04, 0x06,
                                0x03, 0x18, 0x08, 0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(SaveMidiFile, AutomaticChannelsAreHandedOutInTrackOrder) {
    auto song = makeSong({16, 0, 16});
    // Starts as true so that the check for false proves the export wrote the flag.
    bool out = true;
    Chunks c = split(save(*song, &out));
    EXPECT_FALSE(out);
    ASSERT_EQ(c.tracks.size(), 4u);
    // The initial program change names the channel of each track.
    EXPECT_TRUE(contains(c.tracks[1], {0xC1, 0x00}));
    EXPECT_TRUE(contains(c.tracks[2], {0xC0, 0x00}));
    EXPECT_TRUE(contains(c.tracks[3], {0xC2, 0x00}));
    // The song keeps its automatic channels.
    EXPECT_EQ(trackAt(*song, 0)->GetMidiChannel(), 16);

    // Fifteen fixed channels and one automatic track. The list leaves out channel 9, the
    // percussion channel of General MIDI, yet the export reports that it ran out: an automatic
    // track is not given channel 9 and falls back to 0.
    std::vector<int> full = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16};
    song = makeSong(full);
    c = split(save(*song, &out));
    EXPECT_TRUE(out);
    EXPECT_TRUE(contains(c.tracks.back(), {0xC0, 0x00}));
}

// The second note starts at 480 while the first still sounds until 960. A channel holds one note
// per pitch, so the first is cut at 480 with release velocity 0x7F. The second note's own end at
// 720 is not written; the sound stops at 960, the later of the two ends.
TEST(SaveMidiFile, OverlappingNotesOfOnePitch) {
    auto song = makeSong({0});
    KE::CTrack* t = trackAt(*song, 0);
    t->SetInstrumentSound(nullptr, 0, 128, /*updateEvents=*/false);  // no program: no initial sound is written
    note(t, 0, 60, 960);
    note(t, 480, 60, 720);
    EXPECT_EQ(
        split(save(*song)).tracks.at(1),
        (Bytes{0x00, 0xFF, 0x03, 0x02, 'T',  '1',  0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x7F,  // cut at 480
               0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x40,  // the one note-off at 960
               0x00, 0xFF, 0x2F, 0x00}));
}

TEST(SaveMidiFile, BankSelectAndSoundsAfterTheStart) {
    auto song = makeSong({3});
    KE::CTrack* t = trackAt(*song, 0);
    // Bank 300 is 2 * 128 + 44, so controller 0 carries 0x02 and controller 32 (0x20) carries
    // 0x2C. Both must precede the program change, because a bank selection takes effect with the
    // next program.
    t->SetInstrumentSound(nullptr, 300, 10, /*updateEvents=*/false);
    Bytes track = split(save(*song)).tracks.at(1);
    EXPECT_TRUE(contains(track, {0x00, 0xB3, 0x00, 0x02, 0x00, 0xB3, 0x20, 0x2C, 0x00, 0xC3, 0x0A}));
}

TEST(SaveMidiFile, ConductorMarkersChordsAndPassThroughAreNotWritten) {
    auto song = makeSong({0});
    KE::CEventStream* s = song->GetConductor()->GetEventStream();
    new KE::CEventMarker(nullptr, s, 0, "Verse", true);
    new KE::CEventChordName(nullptr, s, 0, "C7", true);
    const BYTE cue[] = {'c', 'u', 'e'};
    new KE::CEventPassThrough(nullptr, s, 0, 7, 3, cue, true);
    // What remains is the 4/4 of the measures and the end of the track.
    EXPECT_EQ(split(save(*song)).tracks.at(0),
              (Bytes{0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(SaveMidiFile, CopyrightAndTextsInWindows1252) {
    auto song = makeSong({0});
    // The song's text is UTF-8 and the file's is not: C2 A9 becomes the single byte A9. The length
    // byte must count the converted text, 4 here rather than the 5 bytes of the source.
    song->SetCopyright(nullptr, "\xC2\xA9 Us");
    trackAt(*song, 0)->SetName(nullptr, "Caf\xC3\xA9", /*renamePart=*/false);
    Chunks c = split(save(*song));
    EXPECT_TRUE(contains(c.tracks.at(0), {0x00, 0xFF, 0x02, 0x04, 0xA9, ' ', 'U', 's'}));
    EXPECT_TRUE(contains(c.tracks.at(1), {0x00, 0xFF, 0x03, 0x04, 'C', 'a', 'f', 0xE9}));
}

TEST(SaveMidiFile, TheSongIsUnchangedAfterwards) {
    // Run with undo on and off, since the export has to put the song back in both cases. The value
    // is added to each message to tell which run failed.
    for (int undo : {1, 0}) {
        auto song = makeSong({0, 16}, 3);
        song->SetUndoEnabled(undo);
        KE::CConductor* c = song->GetConductor();
        // Keys of the measures become key signatures only while the file is written.
        c->GetMeasure(1, nullptr, KE::CreateMissing::No)->SetKeySignature(nullptr, 2, 1, /*givenIsWritten=*/true);
        new KE::CEventLyric(nullptr, trackAt(*song, 0)->GetEventStream(), 0, "la", true);
        note(trackAt(*song, 0), 0, 60, 960);
        // Overlaps the note above on purpose. The export shortens notes in what it writes, and the
        // lengths in the event lines would show if that reached the song.
        note(trackAt(*song, 0), 480, 60, 720);
        auto before = eventLines(*c);
        auto track0 = eventLines(*trackAt(*song, 0));
        // An export must not leave a step the user could undo, so the count is compared as well as
        // the events.
        int undoCount = song->GetUndoManager()->GetCount();

        Chunks f = split(save(*song));
        // Two sharps, major. This proves the key was written in this very run, so the unchanged
        // conductor below is not merely a sign that nothing happened.
        EXPECT_TRUE(contains(f.tracks.at(0), {0xFF, 0x59, 0x02, 0x02, 0x00})) << undo;
        EXPECT_TRUE(contains(f.tracks.at(1), {0x00, 0xFF, 0x05, 0x02, 'l', 'a'})) << undo;
        EXPECT_EQ(eventLines(*c), before) << undo;
        EXPECT_EQ(eventLines(*trackAt(*song, 0)), track0) << undo;
        EXPECT_EQ(song->GetUndoManager()->GetCount(), undoCount) << undo;
        EXPECT_EQ(trackAt(*song, 1)->GetMidiChannel(), 16) << undo;
    }
}

TEST(SaveMidiFile, HiddenStavesAreWrittenToo) {
    auto song = makeSong({0, 1});
    KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
    part->FindStaffDescriptionOfTrack(trackAt(*song, 0))->SetHiddenState(nullptr, 1);
    // Makes sure one staff really is hidden before the export; otherwise the count of 3 (conductor
    // and two tracks) would prove nothing.
    EXPECT_EQ(part->CountStaffDescriptions(/*skipHidden=*/true, /*skipConductor=*/true), 1);
    Chunks c = split(save(*song));
    EXPECT_EQ(c.count, 3);
    EXPECT_TRUE(contains(c.tracks.at(1), {0xFF, 0x03, 0x02, 'T', '1'}));
}

// Reading a MIDI file makes at most 30000 measures (more is refused with
// error 918), so a song whose music goes further is not written: every file
// written reads back.
TEST(SaveMidiFile, MusicPastTheMeasuresAFileMayHoldIsRefused) {
    constexpr int kLimit = KE::kMaxImportMeasures;
    auto song = makeSong({0}, 1);
    // Fills the last measure allowed and ends exactly on its final barline. An end on the barline
    // does not call for another measure, so this song is still written.
    note(trackAt(*song, 0), (kLimit - 1) * 1920, 60, kLimit * 1920);
    const Bytes last = save(*song);
    ASSERT_FALSE(last.empty());
    auto read = load(last);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetConductor()->GetMeasureCount(), kLimit);

    // Starts on that barline and reaches one tick into the next measure, the smallest step over
    // the limit.
    note(trackAt(*song, 0), kLimit * 1920, 62, kLimit * 1920 + 1);
    // Filled beforehand so that the empty check below shows a refused export clears the caller's
    // buffer.
    Bytes file{1, 2, 3};
    KE::CEngineResult result = KE::SaveSongAsMidiFile(*song, file, KE::CMidiExportOptions{});
    EXPECT_FALSE(result);
    EXPECT_EQ(result.code, KE::kMidiFileTooLongError);
    EXPECT_NE(result.message.find("too long"), std::string::npos) << result.message;
    EXPECT_TRUE(file.empty());
    // Stays false when the length is checked before the first bytes are handed over, so a refused
    // song leaves no partial output.
    bool handedOver = false;
    result = KE::SaveSongAsMidiFile(
        *song, [&](const std::uint8_t*, size_t) { return handedOver = true; }, KE::CMidiExportOptions{});
    EXPECT_EQ(result.code, KE::kMidiFileTooLongError);
    EXPECT_FALSE(handedOver);
    // Written twice as fast, the same music needs half the measures.
    KE::CMidiExportOptions faster;
    faster.tempoNumerator = 2;
    ASSERT_TRUE(KE::SaveSongAsMidiFile(*song, file, faster));
    EXPECT_TRUE(load(file));
}

// An output that stops taking bytes (a full disk) stops the export there.
TEST(SaveMidiFile, AnOutputThatRefusesStopsTheExport) {
    auto song = makeSong({0, 1, 2});
    note(trackAt(*song, 1), 0, 60, 480);
    int calls = 0;
    // Takes the first piece and refuses the second. This file has four tracks and goes out in one
    // piece per track, so a count of exactly 2 shows that nothing is offered after a refusal.
    KE::CEngineResult result = KE::SaveSongAsMidiFile(
        *song, [&](const std::uint8_t*, size_t) { return ++calls < 2; }, KE::CMidiExportOptions{});
    EXPECT_FALSE(result);
    EXPECT_EQ(result.code, KE::kFileWriteError);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(save(*song).empty());  // the song is still whole
}

TEST(SaveMidiFile, OneKeySignatureAtATickAndTheScoresKeyWins) {
    // Gives the number of key signatures in the track and whether the wanted one is among them.
    // Both are needed: a second signature at the tick would otherwise go unnoticed.
    auto count = [](const Bytes& track, Bytes key) {
        int n = 0;
        Bytes meta{0xFF, 0x59, 0x02};
        // The search result is stored in the iterator itself; the increment then steps past the
        // hit so it is not found again.
        for (auto it = track.begin(); (it = std::search(it, track.end(), meta.begin(), meta.end())) != track.end();
             ++it)
            ++n;
        return std::make_pair(n, contains(track, key));
    };
    {
        // The measures show the key the event says: the event is written, minor and all.
        auto song = makeSong({0}, 1);
        KE::CConductor* c = song->GetConductor();
        new KE::CEventKeySig(nullptr, c->GetEventStream(), 0, 3, 4, true, KE::CEventKeySig::kMinor);
        // SetKeySignature is given no mode, so the minor byte 01 in the result can come from the
        // event alone.
        c->GetMeasure(0, nullptr, KE::CreateMissing::No)->SetKeySignature(nullptr, 3, 4, /*givenIsWritten=*/true);
        EXPECT_EQ(count(split(save(*song)).tracks.at(0), Bytes{0xFF, 0x59, 0x02, 0xFD, 0x01}), std::make_pair(1, true));
    }
    {
        // The measures show another key at that tick: theirs is written.
        auto song = makeSong({0}, 1);
        KE::CConductor* c = song->GetConductor();
        new KE::CEventKeySig(nullptr, c->GetEventStream(), 0, 2, 1, true, KE::CEventKeySig::kMajor);
        // Three flats against the event's two sharps: the result is FD 00, and the count of 1
        // shows the event's key is dropped, not written beside it.
        c->GetMeasure(0, nullptr, KE::CreateMissing::No)->SetKeySignature(nullptr, 3, 4, /*givenIsWritten=*/true);
        EXPECT_EQ(count(split(save(*song)).tracks.at(0), Bytes{0xFF, 0x59, 0x02, 0xFD, 0x00}), std::make_pair(1, true));
    }
}

namespace {

// The engraved layer's lyric as far as the export reads it.
class FakeLyric : public KE::CTrackMeasureSliceEngrave {
public:
    // Enters itself in the slice, so the factory function that creates it needs only to return the
    // pointer.
    FakeLyric(KE::CUndoManager* undo, KE::CTrackMeasureSlice* slice) : CTrackMeasureSliceEngrave(undo) {
        slice->AddEngraveObject(undo, this);
    }
    int IsLyric() const override { return 1; }
    std::string GetText() const override { return m_text; }
    void SetText(KE::CUndoManager*, const std::string& text) override { m_text = text; }

private:
    std::string m_text;
};

}  // namespace

TEST(SaveMidiFile, VersesOfANoteAreLyricEventsOfOneTick) {
    auto song = makeSong({0}, 1);
    KE::CTrack* t = trackAt(*song, 0);
    note(t, 0, 60, 480);
    // A line break inside the text separates verses. Each becomes its own lyric event, the second
    // with delta 0, and the hyphens of a lyric event are kept as they are.
    new KE::CEventLyric(nullptr, t->GetEventStream(), 0, "la-\ning-", true);
    const Bytes track = split(save(*song)).tracks.at(1);
    EXPECT_TRUE(contains(track, Bytes{0xFF, 0x05, 0x03, 'l', 'a', '-', 0x00, 0xFF, 0x05, 0x04, 'i', 'n', 'g', '-'}));
    // Read back, both verses keep their word going on.
    auto again = load(save(*song));
    ASSERT_TRUE(again);
    std::string text;
    // Ends with the text of the last lyric event. Finding both verses in it shows that the import
    // joined the two file events into one again.
    for (KE::CMidiEvent* e = trackAt(*again, 0)->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (e->IsLyric()) text = static_cast<KE::CEventLyric*>(e)->GetText();
    EXPECT_EQ(text, "la-\ning-");
}

TEST(SaveMidiFile, EngravedLyricsAreWrittenInTheKaraokeConventions) {
    // This hook is shared by the whole process, so it is put back on the last line. Use EXPECT in
    // between: a failed ASSERT would return early and leave the fake installed for later tests.
    auto* previous = KE::CTrackMeasureSliceEngrave::s_pfnNewLyric;
    KE::CTrackMeasureSliceEngrave::s_pfnNewLyric = [](KE::CUndoManager* undo, KE::CTrackMeasureSlice* slice) {
        return static_cast<KE::CTrackMeasureSliceEngrave*>(new FakeLyric(undo, slice));
    };
    auto song = makeSong({0}, 1);
    KE::CTrack* t = trackAt(*song, 0);
    // Must come before the loop, which looks the measure up with CreateMissing::No.
    t->EnsureMeasureCount(nullptr, 1);
    // One text per case: a hyphen (the word goes on), a plain word end, a slash, and a slash with
    // a backslash. The last literal holds a single backslash.
    const char* texts[] = {"la-", "di", "da/", "end/\\"};
    for (int i = 0; i < 4; ++i) {
        note(t, i * 480, 60, i * 480 + 480);
        KE::CTrackMeasureSlice* slice = t->GetMeasure(0, nullptr, KE::CreateMissing::No)
                                            ->FindOrCreateSlice(KE::CSlice::FromTicks(i * 480), nullptr,
                                                                KE::CreateMissing::Yes);
        slice->FindOrAddEngraveLyric(nullptr, KE::CreateMissing::Yes)->SetText(nullptr, texts[i]);
    }
    const Bytes track = split(save(*song)).tracks.at(1);
    // The hyphen is dropped because the missing space already says the word goes on; "di" ends its
    // word and gets a space. A slash becomes a line feed, and a backslash a carriage return.
    EXPECT_TRUE(contains(track, Bytes{0xFF, 0x05, 0x02, 'l', 'a'}));
    EXPECT_TRUE(contains(track, Bytes{0xFF, 0x05, 0x03, 'd', 'i', ' '}));
    EXPECT_TRUE(contains(track, Bytes{0xFF, 0x05, 0x03, 'd', 'a', '\n'}));
    // Two markers at the end: the last one's line end first, then the text.
    EXPECT_TRUE(contains(track, Bytes{0xFF, 0x05, 0x01, '\r', 0x00, 0xFF, 0x05, 0x04, 'e', 'n', 'd', '\n'}));
    int lyrics = 0;
    // The engraved texts reach the file as lyric events, so the track's own stream is searched to
    // see that none stayed behind.
    for (KE::CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext()) lyrics += e->IsLyric() ? 1 : 0;
    EXPECT_EQ(lyrics, 0) << "the song keeps no lyric events";
    KE::CTrackMeasureSliceEngrave::s_pfnNewLyric = previous;
}
