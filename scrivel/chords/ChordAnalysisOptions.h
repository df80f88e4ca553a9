#pragma once
// CChordAnalysisOptions: every tunable value of chord recognition (member
// weights, beat-strength factors, attack and duration curves, progression
// rules, harmonic-rhythm factors, search limits) and the chord style that
// decides which chord types may be chosen. Options can be kept as named
// profiles in the settings store (section "HarmonyAnalysisOptions" for the
// list of names, "OptionsProfile_" + name for each profile); a profile's
// chord style goes into the program's INI file as the style of the
// profile's name.
//
// Numbers kept as text are written and read with "." as the decimal point,
// whatever the locale.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scrivel/chords/ChordStyle.h"
#include "scrivel/chords/ChordTypeTable.h"
#include "scrivel/chords/RecognizedChord.h"

class CSettingsStore;

namespace KE {

class CSong;

// A progression rule as the user writes it: each side one chord name or
// several separated by blanks ("C Cm"). A weight above 1 favours the
// progression, below 1 disfavours it.
struct ChordProgressionRule {
    std::string from;
    std::string to;
    float weight = 1.0f;
};

// One pair of chords of a text rule, with the tone masks the run compares:
// the from chord's own mask, and the to chord's pitch classes relative to
// the from chord's root (12 bits each).
struct NormalizedProgressionRule {
    std::string fromName;
    std::string toName;
    float weight = 1.0f;
    CRecognizedChord fromChord;
    CRecognizedChord toChord;
    std::uint16_t fromMask = 0;
    std::uint16_t toMask = 0;
};

class CChordAnalysisOptions {
public:
    // Member weights by chord family and member role (ChordTypeTable.h).
    static constexpr int kFamilyCount = kChordFamilyCount;
    static constexpr int kRoleCount = kChordMemberRoleCount;
    static constexpr int kDefaultRuleCount = 24;
    // Longest rule text, and longest stored rule entry, in characters.
    static constexpr size_t kMaxRuleText = 99;
    // The host request by which a run reports progress and learns of a cancel.
    static constexpr int kProgressRequest = 16;

    using MemberWeights = std::array<std::array<float, kRoleCount>, kFamilyCount>;

    // The defaults and the 24 default rules.
    CChordAnalysisOptions();
    // The defaults, then the most recent profile of the store when it names one.
    explicit CChordAnalysisOptions(const CSettingsStore& store, const std::string& iniPath);

    void SetDefaults();
    // Appends the 24 default rules.
    void AddDefaultProgressionRules();
    // Appends a rule, its texts cut to kMaxRuleText characters.
    void AddProgressionRule(std::string_view from, std::string_view to, float weight);

    // A run calls this first.
    void ComputeDerivedValues();
    // Rebuilds the normalised rules from the text rules. False, with the
    // message, on a chord name that does not read or a rule with no chord on C.
    bool NormalizeProgressionRules(std::string& message);

    // Profiles. A name that cannot be a profile (empty, "?", holding "]",
    // "=", a line break or NUL, or too long for a chord style's name) is
    // refused: false with the message, nothing read or written. Loading
    // starts from the defaults; a missing key keeps its default, a missing
    // member weight reads as 0 and a profile without rule entries has no rules.
    bool LoadProfile(const CSettingsStore& store, std::string_view name, const std::string& iniPath,
                     std::string& message);
    bool SaveProfile(CSettingsStore& store, std::string_view name, const std::string& iniPath, std::string& message);
    static bool IsValidProfileName(std::string_view name, std::string& message);

    static bool GetMostRecentProfileName(const CSettingsStore& store, std::string& name);
    static void SetMostRecentProfileName(CSettingsStore& store, std::string_view name);
    static bool AddProfileName(CSettingsStore& store, std::string_view name, std::string& message);
    static void ListProfileNames(const CSettingsStore& store, std::vector<std::string>& names);
    static void RemoveProfileName(CSettingsStore& store, std::string_view name);
    static void WriteProfileNameList(CSettingsStore& store, const std::vector<std::string>& names);

    // ---- values (settings keys where they differ from the names) ----
    int progressRequest = kProgressRequest;
    CSong* song = nullptr;  // set by a run

    int confidentNoteQuality = 73;  // kept and stored; no step reads them
    int rejectedNoteQuality = 71;
    int autoChooseChordTypes = 1;

    ChordStyle chordStyle;

    MemberWeights memberWeights{};
    int minimumPercentageOfExpectationContributionOfChordMember = 1;
    int includeWeightForBeatStrength = 1;
    float halfNoteBeatFactor = 1.8f;  // not stored
    // Locations on a 32nd, 16th, eighth and quarter grid.
    std::array<float, 4> beatStrengthAdditiveFactor32ndThroughQtrNote{1.0f, 1.05f, 1.1f, 1.4f};
    float noteDetectionQualityWeight = 0.5f;  // stored, not read
    int penalizeUnbalancedChordMembers = 0;
    int includeWeightForOctavePlacement = 1;  // "szIncludeWeightForOctavePlacement"
    int msecLookahead = 8000;                 // "szMsecLookahead"; compared in ticks
    int chordAuditionTrackRelativeLoudnessPercent = 100;
    int includeChordProgressAnalysis = 1;
    float creditForMissing5thOfMajorMinorOrDim = 1.0f;
    int missing5thHorizonMsec = 5000;         // stored, not read
    float missing5thDecayExponent = 1.25f;    // stored, not read
    int displayChordSegmentsFromEachLoc = 1;  // stored, not read
    int gmPatchForAuditChords = 16;           // "GMpatchForAuditChords"; stored, not read
    int chordAudition = 1;                    // stored, not read
    float chordProgressionWeightAdjustment = 1.0f;

    std::vector<ChordProgressionRule> progressionRules;
    std::vector<NormalizedProgressionRule> normalizedRules;

    int slowHarmonyAttackMsecs = 4000;
    float quickHarmonyAttackMultiplier = 2.0f;
    float slowHarmonyAttackMultiplier = 1.0f;
    float harmonyAttackDecayExponent = 1.5f;

    int weighHarmonyDuration = 1;
    int weighHarmonyDurationFullCreditAtMsec = 2000;
    float weighHarmonyDurationAt0Msecs = 0.6f;
    float weighHarmonyDurationExponent = 1.5f;

    // A path gaining less than this share of the best path's gain over the
    // last lookahead is not extended; 0 extends every kept path.
    int percentThresholdUnpromisingChordPrg = 75;
    int maxNumberOfChordProgressionsCalculatedPerLoc = 16;
    int maxNumberOfSameHarmoniesArrivingAtSameLoc = 10;  // stored, not read
    int msecChordProgressionTime = 2000;

    float harmonicRhythmOverallFactor = 0.2f;
    int maxHarmonicRhythmSegmentCount = 5;
    int harmonicRhythmPulseFadeMaxPercent = 75;
    int msecHarmonicRhythmHorizon = 5000;
    int maxHarmonicRhythmDeviationPercent = 10;

    int minMelodynePulseDetectionQuality = 2000;  // stored, not read
    int maxMelodynePulseDetectionQuality = 3000;  // stored, not read
    int requireAtLeast4PulsesInHarmonicRhythm = 1;

    // ---- derived by ComputeDerivedValues ----
    float memberThresholdFraction = 0.0f;
    float pulseFadeStep = 0.0f;
    float maxDeviationFraction = 0.0f;
    float durationCurveScale = 0.0f;
};

// The chord names of a rule text, split at blanks.
void SplitChordNameList(std::string_view text, std::vector<std::string>& names);

}  // namespace KE
