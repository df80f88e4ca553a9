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
#include "scrivel/song/OndrelPtrList.h"

namespace KE {

class COndrel;
class CScore;
class CScoreSong;

class COndrelPtr : public COndrelPtrListEntry {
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
    void ForgetResolvedObject() override { m_cached = nullptr; }
    CScore* GetListedScore() const override { return m_score; }
    void ForgetSong() override { m_song = nullptr; }
    COndrel* GetCachedObject() const { return m_cached; }

    LONG m_selected = 0;   // 1 while the entry counts as selected
    LONG m_partIndex = 0;  // the hit part when selected by point, else 0

protected:
    // The drawn object the key names in the handle's score, or null.
    virtual COndrel* LookUp() const = 0;
    void SetCachedObject(COndrel* object) { m_cached = object; }

private:
    void Register();

    CScore* m_score = nullptr;
    CScoreSong* m_song = nullptr;
    COndrel* m_cached = nullptr;
};

}  // namespace KE
