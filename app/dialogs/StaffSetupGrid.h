#pragma once
// The grid of the staff setup window: one row per staff of the part, with
// names, membership, shown and muted flags, volume, pan, channel, device,
// bank and instrument. Edits go to the song at once, inside the window's
// open edit. The rules (widths, channels, levels) live in CTrackGridRules.
#include <QString>
#include <QTableWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class CSettingsStore;

namespace KE {
class CMidiBank;
class CMidiDevice;
class CMidiDeviceConfig;
class CSong;
class CStaffArrangement;
class CStaffDescription;
class CTrack;
class CUndoManager;
}  // namespace KE

namespace CX {

struct CTrackGridRules {
    static constexpr int kColumns = 13;  // 0..12; column 12 is hidden
    using Widths = std::array<int, kColumns>;
    static const Widths kNarrow;  // for a 659-pixel grid
    static const Widths kWide;    // for a 1602-pixel grid
    static constexpr int kNarrowWidth = 659;
    static constexpr int kWideWidth = 1602;
    static constexpr const char* kSection = "Window State";
    static constexpr const char* kWidthsKey = "TrackSetupColsV2";
    static constexpr const char* kOldWidthsKey = "TrackSetupCols";
    static constexpr const char* kInvalidPrefix = "(invalid) ";
    static constexpr const char* kVar = "Var";

    // Widths between the two tables, proportional to the grid's width.
    static Widths ComputeColumnWidths(int width);
    // "TrackSetupColsV2" text: columns 0..7, 9, 8, 10, 11.
    static QString FormatWidths(const Widths& widths);
    // The stored widths (the old value without "In Part" when the new one is
    // empty); false when neither holds a full list.
    static bool ParseWidths(const QString& v2, const QString& old, Widths& widths);

    // What a typed Vol or Pan text sets: false for "var" and for texts that
    // change nothing; numbers above 127 count as 127.
    static bool ParseLevel(const QString& text, int& value);
    // A level as the cell shows it: the number when constant, else "Var".
    static QString LevelText(int value, bool constant);

    // The channels "Reassign Channels" gives the staves in row order; with
    // leaveDrums a staff on channel index 9 keeps it and 9 is never handed out.
    static std::vector<int> ReassignChannels(const std::vector<int>& channels, bool leaveDrums);

    struct SChannelUse {
        std::string device;
        int channel = 0;  // 16: automatic
        bool drum = false;
        bool plays = true;
    };
    // Rows whose device and channel two or more non-drum staves share.
    static std::vector<bool> SharedChannels(const std::vector<SChannelUse>& rows);

    // The device cell: the name, or "(invalid) " + name (the prefix once) when missing.
    static QString DeviceText(const std::string& name, bool exists);
};

class CTrackGridCtl : public QTableWidget {
public:
    static constexpr int kControlId = 1103;
    enum EColumn {
        kColStaff = 1,
        kColAbbr,
        kColInPart,
        kColShow,
        kColMute,
        kColVol,
        kColPan,
        kColChannel,
        kColDevice,
        kColBank,
        kColInstrument,
        kColFollows,  // hidden: "1" when the name follows the instrument
    };
    static constexpr const char* kBankHeaderText =
        "Click the  Device column header to assign the same device and bank to all staves.";
    static constexpr const char* kShowReminderKey = "ShowOptionInStaffSetupWindow";

    // What the grid asks of the window it sits in.
    struct SWindow {
        std::function<void(int row)> rowChanged;
        std::function<void(int channel)> setChannel;
        std::function<void(KE::CMidiDevice* device, int bankValue)> setDevice;
        std::function<void(int row)> namesChanged;  // a staff's name or abbreviation was edited
    };

    CTrackGridCtl(KE::CUndoManager* undo, KE::CSong& song, KE::CMidiDeviceConfig* config, CSettingsStore* profile,
                  QWidget* parent = nullptr);

    // Finds the staff's device in the configuration, as playback does (a
    // device it does not know gives way to the default one); a name that
    // changes is recorded in `undo`, so that the window's Cancel puts it back.
    static void ResolveDevice(KE::CUndoManager* undo, KE::CTrack& track, KE::CMidiDeviceConfig* config);

    void SetWindow(SWindow window) { m_window = std::move(window); }
    // Rows for the part's staves (conductor excluded); widths from the
    // profile, else from the width given.
    void Setup(KE::CStaffArrangement* part, KE::CTrack* initial, int width);
    void SetPart(KE::CStaffArrangement* part, KE::CTrack* initial);
    void FillRows();
    void FillRow(int row);
    // Rows count from 1 as the staves do; 0 is none.
    int CurrentRow() const { return m_currentRow; }
    void SetCurrentRow(int row);
    int RowCount() const { return int(m_staves.size()); }
    KE::CStaffDescription* GetStaffOfRow(int row) const;
    KE::CTrack* GetTrackOfRow(int row) const;
    KE::CTrack* GetCurrentTrack() const { return GetTrackOfRow(m_currentRow); }
    int RowOfTrack(const KE::CTrack* track) const;

    void InsertRow(int after, KE::CStaffDescription* staff);
    void RemoveRow(int row);
    // Swaps rows `row` and `row` + 1 (in the song too).
    void SwapRows(int row);
    void SetDevice(int row, KE::CMidiDevice* device);
    void SetChannelCell(int row, int channel);
    void SetNameCells(int row, const QString& name, const QString& abbreviation);
    void MarkSharedChannels();
    void FitColumnsToWidth(int width);
    void SaveColumnWidths() const;

    // Cell edits as the user makes them (the delegates call these).
    void OnVolumeOrPanEdited(int row, int column, const QString& text);
    void OnNameEdited(int row, int column, const QString& text);
    void OnChannelChosen(int row, int channel);
    void OnCheckBoxClicked(int row, int column, bool checked);
    void OnHeaderClick(int column);

    // Header dialogs; tests put scripted answers here. False: cancelled.
    struct SHeaderDialogs {
        std::function<bool(int& choice)> show;
        std::function<bool(bool& mute)> mute;
        std::function<bool(int& volume)> volume;
        std::function<bool(int& pan)> pan;
        std::function<bool(bool& leaveDrums)> channels;
        std::function<bool(QString& device, QString& bank)> device;
        // The reminder about the Show column, offered before it changes.
        std::function<void(const QString& partName)> showReminder;
    };
    SHeaderDialogs& HeaderDialogs() { return m_dialogs; }

    QColor ChannelColour(int row) const;
    QString CellText(int row, int column) const;

private:
    void setRowItems(int row);
    KE::CMidiBank* bankOfTrack(const KE::CTrack& track) const;
    KE::CMidiDevice* deviceNamed(const std::string& name) const;
    void applyLevel(KE::CTrack& track, int controller, int value);
    void installDefaultDialogs();

    KE::CUndoManager* m_undo;
    KE::CSong& m_song;
    KE::CMidiDeviceConfig* m_config;
    CSettingsStore* m_profile;
    KE::CStaffArrangement* m_part = nullptr;
    KE::CTrack* m_initial = nullptr;
    std::vector<KE::CStaffDescription*> m_staves;
    std::vector<bool> m_follows;
    int m_currentRow = 0;
    bool m_filling = false;
    bool m_fitting = false;
    SWindow m_window;
    SHeaderDialogs m_dialogs;
};

}  // namespace CX
