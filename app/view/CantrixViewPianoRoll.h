#pragma once
// The piano roll as the score view draws it: the frame's piano-roll state
// answers how notes show their performance on the page.

namespace CX {

class CCantrixView;

class CPianoRollDisplay {
public:
    virtual ~CPianoRollDisplay() = default;
    // 0 not at all; 1 filled bars under the notes (both timings edited);
    // 2 outlined bars over grey notes (as-performed); 3 outlined bars under
    // the notes (as-notated).
    virtual int PerformanceBarMode(const CCantrixView& view) const = 0;
};

}  // namespace CX
