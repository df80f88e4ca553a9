/*
 * Reads, caches and writes the program's settings, most of them in the profile store, a few in the
 * INI file and some that are only read from the maker's store. Plain numbers go through Get() and
 * Set(), driven by one table row for each setting, and what comes from the store is clamped to the
 * limits in that row. LoadSettings() drops the cached numbers and fetches the rows marked as
 * loaded, while the others are read when asked for. Fonts, default folders, page setup and the
 * play-along sound keep cached state of their own. Hooks given from outside are called when the
 * theme or auto-save changes and before the song and template folders are looked up.
 */
#include "app/shell/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "app/shell/AppFolders.h"
#include "app/shell/AutoSaveFreqDlg.h"
#include "app/shell/PromptService.h"
#include "app/shell/UiUtil.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/PrivateProfile.h"
#include "scrivel/chords/ChordNameDisplayOptions.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/draw/PitchColors.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/PageOptions.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace CX {

namespace {

constexpr const char* kSetup = "SetupOptions";
constexpr const char* kSongs = "Songs";
constexpr const char* kPractice = "Practice";
constexpr const char* kPageSetup = "PageSetupOptions";
constexpr const char* kNewFonts = "FontsPointSizeIn10ths";
constexpr const char* kOldFonts = "Fonts";

// In the order of ESetting.
constexpr SSettingDef kDefs[] = {
    {kSetup, "LowMemoryPercentage2", 95, true, 1, 1000},
    {kSetup, "PointSizesAreIn10ths", 0, true},
    {kSetup, "ZoomPercentage", 100, true, 10, 1000},
    {kSetup, "MinPixelsPerRulerMark", 8, true, 0, 20},
    {kSetup, "DoesEveryNthMeasureNumbering", 1, true},
    {kSetup, "EveryNthMeasureNumbering", 5, true, 0, 999},
    {kSetup, "CollapseMultipleMeasureRests", 0, true},
    {kSetup, "HideEmptyStaves", 1, true},
    {kSetup, "AutoShowEmptyStavesForNewMeasures", 1, true},
    {kSetup, "HideEmptyStavesOpt2", 0, true},
    {kSetup, "HideInstrumentNames", 0, true},
    {kSetup, "DisplayShortInstNameWhenBracketNameDisplayed", 0, true},
    {kSetup, "ShowInstNameWindowFirstSystem", 0, true},
    {kSetup, "ShowInstNameWindowSecondSystem", 1, true},
    {kSetup, "ShowInstNamePrintFirstSystem", 0, true},
    {kSetup, "ShowInstNamePrintSecondSystem", 1, true},
    {kSetup, "PlaybackNoteColor", 16711935, true, 0, 0xFFFFFF},
    {kSetup, "PlaybackCursorColor", 16711680, true, 0, 0xFFFFFF},
    {kSetup, "PlaybackLyricsColor", 255, true, 0, 0xFFFFFF},
    {kSetup, "MinRestNotRemoved", KE::kNeverRemoveRests, true, 0, 0xFFFF},
    {kSetup, "RemoveOverlappingNotes", 1, true},
    {kSetup, "TranscribeSplitVoices", 1, true},
    {kSetup, "TranscribeGraceNotes", 1, true},
    {kSetup, "TranscribeTrills", 1, true},
    {kSetup, "TranscribeTremelos", 1, true},
    {kSetup, "DragNotePitches", 0, true},
    {kSetup, "TempoGraphMin", 20, true, 10, 500},
    {kSetup, "TempoGraphMax", 240, true, 10, 500},
    {kSetup, "HideLyricsGreaterThanLength", 12, true, 0, 999},
    {kSetup, "StretchPercentage", 100, false, 25, 300},
    {kSetup, "MinVertSpacingBetweenStaves", 64, false, 0, KE::kMaxStaffGap},
    {kSetup, "MaxVertSpacingBetweenStaves", 96, false, 0, KE::kMaxSystemGap},
    {kSetup, "HearMetronomeDuringPlayback", 0, false},
    {kSetup, "HearMetronomeDuringRecording", 1, false},
    {kSetup, "AdditionalPickupBeats", 0, true, 0, 99},
    {kSetup, "CountPartialStartMeasure", 1, true, 0, 99},
    {kSetup, "FullMeasures", 2, true, 0, 99},
    {kSetup, "CountHangoverBeats", 1, true, 0, 99},
    {kSetup, "AdditionalHangoverMeasures", 1, true, 0, 99},
    {kSetup, "PlayPickupBeatsBeforePlaybackOrRecordingEvenIfNoMetronome", 1, true},
    {kSetup, "PickupRecordingOnlyOrElseBothPlaybackAndRecording", 1, true},
    {kSetup, "PickupMeasureCountForPractice", 1, true, 0, 99},
    {kSetup, "HighlightActiveNotes", 1, false},
    {kSetup, "ShowVerticalCursor", 1, false},
    {kSetup, "HighlightLyrics", 1, false},
    {kSetup, "TickLyricsAnticipation", 240, false, 0, 480},
    {kSetup, "HighlightChordNames", 1, false},
    {kSetup, "PlaySelectedNotes", 1, false},
    {kSetup, "AutoRecommendSplitHands", 1, false},
    {kSetup, "AutoRecommendGuitarTransposition", 1, false},
    {kSetup, "AutoRecommendLHRHReversal", 1, false},
    {kSetup, "AutoRecommendSoloStaff", 1, false},
    {kSetup, "AutoRecommendKeyboardAtTop", 1, false},
    {kSetup, "ShowMdiTabs", 1, false},
    {kSetup, "ShowKaraokeLineBreaks", 1, false},
    {kSetup, "IndexExampleFeature", 0, false, 0, 255},
    {kSetup, "FeatureExampleColorIndex", 0, false, 0, 255},
    {kSetup, "DefaultWindowViewElsePageView", 1, false},
    {kSongs, "EnableAutoSave", 1, true},
    {kSongs, "AutoSaveFrequencyInMinutes", 10, false, 1, CAutoSaveFreqDlg::kMaxMinutes},
    {kSongs, "AutoSaveBackupFileCount", 5, false, 1, CAutoSaveFreqDlg::kMaxCopies},
    {kPractice, "RepeatCount", 3, false, 1, 999},
    {kPractice, "InitialPause", 5, false, 0, 999},
    {kPractice, "PauseBetweenLoops", 4, false, 0, 999},
    {kPractice, "StartTempoPercent", 100, false, 10, 150},
    {kPractice, "StartEndPercent", 100, false, 10, 150},
    {kPractice, "EnablePitchToCommand", 1, true},
    {kPractice, "PitchToCommandTriggerKey", 108, true, 0, 127},
    {"ChordNames", "DisplayMinor", 0, false},
    {"ChordNames", "DisplayDim7", 0, false},
    {"ChordNames", "DisplayHalfDim", 0, false},
    {"ChordNames", "DisplayAug", 0, false},
    {"ChordNames", "DisplayMaj7", 0, false},
    {kPageSetup, "UseMidiFileDefaultPageSetup", 1, false},
    {"Browse", "UseInternalBrowser", 1, true},
    {"PlayList", "AutoPlayNextSong", 1, false},
    {"PlayList", "LoopSongs", 1, false},
    {"ChordBuilderOptions", "PlayInChordBuilderDialog", 1, false},
    {"ChordBuilderOptions", "ShowTrebleClef", 1, false},
    {"ChordBuilderOptions", "ShowBassClef", 0, false},
    {"LockingOptions", "LockMidiFileNotes", 1, true},
    {"LockingOptions", "LockRecordedNotes", 1, true},
    {"LockingOptions", "DisplayPianoRollOnlyForLockedNotes", 1, true},
    {"UpdateWarning", "WarnRemovedHideOptionInStaffSetup", 0, false},
    {"ControlBarDockPosition", "MainToolBar", 59419, false},
    {"ControlBarDockPosition", "MainPalette", 59421, false},
};
// Def() uses the enum value as the row number. This check catches a missing or extra row but not
// two rows in the wrong order, so a new setting must go to the same position in both lists.
static_assert(std::size(kDefs) == size_t(ESetting::Count));

// Each text is face, size in tenths of a point, bold and italic, so 100 means 10 points. An empty
// face or a size of 0 leaves that part unset. A text without three numbers after its first comma
// makes loadFonts() take its fixed fallback font.
constexpr const char* kFontDefaults[CAppSettings::kFontTypeCount] = {
    "Times New Roman,100,0,0",
    "Sonoret,0,0,0",
    "Arial,0,1,0",
    ",0,0,0",
    ",0,1,0",
    ",0,1,0",
    ",0,0,0",
    ",0,0,0",
    "Sonoret,120,0,0",
    ",120,1,1",
    ",0,1,0",
    ",0,1,0",
    ",0,0,0",
    ",0,0,0",
    ",0,1,0",
    ",0,1,0",
    "0,1,1",
    "0,1,1",
    "Times New Roman,100,0,0",
    "",
};

// Indexed by file type, and also the key names under "DefaultDirectory" in the store, so renaming
// one would lose the folder a user has kept.
constexpr const char* kDirectoryNames[kFileTypeCount] = {"Song", "Template", "MusicXML", "Style"};

// One length in ticks for each class of the table, in class order. The number is also part of the
// stored key: class 8 is 480 ticks and is kept as "t480".
constexpr int kDurationAdjustmentTicks[KE::CNoteDurationAdjustmentTable::kClassCount] = {
    30, 40, 60, 80, 120, 160, 240, 320, 480, 640, 960, 1280, 1920};

std::string toStd(const QString& s) { return s.toStdString(); }
QString toQ(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CAppSettings::CAppSettings(CAppFolders& folders)
    : CAppSettings(folders, CSettingsStore(), CSettingsStore(std::string{})) {}

CAppSettings::CAppSettings(CAppFolders& folders, CSettingsStore profile, CSettingsStore maker)
    : m_folders(folders), m_profile(std::move(profile)), m_maker(std::move(maker)) {
    // Gives the fonts a normal weight for anyone who asks before LoadSettings() has run.
    for (int n = 0; n < kFontTypeCount; ++n) m_fonts[size_t(n)].SetWeight(400);
}

// There is no range check, so the id must be below ESetting::Count.
const SSettingDef& CAppSettings::Def(ESetting id) { return kDefs[size_t(id)]; }

// Goes to the store each time and leaves the cache alone. Get() decides what is cached.
int CAppSettings::readInt(ESetting id) {
    const SSettingDef& d = Def(id);
    return clampToRange(id, m_profile.GetProfileInt(d.section, d.key, d.def));
}

// A damaged or hand-edited file must not reach code that multiplies the
// value (zoom, spacing, the auto-save period in ms). The file keeps what it
// holds until the user sets the value again.
int CAppSettings::clampToRange(ESetting id, int value) {
    const SSettingDef& d = Def(id);
    // The auto-save values keep a stored 0: it counts as not yet read.
    if (value == 0 && (id == ESetting::AutoSaveFrequencyInMinutes || id == ESetting::AutoSaveBackupFileCount)) return 0;
    const int clamped = std::clamp(value, d.low, d.high);
    // Each setting is reported once for the life of the object. Settings that are not cached come
    // through here on each Get() and would otherwise repeat the message.
    if (clamped != value && !m_warnedRange[size_t(id)]) {
        m_warnedRange[size_t(id)] = true;
        std::fprintf(stderr, "Cantrix: the setting %s/%s holds %d, outside %d to %d; %d is used.\n", d.section, d.key,
                     value, d.low, d.high, clamped);
    }
    return clamped;
}

// Serves a cached value at once and otherwise reads the store, clamped. Only rows marked as loaded
// are cached here, plus the two auto-save numbers once they are not 0. Any other setting costs a
// read of the store on each call, but then also follows changes made to the store elsewhere.
int CAppSettings::Get(ESetting id) {
    const size_t i = size_t(id);
    if (m_cached[i]) return m_cache[i];
    int value = 0;
    switch (id) {
    // Read with 0 as the default, so that absent and zero look alike. Going through readInt()
    // instead would clamp a stored 0 to the lower limit of 1, and a threshold of 1 percent is
    // exceeded nearly all the time. Here 0 becomes 95 and is written back.
    case ESetting::LowMemoryPercentage:
        // An absent or zero value would warn at once: put the default back.
        value = m_profile.GetProfileInt(Def(id).section, Def(id).key, 0);
        if (value == 0) {
            value = Def(id).def;
            m_profile.WriteProfileInt(Def(id).section, Def(id).key, value);
        }
        value = clampToRange(id, value);
        break;
    case ESetting::AutoSaveFrequencyInMinutes:
    case ESetting::AutoSaveBackupFileCount:
        value = readInt(id);
        // A stored 0 counts as not yet read.
        if (value != 0) {
            m_cache[i] = value;
            m_cached[i] = true;
        }
        // Returns here because these rows are not marked as loaded, so the common code below would
        // not cache them.
        return value;
    default:
        value = readInt(id);
        break;
    }
    if (Def(id).loaded) {
        m_cache[i] = value;
        m_cached[i] = true;
    }
    return value;
}

// Writes the value to the store and brings the cache into line. The value is not clamped here, so
// the caller has to pass one within the limits of the row.
void CAppSettings::Set(ESetting id, int value) {
    const size_t i = size_t(id);
    // Keeps the low byte only, so 300 would be stored as 44.
    if (id == ESetting::PitchToCommandTriggerKey) value &= 0xFF;
    const SSettingDef& d = Def(id);
    // The auto-save numbers are not marked as loaded but may be cached by an earlier Get().
    // Without the second test that call's value would hide the new one.
    if (Def(id).loaded || m_cached[i]) {
        m_cache[i] = value;
        m_cached[i] = true;
    }
    m_profile.WriteProfileInt(d.section, d.key, value);
    // Called after both the cache and the store are up to date, so a handler that calls Get() sees
    // the new value.
    if ((id == ESetting::EnableAutoSave || id == ESetting::AutoSaveFrequencyInMinutes ||
         id == ESetting::AutoSaveBackupFileCount) &&
        m_autoSave)
        m_autoSave();
}

// ---- start-up ----

void CAppSettings::LoadMusicFontOptions() {
    const std::string ini = toStd(m_folders.GetPath(kPathIniFile));
    // A missing key counts as switched on, here and for the character set option below.
    m_useEnumFontFamilies = GetPrivateProfileInt("OndrelFont", "UseEnumFontFamiliesEx", 1, ini) != 0;
    // The symbol character set was only for the oldest systems; what the
    // current one gives is the default character set.
    if (GetPrivateProfileInt("OndrelFont", "SetCharSetAccordingToOperatingSystem", 1, ini) != 0)
        m_musicFontCharSet = 1;
    else
        m_musicFontCharSet = GetPrivateProfileInt("OndrelFont", "CharSet", 1, ini);
}

// Checks whether the settings file still looks like one and, if not, puts a byte-for-byte copy
// beside it. The result is a message for the user, or empty when the file is missing, cannot be
// opened or reads well. The file itself stays where it is, so the readable settings can still be
// taken from it.
QString CAppSettings::KeepDamagedStore(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    file.close();
    // What QSettings writes: sections, key=value lines (continued after a
    // backslash), comments and blank lines, in UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // A zero byte is valid UTF-8 and raises no decoding error, so it needs a test of its own.
    bool damaged = utf8.hasError() || bytes.contains('\0');
    bool continued = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        if (damaged) break;
        const QString line = raw.trimmed();
        // Both flags are worked out before any line is skipped, so a value that runs over several
        // lines is followed to its end. In "a=1\", "2\", "3" the third line is accepted because
        // the second, itself a continuation, ends in a backslash.
        const bool wasContinued = continued;
        continued = line.endsWith(QLatin1Char('\\'));
        if (wasContinued || line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) continue;
        // The equals sign may not come first: "=5" has no key and counts as damage, as does a line
        // with no equals sign at all.
        if (line.indexOf(QLatin1Char('=')) > 0) continue;
        damaged = true;
    }
    if (!damaged) return {};
    const QDir folder = info.dir();
    // "Name.ini" is kept as "Name.damaged.ini", and the next times as "Name.damaged.2.ini" and so
    // on. Links are tested separately because exists() follows them and says no for one whose
    // target is gone.
    QString kept = folder.filePath(info.completeBaseName() + QStringLiteral(".damaged.") + info.suffix());
    // An earlier damaged copy is the user's too: never replaced.
    for (int n = 2; (QFileInfo::exists(kept) || QFileInfo(kept).isSymLink()) && n < 1000; ++n)
        kept = folder.filePath(info.completeBaseName() + QStringLiteral(".damaged.%1.").arg(n) + info.suffix());
    std::string error;
    // The copy is written from the raw bytes and not from the decoded text, in which broken
    // sequences have already been replaced. If it fails, the user still hears of the damage,
    // together with the reason no copy was made.
    if (!CAtomicFile::Write(QFile::encodeName(kept).toStdString(), bytes.constData(), std::size_t(bytes.size()),
                            &error))
        return QStringLiteral(
                   "The settings file \"%1\" is damaged, and it cannot be kept aside as \"%2\": %3. "
                   "The settings that could be read are used.")
            .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept), QString::fromStdString(error));
    return QStringLiteral(
               "The settings file \"%1\" is damaged. It is kept as \"%2\", and the settings that could "
               "be read are used.")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept));
}

// Can be called again when the store has changed: clearing the flags makes each Get() in the loop
// go back to the store. The cached default folders are not touched, and the page setup watches the
// store's stamp by itself.
void CAppSettings::LoadSettings() {
    m_cached.fill(false);
    Get(ESetting::LowMemoryPercentage);
    loadFonts();
    for (size_t i = 0; i < size_t(ESetting::Count); ++i)
        if (kDefs[i].loaded) Get(ESetting(i));
    // The page that lists MIDI files to download.
    std::string url = m_maker.GetProfileString("", "MidiFilesURL", "\x01");
    // The odd default tells an absent key from one that is present but blank, though both end up
    // as an empty string here.
    m_midiFilesUrl = url == "\x01" ? QString() : toQ(url);
}

// Looks for each font in the new section first, then in the old one, and last in the built-in
// defaults. Whatever comes from the old section or the defaults is written to the new section, so
// that the next start finds it there.
void CAppSettings::loadFonts() {
    const int in10ths = readInt(ESetting::PointSizesAreIn10ths);
    for (int n = 0; n < kFontTypeCount; ++n) {
        const std::string name = "Type" + std::to_string(n);
        bool converted = false;
        std::string text = m_profile.GetProfileString(kNewFonts, name, "??");
        if (text == "??") {
            text = m_profile.GetProfileString(kOldFonts, name, "??");
            if (text != "??") {
                converted = true;
            } else {
                text = kFontDefaults[n];
                m_profile.WriteProfileString(kNewFonts, name.c_str(), text.c_str());
            }
        }
        KE::CFontDescription font;
        const size_t comma = text.find(',');
        int size = 0, bold = 0, italic = 0;
        // All three numbers must be there or the whole text is given up. As %i reads them, a
        // leading 0 means octal and 0x means hexadecimal.
        if (comma != std::string::npos &&
            std::sscanf(text.c_str() + comma + 1, "%i,%i,%i", &size, &bold, &italic) == 3) {
            std::string face = text.substr(0, comma);
            if (face == "default") face.clear();
            // Old entries hold whole points unless the flag says otherwise: "Arial,12,1,0" becomes
            // a size of 120. Entries from the new section are in tenths already and must not be
            // multiplied again.
            if (converted && in10ths == 0) size *= 10;
            font.SetFaceName(face);
            font.SetSize(size);
            font.SetWeight(bold ? 700 : 400);
            font.m_italic = italic;
            // Only a converted font is written. One read from the new section is in the store
            // already, and a default was written above.
            SetDefaultFont(n, font, converted);
        } else {
            // This fallback lives in memory only, and the text that could not be read stays in the
            // store.
            font.SetFaceName("Times New Roman");
            font.SetSize(90);
            font.SetWeight(400);
            font.m_italic = 0;
            m_fonts[size_t(n)] = font;
        }
    }
}

// Takes the pitch colours from the maker's store. What is absent there leaves the present setting
// alone.
void CAppSettings::LoadPitchColors() {
    const char* section = "PitchColors";
    std::string flag = m_maker.GetProfileString(section, "UsePitchColorsYN", "");
    // Only a capital Y switches the option on; any other first letter switches it off.
    if (!flag.empty()) m_usePitchColors = flag[0] == 'Y';
    flag = m_maker.GetProfileString(section, "UseNoteHeadOutLineYN", "");
    if (!flag.empty()) KE::CPitchColors::SetOutline(flag[0] == 'Y');
    // Answers true only when twelve hexadecimal colours were read; further items are ignored. A
    // failure may leave the table half filled, so the colours are handed on only after a true.
    auto readTable = [&](const char* key, KE::CPitchColors::Table& table) {
        const QString text = toQ(m_maker.GetProfileString(section, key, ""));
        const QStringList items = text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
        if (items.size() < 12) return false;
        for (int i = 0; i < 12; ++i) {
            bool ok = false;
            // For example FF8000 has red 255, green 128 and blue 0, and turns into the colour
            // value 0x0080FF.
            const uint rgb = items[i].toUInt(&ok, 16);
            if (!ok) return false;
            // Stored red first; the colour value keeps red in the low byte.
            table[size_t(i)] = RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb));
        }
        return true;
    };
    KE::CPitchColors::Table table{};
    if (readTable("ScreenRGB", table)) KE::CPitchColors::SetScreenColors(table);
    if (readTable("PrinterRGB", table)) KE::CPitchColors::SetPrinterColors(table);
}

// ---- folders ----

QString CAppSettings::GetDefaultDirectory(int type) {
    // An unknown type is treated as a song here, while the functions that write or cache a folder
    // ignore it.
    if (type < 0 || type >= kFileTypeCount) type = kFileSong;
    // An empty entry means not yet read. A folder stored as empty is therefore looked up again on
    // each call.
    if (m_defaultDirs[size_t(type)].isEmpty()) m_defaultDirs[size_t(type)] = ReadDefaultDirectory(type);
    return m_defaultDirs[size_t(type)];
}

// Goes past the cache to the store. With nothing stored, only templates have a folder of their
// own; MusicXML files and styles start in the Songs folder.
QString CAppSettings::ReadDefaultDirectory(int type) {
    if (type < 0 || type >= kFileTypeCount) type = kFileSong;
    const std::string folder = m_profile.GetProfileString("DefaultDirectory", kDirectoryNames[type], "?");
    if (folder == "?") return m_folders.GetPath(type == kFileTemplate ? kPathTemplates : kPathSongs);
    return toQ(folder);
}

// Changes the store only. A folder already cached stays in use until SetDefaultDirectoryCache()
// replaces it.
void CAppSettings::WriteDefaultDirectory(int type, const QString& folder) {
    if (type < 0 || type >= kFileTypeCount) return;
    m_profile.WriteProfileString("DefaultDirectory", kDirectoryNames[type], toStd(folder).c_str());
}

void CAppSettings::SetDefaultDirectoryCache(int type, const QString& folder) {
    if (type < 0 || type >= kFileTypeCount) return;
    m_defaultDirs[size_t(type)] = folder;
}

// The hook runs before the read, so that whatever it changes in the store is seen below. A hook
// that calls this function has to pass false or guard itself, or the two would call each other
// without end.
QString CAppSettings::GetSongsFolder(bool migrateFirst) {
    if (migrateFirst && m_migrate) m_migrate();
    const std::string folder = m_profile.GetProfileString(kSongs, "Directory", "?");
    if (folder == "?") return m_folders.GetPath(kPathSongs);
    return toQ(folder);
}

void CAppSettings::SetSongsFolder(const QString& folder) {
    m_profile.WriteProfileString(kSongs, "Directory", toStd(folder).c_str());
}

QString CAppSettings::GetTemplatesFolder() {
    if (m_migrate) m_migrate();
    const std::string folder = m_profile.GetProfileString(kSongs, "Templates", "");
    // An empty entry counts as not set, unlike the Songs folder, where an empty stored text is
    // returned as it is.
    if (folder.empty()) return m_folders.GetPath(kPathTemplates);
    return toQ(folder);
}

void CAppSettings::SetTemplatesFolder(const QString& folder) {
    m_profile.WriteProfileString(kSongs, "Templates", toStd(folder).c_str());
}

// The older place directly under the data folder is used only if asked for, and only while the
// file exists there and not in the present one. If neither exists, the present path is returned.
QString CAppSettings::GetMidiConfigPath(bool lookForOlder) {
    const QString path = m_folders.GetPath(kPathMidiConfig);
    if (lookForOlder && !QFileInfo::exists(path)) {
        const QString older = m_folders.GetDataFolder() + QStringLiteral("/MidiDev.cfg");
        if (QFileInfo::exists(older)) return older;
    }
    return path;
}

// True means that the folder was there or has just been made. On false the user has either
// declined or been told that it could not be created.
bool CAppSettings::CheckSongsFolder() {
    const QString folder = GetSongsFolder();
    if (QFileInfo(folder).isDir()) return true;
    const QString ask = QStringLiteral(
                            "The following directory is missing:\n\n   %1\n\nIt is needed to hold playlist and "
                            "temporary recording files.\nDo you wish to create this directory?")
                            .arg(QDir::toNativeSeparators(folder));
    if (CPromptService::Current().Ask(ask, EPromptButtons::YesNo, EPromptIcon::Question) != EPromptAnswer::Yes)
        return false;
    // Zero means success here.
    if (CreateFolderForCurrentUser(folder) == 0) return true;
    CPromptService::Current().Ask(QStringLiteral("This directory could not be added.Please make sure are logged in as "
                                                 "a computer user that is allowed to create it."),
                                  EPromptButtons::Ok, EPromptIcon::Warning);
    return false;
}

// ---- fonts ----

std::string CAppSettings::DefaultFontText(int type) {
    return type >= 0 && type < kFontTypeCount ? kFontDefaults[type] : "";
}

QString CAppSettings::FontTypeName(int type) {
    switch (type) {
    case 0:
        return QStringLiteral("Default Font");
    case 1:
        return QStringLiteral("Music Symbols");
    case 2:
        return QStringLiteral("Lyrics");
    case 6:
        return QStringLiteral("Rehearsal Marks");
    case 7:
        return QStringLiteral("Measure Numbers");
    case 10:
        return QStringLiteral("Ending Numbers");
    case 11:
        return QStringLiteral("Instrument Names");
    case 12:
        return QStringLiteral("Page Text");
    case 13:
        return QStringLiteral("Free Text");
    case 14:
        return QStringLiteral("Chord Names");
    case 16:
        return QStringLiteral("8va and 8va bassa");
    case 17:
        return QStringLiteral("Instrument Sound Change");
    default:
        return QStringLiteral("Type of Text");
    }
}

// Keeps the font in memory and, if asked, in the store in the form loadFonts() reads. An inherited
// face is written as "default" and an inherited size as 0, because loadFonts() turns "default"
// back into an empty face.
void CAppSettings::SetDefaultFont(int type, const KE::CFontDescription& font, bool write) {
    if (type < 0 || type >= kFontTypeCount) return;
    m_fonts[size_t(type)] = font;
    if (!write) return;
    const std::string face = font.m_inheritFace || font.m_face.empty() ? std::string("default") : font.m_face;
    const long size = font.m_inheritSize ? 0 : long(font.m_size);
    char text[300];
    // Weight is reduced to bold or not: 700 and above is stored as 1 and comes back as 700, while
    // 600 is stored as 0 and comes back as 400.
    std::snprintf(text, sizeof text, "%s,%li,%i,%li", face.c_str(), size, font.m_weight >= 700 ? 1 : 0,
                  long(font.m_italic));
    m_profile.WriteProfileString(kNewFonts, ("Type" + std::to_string(type)).c_str(), text);
}

// ---- INI values ----

QString CAppSettings::GetInitialWebPage() {
    // This value lives in the INI file and not in the profile store, so it passes neither the
    // cache nor LoadSettings().
    return toQ(GetPrivateProfileString("Browse", "InitialWebPage", toStd(m_webPageDefault),
                                       toStd(m_folders.GetPath(kPathIniFile)), 512));
}

void CAppSettings::SetInitialWebPage(const QString& page) {
    WritePrivateProfileString("Browse", "InitialWebPage", toStd(page).c_str(), toStd(m_folders.GetPath(kPathIniFile)));
}

bool CAppSettings::GetDisplayFirstTip() {
    return GetPrivateProfileInt(kSetup, "DisplayFirstTip", 1, toStd(m_folders.GetPath(kPathIniFile))) != 0;
}

void CAppSettings::SetDisplayFirstTip(bool on) {
    WritePrivateProfileString(kSetup, "DisplayFirstTip", on ? "1" : "0", toStd(m_folders.GetPath(kPathIniFile)));
}

bool CAppSettings::EnableErrorReporting(bool on) {
    m_errorReporting = on;
    return true;
}

// ---- grouped values ----

int CAppSettings::GetMeasurementUnits() {
    bool stored = false;
    return measurementUnits(stored);
}

// Returns 1 for thousandths of an inch and 0 for hundredths of a millimetre. With no entry, the
// locale decides once and its choice is written down, so a later change of locale has no effect.
// The flag tells whether the entry was there before this call, so it is false on the call that
// writes it.
int CAppSettings::measurementUnits(bool& stored) {
    const char* key = "100th1000thInchesElseMillimeters";
    const int value = m_profile.GetProfileInt(kPageSetup, key, kUnitAbsent);
    stored = value != kUnitAbsent;
    if (stored) return value;
    const int unit = QLocale().measurementSystem() == QLocale::MetricSystem ? 0 : 1;
    m_profile.WriteProfileInt(kPageSetup, key, unit);
    return unit;
}

// Every new part asks for these: a file of a thousand tracks would open the
// store ten thousand times. Read again once the store may have changed.
SPageSetupDefaults CAppSettings::GetPageSetupOptions() {
    // The stamp is taken before the values are read. If the store changes during the read, the
    // kept stamp is already out of date and the next call reads again; taken afterwards, it would
    // make old values look current.
    const CSettingsStore::SStamp stamp = m_profile.Stamp();
    {
        // The lock covers only the cached copy, not the slow read of the store. Two threads may
        // thus both read, and each then keeps its values and their stamp together under the lock.
        std::lock_guard guard(m_pageSetupLock);
        if (m_pageSetupRead && m_pageSetupStamp == stamp) return m_pageSetup;
    }
    SPageSetupDefaults o;
    // A unit taken from the locale, where the store could not keep it, is
    // asked for again.
    if (!readPageSetupOptions(o)) return o;
    std::lock_guard guard(m_pageSetupLock);
    m_pageSetup = o;
    m_pageSetupStamp = stamp;
    m_pageSetupRead = true;
    return o;
}

// Fills in all the values and answers whether the unit was already in the store, which decides if
// the caller may cache them.
bool CAppSettings::readPageSetupOptions(SPageSetupDefaults& o) {
    bool stored = false;
    o.unit = measurementUnits(stored);
    // The unit has to be known first, since the margin defaults depend on it.
    const bool inches = o.unit == 1;
    auto get = [&](const char* key, int def) { return m_profile.GetProfileInt(kPageSetup, key, def); };
    o.portrait = get("PortraitOrientation", 1);
    o.paperSize = get("DevModePaperSize", 1);
    // Millimetre margins are stored in hundredths: the defaults are the inch ones converted.
    o.firstPageTopMargin = get("FirstPageTopMargin", inches ? 1500 : 3810);
    // Half an inch either way: 500 thousandths of an inch are 12.7 mm, which is 1270 hundredths.
    o.topMargin = get("TopMargin", inches ? 500 : 1270);
    o.bottomMargin = get("BottomMargin", inches ? 500 : 1270);
    o.leftMargin = get("LeftMargin", inches ? 500 : 1270);
    o.rightMargin = get("RightMargin", inches ? 500 : 1270);
    o.gutter = get("Gutter", 0);
    o.oddPagesOnLeft = get("OddNumberPagesOnLeft", 1);
    return stored;
}

// Copies the defaults into a part's page options. The margins and the gutter are narrowed to 16
// bits, so they must not exceed 32767, which is about 32.8 inches or 328 mm.
void CAppSettings::ApplyPageSetupDefaults(KE::CPageOptions& options) {
    const SPageSetupDefaults d = GetPageSetupOptions();
    options.PortraitOrientation = d.portrait;
    options.DevModePaperSize = d.paperSize;
    options.MarginUnits = d.unit;
    options.FirstPageTopMargin = std::int16_t(d.firstPageTopMargin);
    options.TopMargin = std::int16_t(d.topMargin);
    options.BottomMargin = std::int16_t(d.bottomMargin);
    options.LeftMargin = std::int16_t(d.leftMargin);
    options.RightMargin = std::int16_t(d.rightMargin);
    options.Gutter = std::int16_t(d.gutter);
    options.OddNumberPagesOnLeft = d.oddPagesOnLeft;
}

// The cached copy is not updated here. GetPageSetupOptions() notices the change by the store's
// stamp.
void CAppSettings::SetPageSetupOptions(const SPageSetupDefaults& o) {
    auto put = [&](const char* key, int value) { m_profile.WriteProfileInt(kPageSetup, key, value); };
    put("PortraitOrientation", o.portrait);
    put("DevModePaperSize", o.paperSize);
    put("100th1000thInchesElseMillimeters", o.unit);
    put("FirstPageTopMargin", o.firstPageTopMargin);
    put("TopMargin", o.topMargin);
    put("BottomMargin", o.bottomMargin);
    put("LeftMargin", o.leftMargin);
    put("RightMargin", o.rightMargin);
    put("Gutter", o.gutter);
    put("OddNumberPagesOnLeft", o.oddPagesOnLeft);
}

// The two colours fall back on their own, so one may come from the store and the other from the
// built-in theme.
void CAppSettings::GetThemeColors(COLORREF& background, COLORREF& selection) {
    const int bg = m_profile.GetProfileInt(kSetup, "ThemeColorBackground", kColorAbsent);
    const int sel = m_profile.GetProfileInt(kSetup, "ThemeColorSelection", kColorAbsent);
    background = bg == kColorAbsent ? kThemeBackground : COLORREF(bg);
    selection = sel == kColorAbsent ? kThemeSelection : COLORREF(sel);
}

void CAppSettings::SetThemeColors(COLORREF background, COLORREF selection, bool tellFrame) {
    // The hook is handed the colours directly because the store still holds the old ones while it
    // runs.
    if (m_theme) m_theme(background, selection, tellFrame);
    m_profile.WriteProfileInt(kSetup, "ThemeColorBackground", int(background));
    m_profile.WriteProfileInt(kSetup, "ThemeColorSelection", int(selection));
}

// Reads the same key as the function for new songs below, but answers 480 when nothing is stored,
// where that one answers 0. Once a value is set, both return it.
int CAppSettings::GetPageTurnAnticipation() {
    return m_profile.GetProfileInt(kPractice, "DefaultPageTurnAnticipation", 480);
}

int CAppSettings::GetNewSongPageTurnAnticipation() {
    return m_profile.GetProfileInt(kPractice, "DefaultPageTurnAnticipation", 0);
}

void CAppSettings::SetPageTurnAnticipation(int ticks) {
    m_profile.WriteProfileInt(kPractice, "DefaultPageTurnAnticipation", ticks);
}

SPickupOptions CAppSettings::GetPickupOptions() {
    SPickupOptions o;
    o.additionalBeats = Get(ESetting::AdditionalPickupBeats);
    o.countPartialStartMeasure = Get(ESetting::CountPartialStartMeasure);
    o.fullMeasures = Get(ESetting::FullMeasures);
    o.countHangoverBeats = Get(ESetting::CountHangoverBeats);
    o.additionalHangoverMeasures = Get(ESetting::AdditionalHangoverMeasures);
    o.evenWithoutMetronome = Get(ESetting::PickupEvenIfNoMetronome);
    o.recordingOnly = Get(ESetting::PickupRecordingOnly);
    o.practiceMeasureCount = Get(ESetting::PickupMeasureCountForPractice);
    return o;
}

// Each value goes through Set() and is written on its own, so a reader of the store could meet a
// mixture halfway.
void CAppSettings::SetPickupOptions(const SPickupOptions& o) {
    Set(ESetting::AdditionalPickupBeats, o.additionalBeats);
    Set(ESetting::CountPartialStartMeasure, o.countPartialStartMeasure);
    Set(ESetting::FullMeasures, o.fullMeasures);
    Set(ESetting::CountHangoverBeats, o.countHangoverBeats);
    Set(ESetting::AdditionalHangoverMeasures, o.additionalHangoverMeasures);
    Set(ESetting::PickupEvenIfNoMetronome, o.evenWithoutMetronome);
    Set(ESetting::PickupRecordingOnly, o.recordingOnly);
    Set(ESetting::PickupMeasureCountForPractice, o.practiceMeasureCount);
}

int CAppSettings::GetHideLyricsGreaterThanLength() {
    // Dropping the cached value makes Get() read the store again, so a change made there elsewhere
    // takes effect.
    m_cached[size_t(ESetting::HideLyricsGreaterThanLength)] = false;
    return Get(ESetting::HideLyricsGreaterThanLength);
}

// The rhythm style is applied first, so that the single settings after it have the last word on
// the fields they fill.
void CAppSettings::GetTranscriptionOptions(KE::CTranscriptionOptions& options) {
    options.ApplyRhythmStyle(GetRhythmStyle());
    options.splitVoices = Get(ESetting::TranscribeSplitVoices);
    options.removeOverlaps = Get(ESetting::RemoveOverlappingNotes);
    options.smallestKeptRest = Get(ESetting::MinRestNotRemoved);
    options.graceNotes = Get(ESetting::TranscribeGraceNotes);
    options.trills = Get(ESetting::TranscribeTrills);
    options.tremolos = Get(ESetting::TranscribeTremelos);
    options.longestShownLyric = GetHideLyricsGreaterThanLength();
}

// Stores three of the options only. Grace notes, trills, tremolos and the lyric length are left as
// they are in the store.
void CAppSettings::SetTranscriptionFlags(const KE::CTranscriptionOptions& options) {
    Set(ESetting::RemoveOverlappingNotes, options.removeOverlaps);
    Set(ESetting::TranscribeSplitVoices, options.splitVoices);
    Set(ESetting::MinRestNotRemoved, options.smallestKeptRest);
}

// Without a stored style the answer is "?", which GetTranscriptionOptions() passes on as it is.
std::string CAppSettings::GetRhythmStyle() { return m_profile.GetProfileString("Transcription", "RhythmStyle", "?"); }

void CAppSettings::SetRhythmStyle(const std::string& style) {
    m_profile.WriteProfileString("Transcription", "RhythmStyle", style.c_str());
}

void CAppSettings::GetChordNameDisplay(KE::CChordNameDisplayOptions& o) {
    o.m_nMinor = Get(ESetting::DisplayMinor);
    o.m_nDiminishedSeventh = Get(ESetting::DisplayDim7);
    o.m_nHalfDiminished = Get(ESetting::DisplayHalfDim);
    o.m_nAugmented = Get(ESetting::DisplayAug);
    o.m_nMajorSeventh = Get(ESetting::DisplayMaj7);
}

void CAppSettings::SetChordNameDisplay(const KE::CChordNameDisplayOptions& o) {
    Set(ESetting::DisplayMinor, o.m_nMinor);
    Set(ESetting::DisplayDim7, o.m_nDiminishedSeventh);
    Set(ESetting::DisplayHalfDim, o.m_nHalfDiminished);
    Set(ESetting::DisplayAug, o.m_nAugmented);
    Set(ESetting::DisplayMaj7, o.m_nMajorSeventh);
}

// Returns five pairs of volume and pan, volume first. The blanks in the default text do no harm,
// since %i skips them before a number.
std::array<int, 10> CAppSettings::GetAccompanimentVolumeAndPan() {
    const std::string text = m_profile.GetProfileString("ChordBuilderOptions", "BiabInstVolAndPan",
                                                        "90, 44,    80, 64,    90, 84,    90, 94,    90, 34");
    std::array<int, 10> v{};
    if (std::sscanf(text.c_str(), "%i,%i,%i,%i,%i,%i,%i,%i,%i,%i", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                    &v[7], &v[8], &v[9]) != 10) {
        // One missing number gives up the whole text, as values read part way would mix with
        // zeros. Every pair then gets volume 96 and pan 64.
        for (size_t i = 0; i < v.size(); i += 2) {
            v[i] = 96;
            v[i + 1] = 64;
        }
    }
    return v;
}

void CAppSettings::SetAccompanimentVolumeAndPan(const std::array<int, 10>& v) {
    char text[160];
    std::snprintf(text, sizeof text, "%i,%i,%i,%i,%i,%i,%i,%i,%i,%i", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                  v[8], v[9]);
    m_profile.WriteProfileString("ChordBuilderOptions", "BiabInstVolAndPan", text);
}

// An absent key leaves the offset that the table already has, so the caller passes in a table
// holding the defaults it wants.
void CAppSettings::GetDurationAdjustments(KE::CNoteDurationAdjustmentTable& table) {
    for (int c = 0; c < KE::CNoteDurationAdjustmentTable::kClassCount; ++c) {
        const std::string key = "t" + std::to_string(kDurationAdjustmentTicks[c]);
        const int value = m_profile.GetProfileInt("DurationAdjustment", key, table.GetClassOffset(c));
        // Offsets are read by class number but set by length in ticks, so the same list must serve
        // the key and this call.
        table.SetOffset(kDurationAdjustmentTicks[c], value);
    }
}

void CAppSettings::SetDurationAdjustments(const KE::CNoteDurationAdjustmentTable& table) {
    for (int c = 0; c < KE::CNoteDurationAdjustmentTable::kClassCount; ++c)
        m_profile.WriteProfileInt("DurationAdjustment", "t" + std::to_string(kDurationAdjustmentTicks[c]),
                                  table.GetClassOffset(c));
}

std::string CAppSettings::GetDefaultSongTemplate() {
    return m_profile.GetProfileString(kSongs, "DefaultSongTemplate", "Piano");
}

void CAppSettings::SetDefaultSongTemplate(const std::string& name) {
    m_profile.WriteProfileString(kSongs, "DefaultSongTemplate", name.c_str());
}

// Clearing the cached flag first makes Get() fetch the value from the store and not from memory.
int CAppSettings::getLocking(ESetting id, bool reread) {
    if (reread) m_cached[size_t(id)] = false;
    return Get(id);
}

// Stores the device and bank by name, which is how LoadPlayAlongSound() finds them again. The
// choice held in memory is not changed.
void CAppSettings::SavePlayAlongSound(const std::string& device, const std::string& bank, int channel, int program,
                                      int drumSound) {
    const char* s = "PlayAlongSound";
    m_profile.WriteProfileString(s, "MidiDevice", device.c_str());
    m_profile.WriteProfileString(s, "BankName", bank.c_str());
    m_profile.WriteProfileInt(s, "Channel", channel);
    m_profile.WriteProfileInt(s, "MidiProgram", program);
    m_profile.WriteProfileInt(s, "DrumSound", drumSound);
}

// Turns the stored names back into a device and bank of this configuration. The device is kept as
// a plain pointer obtained from the configuration, so the sound has to be loaded again if that
// device goes away.
void CAppSettings::LoadPlayAlongSound(KE::CMidiDeviceConfig* config) {
    if (!config) return;
    const char* s = "PlayAlongSound";
    const std::string deviceName = m_profile.GetProfileString(s, "MidiDevice", "?");
    const std::string bankName = m_profile.GetProfileString(s, "BankName", "?");
    // Cleared first, so that each early return below leaves no choice behind from an earlier
    // configuration.
    m_playAlong = SPlayAlongSound{};
    // If either name is missing, nothing usable was saved, and the default output device with its
    // first bank is taken. Channel, program and drum sound keep their initial values, and the
    // configuration is not told.
    if (deviceName.starts_with('?') || bankName.starts_with('?')) {
        KE::CMidiDevice* device = config->GetDefaultOutputDevice();
        if (!device) return;
        m_playAlong.device = device;
        m_playAlong.bank = device->GetFirstBankValue();
        if (KE::CMidiBank* bank = device->FindBank(m_playAlong.bank)) m_playAlong.bankName = bank->GetName();
        return;
    }
    KE::CMidiDevice* device = config->FindDevice(deviceName);
    // A device that was saved but is not there now gives no sound at all, and the default device
    // is not put in its place. The same holds for a bank that is not found below.
    if (!device || !device->GetBanks()) return;
    KE::CMidiBank* bank = nullptr;
    for (KE::CMidiBank* b : *device->GetBanks())
        if (b->GetName() == bankName) {
            // If two banks share a name, the first one in the device's list is taken.
            bank = b;
            break;
        }
    if (!bank) return;
    m_playAlong.device = device;
    m_playAlong.bank = bank->GetValue();
    m_playAlong.bankName = bankName;
    m_playAlong.channel = m_profile.GetProfileInt(s, "Channel", 0);
    m_playAlong.program = m_profile.GetProfileInt(s, "MidiProgram", 0);
    m_playAlong.drumSound = m_profile.GetProfileInt(s, "DrumSound", 0);
    // Reached only when both device and bank were found. The drum sound is passed on merely as a
    // yes or no, while its number stays in m_playAlong.
    config->SetPlayAlong(device, m_playAlong.channel, m_playAlong.bank, m_playAlong.program,
                         m_playAlong.drumSound != 0);
}

}  // namespace CX
