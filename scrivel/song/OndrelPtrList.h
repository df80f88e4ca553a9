#pragma once
// The song's list of live drawn-object handles. The handles belong to the drawn
// tree, which lies above the song; the list knows a handle only as an entry
// that can name its score and forget the object it last resolved to.
namespace KE {

class CScore;

class COndrelPtrListEntry {
public:
    COndrelPtrListEntry() = default;
    // A copy is a handle of its own: it is not linked where the original is.
    COndrelPtrListEntry(const COndrelPtrListEntry&) {}
    COndrelPtrListEntry& operator=(const COndrelPtrListEntry&) = delete;
    virtual ~COndrelPtrListEntry() = default;
    virtual CScore* GetListedScore() const = 0;
    virtual void ForgetResolvedObject() = 0;
    // The list goes away before the handle: it must not reach back into the song.
    virtual void ForgetSong() = 0;

    COndrelPtrListEntry* m_next = nullptr;
    COndrelPtrListEntry* m_prev = nullptr;
};

// The song's list of live handles (intrusive, through the handles' links).
class COndrelPtrList {
public:
    COndrelPtrList() = default;
    COndrelPtrList(const COndrelPtrList&) = delete;
    COndrelPtrList& operator=(const COndrelPtrList&) = delete;
    ~COndrelPtrList();

    // Links the handle at the head; an internal error when it is linked already.
    void Add(COndrelPtrListEntry* ptr);
    // Unlinks the handle; an internal error when it is not in the list.
    void Remove(COndrelPtrListEntry* ptr);
    bool Contains(const COndrelPtrListEntry* ptr) const;
    int GetCount() const { return m_count; }
    COndrelPtrListEntry* GetHead() const { return m_head; }
    // Makes every handle of the score (every handle when null) look its object
    // up afresh on its next use.
    void ForgetResolvedObjects(const CScore* score);

private:
    COndrelPtrListEntry* m_head = nullptr;
    int m_count = 0;
};

}  // namespace KE
