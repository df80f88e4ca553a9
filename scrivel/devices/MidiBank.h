#pragma once
// CMidiBank: one bank of a device: its name, its value (what the device's
// bank-select method sends) and its programs.
#include <string>

#include "scrivel/devices/MidiConfigNode.h"

namespace KE {

class CDrumNote;
class CListMidiBank;
class CListMidiProgram;
class CMidiDevice;
class CMidiProgram;

class CMidiBank : public CMidiConfigNode {
    DECLARE_SERIAL(CMidiBank)
public:
    // For the archive: no program list until the record is read.
    CMidiBank() = default;
    ~CMidiBank() override;

    // A new bank with an empty program list, appended to the list when given.
    static CMidiBank* Create(CListMidiBank* list, int value, std::string name);

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name);
    int GetValue() const { return m_value; }
    void SetValue(int value);
    CListMidiProgram* GetPrograms() const { return m_programs; }
    CMidiDevice* GetDevice() const;

    CMidiProgram* FindProgram(int number) const;
    // Program 128, made (as "Default Patch") when missing and asked to.
    CMidiProgram* GetDefaultProgram(bool create);
    // The drum note of the pitch in that program, the default program standing in.
    CDrumNote* FindDrumNote(int programNumber, int pitch) const;
    bool HasDrumNotes() const;
    // Copies of the source's programs at the end.
    void CopyPrograms(const CMidiBank& source);
    // The 128 General MIDI programs and the General MIDI drum map on program
    // 128; the device's only drum channel becomes MIDI channel 10.
    void FillGeneralMidi();

    // The bank as lists and dialogs show it. numberOnly: the value alone
    // ("1,2" or "1" for the "Normal" method). Else "(001,002d)* GS": the
    // value when asked ("d" when the bank has drum notes), "*" for the
    // device's first bank (" " for another) when asked, and the name.
    std::string GetLabel(bool numberOnly, bool withNumber, bool flagDefault) const;
    // The same under another bank-select method than the device's (a dialog
    // shows a method before the device takes it).
    std::string GetLabel(bool numberOnly, bool withNumber, bool flagDefault, int method) const;

    void Serialize(CArchive& ar) override;
    void VisitOwned(const std::function<void(CMidiConfigNode*)>& visit) override;
    void DropLinks() override;

private:
    std::string m_name;
    int m_value = 0;
    CListMidiProgram* m_programs = nullptr;
};

}  // namespace KE
