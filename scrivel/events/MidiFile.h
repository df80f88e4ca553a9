#pragma once
// Byte-level codec for Standard MIDI Files. Reading walks the file once and
// hands every event to a virtual callback with its time in song ticks (480 per
// quarter); writing offers primitives for header, track chunks and events.
// The class knows nothing of songs: the importer and the exporter derive from it.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/Types.h"

namespace KE {

class CMidiFile {
public:
    // Song ticks per quarter note.
    static constexpr int kSongDivision = 480;
    // Bytes the reader skips at most while it looks for a chunk (the header,
    // the RIFF data chunk, the next track), so that an endless source ends in an error.
    static constexpr std::int64_t kMaxSkippedBytes = std::int64_t(1) << 20;
    // Chunks a RIFF file holds before its data (lists, names, padding) are
    // skipped up to this many bytes, within the size the RIFF header gives.
    static constexpr std::int64_t kMaxSkippedRiffBytes = std::int64_t(16) << 20;

    CMidiFile();
    virtual ~CMidiFile();
    CMidiFile(const CMidiFile&) = delete;
    CMidiFile& operator=(const CMidiFile&) = delete;

    // --- reading callbacks ---
    // Next byte of the file as 0..255, or -1 at the end. The base reads from the
    // memory set by SetInput and raises 914 when there is none. After SetInput
    // the reader takes the bytes from that memory without this call.
    virtual int GetChar();
    virtual void OnHeader(int format, int trackCount, int division) {}
    virtual void OnSmpteHeader(int format, int trackCount, int framesPerSecond, int ticksPerFrame) {}
    virtual void OnStartTrack() {}
    virtual void OnEndTrack() {}
    virtual void OnChannelMessage(int status, int data1, int data2);
    virtual void OnNoteOn(int channel, int key, int velocity) {}
    virtual void OnNoteOff(int channel, int key, int velocity) {}
    virtual void OnKeyPressure(int channel, int key, int value) {}
    virtual void OnControlChange(int channel, int controller, int value) {}
    virtual void OnPitchBend(int channel, int lsb, int msb) {}
    virtual void OnProgramChange(int channel, int program) {}
    virtual void OnChannelPressure(int channel, int value) {}
    virtual void OnSysEx(int length, const BYTE* bytes, int& flag) {}
    virtual void OnSequencerSpecific(int length, const BYTE* bytes, int& pass, int& extra) {}
    virtual void OnSequenceNumber(int number) {}
    virtual void OnText(int type, const char* text) {}
    virtual void OnEndOfTrack() {}
    virtual void OnTimeSignature(int numerator, int denominatorPower, int clocksPerClick, int thirtySecondsPerQuarter) {
    }
    virtual void OnSmpteOffset(int hours, int minutes, int seconds, int frames, int fractions) {}
    virtual void OnTempo(std::int32_t microsecondsPerQuarter) {}
    virtual void OnKeySignature(int sharpsFlats, int minor) {}
    virtual void OnSysExPacket(int length, const BYTE* bytes) {}
    virtual void OnMetaMisc(int type, int length, const BYTE* bytes, int extra) {}

    // --- writing callbacks ---
    virtual void WriteTrack(int trackIndex, void* userData);
    // The base appends to the buffer WriteFile writes into, and raises 912 outside WriteFile.
    virtual void PutChar(BYTE byte);

    // --- reading ---
    void SetInput(const void* data, size_t size);
    // Reads through NextBlock in place of GetChar.
    void SetBlockInput();
    void ReadHeader();
    // 1 when a track was read, 0 when no further "MTrk" came before the end.
    int ReadTrack();

    // --- writing ---
    void WriteFile(int format, int trackCount, int division, std::vector<std::uint8_t>& file, void* userData);
    // WriteFile's parts, for a file handed on a chunk at a time.
    void WriteHeader(int format, int trackCount, int division, std::vector<std::uint8_t>& file);
    void WriteTrackChunk(int index, std::vector<std::uint8_t>& file, void* userData);
    int WriteMidiEvent(std::int32_t tick, int type, int channel, const BYTE* data, int length);
    int WriteMetaEvent(std::int32_t tick, int type, const BYTE* data, std::int64_t length);
    void WriteSysEx(std::int32_t tick, const BYTE* data, std::int64_t length);
    void WriteTempo(std::int32_t tick, std::int32_t microsecondsPerQuarter);
    // kind 1 sharps, 4 flats; minor keeps a minor key minor in the file.
    void WriteKeySignature(std::int32_t tick, int count, int kind, bool minor = false);
    void WriteNoteOn(std::int32_t tick, int channel, int key, int velocity);
    void WriteNoteOff(std::int32_t tick, int channel, int key, int velocity);
    void WriteProgramChange(std::int32_t tick, int channel, int program);
    void WritePitchBend(std::int32_t tick, int channel, int lsb, int msb);
    void WriteControlChange(std::int32_t tick, int channel, int controller, int value);
    void WriteControlChangePair(std::int32_t tick, int channel, int controllerA, int controllerB, int valueA,
                                int valueB);
    // method: 0 "Normal", 1 "Ctl 0", 2 "Ctl 32", 3 "Path 100 to 127", other "None".
    void WriteBankSelectAndProgram(std::int32_t tick, int channel, int method, int previousBank, int bank, int program);
    void Write32(std::uint32_t value);
    void Write16(std::uint16_t value);
    void WriteVarLen(std::uint32_t value);
    void WriteByte(BYTE byte);

    // --- state the importer reads ---
    int holdUnterminatedSysEx = 0;
    std::int32_t division = kSongDivision;  // file ticks per quarter
    std::int64_t rawTime = 0;               // file ticks since the track start
    std::int32_t time = 0;                  // rawTime in song ticks
    std::int64_t toBeRead = 0;              // bytes left in the current chunk
    std::int32_t bytesWritten = 0;
    std::int32_t lastWrittenTick = 0;

protected:
    // Inline, with the rare cases apart: called for every byte of files of
    // millions of events (and, defined in the header, not left a call by -fPIC).
    int ReadCountedByte() {
        if (m_inPos < m_inSize && toBeRead > 0) {
            --toBeRead;
            return m_in[m_inPos++];
        }
        return readCountedByteSlow();
    }
    std::uint32_t Read32();
    std::uint16_t Read16();
    std::uint32_t Read32LittleEndian();
    std::uint32_t ReadVarLen() {
        // The common one-byte number; longer ones (and damage) go the long way.
        if (m_inPos < m_inSize && toBeRead > 0 && !(m_in[m_inPos] & 0x80)) {
            --toBeRead;
            return m_in[m_inPos++];
        }
        return readVarLenSlow();
    }
    bool Read4Raw(BYTE bytes[4]);
    bool ScanFor(const char* id);
    // After SetBlockInput: points data at the next bytes of the file (valid
    // until the next call) and gives their count, 0 at the end.
    virtual size_t NextBlock(const BYTE*& data) { return 0; }

private:
    int readCountedByteSlow();
    std::uint32_t readVarLenSlow();
    // The memory given to SetInput or the current block, else GetChar.
    int nextByte() {
        if (m_inPos < m_inSize) return m_in[m_inPos++];
        return nextByteSlow();
    }
    int nextByteSlow();
    // Fetches the next block; false at the end.
    bool refill();
    // "RIFF" was read: walks the chunks after "RMID" to the data chunk.
    void readRiffHeader();
    void collect(std::uint32_t length);
    void dispatchMeta(int type);
    // Reads the next event when it is a channel message held whole in the
    // block; false, with nothing read, for anything else.
    bool readQuickChannelEvent(int& runningStatus);
    void writeDelta(std::int32_t tick);
    // Inline for a file in the song's own division, the usual case: it is
    // asked once per event.
    std::int32_t toSongTicks(std::int64_t fileTicks) const {
        if (division == kSongDivision && fileTicks <= std::numeric_limits<std::int32_t>::max())
            return std::int32_t(fileTicks);
        return toSongTicksScaled(fileTicks);
    }
    std::int32_t toSongTicksScaled(std::int64_t fileTicks) const;

    std::vector<BYTE> m_message;  // meta, SysEx and packet bytes; reused
    const BYTE* m_in = nullptr;
    size_t m_inSize = 0;
    size_t m_inPos = 0;
    bool m_blocks = false;
    std::vector<std::uint8_t>* m_out = nullptr;
};

}  // namespace KE
