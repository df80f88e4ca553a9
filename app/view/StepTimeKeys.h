#pragma once
// The keys held on the MIDI keyboard during step-time entry: a chord is
// entered when the last of its keys lifts.
#include <array>
#include <utility>
#include <vector>

namespace CX {

class CStepTimeKeys {
public:
    static constexpr int kMinimumEchoVelocity = 20;

    struct SResult {
        bool channelMessage = false;
        bool echo = false;       // send the message on to the thru output
        bool chordDone = false;  // no key is held any more: enter the chord
    };
    SResult OnMessage(int status, int data1, int data2);
    // Pitch and velocity of every key played since the last chord, low to high.
    std::vector<std::pair<int, int>> Chord() const;
    int HeldCount() const { return m_held; }
    void Clear();

private:
    std::array<bool, 128> m_flag{};
    std::array<int, 128> m_velocity{};
    int m_held = 0;
};

}  // namespace CX
