#pragma once
// CInlineList: a list of pointers that keeps its first N in the object and
// goes to the heap only past them. A score of many staves holds hundreds of
// thousands of staff measures and chord cells that hold one cell or one chord
// each (a measure rest), and a std::vector would make a heap block for each.
// It offers what callers of the lists use of a std::vector, and converts to
// one for those that copy.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

namespace KE {

class CCell;

template <class T, std::uint32_t N = 1>
class CInlineList {
    static_assert(std::is_pointer_v<T> && N >= 1);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = T const*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    CInlineList() = default;
    CInlineList(const CInlineList&) = delete;
    CInlineList& operator=(const CInlineList&) = delete;
    ~CInlineList() {
        if (onHeap()) ::operator delete(m_heap);
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* data() { return onHeap() ? m_heap : m_inline; }
    T const* data() const { return onHeap() ? m_heap : m_inline; }
    iterator begin() { return data(); }
    iterator end() { return data() + m_size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    T& operator[](size_t i) { return data()[i]; }
    T operator[](size_t i) const { return data()[i]; }
    T front() const { return data()[0]; }
    T back() const { return data()[m_size - 1]; }

    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

    iterator insert(const_iterator at, T value) {
        const size_t index = size_t(at - begin());
        if (m_size == m_capacity) grow();
        T* d = data();
        std::memmove(d + index + 1, d + index, (m_size - index) * sizeof(T));
        d[index] = value;
        ++m_size;
        return d + index;
    }
    void push_back(T value) { insert(end(), value); }
    iterator erase(const_iterator at) {
        const size_t index = size_t(at - begin());
        T* d = data();
        std::memmove(d + index, d + index + 1, (m_size - index - 1) * sizeof(T));
        --m_size;
        return d + index;
    }
    // Empties the list, keeping its storage.
    void clear() { m_size = 0; }
    // Removes the first and hands it out.
    T takeFront() {
        const T first = front();
        erase(begin());
        return first;
    }

private:
    bool onHeap() const { return m_capacity > N; }
    void grow() {
        const std::uint32_t capacity = m_capacity * 2;
        T* heap = static_cast<T*>(::operator new(capacity * sizeof(T)));
        std::memcpy(heap, data(), m_size * sizeof(T));
        if (onHeap()) ::operator delete(m_heap);
        m_heap = heap;
        m_capacity = capacity;
    }

    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = N;
    union {
        T m_inline[N];
        T* m_heap;
    };
};

// The cells of one kind row of a staff measure.
using CCellList = CInlineList<CCell*>;

}  // namespace KE
