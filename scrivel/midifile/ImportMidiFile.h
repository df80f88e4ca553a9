#pragma once
// Reading a Standard MIDI File into a song: the first step of the main road.
// A format-0 file gives one track per MIDI channel plus a "Lyrics" track; a
// format-1 (or format-2) file one track per track chunk. Tempo, time
// signatures, key signatures, markers and XF chords go to the conductor,
// whose measures follow the file's meters.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"
#include "scrivel/foundation/EngineResult.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/midifile/MidiChannels.h"

class CInputFile;

namespace KE {

class CSong;
class CTrack;
class CTrackList;
class CConductor;
class CEventStream;
class CMidiEvent;
class CEventKeySig;
class CMidiMessageBuilder;
class CTempoContext;
class CStaffArrangement;
class COutputDeviceConfig;
struct SEventCleanupFilter;

// Code of a failure to open or read the file itself (not its contents).
constexpr std::int32_t kMidiFileReadError = 916;
// Measures this long (in ticks) or longer are read as 4/4.
constexpr std::int32_t kMaxImportMeasureTicks = 30000;
// A file that would need more measures than this is refused.
constexpr std::int32_t kMaxImportMeasures = 30000;
constexpr std::int32_t kMidiFileTooLongError = 918;
// The warning of a file that ends before all the track chunks its header
// promises: the tracks read are kept.
constexpr std::int32_t kMidiFileTracksMissing = 919;
// Every track may become a staff: a file with more track chunks than this
// (already more staves than a score holds) is refused before it costs time
// and memory out of all proportion to its size.
constexpr std::int32_t kMaxImportTracks = 1024;
constexpr std::int32_t kMidiFileTooManyTracksError = 920;
// The warning of a header whose format is none of 0, 1 and 2: the file is
// read as format 1.
constexpr std::int32_t kMidiFileUnknownFormat = 921;

// How a MIDI file is read into a song.
struct CMidiImportOptions {
    // Measures follow the file's time signatures; otherwise 4/4 throughout.
    bool useFileMeters = true;
    // The karaoke flag the import starts with; a karaoke file sets it.
    bool karaoke = false;
    // The conductor's score, and a part per track, made from their
    // templates (null: the defaults).
    bool makeFullScorePart = true;
    CStaffArrangement* fullScoreTemplate = nullptr;
    bool makeTrackParts = true;
    CStaffArrangement* trackPartTemplate = nullptr;
    // May be null.
    COutputDeviceConfig* midiConfig = nullptr;
    const SEventCleanupFilter* eventFilter = nullptr;
    // No message to the host: the caller reports the result's warning itself.
    bool quiet = false;
};

class CImportMidiFile : public CMidiFile {
public:
    // Clears the song's conductor (its non-tempo events and its measures).
    // karaoke: the caller's initial karaoke flag.
    CImportMidiFile(CSong& song, bool useFileMeters, bool karaoke);
    ~CImportMidiFile() override;

    // Reads from an open regular file (not owned), never past the size it
    // had when opened; without one the memory set by SetInput.
    void SetFile(CInputFile* file) {
        m_file = file;
        SetBlockInput();
    }

    // ---- reading callbacks ----
    void OnHeader(int format, int trackCount, int division) override;
    void OnSmpteHeader(int format, int trackCount, int framesPerSecond, int ticksPerFrame) override;
    void OnStartTrack() override;
    void OnChannelMessage(int status, int data1, int data2) override;
    void OnSysEx(int length, const BYTE* bytes, int& flag) override;
    void OnSequencerSpecific(int length, const BYTE* bytes, int& pass, int& extra) override;
    void OnText(int type, const char* text) override;
    void OnTimeSignature(int numerator, int denominatorPower, int clocksPerClick, int thirtySecondsPerQuarter) override;
    void OnTempo(std::int32_t microsecondsPerQuarter) override;
    void OnKeySignature(int sharpsFlats, int minor) override;
    void OnMetaMisc(int type, int length, const BYTE* bytes, int extra) override;

    // Reads the header and every track chunk.
    void ReadAll();
    // Track chunks the header promised that the file did not hold.
    int GetMissingTrackChunks() const;
    // What the finish does with the tracks' bank-select and program-change events.
    enum class BankAndProgram {
        Kept,
        // Turned into sound changes in the finish's walk of each track (see GetMadeSoundChanges).
        ToSoundChanges,
    };
    // The per-track finish of every track but the conductor, once reading has ended.
    void FinishTracks(BankAndProgram bankAndProgram = BankAndProgram::Kept);
    // The sound changes the finish made of a track's bank and program events;
    // null for a track whose events it did not convert.
    const std::vector<SMadeSoundChange>* GetMadeSoundChanges(const CTrack* track) const;
    // The accompaniment exchange's records of 12 bytes (tick, status, two
    // data bytes, a spare byte, 16-bit duration, two spare bytes; little-endian)
    // read as one track.
    void ReadEventRecords();

    bool GetKaraoke() const { return m_karaoke; }
    int GetFormat() const { return m_format; }
    // The four XF texts of the file (not stored with the song).
    const std::string& GetXfTitle() const { return m_xfTitle; }
    const std::string& GetXfPerformer() const { return m_xfPerformer; }
    const std::string& GetXfHeaderField3() const { return m_xfHeader3; }
    const std::string& GetXfHeaderField4() const { return m_xfHeader4; }

    // ---- XF conventions ----
    // Field n (counting from 1) of an XF text: the four letters, then fields
    // separated by colons. False when the text ends before the field starts.
    static bool GetXfField(const std::string& text, int n, std::string& field);
    // Chord text of an XF chord event's root byte and chord-type byte.
    static std::string MakeXfChordName(int root, int type);
    // A MIDI file's text as UTF-8: kept when it already is, else read as Windows-1252.
    static std::string TextToUtf8(const char* bytes, size_t length);

private:
    struct STrackBuilder {
        CTrack* track = nullptr;
        std::unique_ptr<CMidiMessageBuilder> builder;
        int firstProgram = -1;  // the track's first non-zero program, names unnamed tracks
        bool named = false;     // the file gave the track a name
        CMidiEvent* lastLyric = nullptr;
        std::int32_t lastSyllableTick = -1;  // tick of the last lyric-event syllable
        bool soundsConverted = false;
        std::vector<SMadeSoundChange> madeSounds;
    };

    STrackBuilder* newTrack(int channel);
    STrackBuilder* builderFor(const CTrack* track) const;
    struct SMeasureRun {
        std::int64_t count;
        CMeterDef meter;
        CMeterDef grouping;
    };
    // Which measures addMeasuresUpTo counts.
    enum class EMeasuresUpTo {
        endingBefore,  // only those that end at the tick or before (a meter change takes effect there)
        holding,       // also the one the tick falls in (the end of a track's music)
    };
    void addMeasuresUpTo(std::int32_t tick, EMeasuresUpTo which);
    size_t NextBlock(const BYTE*& data) override;
    void makeMeasures(std::int32_t lastTick);
    void setSmpteTempo(std::int32_t microsecondsPerQuarter);
    CMidiEvent* addPassThrough(CEventStream* stream, int type, int length, const BYTE* bytes);
    void finishTrack(STrackBuilder& entry, BankAndProgram bankAndProgram);
    void deleteTrack(STrackBuilder& entry);
    void keepTrackKeys();

    CSong* m_song = nullptr;
    CTrackList* m_trackList = nullptr;
    CConductor* m_conductor = nullptr;
    CEventStream* m_conductorStream = nullptr;
    CInputFile* m_file = nullptr;
    // The block last read from m_file.
    std::vector<BYTE> m_buffer;
    bool m_useFileMeters = true;
    std::unique_ptr<CTempoContext> m_tempoContext;
    CMeterDef m_meter;
    CMeterDef m_beatGrouping;
    std::int64_t m_measuredTicks = 0;
    std::int64_t m_measureCount = 0;
    // The measures counted so far, as runs of one meter.
    std::vector<SMeasureRun> m_runs;
    int m_format = 0;
    CTrack* m_currentTrack = nullptr;
    bool m_karaoke = false;
    bool m_keySeen = false;
    // Every key event read, with the builder of the track chunk it came from
    // (null in a format-0 file).
    struct SReadKey {
        CEventKeySig* event;
        STrackBuilder* chunk;
    };
    std::vector<SReadKey> m_readKeys;
    // Every track made here with its builder, in creation order, and the
    // builder of each track (a file may hold tens of thousands of tracks).
    std::vector<std::unique_ptr<STrackBuilder>> m_tracks;
    std::unordered_map<const CTrack*, STrackBuilder*> m_builderOf;
    std::unordered_set<const CTrack*> m_emptyTracks;
    STrackBuilder* m_channelBuilders[kMidiChannelCount] = {};
    STrackBuilder* m_currentBuilder = nullptr;
    STrackBuilder* m_lyrics = nullptr;
    int m_trackChunks = 0;
    int m_headerTrackChunks = 0;
    // SMPTE timing: hundredths of file ticks per second; 0 for a file timed in quarter notes.
    std::int64_t m_smpteTicksPerSecond = 0;
    std::int32_t m_smpteTempo = 500000;
    bool m_smpteTempoFixed = false;
    std::string m_xfTitle, m_xfPerformer, m_xfHeader3, m_xfHeader4;
    std::string m_sequenceName;
};

// Fills the song from the MIDI file at path. Only a regular file is read.
// A file that ends before all the tracks its header promises is read as far
// as it goes: the result is a success with warning 919 (shown to the host
// unless quiet). karaoke (may be null) receives the final karaoke flag.
CEngineResult LoadMidiFileIntoSong(const std::string& path, CSong& song, const CMidiImportOptions& options,
                                   bool* karaoke = nullptr);
// The same from the bytes of a file in memory.
CEngineResult LoadMidiFileIntoSong(const void* data, size_t size, CSong& song, const CMidiImportOptions& options,
                                   bool* karaoke = nullptr);

}  // namespace KE
