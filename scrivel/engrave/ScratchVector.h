#pragma once
// A vector lent for one pass over a slice or a measure. The passes run once
// per slice, measure and voice, and a fresh vector each time costs an
// allocation the work does not need: each thread keeps the vectors given
// back, with their capacity, for the next borrower. Borrowers that nest (a
// pass calling another) each get their own.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace KE {

template <class T>
class CScratchVector {
public:
    CScratchVector() {
        std::vector<std::vector<T>>& pool = Pool();
        if (!pool.empty()) {
            m_items = std::move(pool.back());
            pool.pop_back();
        }
    }
    // A copy of the range, such as the pieces of a slice that the pass changes.
    template <class Range>
    explicit CScratchVector(const Range& range) : CScratchVector() {
        m_items.assign(std::begin(range), std::end(range));
    }
    ~CScratchVector() {
        if (m_items.capacity() > kKeptCapacity) return;
        m_items.clear();
        try {
            Pool().push_back(std::move(m_items));
        } catch (...) {
            // Without room to keep it the vector is simply freed.
        }
    }
    CScratchVector(const CScratchVector&) = delete;
    CScratchVector& operator=(const CScratchVector&) = delete;

    std::vector<T>& operator*() { return m_items; }
    const std::vector<T>& operator*() const { return m_items; }
    std::vector<T>* operator->() { return &m_items; }
    const std::vector<T>* operator->() const { return &m_items; }

private:
    // A vector grown by an outsized measure is freed rather than kept.
    static constexpr std::size_t kKeptCapacity = 4096;

    static std::vector<std::vector<T>>& Pool() {
        thread_local std::vector<std::vector<T>> pool;
        return pool;
    }

    std::vector<T> m_items;
};

// Sorts a short list stably in place: std::stable_sort takes a buffer from
// the heap even for one element, and these lists hold a few entries per
// slice or cell.
template <class T, class Less>
void StableSortFew(std::vector<T>& list, Less less) {
    constexpr std::size_t kInsertionSortMax = 32;
    if (list.size() > kInsertionSortMax) {
        std::stable_sort(list.begin(), list.end(), less);
        return;
    }
    for (std::size_t i = 1; i < list.size(); ++i)
        for (std::size_t k = i; k > 0 && less(list[k], list[k - 1]); --k) std::swap(list[k], list[k - 1]);
}

}  // namespace KE
