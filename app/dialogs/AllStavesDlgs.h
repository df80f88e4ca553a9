#pragma once
// The small dialogs the staff setup grid opens from its column headers: each
// asks for one value that the grid then gives to every staff.
#include <QString>

#include <vector>

#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace KE {
class CMidiDevice;
class CMidiDeviceConfig;
}  // namespace KE

namespace CX {

// The devices of the configuration that a staff can play through: connected
// with a usable output, each once, in connection order.
std::vector<KE::CMidiDevice*> StaffSetupOutputDevices(const KE::CMidiDeviceConfig* config);

class CAssignShowAllTracksDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 30296;
    explicit CAssignShowAllTracksDlg(QWidget* parent = nullptr);
    // 0 show all staves, 1 hide all staves.
    int Choice() const;
    void SetChoice(int choice);
    QRadioButton* ShowRadio() const { return m_show; }
    QRadioButton* HideRadio() const { return m_hide; }

private:
    QRadioButton* m_show = nullptr;
    QRadioButton* m_hide = nullptr;
};

class CAssignMuteAllTracksDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 285;
    explicit CAssignMuteAllTracksDlg(QWidget* parent = nullptr);
    bool Mute() const;
    QCheckBox* MuteCheck() const { return m_mute; }

private:
    QCheckBox* m_mute = nullptr;
};

// Volume and pan: one number 0..127; a refused one keeps the dialog open.
class CAssignLevelAllTracksDlg : public CDialogWithHelp {
public:
    int Value() const { return m_value; }
    QLineEdit* Edit() const { return m_edit; }
    void accept() override;

protected:
    CAssignLevelAllTracksDlg(int templateId, const QString& caption, const QString& label, int value, QWidget* parent);

private:
    int m_value;
    QLineEdit* m_edit = nullptr;
};

class CAssignVolumeAllTracksDlg : public CAssignLevelAllTracksDlg {
public:
    static constexpr int kTemplateId = 1550;
    static constexpr const char* kStatusText = "Volume adjustment for currently selected staff(s) or all staves";
    explicit CAssignVolumeAllTracksDlg(QWidget* parent = nullptr);
};

class CAssignPanAllTracksDlg : public CAssignLevelAllTracksDlg {
public:
    static constexpr int kTemplateId = 1551;
    explicit CAssignPanAllTracksDlg(QWidget* parent = nullptr);
};

class CAssignChannelAllTracksDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 286;
    explicit CAssignChannelAllTracksDlg(const KE::CMidiDeviceConfig* config, QWidget* parent = nullptr);
    // Staves on channel 10 keep it and channel 10 is not handed out.
    bool LeaveDrums() const;
    QCheckBox* DrumCheck() const { return m_drums; }

private:
    QCheckBox* m_drums = nullptr;
};

class CDeviceAllTracksDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 283;
    explicit CDeviceAllTracksDlg(const KE::CMidiDeviceConfig* config, QWidget* parent = nullptr);
    // The texts the two lists show on OK (empty when nothing was chosen).
    QString DeviceName() const { return m_deviceName; }
    QString BankName() const { return m_bankName; }
    QComboBox* DeviceList() const { return m_devices; }
    QComboBox* BankList() const { return m_banks; }
    void accept() override;

private:
    void onDeviceChosen(int index);

    QComboBox* m_devices = nullptr;
    QComboBox* m_banks = nullptr;
    QString m_deviceName;
    QString m_bankName;
};

}  // namespace CX
