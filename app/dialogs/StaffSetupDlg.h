#pragma once
// "Staff Setup" for one staff: name, abbreviation, comment, volume and pan,
// device, channel, bank, patch and the drum settings. Every choice of sound
// is heard at once: the chosen bank and patch go to the device and live
// notes are passed through to it. The staff setup window builds on it.
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "app/shell/DialogWithHelp.h"
#include "app/shell/MidiNoteOnOffIndicatorWnd.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace KE {
class CMidiBank;
class CMidiDevice;
class CMidiDeviceConfig;
class CMidiProgram;
class CSong;
class CTrack;
class CUndoManager;
}  // namespace KE

namespace CX {

class CMIMidiBankValueEditor;
class CPatchesCtl;
class CQVView;

// What a sound choice sends: bank select and program change on the channel
// (0..15), and where live notes are echoed.
struct SStaffAudition {
    KE::CMidiDevice* device = nullptr;
    int channel = 0;
    int bankMethod = 0;
    int bank = 0;
    int program = 0;
};

class COneTrackSetupDlg : public CDialogWithHelp, public CMidiNoteOnOffIndicatorWnd {
public:
    static constexpr int kTemplateId = 199;
    static constexpr int kAutomaticChannel = 16;
    static constexpr int kNoDrumPitch = 200;
    static constexpr int kDefaultNotehead = 220;
    static constexpr int kOneLineDrumClef = 96;
    static constexpr int kBassClef = 354;
    static constexpr const char* kUnknownName = "Unknown Inst.";
    static constexpr const char* kPlayingCaption = "Staff Setup (options limited during playback)";
    static constexpr const char* kKeepChangesText =
        "You have made changes in this Staff Setup.\n\nDo you wish to keep your changes?";
    static constexpr const char* kSeveralPitchesText =
        "This staff has two or more notes with different pitches. Choose the option '1-line staff with multiple "
        "pseudo drum pitches'. Or, use the Split Drums command in the Staff menu to convert this 5-line staff into "
        "two or more 1-line staves.";

    // The program's audition (unset: sent straight to the device's port);
    // tests record what would be sent.
    using AuditionProc = std::function<void(const SStaffAudition&)>;
    static AuditionProc& Audition();

    // templateId 0 means the one-staff dialog.
    COneTrackSetupDlg(KE::CUndoManager* undo, CQVView* view, KE::CSong& song, KE::CTrack* track, bool newStaff,
                      KE::CMidiDeviceConfig* config, int templateId = kTemplateId, QWidget* parent = nullptr);
    ~COneTrackSetupDlg() override;

    // ---- state ----
    KE::CTrack* Track() const { return m_track; }
    bool IsOneStaffMode() const { return m_oneStaff; }
    bool IsChanged() const { return m_changed; }
    int Channel() const { return m_channel; }
    int Patch() const { return m_patch; }
    int BankValue() const;
    KE::CMidiDevice* Device() const { return m_device; }
    bool Drum() const { return m_drum; }
    int DrumStyle() const { return m_drumStyle; }
    int DrumPitch() const { return m_drumPitch; }
    QString Name() const;
    QString Abbreviation() const;

    // ---- controls (tests drive them) ----
    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* AbbreviationEdit() const { return m_abbreviation; }
    QPlainTextEdit* CommentEdit() const { return m_comment; }
    QComboBox* DeviceList() const { return m_devices; }
    QComboBox* ChannelList() const { return m_channels; }
    QLabel* SharedLabel() const { return m_shared; }
    CMIMidiBankValueEditor& BankEditor() const { return *m_bankEditor; }
    CPatchesCtl* PatchGrid() const { return m_patches; }
    QLabel* PatchNumberLabel() const { return m_patchNumber; }
    QLabel* PatchNameLabel() const { return m_patchName; }
    QLineEdit* VolumeEdit() const { return m_volume; }
    QLineEdit* PanEdit() const { return m_pan; }
    QCheckBox* DrumCheck() const { return m_drumCheck; }
    QGroupBox* DrumGroup() const { return m_drumGroup; }
    QRadioButton* StyleRadio(int style) const { return m_styles[style]; }
    QComboBox* DrumPitchList() const { return m_drumPitches; }
    QCheckBox* DefaultNoteheadCheck() const { return m_useDefault; }
    QComboBox* NoteheadList() const { return m_noteheads; }

    // ---- operations ----
    void LoadStaff(KE::CTrack* track, bool keepLoadValues, bool newStaff);
    // Reads the controls into the dialog's values; false (with the message
    // shown) when a field is refused.
    bool ReadControls();
    void ApplyToStaff();
    virtual void OnPatchChosen(int patch);
    void OnDeviceChosen(int index);
    void OnChannelChosen(int index);
    void OnBankChosen(int index);
    void OnBankTyped();
    void OnDrumClicked();
    void OnStyleChosen(int style);
    void OnDrumPitchChosen(int index);
    void OnLiveNote(int status, int pitch, int velocity);
    void UpdateAudition();
    // Long and short names a patch gives the staff; false when the bank has no such program.
    bool GetPatchNames(int patch, std::string& name, std::string& abbreviation) const;
    // The notehead list's name of a code ("?" for unknown ones).
    static QString NoteheadName(int code);

    void accept() override;
    void reject() override;

    // Live notes and configuration changes from the application.
    void OnMidiNote(int direction, WPARAM port, int status, int channel, int key, int velocity) override;
    void OnMidiConfigChanged(KE::CMidiDeviceConfig* config) override;

protected:
    // The names were replaced by the patch's; the window copies them into its grid.
    virtual void NameAndAbbrChanged(const QString& name, const QString& abbreviation);
    // Fits the height to the drum flag (the drum section shows only for drums).
    virtual void FitHeight();
    void FillBanks();
    void ShowPatch(int patch);
    void FillDrumInstruments();
    void UpdateDrumControls();
    void DetectDrumPatch();
    void UpdateSharedChannel();
    KE::CMidiProgram* FindPatchProgram(int patch, bool drum) const;
    KE::CMidiBank* Bank() const;
    bool IsPlaying() const;

    KE::CUndoManager* m_undo;
    CQVView* m_view;
    KE::CSong& m_song;
    KE::CTrack* m_track;
    KE::CMidiDeviceConfig* m_config;
    bool m_oneStaff;
    bool m_newStaff;
    bool m_changed = false;
    bool m_initialised = false;
    bool m_loading = false;
    bool m_listening = false;

    KE::CMidiDevice* m_device = nullptr;
    int m_channel = 0;
    int m_patch = 0;
    int m_volume0 = 96;
    int m_pan0 = 64;
    int m_volumeValue = 96;
    int m_panValue = 64;
    bool m_volumeNumeric = true;
    bool m_panNumeric = true;
    bool m_drum = false;
    int m_drumStyle = 0;
    int m_drumPitch = kNoDrumPitch;
    int m_notehead = kDefaultNotehead;
    bool m_useDefaultNotehead = true;

    struct SLoadValues {
        std::string device;
        int channel = 0;
        int bank = 0;
        int program = 0;
        int notehead = 0;
        bool useDefault = false;
        bool drum = false;
        int drumStyle = 0;
    } m_load;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_abbreviation = nullptr;
    QPlainTextEdit* m_comment = nullptr;
    QComboBox* m_devices = nullptr;
    QComboBox* m_channels = nullptr;
    QLabel* m_shared = nullptr;
    std::unique_ptr<CMIMidiBankValueEditor> m_bankEditor;
    CPatchesCtl* m_patches = nullptr;
    QLabel* m_patchNumber = nullptr;
    QLabel* m_patchName = nullptr;
    QLineEdit* m_volume = nullptr;
    QLineEdit* m_pan = nullptr;
    QWidget* m_levels = nullptr;
    QCheckBox* m_drumCheck = nullptr;
    QGroupBox* m_drumGroup = nullptr;
    QRadioButton* m_styles[3] = {nullptr, nullptr, nullptr};
    QComboBox* m_drumPitches = nullptr;
    QLabel* m_drumHint = nullptr;
    QCheckBox* m_useDefault = nullptr;
    QComboBox* m_noteheads = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};

}  // namespace CX
