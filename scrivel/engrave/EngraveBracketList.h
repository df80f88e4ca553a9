#pragma once
// CEngraveBracketList: the brackets of the song, a singly linked list that
// hangs on a conductor measure (in practice the first). It owns its brackets.
#include <vector>

#include "scrivel/song/Engrave.h"

namespace KE {

class CConductor;
class CConductorMeasure;
class CEngraveBracket;

class CEngraveBracketListUndoSnapshot : public CEngraveUndoSnapshot {
public:
    CEngraveBracket* first = nullptr;
};

class CEngraveBracketList : public CEngrave {
    DECLARE_SERIAL(CEngraveBracketList)
public:
    CEngraveBracketList() = default;
    // Attaches itself to the measure.
    CEngraveBracketList(CUndoManager* undo, CConductorMeasure* measure);
    // The same, with a copy of every bracket of the other list in order.
    CEngraveBracketList(CUndoManager* undo, const CEngraveBracketList& other, CConductorMeasure* measure);

    // A count word and the brackets; files up to 448 hold an object list.
    void Serialize(CArchive& ar) override;
    int IsBracketList() const override { return 1; }
    // Deletes its brackets.
    void OnDelete(CUndoManager* undo) override;

    CEngraveBracket* GetFirst() const { return m_pFirst; }
    std::vector<CEngraveBracket*> GetBrackets() const;
    int GetCount() const;
    void Add(CUndoManager* undo, CEngraveBracket* bracket, bool atFront);
    void Remove(CUndoManager* undo, CEngraveBracket* bracket);
    // The first bracket that starts at the track, deleted.
    void RemoveBracketOfTrack(CUndoManager* undo, CTrack* track);
    CEngraveBracket* AddBracket(CUndoManager* undo, CTrack* first, CTrack* last, int kind, const std::string* name);

    // The measure's list, made when asked.
    static CEngraveBracketList* GetOrAdd(CUndoManager* undo, CConductorMeasure* measure, bool create);
    // The list of the conductor's measure of that index; with create the
    // measure and the list are made when missing.
    static CEngraveBracketList* GetOfMeasure(CUndoManager* undo, CConductor& conductor, int index, bool create);
    // The list of the highest measure from `to` down to `from` that has one.
    static CEngraveBracketList* FindBefore(const CConductor& conductor, int from, int to);

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveBracketListUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveBracketListUndoSnapshot& s) {
        CEngrave::VisitSnapshotFields(visit, s);
        visit(m_pFirst, s.first);
    }

private:
    CEngraveBracket* m_pFirst = nullptr;
};

}  // namespace KE
