#pragma once
// CMidiProgram: one program of a bank: its number (0..127, or 128 for the
// bank's default program, always named "Default Patch"), its name and its
// drum map.
#include <string>

#include "scrivel/devices/MidiConfigNode.h"

namespace KE {

class CDrumNote;
class CListDrumNote;
class CListMidiProgram;
class CMidiBank;

constexpr int kDefaultProgramNumber = 128;
constexpr const char* kDefaultProgramName = "Default Patch";

class CMidiProgram : public CMidiConfigNode {
    DECLARE_SERIAL(CMidiProgram)
public:
    // For the archive: no drum-note list until the record is read.
    CMidiProgram() = default;
    ~CMidiProgram() override;

    // A new program appended to the list (when given), with an empty drum map.
    static CMidiProgram* Create(CListMidiProgram* list, int number, std::string name);
    // A copy of the number and the drum notes; the name is set afterwards.
    static CMidiProgram* CreateCopy(const CMidiProgram& source, CListMidiProgram* list);

    int GetNumber() const { return m_number; }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name);
    CListDrumNote* GetDrumNotes() const { return m_drumNotes; }
    bool HasDrumNotes() const;
    // The bank the program belongs to, or null for a free-standing one.
    CMidiBank* GetBank() const;
    // The first drum note played on the pitch; with useDefault, and when this
    // is not program 128, the bank's program 128 is searched too (without
    // creating it).
    CDrumNote* FindDrumNote(int pitch, bool useDefault) const;
    // The General MIDI percussion keys, named, in key order.
    void FillGeneralMidiDrums();

    void Serialize(CArchive& ar) override;
    void VisitOwned(const std::function<void(CMidiConfigNode*)>& visit) override;
    void DropLinks() override;

private:
    int m_number = 0;
    std::string m_name;
    CListDrumNote* m_drumNotes = nullptr;
};

}  // namespace KE
