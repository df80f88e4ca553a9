// The plain values of the settings: defaults, caching and the values with
// rules of their own.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include "scrivel/chords/ChordNameDisplayOptions.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "tests/shell/SettingsTestFixture.h"

namespace CX {
namespace {

// Checks the settings one value at a time: defaults, range and caching rules, page set-up, and the
// groups that are copied into engine objects. Most tests change the file through a separate
// QSettings or store while a run is alive, then ask the getter again, which shows whether it
// answers from its cache or from the file. A second SettingsRun over the same files plays the next
// start of the program. The play-along tests at the end use their own fixture, because stored
// device and bank names have to be matched against a live MIDI configuration.
class SettingsValuesTest : public ::testing::Test {
protected:
    // Page defaults depend on the locale, so the tests start from US English and inches, whatever
    // the machine uses.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale belongs to the whole process; without this step a change made by one test
    // would reach the tests that run after it.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    SettingsFiles m_files;
    CScriptedPrompt m_prompt;
};

// The table below is a second, independent copy of the section, key and default of each setting. A
// changed key would lose what users have stored under the old one, and a changed default would
// alter the program for those who never set it; either shows up here as a failure.
TEST_F(SettingsValuesTest, EveryDefaultReadsBack) {
    const struct {
        ESetting id;
        const char* section;
        const char* key;
        int def;
    } table[] = {
        {ESetting::LowMemoryPercentage, "SetupOptions", "LowMemoryPercentage2", 95},
        {ESetting::PointSizesAreIn10ths, "SetupOptions", "PointSizesAreIn10ths", 0},
        {ESetting::ZoomPercentage, "SetupOptions", "ZoomPercentage", 100},
        {ESetting::MinPixelsPerRulerMark, "SetupOptions", "MinPixelsPerRulerMark", 8},
        {ESetting::DoesEveryNthMeasureNumbering, "SetupOptions", "DoesEveryNthMeasureNumbering", 1},
        {ESetting::EveryNthMeasureNumbering, "SetupOptions", "EveryNthMeasureNumbering", 5},
        {ESetting::CollapseMultipleMeasureRests, "SetupOptions", "CollapseMultipleMeasureRests", 0},
        {ESetting::HideEmptyStaves, "SetupOptions", "HideEmptyStaves", 1},
        {ESetting::AutoShowEmptyStavesForNewMeasures, "SetupOptions", "AutoShowEmptyStavesForNewMeasures", 1},
        {ESetting::HideEmptyStavesOpt2, "SetupOptions", "HideEmptyStavesOpt2", 0},
        {ESetting::HideInstrumentNames, "SetupOptions", "HideInstrumentNames", 0},
        {ESetting::DisplayShortInstName, "SetupOptions", "DisplayShortInstNameWhenBracketNameDisplayed", 0},
        {ESetting::ShowInstNameWindowFirstSystem, "SetupOptions", "ShowInstNameWindowFirstSystem", 0},
        {ESetting::ShowInstNameWindowSecondSystem, "SetupOptions", "ShowInstNameWindowSecondSystem", 1},
        {ESetting::ShowInstNamePrintFirstSystem, "SetupOptions", "ShowInstNamePrintFirstSystem", 0},
        {ESetting::ShowInstNamePrintSecondSystem, "SetupOptions", "ShowInstNamePrintSecondSystem", 1},
        {ESetting::PlaybackNoteColor, "SetupOptions", "PlaybackNoteColor", 16711935},
        {ESetting::PlaybackCursorColor, "SetupOptions", "PlaybackCursorColor", 16711680},
        {ESetting::PlaybackLyricsColor, "SetupOptions", "PlaybackLyricsColor", 255},
        {ESetting::MinRestNotRemoved, "SetupOptions", "MinRestNotRemoved", 7680},
        {ESetting::RemoveOverlappingNotes, "SetupOptions", "RemoveOverlappingNotes", 1},
        {ESetting::TranscribeSplitVoices, "SetupOptions", "TranscribeSplitVoices", 1},
        {ESetting::TranscribeGraceNotes, "SetupOptions", "TranscribeGraceNotes", 1},
        {ESetting::TranscribeTrills, "SetupOptions", "TranscribeTrills", 1},
        {ESetting::TranscribeTremelos, "SetupOptions", "TranscribeTremelos", 1},
        {ESetting::DragNotePitches, "SetupOptions", "DragNotePitches", 0},
        {ESetting::TempoGraphMin, "SetupOptions", "TempoGraphMin", 20},
        {ESetting::TempoGraphMax, "SetupOptions", "TempoGraphMax", 240},
        {ESetting::HideLyricsGreaterThanLength, "SetupOptions", "HideLyricsGreaterThanLength", 12},
        {ESetting::StretchPercentage, "SetupOptions", "StretchPercentage", 100},
        {ESetting::MinVertSpacingBetweenStaves, "SetupOptions", "MinVertSpacingBetweenStaves", 64},
        {ESetting::MaxVertSpacingBetweenStaves, "SetupOptions", "MaxVertSpacingBetweenStaves", 96},
        {ESetting::HearMetronomeDuringPlayback, "SetupOptions", "HearMetronomeDuringPlayback", 0},
        {ESetting::HearMetronomeDuringRecording, "SetupOptions", "HearMetronomeDuringRecording", 1},
        {ESetting::AdditionalPickupBeats, "SetupOptions", "AdditionalPickupBeats", 0},
        {ESetting::CountPartialStartMeasure, "SetupOptions", "CountPartialStartMeasure", 1},
        {ESetting::FullMeasures, "SetupOptions", "FullMeasures", 2},
        {ESetting::CountHangoverBeats, "SetupOptions", "CountHangoverBeats", 1},
        {ESetting::AdditionalHangoverMeasures, "SetupOptions", "AdditionalHangoverMeasures", 1},
        {ESetting::PickupEvenIfNoMetronome, "SetupOptions", "PlayPickupBeatsBeforePlaybackOrRecordingEvenIfNoMetronome",
         1},
        {ESetting::PickupRecordingOnly, "SetupOptions", "PickupRecordingOnlyOrElseBothPlaybackAndRecording", 1},
        {ESetting::PickupMeasureCountForPractice, "SetupOptions", "PickupMeasureCountForPractice", 1},
        {ESetting::HighlightActiveNotes, "SetupOptions", "HighlightActiveNotes", 1},
        {ESetting::ShowVerticalCursor, "SetupOptions", "ShowVerticalCursor", 1},
        {ESetting::HighlightLyrics, "SetupOptions", "HighlightLyrics", 1},
        {ESetting::TickLyricsAnticipation, "SetupOptions", "TickLyricsAnticipation", 240},
        {ESetting::HighlightChordNames, "SetupOptions", "HighlightChordNames", 1},
        {ESetting::PlaySelectedNotes, "SetupOptions", "PlaySelectedNotes", 1},
        {ESetting::AutoRecommendSplitHands, "SetupOptions", "AutoRecommendSplitHands", 1},
        {ESetting::AutoRecommendGuitarTransposition, "SetupOptions", "AutoRecommendGuitarTransposition", 1},
        {ESetting::AutoRecommendLHRHReversal, "SetupOptions", "AutoRecommendLHRHReversal", 1},
        {ESetting::AutoRecommendSoloStaff, "SetupOptions", "AutoRecommendSoloStaff", 1},
        {ESetting::AutoRecommendKeyboardAtTop, "SetupOptions", "AutoRecommendKeyboardAtTop", 1},
        {ESetting::ShowMdiTabs, "SetupOptions", "ShowMdiTabs", 1},
        {ESetting::ShowKaraokeLineBreaks, "SetupOptions", "ShowKaraokeLineBreaks", 1},
        {ESetting::IndexExampleFeature, "SetupOptions", "IndexExampleFeature", 0},
        {ESetting::FeatureExampleColorIndex, "SetupOptions", "FeatureExampleColorIndex", 0},
        {ESetting::DefaultWindowView, "SetupOptions", "DefaultWindowViewElsePageView", 1},
        {ESetting::EnableAutoSave, "Songs", "EnableAutoSave", 1},
        {ESetting::AutoSaveFrequencyInMinutes, "Songs", "AutoSaveFrequencyInMinutes", 10},
        {ESetting::AutoSaveBackupFileCount, "Songs", "AutoSaveBackupFileCount", 5},
        {ESetting::RepeatCount, "Practice", "RepeatCount", 3},
        {ESetting::InitialPause, "Practice", "InitialPause", 5},
        {ESetting::PauseBetweenLoops, "Practice", "PauseBetweenLoops", 4},
        {ESetting::StartTempoPercent, "Practice", "StartTempoPercent", 100},
        {ESetting::StartEndPercent, "Practice", "StartEndPercent", 100},
        {ESetting::EnablePitchToCommand, "Practice", "EnablePitchToCommand", 1},
        {ESetting::PitchToCommandTriggerKey, "Practice", "PitchToCommandTriggerKey", 108},
        {ESetting::DisplayMinor, "ChordNames", "DisplayMinor", 0},
        {ESetting::DisplayDim7, "ChordNames", "DisplayDim7", 0},
        {ESetting::DisplayHalfDim, "ChordNames", "DisplayHalfDim", 0},
        {ESetting::DisplayAug, "ChordNames", "DisplayAug", 0},
        {ESetting::DisplayMaj7, "ChordNames", "DisplayMaj7", 0},
        {ESetting::UseMidiFileDefaultPageSetup, "PageSetupOptions", "UseMidiFileDefaultPageSetup", 1},
        {ESetting::UseInternalBrowser, "Browse", "UseInternalBrowser", 1},
        {ESetting::AutoPlayNextSong, "PlayList", "AutoPlayNextSong", 1},
        {ESetting::LoopSongs, "PlayList", "LoopSongs", 1},
        {ESetting::PlayInChordBuilderDialog, "ChordBuilderOptions", "PlayInChordBuilderDialog", 1},
        {ESetting::ShowTrebleClef, "ChordBuilderOptions", "ShowTrebleClef", 1},
        {ESetting::ShowBassClef, "ChordBuilderOptions", "ShowBassClef", 0},
        {ESetting::LockMidiFileNotes, "LockingOptions", "LockMidiFileNotes", 1},
        {ESetting::LockRecordedNotes, "LockingOptions", "LockRecordedNotes", 1},
        {ESetting::DisplayPianoRollOnlyForLockedNotes, "LockingOptions", "DisplayPianoRollOnlyForLockedNotes", 1},
        {ESetting::WarnRemovedHideOptionInStaffSetup, "UpdateWarning", "WarnRemovedHideOptionInStaffSetup", 0},
        {ESetting::MainToolBarDock, "ControlBarDockPosition", "MainToolBar", 59419},
        {ESetting::MainPaletteDock, "ControlBarDockPosition", "MainPalette", 59421},
    };
    // A setting added to the enumeration needs a row above, or the counts differ and the test
    // stops here.
    ASSERT_EQ(std::size(table), size_t(ESetting::Count));

    SettingsRun run(m_files);
    run.settings.LoadSettings();
    for (const auto& row : table) {
        SCOPED_TRACE(row.key);
        // The names are compared with the definition itself, so a mistyped key fails here even
        // when its default happens to be right.
        const SSettingDef& d = CAppSettings::Def(row.id);
        EXPECT_STREQ(d.section, row.section);
        EXPECT_STREQ(d.key, row.key);
        EXPECT_EQ(run.settings.Get(row.id), row.def);
    }

    // Each setter writes at once, and the next run reads it back.
    for (const auto& row : table) run.settings.Set(row.id, row.def + 7);
    // A new run starts with nothing cached, so its values have to come from the file the first run
    // wrote.
    SettingsRun next(m_files);
    next.settings.LoadSettings();
    for (const auto& row : table) {
        SCOPED_TRACE(row.key);
        // The raw file is checked beside the getter, which tells a failed write from a failed
        // read.
        EXPECT_EQ(m_files.profileValue(QString("%1/%2").arg(row.section, row.key)).toInt(), row.def + 7);
        EXPECT_EQ(next.settings.Get(row.id), row.def + 7);
    }

    // The grouped and text values.
    SettingsFiles fresh;
    // m_files now holds the shifted values, so the remaining defaults need an empty folder of
    // their own. LoadSettings is not called on this run: these getters must give their defaults
    // without it.
    SettingsRun f(fresh);
    EXPECT_EQ(f.settings.GetPageTurnAnticipation(), 480);
    EXPECT_EQ(f.settings.GetNewSongPageTurnAnticipation(), 0);
    EXPECT_EQ(f.settings.GetRhythmStyle(), "?");
    EXPECT_EQ(f.settings.GetDefaultSongTemplate(), "Piano");
    COLORREF bg = 0, sel = 0;
    // Both colours are returned through the references, and starting them at 0 shows that the call
    // filled them.
    f.settings.GetThemeColors(bg, sel);
    EXPECT_EQ(bg, 15322508u);
    EXPECT_EQ(sel, 16505792u);
    EXPECT_EQ(f.settings.GetAccompanimentVolumeAndPan(), (std::array<int, 10>{90, 44, 80, 64, 90, 84, 90, 94, 90, 34}));
    const SPickupOptions p = f.settings.GetPickupOptions();
    // The group draws on the same settings as the table: FullMeasures defaults to 2 and
    // AdditionalPickupBeats to 0.
    EXPECT_EQ(p.fullMeasures, 2);
    EXPECT_EQ(p.additionalBeats, 0);
    const SPageSetupDefaults page = f.settings.GetPageSetupOptions();
    EXPECT_EQ(page.portrait, 1);
    EXPECT_EQ(page.paperSize, 1);
    // Unit 1 means inches, which follows from the US locale set in SetUp; the margins are then
    // thousandths of an inch, so 500 is half an inch.
    EXPECT_EQ(page.unit, 1);
    EXPECT_EQ(page.firstPageTopMargin, 1500);
    EXPECT_EQ(page.topMargin, 500);
    EXPECT_EQ(page.bottomMargin, 500);
    EXPECT_EQ(page.leftMargin, 500);
    EXPECT_EQ(page.rightMargin, 500);
    EXPECT_EQ(page.gutter, 0);
    EXPECT_EQ(page.oddPagesOnLeft, 1);
    EXPECT_TRUE(f.settings.IsFeatureAvailable());
}

TEST_F(SettingsValuesTest, MetricLocaleGivesMillimetreMargins) {
    // The locale has to change before the first page set-up read, because that read settles the
    // unit and keeps it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SettingsRun run(m_files);
    const SPageSetupDefaults page = run.settings.GetPageSetupOptions();
    EXPECT_EQ(page.unit, 0);
    // Hundredths of a millimetre: the same margins as the inch defaults.
    EXPECT_EQ(page.leftMargin, 1270);
    // Half an inch is 12.7 mm, or 1270 hundredths, where the inch defaults have 500; the first
    // page's 1500 is 38.1 mm, or 3810.
    EXPECT_EQ(page.rightMargin, 1270);
    EXPECT_EQ(page.topMargin, 1270);
    EXPECT_EQ(page.bottomMargin, 1270);
    EXPECT_EQ(page.firstPageTopMargin, 3810);
    EXPECT_EQ(m_files.profileValue("PageSetupOptions/100th1000thInchesElseMillimeters").toInt(), 0);
    // The stored unit holds when the locale changes.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A unit chosen afresh under this locale would be 1, so the 0 shows that the earlier choice
    // was kept. Otherwise margins stored in millimetres would be taken for inches.
    EXPECT_EQ(run.settings.GetMeasurementUnits(), 0);

    // Starting from the values just read keeps the unit and the margins as they are; only the
    // gutter and the orientation change.
    SPageSetupDefaults changed = page;
    changed.gutter = 50;
    changed.portrait = 0;
    run.settings.SetPageSetupOptions(changed);
    EXPECT_EQ(run.settings.GetPageSetupOptions().gutter, 50);
    EXPECT_EQ(run.settings.GetPageSetupOptions().portrait, 0);
}

// The page set-up is kept between reads: every change must still show,
// whoever makes it.
TEST_F(SettingsValuesTest, PageSetupFollowsEveryChangeOfTheStore) {
    SettingsRun run(m_files);
    CAppSettings& st = run.settings;
    EXPECT_EQ(st.GetPageSetupOptions().gutter, 0);
    // The second read finds the set-up already kept from the first, so the steps below test
    // whether that kept copy is given up when the store changes.
    EXPECT_EQ(st.GetPageSetupOptions().gutter, 0);

    // Another program's write to the file.
    QSettings(m_files.profilePath(), QSettings::IniFormat).setValue("PageSetupOptions/Gutter", 70);
    // The temporary QSettings above is destroyed at the end of its own statement, so 70 is on disk
    // by now. Nothing told the run about it: the getter has to notice the changed file by itself.
    EXPECT_EQ(st.GetPageSetupOptions().gutter, 70);

    // A write through another store of the same file, kept by a change set
    // until it ends.
    CSettingsStore other = m_files.profile();
    {
        // While this object lives, writes are held back, and they go to the file when it is
        // destroyed at the closing brace. Reads through another store of the same file must see
        // the held values meanwhile.
        CSettingsChangeSet set;
        other.WriteProfileInt("PageSetupOptions", "LeftMargin", 800);
        EXPECT_EQ(st.GetPageSetupOptions().leftMargin, 800);
        // A null text removes the key, so the held 800 gives way to the default of 500. A removal
        // has to be held like a value, or the read would still find 800.
        other.WriteProfileString("PageSetupOptions", "LeftMargin", nullptr);
        EXPECT_EQ(st.GetPageSetupOptions().leftMargin, 500);
        // This is the last of three changes to one key, and it is the one that must reach the file
        // when the set ends.
        other.WriteProfileInt("PageSetupOptions", "LeftMargin", 900);
    }
    EXPECT_EQ(st.GetPageSetupOptions().leftMargin, 900);
    EXPECT_EQ(m_files.profileValue("PageSetupOptions/LeftMargin").toInt(), 900);

    // A removed file gives the defaults again.
    ASSERT_TRUE(QFile::remove(m_files.profilePath()));
    // Both the gutter of 70 and the margin of 900 were in the removed file, so a kept copy that
    // was not given up would still show them.
    const SPageSetupDefaults page = st.GetPageSetupOptions();
    EXPECT_EQ(page.gutter, 0);
    EXPECT_EQ(page.leftMargin, 500);
}

TEST_F(SettingsValuesTest, ValuesWithRulesOfTheirOwn) {
    SettingsRun run(m_files);
    CAppSettings& st = run.settings;
    run.settings.LoadSettings();

    // The key is cut to one byte, 300 - 256 = 44, before it is stored. Limiting it to the range
    // would have given 127 instead, and the file and the getter must agree on the 44.
    st.Set(ESetting::PitchToCommandTriggerKey, 300);
    EXPECT_EQ(m_files.profileValue("Practice/PitchToCommandTriggerKey").toInt(), 44);
    EXPECT_EQ(st.Get(ESetting::PitchToCommandTriggerKey), 44);

    // A stored 0 auto-save count is read again at every request.
    st.Set(ESetting::AutoSaveBackupFileCount, 0);
    // Here 0 also marks the count as not yet cached, so the next request goes back to the file and
    // finds 3. That value is not 0 and is kept, which is why the later 4 goes unseen.
    EXPECT_EQ(st.Get(ESetting::AutoSaveBackupFileCount), 0);
    QSettings(m_files.profilePath(), QSettings::IniFormat).setValue("Songs/AutoSaveBackupFileCount", 3);
    EXPECT_EQ(st.Get(ESetting::AutoSaveBackupFileCount), 3);
    QSettings(m_files.profilePath(), QSettings::IniFormat).setValue("Songs/AutoSaveBackupFileCount", 4);
    EXPECT_EQ(st.Get(ESetting::AutoSaveBackupFileCount), 3) << "cached once read as non-zero";

    // Loaded values come from the cache; the locking values re-read when asked.
    QSettings(m_files.profilePath(), QSettings::IniFormat).setValue("LockingOptions/LockMidiFileNotes", 0);
    // LoadSettings cached the default 1 before the file was changed; passing true skips the cache
    // and brings in the stored 0.
    EXPECT_EQ(st.GetLockMidiFileNotes(), 1);
    EXPECT_EQ(st.GetLockMidiFileNotes(true), 0);
    QSettings(m_files.profilePath(), QSettings::IniFormat).setValue("SetupOptions/HideLyricsGreaterThanLength", 20);
    // This getter sees the new value without being asked to re-read: 20 from the file, not the 12
    // that was loaded.
    EXPECT_EQ(st.GetHideLyricsGreaterThanLength(), 20);

    // The auto-save setters re-arm the view's timer.
    int rearmed = 0;
    // The handler runs for the on/off switch and for the period but not for the zoom, so three
    // calls to Set give a count of 2.
    st.SetAutoSaveHandler([&] { ++rearmed; });
    st.Set(ESetting::EnableAutoSave, 0);
    st.Set(ESetting::AutoSaveFrequencyInMinutes, 5);
    st.Set(ESetting::ZoomPercentage, 120);
    EXPECT_EQ(rearmed, 2);

    // Toggling twice leaves the value and writes it twice.
    const int drag = st.Get(ESetting::DragNotePitches);
    st.Set(ESetting::DragNotePitches, !drag);
    st.Set(ESetting::DragNotePitches, drag);
    EXPECT_EQ(m_files.profileValue("SetupOptions/DragNotePitches").toInt(), drag);

    QSettings(m_files.profilePath(), QSettings::IniFormat)
        .setValue("ChordBuilderOptions/BiabInstVolAndPan", "1,2,3,4,5,6,7,8,9");
    // Nine numbers are one short of ten, so the whole text is refused and none of it is used. The
    // fallback for an unreadable text is 96 and 64 in turn, not the list starting 90, 44 that is
    // given when nothing is stored.
    EXPECT_EQ(st.GetAccompanimentVolumeAndPan(), (std::array<int, 10>{96, 64, 96, 64, 96, 64, 96, 64, 96, 64}));
    st.SetAccompanimentVolumeAndPan({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(st.GetAccompanimentVolumeAndPan(), (std::array<int, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // A stored selection with no stored background.
    QSettings(m_files.profilePath(), QSettings::IniFormat).setValue("SetupOptions/ThemeColorSelection", 255);
    COLORREF bg = 0, sel = 0;
    // Each colour has its own default: the missing background takes 15322508 while the stored
    // selection of 255 is kept.
    st.GetThemeColors(bg, sel);
    EXPECT_EQ(bg, 15322508u);
    EXPECT_EQ(sel, 255u);
    std::vector<std::tuple<COLORREF, COLORREF, bool>> told;
    // The handler is given both colours and the third argument of SetThemeColors unchanged, once
    // per call.
    st.SetThemeHandler([&](COLORREF b, COLORREF s, bool tell) { told.emplace_back(b, s, tell); });
    st.SetThemeColors(1, 2, true);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_tuple(COLORREF(1), COLORREF(2), true));
    st.GetThemeColors(bg, sel);
    EXPECT_EQ(bg, 1u);
    EXPECT_EQ(sel, 2u);
}

TEST_F(SettingsValuesTest, GroupsFillTheEngineObjects) {
    SettingsRun run(m_files);
    CAppSettings& st = run.settings;
    run.settings.LoadSettings();

    // The options object is filled from the settings, changed, and handed back; the checks on the
    // file then show which fields the setter stores.
    KE::CTranscriptionOptions options;
    st.GetTranscriptionOptions(options);
    EXPECT_EQ(options.splitVoices, 1);
    EXPECT_EQ(options.removeOverlaps, 1);
    // The stored default is 7680, the MinRestNotRemoved row of the defaults table, and the engine
    // object receives it as the value for never removing rests.
    EXPECT_EQ(options.smallestKeptRest, KE::kNeverRemoveRests);
    EXPECT_EQ(options.longestShownLyric, 12);
    options.removeOverlaps = 0;
    options.splitVoices = 0;
    options.smallestKeptRest = 960;
    options.trills = 0;
    st.SetTranscriptionFlags(options);
    EXPECT_EQ(m_files.profileValue("SetupOptions/MinRestNotRemoved").toInt(), 960);
    EXPECT_EQ(m_files.profileValue("SetupOptions/TranscribeSplitVoices").toInt(), 0);
    // Trills were set to 0 in the object as well, but this setter does not store them: the key is
    // still absent, and a later load would give the default of 1.
    EXPECT_FALSE(m_files.profileValue("SetupOptions/TranscribeTrills").isValid());

    KE::CChordNameDisplayOptions names;
    names.m_nMinor = 2;
    names.m_nMajorSeventh = 1;
    st.SetChordNameDisplay(names);
    // A second, untouched object takes the values, so they can only have come through the settings
    // and not from the object that was saved.
    KE::CChordNameDisplayOptions back;
    st.GetChordNameDisplay(back);
    EXPECT_EQ(back.m_nMinor, 2);
    EXPECT_EQ(back.m_nMajorSeventh, 1);
    EXPECT_EQ(back.m_nAugmented, 0);

    KE::CNoteDurationAdjustmentTable table;
    // The built-in offset is noted before the load, so the check below can show that -30 is not
    // simply the default.
    const std::int32_t quarterDefault = table.GetOffset(480);
    // The key is the letter t followed by the note length in ticks, so t480 supplies the offset
    // that GetOffset(480) returns.
    QSettings(m_files.profilePath(), QSettings::IniFormat).setValue("DurationAdjustment/t480", -30);
    st.GetDurationAdjustments(table);
    EXPECT_EQ(table.GetOffset(480), -30);
    EXPECT_NE(quarterDefault, -30);
    st.SetDurationAdjustments(table);
    // The test never stored a value for 1920 itself; the setter writes the table's other lengths
    // too, not only the one that was changed.
    EXPECT_EQ(m_files.profileValue("DurationAdjustment/t1920").toInt(), table.GetOffset(1920));

    // The arguments are device name, bank name, channel, program and drum flag. The device and
    // bank are saved as names, which the tests below turn back into a device and a bank number.
    st.SavePlayAlongSound("Synth", "GM", 3, 40, 0);
    EXPECT_EQ(m_files.profileValue("PlayAlongSound/MidiDevice").toString(), "Synth");
    EXPECT_EQ(m_files.profileValue("PlayAlongSound/MidiProgram").toInt(), 40);
}

}  // namespace
}  // namespace CX

namespace CX {
namespace {

// Builds the smallest MIDI configuration in which a stored sound can be found: one detected output
// port connected to one device with two banks. The manager is declared before the two raw pointers
// and set up by its initializer, so it exists when the constructor fills them. They are taken from
// objects registered with the manager and are meant to be used only while it lives.
class PlayAlongSoundTest : public ::testing::Test {
protected:
    PlayAlongSoundTest() {
        KE::CWindowsMidiPort* port = KE::CWindowsMidiPort::Create(nullptr, "Port A");
        port->SetHasOutput(true);
        port->SetDetected(true);
        port->SetNew(false);
        // The port was created without a list, so it has to be added to the manager's ports by
        // hand, while the device and the configuration are given their lists on creation.
        manager->GetPorts()->Add(port);
        synth = KE::CMidiDevice::Create(manager->GetDevices(), "Synth", false);
        synth->SetHasOutput(true);
        synth->AddBank(0, "GM");
        // Bank 8 is deliberately not the first one, so a load that ignored the stored bank name
        // and took bank 0 would be noticed.
        synth->AddBank(8, "Variations");
        config = KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "Config", false);
        config->GetConnections()->Connect(port, synth);
    }
    SettingsFiles m_files;
    std::unique_ptr<KE::CMidiDeviceConfigManager> manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDevice* synth;
    KE::CMidiDeviceConfig* config;
};

TEST_F(PlayAlongSoundTest, TheStoredSoundIsChosenByName) {
    SettingsRun run(m_files);
    // Only the name Variations is saved; the load has to look it up in the device and come back
    // with bank 8.
    run.settings.SavePlayAlongSound("Synth", "Variations", 4, 40, 1);
    run.settings.LoadPlayAlongSound(config);
    const SPlayAlongSound& sound = run.settings.GetPlayAlongSound();
    EXPECT_EQ(sound.device, synth);
    EXPECT_EQ(sound.bank, 8);
    EXPECT_EQ(sound.channel, 4);
    EXPECT_EQ(sound.program, 40);
    // A stored sound is also passed on to the configuration, with the same device, bank and
    // program and with the drum flag 1 as true.
    EXPECT_EQ(config->GetPlayAlongDevice(), synth);
    EXPECT_EQ(config->GetPlayAlongBank(), 8);
    EXPECT_EQ(config->GetPlayAlongProgram(), 40);
    EXPECT_TRUE(config->GetPlayAlongDrum());

    // A bank the device no longer has chooses nothing.
    config->ClearPlayAlong();
    run.settings.SavePlayAlongSound("Synth", "Gone", 4, 40, 1);
    run.settings.LoadPlayAlongSound(config);
    // Synth itself still exists, yet the unknown bank drops the whole choice: the device is not
    // kept with some other bank, and the sound of the first load does not linger.
    EXPECT_EQ(run.settings.GetPlayAlongSound().device, nullptr);
    EXPECT_EQ(config->GetPlayAlongDevice(), nullptr);
}

TEST_F(PlayAlongSoundTest, NothingStoredTakesTheDefaultDeviceAndLeavesTheConfiguration) {
    SettingsRun run(m_files);
    // With nothing stored, this device is what the load falls back on.
    config->SetDefaultOutputDevice(synth);
    run.settings.LoadPlayAlongSound(config);
    const SPlayAlongSound& sound = run.settings.GetPlayAlongSound();
    EXPECT_EQ(sound.device, synth);
    // The fallback takes bank 0 with its name, GM, and channel 0.
    EXPECT_EQ(sound.bank, 0);
    EXPECT_EQ(sound.bankName, "GM");
    EXPECT_EQ(sound.channel, 0);
    // The fallback stays in the settings alone. A stored sound is copied to the configuration, as
    // in the test above, but a default one must not look like a choice the user made there.
    EXPECT_EQ(config->GetPlayAlongDevice(), nullptr);
}

}  // namespace
}  // namespace CX
