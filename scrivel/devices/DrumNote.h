#pragma once
// CDrumNote: one entry of a program's drum map: its name, the notehead
// symbol a drum staff shows it with, the key sent when it plays and the key
// that stands for it when it arrives from MIDI input.
#include <string>

#include "scrivel/devices/MidiConfigNode.h"

namespace KE {

constexpr int kDefaultDrumNoteSymbol = 220;

class CDrumNote : public CMidiConfigNode {
    DECLARE_SERIAL(CDrumNote)
public:
    CDrumNote() = default;

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name);
    int GetSymbol() const { return m_symbol; }
    void SetSymbol(int symbol);
    int GetPlaybackPitch() const { return m_playbackPitch; }
    void SetPlaybackPitch(int pitch);
    int GetRecordingPitch() const { return m_recordingPitch; }
    void SetRecordingPitch(int pitch);

    void Serialize(CArchive& ar) override;

private:
    std::string m_name;
    int m_symbol = kDefaultDrumNoteSymbol;
    int m_playbackPitch = 60;
    int m_recordingPitch = 60;
};

// The name of a notehead symbol code in the drum-note grid: "notehead", "X",
// "+", "triangle", "square", "diamond", or "?".
const char* GetDrumNoteheadName(int symbol);
// The symbol of a name, without regard to case; 220 ("X") for any other text.
int ParseDrumNoteheadName(const std::string& text);
// Notehead kinds 1..4 become the symbol codes 68..71; other values stay.
int DrumNoteheadKindToSymbol(int kind);

}  // namespace KE
