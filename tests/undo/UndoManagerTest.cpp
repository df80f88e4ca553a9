// Transactions: nesting, dropping, rollback, undo and redo, names, reopening.
#include <cstring>
#include <string>

#include "UndoFixture.h"

namespace KE {
namespace {

using ManagerTest = UndoTest;

TEST_F(ManagerTest, EmptyTransactionIsDroppedAndLastCompletedStays) {
    CToyValue a(nullptr);
    m_undo.BeginTransaction("Set");
    a.SetValue(&m_undo, 1);
    m_undo.EndTransaction();
    CUndoTransaction* first = m_undo.GetLastCompletedTransaction();
    ASSERT_NE(nullptr, first);

    m_undo.BeginTransaction("Nothing", 7);
    EXPECT_EQ(first, m_undo.GetLastCompletedTransaction());
    m_undo.EndTransaction();
    // The second transaction recorded no atom, so ending it leaves no entry: the count stays 1 and
    // the newest is still the first, command id 7 or not.
    EXPECT_EQ(1, m_undo.GetCount());
    EXPECT_EQ(0, m_undo.GetDepth());
    EXPECT_EQ(first, m_undo.GetLastCompletedTransaction());
    EXPECT_EQ(first, m_undo.GetNewestTransaction());
}

TEST_F(ManagerTest, NestedTransactionsMergeIntoOne) {
    CToyValue a(nullptr, 1), b(nullptr, 2);
    m_undo.BeginTransaction("Outer", 5);
    m_undo.BeginTransaction("Inner");
    // Depth counts open levels, count the entries of the history: the inner transaction raises the
    // first to 2 but adds no entry.
    EXPECT_EQ(2, m_undo.GetDepth());
    EXPECT_EQ(1, m_undo.GetCount());
    a.SetValue(&m_undo, 10);
    m_undo.EndTransaction();
    b.SetValue(&m_undo, 20);
    a.SetValue(&m_undo, 11);
    m_undo.EndTransaction();

    ASSERT_EQ(1, m_undo.GetCount());
    CUndoTransaction* t = m_undo.GetNewestTransaction();
    EXPECT_EQ(t, m_undo.GetOldestTransaction());
    // Three setter calls leave two atoms, one per object. The atom kept for a holds its state
    // before the inner edit, 1, so undo goes from 11 past 10 straight to 1.
    EXPECT_EQ(2, AtomCount(t));
    EXPECT_EQ(5, t->GetCommandId());

    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(1, a.Value());
    EXPECT_EQ(2, b.Value());
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(11, a.Value());
    EXPECT_EQ(20, b.Value());
}

TEST_F(ManagerTest, NestedMergeTakesTheChildsNameWhenTheParentHasNone) {
    CToyValue a(nullptr);
    m_undo.BeginTransaction(nullptr);
    m_undo.BeginTransaction("Named");
    a.SetValue(&m_undo, 1);
    m_undo.EndTransaction();
    m_undo.EndTransaction();
    char buf[32];
    EXPECT_EQ(5, m_undo.GetUndoName(buf, sizeof buf));
    EXPECT_STREQ("Named", buf);
}

TEST_F(ManagerTest, RollBackUndoesOnlyTheInnermostTransaction) {
    CToyValue a(nullptr, 1), b(nullptr, 2);
    m_undo.BeginTransaction("Outer");
    a.SetValue(&m_undo, 10);
    m_undo.BeginTransaction("Inner");
    b.SetValue(&m_undo, 20);
    a.SetValue(&m_undo, 30);
    EXPECT_TRUE(m_undo.RollBackTransaction());
    // The inner transaction keeps its own record of a, taken at 10, though the outer one already
    // holds 1. Rolling back the inner takes a from 30 to 10 and leaves the 1 for the outer
    // rollback below.
    EXPECT_EQ(10, a.Value());
    EXPECT_EQ(2, b.Value());
    EXPECT_EQ(1, m_undo.GetDepth());
    EXPECT_EQ(1, m_undo.GetCount());

    EXPECT_TRUE(m_undo.RollBackTransaction());
    EXPECT_EQ(1, a.Value());
    EXPECT_EQ(0, m_undo.GetDepth());
    EXPECT_EQ(0, m_undo.GetCount());
    EXPECT_EQ(nullptr, m_undo.GetNewestTransaction());
    EXPECT_FALSE(m_undo.RollBackTransaction());
}

TEST_F(ManagerTest, UndoAndRedoAreRefusedInTheWrongState) {
    CToyValue a(nullptr);
    EXPECT_FALSE(m_undo.Undo());
    EXPECT_FALSE(m_undo.Redo());

    m_undo.BeginTransaction("Set");
    a.SetValue(&m_undo, 1);
    EXPECT_FALSE(m_undo.Undo());  // open transaction
    m_undo.EndTransaction();

    ASSERT_TRUE(m_undo.Undo());
    CUndoTransaction* redo = m_undo.GetRedoPosition();
    EXPECT_FALSE(m_undo.Undo());  // nothing left
    EXPECT_EQ(redo, m_undo.GetRedoPosition());

    m_undo.BeginTransaction("Open");
    EXPECT_FALSE(m_undo.Redo());  // would move the redo position onto the open transaction
    // Nothing was recorded, so the open transaction is dropped and the redo list survives for the
    // next line.
    m_undo.EndTransaction();
    EXPECT_TRUE(m_undo.Redo());
    EXPECT_EQ(1, a.Value());
    EXPECT_EQ(nullptr, m_undo.GetRedoPosition());
}

TEST_F(ManagerTest, NewEditDiscardsTheRedoList) {
    CToyValue a(nullptr);
    for (int v = 1; v <= 3; ++v) {
        m_undo.BeginTransaction(("Set " + std::to_string(v)).c_str());
        a.SetValue(&m_undo, v);
        m_undo.EndTransaction();
    }
    ASSERT_TRUE(m_undo.Undo());
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(1, a.Value());
    EXPECT_EQ(3, m_undo.GetCount());

    // An edit that is dropped or rolled back keeps the redo list.
    m_undo.BeginTransaction("Nothing");
    m_undo.EndTransaction();
    m_undo.BeginTransaction("Failed");
    a.SetValue(&m_undo, 99);
    m_undo.RollBackTransaction();
    EXPECT_NE(nullptr, m_undo.GetRedoPosition());
    EXPECT_EQ(3, m_undo.GetCount());

    m_undo.BeginTransaction("Set 7");
    a.SetValue(&m_undo, 7);
    m_undo.EndTransaction();
    // Set 1 stays, and Set 7 takes the place of the undone Set 2 and Set 3, so the count goes from
    // 3 to 2.
    EXPECT_EQ(2, m_undo.GetCount());
    EXPECT_EQ(nullptr, m_undo.GetRedoPosition());
    EXPECT_FALSE(m_undo.Redo());
    char buf[32];
    EXPECT_EQ(-1, m_undo.GetRedoName(buf, sizeof buf));
    m_undo.GetUndoName(buf, sizeof buf);
    EXPECT_STREQ("Set 7", buf);

    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(1, a.Value());
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(0, a.Value());
}

TEST_F(ManagerTest, DiscardedHistoryIsFreedLaterButNeverWhileAnEditIsOpen) {
    CToyValue a(nullptr);
    // Leaves exactly one discarded CToyValue: creating a value, undoing that and then recording a
    // new edit throws the undone creation out of the redo list, while the object itself is still
    // alive.
    auto discardRedo = [&](int value) {
        m_undo.BeginTransaction("Add");
        new CToyValue(&m_undo, value);
        m_undo.EndTransaction();
        ASSERT_TRUE(m_undo.Undo());
        m_undo.BeginTransaction("Set");
        a.SetValue(&m_undo, value);
        m_undo.EndTransaction();
    };
    const int before = CToyValue::s_alive;
    discardRedo(1);
    // Out of the history at once, freed later.
    EXPECT_TRUE(m_undo.HasDiscarded());
    EXPECT_EQ(1, m_undo.GetCount());
    EXPECT_EQ(-1, m_undo.GetRedoName(nullptr, 0));
    EXPECT_EQ(before + 1, CToyValue::s_alive);

    // Not while an edit is open: its objects may be the song's.
    m_undo.BeginTransaction("Open");  // the next operation frees them
    EXPECT_FALSE(m_undo.HasDiscarded());
    EXPECT_EQ(before, CToyValue::s_alive);
    m_undo.EndTransaction();

    discardRedo(2);
    m_undo.BeginTransaction("Open");
    m_undo.FreeDiscarded();
    EXPECT_FALSE(m_undo.HasDiscarded());
    m_undo.EndTransaction();

    // Undo and redo free them first; so does clearing the history.
    for (auto step : {+[](CUndoManager& m) { return m.Undo(); }, +[](CUndoManager& m) { return m.Redo(); }}) {
        discardRedo(3);
        EXPECT_EQ(before + 1, CToyValue::s_alive);
        // On the second round the new edit has emptied the redo list, so Redo has nothing to
        // replay and must still free the discarded value.
        step(m_undo);
        EXPECT_EQ(before, CToyValue::s_alive);
    }
    discardRedo(4);
    m_undo.ClearAll();
    EXPECT_FALSE(m_undo.HasDiscarded());
    EXPECT_EQ(before, CToyValue::s_alive);
}

TEST_F(ManagerTest, UndoAndRedoNamesFollowTheRedoPosition) {
    CToyValue a(nullptr);
    char buf[32];
    EXPECT_EQ(-1, m_undo.GetUndoName(buf, sizeof buf));
    for (const char* name : {"First", "Second"}) {
        m_undo.BeginTransaction(name);
        a.SetValue(&m_undo, a.Value() + 1);
        m_undo.EndTransaction();
    }
    m_undo.Undo();
    m_undo.GetUndoName(buf, sizeof buf);
    EXPECT_STREQ("First", buf);
    m_undo.GetRedoName(buf, sizeof buf);
    EXPECT_STREQ("Second", buf);
    m_undo.Undo();
    EXPECT_EQ(-1, m_undo.GetUndoName(buf, sizeof buf));
    m_undo.GetRedoName(buf, sizeof buf);
    EXPECT_STREQ("First", buf);
}

TEST_F(ManagerTest, TransactionNamesAreCutToTheBuffer) {
    CUndoTransaction t(&m_undo, "12345678901234567890", 0);
    char buf[32];
    std::memset(buf, 'x', sizeof buf);
    // A cut name gives the buffer size as the result, here 10 for nine characters and the
    // terminator; a name that fits gives its length.
    EXPECT_EQ(10, t.GetName(buf, 10));
    EXPECT_STREQ("123456789", buf);
    EXPECT_EQ(20, t.GetName(nullptr, 0));
    EXPECT_EQ(20, t.GetName(buf, 21));
    EXPECT_STREQ("12345678901234567890", buf);
    // The result 20 is ambiguous by itself: with a buffer of 21 it means the whole name, with one
    // of 20 a name cut to 19 characters. A caller must compare it with the size passed.
    EXPECT_EQ(20, t.GetName(buf, 20));
    EXPECT_STREQ("1234567890123456789", buf);

    // A cut never splits a character: "Höhe" is H, 2 bytes, h, e.
    CUndoTransaction u(&m_undo, "H\xC3\xB6he", 0);
    // Three bytes leave room for two beside the terminator: H and the first half of the two-byte
    // character. The half is dropped, so only H remains, while the result is still 3.
    EXPECT_EQ(3, u.GetName(buf, 3));
    EXPECT_STREQ("H", buf);

    CUndoTransaction unnamed(&m_undo, nullptr, 0);
    buf[0] = 'x';
    // An unnamed transaction gives 0, unlike the -1 of the manager when there is no transaction to
    // name.
    EXPECT_EQ(0, unnamed.GetName(buf, 10));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(0, unnamed.GetName(nullptr, 0));
}

TEST_F(ManagerTest, ContinuedTransactionMergesWithThePreviousOne) {
    CToyValue a(nullptr), b(nullptr);
    m_undo.BeginTransaction("Typing", 42);
    a.SetValue(&m_undo, 1);
    m_undo.EndTransaction();

    CUndoTransaction* last = m_undo.GetLastCompletedTransaction();
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(42, last->GetCommandId());
    ASSERT_TRUE(m_undo.ReopenLastTransaction());
    EXPECT_EQ(&m_undo, GetCurrentUndoManager());
    EXPECT_FALSE(m_undo.ReopenLastTransaction());  // already open
    EXPECT_EQ(last, m_undo.GetLastCompletedTransaction());
    a.SetValue(&m_undo, 2);
    b.SetValue(&m_undo, 3);
    m_undo.EndTransaction();
    // Reopening made m_undo the current manager; that setting can outlast the test, m_undo does
    // not.
    SetCurrentUndoManager(nullptr);

    EXPECT_EQ(1, m_undo.GetCount());
    EXPECT_EQ(last, m_undo.GetNewestTransaction());
    // The second change of a adds no atom, as the first already holds 0; only b brings a new one.
    // One undo therefore takes a from 2 to 0, not to 1.
    EXPECT_EQ(2, AtomCount(last));
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(0, a.Value());
    EXPECT_EQ(0, b.Value());
    EXPECT_FALSE(m_undo.Undo());
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(2, a.Value());
    EXPECT_EQ(3, b.Value());
}

TEST_F(ManagerTest, ContinuingAfterUndoBeginsANewTransaction) {
    CToyValue a(nullptr);
    m_undo.BeginTransaction("Typing", 42);
    a.SetValue(&m_undo, 1);
    m_undo.EndTransaction();
    ASSERT_TRUE(m_undo.Undo());

    // The undone transaction is not completed: it cannot be continued.
    EXPECT_EQ(nullptr, m_undo.GetLastCompletedTransaction());
    EXPECT_FALSE(m_undo.ReopenLastTransaction());
    EXPECT_EQ(0, m_undo.GetDepth());

    m_undo.BeginTransaction("Typing", 42);
    // The undone transaction still sits in the history here, and the lookup must pass over it
    // rather than offer it for continuing.
    EXPECT_EQ(nullptr, m_undo.GetLastCompletedTransaction());
    a.SetValue(&m_undo, 5);
    m_undo.EndTransaction();
    // The same name and command id 42 do not merge the two: the new edit replaces the undone one,
    // so the redo below is refused.
    EXPECT_EQ(1, m_undo.GetCount());
    EXPECT_FALSE(m_undo.Redo());
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(0, a.Value());
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(5, a.Value());
}

TEST_F(ManagerTest, FailedContinuationRollsBackOnlyWhatItAdded) {
    CToyValue a(nullptr), b(nullptr);
    m_undo.BeginTransaction("Typing", 42);
    a.SetValue(&m_undo, 1);
    m_undo.EndTransaction();
    CUndoTransaction* earlier = m_undo.GetNewestTransaction();

    ASSERT_TRUE(m_undo.ReopenLastTransaction());
    a.SetValue(&m_undo, 2);
    b.SetValue(&m_undo, 3);
    m_undo.BeginTransaction("Nested step");
    b.SetValue(&m_undo, 4);
    m_undo.EndTransaction();
    ASSERT_TRUE(m_undo.RollBackTransaction());
    SetCurrentUndoManager(nullptr);

    // a returns to 1, its value at the reopening, not to the 0 that the earlier transaction holds.
    // The continuation needs its own saved states for this, apart from the earlier ones.
    EXPECT_EQ(1, a.Value());
    EXPECT_EQ(0, b.Value());
    EXPECT_EQ(0, m_undo.GetDepth());
    EXPECT_EQ(1, m_undo.GetCount());
    EXPECT_EQ(earlier, m_undo.GetNewestTransaction());
    EXPECT_EQ(earlier, m_undo.GetLastCompletedTransaction());
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(0, a.Value());
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(1, a.Value());
}

TEST_F(ManagerTest, ReopenNeedsACompletedTransaction) {
    EXPECT_FALSE(m_undo.ReopenLastTransaction());
    EXPECT_EQ(0, m_undo.GetDepth());
    EXPECT_EQ(nullptr, m_undo.GetLastCompletedTransaction());
}

TEST_F(ManagerTest, DisabledManagerDoesNothing) {
    CUndoManager off(0);
    CToyValue a(nullptr);
    // A manager built with 0 is disabled: begin gives no transaction, and the matching end is
    // still allowed.
    EXPECT_EQ(nullptr, off.BeginTransaction("Set"));
    a.SetValue(&off, 4);
    off.EndTransaction();
    EXPECT_EQ(4, a.Value());
    EXPECT_EQ(0, off.GetCount());
    EXPECT_FALSE(off.Undo());
    EXPECT_FALSE(off.RollBackTransaction());
    EXPECT_FALSE(off.ReopenLastTransaction());
    EXPECT_EQ(nullptr, off.GetLastCompletedTransaction());
    EXPECT_FALSE(a.HasHistory());
}

TEST_F(ManagerTest, ViewObjectStateOpensEveryOutermostTransaction) {
    CToyValue view(nullptr, 1), a(nullptr);
    m_undo.SetViewObject(&view);

    m_undo.BeginTransaction("Outer");
    m_undo.BeginTransaction("Inner");
    view.SetValue(&m_undo, 2);  // the view's state at the outer begin is kept
    a.SetValue(&m_undo, 5);
    m_undo.EndTransaction();
    m_undo.EndTransaction();
    CUndoTransaction* t = m_undo.GetNewestTransaction();
    // One atom for the view and one for a: the outer begin saved the view at 1, so neither the
    // inner begin nor the setter saves it again.
    ASSERT_EQ(2, AtomCount(t));
    // Atoms are newest first: the view's is the last one.
    EXPECT_EQ(&view, t->GetFirstAtom()->GetNext()->GetObject());

    // With force, a transaction that saved only the view's state stays.
    m_undo.BeginTransaction("Only view");
    m_undo.EndTransaction(1, 1);
    EXPECT_EQ(2, m_undo.GetCount());
    // Without force it is dropped.
    m_undo.BeginTransaction("Only view");
    m_undo.EndTransaction(1, 0);
    EXPECT_EQ(2, m_undo.GetCount());

    // No manager, so no record: the 3 is simply overwritten. The first undo gives the view its
    // state at the begin of the kept transaction, 2, and the second gives 1.
    view.SetValue(nullptr, 3);
    ASSERT_TRUE(m_undo.Undo());
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(1, view.Value());
    EXPECT_EQ(0, a.Value());
    // view is local and m_undo outlives it, so the manager must give up the pointer before the
    // test returns.
    m_undo.SetViewObject(nullptr);
    m_undo.ClearAll();
}

TEST_F(ManagerTest, TrimOldestStopsAtTheOpenAndAtUndoneTransactions) {
    CToyValue a(nullptr);
    for (int v = 1; v <= 4; ++v) {
        m_undo.BeginTransaction("Set");
        a.SetValue(&m_undo, v);
        m_undo.EndTransaction();
    }
    ASSERT_TRUE(m_undo.Undo());
    // Four transactions, the last undone: trimming one leaves 3. In this test the result is true
    // while entries remain and false once the history is empty.
    EXPECT_TRUE(m_undo.TrimOldest(1, 0));
    EXPECT_EQ(3, m_undo.GetCount());
    EXPECT_TRUE(m_undo.TrimOldest(10, 0));  // stops at the undone one
    EXPECT_EQ(1, m_undo.GetCount());
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(4, a.Value());
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_FALSE(m_undo.Undo());
    EXPECT_FALSE(m_undo.TrimOldest(10, 1));  // discards the redo list
    EXPECT_EQ(0, m_undo.GetCount());
    EXPECT_EQ(nullptr, m_undo.GetRedoPosition());
    EXPECT_EQ(nullptr, m_undo.GetNewestTransaction());
    EXPECT_EQ(3, a.Value());

    m_undo.BeginTransaction("Open");
    a.SetValue(&m_undo, 9);
    // Even with 1 as the second argument the open transaction is left, as it is still being
    // recorded.
    EXPECT_TRUE(m_undo.TrimOldest(10, 1));
    EXPECT_EQ(1, m_undo.GetCount());
    m_undo.EndTransaction();
}

}  // namespace
}  // namespace KE
