/*
 * Holds the settings of chord analysis and keeps named sets of them, called profiles, in a
 * settings store, with each profile's chord style persisted separately through an INI path. A
 * numbered list in one section names the profiles, and each profile's values lie in a section
 * built from its name. SaveProfile and LoadProfile walk one shared table of keys, then handle the
 * beat factors, progression rules and member weights on their own. Loading fills only the source
 * settings: ComputeDerivedValues and NormalizeProgressionRules must run afterwards, and again
 * after a change, before the derived numbers and normalized rules are used.
 */
#include "scrivel/chords/ChordAnalysisOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/core/SettingsStore.h"
#include "scrivel/foundation/Utilities.h"

namespace KE {

namespace {

constexpr const char* kListSection = "HarmonyAnalysisOptions";
constexpr const char* kCountKey = "OptionsProfileCount";
constexpr const char* kNameKey = "OptionsProfile";
constexpr const char* kMostRecentKey = "MostRecentOptionsProfileName";
// Serves both as the fallback for an absent key and as the mark of an unused slot, so
// IsValidProfileName has to refuse it as a real name.
constexpr const char* kEmptySlot = "?";

constexpr const char* kRuleCountKey = "ChordProgressionWeightCount";
constexpr const char* kRuleKey = "ChordProgressionEntry";
constexpr const char* kMemberWeightKey = "ChordMemberWeightEntry";
constexpr const char* kBeatFactorsKey = "BeatStrengthAdditiveFactor32ndThroughQtrNote";

struct DefaultRule {
    const char* from;
    const char* to;
    float weight;
};

// Each side is a space-separated list, and a rule stands for every pairing of the two: "G Gm" to
// "C Cm" becomes four normalized rules of weight 1.8. One side of each row has C as its root, as
// NormalizeProgressionRules demands.
const DefaultRule kDefaultRules[CChordAnalysisOptions::kDefaultRuleCount] = {
    {"G7", "C Cm", 2.0f},     {"C Cm", "G7", 1.8f},    {"G Gm", "C Cm", 1.8f}, {"C Cm", "G", 1.6f},
    {"F", "C Cm", 1.6f},      {"C Cm", "F", 1.5f},     {"C", "Am", 1.5f},      {"Am", "C", 1.4f},
    {"C", "Dm", 1.3f},        {"Dm", "C", 1.4f},       {"C", "Em", 1.4f},      {"Em", "C", 1.3f},
    {"Bm7b5", "C", 1.9f},     {"C", "Bm7b5", 1.7f},    {"C", "B7", 1.6f},      {"B7", "C", 1.6f},
    {"Bdim7", "C Cm", 1.7f},  {"C Cm", "Bdim7", 1.6f}, {"Bdim", "C Cm", 1.4f}, {"C Cm", "Bdim", 1.3f},
    {"C", "Edim Gdim", 0.5f}, {"C Cm", "Cdim7", 1.4f}, {"Cdim7", "C", 0.5f},   {"Edim", "C7", 0.5f},
};

std::string ProfileSection(std::string_view name) { return "OptionsProfile_" + std::string(name); }

std::string Indexed(const char* word, int i) { return word + std::to_string(i); }

// Applied when a rule is added, saved and loaded, so the limit holds for each side alone and also
// for the joined entry with its commas and weight.
std::string CutText(std::string_view text) { return std::string(text.substr(0, CChordAnalysisOptions::kMaxRuleText)); }

// "%.3f" without the locale's decimal comma.
std::string FormatDecimal3(float value) {
    // Fixed notation of the largest float needs 39 digits, a sign, a point and three decimals,
    // which fits. to_chars writes no terminator, so the length comes from result.ptr. 1.05 becomes
    // "1.050".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return std::string(buffer, result.ptr);
}

// The leading decimal number of a text, as the C library's atof reads it
// but always with "."; 0 when there is none.
float ParseDecimal(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    // from_chars refuses a leading plus sign, so it is skipped here: "+1.5" reads as 1.5.
    if (start < text.size() && text[start] == '+') ++start;
    float value = 0.0f;
    // Text after the number is ignored, and a number out of float's range counts as a failure and
    // gives 0.
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0f;
}

// The int part of value x scale, as the few settings kept truncated are written.
int Truncated(float value, int scale) { return static_cast<int>(value * static_cast<float>(scale)); }

float ReadScaled(const CSettingsStore& store, const std::string& section, const char* key, float current,
                 double scale) {
    return static_cast<float>(GetProfileFloat(store, section, key, current, scale));
}

}  // namespace

// Only spaces separate names, and runs of them make no empty entries: " C  Cm " gives "C" and
// "Cm". Empty or blank text gives an empty list, and earlier contents of names are dropped.
void SplitChordNameList(std::string_view text, std::vector<std::string>& names) {
    names.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) names.emplace_back(text.substr(start, i - start));
    }
}

CChordAnalysisOptions::CChordAnalysisOptions() { SetDefaults(); }

// The outcome of the load and its message are discarded, so the caller cannot learn from
// construction whether a profile was read. The defaults are set first because no profile may have
// been recorded yet.
CChordAnalysisOptions::CChordAnalysisOptions(const CSettingsStore& store, const std::string& iniPath) {
    SetDefaults();
    std::string name;
    std::string message;
    // A stored name that cannot be a profile leaves the defaults.
    if (GetMostRecentProfileName(store, name)) LoadProfile(store, name, iniPath, message);
}

// Also the first step of LoadProfile, so these values are what a plain setting missing from a
// stored profile falls back to. The derived fractions and scales are not refreshed here.
void CChordAnalysisOptions::SetDefaults() {
    confidentNoteQuality = 73;
    rejectedNoteQuality = 71;
    autoChooseChordTypes = 1;
    chordStyle.SetDefaults();
    memberWeights = DefaultChordMemberWeights;
    minimumPercentageOfExpectationContributionOfChordMember = 1;
    includeWeightForBeatStrength = 1;
    halfNoteBeatFactor = 1.8f;
    beatStrengthAdditiveFactor32ndThroughQtrNote = {1.0f, 1.05f, 1.1f, 1.4f};
    noteDetectionQualityWeight = 0.5f;
    penalizeUnbalancedChordMembers = 0;
    includeWeightForOctavePlacement = 1;
    msecLookahead = 8000;
    chordAuditionTrackRelativeLoudnessPercent = 100;
    includeChordProgressAnalysis = 1;
    creditForMissing5thOfMajorMinorOrDim = 1.0f;
    missing5thHorizonMsec = 5000;
    missing5thDecayExponent = 1.25f;
    displayChordSegmentsFromEachLoc = 1;
    gmPatchForAuditChords = 16;
    chordAudition = 1;
    chordProgressionWeightAdjustment = 1.0f;
    slowHarmonyAttackMsecs = 4000;
    quickHarmonyAttackMultiplier = 2.0f;
    slowHarmonyAttackMultiplier = 1.0f;
    harmonyAttackDecayExponent = 1.5f;
    weighHarmonyDuration = 1;
    weighHarmonyDurationFullCreditAtMsec = 2000;
    weighHarmonyDurationAt0Msecs = 0.6f;
    weighHarmonyDurationExponent = 1.5f;
    percentThresholdUnpromisingChordPrg = 75;
    maxNumberOfChordProgressionsCalculatedPerLoc = 16;
    maxNumberOfSameHarmoniesArrivingAtSameLoc = 10;
    msecChordProgressionTime = 2000;
    harmonicRhythmOverallFactor = 0.2f;
    maxHarmonicRhythmSegmentCount = 5;
    harmonicRhythmPulseFadeMaxPercent = 75;
    msecHarmonicRhythmHorizon = 5000;
    maxHarmonicRhythmDeviationPercent = 10;
    minMelodynePulseDetectionQuality = 2000;
    maxMelodynePulseDetectionQuality = 3000;
    requireAtLeast4PulsesInHarmonicRhythm = 1;
    progressionRules.clear();
    // These were expanded from the rules just dropped. The list stays empty until
    // NormalizeProgressionRules runs.
    normalizedRules.clear();
    AddDefaultProgressionRules();
}

void CChordAnalysisOptions::AddDefaultProgressionRules() {
    for (const DefaultRule& rule : kDefaultRules) AddProgressionRule(rule.from, rule.to, rule.weight);
}

void CChordAnalysisOptions::AddProgressionRule(std::string_view from, std::string_view to, float weight) {
    progressionRules.push_back({CutText(from), CutText(to), weight});
}

// With the defaults, the threshold is 1 x 0.01 = 0.01, the deviation 10 x 0.01 = 0.1, and the fade
// step 75 / (5 x 100) = 0.15 for each segment.
void CChordAnalysisOptions::ComputeDerivedValues() {
    memberThresholdFraction = static_cast<float>(minimumPercentageOfExpectationContributionOfChordMember) * 0.01f;
    maxDeviationFraction = static_cast<float>(maxHarmonicRhythmDeviationPercent) * 0.01f;
    // A run reads the fade step only with a positive segment count, and the
    // curve scale only through lengths; a zero denominator leaves them 0.
    pulseFadeStep = maxHarmonicRhythmSegmentCount > 0 ? static_cast<float>(harmonicRhythmPulseFadeMaxPercent) /
                                                            static_cast<float>(maxHarmonicRhythmSegmentCount * 100)
                                                      : 0.0f;
    // A zero time with a positive exponent gives 0, with a negative exponent infinity, and a
    // negative time with a fractional exponent NaN; the test below turns all of these into a scale
    // of 0. With the defaults, 2000 to the power 1.5 is about 89443, so the scale is 0.4 / 89443,
    // or about 0.00000447. Multiplied by that power again it yields 0.4, which lifts the 0.6 at
    // zero length to 1.
    const double fullCredit = std::pow(static_cast<double>(weighHarmonyDurationFullCreditAtMsec),
                                       static_cast<double>(weighHarmonyDurationExponent));
    durationCurveScale = fullCredit != 0.0 && std::isfinite(fullCredit)
                             ? static_cast<float>((1.0 - weighHarmonyDurationAt0Msecs) / fullCredit)
                             : 0.0f;
}

// Expands each rule into one entry for every from and to pair, in rule order and all with the
// rule's weight. It stops at the first pair that fails, leaving the pairs before it in
// normalizedRules, so the list is complete only after true. A rule with an empty side adds nothing
// and is no error.
bool CChordAnalysisOptions::NormalizeProgressionRules(std::string& message) {
    normalizedRules.clear();
    std::vector<std::string> fromNames;
    std::vector<std::string> toNames;
    for (const ChordProgressionRule& rule : progressionRules) {
        SplitChordNameList(rule.from, fromNames);
        SplitChordNameList(rule.to, toNames);
        for (const std::string& fromName : fromNames) {
            for (const std::string& toName : toNames) {
                CRecognizedChord from;
                CRecognizedChord to;
                if (!from.ParseName(fromName, message) || !to.ParseName(toName, message)) return false;
                // Root 0 is C. At least one side must have it, so G to C and C to G pass while F
                // to G is refused. The other root then fixes the interval between the two chords.
                if (from.m_nRoot != 0 && to.m_nRoot != 0) {
                    message = "Either the 'from' chord (" + fromName + ") or the 'to' chord (" + toName +
                              ") must have 'C' as its root.";
                    return false;
                }
                NormalizedProgressionRule normalized;
                normalized.fromName = fromName;
                normalized.toName = toName;
                normalized.weight = rule.weight;
                normalized.fromChord = from;
                normalized.toChord = to;
                normalized.fromMask = from.m_wToneMask;
                // The shift is the distance between the two roots and may be negative: with roots
                // in semitones, C to G gives 7 and G to C gives -7. The from mask is kept
                // unrotated, so the pair depends on the interval and not on the key the rule was
                // written in.
                normalized.toMask = to.RotateToneMask(to.m_nRoot - from.m_nRoot);
                normalizedRules.push_back(std::move(normalized));
            }
        }
    }
    return true;
}

// The name becomes part of a section name and a value in the profile list, so characters with a
// meaning in INI text are refused. The message is set on each failure decided here.
bool CChordAnalysisOptions::IsValidProfileName(std::string_view name, std::string& message) {
    if (name.empty()) {
        message = "A profile needs a name.";
        return false;
    }
    if (name == kEmptySlot) {
        message = "\"?\" cannot be used as a profile name.";
        return false;
    }
    // The explicit length of 5 keeps the NUL in the searched set; built from the literal alone,
    // the view would end before it.
    if (name.find_first_of(std::string_view("]=\r\n\0", 5)) != std::string_view::npos) {
        message = "A profile name cannot hold \"]\", \"=\", a line break or a NUL character.";
        return false;
    }
    // The profile's chord style is kept under the profile's name.
    if (!ChordStyle::IsValidName(name, &message)) return false;
    return true;
}

// On false, name holds "?" and not a usable name. An empty stored value counts as found and is
// left for IsValidProfileName to refuse.
bool CChordAnalysisOptions::GetMostRecentProfileName(const CSettingsStore& store, std::string& name) {
    name = store.GetProfileString(kListSection, kMostRecentKey, kEmptySlot);
    return name != kEmptySlot;
}

void CChordAnalysisOptions::SetMostRecentProfileName(CSettingsStore& store, std::string_view name) {
    // A string_view need not end in a NUL, so a string is made before c_str is passed on.
    const std::string value(name);
    store.WriteProfileString(kListSection, kMostRecentKey, value.c_str());
}

// Slots are numbered from 1. Unused slots are skipped, so the result can be shorter than the
// stored count, and a position in it need not match a slot number. A zero or negative count gives
// an empty list.
void CChordAnalysisOptions::ListProfileNames(const CSettingsStore& store, std::vector<std::string>& names) {
    names.clear();
    const int count = store.GetProfileInt(kListSection, kCountKey, 0);
    for (int i = 1; i <= count; ++i) {
        std::string name = store.GetProfileString(kListSection, Indexed(kNameKey, i), kEmptySlot);
        if (name != kEmptySlot) names.push_back(std::move(name));
    }
}

// A name already listed is a success that writes nothing, not even the most recent name. A new
// name is appended and also becomes the most recent one.
bool CChordAnalysisOptions::AddProfileName(CSettingsStore& store, std::string_view name, std::string& message) {
    if (!IsValidProfileName(name, message)) return false;
    std::vector<std::string> names;
    ListProfileNames(store, names);
    if (std::find(names.begin(), names.end(), name) != names.end()) return true;
    names.emplace_back(name);
    // The new slot follows the stored count, not the number of names found. With count 3 and slot
    // 2 unused, two names are listed, and the list size of 3 would overwrite slot 3; count + 1 = 4
    // does not. The list size wins only when the stored count is negative, where it gives slot 1.
    const int count = std::max(store.GetProfileInt(kListSection, kCountKey, 0) + 1, static_cast<int>(names.size()));
    const std::string value(name);
    store.WriteProfileInt(kListSection, kCountKey, count);
    store.WriteProfileString(kListSection, Indexed(kNameKey, count).c_str(), value.c_str());
    SetMostRecentProfileName(store, name);
    return true;
}

// Takes the name out of the list only: the profile's own section, its chord style and the most
// recent name are not touched. An unknown name causes no write.
void CChordAnalysisOptions::RemoveProfileName(CSettingsStore& store, std::string_view name) {
    std::vector<std::string> names;
    ListProfileNames(store, names);
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return;
    names.erase(found);
    WriteProfileNameList(store, names);
}

// Renumbers the names from 1 without gaps. Slots beyond the new length keep their old text, but
// the count hides them: removing B from A, B, C leaves A, C and an unread third slot, which the
// next added name overwrites.
void CChordAnalysisOptions::WriteProfileNameList(CSettingsStore& store, const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i)
        store.WriteProfileString(kListSection, Indexed(kNameKey, static_cast<int>(i) + 1).c_str(), names[i].c_str());
    store.WriteProfileInt(kListSection, kCountKey, static_cast<int>(names.size()));
}

namespace {

// The profile's plain values under their stored keys: whole numbers, and
// numbers stored multiplied by a scale. Saving and loading walk the one list.
template <class Options, class IntFn, class ScaledFn>
void ForEachPlainProfileValue(Options& o, IntFn&& asInt, ScaledFn&& scaled) {
    // The keys are the stored format, so a changed spelling, even of the two that begin with "sz",
    // would cut existing profiles off from their values. Each callback receives the member itself:
    // saving takes its value, while loading assigns through a reference.
    asInt("ConfidentNoteQuality", o.confidentNoteQuality);
    asInt("RejectedNoteQuality", o.rejectedNoteQuality);
    asInt("AutoChooseChordTypes", o.autoChooseChordTypes);
    asInt("MinimumPercentageOfExpectationContributionOfChordMember",
          o.minimumPercentageOfExpectationContributionOfChordMember);
    asInt("IncludeWeightForBeatStrength", o.includeWeightForBeatStrength);
    asInt("PenalizeUnbalancedChordMembers", o.penalizeUnbalancedChordMembers);
    asInt("szIncludeWeightForOctavePlacement", o.includeWeightForOctavePlacement);
    asInt("szMsecLookahead", o.msecLookahead);
    asInt("ChordAuditionTrackRelativeLoudnessPercent", o.chordAuditionTrackRelativeLoudnessPercent);
    asInt("IncludeChordProgressAnalysis", o.includeChordProgressAnalysis);
    asInt("DisplayChordSegmentsFromEachLoc", o.displayChordSegmentsFromEachLoc);
    asInt("GMpatchForAuditChords", o.gmPatchForAuditChords);
    asInt("ChordAudition", o.chordAudition);
    // A scale of 100 keeps two decimals, so 1.25 is stored as 125. Changing a scale would misread
    // values already stored.
    scaled("CreditForMissing5thOfMajorMinorOrDim", o.creditForMissing5thOfMajorMinorOrDim, 100);
    asInt("Missing5thHorizonMsec", o.missing5thHorizonMsec);
    scaled("Missing5thDecayExponent", o.missing5thDecayExponent, 100);
    scaled("ChordProgressionWeightAdjustment", o.chordProgressionWeightAdjustment, 100);
    asInt("SlowHarmonyAttackMsecs", o.slowHarmonyAttackMsecs);
    scaled("QuickHarmonyAttackMultiplier", o.quickHarmonyAttackMultiplier, 100);
    scaled("SlowHarmonyAttackMultiplier", o.slowHarmonyAttackMultiplier, 100);
    scaled("HarmonyAttackDecayExponent", o.harmonyAttackDecayExponent, 100);
    asInt("WeighHarmonyDuration", o.weighHarmonyDuration);
    asInt("WeighHarmonyDurationFullCreditAtMsec", o.weighHarmonyDurationFullCreditAtMsec);
    // The scale of 1000 keeps a third decimal for these two: 0.6 is stored as 600.
    scaled("WeighHarmonyDurationAt0Msecs", o.weighHarmonyDurationAt0Msecs, 1000);
    scaled("WeighHarmonyDurationExponent", o.weighHarmonyDurationExponent, 1000);
    asInt("PercentThresholdUnpromisingChordPrg", o.percentThresholdUnpromisingChordPrg);
    asInt("MaxNumberOfChordProgressionsCalculatedPerLoc", o.maxNumberOfChordProgressionsCalculatedPerLoc);
    asInt("MaxNumberOfSameHarmoniesArrivingAtSameLoc", o.maxNumberOfSameHarmoniesArrivingAtSameLoc);
    asInt("MsecChordProgressionTime", o.msecChordProgressionTime);
    scaled("HarmonicRhythmOverallFactor", o.harmonicRhythmOverallFactor, 100);
    asInt("MaxHarmonicRhythmSegmentCount", o.maxHarmonicRhythmSegmentCount);
    asInt("HarmonicRhythmPulseFadeMaxPercent", o.harmonicRhythmPulseFadeMaxPercent);
    asInt("MsecHarmonicRhythmHorizon", o.msecHarmonicRhythmHorizon);
    asInt("MaxHarmonicRhythmDeviationPercent", o.maxHarmonicRhythmDeviationPercent);
    asInt("MinMelodynePulseDetectionQuality", o.minMelodynePulseDetectionQuality);
    asInt("MaxMelodynePulseDetectionQuality", o.maxMelodynePulseDetectionQuality);
    asInt("RequireAtLeast4PulsesInHarmonicRhythm", o.requireAtLeast4PulsesInHarmonicRhythm);
}

}  // namespace

// The name is checked and listed before anything else, so a refused name writes nothing. The chord
// style comes last, and if it fails the result is false although the other values are already
// stored.
bool CChordAnalysisOptions::SaveProfile(CSettingsStore& store, std::string_view name, const std::string& iniPath,
                                        std::string& message) {
    if (!AddProfileName(store, name, message)) return false;
    // AddProfileName returns early for a name already listed, so saving over an existing profile
    // needs this call to make it the most recent.
    SetMostRecentProfileName(store, name);
    const std::string s = ProfileSection(name);
    auto writeInt = [&](const char* key, int value) { store.WriteProfileInt(s, key, value); };
    auto writeScaled = [&](const char* key, float value, double scale) {
        WriteProfileFloat(store, s, key, value, scale);
    };
    ForEachPlainProfileValue(*this, writeInt, writeScaled);

    // Stored as the raw bytes of the floats, so no decimals are lost. Four factors take 16 bytes,
    // and loading accepts only a block of exactly the array's size.
    store.WriteProfileBinary(s, kBeatFactorsKey, beatStrengthAdditiveFactor32ndThroughQtrNote.data(),
                             sizeof(float) * beatStrengthAdditiveFactor32ndThroughQtrNote.size());
    // Digits past the second decimal are dropped, not rounded: 0.678 is stored as 67 and loads as
    // 0.67.
    writeInt("NoteDetectionQualityWeight", Truncated(noteDetectionQualityWeight, 100));

    // Rule keys count from 0, unlike the profile names, which count from 1. LoadProfile relies on
    // the same numbering.
    writeInt(kRuleCountKey, static_cast<int>(progressionRules.size()));
    for (size_t i = 0; i < progressionRules.size(); ++i) {
        const ChordProgressionRule& rule = progressionRules[i];
        // The default first rule becomes "G7,C Cm,2.000". The commas are what LoadProfile splits
        // at.
        const std::string entry = CutText(rule.from + "," + rule.to + "," + FormatDecimal3(rule.weight));
        store.WriteProfileString(s, Indexed(kRuleKey, static_cast<int>(i)).c_str(), entry.c_str());
    }
    for (int f = 0; f < kFamilyCount; ++f) {
        for (int r = 0; r < kRoleCount; ++r) {
            // The key ends in the family and then the role, as in "_2_3", and LoadProfile must
            // build it in the same way. Weights are stored as text rounded to three decimals.
            const std::string key = std::string(kMemberWeightKey) + "_" + std::to_string(f) + "_" + std::to_string(r);
            store.WriteProfileString(s, key.c_str(), FormatDecimal3(memberWeights[f][r]).c_str());
        }
    }

    // The profile's chord style is the INI file's style of the profile's
    // name; saving leaves this object's own style name as it was.
    ChordStyle style = chordStyle;
    // True asks for the style to be written; LoadProfile passes false to read it.
    return style.Persist(name, true, iniPath, &message);
}

bool CChordAnalysisOptions::LoadProfile(const CSettingsStore& store, std::string_view name, const std::string& iniPath,
                                        std::string& message) {
    // Checked before the reset, so a refused name leaves the object as it was. Past this point the
    // old settings are gone, whatever the result.
    if (!IsValidProfileName(name, message)) return false;
    SetDefaults();
    const std::string s = ProfileSection(name);
    // The current value, just set by SetDefaults, is passed as the fallback, so a missing key
    // keeps the default.
    auto readInt = [&](const char* key, int& value) { value = store.GetProfileInt(s, key, value); };
    auto readScaled = [&](const char* key, float& value, double scale) {
        value = ReadScaled(store, s, key, value, scale);
    };
    ForEachPlainProfileValue(*this, readInt, readScaled);

    std::vector<BYTE> bytes;
    const size_t factorBytes = sizeof(float) * beatStrengthAdditiveFactor32ndThroughQtrNote.size();
    // A missing block or one of another size leaves the default factors, and the size test keeps
    // memcpy within both buffers.
    if (store.GetProfileBinary(s, kBeatFactorsKey, bytes) && bytes.size() == factorBytes)
        std::memcpy(beatStrengthAdditiveFactor32ndThroughQtrNote.data(), bytes.data(), factorBytes);
    // The fallback goes through the same scaling as a stored value: the default 0.5 becomes 50 and
    // returns as 0.5.
    noteDetectionQualityWeight = static_cast<float>(
        store.GetProfileInt(s, "NoteDetectionQualityWeight", Truncated(noteDetectionQualityWeight, 100)) / 100.0);

    // A profile without rule entries has no rules, not the defaults.
    progressionRules.clear();
    const int ruleCount = store.GetProfileInt(s, kRuleCountKey, 0);
    for (int i = 0; i < ruleCount; ++i) {
        const std::string key = Indexed(kRuleKey, i);
        const std::string entry = CutText(store.GetProfileString(s, key, ""));
        // In "G7,C Cm,2.000" the commas are at 2 and 7, so from is "G7", to is the four characters
        // from position 3, and the weight text starts at 8.
        const size_t first = entry.find(',');
        const size_t second = first == std::string::npos ? std::string::npos : entry.find(',', first + 1);
        ChordProgressionRule rule;
        rule.from = entry.substr(0, first);
        // Without a second comma the count comes out larger than the text, and substr stops at the
        // end, so to takes the rest. Without any comma from takes the whole entry and to stays
        // empty; in both cases the weight is 0.
        if (first != std::string::npos) rule.to = entry.substr(first + 1, second - first - 1);
        rule.weight = second == std::string::npos ? 0.0f : ParseDecimal(std::string_view(entry).substr(second + 1));
        progressionRules.push_back(std::move(rule));
    }
    for (int f = 0; f < kFamilyCount; ++f) {
        for (int r = 0; r < kRoleCount; ++r) {
            const std::string key = std::string(kMemberWeightKey) + "_" + std::to_string(f) + "_" + std::to_string(r);
            // Unlike the plain settings, a missing weight becomes 0 and not the default, since the
            // empty fallback text parses as 0.
            memberWeights[f][r] = ParseDecimal(store.GetProfileString(s, key, ""));
        }
    }

    // A failure here returns false with the profile's other values already in place, so false does
    // not mean the object is unchanged.
    return chordStyle.Persist(name, false, iniPath, &message);
}

}  // namespace KE
