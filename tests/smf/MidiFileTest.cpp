/*
 * Checks CMidiFile from both sides: hand-built byte vectors are read and the callbacks compared as
 * lines of text, and written events are compared byte for byte. Reading goes through a subclass
 * that overrides the callbacks; ReadHeader comes first, then ReadTrack is called until it returns
 * false. Input reaches the reader as a memory block, through an overridden GetChar or through an
 * overridden NextBlock, and the tests expect the same log from all three. Failures surface as
 * COndrelException, whose numeric code is what the error tables compare. Writing runs the other
 * way: a subclass emits events from WriteTrack, and the resulting chunk is compared or read back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scrivel/events/MidiFile.h"
#include "scrivel/foundation/OndrelException.h"

using KE::CMidiFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Records every callback as a line of text.
class Recorder : public CMidiFile {
public:
    std::vector<std::string> log;
    void add(const std::string& s) { log.push_back(s); }
    // Stores the file's division in the inherited member as well as logging it. The header line
    // carries no time prefix, as no event has been read yet.
    void OnHeader(int f, int n, int d) override {
        division = d;
        add("header " + std::to_string(f) + " " + std::to_string(n) + " " + std::to_string(d));
    }
    // Logs only the frame rate and the ticks per frame, so a comparison against this line says
    // nothing about the format or the track count.
    void OnSmpteHeader(int f, int n, int fps, int tpf) override {
        add("smpte " + std::to_string(fps) + " " + std::to_string(tpf));
    }
    void OnStartTrack() override { add("start"); }
    void OnEndTrack() override { add("end"); }
    void OnNoteOn(int c, int k, int v) override {
        add(at() + "on " + std::to_string(c) + " " + std::to_string(k) + " " + std::to_string(v));
    }
    // The channel and release velocity are left out of the line, so tests that compare logs cannot
    // notice a change in either.
    void OnNoteOff(int c, int k, int v) override { add(at() + "off " + std::to_string(k)); }
    void OnProgramChange(int c, int p) override { add(at() + "prog " + std::to_string(p)); }
    void OnText(int type, const char* t) override { add(at() + "text " + std::to_string(type) + " " + t); }
    void OnTempo(int32_t us) override { add(at() + "tempo " + std::to_string(us)); }
    // clang-format off
    void OnTimeSignature(int n, int d, int, int) override { add(at() + "meter " + std::to_string(n) + "/" + std::to_string(d)); }
    // The key arrives as an int that may hold the raw byte; the cast to int8_t restores the sign,
    // so 0xFD prints as -3.
    void OnKeySignature(int sf, int mi) override { add(at() + "key " + std::to_string(int8_t(sf)) + " " + std::to_string(mi)); }
    // clang-format on
    void OnSysEx(int len, const BYTE* b, int&) override { add(at() + "sysex " + hex(b, len)); }
    void OnSysExPacket(int len, const BYTE* b) override { add(at() + "packet " + hex(b, len)); }
    void OnEndOfTrack() override { add(at() + "eot"); }
    // Prefixes a line with the inherited time, which is in song ticks and not in file ticks: 96
    // file ticks at division 96 show as "480: ".
    std::string at() const { return std::to_string(time) + ": "; }
    // Two digits per byte and no separators, so F0 7E F7 becomes "F07EF7". The four-byte buffer
    // holds the two digits and the terminating null.
    static std::string hex(const BYTE* b, int n) {
        std::string s;
        char buf[4];
        // clang-format off
        for (int i = 0; i < n; ++i) { std::snprintf(buf, sizeof buf, "%02X", b[i]); s += buf; }
        // clang-format on
        return s;
    }
};

// Builds an MThd chunk. The length, format and track count each fill only their lowest byte, so
// they must stay below 256. A length above 6 appends that many extra filler bytes, while one below
// 6 changes only the declared number: header(0, 1, 480, 4) still emits all 14 bytes.
Bytes header(int format, int tracks, int division, int length = 6) {
    // clang-format off
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, uint8_t(length), 0, uint8_t(format), 0, uint8_t(tracks),
               uint8_t(division >> 8), uint8_t(division)};
    // clang-format on
    for (int i = 6; i < length; ++i) b.push_back(0xEE);
    return b;
}

// Wraps events in an MTrk chunk with a big-endian length. extraLength raises the declared length
// without adding bytes, which is how the tests make a chunk that claims more than the file holds.
// No end-of-track event is added; callers append kEot when they want one.
Bytes track(const Bytes& events, int extraLength = 0) {
    size_t n = events.size() + extraLength;
    Bytes b = {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    b.insert(b.end(), events.begin(), events.end());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The reader is given a pointer into the vector, so the file has to stay alive and unchanged until
// the loop ends. An exception leaves this function and takes the log with it; readVia is the
// variant that keeps what was logged before the error.
std::vector<std::string> readAll(const Bytes& file) {
    Recorder r;
    r.SetInput(file.data(), file.size());
    r.ReadHeader();
    while (r.ReadTrack()) {
    }
    return r.log;
}

// Returns 0 when the whole file reads without a COndrelException, so 0 in an expectation means
// success. Exceptions of other types are not caught and fail the test.
int errorOf(const Bytes& file) {
    try {
        readAll(file);
    } catch (const KE::COndrelException& e) {
        return e.GetCode();
    }
    return 0;
}

// A delta of zero followed by the end-of-track meta event, four bytes in all. The helper events()
// relies on this size when it strips the end of a written chunk.
const Bytes kEot = {0x00, 0xFF, 0x2F, 0x00};

}  // namespace

TEST(MidiFileRead, RunningStatusSurvivesMetaAndSysEx) {
    // Only the first note has a status byte. The pairs 3E 40 and 40 40 follow a text event and a
    // SysEx and must still be read with status 0x90. The MIDI file standard says such events
    // cancel running status, so this pins down a deliberate leniency of the reader.
    Bytes ev = {0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x01, 'A',  0x00,
                0x3E, 0x40, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0x40, 0x40};
    ev.insert(ev.end(), kEot.begin(), kEot.end());
    auto log = readAll(cat({header(0, 1, 480), track(ev)}));
    std::vector<std::string> expect = {"header 0 1 480", "start",         "0: on 0 60 64",
                                       "0: text 1 A",    "0: on 0 62 64", "0: sysex F07EF7",
                                       "0: on 0 64 64",  "0: eot",        "end"};
    EXPECT_EQ(log, expect);
}

TEST(MidiFileRead, DivisionsConvertToSongTicks) {
    // clang-format off
    struct Case { int division; uint8_t delta[2]; int deltaLen; const char* expect; };
    // clang-format on
    const Case cases[] = {
        {96, {0x60}, 1, "480: prog 1"},
        {1000, {0x87, 0x69}, 2, "480: prog 1"},  // 1001 file ticks round down
        {480, {0x83, 0x60}, 2, "480: prog 1"},
    };
    // The results come from ticks * 480 / division: 0x87 0x69 is 7 * 128 + 105 = 1001, and 1001 *
    // 480 / 1000 = 480.48, which is cut to 480.
    for (const auto& c : cases) {
        Bytes ev(c.delta, c.delta + c.deltaLen);
        ev.insert(ev.end(), {0xC0, 0x01});
        ev.insert(ev.end(), kEot.begin(), kEot.end());
        auto log = readAll(cat({header(1, 1, c.division), track(ev)}));
        // Entry 0 is the header line and entry 1 is "start", so the program change is entry 2. The
        // assertion stops the test before an index past the end.
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[2], c.expect) << c.division;
    }
}

TEST(MidiFileRead, LongTimesUseWideProducts) {
    // 0x0FFFFFFF file ticks at division 60 is far past what a 32-bit product holds.
    Bytes ev = {0x81, 0x80, 0x80, 0x00, 0xC0, 0x01};  // 2^21 file ticks
    // Four events, each 2^21 file ticks after the one before, put the last at 2^23. Multiplied by
    // 480 that is 4026531840, beyond a signed 32-bit integer, before the division by 60 brings it
    // down to 67108864.
    for (int i = 0; i < 3; ++i) ev.insert(ev.end(), {0x81, 0x80, 0x80, 0x00, 0xC0, 0x01});
    auto log = readAll(cat({header(1, 1, 60), track(ev)}));
    EXPECT_EQ(log[5], std::to_string(int64_t(4) * (1 << 21) * 8) + ": prog 1");
}

TEST(MidiFileRead, HeaderVariants) {
    Bytes body = cat({header(1, 1, 480), track({0x00, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00})});
    // RIFF wrapper
    Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 0};
    // Both the RIFF size and the data size are 0 in this wrapper, and the song must still be
    // found, so a zero size may not be taken as an empty file.
    EXPECT_EQ(readAll(cat({riff, body})), readAll(body));
    // Other chunks (LIST with its pad byte, JUNK) may come before the data chunk.
    Bytes riffWithList = {'R', 'I', 'F', 'F', 42, 0, 0,   0,   'R', 'M', 'I', 'D', 'L', 'I',
                          'S', 'T', 5,   0,   0,  0, 'I', 'N', 'F', 'O', '!', 0,   'J', 'U',
                          'N', 'K', 0,   0,   0,  0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    // A RIFF size leaves out the first eight bytes, the id and the size field itself. It is stored
    // lowest byte first, unlike the lengths in the MIDI chunks.
    const std::uint32_t riffSize = std::uint32_t(riffWithList.size() - 8 + body.size());
    for (int i = 0; i < 4; ++i) riffWithList[4 + i] = std::uint8_t(riffSize >> (8 * i));
    EXPECT_EQ(readAll(cat({riffWithList, body})), readAll(body));
    // More chunks before the data than a megabyte: the RIFF size bounds the walk.
    Bytes manyChunks = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D'};
    // 200000 empty chunks of eight bytes make 1600000 bytes to walk before the data chunk.
    for (int i = 0; i < 200000; ++i) manyChunks.insert(manyChunks.end(), {'j', 'u', 'n', 'k', 0, 0, 0, 0});
    manyChunks.insert(manyChunks.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
    const std::uint32_t manySize = std::uint32_t(manyChunks.size() - 8 + body.size());
    for (int i = 0; i < 4; ++i) manyChunks[4 + i] = std::uint8_t(manySize >> (8 * i));
    EXPECT_EQ(readAll(cat({manyChunks, body})), readAll(body));
    // 128 bytes of garbage before MThd: the search steps four bytes at a time.
    EXPECT_EQ(readAll(cat({Bytes(128, 'x'), body})), readAll(body));
    // a longer header has its extra bytes skipped
    EXPECT_EQ(readAll(cat({header(1, 1, 480, 10), track({0x00, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00})})), readAll(body));
    // SMPTE division 0xE728: 25 frames per second, 40 ticks per frame
    Recorder r;
    // The high byte 0xE7 is -25 as a signed byte, giving the frame rate, and the low byte 0x28 is
    // 40. With no tracks declared, only ReadHeader is called, and the log must hold the SMPTE line
    // alone, without a "header" line.
    Bytes smpte = header(1, 0, 0xE728);
    r.SetInput(smpte.data(), smpte.size());
    r.ReadHeader();
    EXPECT_EQ(r.log, std::vector<std::string>{"smpte 25 40"});
}

TEST(MidiFileRead, TrackEndsQuietlyWithoutEndOfTrack) {
    Bytes ev = {0x00, 0x90, 0x3C, 0x40};
    // The chunk ends exactly after the note, with no end-of-track event. The next two lines set
    // the limit of tolerance: four missing bytes, the size of kEot, are accepted, and a fifth is
    // reported as 902.
    EXPECT_EQ(errorOf(cat({header(0, 1, 480), track(ev)})), 0);
    EXPECT_EQ(errorOf(cat({header(0, 1, 480), track(ev, 4)})), 0);  // declared 4 bytes too long
    EXPECT_EQ(errorOf(cat({header(0, 1, 480), track(ev, 5)})), 902);
}

TEST(MidiFileRead, UnterminatedSysExIsDeliveredAsIs) {
    // The SysEx has a length of 2 and no closing F7. The F7 that follows the next delta starts a
    // separate packet. The logged SysEx begins with its F0, whereas the packet shows its payload
    // without the leading F7.
    Bytes ev = {0x00, 0xF0, 0x02, 0x41, 0x10, 0x00, 0xF7, 0x01, 0x42};
    ev.insert(ev.end(), kEot.begin(), kEot.end());
    auto log = readAll(cat({header(0, 1, 480), track(ev)}));
    EXPECT_EQ(log[2], "0: sysex F04110");
    EXPECT_EQ(log[3], "0: packet 42");
}

TEST(MidiFileRead, ShortMetaEventsAreIgnored) {
    // Tempo with two bytes where three are needed, meter with one of four, key with one of two,
    // and a sequence number with none. The log must go straight from "start" to the end of the
    // track, with no callback made from incomplete data.
    Bytes ev = {0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0xFF, 0x58, 0x01,
                0x04, 0x00, 0xFF, 0x59, 0x01, 0x02, 0x00, 0xFF, 0x00, 0x00};
    ev.insert(ev.end(), kEot.begin(), kEot.end());
    auto log = readAll(cat({header(0, 1, 480), track(ev)}));
    EXPECT_EQ(log, (std::vector<std::string>{"header 0 1 480", "start", "0: eot", "end"}));
}

TEST(MidiFileRead, Errors) {
    // clang-format off
    struct Case { const char* name; Bytes file; int code; };
    // clang-format on
    Bytes good = header(0, 1, 480);
    // Several cases sit right beside an accepted input. 126 bytes of garbage fail where 128 pass,
    // because 126 is not a multiple of four and the search steps over MThd. In "riff chunk beyond
    // the riff" the size 16 ends the RIFF at offset 24, but the LIST chunk runs to 28, so the
    // valid data chunk after it must not be reached. The two long meta events differ in which
    // limit is hit first: the chunk's declared length gives 903, the end of the file 902.
    const Case cases[] = {
        {"too short", {'M', 'T'}, 904},
        {"riff without RMID", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, 905},
        {"riff without data", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T'}, 906},
        // clang-format off
        {"riff ending in a chunk", {'R', 'I', 'F', 'F', 100, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T', 8, 0, 0, 0, 'I', 'N'}, 906},
        {"riff chunk beyond the riff", cat({{'R', 'I', 'F', 'F', 16, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T', 8, 0, 0, 0},
                                            Bytes(8, 'x'), {'d', 'a', 't', 'a', 14, 0, 0, 0}, good}), 906},
        {"riff without MThd", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 0, 'M', 'T', 'r', 'k'}, 907},
        // clang-format on
        {"126 bytes of garbage", cat({Bytes(126, 'x'), good}), 908},
        {"html page", Bytes{'<', 'h', 't', 'm', 'l', '>', '<', '/', 'h', 't', 'm', 'l', '>'}, 908},
        {"short header", cat({header(0, 1, 480, 4)}), 903},
        {"division 0", header(0, 1, 0), 915},
        {"truncated header", Bytes(good.begin(), good.begin() + 11), 902},
        {"data byte first", cat({good, track({0x00, 0x3C, 0x40})}), 910},
        {"system byte", cat({good, track({0x00, 0xF4, 0x00, 0xFF, 0x2F, 0x00})}), 911},
        {"meta longer than its chunk",
         cat({good, track({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00})}), 903},
        // A chunk that promises 4 GB and a meta event of 250 MB in a file of a few bytes.
        {"meta longer than the file", cat({good, track({0x00, 0xFF, 0x01, 0xF7, 0x80, 0x80, 0x00, 0x41}, 0x7FFFFFF0)}),
         902},
        {"five-byte delta", cat({good, track({0x81, 0x81, 0x81, 0x81, 0x01, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00})}),
         903},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.file), c.code) << c.name;
}

namespace {
// An input that never ends: a prefix, then one unit of bytes over and over,
// as a device or a pipe gives it.
class EndlessSource : public Recorder {
public:
    // The unit must not be empty, as GetChar takes the position modulo its size. Both vectors are
    // moved in, so the source owns its bytes.
    EndlessSource(Bytes prefix, Bytes unit) : m_prefix(std::move(prefix)), m_unit(std::move(unit)) {}
    // Never returns -1, so the reader cannot rely on an end of input and has to stop by its own
    // limits. With a prefix of 12 bytes and a unit of one, call 13 and later ones all return that
    // unit byte.
    int GetChar() override {
        const std::int64_t i = reads++;
        if (i < std::int64_t(m_prefix.size())) return m_prefix[size_t(i)];
        return m_unit[size_t((i - std::int64_t(m_prefix.size())) % std::int64_t(m_unit.size()))];
    }
    // Counts GetChar calls; the test uses it to check how far the reader went before giving up.
    std::int64_t reads = 0;

private:
    Bytes m_prefix;
    Bytes m_unit;
};

// The error code reading ends with (0 for none), and how many bytes it took.
std::pair<int, std::int64_t> readEndless(EndlessSource& source) {
    // SetInput is not called, so the reader draws its bytes from the overridden GetChar. If the
    // reader had no limit on skipped bytes, these loops would hang instead of failing.
    try {
        source.ReadHeader();
        while (source.ReadTrack()) {
        }
    } catch (const KE::COndrelException& e) {
        return {e.GetCode(), source.reads};
    }
    return {0, source.reads};
}
}  // namespace

TEST(MidiFileRead, EndlessInputEndsInAnError) {
    // The 64 bytes on top leave room for what is properly read around the skipped part, such as
    // the header and a short track.
    const std::int64_t bound = CMidiFile::kMaxSkippedBytes + 64;
    struct Case {
        const char* name;
        Bytes prefix, unit;
        int code;
    };
    // In "riff of endless chunks" the size bytes 0, 0, 1, 0 are 65536, lowest byte first, and
    // match the zeros that follow, so each repetition is a well-formed chunk and only the limit
    // can end the walk. The last two cases declare two tracks, so the reader goes on looking for
    // an MTrk among the zeros.
    const Case cases[] = {
        {"zeros", {}, {0}, 908},
        // clang-format off
        {"riff of endless chunks", {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'R', 'M', 'I', 'D'},
         cat({{'J', 'U', 'N', 'K', 0, 0, 1, 0}, Bytes(65536, 0)}), 906},
        {"riff with a huge chunk", {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T', 0xF0, 0xFF, 0xFF, 0xFF},
         {0}, 906},
        // clang-format on
        {"zeros after the header", header(1, 2, 480), {0}, 902},
        {"zeros after a track", cat({header(1, 2, 480), track(kEot)}), {0}, 902},
    };
    for (const Case& c : cases) {
        EndlessSource source(c.prefix, c.unit);
        auto [code, reads] = readEndless(source);
        EXPECT_EQ(code, c.code) << c.name;
        // Chunks before a RIFF file's data may take more room than other bytes skipped.
        EXPECT_LE(reads, c.code == 906 ? CMidiFile::kMaxSkippedRiffBytes + 64 : bound) << c.name;
    }
}

TEST(MidiFileRead, UnexpectedByteMessageNamesTheByte) {
    try {
        readAll(cat({header(0, 1, 480), track({0x00, 0xF4, 0x00, 0xFF, 0x2F, 0x00})}));
        // Reached only if no exception was thrown; without it the test would pass when the bad
        // byte is accepted.
        FAIL();
    } catch (const KE::COndrelException& e) {
        EXPECT_EQ(e.GetMessage(), "MIDI file contains unexpected byte: 0xf4");
    }
}

namespace {
// Logs every channel message as it arrives, with its time, and how reading ended.
class ChannelRecorder : public Recorder {
public:
    void OnChannelMessage(int status, int d1, int d2) override {
        add(at() + "ch " + std::to_string(status) + " " + std::to_string(d1) + " " + std::to_string(d2));
    }
};

// The same file given three ways: all in memory, one byte per GetChar call,
// and in blocks of `block` bytes (so events straddle block ends).
class ByteSource : public ChannelRecorder {
public:
    // Keeps a reference and no copy, so the vector must outlive the source.
    explicit ByteSource(const Bytes& file) : m_file(file) {}
    // The bytes are unsigned, so 0xFF is returned as 255 and stays distinct from -1, the end of
    // input.
    int GetChar() override { return m_at < m_file.size() ? m_file[m_at++] : -1; }

private:
    const Bytes& m_file;
    size_t m_at = 0;
};

class BlockSource : public ChannelRecorder {
public:
    // SetBlockInput makes the reader ask NextBlock for its data. The vector is held by reference
    // and must outlive this object, and the block size must be above zero, or the first call would
    // already look like the end.
    BlockSource(const Bytes& file, size_t block) : m_file(file), m_block(block) { SetBlockInput(); }

protected:
    // Hands out a pointer into the file instead of a copy and returns the number of bytes there.
    // Twelve bytes in blocks of five come as 5, 5 and 2, and then 0 marks the end.
    size_t NextBlock(const BYTE*& data) override {
        const size_t n = std::min(m_block, m_file.size() - m_at);
        data = m_file.data() + m_at;
        m_at += n;
        return n;
    }

private:
    const Bytes& m_file;
    size_t m_block;
    size_t m_at = 0;
};

// An error becomes the last line of the log, so comparing two logs checks the events before the
// failure as well as its code.
std::vector<std::string> readVia(ChannelRecorder& r) {
    try {
        r.ReadHeader();
        while (r.ReadTrack()) {
        }
    } catch (const KE::COndrelException& e) {
        r.add("error " + std::to_string(e.GetCode()));
    }
    return r.log;
}
}  // namespace

// Channel messages held whole in memory are read in one step; the result must
// be the byte-by-byte reading's, errors included.
TEST(MidiFileRead, WholeEventsReadAsByteByByte) {
    // clang-format off
    struct Case { const char* name; int division; Bytes events; };
    // The cases cover both whole messages and those that need care: long deltas, running status,
    // invalid bytes and a message without its last byte. In "other division" the deltas 0x60 and
    // 0x83 0x00 are 96 and 384 file ticks, so the events fall at song ticks 480 and 2400.
    const Case cases[] = {
        {"notes, running status, one-byte messages",
         480, {0x00, 0x90, 0x3C, 0x40, 0x10, 0x3E, 0x41, 0x81, 0x00, 0x80, 0x3C, 0x40, 0x7F, 0x3E, 0x00,
               0x00, 0xC3, 0x05, 0x83, 0x60, 0x06, 0x00, 0xD2, 0x33, 0x00, 0xA1, 0x3C, 0x22, 0x00, 0xE0, 0x00, 0x40,
               0x00, 0xB0, 0x07, 0x64, 0x00, 0x0A, 0x40}},
        {"three- and four-byte deltas", 480,
         {0x81, 0x80, 0x00, 0x90, 0x3C, 0x40, 0x81, 0x80, 0x80, 0x00, 0x3C, 0x00, 0xFF, 0xFF, 0x7F, 0xC0, 0x01}},
        {"running status across meta and SysEx", 480,
         {0x00, 0x91, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x01, 'A', 0x05, 0x3E, 0x40, 0x00, 0xF0, 0x02, 0x7E, 0xF7,
          0x00, 0x40, 0x40}},
        {"data bytes with the high bit", 480, {0x00, 0x90, 0x3C, 0x90, 0x00, 0xC0, 0xF0}},
        {"other division", 96, {0x60, 0x90, 0x3C, 0x40, 0x83, 0x00, 0x3C, 0x00}},
        {"data byte first", 480, {0x00, 0x3C, 0x40, 0x00, 0x00, 0x00}},
        {"system byte", 480, {0x00, 0x90, 0x3C, 0x40, 0x00, 0xF4, 0x00, 0x00, 0x00, 0x00}},
        {"running status after a packet", 480, {0x00, 0xF7, 0x01, 0x42, 0x00, 0x3C, 0x40, 0x00, 0x00}},
        {"five-byte delta", 480, {0x00, 0x90, 0x3C, 0x40, 0x81, 0x81, 0x81, 0x81, 0x01, 0xC0, 0x00, 0x00}},
        {"a message cut by the chunk's end", 480, {0x00, 0x90, 0x3C, 0x40, 0x00, 0x90, 0x3C}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Bytes body = c.events;
        body.insert(body.end(), kEot.begin(), kEot.end());
        // The events appear twice, first followed by kEot and then ending with the chunk. For the
        // message cut short this matters: in the first track the leading zero of kEot becomes its
        // missing data byte, and only in the second does the chunk end inside the message.
        const Bytes file = cat({header(1, 2, c.division), track(body), track(c.events)});
        ChannelRecorder memory;
        memory.SetInput(file.data(), file.size());
        const std::vector<std::string> expected = readVia(memory);
        ByteSource bytes(file);
        EXPECT_EQ(readVia(bytes), expected) << c.name;
        // Small sizes put block ends inside deltas, messages and chunk headers; with size 1 no
        // event is ever whole within a block.
        for (size_t block : {1, 2, 3, 5, 7, 11}) {
            BlockSource blocks(file, block);
            EXPECT_EQ(readVia(blocks), expected) << c.name << ", blocks of " << block;
        }
    }
}

namespace {
// Writes what a test puts into `body` as track 0.
class Writer : public CMidiFile {
public:
    // May be left empty, in which case WriteTrack adds nothing and the chunk holds only its
    // end-of-track event.
    std::function<void(Writer&)> body;
    void WriteTrack(int, void*) override {
        if (body) body(*this);
    }
};

// Returns the complete chunk, with its MTrk header and the end-of-track event that WriteTrackChunk
// adds after the body.
Bytes writeOne(std::function<void(Writer&)> body) {
    Writer w;
    w.body = std::move(body);
    Bytes out;
    w.WriteTrackChunk(0, out, nullptr);
    return out;
}

// Cuts off the eight bytes of chunk id and length and the four of the closing end-of-track event.
// The chunk must have at least these twelve bytes, which holds for what writeOne returns.
Bytes events(const Bytes& chunk) { return Bytes(chunk.begin() + 8, chunk.end() - 4); }
}  // namespace

TEST(MidiFileWrite, EmptyTrackIsExactlyEndOfTrack) {
    EXPECT_EQ(writeOne(nullptr), (Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(MidiFileWrite, Primitives) {
    // clang-format off
    struct Case { const char* name; std::function<void(Writer&)> body; Bytes expect; };
    // Deltas depend on the previous event: after the note at -5 is clamped to 0, the one at 10
    // gets delta 10 and not 15. The SysEx length is 3 for four bytes passed in, since F0 serves as
    // the status. Bank 300 splits into 2 * 128 + 44, hence controller 0 with 2 and controller 32
    // with 0x2C. When the bank equals the value passed before it, only the program change is
    // written.
    const Case cases[] = {
        {"var-len", [](Writer& w) { w.WriteVarLen(0); w.WriteVarLen(0x7F); w.WriteVarLen(0x80); w.WriteVarLen(0x3FFF); w.WriteVarLen(0x0FFFFFFF); },
         // clang-format on
         {0x00, 0x7F, 0x81, 0x00, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"three flats", [](Writer& w) { w.WriteKeySignature(0, 3, 4); }, {0x00, 0xFF, 0x59, 0x02, 0xFD, 0x00}},
        {"two sharps", [](Writer& w) { w.WriteKeySignature(0, 2, 1); }, {0x00, 0xFF, 0x59, 0x02, 0x02, 0x00}},
        {"A minor stays minor",
         [](Writer& w) { w.WriteKeySignature(0, 0, 16, true); },
         {0x00, 0xFF, 0x59, 0x02, 0x00, 0x01}},
        {"tempo", [](Writer& w) { w.WriteTempo(480, 500000); }, {0x83, 0x60, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
        // clang-format off
        {"negative tick clamps", [](Writer& w) { w.WriteNoteOn(-5, 2, 60, 100); w.WriteNoteOff(10, 2, 60, 0); },
         {0x00, 0x92, 0x3C, 0x64, 0x0A, 0x82, 0x3C, 0x00}},
        {"sysex", [](Writer& w) { const BYTE d[] = {0xF0, 0x7E, 0x7F, 0xF7}; w.WriteSysEx(0, d, 4); }, {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7}},
        {"bank 5 normal", [](Writer& w) { w.WriteBankSelectAndProgram(0, 0, 0, 6, 5, 7); },
         // clang-format on
         {0x00, 0xB0, 0x00, 0x00, 0x00, 0xB0, 0x20, 0x05, 0x00, 0xC0, 0x07}},
        {"bank 0 normal",
         [](Writer& w) { w.WriteBankSelectAndProgram(0, 0, 0, 6, 0, 7); },
         {0x00, 0xB0, 0x00, 0x00, 0x00, 0xC0, 0x07}},
        {"bank 300 normal",
         [](Writer& w) { w.WriteBankSelectAndProgram(0, 1, 0, 6, 300, 7); },
         {0x00, 0xB1, 0x00, 0x02, 0x00, 0xB1, 0x20, 0x2C, 0x00, 0xC1, 0x07}},
        {"same bank", [](Writer& w) { w.WriteBankSelectAndProgram(0, 0, 0, 5, 5, 7); }, {0x00, 0xC0, 0x07}},
        // clang-format off
        {"ctl 32", [](Writer& w) { w.WriteBankSelectAndProgram(0, 0, 2, 0, 130, 7); }, {0x00, 0xB0, 0x20, 0x02, 0x00, 0xC0, 0x07}},
        {"path", [](Writer& w) { w.WriteBankSelectAndProgram(0, 0, 3, 0, 90, 7); }, {0x00, 0xC0, 0x64, 0x00, 0xC0, 0x07}},
        // clang-format on
        {"none", [](Writer& w) { w.WriteBankSelectAndProgram(0, 0, 4, 0, 90, 7); }, {0x00, 0xC0, 0x07}},
    };
    for (const auto& c : cases) EXPECT_EQ(events(writeOne(c.body)), c.expect) << c.name;
}

TEST(MidiFileWrite, FileReadsBack) {
    Writer w;
    // The body ignores the track number, so both tracks carry the same events. The second starts
    // again at tick 0, which shows that the writer resets its time for each track.
    w.body = [](Writer& x) {
        x.WriteTempo(0, 600000);
        x.WriteNoteOn(0, 0, 60, 90);
        x.WriteNoteOff(240, 0, 60, 0);
    };
    Bytes out;
    w.WriteFile(1, 2, 480, out, nullptr);
    auto log = readAll(out);
    std::vector<std::string> expect = {
        "header 1 2 480", "start",           "0: tempo 600000", "0: on 0 60 90", "240: off 60", "240: eot", "end",
        "start",          "0: tempo 600000", "0: on 0 60 90",   "240: off 60",   "240: eot",    "end"};
    EXPECT_EQ(log, expect);
}

TEST(MidiFileWrite, BasePutCharOutsideAFileIsAnError) {
    CMidiFile f;
    try {
        // A plain CMidiFile has been given nowhere to put its output, so the byte must be refused
        // with code 912 and not dropped silently.
        f.WriteByte(1);
        FAIL();
    } catch (const KE::COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 912);
    }
}
