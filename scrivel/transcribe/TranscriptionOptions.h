#pragma once
// The options of one transcription run: the rhythm style that drives the
// quantiser (three scalars and four tables of rhythm patterns) and the
// switches of the later steps. A caller constructs one, applies the user's
// rhythm style and settings, and passes it to every step of the run.
#include <cstdint>
#include <string>
#include <vector>

namespace KE {

// Pattern positions are 480ths of the interval being divided; "minimum" and
// "maximum" bound the interval's nominal length in ticks; tuplet 0, 3 or 5;
// weight multiplies the timing error (100 neutral).
struct SOneClusterRow {
    std::int32_t position;
    std::int32_t minimum;
    // What the interval's start (end) grid point must hold: 0 a cluster, 1 none, 2 either.
    std::int32_t startCondition;
    std::int32_t endCondition;
    std::int32_t tuplet;
    std::int32_t weight;
};

struct STwoClusterRow {
    std::int32_t positions[2];
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t tuplet;
    std::int32_t weight;
};

struct SThreeClusterRow {
    std::int32_t positions[3];
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t tuplet;
    std::int32_t weight;
};

struct SFourClusterRow {
    std::int32_t positions[4];
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t tuplet;
    std::int32_t weight;
};

// The lock modes of the notes a transcription makes.
constexpr std::int32_t kNotesLocked = 0;
constexpr std::int32_t kNotesUnlocked = 1;
constexpr std::int32_t kNotesLockedAsSet = 2;

// Smallest kept rest that means "never remove rests".
constexpr std::int32_t kNeverRemoveRests = 7680;

class CTranscriptionOptions {
public:
    // The flags at their construction values and the "Standard" style.
    CTranscriptionOptions();

    // "Swing" and "Syncopated" by their exact (case-sensitive) names; any
    // other text, the empty one included, loads "Standard".
    void ApplyRhythmStyle(const std::string& name);

    // ---- rhythm style ----
    std::int32_t captureWindow = 78;
    std::int32_t oneClusterLimit = 480;
    std::int32_t denseIntervalCost = 400;
    std::vector<SOneClusterRow> oneClusterTable;
    std::vector<STwoClusterRow> twoClusterTable;
    std::vector<SThreeClusterRow> threeClusterTable;
    std::vector<SFourClusterRow> fourClusterTable;

    // ---- switches (registry names of the settings they come from) ----
    std::int32_t splitVoices = 0;         // "TranscribeSplitVoices"
    std::int32_t graceNotes = 1;          // "TranscribeGraceNotes"
    std::int32_t trills = 1;              // "TranscribeTrills"
    std::int32_t tremolos = 1;            // "TranscribeTremelos"
    std::int32_t removeOverlaps = 1;      // "RemoveOverlappingNotes"
    std::int32_t soloMode = 0;            // every note its own cluster, collisions staggered
    std::int32_t longestShownLyric = 12;  // longer lyrics are created hidden
    std::int32_t smallestKeptRest = 240;  // "MinRestNotRemoved"; kNeverRemoveRests keeps all
    // Whether the performed timing of the notes made stays locked to the
    // file: kNotesLocked, kNotesUnlocked, or kNotesLockedAsSet (the callers'
    // own choice, which opening a MIDI file takes from "LockMidiFileNotes").
    std::int32_t lockMode = kNotesLockedAsSet;
    // For a caller that alone holds the song (a file transcribed, then dumped
    // or drawn, by itself, without undo): each track's measures of nothing are kept as
    // their state once the track is written (CTrackMeasureArray), so that a
    // song of many near-silent tracks stays small.
    bool keepBlankMeasuresAsState = false;
};

// Appends "Standard", "Swing" and "Syncopated", in that order.
void ListRhythmStyles(std::vector<std::string>& names);
// The style's description, or the empty text for any other name.
void GetRhythmStyleDescription(const std::string& name, std::string& text);
// The default of the "MinRestNotRemoved" setting: rests are never removed.
std::int32_t GetDefaultMinRestNotRemoved();

}  // namespace KE
