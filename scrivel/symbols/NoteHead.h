#pragma once
// CNoteHead: one note of a chord as drawn: its head glyph at a staff step,
// its accidental, its augmentation dots and its ties to the neighbouring
// notes of a tied series. It is bound to the engraved note it shows; pitch,
// velocities and played times live there, the note head holds only what the
// engraving pass decided for the drawing. The note-level edits (pitch,
// length, timing, moves, ties) act through it (NoteHeadEdits.cpp).
#include <functional>
#include <string>

#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/score/OndrelLinkedToEngrave.h"
#include "scrivel/score/OndrelPtr.h"

namespace tinyxml2 {
class XMLElement;
}  // namespace tinyxml2

namespace KE {

class CChord;
class CEngraveNoteLink;
class CEngraveOrnamentLink;
class CMeasure;
class CScorePage;
class CScrivelDC;
class CTie;

// Accidental codes of note heads.
enum : LONG { kAccidentalNone = 16, kCourtesyOffset = 8, kDrumHeadOffset = 40 };

class CNoteHead : public COndrelLinkedToEngrave {
    DECLARE_DYNAMIC(CNoteHead)

public:
    // Links itself to the engraved note and enters the chord at its pitch.
    CNoteHead(CChord* chord, LONG staffStep, CEngraveNoteLink* note);
    ~CNoteHead() override;

    // ---- structure ----
    CChord* GetChord() const { return m_chord; }
    void SetChord(CChord* chord) { m_chord = chord; }
    CEngraveNoteLink* GetEngraveNote() const { return m_note; }
    // The next head of the chord (lower pitch), or null.
    CNoteHead* GetNextInChord() const;

    // ---- the note ----
    // The engraved note's pitch; 0 without one.
    int GetPitch() const;
    // Pitch + octave shift (0..127) less the track's transposition when the
    // part shows transposed pitches.
    int GetPlaybackPitch() const;
    int GetVoice() const;
    // Each an internal error without an engraved note.
    int GetVelocity() const;
    int GetReleaseVelocity() const;
    LONG GetPerformedAttackTick() const;
    LONG GetPerformedReleaseTick() const;
    // The played span as a bar around the head (the head's coordinates);
    // false when there is none: the head continues a tie on its staff, or
    // it has no played note or measure.
    bool GetPerformanceBar(COndrelDC* dc, CRect& bar) const;
    CLocation GetEngraveLocation() const;
    CLocation GetNotesStartLocation() const;
    CLocation GetHeadLocation() const;
    std::string GetDescription() const;
    CEngraveOrnamentLink* GetOrnament() const;

    // ---- ties and the tied series ----
    CTie* GetTieIn() const { return m_tieIn; }
    CTie* GetTieOut() const { return m_tieOut; }
    void SetTieIn(CTie* tie) { m_tieIn = tie; }
    void SetTieOut(CTie* tie) { m_tieOut = tie; }
    CNoteHead* GetPreviousTied() const;
    CNoteHead* GetNextTied() const;
    CNoteHead* GetFirstOfSeries() const;
    CNoteHead* GetLastOfSeries() const;
    CLocation GetSeriesEndLocation() const;
    void GetLengths(bool written, LONG& length, LONG* before, LONG* after) const;
    CNoteHead* FindHeadOfSeriesAt(const CLocation& location) const;
    CTie* FindTieEndingAt(const CLocation& location) const;

    // ---- drawing facts ----
    bool IsLeftOfStem() const;
    bool IsTopOfCell() const;
    // The glyph of the head: the record's shape, else the chord's kind.
    LONG GetHeadGlyph() const;
    // 'A'..'G' and the accidental of the head under the chord's clef; ' ' and
    // 16 without a pitched clef; an unknown clef is an internal error.
    void GetLetterAndAccidental(char& letter, LONG& accidental) const;
    // The device x of the head column's centre and the side the glyph takes.
    void GetGlyphPlacement(CScrivelDC& dc, LONG& centre, bool& rightSide, bool& farSide) const;

    // ---- stored per-note choices (undoable) ----
    void SetCourtesyAccidental(bool on);
    bool HasCourtesyAccidental() const;
    void ApplyCourtesyAccidental();
    void SetSpelling(LONG value);
    bool GetSpelling(LONG& value, bool& isExplicit) const;
    bool HasExplicitSpelling() const;
    void ClearSpelling();
    void SetHeadShape(LONG shape);
    void SetVelocity(int value);
    void SetReleaseVelocity(int value);
    // On a drum staff of kind 5 every code but 16 goes to the drum-head group.
    void SetAccidentalCode(LONG code);
    LONG GetAccidentalCode() const { return m_accidental; }
    void SetDotOffsets(LONG x, LONG y) { m_dotX = x, m_dotY = y; }
    void SetAccidentalOffset(LONG x) { m_accidentalX = x; }
    LONG GetAccidentalOffset() const { return m_accidentalX; }
    LONG GetDotOffsetX() const { return m_dotX; }
    LONG GetDotOffsetY() const { return m_dotY; }

    // ---- enharmonic steps ----
    // One or two (direction +-2) steps up or down a letter; false when the
    // table gives the same accidental again (nothing changes).
    static bool EnharmonicStep(int pitch, int direction, LONG& staffStep, LONG& accidental);

    // ---- stored spellings (the engraving pass's spelling step) ----
    struct CStoredSpellingOptions {
        LONG clef = kClefTreble;  // the chord's clef
        bool usePlaybackPitch = false;
        bool clear = false;      // a spelling that changes nothing is forgotten
        bool replaying = false;  // the undo context replays: relative spellings stay
    };
    // The pass's letter rule: the staff step and accidental that spell a pitch
    // with a chosen letter (it knows the key); false when it has no answer.
    using SpellLetterRule = std::function<bool(int pitch, LONG letter, LONG& staffStep, LONG& accidental)>;
    void ApplyStoredSpelling(const CStoredSpellingOptions& options, const SpellLetterRule& letterRule);

    // ---- note-level edits (NoteHeadEdits.cpp) ----
    // Inside the caller's edit; a pitch outside 0..127 is refused (engine error
    // 18229).
    void SetPitch(CUndoManager* undo, int pitch, bool addTransposition);
    bool ChangePitch(int pitch, bool addTransposition);
    CScore* SetVoice(int voice);
    bool SetAsPerformedAttack(LONG tick);
    // Inside the caller's edit: a new engraved note in the target track with
    // this piece's place, length, tuplet and performance (engine error 10101
    // when none can be made).
    CEngraveNoteLink* CopyPieceToTrack(CUndoManager* undo, CTrack* target, int voice);
    bool SetAsPerformedRelease(LONG tick);
    // Engine errors 2402..2405 on refusal.
    bool CanChangeTiming() const;
    bool ChangeDuration(LONG length, LONG mode, bool fromChord);
    bool MoveNoteAttack(LONG ticks, bool shiftPerformed, bool performedToPosition, bool moveArticulation,
                        bool moveDynamics);
    bool MoveWholeNote(LONG ticks, LONG releaseShift, bool shiftPerformed, bool performedToPosition, bool keepLength,
                       bool moveArticulation, bool moveDynamics);
    bool MoveToTrack(CTrack* track, int voice);
    void AddTieTo(CNoteHead* other, bool flag);
    bool SetFingerPosition(LONG first, LONG second);
    bool GetFingerPosition(LONG& first, LONG& second) const;

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Note"; }
    COndrel* GetParent() const override;
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    bool GetOwnLocation(CLocation& location) const override;
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    // With forHitTest the head glyph alone.
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void OnRemoved() override;
    void SetEngrave(CEngraveLink* engrave) override;
    CEngraveLink* GetEngrave() const override;
    void DrawSelf(COndrelDC* dc) override;
    bool CanPlay() const override { return true; }
    // Lights or puts out every head of the tied series; a note whose event
    // was sent more than 100 ms ago is not lit (false).
    bool SetPlaying(bool on) override;
    // The series as it sounds, on the page of that index (no chords).
    void DrawPlaying(COndrelDC* dc, DWORD pageIndex) override;
    void AccumulateSides(CAccumulateSide& info) override;
    bool GetLocation(CLocation& location) const override;
    CMidiEvent* GetEvent() const override;

    // Flags on every head of the series (and their chords and ties when asked).
    void SetFlagsOnSeries(DWORD bits, int mode, bool withChords);
    // Draws the heads of the series that stand on the page (and their chords
    // when asked), with the pieces of their ties there.
    void DrawSeries(COndrelDC* dc, CScorePage* page, bool withChords);

    // ---- layout fields, set by the engraving pass ----
    LONG m_step = 0;
    // Semitones from written to sounding pitch (octave lines).
    LONG m_octaveShift = 0;
    // The side the engraving pass chose for a tie that leaves the measure (0: none).
    LONG m_crossingTieSide = 0;
    bool m_flipped = false;

private:
    // The chord's tremolo as an ornament of its first note's element.
    void ExportMusicXmlTremolo(CMusicXmlExportContext& context, tinyxml2::XMLElement* note) const;
    bool MoveNote(LONG ticks, bool shiftPerformed, bool performedToPosition, bool moveArticulation, bool moveDynamics,
                  bool wholeNote, LONG releaseShift, bool keepLength);
    CRect GlyphRect(CScrivelDC& dc) const;

    CEngraveNoteLink* m_note = nullptr;
    CChord* m_chord;
    LONG m_accidental = kAccidentalNone;
    LONG m_accidentalX = 0;
    LONG m_dotX = 0;
    LONG m_dotY = 0;
    CTie* m_tieOut = nullptr;
    CTie* m_tieIn = nullptr;
};

// A handle to a note head: the key of the first head of its tied series
// (track, measure, slice, voice, pitch) and copies of its engraved note's
// velocity and ticks.
class CNoteHeadPtr : public COndrelPtr {
public:
    explicit CNoteHeadPtr(CNoteHead* head);
    CNoteHeadPtr(CScore* score, CTrack* track, LONG measure, const CSlice& slice, int voice, int pitch,
                 int velocity = 0, LONG attack = 0, LONG release = 0);
    CNoteHeadPtr(const CNoteHeadPtr& other) = default;

    COndrelPtr* Clone() const override { return new CNoteHeadPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    int m_velocity = 0;
    LONG m_attack = 0;
    LONG m_release = 0;
    LONG m_writtenAttack = 0;
    CTrack* m_track = nullptr;
    LONG m_measure = 0;
    CSlice m_slice;
    int m_voice = 0;
    int m_pitch = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
