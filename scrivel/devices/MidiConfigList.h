#pragma once
// CMidiConfigList<T>: what the typed lists of the MIDI set-up share: an
// ordered list of element pointers that owns its elements (the port list
// only when its owns flag is set), moves an element by one place, and is
// stored as a count and one reference per element.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "scrivel/devices/MidiConfigNode.h"

namespace KE {

template <class T>
class CMidiConfigList : public CMidiConfigNode {
public:
    ~CMidiConfigList() override { DestroyAll(); }

    int GetCount() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    T* GetAt(int index) const { return index >= 0 && index < GetCount() ? m_items[size_t(index)] : nullptr; }
    T* GetFirst() const { return m_items.empty() ? nullptr : m_items.front(); }
    const std::vector<T*>& Elements() const { return m_items; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    int IndexOf(const T* element) const {
        auto found = std::find(m_items.begin(), m_items.end(), element);
        return found == m_items.end() ? -1 : int(found - m_items.begin());
    }
    bool Contains(const T* element) const { return IndexOf(element) >= 0; }

    // Takes the element in at the end (or before `before`, when in the list).
    T* Add(T* element, const T* before = nullptr) {
        element->SetParentNode(this);
        const int at = before ? IndexOf(before) : -1;
        m_items.insert(at < 0 ? m_items.end() : m_items.begin() + at, element);
        return element;
    }
    // Takes the element out without destroying it.
    bool Remove(const T* element) {
        const int at = IndexOf(element);
        if (at < 0) return false;
        m_items.erase(m_items.begin() + at);
        const_cast<T*>(element)->SetParentNode(nullptr);
        return true;
    }
    // One place towards the front (up) or the back; false when it cannot move.
    bool Move(const T* element, bool up) {
        const int at = IndexOf(element);
        if (at < 0 || (up && at == 0) || (!up && at == GetCount() - 1)) return false;
        std::swap(m_items[size_t(at)], m_items[size_t(up ? at - 1 : at + 1)]);
        return true;
    }
    // Moves the element to the front.
    void MoveToFront(const T* element) {
        const int at = IndexOf(element);
        if (at > 0) std::rotate(m_items.begin(), m_items.begin() + at, m_items.begin() + at + 1);
    }
    void DestroyAll() {
        std::vector<T*> items;
        items.swap(m_items);
        for (T* item : items) {
            if (!item) continue;
            item->SetParentNode(nullptr);
            if (m_owns) delete item;
        }
    }

    bool OwnsElements() const { return m_owns; }
    void SetOwnsElements(bool owns) { m_owns = owns; }

    void ClearSelection(bool clearRectangles) override {
        CMidiConfigNode::ClearSelection(clearRectangles);
        for (T* item : m_items)
            if (item) item->ClearSelection(clearRectangles);
    }
    CMidiConfigNode* HitTest(CPoint point, CMidiDeviceConfig* config) override {
        for (T* item : m_items)
            if (CMidiConfigNode* hit = item ? item->HitTest(point, config) : nullptr) return hit;
        return nullptr;
    }
    void VisitOwned(const std::function<void(CMidiConfigNode*)>& visit) override {
        if (!m_owns) return;
        for (T* item : m_items) visit(item);
    }
    void DropLinks() override {
        m_items.clear();
        CMidiConfigNode::DropLinks();
    }
    void ForgetChild(CMidiConfigNode* child) override {
        auto found = std::find(m_items.begin(), m_items.end(), child);
        if (found != m_items.end()) m_items.erase(found);
    }

protected:
    // The node base, then (for the port list, its owns flag) the count as a word and a reference per element.
    void SerializeList(CArchive& ar, bool withOwnsFlag) {
        if (SerializeNodeBase(ar) < 0) return;
        if (ar.IsStoring()) {
            if (withOwnsFlag) ar << std::uint8_t(m_owns ? 1 : 0);
            if (m_items.size() > 0xFFFF) ar.Fail(CArchiveException::badFormat, "a list too long for the set-up file");
            ar << std::uint16_t(m_items.size());
            for (T* item : m_items) ar.WriteObject(item);
            return;
        }
        if (withOwnsFlag) m_owns = ar.ReadByte() != 0;
        const size_t count = ar.ReadWord();
        // Every reference takes two bytes at least.
        if (count > ar.BytesLeft() / 2) ar.Fail(CArchiveException::endOfFile, "a list longer than the file");
        m_items.clear();
        m_items.reserve(count);
        for (size_t i = 0; i < count; ++i) m_items.push_back(ar.template ReadObjectAs<T>());
    }

    std::vector<T*> m_items;
    bool m_owns = true;
};

}  // namespace KE
