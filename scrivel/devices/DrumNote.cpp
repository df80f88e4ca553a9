/*
 * Holds one drum map entry with its stored form, and translates notehead symbol codes to and from
 * names. The setters mark the node as modified, while loading fills the fields directly.
 */
#include "scrivel/devices/DrumNote.h"

#include <cctype>

#include "platform/core/Archive.h"

namespace KE {

IMPLEMENT_SERIAL(CDrumNote, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

void CDrumNote::SetName(std::string name) {
    m_name = std::move(name);
    SetModified();
}

void CDrumNote::SetSymbol(int symbol) {
    m_symbol = symbol;
    SetModified();
}

void CDrumNote::SetPlaybackPitch(int pitch) {
    // Keeps the value within the single byte that Serialize writes: 300 becomes 44 and -1 becomes
    // 255.
    m_playbackPitch = pitch & 0xFF;
    SetModified();
}

void CDrumNote::SetRecordingPitch(int pitch) {
    m_recordingPitch = pitch & 0xFF;
    SetModified();
}

void CDrumNote::Serialize(CArchive& ar) {
    if (SerializeNodeBase(ar) < 0) return;
    if (ar.IsStoring()) {
        // The reads below must keep this order and these widths, or later data in the archive
        // shifts.
        ar << m_name << std::uint16_t(m_symbol) << std::uint8_t(m_playbackPitch) << std::uint8_t(m_recordingPitch);
        return;
    }
    m_name = ar.ReadString();
    m_symbol = ar.ReadWord();
    m_playbackPitch = ar.ReadByte();
    m_recordingPitch = ar.ReadByte();
}

const char* GetDrumNoteheadName(int symbol) {
    switch (symbol) {
    case 4:
        return "notehead";
    case 219:
    case 220:
        return "X";
    case 221:
    case 222:
        return "+";
    case 223:
    case 224:
        return "triangle";
    case 225:
    case 226:
        return "square";
    case 227:
    case 228:
        return "diamond";
    default:
        return "?";
    }
}

// Each named shape gives the higher code of its pair, so 221 shown as "+" comes back as 222.
int ParseDrumNoteheadName(const std::string& text) {
    std::string lower;
    for (char c : text) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "+") return 222;
    if (lower == "triangle") return 224;
    if (lower == "square") return 226;
    if (lower == "diamond") return 228;
    return 220;
}

// Kind 2 gives 69, while 0 and 5 come back unchanged.
int DrumNoteheadKindToSymbol(int kind) { return kind >= 1 && kind <= 4 ? 67 + kind : kind; }

}  // namespace KE
