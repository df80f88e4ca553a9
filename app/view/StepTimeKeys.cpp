/*
 * Gathers played keys into a chord. OnMessage marks each key pressed and counts those held; at
 * chordDone the caller reads Chord, then calls Clear, since the marks outlast the key's release.
 */
#include "app/view/StepTimeKeys.h"

namespace CX {

CStepTimeKeys::SResult CStepTimeKeys::OnMessage(int status, int data1, int data2) {
    SResult result;
    const int kind = status & 0xF0;
    if (kind != 0x90 && kind != 0x80) return result;
    result.channelMessage = true;
    const int pitch = data1 & 0x7F;
    // In MIDI a note-on with velocity 0 is a note-off, so it goes to the releasing branch.
    const bool noteOn = kind == 0x90 && data2 > 0;
    // Soft notes are entered but not echoed: they are often a key brushed by mistake.
    result.echo = noteOn && data2 >= kMinimumEchoVelocity;
    if (noteOn) {
        m_flag[std::size_t(pitch)] = true;
        m_velocity[std::size_t(pitch)] = data2;
        ++m_held;
    } else {
        --m_held;
    }
    result.chordDone = m_held < 1;
    return result;
}

std::vector<std::pair<int, int>> CStepTimeKeys::Chord() const {
    std::vector<std::pair<int, int>> chord;
    for (std::size_t p = 0; p < m_flag.size(); ++p)
        if (m_flag[p]) chord.emplace_back(int(p), m_velocity[p]);
    return chord;
}

void CStepTimeKeys::Clear() {
    m_flag.fill(false);
    m_velocity.fill(0);
    m_held = 0;
}

}  // namespace CX
