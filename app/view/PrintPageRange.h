#pragma once
// The pages a print run puts out: a range of page numbers with an odd or
// even choice.
#include <vector>

namespace CX {

enum EPageChoice { kAllPages = 0, kOddPages = 1, kEvenPages = 2 };

class CPrintPageRange {
public:
    // Page numbers `from`..`to` (clipped to `maxPage`) that the choice keeps,
    // in print order.
    static std::vector<int> PagesToPrint(int from, int to, int maxPage, int choice);
};

}  // namespace CX
