#include "app/view/PrintPageRange.h"

#include <algorithm>

namespace CX {

std::vector<int> CPrintPageRange::PagesToPrint(int from, int to, int maxPage, int choice) {
    to = std::min(to, maxPage);
    // A from-page of the wrong kind moves on, but never past the to-page.
    if (from < to && ((choice == kOddPages && from % 2 == 0) || (choice == kEvenPages && from % 2 != 0))) ++from;
    const int step = choice == kAllPages ? 1 : 2;
    std::vector<int> pages;
    for (int page = from; page <= to; page += step) pages.push_back(page);
    return pages;
}

}  // namespace CX
