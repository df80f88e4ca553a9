#pragma once
// CChordCell: the staff-row cell (kind 11) that holds the chords of the three
// voices at one slice of a staff measure: voice 0 (single), 1 (upper) and 2
// (lower). A measure has at most one chord cell per slice. The cell owns its
// chords, newest first.
#include <vector>

#include "scrivel/layout/Cell.h"
#include "scrivel/layout/CellList.h"
#include "scrivel/symbols/CellKinds.h"

namespace KE {

class CChord;
class CLyric;
class CNoteHead;

class CChordCell : public CCell {
    DECLARE_DYNAMIC(CChordCell)

public:
    // Enters the time column of the slice in the measure's vertical measure
    // (made when missing) and the measure's staff-row list; a second chord
    // cell of the measure at that slice is an internal error.
    CChordCell(CMeasure* measure, const CSlice& slice);
    ~CChordCell() override;

    // ---- chords ----
    const CInlineList<CChord*>& GetChords() const { return m_chords; }
    CChord* GetFirstChord() const { return m_chords.empty() ? nullptr : m_chords.front(); }
    // Only chords call these.
    void PushChord(CChord* chord);
    void UnlinkChord(CChord* chord);
    // The first chord of the voice; voice 3 takes the first chord.
    CChord* FindChordForVoice(int voice) const;
    CChord* FindExactChordOfVoice(int voice) const;
    // The chord of each voice (the last of the list wins); rests only when asked.
    void GetVoiceChords(CChord*& single, CChord*& upper, CChord*& lower, bool includeRests) const;
    bool HasNotesInVoices(bool attackOnly, bool single, bool upper, bool lower) const;
    CNoteHead* GetTopNoteHead() const;
    CNoteHead* FindNoteHeadAtStep(LONG step) const;
    CLyric* FindLyric() const;
    // The largest right extent of the tie starts of heads with an outgoing tie.
    LONG GetMaxTieExtent(COndrelDC* dc) const;
    void GetVerticalExtent(COndrelDC* dc, bool staff, LONG& top, LONG& bottom) const;

    // ---- cell ----
    LONG GetKind() const override { return kStaffRowKind; }
    bool HoldsNotes() const override { return true; }
    bool HoldsNoteHeads() const override;
    std::string GetTypeName() const override { return "Chord Cell"; }
    bool ForEachChild(CListDescendentInfo& walk) override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void AccumulateSides(CAccumulateSide& info) override {}

private:
    // Most cells hold one chord or rest.
    CInlineList<CChord*> m_chords;
};

// Walks the note heads of a chord cell: the single chord's, then the upper
// chord's, then the lower chord's; with skipTied, heads reached by an
// incoming tie are passed over.
class CChordCellNoteIterator {
public:
    CNoteHead* Begin(const CChordCell* cell, bool skipTied);
    CNoteHead* Next();

private:
    CNoteHead* firstAcceptable(size_t chord, size_t head);

    std::vector<CChord*> m_chords;
    size_t m_chord = 0;
    size_t m_head = 0;
    CNoteHead* m_current = nullptr;
    bool m_skipTied = false;
};

}  // namespace KE
