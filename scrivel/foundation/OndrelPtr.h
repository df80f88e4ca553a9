#pragma once
// COndrelPtr: a persistent handle to a drawn object. Drawn objects are rebuilt
// by every engraving pass and re-pagination, so nothing outside the drawn tree
// keeps a pointer to one across passes; it keeps a handle, keyed by the
// object's place in the song, which resolves to the current drawn object.
//
// Every live handle is registered in its song's handle list, so that the song
// can make the handles of a score resolve afresh after a pass.
#include "platform/core/Object.h"
#include "platform/core/Types.h"

namespace KE {

class COndrel;
class CScore;
class CScoreSong;

class COndrelPtr {
public:
    // Takes the object's score and song and registers with the song.
    explicit COndrelPtr(COndrel* object);
    // For handles made from a key rather than from an object.
    explicit COndrelPtr(CScore* score);
    COndrelPtr(const COndrelPtr& other);
    COndrelPtr& operator=(const COndrelPtr&) = delete;
    virtual ~COndrelPtr();

    // A new handle of the same class and key, registered with the song.
    virtual COndrelPtr* Clone() const = 0;
    // The run-time class of the objects this handle stands for.
    virtual const CRuntimeClass* GetTargetClass() const = 0;
    // Same target class and same key.
    virtual bool IsEqual(const COndrelPtr& other) const = 0;
    // The cached object when asked and there is one, else a fresh look-up that
    // is cached; null when there is no such object. An object of another class
    // than the handle's is an internal error.
    virtual COndrel* Resolve(bool useCached);

    CScore* GetScore() const { return m_score; }
    CScoreSong* GetSong() const { return m_song; }
    void ForgetResolvedObject() { m_cached = nullptr; }
    COndrel* GetCachedObject() const { return m_cached; }

    COndrelPtr* m_next = nullptr;  // the song's list of live handles
    COndrelPtr* m_prev = nullptr;
    LONG m_selected = 0;   // 1 while the entry counts as selected
    LONG m_partIndex = 0;  // the hit part when selected by point, else 0

protected:
    // The drawn object the key names in the handle's score, or null.
    virtual COndrel* LookUp() const = 0;
    void SetCachedObject(COndrel* object) { m_cached = object; }

private:
    friend class COndrelPtrList;
    void Register();

    CScore* m_score = nullptr;
    CScoreSong* m_song = nullptr;
    COndrel* m_cached = nullptr;
};

// The song's list of live handles (intrusive, through the handles' links).
class COndrelPtrList {
public:
    COndrelPtrList() = default;
    COndrelPtrList(const COndrelPtrList&) = delete;
    COndrelPtrList& operator=(const COndrelPtrList&) = delete;
    ~COndrelPtrList();

    void Add(COndrelPtr* ptr);
    void Remove(COndrelPtr* ptr);
    bool Contains(const COndrelPtr* ptr) const;
    int GetCount() const { return m_count; }
    COndrelPtr* GetHead() const { return m_head; }
    // Makes every handle of the score (every handle when null) look its object
    // up afresh on its next use.
    void ForgetResolvedObjects(const CScore* score);

private:
    COndrelPtr* m_head = nullptr;
    int m_count = 0;
};

}  // namespace KE
