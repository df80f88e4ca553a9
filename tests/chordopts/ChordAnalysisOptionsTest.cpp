// Chord analysis options: defaults, normalised progression rules, and
// profiles kept in a settings store of the test's own with their chord
// style in an INI file beside it.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <string>
#include <vector>

#include "platform/core/PrivateProfile.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/chords/ChordAnalysisOptions.h"

using namespace KE;

namespace {

// Section that holds the numbered profile names and the most recent one. The values of a profile
// live in a section of their own, "OptionsProfile_" followed by its name.
constexpr const char* kList = "HarmonyAnalysisOptions";

// Gives a test two files in a temporary directory: the settings store for the options and the INI
// file for the chord style. Neither exists until something is written, which the test of refused
// names relies on.
class ChordProfiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_storePath = m_dir.filePath("Cantrix.conf").toStdString();
        m_iniPath = m_dir.filePath("Brenlo.ini").toStdString();
    }

    // Opens the store at the test's own path, so the user's settings are neither read nor changed.
    CSettingsStore Store() const { return CSettingsStore::AtFile(m_storePath); }

    // The keys of a section in file order is not promised by the store, so
    // the test compares sorted lists.
    std::vector<std::string> KeysOf(const std::string& section) const {
        // Reads the store's file with a QSettings of its own, so the key list does not depend on
        // CSettingsStore. childKeys gives the keys directly inside the section and leaves out
        // nested groups.
        QSettings settings(QString::fromStdString(m_storePath), QSettings::IniFormat);
        settings.beginGroup(QString::fromStdString(section));
        QStringList keys = settings.childKeys();
        // The caller sorts its expected keys with std::sort. For plain ASCII keys both sorts give
        // the same order, so the lists can be compared element by element.
        keys.sort();
        std::vector<std::string> out;
        for (const QString& key : keys) out.push_back(key.toStdString());
        return out;
    }

    QTemporaryDir m_dir;
    std::string m_storePath;
    std::string m_iniPath;
};

TEST(ChordAnalysisOptions, DefaultsAndNormalisedRules) {
    CChordAnalysisOptions options;
    EXPECT_EQ(options.progressRequest, 16);
    EXPECT_EQ(options.song, nullptr);
    EXPECT_EQ(options.confidentNoteQuality, 73);
    EXPECT_EQ(options.msecLookahead, 8000);
    EXPECT_FLOAT_EQ(options.halfNoteBeatFactor, 1.8f);
    EXPECT_FLOAT_EQ(options.beatStrengthAdditiveFactor32ndThroughQtrNote[1], 1.05f);
    EXPECT_EQ(options.chordStyle.m_strName, "");
    EXPECT_EQ(options.chordStyle.m_nMajor7ths, 1);
    EXPECT_EQ(options.chordStyle.m_n6ths, 0);
    // The first index is the chord family. The second is the interval above the root less 2: the
    // diminished fifth, 6 semitones, sits at 4 and the fourth, 5 semitones, at 3.
    EXPECT_EQ(options.memberWeights, DefaultChordMemberWeights);
    EXPECT_FLOAT_EQ(options.memberWeights[2][4], 0.8f);  // diminished fifth of a diminished chord
    EXPECT_FLOAT_EQ(options.memberWeights[4][3], 0.6f);  // fourth of a suspended chord
    EXPECT_FLOAT_EQ(options.memberWeights[0][11], 0.15f);

    ASSERT_EQ(options.progressionRules.size(), 24u);
    EXPECT_EQ(options.progressionRules[0].from, "G7");
    // One rule may name several chords on either side, separated by blanks.
    EXPECT_EQ(options.progressionRules[0].to, "C Cm");
    EXPECT_FLOAT_EQ(options.progressionRules[0].weight, 2.0f);
    EXPECT_EQ(options.progressionRules[23].from, "Edim");
    EXPECT_EQ(options.progressionRules[23].to, "C7");
    EXPECT_FLOAT_EQ(options.progressionRules[23].weight, 0.5f);

    std::string message;
    ASSERT_TRUE(options.NormalizeProgressionRules(message)) << message;
    // Each pair of a "from" and a "to" name becomes one record, which is why 24 rules give 38
    // records. The first rule, with one name against two, gives records 0 and 1.
    ASSERT_EQ(options.normalizedRules.size(), 38u);
    // "G7" -> "C Cm": both stated relative to G.
    const NormalizedProgressionRule& g7c = options.normalizedRules[0];
    EXPECT_EQ(g7c.fromName, "G7");
    EXPECT_EQ(g7c.toName, "C");
    EXPECT_FLOAT_EQ(g7c.weight, 2.0f);
    EXPECT_EQ(g7c.fromChord.m_nRoot, 7);
    EXPECT_EQ(g7c.fromMask, 1169);                      // G B D F over G
    // C lies 5 semitones above G, so its tones 0, 4 and 7 move to 5, 9 and 12, and 12 wraps to 0.
    // Both masks count from the root of the "from" chord and can be compared directly.
    EXPECT_EQ(g7c.toMask, (1u << 5) | (1u << 9) | 1u);  // C E G over G
    EXPECT_EQ(options.normalizedRules[1].toName, "Cm");
    EXPECT_EQ(options.normalizedRules[1].toMask, (1u << 5) | (1u << 8) | 1u);
    // "G Gm" -> "C Cm" gives four records, from names outermost.
    const char* expected[4][2] = {{"G", "C"}, {"G", "Cm"}, {"Gm", "C"}, {"Gm", "Cm"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(options.normalizedRules[4 + i].fromName, expected[i][0]);
        EXPECT_EQ(options.normalizedRules[4 + i].toName, expected[i][1]);
    }
    // Normalising again rebuilds the list rather than adding to it; a copy
    // carries both lists.
    ASSERT_TRUE(options.NormalizeProgressionRules(message));
    // The copy must own its records as well as its rules, so the last record is compared too.
    const CChordAnalysisOptions copy = options;
    EXPECT_EQ(copy.normalizedRules.size(), 38u);
    EXPECT_EQ(copy.progressionRules.size(), 24u);
    EXPECT_EQ(copy.normalizedRules[37].toMask, options.normalizedRules[37].toMask);
}

TEST(ChordAnalysisOptions, BadRulesFailNormalisingWithTheirMessage) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    // One chord of each pair must have C as its root. In "C Dm" to "F" the pair C to F passes and
    // Dm to F does not, so the check is made per pair and the message names the pair that failed.
    const Case cases[] = {
        {"D", "G", "Either the 'from' chord (D) or the 'to' chord (G) must have 'C' as its root."},
        {"C Dm", "F", "Either the 'from' chord (Dm) or the 'to' chord (F) must have 'C' as its root."},
        {"Cb", "C", "Root 'Cb' cannot be interpreted in chord name: Cb"},
        {"C", "E#7", "Root 'E#' cannot be interpreted in chord name: E#7"},
        {"C7(#9)", "F", "Chord type and/or extension '7(#9)' cannot be interpreted in chord name: C7(#9)"},
    };
    for (const Case& c : cases) {
        CChordAnalysisOptions options;
        // The bad rule comes after the 24 default ones, which normalise without error, so the
        // message can only be about this rule.
        options.AddProgressionRule(c.from, c.to, 1.5f);
        std::string message;
        EXPECT_FALSE(options.NormalizeProgressionRules(message)) << c.from << " -> " << c.to;
        EXPECT_EQ(message, c.message);
    }
    // Runs of blanks separate names too.
    CChordAnalysisOptions options;
    // Without the default rules the record count shows just how the blanks were split: two names,
    // and no empty ones from the leading, trailing or repeated blanks.
    options.progressionRules.clear();
    options.AddProgressionRule("  F   D ", "C", 1.2f);
    std::string message;
    ASSERT_TRUE(options.NormalizeProgressionRules(message)) << message;
    ASSERT_EQ(options.normalizedRules.size(), 2u);
    EXPECT_EQ(options.normalizedRules[1].fromName, "D");
}

TEST(ChordAnalysisOptions, DerivedValues) {
    CChordAnalysisOptions options;
    // Percentages become fractions: 1 gives 0.01 and 10 gives 0.1. The fade step spreads 75
    // percent over 5 segments, 0.75 / 5 = 0.15. The curve scale is 1 less the starting weight 0.6,
    // divided by the full-credit time of 2000 ms raised to 1.5.
    options.ComputeDerivedValues();
    EXPECT_FLOAT_EQ(options.memberThresholdFraction, 0.01f);
    EXPECT_FLOAT_EQ(options.maxDeviationFraction, 0.1f);
    EXPECT_FLOAT_EQ(options.pulseFadeStep, 0.15f);
    // The value is about 4.5e-6, so the tolerance has to be this small to mean anything.
    EXPECT_NEAR(options.durationCurveScale, 0.4 / std::pow(2000.0, 1.5), 1e-12);
    // A zero segment count or full-credit time leaves the values they divide 0.
    options.maxHarmonicRhythmSegmentCount = 0;
    options.weighHarmonyDurationFullCreditAtMsec = 0;
    options.ComputeDerivedValues();
    EXPECT_EQ(options.pulseFadeStep, 0.0f);
    EXPECT_EQ(options.durationCurveScale, 0.0f);
}

TEST(ChordAnalysisOptions, RuleTextsAreCutTo99Characters) {
    CChordAnalysisOptions options;
    options.AddProgressionRule(std::string(150, 'C'), "F", 1.0f);
    // Only the overlong text is cut; the other text of the same rule is kept whole.
    EXPECT_EQ(options.progressionRules.back().from.size(), 99u);
    EXPECT_EQ(options.progressionRules.back().to, "F");
}

TEST_F(ChordProfiles, SavedProfileKeysAndValues) {
    CSettingsStore store = Store();
    CChordAnalysisOptions options;
    options.chordStyle.m_n6ths = 1;
    options.chordStyle.m_nAug = 0;
    std::string message;
    ASSERT_TRUE(options.SaveProfile(store, "Pop", m_iniPath, message)) << message;
    EXPECT_EQ(options.chordStyle.m_strName, "");  // saving renames nothing

    // Profile names are numbered from 1, and saving a new profile both lists it and makes it the
    // most recent.
    EXPECT_EQ(store.GetProfileInt(kList, "OptionsProfileCount", 0), 1);
    EXPECT_EQ(store.GetProfileString(kList, "OptionsProfile1"), "Pop");
    EXPECT_EQ(store.GetProfileString(kList, "MostRecentOptionsProfileName"), "Pop");

    // Fractions are stored as scaled integers: the quick attack multiplier 2.0 as 200, the
    // duration weight 0.6 as 600 and its exponent 1.5 as 1500. The "sz" in two of the keys belongs
    // to the stored name, although their values are integers. Changing a key or a scale here would
    // make profiles already saved read differently.
    const std::vector<std::pair<const char*, int>> ints = {
        {"ConfidentNoteQuality", 73},
        {"RejectedNoteQuality", 71},
        {"AutoChooseChordTypes", 1},
        {"MinimumPercentageOfExpectationContributionOfChordMember", 1},
        {"IncludeWeightForBeatStrength", 1},
        {"NoteDetectionQualityWeight", 50},
        {"PenalizeUnbalancedChordMembers", 0},
        {"szIncludeWeightForOctavePlacement", 1},
        {"szMsecLookahead", 8000},
        {"ChordAuditionTrackRelativeLoudnessPercent", 100},
        {"IncludeChordProgressAnalysis", 1},
        {"DisplayChordSegmentsFromEachLoc", 1},
        {"GMpatchForAuditChords", 16},
        {"ChordAudition", 1},
        {"CreditForMissing5thOfMajorMinorOrDim", 100},
        {"Missing5thHorizonMsec", 5000},
        {"Missing5thDecayExponent", 125},
        {"ChordProgressionWeightAdjustment", 100},
        {"ChordProgressionWeightCount", 24},
        {"SlowHarmonyAttackMsecs", 4000},
        {"QuickHarmonyAttackMultiplier", 200},
        {"SlowHarmonyAttackMultiplier", 100},
        {"HarmonyAttackDecayExponent", 150},
        {"WeighHarmonyDuration", 1},
        {"WeighHarmonyDurationFullCreditAtMsec", 2000},
        {"WeighHarmonyDurationAt0Msecs", 600},
        {"WeighHarmonyDurationExponent", 1500},
        {"PercentThresholdUnpromisingChordPrg", 75},
        {"MaxNumberOfChordProgressionsCalculatedPerLoc", 16},
        {"MaxNumberOfSameHarmoniesArrivingAtSameLoc", 10},
        {"MsecChordProgressionTime", 2000},
        {"HarmonicRhythmOverallFactor", 20},
        {"MaxHarmonicRhythmSegmentCount", 5},
        {"HarmonicRhythmPulseFadeMaxPercent", 75},
        {"MsecHarmonicRhythmHorizon", 5000},
        {"MaxHarmonicRhythmDeviationPercent", 10},
        {"MinMelodynePulseDetectionQuality", 2000},
        {"MaxMelodynePulseDetectionQuality", 3000},
        {"RequireAtLeast4PulsesInHarmonicRhythm", 1},
    };
    const std::string section = "OptionsProfile_Pop";
    // This key is kept out of the table above because its value is binary and cannot be read as an
    // integer.
    std::vector<std::string> expectedKeys = {"BeatStrengthAdditiveFactor32ndThroughQtrNote"};
    for (const auto& [key, value] : ints) {
        EXPECT_EQ(store.GetProfileInt(section, key, -1), value) << key;
        expectedKeys.push_back(key);
    }
    // Rule entries count from 0 up to ChordProgressionWeightCount less one, unlike the profile
    // names, which count from 1.
    for (int i = 0; i < 24; ++i) expectedKeys.push_back("ChordProgressionEntry" + std::to_string(i));
    for (int f = 0; f < 5; ++f)
        for (int r = 0; r < 12; ++r)
            expectedKeys.push_back("ChordMemberWeightEntry_" + std::to_string(f) + "_" + std::to_string(r));
    std::sort(expectedKeys.begin(), expectedKeys.end());
    // Comparing the whole list also catches a key that is written but not expected, which the
    // reads above would miss.
    EXPECT_EQ(KeysOf(section), expectedKeys);

    // Commas separate the three fields and blanks the chord names within a field. The weight has
    // three decimals.
    EXPECT_EQ(store.GetProfileString(section, "ChordProgressionEntry0"), "G7,C Cm,2.000");
    EXPECT_EQ(store.GetProfileString(section, "ChordProgressionEntry20"), "C,Edim Gdim,0.500");
    EXPECT_EQ(store.GetProfileString(section, "ChordMemberWeightEntry_0_0"), "0.000");
    EXPECT_EQ(store.GetProfileString(section, "ChordMemberWeightEntry_0_7"), "0.350");
    EXPECT_EQ(store.GetProfileString(section, "ChordMemberWeightEntry_4_3"), "0.600");
    std::vector<BYTE> bytes;
    ASSERT_TRUE(store.GetProfileBinary(section, "BeatStrengthAdditiveFactor32ndThroughQtrNote", bytes));
    // Four floats of 4 bytes each. They are stored as raw bytes, not text, so the values below
    // must match exactly, with no tolerance for rounding.
    ASSERT_EQ(bytes.size(), 16u);
    float factors[4];
    std::memcpy(factors, bytes.data(), sizeof factors);
    EXPECT_EQ(factors[0], 1.0f);
    EXPECT_EQ(factors[1], 1.05f);
    EXPECT_EQ(factors[2], 1.1f);
    EXPECT_EQ(factors[3], 1.4f);

    // The chord style goes into the INI file under the profile's name.
    EXPECT_EQ(GetPrivateProfileInt("ChordStyleV2_Pop", "6ths", -1, m_iniPath), 1);
    EXPECT_EQ(GetPrivateProfileInt("ChordStyleV2_Pop", "Aug", -1, m_iniPath), 0);
    EXPECT_EQ(GetPrivateProfileInt("ChordStyleV2_Pop", "Major7ths", -1, m_iniPath), 1);
    // Chord styles in the INI file are numbered from 0, while option profiles in the store start
    // at 1.
    EXPECT_EQ(GetPrivateProfileString("ChordStyleV2", "ChordStyle0", "", m_iniPath), "Pop");
}

// A number type whose decimal point is a comma, as in many locales.
struct CommaPoint : std::numpunct<char> {
    // Only the decimal point differs from the classic locale; digit grouping stays as it was.
    char do_decimal_point() const override { return ','; }
};

TEST_F(ChordProfiles, ProfileRoundTripWhateverTheLocale) {
    // The new locale takes ownership of the facet. Under it a weight written through a
    // locale-aware stream would become "0,750", and that comma would split the rule entry in the
    // wrong place.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    CSettingsStore store = Store();
    CChordAnalysisOptions options;
    options.progressionRules.clear();
    options.AddProgressionRule("C Cm", "F", 0.75f);
    options.AddProgressionRule("A7", "Dm", 1.125f);
    // Three decimals are what the stored text can hold, so 0.123 and the rule weight 1.125 must
    // come back unrounded.
    options.memberWeights[1][6] = 0.123f;
    options.memberWeights[3][9] = 2.5f;
    options.beatStrengthAdditiveFactor32ndThroughQtrNote = {0.9f, 1.0f, 1.2f, 1.7f};
    options.creditForMissing5thOfMajorMinorOrDim = 0.45f;
    options.weighHarmonyDurationAt0Msecs = 0.125f;
    options.harmonicRhythmOverallFactor = 0.35f;
    options.msecLookahead = 6000;
    options.penalizeUnbalancedChordMembers = 1;
    // The style's own name differs from the profile's, which shows below that loading takes the
    // profile name and saving ignores this one.
    options.chordStyle = ChordStyle("Jazz", 1, 1, 0, 1, 0);
    std::string message;
    ASSERT_TRUE(options.SaveProfile(store, "Mine", m_iniPath, message)) << message;
    EXPECT_EQ(store.GetProfileString("OptionsProfile_Mine", "ChordProgressionEntry1"), "A7,Dm,1.125");

    CChordAnalysisOptions loaded;
    ASSERT_TRUE(loaded.LoadProfile(store, "Mine", m_iniPath, message)) << message;
    // The old locale returns after the load, not after the save, so reading is tested with the
    // comma as well.
    std::locale::global(previous);
    // The object started with the 24 default rules; loading replaces them instead of adding to
    // them.
    ASSERT_EQ(loaded.progressionRules.size(), 2u);
    EXPECT_EQ(loaded.progressionRules[0].from, "C Cm");
    EXPECT_EQ(loaded.progressionRules[0].to, "F");
    EXPECT_FLOAT_EQ(loaded.progressionRules[0].weight, 0.75f);
    EXPECT_FLOAT_EQ(loaded.progressionRules[1].weight, 1.125f);
    EXPECT_FLOAT_EQ(loaded.memberWeights[1][6], 0.123f);
    EXPECT_FLOAT_EQ(loaded.memberWeights[3][9], 2.5f);
    // An entry the test did not change must survive the round trip too.
    EXPECT_FLOAT_EQ(loaded.memberWeights[0][5], 0.8f);
    EXPECT_EQ(loaded.beatStrengthAdditiveFactor32ndThroughQtrNote,
              options.beatStrengthAdditiveFactor32ndThroughQtrNote);
    EXPECT_FLOAT_EQ(loaded.creditForMissing5thOfMajorMinorOrDim, 0.45f);
    // Thousandths keep 0.125 as 125; a scale of hundredths would lose the last digit.
    EXPECT_FLOAT_EQ(loaded.weighHarmonyDurationAt0Msecs, 0.125f);
    EXPECT_FLOAT_EQ(loaded.harmonicRhythmOverallFactor, 0.35f);
    EXPECT_EQ(loaded.msecLookahead, 6000);
    EXPECT_EQ(loaded.penalizeUnbalancedChordMembers, 1);
    EXPECT_EQ(loaded.chordStyle.m_strName, "Mine");
    EXPECT_TRUE(loaded.chordStyle.FlagsEqual(options.chordStyle));

    // A store that names a most recent profile loads it at construction.
    const CChordAnalysisOptions fromStore(store, m_iniPath);
    // No profile name is passed: SaveProfile above recorded "Mine" as the most recent one, and the
    // constructor finds it there.
    EXPECT_EQ(fromStore.msecLookahead, 6000);
    EXPECT_EQ(fromStore.progressionRules.size(), 2u);
    EXPECT_EQ(fromStore.chordStyle.m_n9_11_13ths, 1);
}

TEST_F(ChordProfiles, ProfileWithoutEntriesLoadsWithNoRulesAndZeroWeights) {
    CSettingsStore store = Store();
    // One key is enough for the section to exist. The profile is neither in the name list nor has
    // it a chord style in the INI file, and still it loads.
    store.WriteProfileInt("OptionsProfile_Bare", "szMsecLookahead", 3000);
    CChordAnalysisOptions options;
    std::string message;
    ASSERT_TRUE(options.LoadProfile(store, "Bare", m_iniPath, message)) << message;
    // A missing rule count reads as 0, so the default rules are dropped and not kept as the other
    // defaults are.
    EXPECT_TRUE(options.progressionRules.empty());
    EXPECT_EQ(options.msecLookahead, 3000);
    EXPECT_EQ(options.slowHarmonyAttackMsecs, 4000);  // missing keys keep the defaults
    EXPECT_FLOAT_EQ(options.quickHarmonyAttackMultiplier, 2.0f);
    EXPECT_FLOAT_EQ(options.memberWeights[0][1], 0.0f);  // except member weights
    // Having no rules is valid: normalising succeeds and leaves an empty list.
    ASSERT_TRUE(options.NormalizeProgressionRules(message));
    EXPECT_TRUE(options.normalizedRules.empty());

    // Entries that lack their commas or weight read as far as they go.
    store.WriteProfileInt("OptionsProfile_Bare", "ChordProgressionWeightCount", 3);
    // The three entries show a surplus fourth field being ignored, a missing weight read as 0, and
    // text without a comma taken wholly as "from" and cut to 99 characters.
    store.WriteProfileString("OptionsProfile_Bare", "ChordProgressionEntry0", "G7,C,1.5,junk");
    store.WriteProfileString("OptionsProfile_Bare", "ChordProgressionEntry1", "G7,C");
    store.WriteProfileString("OptionsProfile_Bare", "ChordProgressionEntry2", std::string(120, 'x').c_str());
    ASSERT_TRUE(options.LoadProfile(store, "Bare", m_iniPath, message));
    ASSERT_EQ(options.progressionRules.size(), 3u);
    EXPECT_EQ(options.progressionRules[0].to, "C");
    EXPECT_FLOAT_EQ(options.progressionRules[0].weight, 1.5f);
    EXPECT_EQ(options.progressionRules[1].to, "C");
    EXPECT_FLOAT_EQ(options.progressionRules[1].weight, 0.0f);
    EXPECT_EQ(options.progressionRules[2].from.size(), 99u);
    EXPECT_EQ(options.progressionRules[2].to, "");
}

TEST_F(ChordProfiles, LongRuleEntryIsStoredCutTo99Characters) {
    CSettingsStore store = Store();
    CChordAnalysisOptions options;
    options.progressionRules.clear();
    // At 60 characters each, both texts pass AddProgressionRule uncut, so any shortening seen
    // below happens when the entry is stored.
    options.AddProgressionRule(std::string(60, 'C'), std::string(60, 'F'), 1.0f);
    std::string message;
    ASSERT_TRUE(options.SaveProfile(store, "Long", m_iniPath, message)) << message;
    const std::string entry = store.GetProfileString("OptionsProfile_Long", "ChordProgressionEntry0");
    // The limit applies to the joined entry: 60 characters, 1 comma and 38 more make 99. The rest
    // of "to" and the weight are lost, and an entry without a weight loads with weight 0.
    EXPECT_EQ(entry, std::string(60, 'C') + "," + std::string(38, 'F'));
}

TEST_F(ChordProfiles, NameList) {
    CSettingsStore store = Store();
    // The old content must go: this function replaces the vector's content, whereas
    // ListChordStyles adds to it.
    std::vector<std::string> names{"stale"};
    CChordAnalysisOptions::ListProfileNames(store, names);
    EXPECT_TRUE(names.empty());
    std::string recent;
    EXPECT_FALSE(CChordAnalysisOptions::GetMostRecentProfileName(store, recent));
    // "?" is the mark for no name, and it is set even when the function returns false.
    EXPECT_EQ(recent, "?");

    // The list is written by hand so that it can hold a "?" in the middle, which listing has to
    // skip.
    store.WriteProfileInt(kList, "OptionsProfileCount", 3);
    store.WriteProfileString(kList, "OptionsProfile1", "One");
    store.WriteProfileString(kList, "OptionsProfile2", "?");
    store.WriteProfileString(kList, "OptionsProfile3", "Three");
    CChordAnalysisOptions::ListProfileNames(store, names);
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Three"}));

    std::string message;
    ASSERT_TRUE(CChordAnalysisOptions::AddProfileName(store, "Four", message));
    // The new name goes to the stored count plus one, here 4, because the skipped "?" still takes
    // up a number.
    EXPECT_EQ(store.GetProfileInt(kList, "OptionsProfileCount", 0), 4);
    EXPECT_EQ(store.GetProfileString(kList, "OptionsProfile4"), "Four");
    EXPECT_TRUE(CChordAnalysisOptions::GetMostRecentProfileName(store, recent));
    EXPECT_EQ(recent, "Four");

    // A listed name writes nothing, not even the most recent name.
    CChordAnalysisOptions::SetMostRecentProfileName(store, "Three");
    ASSERT_TRUE(CChordAnalysisOptions::AddProfileName(store, "One", message));
    EXPECT_EQ(store.GetProfileInt(kList, "OptionsProfileCount", 0), 4);
    // It stays "Three" although "One" was just added again, so adding a listed name does not
    // select it.
    EXPECT_EQ(store.GetProfileString(kList, "MostRecentOptionsProfileName"), "Three");

    // Removal rewrites the list from index 1 and leaves the keys above it.
    CChordAnalysisOptions::RemoveProfileName(store, "One");
    // Of "One", "?", "Three" and "Four", the removal takes out "One" and the rewrite drops the "?"
    // as well, which leaves 2. The old fourth key still reads "Four", but listing stops at the
    // count and does not show it twice.
    EXPECT_EQ(store.GetProfileInt(kList, "OptionsProfileCount", 0), 2);
    EXPECT_EQ(store.GetProfileString(kList, "OptionsProfile1"), "Three");
    EXPECT_EQ(store.GetProfileString(kList, "OptionsProfile2"), "Four");
    EXPECT_EQ(store.GetProfileString(kList, "OptionsProfile4"), "Four");
    CChordAnalysisOptions::RemoveProfileName(store, "four");  // case counts
    CChordAnalysisOptions::ListProfileNames(store, names);
    EXPECT_EQ(names, (std::vector<std::string>{"Three", "Four"}));
}

TEST_F(ChordProfiles, NamesTheFilesCannotHoldAreRefused) {
    // "?" is refused because it marks an empty place in the list. The NUL case needs its explicit
    // length of 3, or the name would be just "a", which is valid.
    const std::string names[] = {"", "?", "a]b", "a=b", "a\nb", "a\rb", std::string("a\0b", 3), std::string(300, 'n')};
    CSettingsStore store = Store();
    for (const std::string& name : names) {
        CChordAnalysisOptions options;
        // A value unlike the default 8000, so a refused load that reset or replaced the options
        // would be noticed.
        options.msecLookahead = 1234;
        std::string message;
        EXPECT_FALSE(options.SaveProfile(store, name, m_iniPath, message)) << name;
        EXPECT_FALSE(message.empty());
        // Clearing the message each time makes sure that the next refusal supplies its own text.
        message.clear();
        EXPECT_FALSE(options.LoadProfile(store, name, m_iniPath, message)) << name;
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(options.msecLookahead, 1234);  // a refused load changes nothing
        message.clear();
        EXPECT_FALSE(CChordAnalysisOptions::AddProfileName(store, name, message));
        EXPECT_FALSE(message.empty());
    }
    // No list key and no INI file may exist now, so the name has to be checked before either file
    // is written.
    EXPECT_TRUE(KeysOf(kList).empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_iniPath)));
}

}  // namespace
