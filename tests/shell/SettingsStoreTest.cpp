// The settings store: first start, default fonts, folders, the INI file, the
// maker's store and damaged files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/core/PrivateProfile.h"
#include "scrivel/draw/PitchColors.h"
#include "tests/shell/SettingsTestFixture.h"

namespace CX {
namespace {

// Runs the settings store over files in a temporary folder and compares what the getters answer
// with what the files hold. A test usually plants values or damaged bytes first, then builds a
// SettingsRun over the same files and calls the loaders it needs, since much of the outcome
// depends on what was stored before a load. The raw file is then read through a separate
// QSettings, so a cached value cannot pass for a written one. Questions to the user go to the
// scripted prompt, which records them and gives queued answers.
class SettingsStoreTest : public ::testing::Test {
protected:
    SettingsFiles m_files;
    CScriptedPrompt m_prompt;
};

TEST_F(SettingsStoreTest, FirstStartWritesTheFontsAndTheMemoryLimitOnly) {
    SettingsRun run(m_files);
    run.settings.LoadMusicFontOptions();
    run.settings.LoadSettings();
    run.settings.LoadPitchColors();

    QStringList keys = m_files.profileKeys();
    // Both lists are sorted as text, which puts Type10 before Type2 in each, so the order in which
    // the keys were written or listed does not matter.
    keys.sort();
    QStringList expected{"SetupOptions/LowMemoryPercentage2"};
    // With the memory limit this makes 21 keys, Type0 to Type19 and one more; a load that also
    // stored some other default would add a key and fail the comparison.
    for (int n = 0; n < 20; ++n) expected << QString("FontsPointSizeIn10ths/Type%1").arg(n);
    expected.sort();
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(m_files.profileValue("SetupOptions/LowMemoryPercentage2").toInt(), 95);
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(m_files.profileValue(QString("FontsPointSizeIn10ths/Type%1").arg(n)).toString().toStdString(),
                  CAppSettings::DefaultFontText(n))
            << n;
    // The INI file was only read.
    EXPECT_FALSE(QFile::exists(run.folders.GetPath(kPathIniFile)));
    EXPECT_TRUE(m_prompt.Prompts().empty());
}

TEST_F(SettingsStoreTest, DefaultFontsFromTheirTexts) {
    {
        // The values reach the disk when this QSettings is destroyed at the end of the block,
        // before the run opens the file.
        QSettings s(m_files.profilePath(), QSettings::IniFormat);
        s.setValue("Fonts/Type2", "Arial,12,1,0");  // older section, whole points
        // The word default stands for an inherited face and a size of 0 for an inherited size; the
        // last two numbers are bold and italic, here 0 and 1, giving weight 400 and italic 1.
        s.setValue("FontsPointSizeIn10ths/Type0", "default,0,0,1");
        s.setValue("FontsPointSizeIn10ths/Type5", "Courier New,95,nonsense");
        s.setValue("SetupOptions/LowMemoryPercentage2", 0);  // 0 counts as absent
    }
    SettingsRun run(m_files);
    run.settings.LoadSettings();
    const CAppSettings& st = run.settings;

    const KE::CFontDescription& lyrics = st.GetDefaultFont(2);
    EXPECT_EQ(lyrics.m_face, "Arial");
    // The older section holds 12 whole points, which become 12 * 10 = 120 tenths; its bold flag 1
    // becomes weight 700.
    EXPECT_EQ(lyrics.m_size, 120);
    EXPECT_EQ(lyrics.m_weight, 700);
    EXPECT_EQ(lyrics.m_italic, 0);
    EXPECT_EQ(m_files.profileValue("FontsPointSizeIn10ths/Type2").toString(), "Arial,120,1,0");
    EXPECT_EQ(m_files.profileValue("Fonts/Type2").toString(), "Arial,12,1,0") << "the older value stays";

    const KE::CFontDescription& def = st.GetDefaultFont(0);
    EXPECT_TRUE(def.m_inheritFace);
    EXPECT_TRUE(def.m_inheritSize);
    EXPECT_EQ(def.m_weight, 400);
    EXPECT_EQ(def.m_italic, 1);

    // Texts without a face and three numbers take Times New Roman 9 pt.
    for (int type : {5, 16, 17, 19}) {
        // Type 5 has a readable face and size but only one number, so the whole text is refused,
        // Courier New included. Nothing is stored for 16, 17 and 19, so their built-in texts lead
        // to the same fallback.
        SCOPED_TRACE(type);
        const KE::CFontDescription& f = st.GetDefaultFont(type);
        EXPECT_EQ(f.m_face, "Times New Roman");
        EXPECT_EQ(f.m_size, 90);
        EXPECT_EQ(f.m_weight, 400);
        EXPECT_EQ(f.m_italic, 0);
    }
    EXPECT_EQ(m_files.profileValue("FontsPointSizeIn10ths/Type5").toString(), "Courier New,95,nonsense")
        << "left as stored";
    // The stored 0 is replaced in the file too, not just in memory.
    EXPECT_EQ(m_files.profileValue("SetupOptions/LowMemoryPercentage2").toInt(), 95);

    // No text was stored for type 8, so this is its built-in default, 12 points in tenths.
    const KE::CFontDescription& music = st.GetDefaultFont(8);
    EXPECT_EQ(music.m_face, "Sonoret");
    EXPECT_EQ(music.m_size, 120);
}

TEST_F(SettingsStoreTest, OlderFontValuesAlreadyInTenthsStayAsTheyAre) {
    {
        QSettings s(m_files.profilePath(), QSettings::IniFormat);
        s.setValue("Fonts/Type2", "Arial,120,0,1");
        // This flag says the sizes in the older section are already in tenths; without it the 120
        // above would be multiplied again, to 1200.
        s.setValue("SetupOptions/PointSizesAreIn10ths", 1);
    }
    SettingsRun run(m_files);
    run.settings.LoadSettings();
    EXPECT_EQ(run.settings.GetDefaultFont(2).m_size, 120);
    EXPECT_EQ(m_files.profileValue("FontsPointSizeIn10ths/Type2").toString(), "Arial,120,0,1");
}

TEST_F(SettingsStoreTest, SetDefaultFontWritesTheTextWhenAsked) {
    SettingsRun run(m_files);
    KE::CFontDescription font;
    font.SetFaceName("");
    font.SetSize(140);
    font.SetWeight(700);
    font.m_italic = 1;
    // The last argument decides whether the text is written: after false the key is still absent,
    // after true it holds the font.
    run.settings.SetDefaultFont(13, font, false);
    EXPECT_FALSE(m_files.profileValue("FontsPointSizeIn10ths/Type13").isValid());
    run.settings.SetDefaultFont(13, font, true);
    // The empty face is written as default, 140 stays in tenths, weight 700 becomes the flag 1 and
    // italic stays 1.
    EXPECT_EQ(m_files.profileValue("FontsPointSizeIn10ths/Type13").toString(), "default,140,1,1");
    EXPECT_EQ(run.settings.GetDefaultFont(13).m_size, 140);
    EXPECT_EQ(CAppSettings::FontTypeName(16), "8va and 8va bassa");
    EXPECT_EQ(CAppSettings::FontTypeName(3), "Type of Text");
}

TEST_F(SettingsStoreTest, DamagedFilesGiveDefaults) {
    {
        QFile f(m_files.profilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        static const char damaged[] = "\x00\xff[Setup\x01Options\n=====\n\xfe\xfe garbage [[[";
        // The length is given because the bytes begin with a zero, where a C string would end; the
        // minus 1 leaves out the literal's own terminator.
        f.write(damaged, sizeof damaged - 1);
    }
    SettingsRun run(m_files);
    {
        // The path comes from the run's folders, so this file can be written only once the run
        // exists, but it must be there before the first loader is called.
        QFile ini(run.folders.GetPath(kPathIniFile));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        static const char damaged[] = "\x00\x01\x02[OndrelFont\nUseEnumFontFamiliesEx\xff=\n[[";
        ini.write(damaged, sizeof damaged - 1);
    }
    run.settings.LoadMusicFontOptions();
    run.settings.LoadSettings();
    EXPECT_EQ(run.settings.Get(ESetting::ZoomPercentage), 100);
    EXPECT_EQ(run.settings.Get(ESetting::LowMemoryPercentage), 95);
    EXPECT_EQ(run.settings.GetDefaultFont(0).m_face, "Times New Roman");
    EXPECT_TRUE(run.settings.GetUseEnumFontFamilies());
    EXPECT_EQ(run.settings.GetMusicFontCharSet(), 1);
    EXPECT_TRUE(run.settings.GetDisplayFirstTip());
    EXPECT_TRUE(m_prompt.Prompts().empty());
}

TEST_F(SettingsStoreTest, IniValues) {
    SettingsRun run(m_files);
    const std::string ini = run.folders.GetPath(kPathIniFile).toStdString();
    // These keys are written after the run was built and still count, because the INI values are
    // read by the loader below.
    WritePrivateProfileString("OndrelFont", "UseEnumFontFamiliesEx", "0", ini);
    WritePrivateProfileString("OndrelFont", "SetCharSetAccordingToOperatingSystem", "0", ini);
    WritePrivateProfileString("OndrelFont", "CharSet", "2", ini);
    run.settings.LoadMusicFontOptions();
    EXPECT_FALSE(run.settings.GetUseEnumFontFamilies());
    EXPECT_EQ(run.settings.GetMusicFontCharSet(), 2);

    run.settings.SetDisplayFirstTip(false);
    // The empty fourth argument is the answer for a missing key, so "0" can only come from the
    // file.
    EXPECT_EQ(GetPrivateProfileString("SetupOptions", "DisplayFirstTip", "", ini), "0");
    EXPECT_FALSE(run.settings.GetDisplayFirstTip());
    run.settings.SetInitialWebPage("https://example.org/start");
    EXPECT_EQ(run.settings.GetInitialWebPage(), "https://example.org/start");
}

TEST_F(SettingsStoreTest, DefaultFoldersAndSongFolders) {
    SettingsRun run(m_files);
    CAppSettings& st = run.settings;
    const QString songs = m_files.roots().documents + "/Songs";
    const QString templates = m_files.roots().documents + "/Templates";
    EXPECT_EQ(st.GetDefaultDirectory(kFileMusicXml), songs);
    EXPECT_EQ(st.GetDefaultDirectory(kFileTemplate), templates);
    EXPECT_EQ(st.GetDefaultDirectory(kFileStyle), songs);
    EXPECT_EQ(st.GetSongsFolder(), songs);
    EXPECT_EQ(st.GetTemplatesFolder(), templates);

    // Writing goes to the file alone: the ordinary getter keeps answering from its cache, while
    // ReadDefaultDirectory goes to the stored value.
    st.WriteDefaultDirectory(kFileMusicXml, "/music/xml");
    EXPECT_EQ(m_files.profileValue("DefaultDirectory/MusicXML").toString(), "/music/xml");
    EXPECT_EQ(st.GetDefaultDirectory(kFileMusicXml), songs) << "the cache keeps this run's folder";
    EXPECT_EQ(st.ReadDefaultDirectory(kFileMusicXml), "/music/xml");
    // The cache can also be set directly, and the getter then answers with that folder.
    st.SetDefaultDirectoryCache(kFileSong, "/elsewhere");
    EXPECT_EQ(st.GetDefaultDirectory(kFileSong), "/elsewhere");

    int migrations = 0;
    st.SetFolderMigration([&] { ++migrations; });
    st.GetSongsFolder();
    EXPECT_EQ(migrations, 0);
    // The songs getter runs the migration only when passed true, the templates getter without any
    // argument, so these two calls bring the count from 0 to 2.
    st.GetSongsFolder(true);
    st.GetTemplatesFolder();
    EXPECT_EQ(migrations, 2);

    st.SetSongsFolder("/my/songs");
    st.SetTemplatesFolder("/my/templates");
    EXPECT_EQ(st.GetSongsFolder(), "/my/songs");
    EXPECT_EQ(st.GetTemplatesFolder(), "/my/templates");
}

TEST_F(SettingsStoreTest, MidiConfigurationFallsBackToTheOlderPlace) {
    SettingsRun run(m_files);
    const QString usual = m_files.roots().data + "/Cantrix/MidiDev.cfg";
    EXPECT_EQ(run.settings.GetMidiConfigPath(true), usual);
    // The older place counts only when the argument is true, its file exists and the usual file
    // does not. An empty file is enough, since only the path is asked for.
    QFile older(m_files.roots().data + "/MidiDev.cfg");
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.close();
    EXPECT_EQ(run.settings.GetMidiConfigPath(true), older.fileName());
    EXPECT_EQ(run.settings.GetMidiConfigPath(false), usual);
    QFile current(usual);
    // QFile makes no folders, so this open also needs the Cantrix data folder to exist already.
    ASSERT_TRUE(current.open(QIODevice::WriteOnly));
    current.close();
    EXPECT_EQ(run.settings.GetMidiConfigPath(true), usual);
}

TEST_F(SettingsStoreTest, CheckSongsFolderAsksBeforeMakingIt) {
    SettingsRun run(m_files);
    // The parent folder is missing too, so a Yes has to create both levels.
    const QString songs = m_files.tmp.path() + "/elsewhere/Songs";
    run.settings.SetSongsFolder(songs);
    // One No is queued for the first call; the second call finds the queue empty and is answered
    // Yes.
    m_prompt.Queue(EPromptAnswer::No);
    EXPECT_FALSE(run.settings.CheckSongsFolder());
    EXPECT_FALSE(QFile::exists(songs));
    EXPECT_TRUE(run.settings.CheckSongsFolder());  // Yes
    EXPECT_TRUE(QFileInfo(songs).isDir());
    ASSERT_EQ(m_prompt.Prompts().size(), 2u);
    EXPECT_TRUE(m_prompt.Prompts()[0].text.startsWith("The following directory is missing:"));
    EXPECT_TRUE(run.settings.CheckSongsFolder());
    // The folder exists now, so the third call asked nothing and the count stays at 2.
    EXPECT_EQ(m_prompt.Prompts().size(), 2u);

    // No folder can be made below a regular file, so the Yes is followed by a failure message: the
    // question is prompt 2 and the message prompt 3, counted from 0.
    run.settings.SetSongsFolder(m_files.profilePath() + "/Songs");  // under a file
    QSettings(m_files.profilePath(), QSettings::IniFormat).sync();
    EXPECT_FALSE(run.settings.CheckSongsFolder());
    ASSERT_EQ(m_prompt.Prompts().size(), 4u);
    EXPECT_TRUE(m_prompt.Prompts()[3].text.startsWith("This directory could not be added."));
}

TEST_F(SettingsStoreTest, MakersStoreGivesPitchColoursAndTheMidiPage) {
    {
        QSettings s(m_files.makerPath(), QSettings::IniFormat);
        s.setValue("MidiFilesURL", "https://example.org/midi");
        s.setValue("PitchColors/UsePitchColorsYN", "Yes");
        s.setValue("PitchColors/UseNoteHeadOutLineYN", "N");
        s.setValue("PitchColors/ScreenRGB",
                   "FF0000 00FF00 0000FF 000000 111111 222222 333333 444444 555555 666666 777777 888888");
        s.setValue("PitchColors/PrinterRGB", "FF0000 too few");
    }
    // The outline is switched on first, so that finding it off after the load proves the stored N
    // was applied. These colours are static and outlive the test.
    KE::CPitchColors::SetOutline(true);
    const COLORREF printerBefore = KE::CPitchColors::GetColor(true, 0);
    SettingsRun run(m_files);
    run.settings.LoadSettings();
    run.settings.LoadPitchColors();
    EXPECT_EQ(run.settings.GetMidiFilesUrl(), "https://example.org/midi");
    EXPECT_TRUE(run.settings.GetUsePitchColors());
    EXPECT_FALSE(KE::CPitchColors::GetOutline());
    // The digits are read as red, green, blue: FF0000 is pure red. The first argument picks the
    // printer table when true and the screen table when false.
    EXPECT_EQ(KE::CPitchColors::GetColor(false, 0), RGB(255, 0, 0));
    EXPECT_EQ(KE::CPitchColors::GetColor(false, 2), RGB(0, 0, 255));
    EXPECT_EQ(KE::CPitchColors::GetColor(true, 0), printerBefore) << "a table that cannot be read changes nothing";
    // The program never writes the maker's store.
    EXPECT_EQ(QSettings(m_files.makerPath(), QSettings::IniFormat).allKeys().size(), 5);

    // Put the drawing defaults back for other tests.
    KE::CPitchColors::Table white;
    white.fill(KE::CPitchColors::kNoColor);
    KE::CPitchColors::SetScreenColors(white);
    KE::CPitchColors::SetOutline(false);
}

TEST_F(SettingsStoreTest, TheUsersOwnStoreIsTheDesktopSettingsOfTheMaker) {
    // With no stores passed in, the settings use the user's real configuration folder instead of
    // the temporary one.
    CAppFolders folders(m_files.roots());
    CAppSettings settings(folders);
    settings.Set(ESetting::ZoomPercentage, 150);
    const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         "/Ondrel/Cantrix.conf";
    EXPECT_EQ(QSettings(conf, QSettings::IniFormat).value("SetupOptions/ZoomPercentage").toInt(), 150);
    // The file lies outside the temporary folder, which is why it is removed here and not with the
    // fixture.
    QFile::remove(conf);
}

}  // namespace
}  // namespace CX
