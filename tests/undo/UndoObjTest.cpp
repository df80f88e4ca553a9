// Undoable objects: saving state, creation, deletion and how long deleted
// objects live.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "UndoFixture.h"
#include "undo/UndoableObList.h"

namespace KE {
namespace {

using ObjTest = UndoTest;

// Two setters run three times on one object inside one transaction, yet the history stores a
// single snapshot. It covers the whole object: the text is changed only after the snapshot was
// taken by SetValue, and undo still brings back "old".
TEST_F(ObjTest, SetterTwiceSavesOneSnapshotOfTheFirstState) {
    CToyValue a(nullptr, 1);
    a.SetText(nullptr, "old");
    m_undo.BeginTransaction("Set");
    a.SetValue(&m_undo, 2);
    CUndoAtom* atom = a.GetNewestAtom();
    ASSERT_NE(nullptr, atom);
    // Kept as a raw pointer so that the check after the later setters can show that the snapshot
    // was neither replaced nor dropped.
    CUndoData* saved = atom->GetData();
    EXPECT_TRUE(a.IsRecordedIn(&m_undo));
    a.SetValue(&m_undo, 3);
    a.SetText(&m_undo, "new");
    EXPECT_EQ(saved, atom->GetData());
    EXPECT_EQ(CUndoAtom::stateModified, atom->GetState());
    m_undo.EndTransaction();

    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(1, a.Value());
    EXPECT_EQ("old", a.Text());
    // Redo leads to the state at the end of the transaction, 3 and "new". The 2 in between was
    // never a stored state.
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(3, a.Value());
    EXPECT_EQ("new", a.Text());
}

TEST_F(ObjTest, SelfSnapshotClassSavesThroughCloneAndCopyFrom) {
    CToySelf s(nullptr);
    s.SetValue(nullptr, 1);
    m_undo.BeginTransaction("Set");
    s.SetValue(&m_undo, 2);
    m_undo.EndTransaction();
    // The clone that holds the saved state is not recorded as created.
    EXPECT_EQ(1, AtomCount(m_undo.GetNewestTransaction()));
    // The two objects are s and the clone holding its saved state. The clone lives as long as the
    // history keeps the snapshot, so ClearAll brings the count back to 1.
    EXPECT_EQ(2, NewSelf());
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(1, s.Value());
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(2, s.Value());
    m_undo.ClearAll();
    EXPECT_EQ(1, NewSelf());
}

// The one list of a class drives both directions: arrays element by element,
// a narrower snapshot place through a conversion, a merged field through its
// merge on restore only.
struct ListedSnapshot : CUndoSnapshot {
    int words[3] = {};
    // Narrower than the int it is paired with, so each direction needs a conversion. The values
    // used here, 7 and 70, fit both types.
    std::int16_t number = 0;
    int lowest = 0;
};
struct Listed {
    int words[3] = {1, 2, 3};
    int number = 7;
    int lowest = 5;
    // The visitor decides the direction, so each field is paired with its snapshot place only
    // once. A field left out of this list would be neither saved nor restored.
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, ListedSnapshot& s) {
        visit(words, s.words);
        visit(number, s.number);
        // The merge gets the live field and the saved value: min(9, 5) gives 5 and min(3, 5) gives
        // 3. The snapshot's own field starts at 0, so merging while saving would yield 0 instead
        // of the 5 checked below.
        visit(lowest, s.lowest, [](int& field, int saved) { field = std::min(field, saved); });
    }
};

TEST(SnapshotFieldList, SaveAndRestoreRunTheSameListBothWays) {
    Listed object;
    ListedSnapshot saved;
    // The flag picks the direction: true copies from the object to the snapshot, false copies
    // back.
    SaveOrRestoreFields(object, true, saved);
    EXPECT_EQ(std::vector<int>(std::begin(saved.words), std::end(saved.words)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(saved.number, 7);
    EXPECT_EQ(saved.lowest, 5);

    object.words[1] = 20;
    object.number = 70;
    object.lowest = 9;
    SaveOrRestoreFields(object, false, saved);
    EXPECT_EQ(object.words[1], 2);
    EXPECT_EQ(object.number, 7);
    EXPECT_EQ(object.lowest, 5);  // the smaller of 9 and the saved 5
    // The same snapshot is restored a second time, so restoring must not use it up. This time the
    // live value is the smaller one and wins.
    object.lowest = 3;
    SaveOrRestoreFields(object, false, saved);
    EXPECT_EQ(object.lowest, 3);
}

TEST_F(ObjTest, CreationUndoAndRedoMoveTheObjectOutAndBack) {
    m_undo.BeginTransaction("Add");
    // Passing the manager while a transaction is open records the creation. The test never deletes
    // this object, because the history frees it in the end.
    auto* a = new CToyValue(&m_undo, 5);
    CUndoAtom* atom = a->GetNewestAtom();
    ASSERT_NE(nullptr, atom);
    EXPECT_EQ(CUndoAtom::stateCreated, atom->GetState());
    // Undoing a creation takes the whole object out, so no earlier state is needed. The 6 stays in
    // the object itself and is still there after the redo.
    a->SetValue(&m_undo, 6);  // created here: nothing to save
    EXPECT_EQ(nullptr, atom->GetData());
    m_undo.EndTransaction();

    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(CUndoAtom::stateCreationUndone, atom->GetState());
    // The object no longer refers to the atom, but the transaction still holds it for redo. That
    // is why the atom pointer may be read here and is found again after Redo.
    EXPECT_EQ(nullptr, a->GetNewestAtom());
    EXPECT_EQ(1, NewValues());  // still alive, owned by the history
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(CUndoAtom::stateCreated, atom->GetState());
    EXPECT_EQ(atom, a->GetNewestAtom());
    // The object is told about the undo and the redo, in that order. The first creation is not
    // among the reported states.
    EXPECT_EQ((std::vector<int>{CUndoAtom::stateCreationUndone, CUndoAtom::stateCreated}), a->m_states);
    EXPECT_EQ(6, a->Value());

    // Undone again and then dropped from the redo list: it is freed with
    // the discarded history, once the new edit has been shown.
    ASSERT_TRUE(m_undo.Undo());
    m_undo.BeginTransaction("Other");
    CToyValue b(&m_undo);
    m_undo.EndTransaction();
    // Both a and b are alive. Recording the new edit drops a's transaction from the redo list, but
    // the object is only freed by the FreeDiscarded call.
    EXPECT_EQ(2, NewValues());
    m_undo.FreeDiscarded();
    EXPECT_EQ(1, NewValues());  // only b
}

TEST_F(ObjTest, DeletedObjectSurvivesUntilItsTransactionIsDiscarded) {
    // Created with a null manager, so the object starts without an atom and the deletion is the
    // first thing recorded about it.
    auto* a = new CToyValue(nullptr, 1);
    m_undo.BeginTransaction("Delete");
    a->DeleteUndoable(&m_undo);
    CUndoAtom* atom = a->GetNewestAtom();
    ASSERT_NE(nullptr, atom);
    EXPECT_EQ(CUndoAtom::stateDeleted, atom->GetState());
    m_undo.EndTransaction();
    // A recorded deletion only takes the object out of use. The history keeps it in memory so that
    // undo can return the same object.
    EXPECT_EQ(1, NewValues());

    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(CUndoAtom::stateDeletionUndone, atom->GetState());
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(CUndoAtom::stateDeleted, atom->GetState());
    EXPECT_EQ(1, NewValues());

    m_undo.ClearAll();
    EXPECT_EQ(0, NewValues());
}

// An owner taking itself apart may touch a child it already deleted; the
// child stays deleted and is freed with the history.
TEST_F(ObjTest, ChangesAfterDeletionLeaveTheObjectDeleted) {
    auto* a = new CToyValue(nullptr, 1);
    m_undo.BeginTransaction("Delete");
    a->DeleteUndoable(&m_undo);
    CUndoAtom* atom = a->GetNewestAtom();
    // If this change turned the atom into a modified one, the history would no longer own the
    // object and ClearAll would leave it behind.
    a->SetValue(&m_undo, 2);
    EXPECT_EQ(CUndoAtom::stateDeleted, atom->GetState());

    // An incremental change (a list's) likewise; the sanitizer build checks
    // the list is freed.
    auto* list = new CUndoableObList(nullptr);
    list->DeleteUndoable(&m_undo);
    CToyValue element(nullptr, 3);
    list->AddTailUndoable(&m_undo, &element);
    EXPECT_EQ(CUndoAtom::stateDeleted, list->GetNewestAtom()->GetState());
    list->RemoveAllUndoable(&m_undo);
    m_undo.EndTransaction();
    m_undo.ClearAll();
    // The one left is element, which lives on the stack. The list held only a pointer to it, so
    // freeing the list does not touch it.
    EXPECT_EQ(1, NewValues());
}

TEST_F(ObjTest, DeletionUndoneStaysWithTheSongWhenHistoryIsCleared) {
    auto* a = new CToyValue(nullptr, 1);
    m_undo.BeginTransaction("Delete");
    a->DeleteUndoable(&m_undo);
    m_undo.EndTransaction();
    ASSERT_TRUE(m_undo.Undo());
    // With the deletion undone, the object belongs to the caller again. Clearing the history must
    // only detach it, which is why the test has to delete it itself.
    m_undo.ClearAll();
    EXPECT_EQ(1, NewValues());
    EXPECT_FALSE(a->HasHistory());
    delete a;
}

TEST_F(ObjTest, CreatedAndDeletedInOneTransactionIsFreedAtOnce) {
    m_undo.BeginTransaction("Add and delete");
    auto* a = new CToyValue(&m_undo, 1);
    EXPECT_EQ(1, NewValues());
    // Neither undo nor redo of this transaction could ever show the object, so it is destroyed
    // here and the pointer a must not be used afterwards.
    a->DeleteUndoable(&m_undo);
    EXPECT_EQ(0, NewValues());
    // The atom goes together with the object. That leaves the transaction empty, and
    // EndTransaction does not keep an empty one.
    EXPECT_EQ(nullptr, m_undo.GetNewestTransaction()->GetFirstAtom());
    m_undo.EndTransaction();
    EXPECT_EQ(0, m_undo.GetCount());  // nothing left to record
}

TEST_F(ObjTest, ModifyThenDeleteUndoesToTheStateBeforeTheTransaction) {
    auto* a = new CToyValue(nullptr, 1);
    m_undo.BeginTransaction("Change and delete");
    a->SetValue(&m_undo, 2);
    a->DeleteUndoable(&m_undo);
    // SetValue saved 1 and set 2. The deletion puts the saved 1 back into the object and drops the
    // snapshot, so undo only has to bring the object back to get the right state.
    EXPECT_EQ(1, a->Value());  // swapped back while out of the song
    EXPECT_EQ(nullptr, a->GetNewestAtom()->GetData());
    m_undo.EndTransaction();
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(1, a->Value());
    ASSERT_TRUE(m_undo.Redo());
    m_undo.ClearAll();
    EXPECT_EQ(0, NewValues());
}

TEST_F(ObjTest, DeletionInsideANestedTransactionMovesToItsParent) {
    auto* a = new CToyValue(nullptr, 1);
    m_undo.BeginTransaction("Outer");
    a->SetValue(&m_undo, 2);
    auto* b = new CToyValue(&m_undo, 7);
    m_undo.BeginTransaction("Inner");
    a->DeleteUndoable(&m_undo);
    b->DeleteUndoable(&m_undo);
    // Although b was created and deleted, the two records still sit in different transactions, so
    // b must live until the inner one ends.
    EXPECT_EQ(2, NewValues());
    m_undo.EndTransaction();
    // b was created by the parent, so merging frees it; a stays, deleted.
    EXPECT_EQ(1, NewValues());
    m_undo.EndTransaction();
    CUndoTransaction* t = m_undo.GetNewestTransaction();
    // Two objects leave one atom. The creation and deletion of b cancel out, while the change and
    // deletion of a merge into a single deletion.
    ASSERT_EQ(1, AtomCount(t));
    EXPECT_EQ(CUndoAtom::stateDeleted, t->GetFirstAtom()->GetState());

    ASSERT_TRUE(m_undo.Undo());
    // The value is 1, not 2: the state saved by the outer transaction survives the merge with the
    // inner deletion.
    EXPECT_EQ(1, a->Value());
    m_undo.ClearAll();
    EXPECT_EQ(1, NewValues());
    delete a;
}

TEST_F(ObjTest, DeleteWithoutATransactionIsAProgrammingError) {
    CToyValue* a = new CToyValue(nullptr);
    a->DeleteUndoable(&m_undo);
    EXPECT_EQ(1, s_asserts);
    // Tells the fixture that this one assertion was wanted.
    m_expectedAsserts = 1;
    EXPECT_EQ(1, NewValues());  // ignored
    // A null manager asks for plain deletion, unlike a manager without an open transaction, whose
    // refusal left the object intact. This also cleans up the object.
    a->DeleteUndoable(nullptr);
    EXPECT_EQ(0, NewValues());
}

#ifndef NDEBUG
TEST(UndoAssertDeathTest, DeleteWithoutATransactionStopsADebugBuild) {
    // The statement runs in a child process, so its end does not stop the other tests. The text is
    // matched against what that process writes to its error output.
    EXPECT_DEATH(
        {
            CUndoManager undo(1);
            (new CToyValue(nullptr))->DeleteUndoable(&undo);
        },
        "Assertion Failed");
}
#endif

TEST_F(ObjTest, ObjectCreatedAndLaterDeletedIsFreedOnceWhenHistoryGoes) {
    m_undo.BeginTransaction("Add");
    auto* a = new CToyValue(&m_undo, 1);
    m_undo.EndTransaction();
    m_undo.BeginTransaction("Change");
    a->SetValue(&m_undo, 2);
    m_undo.EndTransaction();
    m_undo.BeginTransaction("Delete");
    a->DeleteUndoable(&m_undo);
    m_undo.EndTransaction();
    // Drops the "Add" transaction, the oldest. Two steps remain, the change and the deletion, so
    // exactly two undos succeed below. The object must survive, since the deletion still holds it.
    m_undo.TrimOldest(1, 0);
    EXPECT_EQ(1, NewValues());
    ASSERT_TRUE(m_undo.Undo());
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(1, a->Value());
    ASSERT_TRUE(m_undo.Redo());
    ASSERT_TRUE(m_undo.Redo());
    m_undo.ClearAll();
    EXPECT_EQ(0, NewValues());
}

TEST_F(ObjTest, DeleteWithoutUndoDeletesTheObjectAndItsChildrenAtOnce) {
    auto* owner = new CToyOwner(nullptr);
    owner->AddChild(nullptr, 1);
    owner->AddChild(nullptr, 2);
    EXPECT_EQ(2, NewValues());
    owner->DeleteUndoable(nullptr);
    EXPECT_EQ(0, NewValues());
    EXPECT_EQ(0, NewOwners());

    // A manager of size 0 keeps no history and acts like a null one: the owner and its child are
    // gone at once.
    CUndoManager off(0);
    owner = new CToyOwner(&off);
    owner->AddChild(&off, 1);
    owner->DeleteUndoable(&off);
    EXPECT_EQ(0, NewValues());
    EXPECT_EQ(0, NewOwners());
}

TEST_F(ObjTest, DeletedOwnerAndChildrenComeBackTogether) {
    auto* owner = new CToyOwner(nullptr);
    CToyValue* c1 = owner->AddChild(nullptr, 1);
    CToyValue* c2 = owner->AddChild(nullptr, 2);

    m_undo.BeginTransaction("Delete owner");
    owner->DeleteUndoable(&m_undo);
    m_undo.EndTransaction();
    EXPECT_EQ(2, NewValues());
    EXPECT_EQ(1, NewOwners());

    ASSERT_TRUE(m_undo.Undo());
    ASSERT_EQ(2, owner->Children().GetCount());
    // Compared by pointer: undo returns the same children in the same order, not copies of them.
    EXPECT_EQ(c1, owner->Children().GetHead());
    EXPECT_EQ(c2, owner->Children().GetTail());

    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(CUndoAtom::stateDeleted, owner->GetNewestAtom()->GetState());
    // Each child has a deletion atom of its own beside the owner's, and ClearAll must free all
    // three objects exactly once.
    EXPECT_EQ(CUndoAtom::stateDeleted, c1->GetNewestAtom()->GetState());
    m_undo.ClearAll();
    EXPECT_EQ(0, NewValues());
    EXPECT_EQ(0, NewOwners());
}

TEST_F(ObjTest, DefaultConstructionRecordsInTheCurrentManager) {
    m_undo.BeginTransaction("Add");
    {
        // A transaction is open at this point, but that alone records nothing. The default
        // constructor needs a current manager as well.
        CToyValue unrecorded;  // no current manager
        EXPECT_FALSE(unrecorded.HasHistory());
    }
    SetCurrentUndoManager(&m_undo);
    auto* a = new CToyValue;
    // Reset right after the construction, so that no later object is recorded by accident.
    SetCurrentUndoManager(nullptr);
    ASSERT_NE(nullptr, a->GetNewestAtom());
    EXPECT_EQ(CUndoAtom::stateCreated, a->GetNewestAtom()->GetState());
    m_undo.RollBackTransaction();
    // Rolled back: its creation is undone and the history let go of it.
    EXPECT_EQ(0, NewValues());
}

TEST_F(ObjTest, TrimmingOldHistoryKeepsNewerAtomsChained) {
    CToyValue a(nullptr, 0);
    for (int v = 1; v <= 3; ++v) {
        m_undo.BeginTransaction("Set");
        a.SetValue(&m_undo, v);
        m_undo.EndTransaction();
    }
    // The value goes from 3 to 1. The atoms of the two undone steps wait for redo, while the atom
    // of the first step is still applied.
    ASSERT_TRUE(m_undo.Undo());
    ASSERT_TRUE(m_undo.Undo());
    // The oldest transaction goes while the newer ones are undone.
    m_undo.TrimOldest(1, 0);
    ASSERT_TRUE(m_undo.Redo());
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(3, a.Value());
    ASSERT_TRUE(m_undo.Undo());
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(1, a.Value());
    // The step from 0 to 1 is gone, so undo stops at 1. No older atom may remain linked to the
    // object, and a third undo has nothing to do.
    EXPECT_EQ(nullptr, a.GetNewestAtom());
    EXPECT_FALSE(m_undo.Undo());
}

TEST_F(ObjTest, ObjectDestroyedWithHistoryLeavesNoDanglingAtoms) {
    auto* a = new CToyValue(nullptr, 0);
    m_undo.BeginTransaction("Set");
    a->SetValue(&m_undo, 1);
    m_undo.EndTransaction();
    m_undo.BeginTransaction("Set");
    a->SetValue(&m_undo, 2);
    m_undo.EndTransaction();
    // Leaves one step applied and one undone, so the object is destroyed while both the undo and
    // the redo side hold an atom for it.
    ASSERT_TRUE(m_undo.Undo());
    // Deleted outside the history (as a song does with undo switched off).
    a->DeleteUndoable(nullptr);
    ASSERT_TRUE(m_undo.Undo());  // applies to nothing, and does not crash
    ASSERT_TRUE(m_undo.Redo());
    m_undo.ClearAll();
}

}  // namespace
}  // namespace KE
