#pragma once
// "Select Play-Along Sound": the sound heard when the user plays along on a
// MIDI keyboard while a song plays. Every change is applied at once so it can
// be heard; Cancel puts the sound from before back.
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace KE {
class CMidiBank;
class CMidiDevice;
class CMidiDeviceConfig;
}  // namespace KE

namespace CX {

class CAppSettings;
class CPatchesCtl;

class CPlayAlongSoundDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1748;

    struct SSound {
        KE::CMidiDevice* device = nullptr;
        int bank = 0;  // bank-select value
        int channel = 0;
        int program = 0;
        bool drum = false;
        bool operator==(const SSound&) const = default;
    };
    // Makes a sound the play-along sound (unset: the application's).
    using ApplyProc = std::function<void(const SSound&)>;
    static ApplyProc& Apply();

    // `devices`: the candidates (those with output are listed); `settings`
    // and `config` serve the default buttons and may be null.
    CPlayAlongSoundDlg(const SSound& sound, std::vector<KE::CMidiDevice*> devices, CAppSettings* settings,
                       KE::CMidiDeviceConfig* config, QWidget* parent = nullptr);
    ~CPlayAlongSoundDlg() override;

    // The dialog's values now.
    const SSound& Sound() const { return m_sound; }

    QComboBox* DeviceList() const { return m_deviceList; }
    QComboBox* BankList() const { return m_bankList; }
    QComboBox* ChannelList() const { return m_channelList; }
    CPatchesCtl* Patches() const { return m_patches; }
    QCheckBox* DrumBox() const { return m_drum; }
    QPushButton* SaveDefaultButton() const { return m_saveDefault; }
    QPushButton* RestoreDefaultButton() const { return m_restoreDefault; }

    void SaveAsDefault();
    void RestoreDefault();
    void accept() override;
    void reject() override;

private:
    void apply(const SSound& sound);
    void readControls();
    void fillBanks(int keepValue);
    void showPatches();
    void select(const SSound& sound);
    KE::CMidiDevice* selectedDevice() const;
    KE::CMidiBank* selectedBank() const;

    SSound m_sound;
    SSound m_initial;
    CAppSettings* m_settings;
    KE::CMidiDeviceConfig* m_config;
    bool m_filling = false;
    QComboBox* m_deviceList = nullptr;
    QComboBox* m_bankList = nullptr;
    QComboBox* m_channelList = nullptr;
    CPatchesCtl* m_patches = nullptr;
    QCheckBox* m_drum = nullptr;
    QPushButton* m_saveDefault = nullptr;
    QPushButton* m_restoreDefault = nullptr;
};

}  // namespace CX
