#pragma once
// CEngraveBracket: a brace or square bracket that groups the staves of a run
// of tracks, kept in the bracket list of a conductor measure. Each system
// draws it through its drawn twin, which reads and changes it through
// CBracketItem.
#include <string>

#include "scrivel/layout/BracketItem.h"
#include "scrivel/song/Engrave.h"

namespace KE {

class CEngraveBracket;
class CEngraveBracketList;

// Kinds as stored.
enum : int {
    kEngraveBrace = 0,
    kEngraveSquareBracket = 1,
};

// Undo state of a bracket: the engraved object's, then list, next, kind,
// names, tracks, the unused value and both offsets. Left out: the drawn twin.
class CEngraveBracketUndoSnapshot : public CEngraveUndoSnapshot {
public:
    CEngraveBracketList* list = nullptr;
    CEngraveBracket* next = nullptr;
    int kind = kEngraveSquareBracket;
    std::string fullName, shortName;
    CTrack* firstTrack = nullptr;
    CTrack* lastTrack = nullptr;
    int third = 0;
    int top = 0, bottom = 0;
};

class CEngraveBracket : public CEngrave, public CBracketItem {
    DECLARE_SERIAL(CEngraveBracket)
public:
    CEngraveBracket() = default;
    // An empty square bracket appended to the list.
    CEngraveBracket(CUndoManager* undo, CEngraveBracketList* list);
    CEngraveBracket(CUndoManager* undo, CTrack* first, CTrack* last, int kind, CEngraveBracketList* list,
                    const std::string* fullName);
    // Kind, names, tracks, the unused value and offsets of the other bracket.
    CEngraveBracket(CUndoManager* undo, const CEngraveBracket& other, CEngraveBracketList* list);

    // List, kind, tracks, the unused value, offsets; names from 515 and 516 on.
    void Serialize(CArchive& ar) override;
    int IsBracket() const override { return 1; }
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }
    // Leaves its list first.
    void OnDelete(CUndoManager* undo) override;

    CEngraveBracketList* GetList() const { return m_pList; }
    void SetListField(CEngraveBracketList* list) { m_pList = list; }
    CEngraveBracket* GetNext() const { return m_pNext; }
    void SetNextField(CEngraveBracket* next) { m_pNext = next; }
    int GetKind() const { return m_nKind; }
    const std::string& GetFullName() const { return m_fullName; }
    const std::string& GetShortName() const { return m_shortName; }
    int GetThirdValue() const { return m_nThird; }

    // ---- CBracketItem ----
    LONG GetType() const override { return m_nKind; }
    CTrack* GetFirstTrack() const override { return m_pFirstTrack; }
    CTrack* GetLastTrack() const override { return m_pLastTrack; }
    std::string GetLongGroupName() const override { return m_fullName; }
    std::string GetShortGroupName() const override { return m_shortName; }
    LONG GetTopAdjustment() const override { return m_nTop; }
    LONG GetBottomAdjustment() const override { return m_nBottom; }
    void SetType(CUndoManager* undo, LONG type) override;
    void SetFirstTrack(CUndoManager* undo, CTrack* track) override;
    void SetLastTrack(CUndoManager* undo, CTrack* track) override;
    void SetGroupNames(CUndoManager* undo, const std::string& longName, const std::string& shortName) override;
    void SetTopAdjustment(CUndoManager* undo, LONG value) override;
    void SetBottomAdjustment(CUndoManager* undo, LONG value) override;
    // ---- CEngraveLink ----
    COndrel* GetDrawnTwin() const override { return m_pLinked; }
    void SetDrawnTwin(COndrel* twin) override { m_pLinked = twin; }
    void DeleteFromSong(CUndoManager* manager, bool) override { DeleteUndoable(manager); }

    // ---- undo ----
    CUndoSnapshot* CreateSnapshot() override { return new CEngraveBracketUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveBracketUndoSnapshot& s) {
        CEngrave::VisitSnapshotFields(visit, s);
        visit(m_pList, s.list);
        visit(m_pNext, s.next);
        visit(m_nKind, s.kind);
        visit(m_fullName, s.fullName);
        visit(m_shortName, s.shortName);
        visit(m_pFirstTrack, s.firstTrack);
        visit(m_pLastTrack, s.lastTrack);
        visit(m_nThird, s.third);
        visit(m_nTop, s.top);
        visit(m_nBottom, s.bottom);
    }

private:
    void attach(CUndoManager* undo);
    // Records the bracket and marks the layout of its measure changed.
    void touchLayout(CUndoManager* undo);

    CEngraveBracketList* m_pList = nullptr;
    CEngraveBracket* m_pNext = nullptr;
    int m_nKind = kEngraveSquareBracket;
    std::string m_fullName;
    std::string m_shortName;
    CTrack* m_pFirstTrack = nullptr;
    CTrack* m_pLastTrack = nullptr;
    int m_nThird = 0;
    int m_nTop = 0;
    int m_nBottom = 0;
    COndrel* m_pLinked = nullptr;
};

}  // namespace KE
