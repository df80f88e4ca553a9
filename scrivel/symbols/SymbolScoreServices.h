#pragma once
// CSymbolScoreServices: the score's services with the symbols' answers filled
// in (note heads, chords, rests, ties, beams, articulations, lyrics and text
// cells) on top of the layout's. The engine registers one at start; tests
// register it themselves.
#include "scrivel/layout/LayoutScoreServices.h"

namespace KE {

class CSymbolScoreServices : public CLayoutScoreServices {
public:
    // The process's instance, registered with the score.
    static void RegisterDefault();

    // ---- classes ----
    const CRuntimeClass* NoteHeadClass() const override;
    const CRuntimeClass* ChordClass() const override;
    const CRuntimeClass* RestClass() const override;
    const CRuntimeClass* TieClass() const override;
    const CRuntimeClass* BeamClass() const override;
    const CRuntimeClass* ArticulationClass() const override;
    const CRuntimeClass* LyricClass() const override;
    const CRuntimeClass* TextCellClass() const override;
    void GetSelectableClasses(std::vector<const CRuntimeClass*>& classes) const override;

    // ---- cells and chords ----
    void GetVoiceChords(COndrel* cell, COndrel*& single, COndrel*& upper, COndrel*& lower, bool includeRests) override;
    COndrel* GetCellOfChord(COndrel* chord) override;
    COndrel* GetChordOfNoteHead(COndrel* noteHead) override;
    COndrel* GetFirstNoteHead(COndrel* chord) override;
    COndrel* GetNextNoteHead(COndrel* noteHead) override;
    LONG GetVoice(COndrel* object) override;
    LONG GetChordKind(COndrel* chord) override;
    LONG GetPlayedLength(COndrel* chordOrRest) override;
    COndrel* GetBeam(COndrel* chord) override;
    void GetChordsOfBeam(COndrel* beam, std::vector<COndrel*>& chords) override;
    COndrel* GetArticulation(COndrel* chord) override;
    COndrel* GetChordOfArticulation(COndrel* articulation) override;
    LONG GetCollapsedTieLength(COndrel* chord) override;
    bool HasUntiedNote(COndrel* chord) override;
    bool GetOrnamentSpan(COndrel* chord, CLocation& start, CLocation& end) override;
    CLocation GetNoteHeadEndLocation(COndrel* noteHead) override;
    LONG GetPitch(COndrel* noteHead) override;
    COndrel* GetOutgoingTie(COndrel* noteHead) override;
    COndrel* GetPreviousTiedNoteHead(COndrel* noteHead) override;
    COndrel* GetNextTiedNoteHead(COndrel* noteHead) override;
    COndrel* GetTieStart(COndrel* tie) override;
    LONG GetTextCellFontSlot(COndrel* cell) override;
    void ResetTextCellWidth(COndrel* cell) override;
};

}  // namespace KE
