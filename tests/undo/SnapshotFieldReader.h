#pragma once
// Reads the snapshot fields an undoable object lists (its VisitSnapshotFields),
// so that a test can compare two states of the object field by field and name
// the fields that differ by their place in the snapshot.
#include <any>
#include <concepts>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "undo/UndoSnapshot.h"

namespace KE::test {

struct SnapshotField {
    int index = 0;             // position in the class's list
    std::ptrdiff_t place = 0;  // offset of the field's place in the snapshot
    bool merged = false;       // restored through a merge, not as saved
    std::any value;            // the object's value when read
    bool (*same)(const std::any&, const std::any&) = nullptr;
};

using SnapshotFields = std::vector<SnapshotField>;

class SnapshotFieldReader {
public:
    template <class Snapshot>
    explicit SnapshotFieldReader(const Snapshot& snapshot) : m_base(reinterpret_cast<const std::byte*>(&snapshot)) {}

    template <class Field, class Saved>
    void operator()(Field& field, Saved& saved) {
        Add(field, saved, false);
    }
    template <class Field, class Saved, class Merge>
    void operator()(Field& field, Saved& saved, const Merge&) {
        Add(field, saved, true);
    }

    SnapshotFields fields;

private:
    template <class Field, class Saved>
    void Add(const Field& field, const Saved& saved, bool merged) {
        SnapshotField f;
        f.index = int(fields.size());
        f.place = reinterpret_cast<const std::byte*>(&saved) - m_base;
        f.merged = merged;
        if constexpr (std::is_array_v<Field>) {
            using Element = std::remove_cv_t<std::remove_extent_t<Field>>;
            f.value = std::vector<Element>(std::begin(field), std::end(field));
            f.same = &Same<std::vector<Element>>;
        } else {
            f.value = field;
            f.same = &Same<Field>;
        }
        fields.push_back(std::move(f));
    }
    template <class T>
    static bool Same(const std::any& a, const std::any& b) {
        static_assert(std::equality_comparable<T>, "a listed snapshot field needs ==");
        return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
    }

    const std::byte* m_base;
};

// An undoable object under watch: reads its listed fields against a scratch
// snapshot of its own class.
template <class Snapshot, class Object>
class SnapshotWatch {
public:
    explicit SnapshotWatch(Object* object)
        : m_object(object), m_scratch(static_cast<Snapshot*>(object->CreateSnapshot())) {}

    SnapshotFields Read() const {
        SnapshotFieldReader reader(*m_scratch);
        m_object->VisitSnapshotFields(reader, *m_scratch);
        return reader.fields;
    }
    // The place of a member of the snapshot class (or of a base snapshot class).
    template <class Member>
    std::ptrdiff_t PlaceOf(Member member) const {
        return reinterpret_cast<const std::byte*>(&((*m_scratch).*member)) -
               reinterpret_cast<const std::byte*>(m_scratch.get());
    }
    // The place of the field at that position of the list (for classes whose
    // snapshot fields are private members of their own).
    std::ptrdiff_t PlaceAt(int index) const { return Read().at(size_t(index)).place; }

private:
    Object* m_object;
    std::unique_ptr<Snapshot> m_scratch;
};

// The places whose values differ between two reads of one object; merged
// fields are left out (they are not restored as saved).
inline std::set<std::ptrdiff_t> ChangedPlaces(const SnapshotFields& a, const SnapshotFields& b) {
    std::set<std::ptrdiff_t> out;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (!a[i].merged && !a[i].same(a[i].value, b[i].value)) out.insert(a[i].place);
    return out;
}

// The list positions of the places, for messages.
inline std::string DescribePlaces(const SnapshotFields& fields, const std::set<std::ptrdiff_t>& places) {
    std::string out;
    for (std::ptrdiff_t place : places) {
        std::string name = "the field at byte " + std::to_string(place) + " (not in the list)";
        for (const SnapshotField& f : fields)
            if (f.place == place) name = "#" + std::to_string(f.index);
        out += (out.empty() ? "" : ", ") + name;
    }
    return out.empty() ? "none" : out;
}

}  // namespace KE::test
