#pragma once
// The table of undoable setters: each row watches one or more objects, names
// the snapshot fields the setter changes, runs the setter in a transaction
// and checks that undo gives back every listed field as it was and redo every
// field as the setter left it. The song tests and the engraved layer's tests
// keep their own rows and worlds.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/undo/SnapshotFieldReader.h"
#include "undo/UndoManager.h"

namespace KE::test {

// The list position of a snapshot field, for classes that are their own
// snapshot and keep their fields private.
struct At {
    int index;
};

struct Watched {
    std::string what;
    std::function<SnapshotFields()> read;
    std::set<std::ptrdiff_t> changes;
};

template <class Watch, class Member>
std::ptrdiff_t PlaceFor(const Watch& watch, Member member) {
    return watch.PlaceOf(member);
}
template <class Watch>
std::ptrdiff_t PlaceFor(const Watch& watch, At at) {
    return watch.PlaceAt(at.index);
}

// Watches an object whose snapshot is of class Snapshot; `changed` names the
// fields the setter changes.
template <class Snapshot, class Object, class... Changed>
Watched Watch(const std::string& what, Object* object, Changed... changed) {
    auto watch = std::make_shared<SnapshotWatch<Snapshot, Object>>(object);
    Watched w{what, [watch] { return watch->Read(); }, {}};
    (w.changes.insert(PlaceFor(*watch, changed)), ...);
    return w;
}

struct Case {
    std::vector<Watched> watched;
    std::function<void(CUndoManager*)> set;
    // Checks after the undo, for fields the snapshot leaves out.
    std::function<void()> afterUndo;
};

// The common row: one object, one setter call.
template <class Snapshot, class Object, class Set, class... Changed>
Case One(const std::string& what, Object* object, Set set, Changed... changed) {
    return Case{{Watch<Snapshot>(what, object, changed...)}, [object, set](CUndoManager* u) { set(*object, u); }, {}};
}

inline std::vector<SnapshotFields> ReadAll(const Case& c) {
    std::vector<SnapshotFields> out;
    for (const Watched& w : c.watched) out.push_back(w.read());
    return out;
}

// Runs the row's setter as one transaction of the host (a song) and checks
// the watched fields after the setter, after undo and after redo.
template <class Host>
void CheckUndoRestoresTheSnapshotFields(Host& host, const char* setter, const Case& c) {
    CUndoManager* undo = host.GetUndoManager();
    const std::vector<SnapshotFields> before = ReadAll(c);

    host.BeginTransaction(setter, 0);
    c.set(undo);
    host.EndTransaction(0, false);
    const std::vector<SnapshotFields> after = ReadAll(c);
    for (size_t i = 0; i < c.watched.size(); ++i) {
        const std::set<std::ptrdiff_t> changed = ChangedPlaces(before[i], after[i]);
        EXPECT_EQ(changed, c.watched[i].changes)
            << c.watched[i].what << ": the setter changed " << DescribePlaces(before[i], changed) << ", the row names "
            << DescribePlaces(before[i], c.watched[i].changes);
    }

    ASSERT_TRUE(undo->Undo());
    const std::vector<SnapshotFields> undone = ReadAll(c);
    for (size_t i = 0; i < c.watched.size(); ++i)
        EXPECT_EQ(DescribePlaces(before[i], ChangedPlaces(before[i], undone[i])), "none")
            << c.watched[i].what << ": fields not restored by undo";
    if (c.afterUndo) c.afterUndo();

    ASSERT_TRUE(undo->Redo());
    const std::vector<SnapshotFields> redone = ReadAll(c);
    for (size_t i = 0; i < c.watched.size(); ++i)
        EXPECT_EQ(DescribePlaces(after[i], ChangedPlaces(after[i], redone[i])), "none")
            << c.watched[i].what << ": fields not reapplied by redo";
}

// A row's test name: its setter without the punctuation.
template <class Row>
std::string SetterRowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (const char* p = info.param.setter; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

}  // namespace KE::test
