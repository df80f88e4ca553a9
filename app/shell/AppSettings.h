#pragma once
// CAppSettings: the user's settings between runs. Every value has one reader
// with its default and one setter that writes at once; nothing waits for the
// end of the run. The application profile is the platform's settings store
// of the maker "Ondrel" and the program; the pitch colours and the MIDI-file
// page address sit in the maker's own store; the music-font, web page and
// tip options in the INI file of the data folder.
#include <QString>
#include <array>
#include <climits>
#include <functional>
#include <mutex>
#include <string>

#include "platform/core/Colorref.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/foundation/FontDescription.h"

namespace KE {
class CMidiDevice;
class CMidiDeviceConfig;
class CTranscriptionOptions;
class CChordNameDisplayOptions;
class CNoteDurationAdjustmentTable;
class CPageOptions;
}  // namespace KE

namespace CX {

class CAppFolders;

// File types: the index of the per-type default folders and of the file
// dialog's types.
enum EFileType { kFileSong = 0, kFileTemplate = 1, kFileMusicXml = 2, kFileStyle = 3, kFileTypeCount = 4 };

// The plain numeric values of the application profile.
enum class ESetting {
    // "SetupOptions"
    LowMemoryPercentage,
    PointSizesAreIn10ths,
    ZoomPercentage,
    MinPixelsPerRulerMark,
    DoesEveryNthMeasureNumbering,
    EveryNthMeasureNumbering,
    CollapseMultipleMeasureRests,
    HideEmptyStaves,
    AutoShowEmptyStavesForNewMeasures,
    HideEmptyStavesOpt2,
    HideInstrumentNames,
    DisplayShortInstName,
    ShowInstNameWindowFirstSystem,
    ShowInstNameWindowSecondSystem,
    ShowInstNamePrintFirstSystem,
    ShowInstNamePrintSecondSystem,
    PlaybackNoteColor,
    PlaybackCursorColor,
    PlaybackLyricsColor,
    MinRestNotRemoved,
    RemoveOverlappingNotes,
    TranscribeSplitVoices,
    TranscribeGraceNotes,
    TranscribeTrills,
    TranscribeTremelos,
    DragNotePitches,
    TempoGraphMin,
    TempoGraphMax,
    HideLyricsGreaterThanLength,
    StretchPercentage,
    MinVertSpacingBetweenStaves,
    MaxVertSpacingBetweenStaves,
    HearMetronomeDuringPlayback,
    HearMetronomeDuringRecording,
    AdditionalPickupBeats,
    CountPartialStartMeasure,
    FullMeasures,
    CountHangoverBeats,
    AdditionalHangoverMeasures,
    PickupEvenIfNoMetronome,
    PickupRecordingOnly,
    PickupMeasureCountForPractice,
    HighlightActiveNotes,
    ShowVerticalCursor,
    HighlightLyrics,
    TickLyricsAnticipation,
    HighlightChordNames,
    PlaySelectedNotes,
    AutoRecommendSplitHands,
    AutoRecommendGuitarTransposition,
    AutoRecommendLHRHReversal,
    AutoRecommendSoloStaff,
    AutoRecommendKeyboardAtTop,
    ShowMdiTabs,
    ShowKaraokeLineBreaks,
    IndexExampleFeature,
    FeatureExampleColorIndex,
    DefaultWindowView,
    // "Songs"
    EnableAutoSave,
    AutoSaveFrequencyInMinutes,
    AutoSaveBackupFileCount,
    // "Practice"
    RepeatCount,
    InitialPause,
    PauseBetweenLoops,
    StartTempoPercent,
    StartEndPercent,
    EnablePitchToCommand,
    PitchToCommandTriggerKey,
    // "ChordNames"
    DisplayMinor,
    DisplayDim7,
    DisplayHalfDim,
    DisplayAug,
    DisplayMaj7,
    // "PageSetupOptions"
    UseMidiFileDefaultPageSetup,
    // "Browse"
    UseInternalBrowser,
    // "PlayList"
    AutoPlayNextSong,
    LoopSongs,
    // "ChordBuilderOptions"
    PlayInChordBuilderDialog,
    ShowTrebleClef,
    ShowBassClef,
    // "LockingOptions"
    LockMidiFileNotes,
    LockRecordedNotes,
    DisplayPianoRollOnlyForLockedNotes,
    // "UpdateWarning"
    WarnRemovedHideOptionInStaffSetup,
    // "ControlBarDockPosition"
    MainToolBarDock,
    MainPaletteDock,
    Count
};

struct SSettingDef {
    const char* section;
    const char* key;
    int def;
    bool loaded;  // read once at start and then served from the cache
    // What the setting's dialog allows; a stored value outside is read as
    // the nearest end. Switches keep the whole range: any value but 0 is on.
    int low = INT_MIN;
    int high = INT_MAX;
};

// Page set-up defaults for new songs; margins in hundredths of a millimetre
// or thousandths of an inch as the unit says.
struct SPageSetupDefaults {
    int portrait = 1;
    int paperSize = 1;
    int unit = 1;  // 1 inches, 0 millimetres
    int firstPageTopMargin = 0;
    int topMargin = 0;
    int bottomMargin = 0;
    int leftMargin = 0;
    int rightMargin = 0;
    int gutter = 0;
    int oddPagesOnLeft = 1;
};

// The sound that plays along with the user.
struct SPlayAlongSound {
    KE::CMidiDevice* device = nullptr;
    int bank = 0;
    std::string bankName;
    int channel = 0;
    int program = 0;
    int drumSound = 0;
};

struct SPickupOptions {
    int additionalBeats = 0;
    int countPartialStartMeasure = 1;
    int fullMeasures = 2;
    int countHangoverBeats = 1;
    int additionalHangoverMeasures = 1;
    int evenWithoutMetronome = 1;
    int recordingOnly = 1;
    int practiceMeasureCount = 1;
};

class CAppSettings {
public:
    static constexpr int kFontTypeCount = 20;
    static constexpr int kUnitAbsent = 52685;
    static constexpr int kColorAbsent = 0x1FFFFFF;
    static constexpr COLORREF kThemeBackground = 15322508;
    static constexpr COLORREF kThemeSelection = 16505792;

    // The user's own stores.
    explicit CAppSettings(CAppFolders& folders);
    // Given stores (tests, other set-ups): the application profile and the
    // maker's store.
    CAppSettings(CAppFolders& folders, CSettingsStore profile, CSettingsStore maker);

    CAppFolders& Folders() { return m_folders; }
    CSettingsStore& Profile() { return m_profile; }

    // Start-up, in this order, after the data folders exist.
    void LoadMusicFontOptions();
    void LoadSettings();
    // A settings file with lines that are not settings (damaged bytes) is
    // copied aside before the store rewrites it with what it could read: as
    // "<name>.damaged.conf" beside it (".damaged.2.conf"... when taken). The
    // message to show, empty when the file is sound, missing or not regular.
    static QString KeepDamagedStore(const QString& path);
    void LoadPitchColors();

    // ---- plain values ----
    static const SSettingDef& Def(ESetting id);
    int Get(ESetting id);
    void Set(ESetting id, int value);

    // ---- folders ----
    QString GetDefaultDirectory(int type);
    QString ReadDefaultDirectory(int type);
    void WriteDefaultDirectory(int type, const QString& folder);
    void SetDefaultDirectoryCache(int type, const QString& folder);
    // With `migrateFirst`, the migration of older folders runs before.
    QString GetSongsFolder(bool migrateFirst = false);
    void SetSongsFolder(const QString& folder);
    // Always runs the migration of older folders first.
    QString GetTemplatesFolder();
    // The once-only migration of older settings and folders (none until set).
    void SetFolderMigration(std::function<void()> migrate) { m_migrate = std::move(migrate); }
    void SetTemplatesFolder(const QString& folder);
    // The MIDI set-up file; with `lookForOlder`, a file in the data folder
    // itself is taken while the usual place has none.
    QString GetMidiConfigPath(bool lookForOlder);
    // True when the Songs folder exists or could be made after asking.
    bool CheckSongsFolder();

    // ---- fonts ----
    static std::string DefaultFontText(int type);
    // The name the fonts dialog shows; "Type of Text" for unnamed types.
    static QString FontTypeName(int type);
    const KE::CFontDescription& GetDefaultFont(int type) const { return m_fonts[size_t(type)]; }
    void SetDefaultFont(int type, const KE::CFontDescription& font, bool write);

    // ---- INI values ----
    bool GetUseEnumFontFamilies() const { return m_useEnumFontFamilies; }
    int GetMusicFontCharSet() const { return m_musicFontCharSet; }
    QString GetInitialWebPage();
    void SetInitialWebPage(const QString& page);
    bool GetDisplayFirstTip();
    void SetDisplayFirstTip(bool on);

    // ---- maker's store ----
    QString GetMidiFilesUrl() const { return m_midiFilesUrl; }
    bool GetUsePitchColors() const { return m_usePitchColors; }

    // ---- automated error reporting (Ctrl+F7) ----
    // The error report needs nothing beyond the program itself here, so
    // switching on always succeeds.
    bool EnableErrorReporting(bool on);
    bool IsErrorReportingOn() const { return m_errorReporting; }

    // ---- grouped values ----
    int GetMeasurementUnits();
    SPageSetupDefaults GetPageSetupOptions();
    // A new part's page set-up: the stored defaults written into its options.
    void ApplyPageSetupDefaults(KE::CPageOptions& options);
    void SetPageSetupOptions(const SPageSetupDefaults& options);
    void GetThemeColors(COLORREF& background, COLORREF& selection);
    // The frame's colour theme is told through the theme hook.
    void SetThemeColors(COLORREF background, COLORREF selection, bool tellFrame);
    void SetThemeHandler(std::function<void(COLORREF, COLORREF, bool)> handler) { m_theme = std::move(handler); }
    int GetPageTurnAnticipation();
    int GetNewSongPageTurnAnticipation();
    void SetPageTurnAnticipation(int ticks);
    SPickupOptions GetPickupOptions();
    void SetPickupOptions(const SPickupOptions& options);
    void GetTranscriptionOptions(KE::CTranscriptionOptions& options);
    void SetTranscriptionFlags(const KE::CTranscriptionOptions& options);
    std::string GetRhythmStyle();
    void SetRhythmStyle(const std::string& style);
    void GetChordNameDisplay(KE::CChordNameDisplayOptions& options);
    void SetChordNameDisplay(const KE::CChordNameDisplayOptions& options);
    std::array<int, 10> GetAccompanimentVolumeAndPan();
    void SetAccompanimentVolumeAndPan(const std::array<int, 10>& values);
    void GetDurationAdjustments(KE::CNoteDurationAdjustmentTable& table);
    void SetDurationAdjustments(const KE::CNoteDurationAdjustmentTable& table);
    std::string GetDefaultSongTemplate();
    void SetDefaultSongTemplate(const std::string& name);
    // Re-reads the store when asked.
    int GetLockMidiFileNotes(bool reread = false) { return getLocking(ESetting::LockMidiFileNotes, reread); }
    int GetLockRecordedNotes(bool reread = false) { return getLocking(ESetting::LockRecordedNotes, reread); }
    int GetDisplayPianoRollOnlyForLockedNotes(bool reread = false) {
        return getLocking(ESetting::DisplayPianoRollOnlyForLockedNotes, reread);
    }
    // Read from the store at every request.
    int GetHideLyricsGreaterThanLength();
    // The auto-save setters tell the active view through this hook.
    void SetAutoSaveHandler(std::function<void()> handler) { m_autoSave = std::move(handler); }
    void SavePlayAlongSound(const std::string& device, const std::string& bank, int channel, int program,
                            int drumSound);
    // Chooses the stored sound in the configuration (or, with nothing stored,
    // the default device's first bank without touching the configuration).
    void LoadPlayAlongSound(KE::CMidiDeviceConfig* config);
    const SPlayAlongSound& GetPlayAlongSound() const { return m_playAlong; }
    bool IsFeatureAvailable() const { return true; }

private:
    void loadFonts();
    int readInt(ESetting id);
    // The value within the setting's range; one warning per setting and run.
    int clampToRange(ESetting id, int value);
    int getLocking(ESetting id, bool reread);
    // `stored`: false when the unit came from the locale.
    int measurementUnits(bool& stored);
    // False when what was read may not be kept (the unit came from the locale).
    bool readPageSetupOptions(SPageSetupDefaults& options);

    CAppFolders& m_folders;
    CSettingsStore m_profile;
    CSettingsStore m_maker;
    std::array<QString, kFileTypeCount> m_defaultDirs;
    std::array<KE::CFontDescription, kFontTypeCount> m_fonts;
    QString m_webPageDefault;
    QString m_midiFilesUrl;
    std::array<int, size_t(ESetting::Count)> m_cache{};
    std::array<bool, size_t(ESetting::Count)> m_cached{};
    std::array<bool, size_t(ESetting::Count)> m_warnedRange{};
    bool m_useEnumFontFamilies = true;
    int m_musicFontCharSet = 1;
    bool m_usePitchColors = false;
    bool m_errorReporting = false;
    SPlayAlongSound m_playAlong;
    std::function<void(COLORREF, COLORREF, bool)> m_theme;
    std::function<void()> m_autoSave;
    std::function<void()> m_migrate;
    // The page set-up as read at the stamp; parts may be made on any thread.
    std::mutex m_pageSetupLock;
    SPageSetupDefaults m_pageSetup;
    CSettingsStore::SStamp m_pageSetupStamp;
    bool m_pageSetupRead = false;
};

}  // namespace CX
