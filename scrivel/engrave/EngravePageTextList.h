#pragma once
// CEngravePageTextList: the song's page texts in the order they were made.
// Pages are filled by walking it; it owns its page texts.
#include "scrivel/engrave/EngravePageText.h"
#include "undo/UndoableTypedPtrList.h"

namespace KE {

class CSong;

class CEngravePageTextList : public CUndoableTypedPtrList<CUndoableObList, CEngravePageText*> {
    DECLARE_SERIAL(CEngravePageTextList)
public:
    CEngravePageTextList() : CUndoableTypedPtrList(nullptr, 10) {}
    CEngravePageTextList(CUndoManager* undo, CSong* song) : CUndoableTypedPtrList(undo, 10), m_pSong(song) {}
    ~CEngravePageTextList() override;

    // The list, then the song.
    void Serialize(CArchive& ar) override;
    // The texts go with the list.
    void OnDelete(CUndoManager* undo) override;

    CSong* GetSong() const { return m_pSong; }
    // The song's list, made (undoably) when the song has none and asked for.
    static CEngravePageTextList* GetOrAdd(CUndoManager* undo, CSong& song, bool create);
    // A copy of every page text of the other list, in order; then the song's
    // page texts are marked changed.
    void CopyFrom(CUndoManager* undo, const CEngravePageTextList& other);
    // Another song's page texts (a template's title lines) into this song,
    // making its list if it has none. The song's page texts are marked
    // changed even when the other song has none, so pages are laid out again.
    static void CopyPageTexts(CUndoManager* undo, CSong& song, const CSong& other);
    // The undo snapshot's copy keeps its own meaning beside this one.
    using CUndoableTypedPtrList::CopyFrom;

private:
    CSong* m_pSong = nullptr;
};

}  // namespace KE
