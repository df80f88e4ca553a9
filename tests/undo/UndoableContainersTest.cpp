// Undoable arrays and lists: the same elements come back in their places.
#include <vector>

#include "UndoFixture.h"
#include "platform/core/Archive.h"
#include "undo/UndoableTypedPtrArray.h"

namespace KE {
namespace {

using CToyValueArray = CUndoableTypedPtrArray<CUndoableObArray, CToyValue*>;

// Gives each test six values, 0 to 5, that the test itself owns. The containers only store
// pointers to them, so removing an element or freeing a container never frees a value, and the
// destructor can delete all six. They are created with a null manager and so bring no history of
// their own.
class ContainerTest : public UndoTest {
protected:
    ContainerTest() {
        for (int i = 0; i < 6; ++i) m_items.push_back(new CToyValue(nullptr, i));
    }
    ~ContainerTest() override {
        for (CToyValue* v : m_items) delete v;
    }

    // Reads the list forwards and backwards and compares both with the stored count. An undo that
    // repaired only one of the two link directions, or forgot the count, would show up here in
    // whichever test calls it.
    std::vector<CObject*> Contents(const CUndoableObList& list) const {
        std::vector<CObject*> out;
        for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
        // Walking back must meet the same nodes.
        std::vector<CObject*> back;
        // Inserting at the front turns the backward walk into forward order, so the two vectors
        // match exactly when the links agree.
        for (POSITION pos = list.GetTailPosition(); pos;) back.insert(back.begin(), list.GetPrev(pos));
        EXPECT_EQ(out, back);
        EXPECT_EQ(static_cast<int>(out.size()), list.GetCount());
        return out;
    }
    static std::vector<CObject*> Contents(const CUndoableObArray& array) {
        std::vector<CObject*> out;
        for (int i = 0; i < array.GetSize(); ++i) out.push_back(array.GetAt(i));
        return out;
    }
    CObject* Item(int i) const { return m_items[static_cast<size_t>(i)]; }

    std::vector<CToyValue*> m_items;
};

TEST_F(ContainerTest, ListRemoveAllComesBackInOrder) {
    CToyValueList list(nullptr);
    // The plain AddTail is not recorded, so the filled list is the starting state and not a step
    // of its own.
    for (int i = 0; i < 3; ++i) list.AddTail(Item(i));
    const auto before = Contents(list);

    m_undo.BeginTransaction("Clear");
    list.RemoveAllUndoable(&m_undo);
    EXPECT_TRUE(list.IsEmpty());
    m_undo.EndTransaction();

    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(before, Contents(list));
    EXPECT_EQ(3, list.GetCount());
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(nullptr, list.GetHeadPosition());
    // A second undo after the redo shows that the records can be applied again and again, and are
    // not used up by the first round.
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(before, Contents(list));
}

TEST_F(ContainerTest, ListRemoveAndInsertInOneTransaction) {
    CToyValueList list(nullptr);
    POSITION first = list.AddTail(Item(0));
    POSITION second = list.AddTail(Item(1));
    list.AddTail(Item(2));
    const auto before = Contents(list);

    m_undo.BeginTransaction("Replace");
    list.RemoveAtUndoable(&m_undo, second);
    // Inserts at the very spot where a node was just removed, so the neighbours noted by the two
    // records overlap. Undo only finds the old order if it takes the insertion back before the
    // removal.
    POSITION added = list.InsertAfterUndoable(&m_undo, first, Item(3));
    EXPECT_EQ(Item(3), list.GetAt(added));
    EXPECT_EQ((std::vector<CObject*>{Item(0), Item(3), Item(2)}), Contents(list));
    m_undo.EndTransaction();

    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(before, Contents(list));
    // A POSITION held from before the removal is valid again after undo, which creating a new node
    // for the element would not ensure.
    EXPECT_EQ(second, list.Find(Item(1)));  // the very same node is back
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ((std::vector<CObject*>{Item(0), Item(3), Item(2)}), Contents(list));
}

TEST_F(ContainerTest, ListInsertOperationsAndNullPositions) {
    CToyValueList list(nullptr);
    m_undo.BeginTransaction("Insert");
    POSITION b = list.AddTailUndoable(&m_undo, Item(1));
    list.AddHeadUndoable(&m_undo, Item(0));
    list.InsertBeforeUndoable(&m_undo, b, Item(2));
    list.InsertBeforeUndoable(&m_undo, nullptr, Item(3));  // head
    list.InsertAfterUndoable(&m_undo, nullptr, Item(4));   // tail
    // Step by step the list is 1, then 0 1, then 0 2 1. A null position inserts before everything,
    // giving 3 0 2 1, or after everything, giving 3 0 2 1 4.
    EXPECT_EQ((std::vector<CObject*>{Item(3), Item(0), Item(2), Item(1), Item(4)}), Contents(list));
    m_undo.EndTransaction();
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_TRUE(Contents(list).empty());
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ((std::vector<CObject*>{Item(3), Item(0), Item(2), Item(1), Item(4)}), Contents(list));
}

TEST_F(ContainerTest, ListChangesAcrossNestedAndSeparateTransactions) {
    CToyValueList list(nullptr);
    for (int i = 0; i < 4; ++i) list.AddTail(Item(i));
    const auto v0 = Contents(list);

    m_undo.BeginTransaction("Outer");
    list.RemoveAtUndoable(&m_undo, list.FindIndex(1));
    m_undo.BeginTransaction("Inner");
    list.AddHeadUndoable(&m_undo, Item(4));
    list.RemoveAtUndoable(&m_undo, list.GetTailPosition());
    // The inner changes join the outer transaction, so a single undo later goes back from v1 to
    // v0.
    m_undo.EndTransaction();
    list.InsertAfterUndoable(&m_undo, list.GetHeadPosition(), Item(5));
    m_undo.EndTransaction();
    const auto v1 = Contents(list);
    // From 0 1 2 3, removing index 1 gives 0 2 3. The inner transaction makes it 4 0 2 3 and then
    // 4 0 2, and inserting after the head gives 4 5 0 2.
    EXPECT_EQ((std::vector<CObject*>{Item(4), Item(5), Item(0), Item(2)}), v1);

    m_undo.BeginTransaction("Second");
    list.RemoveAllUndoable(&m_undo);
    list.AddTailUndoable(&m_undo, Item(3));
    m_undo.EndTransaction();
    const auto v2 = Contents(list);

    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(v1, Contents(list));
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(v0, Contents(list));
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(v1, Contents(list));
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(v2, Contents(list));
}

TEST_F(ContainerTest, ListCreatedInTheTransactionRecordsNothing) {
    m_undo.BeginTransaction("New list");
    auto* list = new CToyValueList(&m_undo);
    list->AddTailUndoable(&m_undo, Item(0));
    list->RemoveAtUndoable(&m_undo, list->GetHeadPosition());
    list->AddTailUndoable(&m_undo, Item(1));
    CUndoAtom* atom = list->GetNewestAtom();
    EXPECT_EQ(CUndoAtom::stateCreated, atom->GetState());
    // Undoing the creation takes the whole list out, so the changes to its elements need no
    // records in this transaction.
    EXPECT_EQ(nullptr, atom->GetData());
    m_undo.EndTransaction();
    m_undo.BeginTransaction("Delete list");
    list->DeleteUndoable(&m_undo);
    m_undo.EndTransaction();
    ASSERT_TRUE(m_undo.Undo());
    // The deleted list kept its content, so undo brings it back with the one element it had.
    EXPECT_EQ((std::vector<CObject*>{Item(1)}), Contents(*list));
    m_undo.ClearAll();
    // The deletion was undone before the history was cleared, so the list belongs to the test
    // again.
    delete list;
}

TEST_F(ContainerTest, LongHistoryOfOneListIsUndoneAndFreed) {
    // Many records on one atom: applying and freeing them must not recurse.
    constexpr int kCount = 200000;
    CToyValueList list(nullptr);
    // The same six values are used over and over, so the records must identify nodes and not
    // elements.
    for (int i = 0; i < kCount; ++i) list.AddTail(Item(i % 6));
    m_undo.BeginTransaction("Clear");
    list.RemoveAllUndoable(&m_undo);
    m_undo.EndTransaction();
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(kCount, list.GetCount());
    // The last index is 199999, and 199999 % 6 is 1, so the tail must be Item(1) again.
    EXPECT_EQ(Item((kCount - 1) % 6), list.GetTail());
    m_undo.ClearAll();
}

TEST_F(ContainerTest, NullManagerIsThePlainCollection) {
    CToyValueList list(nullptr);
    CToyValueArray array(nullptr);
    CUndoManager off(0);
    // The cast gives both entries of the braced list the same type. The null manager and the
    // manager of size 0 must behave alike.
    for (CUndoManager* m : {static_cast<CUndoManager*>(nullptr), &off}) {
        POSITION p = list.AddTailUndoable(m, Item(0));
        list.InsertBeforeUndoable(m, p, Item(1));
        list.RemoveAtUndoable(m, p);
        array.AddUndoable(m, Item(0));
        array.InsertAtUndoable(m, 0, Item(1), 2);
        array.RemoveAtUndoable(m, 1);
        array.SetAtUndoable(m, 0, Item(2));
    }
    // Each round adds 0, puts 1 before it and removes the 0 again, which leaves one more 1 per
    // round.
    EXPECT_EQ((std::vector<CObject*>{Item(1), Item(1)}), Contents(list));
    // The first round goes 0, then 1 1 0, then 1 0, then 2 0. The second starts from 2 0 0,
    // becomes 1 1 2 0 0, then 1 2 0 0, and ends as 2 2 0 0.
    EXPECT_EQ((std::vector<CObject*>{Item(2), Item(2), Item(0), Item(0)}), Contents(array));
    EXPECT_FALSE(list.HasHistory());
    EXPECT_FALSE(array.HasHistory());
    list.RemoveAllUndoable(nullptr);
    array.RemoveAllUndoable(nullptr);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(array.IsEmpty());
}

TEST_F(ContainerTest, ArrayRemoveAndInsertUndo) {
    CToyValueArray array(nullptr);
    for (int i = 0; i < 6; ++i) array.Add(Item(i));
    const auto before = Contents(array);

    m_undo.BeginTransaction("Remove");
    // Removes three elements from index 2 on, so 2, 3 and 4 go and 0, 1 and 5 close up.
    array.RemoveAtUndoable(&m_undo, 2, 3);
    EXPECT_EQ((std::vector<CObject*>{Item(0), Item(1), Item(5)}), Contents(array));
    m_undo.EndTransaction();
    m_undo.BeginTransaction("Insert");
    // Puts four copies of one pointer at index 1, and 3 + 4 gives the size of 7.
    array.InsertAtUndoable(&m_undo, 1, Item(4), 4);
    EXPECT_EQ(7, array.GetSize());
    m_undo.EndTransaction();

    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(3, array.GetSize());
    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(before, Contents(array));
    ASSERT_TRUE(m_undo.Redo());
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ((std::vector<CObject*>{Item(0), Item(4), Item(4), Item(4), Item(4), Item(1), Item(5)}), Contents(array));
}

TEST_F(ContainerTest, ArraySetAddAndRemoveAllInOneTransaction) {
    CToyValueArray array(nullptr);
    array.Add(Item(0));
    array.Add(Item(1));
    const auto before = Contents(array);

    m_undo.BeginTransaction("Edit");
    array.SetAtUndoable(&m_undo, 1, Item(2));
    // The result is the index of the new element: two were there, so it lands at 2.
    EXPECT_EQ(2, array.AddUndoable(&m_undo, Item(3)));
    m_undo.BeginTransaction("Nested");
    array.RemoveAllUndoable(&m_undo);
    array.AddUndoable(&m_undo, Item(4));
    m_undo.EndTransaction();
    array.InsertAtUndoable(&m_undo, 3, Item(5));  // past the end: grows with nulls
    // After the nested part the array holds only 4. Inserting at index 3 fills indices 1 and 2
    // with null, so readers of an array must expect null elements.
    EXPECT_EQ((std::vector<CObject*>{Item(4), nullptr, nullptr, Item(5)}), Contents(array));
    m_undo.EndTransaction();
    const auto after = Contents(array);

    ASSERT_TRUE(m_undo.Undo());
    EXPECT_EQ(before, Contents(array));
    ASSERT_TRUE(m_undo.Redo());
    EXPECT_EQ(after, Contents(array));
    EXPECT_EQ(Item(4), array[0]);
}

TEST_F(ContainerTest, ArrayIndicesOutOfRangeThrow) {
    CToyValueArray array(nullptr);
    array.Add(Item(0));
    m_undo.BeginTransaction("Bad");
    EXPECT_THROW(array.RemoveAtUndoable(&m_undo, 0, 2), std::out_of_range);
    // With one element, index 1 is out of range for setting, while inserting at or past the end is
    // allowed and only a negative index is refused.
    EXPECT_THROW(array.SetAtUndoable(&m_undo, 1, Item(1)), std::out_of_range);
    EXPECT_THROW(array.GetAt(-1), std::out_of_range);
    EXPECT_THROW(array.InsertAtUndoable(&m_undo, -1, Item(1)), std::out_of_range);
    m_undo.EndTransaction();
    // The ranges must be checked before anything is recorded or moved. Otherwise the failed calls
    // would leave a step behind that undoes nothing.
    EXPECT_EQ(0, m_undo.GetCount());  // nothing was recorded
    EXPECT_EQ(1, array.GetSize());
}

TEST_F(ContainerTest, ContainersSerializeTheirElements) {
    CToyValueList list(nullptr);
    CToyValueArray array(nullptr);
    for (int i = 0; i < 3; ++i) {
        list.AddTail(Item(i));
        array.Add(Item(i));
    }
    std::vector<std::uint8_t> bytes;
    {
        // The inner scope ends the writing archive before its bytes are read.
        CArchive out(bytes);
        list.Serialize(out);
        array.Serialize(out);
    }
    CToyValueList list2(nullptr);
    CToyValueArray array2(nullptr);
    CArchive in(bytes.data(), bytes.size());
    list2.Serialize(in);
    array2.Serialize(in);
    ASSERT_EQ(3, list2.GetCount());
    ASSERT_EQ(3, array2.GetSize());
    // Both containers were written to one archive with the same elements. Reading gives one object
    // for both, so the two arrays of pointers agree.
    EXPECT_EQ(array2.GetAt(1), list2.GetAt(list2.FindIndex(1)));  // shared, read once
    for (int i = 0; i < 3; ++i) EXPECT_EQ(i, array2.GetAt(i)->Value());
    // The loaded objects belong to the test. Going through the archive's list deletes each one
    // once, though both containers point to it.
    for (CObject* o : in.LoadedObjects()) delete o;
}

TEST_F(ContainerTest, TypedContainerRefusesElementsOfAnotherClass) {
    // A plain list may hold any class; a typed one only its element class.
    CUndoableObList inner(nullptr);
    CUndoableObList outer(nullptr);
    outer.AddTail(&inner);
    std::vector<std::uint8_t> bytes;
    {
        CArchive out(bytes);
        outer.Serialize(out);
    }
    CToyValueList typed(nullptr);
    CArchive in(bytes.data(), bytes.size());
    EXPECT_THROW(typed.Serialize(in), CArchiveException);
    // The element of the wrong class must not get into the list before the exception, as code
    // using the typed list casts its elements.
    EXPECT_TRUE(typed.IsEmpty());
    // The refused object had already been created by the archive, so it still has to be deleted
    // here.
    for (CObject* o : in.LoadedObjects()) delete o;

    // A count larger than the bytes can hold is refused before allocating.
    const std::uint8_t damaged[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    CArchive bad(damaged, sizeof damaged);
    CToyValueArray array(nullptr);
    EXPECT_THROW(array.Serialize(bad), CArchiveException);
}

}  // namespace
}  // namespace KE
