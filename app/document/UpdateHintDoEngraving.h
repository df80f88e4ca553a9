#pragma once

namespace CX {

// Sent with update hint 1: views lay out afresh up to this measure.
class CUpdateHintDoEngraving {
public:
    static constexpr int kEverything = 10000;

    explicit CUpdateHintDoEngraving(int measure = kEverything) : m_measure(measure) {}
    int Measure() const { return m_measure; }

private:
    int m_measure;
};

}  // namespace CX
