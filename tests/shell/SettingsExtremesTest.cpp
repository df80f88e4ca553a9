// A settings file with every value at INT_MAX or INT_MIN: each value is read
// within its dialog's range, the file keeps what it holds, and auto-save
// stays on with a period that fits a timer.
#include <gtest/gtest.h>

#include <QSettings>
#include <climits>

#include "app/shell/AutoSave.h"
#include "app/shell/AutoSaveClient.h"
#include "app/shell/AutoSaveFreqDlg.h"
#include "tests/shell/SettingsTestFixture.h"

namespace CX {
namespace {

// Stores one extreme integer under the key of each setting definition, loads the file in a new run
// and checks that the values read lie between the definition's low and high. The same settings
// then drive an auto-save object, whose timer period must match the bounded number of minutes.
// CIdleView plays the open view there: it reports nothing to save and gives no path, so only the
// timer matters. At the end the file is read again to show that loading changed neither of two
// sampled values.
class CIdleView : public CAutoSaveClient {
public:
    QString AutoSavePath() const override { return {}; }
    bool SerializeForAutoSave(std::vector<std::uint8_t>&) override { return false; }
    bool IsAutoSaveNeeded() const override { return false; }
    void ClearAutoSaveNeeded() override {}
};

TEST(SettingsExtremesTest, EveryValueIsReadWithinItsRange) {
    const struct {
        int stored;
        int zoom, stretch, staffGap, minutes, copies, repeat, triggerKey;
    } cases[] = {
        {INT_MAX, 1000, 300, 480, CAutoSaveFreqDlg::kMaxMinutes, CAutoSaveFreqDlg::kMaxCopies, 999, 127},
        {INT_MIN, 10, 25, 0, 1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SettingsFiles files;
        {
            // The block ends the life of this QSettings, and its destructor writes the values out
            // before the run below reads the file.
            QSettings file(files.profilePath(), QSettings::IniFormat);
            for (int i = 0; i < int(ESetting::Count); ++i) {
                const SSettingDef& d = CAppSettings::Def(ESetting(i));
                file.setValue(QStringLiteral("%1/%2").arg(d.section, d.key), c.stored);
            }
        }
        SettingsRun run(files);
        CAppSettings& settings = run.settings;
        settings.LoadSettings();
        for (int i = 0; i < int(ESetting::Count); ++i) {
            const SSettingDef& d = CAppSettings::Def(ESetting(i));
            SCOPED_TRACE(d.key);
            const int value = settings.Get(ESetting(i));
            EXPECT_GE(value, d.low);
            EXPECT_LE(value, d.high);
            // A switch keeps the stored value: it is on either way.
            if (d.low == INT_MIN && d.high == INT_MAX) {
                EXPECT_EQ(value, c.stored);
            }
        }
        EXPECT_EQ(settings.Get(ESetting::ZoomPercentage), c.zoom);
        EXPECT_EQ(settings.Get(ESetting::StretchPercentage), c.stretch);
        EXPECT_EQ(settings.Get(ESetting::MinVertSpacingBetweenStaves), c.staffGap);
        EXPECT_EQ(settings.Get(ESetting::RepeatCount), c.repeat);
        EXPECT_EQ(settings.Get(ESetting::PitchToCommandTriggerKey), c.triggerKey);
        // The grouped getter is bounded as well: INT_MAX gives 99 measures and INT_MIN gives 0.
        EXPECT_EQ(settings.GetPickupOptions().fullMeasures, c.stored > 0 ? 99 : 0);

        CAutoSave autoSave(settings, [] { return QString(); });
        EXPECT_TRUE(autoSave.IsEnabled());
        EXPECT_EQ(autoSave.GetFrequencyMinutes(), c.minutes);
        EXPECT_EQ(autoSave.GetBackupFileCount(), c.copies);
        CIdleView view;
        autoSave.AddView(&view);
        autoSave.RearmTimers();
        // One minute is 60000 ms, the period expected for INT_MIN; INT_MAX minutes without a bound
        // would overflow an int.
        EXPECT_EQ(autoSave.GetTimerInterval(&view), c.minutes * 60000);
        // The view was declared after autoSave and is destroyed before it, so it is taken out
        // while its pointer is still good.
        autoSave.RemoveView(&view);

        // The user's file is not rewritten by reading it.
        EXPECT_EQ(files.profileValue(QStringLiteral("SetupOptions/ZoomPercentage")).toInt(), c.stored);
        EXPECT_EQ(files.profileValue(QStringLiteral("Songs/AutoSaveFrequencyInMinutes")).toInt(), c.stored);
    }
}

}  // namespace
}  // namespace CX
