#pragma once
// The drum notes of one patch of a bank (or of the bank's default patch):
// edited in the drum-note grid, played in from a MIDI keyboard, copied from
// another device, bank and patch, or shown as a new song.
#include "app/devicewindow/BankAudition.h"
#include "app/shell/DialogWithHelp.h"
#include "app/shell/MidiNoteOnOffIndicatorWnd.h"

#include <functional>

class QComboBox;
class QPushButton;

namespace KE {
class CMidiBank;
class CMidiDevice;
class CMidiProgram;
}  // namespace KE

namespace CX {

class CDrumNoteGridCtl;

class CDrumNoteDlg : public CDialogWithHelp, public CMidiNoteOnOffIndicatorWnd {
public:
    static constexpr int kTemplateId = 1821;
    static constexpr const char* kTitle = "Drum Notes";
    static constexpr const char* kCopyTitle = "Copy Drum Notes Names from Another Device/Bank/Patch";
    static constexpr const char* kDefaultPatchItem = "Default Patch";
    static constexpr const char* kSongMade =
        "A new song has been created, showing the drum notes for the device, bank, and patch that you selected.  You "
        "will be able to see the score for the drum notes after you exit these dialog boxes.";

    explicit CDrumNoteDlg(KE::CMidiBank& bank, QWidget* parent = nullptr);
    ~CDrumNoteDlg() override;

    void SetSendProc(MidiSendProc send) { m_send = std::move(send); }
    // Makes a song showing the program's drum notes at playback (or recording)
    // pitches; unset: the buttons do nothing.
    using SongMaker = std::function<bool(KE::CMidiProgram& program, bool recording)>;
    SongMaker createDrumNotesSong = ProgramSongMaker();
    // What every new dialog starts with (the program sets it once).
    static SongMaker& ProgramSongMaker();

    CDrumNoteGridCtl* Grid() const { return m_grid; }
    QComboBox* DeviceCombo() const { return m_devices; }
    QComboBox* BankCombo() const { return m_banks; }
    QComboBox* PatchCombo() const { return m_patches; }
    QPushButton* Button(int id) const;
    bool IsCopyMode() const { return m_copyMode; }
    int CurrentPatch() const { return m_patchNumber; }

    void AddNote();
    // "Copy From Other Patch": starts copy mode, or finishes the copy.
    void CopyFromOtherPatch();
    void ShowSong(bool recording);

    void accept() override;
    void reject() override;

    // Live MIDI: a key played sets the pitch in the current pitch cell.
    void OnMidiNote(int direction, WPARAM port, int status, int channel, int key, int velocity) override;

private:
    KE::CMidiBank* selectedBank() const;
    KE::CMidiProgram* selectedProgram() const;
    void fillDevices(KE::CMidiDevice* select);
    void fillBanks(KE::CMidiDevice* device, KE::CMidiBank* select);
    void fillPatches();
    void showPatch();
    void finishCopy(bool copy);
    void enableEditing(bool on);
    QString patchLabel(const KE::CMidiProgram& program) const;

    KE::CMidiBank& m_bank;
    CDrumNoteGridCtl* m_grid = nullptr;
    QComboBox* m_devices = nullptr;
    QComboBox* m_banks = nullptr;
    QComboBox* m_patches = nullptr;
    QList<QPushButton*> m_buttons;
    bool m_copyMode = false;
    int m_patchNumber = 0;
    bool m_listening = false;
    bool m_filling = false;
    MidiSendProc m_send;
};

}  // namespace CX
