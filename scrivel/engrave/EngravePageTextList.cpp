/*
 * Owns a song's page texts and copies them between songs. Deletion, with or without undo, first
 * collects the texts and empties the list, then deletes them, because a text's own Delete looks
 * itself up in the list and would disturb a running iteration. Copies append themselves through
 * their constructor, so CopyFrom keeps no pointer to them.
 */
#include "scrivel/engrave/EngravePageTextList.h"

#include <vector>

#include "platform/core/Archive.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Song.h"

namespace KE {

IMPLEMENT_SERIAL(CEngravePageTextList, CUndoableObList, VERSIONABLE_SCHEMA | 600)

CEngravePageTextList::~CEngravePageTextList() {
    if (IsReleased()) return;
    std::vector<CEngravePageText*> texts;
    for (POSITION pos = GetHeadPosition(); pos;) texts.push_back(GetNext(pos));
    RemoveAll();
    for (CEngravePageText* text : texts) text->DeleteUndoable(nullptr);
}

void CEngravePageTextList::OnDelete(CUndoManager* undo) {
    std::vector<CEngravePageText*> texts;
    for (POSITION pos = GetHeadPosition(); pos;) texts.push_back(GetNext(pos));
    RemoveAllUndoable(undo);
    for (CEngravePageText* text : texts) text->DeleteUndoable(undo);
}

void CEngravePageTextList::Serialize(CArchive& ar) {
    CUndoableObList::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_pSong);
        return;
    }
    m_pSong = ar.ReadObjectAs<CSong>();
    for (POSITION pos = GetHeadPosition(); pos;) {
        CEngravePageText* text = GetNext(pos);
        // The list deletes its texts: each must be listed once, by one list.
        if (!text || text->GetList()) RaiseDamagedSongData(&ar, "a page text listed twice or not at all");
        // A text loads with a null list pointer, so setting it here claims the text; a second
        // listing, here or in another list, then fails the check above.
        text->SetList(this);
    }
}

CEngravePageTextList* CEngravePageTextList::GetOrAdd(CUndoManager* undo, CSong& song, bool create) {
    auto* list = dynamic_cast<CEngravePageTextList*>(song.GetPageTextList());
    // If the song holds a list object of another class, it is not replaced and the result is null,
    // even with create.
    if (!list && create && !song.GetPageTextList()) {
        list = new CEngravePageTextList(undo, &song);
        song.SetPageTextList(undo, list);
    }
    return list;
}

void CEngravePageTextList::CopyFrom(CUndoManager* undo, const CEngravePageTextList& other) {
    // Collecting first keeps the loop finite if a list is copied into itself.
    std::vector<CEngravePageText*> texts;
    for (POSITION pos = other.GetHeadPosition(); pos;) texts.push_back(other.GetNext(pos));
    for (CEngravePageText* text : texts) new CEngravePageText(undo, this, *text);
    if (m_pSong) m_pSong->SetPageTextsChanged(1);
}

void CEngravePageTextList::CopyPageTexts(CUndoManager* undo, CSong& song, const CSong& other) {
    const auto* theirs = dynamic_cast<const CEngravePageTextList*>(other.GetPageTextList());
    // An empty source creates no list, yet the pages are still marked changed.
    CEngravePageTextList* mine = theirs && theirs->GetCount() > 0 ? GetOrAdd(undo, song, true) : nullptr;
    if (mine)
        mine->CopyFrom(undo, *theirs);
    else
        song.SetPageTextsChanged(1);
}

}  // namespace KE
