/*
 * Reads and writes Standard MIDI Files a byte at a time. A reading caller sets up its source
 * first, with SetInput, SetBlockInput or an overridden GetChar, then calls ReadHeader once and
 * ReadTrack until it gives 0; events reach a derived class through the virtual callbacks. The
 * counted readers share toBeRead, the bytes left in the current chunk, so a damaged length is
 * caught before it runs into the next chunk. Writing goes the other way: WriteFile emits the
 * header and calls WriteTrack for each track, and the event methods all end in PutChar, which
 * appends to m_out.
 */
#include "scrivel/events/MidiFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

// RaiseEngineError must not return: readVarLenSlow ends in this call with no return value, and
// ReadTrack relies on the error arriving as an exception it can catch.
[[noreturn]] void fail(int code, const char* message, const char* detail = nullptr) {
    RaiseEngineError(code, message, detail);
}

constexpr const char* kInternalRead = "internal error reading MIDI file";

// RIFF sizes have their low byte first, unlike the sizes inside the MIDI data, which Read32 takes
// high byte first. The bytes 34 12 00 00 give 0x1234. Each byte is widened before its shift so
// that a top byte of 0x80 or more does not shift into a sign bit.
std::uint32_t littleEndian32(const BYTE b[4]) {
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

}  // namespace

// ReadTrack empties this buffer with clear(), which keeps the capacity, so messages up to this
// size need no further allocation.
CMidiFile::CMidiFile() { m_message.reserve(1024); }

CMidiFile::~CMidiFile() = default;

// An override can supply bytes from elsewhere. The window m_in, m_inPos, m_inSize then stays
// empty, so every byte falls through nextByteSlow to that override.
int CMidiFile::GetChar() {
    if (!m_in && !m_blocks) fail(914, kInternalRead);
    if (m_inPos < m_inSize) return m_in[m_inPos++];
    return m_blocks && refill() ? m_in[m_inPos++] : -1;
}

// Only the pointer is kept, so the memory must outlive the reading. Null data leaves m_in null,
// which sends nextByteSlow to GetChar, while a valid pointer with size 0 reads as an empty file.
void CMidiFile::SetInput(const void* data, size_t size) {
    m_in = static_cast<const BYTE*>(data);
    m_inSize = data ? size : 0;
    m_inPos = 0;
    m_blocks = false;
}

void CMidiFile::SetBlockInput() {
    m_in = nullptr;
    m_inSize = 0;
    m_inPos = 0;
    m_blocks = true;
}

// Replaces the window, so it may run only when the current block is used up. After the end a
// further read asks NextBlock again, which therefore has to go on giving 0.
bool CMidiFile::refill() {
    const BYTE* data = nullptr;
    size_t size = NextBlock(data);
    m_in = size ? data : nullptr;
    m_inSize = size;
    m_inPos = 0;
    return size != 0;
}

// Reached when the window is empty. A non-null m_in without block mode means the SetInput memory
// is finished; a null one means the bytes come from GetChar.
int CMidiFile::nextByteSlow() {
    if (m_blocks) return refill() ? m_in[m_inPos++] : -1;
    if (m_in) return -1;
    return GetChar();
}

// Splits a status byte into kind and channel: 0x93 is a note-on for channel 3. A note-on with
// velocity 0 is passed to OnNoteOn unchanged, so the receiver has to treat it as a note-off
// itself.
void CMidiFile::OnChannelMessage(int status, int data1, int data2) {
    int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80:
        OnNoteOff(channel, data1, data2);
        break;
    case 0x90:
        OnNoteOn(channel, data1, data2);
        break;
    case 0xA0:
        OnKeyPressure(channel, data1, data2);
        break;
    case 0xB0:
        OnControlChange(channel, data1, data2);
        break;
    case 0xC0:
        OnProgramChange(channel, data1);
        break;
    case 0xD0:
        OnChannelPressure(channel, data1);
        break;
    case 0xE0:
        OnPitchBend(channel, data1, data2);
        break;
    default:
        break;
    }
}

void CMidiFile::WriteTrack(int, void*) {
    fail(913, "Internal error: WriteTrack called without overriding WriteTrack()");
}

void CMidiFile::PutChar(BYTE byte) {
    if (!m_out) fail(912, "Internal error: PutChar called without overriding WriteTrack()");
    m_out->push_back(byte);
}

// ---------------------------------------------------------------- reading

int CMidiFile::readCountedByteSlow() {
    // The byte is fetched before it is counted, so a file that ends early raises 902 and leaves
    // toBeRead as it was. ReadTrack looks at that count to decide whether the missing bytes can be
    // forgiven.
    int c = nextByte();
    if (c < 0) fail(902, "Normal end of MIDI file not found");
    if (--toBeRead < 0) fail(903, "Bad track data in MIDI file");
    return c;
}

std::uint32_t CMidiFile::Read32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | std::uint32_t(ReadCountedByte());
    return v;
}

std::uint16_t CMidiFile::Read16() {
    // The high byte is read in a statement of its own because C++ does not fix the order in which
    // the two operands of | are evaluated.
    std::uint32_t hi = ReadCountedByte();
    return std::uint16_t((hi << 8) | std::uint32_t(ReadCountedByte()));
}

std::uint32_t CMidiFile::Read32LittleEndian() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(ReadCountedByte()) << (8 * i);
    return v;
}

std::uint32_t CMidiFile::readVarLenSlow() {
    // A variable-length number has at most four bytes (28 bits); more is damage.
    std::uint32_t v = 0;
    // Each byte gives seven bits, high group first, and a set top bit says another follows. The
    // bytes 81 48 give (1 << 7) | 0x48 = 200.
    for (int i = 0; i < 4; ++i) {
        int c = ReadCountedByte();
        v = (v << 7) | std::uint32_t(c & 0x7F);
        if (!(c & 0x80)) return v;
    }
    fail(903, "Bad track data in MIDI file");
}

// Reads outside any chunk, so toBeRead is not touched. A short read gives false rather than an
// error, which lets each caller raise the code that fits its place in the file; the array may then
// be partly filled.
bool CMidiFile::Read4Raw(BYTE bytes[4]) {
    for (int i = 0; i < 4; ++i) {
        int c = nextByte();
        if (c < 0) return false;
        bytes[i] = BYTE(c);
    }
    return true;
}

bool CMidiFile::ScanFor(const char* id) {
    int matched = 0;
    std::int64_t scanned = 0;
    while (matched < 4) {
        int c = nextByte();
        // The end of the file is no error here: ReadTrack turns it into 0, which is how a caller
        // learns that there are no more tracks.
        if (c < 0) return false;
        // Bytes between chunks are skipped, but not without end.
        if (++scanned > kMaxSkippedBytes + 4)
            fail(902, "Normal end of MIDI file not found", "No further track was found in the next megabyte.");
        matched = (c == static_cast<unsigned char>(id[matched])) ? matched + 1 : 0;
    }
    return true;
}

void CMidiFile::readRiffHeader() {
    constexpr const char* kNoData = "Invalid RIFF-MIDI file header: missing 'data' chunk id";
    BYTE id[4];
    BYTE size[4];
    if (!Read4Raw(size)) fail(902, "Normal end of MIDI file not found");
    // The size field counts the four bytes of the "RMID" id, hence the 4 taken off below before
    // the inner chunks are measured.
    if (!Read4Raw(id) || std::memcmp(id, "RMID", 4)) fail(905, "Normal beginning of MIDI file not found");
    // The chunks after "RMID" (LIST and others may come first) must lie inside the RIFF size.
    std::int64_t left = std::int64_t(littleEndian32(size)) - 4;
    std::int64_t skipped = 0;
    for (;;) {
        if (!Read4Raw(id) || !Read4Raw(size)) fail(906, kNoData);
        const std::int64_t length = littleEndian32(size);
        left -= 8;
        if (!std::memcmp(id, "data", 4)) break;
        // A chunk of length 5 takes 6 bytes in the file, and 14 with its id and size. Without the
        // padding byte the next id would be read one byte off.
        const std::int64_t skip = length + (length & 1);  // chunks are padded to an even length
        left -= skip;
        skipped += 8 + skip;
        // Bounded by the RIFF size the file gives, and for an endless source by the limit.
        if (left < 0 || skipped > kMaxSkippedRiffBytes) fail(906, kNoData);
        for (std::int64_t i = 0; i < skip; ++i)
            if (nextByte() < 0) fail(906, kNoData);
    }
    toBeRead = littleEndian32(size);  // the data chunk's length; the chunks inside count for themselves
}

void CMidiFile::ReadHeader() {
    BYTE id[4];
    if (!Read4Raw(id)) fail(904, "Normal beginning of MIDI file not found");
    if (!std::memcmp(id, "RIFF", 4)) {
        readRiffHeader();
        if (!Read4Raw(id) || std::memcmp(id, "MThd", 4))
            fail(907, "Invalid RIFF MIDI file header: missing MThd chunk id");
    } else {
        constexpr const char* kNoHeader = "Invalid MIDI file header: missing MThd chunk id.  (See tip.)";
        std::int64_t searched = 0;
        while (std::memcmp(id, "MThd", 4)) {
            // An endless source (a device, a pipe) must end the search too.
            if ((searched += 4) > kMaxSkippedBytes)
                fail(908, kNoHeader, "No MIDI file header was found in the first megabyte.");
            if (!Read4Raw(id))
                fail(908, kNoHeader,
                     "Perhaps this is an audio file which was incorrectly renamed with a .mid file extension.");
        }
    }
    // Counted reads fail when toBeRead is 0, so the four bytes of the length field are allowed
    // first; the length read then becomes the count for the chunk body.
    toBeRead = 4;
    toBeRead = Read32();
    int format = Read16();
    int trackCount = Read16();
    int div = Read16();
    if (div & 0x8000) {
        // The high byte holds the negated frame rate and the low byte the ticks per frame: 0xE728
        // gives -25, so 25 frames per second, and 40 ticks.
        int fps = -static_cast<int>(static_cast<std::int8_t>(div >> 8));
        OnSmpteHeader(format, trackCount, fps, div & 0xFF);
    } else {
        // Every time in the file is divided by this.
        if (div == 0) fail(915, "Invalid MIDI file header: the file gives 0 ticks per quarter note");
        // The value is handed on but not stored in the division member, which toSongTicks divides
        // by and which starts at 480. A derived class that wants times scaled from file ticks sets
        // that member itself.
        OnHeader(format, trackCount, div);
    }
    while (toBeRead > 0) ReadCountedByte();
}

std::int32_t CMidiFile::toSongTicksScaled(std::int64_t fileTicks) const {
    // The member is public and may have been changed since ReadHeader checked the file's value, so
    // it is tested again before the division.
    if (division <= 0) fail(915, "Invalid MIDI file header: the file gives 0 ticks per quarter note");
    // Multiplying first keeps the fraction until the end: with division 96, file tick 100 becomes
    // 100 * 480 / 96 = 500. Callers pass the total since the track start, not single deltas, so
    // the truncation does not add up from event to event.
    std::int64_t t = division == kSongDivision ? fileTicks : fileTicks * kSongDivision / division;
    if (t > std::numeric_limits<std::int32_t>::max()) fail(903, "Bad track data in MIDI file");
    return std::int32_t(t);
}

// Appends without clearing, so that the packets of a divided SysEx message join up in m_message.
// The caller clears the buffer when a new message starts.
void CMidiFile::collect(std::uint32_t length) {
    // The data must lie inside the chunk: refuse before reading (and allocating) it.
    if (std::int64_t(length) > toBeRead) fail(903, "Bad track data in MIDI file");
    // Grown as the bytes arrive: a chunk can promise more than the file
    // holds, and a file read block by block does not know its end.
    m_message.reserve(m_message.size() + std::min<std::uint32_t>(length, 1u << 16));
    for (std::uint32_t i = 0; i < length; ++i) m_message.push_back(BYTE(ReadCountedByte()));
}

void CMidiFile::dispatchMeta(int type) {
    const BYTE* m = m_message.data();
    int n = int(m_message.size());
    switch (type) {
    case 0x00:
        // A message too short for its type is dropped without an error, here and in the cases
        // below. Its bytes are already consumed, so reading goes on at the next event.
        if (n >= 2) OnSequenceNumber(m[0] * 256 + m[1]);
        break;
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06: {
        // The copy supplies the closing zero that the file's bytes lack. A zero inside the text
        // ends it early for a callback that reads it as a C string.
        std::string text(reinterpret_cast<const char*>(m), size_t(n));
        OnText(type, text.c_str());
        break;
    }
    case 0x2F:
        // Only reports the event. ReadTrack goes on until toBeRead is used up, so the chunk length
        // decides where the track ends.
        OnEndOfTrack();
        break;
    case 0x51:
        if (n >= 3) OnTempo(std::int32_t(m[0]) * 65536 + m[1] * 256 + m[2]);
        break;
    case 0x58:
        if (n >= 4) OnTimeSignature(m[0], m[1], m[2], m[3]);
        break;
    case 0x59:
        if (n >= 2) OnKeySignature(m[0], m[1]);
        break;
    case 0x7F: {
        int pass = 0, extra = 0;
        // The callback can set pass to have the same bytes sent to OnMetaMisc as well, with extra
        // carried along. Both start at 0, so by default nothing is passed on.
        OnSequencerSpecific(n, m, pass, extra);
        if (pass) OnMetaMisc(0x7F, n, m, extra);
        break;
    }
    default:
        OnMetaMisc(type, n, m, 0);
        break;
    }
}

// A two-byte delta, a status byte and two data bytes.
constexpr std::int64_t kLongestQuickEvent = 5;

// Most events are channel messages whose bytes lie well inside the chunk and
// the block: these are read from a local pointer, the members updated once per
// event rather than once per byte. Anything else is left unread for the
// byte-by-byte reading below, which also raises every error.
inline bool CMidiFile::readQuickChannelEvent(int& runningStatus) {
    // Checking for the longest case once makes all the reads through p below valid. With an
    // overridden GetChar the window is empty, so this gives false and every event takes the slower
    // path.
    if (toBeRead < kLongestQuickEvent || m_inSize - m_inPos < size_t(kLongestQuickEvent)) return false;
    const BYTE* p = m_in + m_inPos;
    std::uint32_t delta = p[0];
    size_t n = 1;
    if (delta & 0x80) {
        if (p[1] & 0x80) return false;
        delta = (delta & 0x7F) << 7 | p[1];
        n = 2;
    }
    const int c = p[n];
    const int status = c < 0x80 ? runningStatus : c;
    // A data byte with no earlier status leaves status at 0 and is refused here; the slower path
    // then raises 910. Meta and SysEx events are refused too, as they carry a length.
    if (status < 0x80 || status > 0xEF) return false;
    if (c >= 0x80) ++n;
    const int d1 = p[n++];
    const int hi = status & 0xF0;
    const int d2 = (hi == 0xC0 || hi == 0xD0) ? 0 : p[n++];
    // Nothing has been changed up to this point, which is what makes the returns of false above
    // harmless. For 81 48 90 3C 40, n is 5, the delta 200, the key 60 and the velocity 64. The
    // members are updated before the callback so that it sees the time of its own event.
    m_inPos += n;
    toBeRead -= std::int64_t(n);
    runningStatus = status;
    rawTime += delta;
    time = toSongTicks(rawTime);
    OnChannelMessage(status, d1, d2);
    return true;
}

// Flattened: the byte readers are called for every byte of a file of millions of events.
[[gnu::flatten]] int CMidiFile::ReadTrack() {
    if (!ScanFor("MTrk")) return 0;
    toBeRead = 4;
    toBeRead = Read32();
    rawTime = 0;
    time = 0;
    OnStartTrack();
    int runningStatus = 0;
    bool continuationPending = false;
    while (toBeRead > 0) {
        // While a SysEx message waits for its continuation the quick path is closed, because it
        // would deliver a channel message where only 0xF7 is allowed.
        if (!continuationPending && readQuickChannelEvent(runningStatus)) continue;
        std::uint32_t delta;
        try {
            delta = ReadVarLen();
        } catch (...) {
            // A track whose last few bytes are missing (no end-of-track event) is accepted.
            if (toBeRead <= 4) break;
            throw;
        }
        rawTime += delta;
        time = toSongTicks(rawTime);
        int c = ReadCountedByte();
        if (continuationPending && c != 0xF7) fail(909, "MIDI file missing continuation of SysEx data");
        int status = c;
        if (c < 0x80) {
            if (!runningStatus) fail(910, "MIDI file contains unexpected running status");
            status = runningStatus;
        }
        // Meta and SysEx events leave the running status alone, so a channel message after one of
        // them may still omit its status byte.
        if (status != 0xFF && status != 0xF0) runningStatus = status;

        int hi = status & 0xF0;
        if (hi >= 0x80 && hi <= 0xE0) {
            int needed = (hi == 0xC0 || hi == 0xD0) ? 1 : 2;
            // Under running status the byte already read is the first data byte, and reading
            // another would shift the rest of the track.
            int d1 = (c < 0x80) ? c : ReadCountedByte();
            int d2 = needed == 2 ? ReadCountedByte() : 0;
            OnChannelMessage(status, d1, d2);
        } else if (status == 0xFF) {
            int type = ReadCountedByte();
            std::uint32_t length = ReadVarLen();
            m_message.clear();
            collect(length);
            dispatchMeta(type);
        } else if (status == 0xF0) {
            std::uint32_t length = ReadVarLen();
            m_message.clear();
            m_message.push_back(0xF0);
            collect(length);
            // The 0xF0 pushed above is not part of the stored length and guarantees that back()
            // has an element. With holdUnterminatedSysEx at 0 an unfinished message is delivered
            // as it stands.
            if (m_message.back() != 0xF7 && holdUnterminatedSysEx) {
                continuationPending = true;
            } else {
                int flag = 0;
                OnSysEx(int(m_message.size()), m_message.data(), flag);
            }
        } else if (status == 0xF7) {
            std::uint32_t length = ReadVarLen();
            if (!continuationPending) m_message.clear();
            size_t before = m_message.size();
            collect(length);
            if (!continuationPending) {
                OnSysExPacket(int(m_message.size()), m_message.data());
            } else {
                // An empty continuation packet counts as the end of the message; otherwise the
                // last byte decides. The joined message is delivered at the time of its final
                // packet, since time has moved on with each delta.
                BYTE last = m_message.size() > before ? m_message.back() : BYTE(0xF7);
                if (last == 0xF7) {
                    int flag = 0;
                    OnSysEx(int(m_message.size()), m_message.data(), flag);
                    continuationPending = false;
                }
            }
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "MIDI file contains unexpected byte: 0x%02x", status);
            fail(911, text);
        }
    }
    OnEndTrack();
    return 1;
}

// ---------------------------------------------------------------- writing

void CMidiFile::WriteByte(BYTE byte) {
    PutChar(byte);
    ++bytesWritten;
}

void CMidiFile::Write32(std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) WriteByte(BYTE(v >> s));
}

void CMidiFile::Write16(std::uint16_t v) {
    WriteByte(BYTE(v >> 8));
    WriteByte(BYTE(v));
}

// Groups are collected low first and written high first, all but the last with the top bit set:
// 200 is stored as 48, 01 and written as 81 48. The do loop makes 0 come out as one byte, and 32
// bits need at most five groups.
void CMidiFile::WriteVarLen(std::uint32_t v) {
    BYTE groups[5];
    int n = 0;
    do {
        groups[n++] = BYTE(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) WriteByte(BYTE(groups[--n] | 0x80));
    WriteByte(groups[0]);
}

// Ticks are written unscaled, so the division given to WriteHeader must be in the same unit. Ticks
// 100, 90, 110 give deltas 100, 0, 10: the stray 90 does not move lastWrittenTick back, so the
// later event keeps its place.
void CMidiFile::writeDelta(std::int32_t tick) {
    if (tick < 0) tick = 0;
    // Events come in non-decreasing order; a stray earlier one must not wrap round.
    std::int32_t delta = tick >= lastWrittenTick ? tick - lastWrittenTick : 0;
    WriteVarLen(std::uint32_t(delta));
    if (tick > lastWrittenTick) lastWrittenTick = tick;
}

void CMidiFile::WriteFile(int format, int trackCount, int div, std::vector<std::uint8_t>& file, void* userData) {
    std::vector<std::uint8_t>* saved = m_out;
    try {
        WriteHeader(format, trackCount, div, file);
        for (int i = 0; i < trackCount; ++i) WriteTrackChunk(i, file, userData);
    } catch (...) {
        m_out = saved;
        throw;
    }
    m_out = saved;
}

void CMidiFile::WriteHeader(int format, int trackCount, int div, std::vector<std::uint8_t>& file) {
    std::vector<std::uint8_t>* saved = m_out;
    m_out = &file;
    for (char ch : {'M', 'T', 'h', 'd'}) WriteByte(BYTE(ch));
    Write32(6);
    Write16(std::uint16_t(format));
    Write16(std::uint16_t(trackCount));
    Write16(std::uint16_t(div));
    m_out = saved;
}

void CMidiFile::WriteTrackChunk(int index, std::vector<std::uint8_t>& file, void* userData) {
    std::vector<std::uint8_t>* saved = m_out;
    m_out = &file;
    size_t p = file.size();
    for (char ch : {'M', 'T', 'r', 'k'}) PutChar(BYTE(ch));
    for (int i = 0; i < 4; ++i) PutChar(0);
    // Reset after the id and the placeholder, so the count covers just the events and the
    // end-of-track bytes, as the chunk length requires. Delta times start again from 0 in each
    // track.
    bytesWritten = 0;
    lastWrittenTick = 0;
    WriteTrack(index, userData);
    // A delta of 0 and the end-of-track meta event are added here, so WriteTrack should not write
    // its own.
    const BYTE eot[] = {0x00, 0xFF, 0x2F, 0x00};
    for (BYTE b : eot) WriteByte(b);
    // The length goes into the placeholder: the buffer is our file, so the seek back cannot miss.
    std::uint32_t len = std::uint32_t(bytesWritten);
    for (int i = 0; i < 4; ++i) file[p + 4 + i] = BYTE(len >> (24 - 8 * i));
    m_out = saved;
}

int CMidiFile::WriteMidiEvent(std::int32_t tick, int type, int channel, const BYTE* data, int length) {
    if (length < 0 || length >= 0x7FFFFFFF) fail(914, kInternalRead);
    writeDelta(tick);
    // The channel must be 0..15, or it would alter the kind bits: 0x90 with channel 2 gives 0x92.
    // The status is written for each event, with no running status.
    WriteByte(BYTE(type | channel));
    for (int i = 0; i < length; ++i) WriteByte(data[i]);
    return length;
}

int CMidiFile::WriteMetaEvent(std::int32_t tick, int type, const BYTE* data, std::int64_t length) {
    // 0x0FFFFFFF is the largest length that fits the four bytes readVarLenSlow accepts. The check
    // comes before the delta, so a refused event leaves nothing in the buffer.
    if (length < 0 || length >= 0x7FFFFFFF || length > 0x0FFFFFFF) fail(914, kInternalRead);
    writeDelta(tick);
    WriteByte(0xFF);
    WriteByte(BYTE(type));
    WriteVarLen(std::uint32_t(length));
    for (std::int64_t i = 0; i < length; ++i) WriteByte(data[i]);
    return int(length);
}

// The data includes the leading 0xF0, which is written before the length and not counted in it.
// Six bytes F0 7E 7F 09 01 F7 become F0 05 7E 7F 09 01 F7.
void CMidiFile::WriteSysEx(std::int32_t tick, const BYTE* data, std::int64_t length) {
    if (length < 1 || length >= 0x7FFFFFFF || length > 0x0FFFFFFF) fail(914, kInternalRead);
    writeDelta(tick);
    WriteByte(0xF0);
    WriteVarLen(std::uint32_t(length - 1));
    for (std::int64_t i = 1; i < length; ++i) WriteByte(data[i]);
}

void CMidiFile::WriteTempo(std::int32_t tick, std::int32_t us) {
    // Three bytes, high first: 500000 is 07 A1 20, which dispatchMeta puts together again as 7 *
    // 65536 + 161 * 256 + 32.
    const BYTE data[3] = {BYTE(us >> 16), BYTE(us >> 8), BYTE(us)};
    WriteMetaEvent(tick, 0x51, data, 3);
}

void CMidiFile::WriteKeySignature(std::int32_t tick, int count, int kind, bool minor) {
    // Flats are stored as a negative count, so three flats become -3, the byte 0xFD. Any other
    // kind writes 0.
    int sf = kind == 4 ? -count : (kind == 1 ? count : 0);
    const BYTE data[2] = {BYTE(std::int8_t(sf)), BYTE(minor ? 1 : 0)};
    WriteMetaEvent(tick, 0x59, data, 2);
}

void CMidiFile::WriteNoteOn(std::int32_t tick, int channel, int key, int velocity) {
    const BYTE d[2] = {BYTE(key), BYTE(velocity)};
    WriteMidiEvent(tick, 0x90, channel, d, 2);
}

void CMidiFile::WriteNoteOff(std::int32_t tick, int channel, int key, int velocity) {
    const BYTE d[2] = {BYTE(key), BYTE(velocity)};
    WriteMidiEvent(tick, 0x80, channel, d, 2);
}

void CMidiFile::WriteProgramChange(std::int32_t tick, int channel, int program) {
    const BYTE d[1] = {BYTE(program)};
    WriteMidiEvent(tick, 0xC0, channel, d, 1);
}

void CMidiFile::WritePitchBend(std::int32_t tick, int channel, int lsb, int msb) {
    const BYTE d[2] = {BYTE(lsb), BYTE(msb)};
    WriteMidiEvent(tick, 0xE0, channel, d, 2);
}

void CMidiFile::WriteControlChange(std::int32_t tick, int channel, int controller, int value) {
    const BYTE d[2] = {BYTE(controller), BYTE(value)};
    WriteMidiEvent(tick, 0xB0, channel, d, 2);
}

void CMidiFile::WriteControlChangePair(std::int32_t tick, int channel, int a, int b, int va, int vb) {
    WriteControlChange(tick, channel, a, va);
    WriteControlChange(tick, channel, b, vb);
}

// The bank goes out before the program because a bank select takes effect with the next program
// change. An unchanged bank, compared in its low 16 bits, is not sent again, but the program
// always is.
void CMidiFile::WriteBankSelectAndProgram(std::int32_t tick, int channel, int method, int previousBank, int bank,
                                          int program) {
    if (std::uint16_t(bank) != std::uint16_t(previousBank)) {
        switch (method) {
        case 0:
            // Banks 1..127 need their low controller too, or they read back as bank 0.
            if (bank >= 1)
                WriteControlChangePair(tick, channel, 0, 32, (bank / 128) % 128, bank % 128);
            else
                WriteControlChange(tick, channel, 0, (bank / 128) % 128);
            break;
        case 1:
            WriteControlChange(tick, channel, 0, bank % 128);
            break;
        case 2:
            WriteControlChange(tick, channel, 32, bank % 128);
            break;
        case 3: {
            // Here the bank is chosen by a program change of its own, sent just before the real
            // one. A low byte of 110 is sent as 110, while one outside 100..127, such as 5,
            // becomes 100.
            int low = bank & 0xFF;
            WriteProgramChange(tick, channel, (low >= 100 && low <= 127) ? low : 100);
            break;
        }
        default:
            break;
        }
    }
    WriteProgramChange(tick, channel, program);
}

}  // namespace KE
