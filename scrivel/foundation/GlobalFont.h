#pragma once
// CGlobalFont: one distinct resolved font of the process. The device fonts
// made from it per zoom belong to the drawing layer, which rebuilds them when
// the entry's generation changes.
#include <cstdint>

#include "scrivel/foundation/FontDescription.h"

namespace KE {

class CGlobalFont {
public:
    CGlobalFont(const CFontDescription& description, std::uint64_t generation)
        : m_description(description), m_generation(generation) {}

    const CFontDescription& GetDescription() const { return m_description; }
    std::uint64_t GetGeneration() const { return m_generation; }
    void SetGeneration(std::uint64_t generation) { m_generation = generation; }

private:
    CFontDescription m_description;
    std::uint64_t m_generation;
};

}  // namespace KE
