#pragma once
// CEngraveNote: one written piece of a played note. The played note (pitch,
// velocities, played ticks) is a note-on with its note-off in the track's
// event stream; its written form is a chain of pieces, one in each slice in
// which it sounds, every piece after the first tied from the one before, all
// carrying the same written end. The pieces keep the voice, the written end
// and the user's note-head settings (CEngraveNoteHead). A piece is the
// engraved note its drawn note heads show (CEngraveNoteLink).
#include <cstdint>
#include <vector>

#include "platform/core/Clock.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/symbols/EngraveNoteLink.h"

namespace KE {

class CEngraveNoteHead;
class CEventNoteOn;
class CTrackMeasure;
class CTrackMeasureSliceVoice;
class CTrackMeasureZone;

// Undo state of a note piece: the piece's (owner, event and piece links),
// then voice, written end, slice links, note-head record, tie flag and
// second flag. Left out: the drawn note head (run-time) and the unclipped
// end, a working value of the written pass that is not stored.
class CEngraveNoteUndoSnapshot : public CEngraveManyToOneEventUndoSnapshot {
public:
    int voice = 0;
    CLocation end;
    CTrackMeasureNote* prevInSlice = nullptr;
    CTrackMeasureNote* nextInSlice = nullptr;
    CEngraveNoteHead* noteHead = nullptr;
    int tied = 0;
    int secondFlag = 1;
};

// How MoveWrittenAttack moves a note.
struct SMoveAttackOptions {
    // Ticks added to the written end (and, when the played note moves, to the release).
    LONG endShift = 0;
    // The played attack moves with the written one.
    bool playedFollows = false;
    // The played note starts at the new location's tick, keeping its length.
    bool absolute = false;
    bool keepArticulation = true;
    bool keepLyric = true;
    // The caller takes care of an ornament at the old start.
    bool ornamentHandled = false;
};

class CEngraveNote : public CTrackMeasureNote, public CEngraveNoteLink {
    DECLARE_SERIAL(CEngraveNote)
public:
    // For reading: voice 0, written end at the song start.
    CEngraveNote() = default;
    // A further piece of an existing played note: joins the slice (no
    // duplicate check), marks its measure dirty and attaches to the note-on.
    CEngraveNote(CUndoManager* undo, CTrackMeasureSlice* slice, const CLocation& writtenEnd, CEventNoteOn* noteOn,
                 int voice);
    ~CEngraveNote() override;

    // A new played note with its first piece in the slice; the slice adds the
    // piece with its duplicate check (engine error 10700).
    static CEngraveNote* CreateNote(CUndoManager* undo, CTrackMeasureSlice* slice, const CLocation& writtenEnd,
                                    int voice, int pitch, std::int32_t attack, int velocity, std::int32_t release,
                                    int releaseVelocity);
    // A copy for paste into the target slice, of the given note-on or else the
    // source's. With `shift` the written end moves by the tick offset through
    // the conductors of both songs.
    static CEngraveNote* ConstructCopy(CUndoManager* undo, const CEngraveNote& source, CTrackMeasureSlice* target,
                                       int shift, std::int32_t tickOffset, CEventNoteOn* noteOn);

    // Base record, voice, written end, tie flag, second flag, note-head record.
    void Serialize(CArchive& ar) override;

    // ---- CEngrave ----
    // Only a drawn note head.
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinkedNoteHead; }
    // Records the piece, then marks the measures of all pieces dirty.
    void Touch(CUndoManager* undo) override;
    // Scales the written end's slice.
    void ScaleSlice(CUndoManager* undo, int d, int n) override;
    // Keeps the pieces in order of their start: a piece goes in before the
    // first piece that does not start earlier.
    void AttachToEvent(CUndoManager* undo, CEventOneToManyEngrave* event) override;

    // ---- the played note ----
    CEventNoteOn* GetEvent() const override;
    BYTE GetPitch() const override;
    std::int32_t GetAttackTime() const override;
    // The note-off's tick; the attack + 1 without one.
    std::int32_t GetReleaseTime() const override;
    // Release minus attack; 0 without a note-off.
    std::int32_t GetPlayedDuration() const;
    int GetVelocity() const override;
    // 64 without a note-off.
    int GetReleaseVelocity() const override;
    void SetAttackTime(CUndoManager* undo, std::int32_t tick, int reinsert);
    void SetReleaseTime(CUndoManager* undo, std::int32_t tick, int reinsert);
    // A value with bit 7 set becomes 127.
    void SetVelocity(CUndoManager* undo, int value) override;
    void SetReleaseVelocity(CUndoManager* undo, int value) override;

    // ---- the written side ----
    CTrackMeasureSlice* GetSlice() const override;
    void SetSlice(CTrackMeasureSlice* slice) override;
    CTrackMeasureSlice* GetTrackMeasureSlice() const;
    CTrackMeasureNote* GetPrevInSlice() const override { return m_pPrevInSlice; }
    void SetPrevInSlice(CTrackMeasureNote* note) override { m_pPrevInSlice = note; }
    CTrackMeasureNote* GetNextInSlice() const override { return m_pNextInSlice; }
    void SetNextInSlice(CTrackMeasureNote* note) override { m_pNextInSlice = note; }
    int GetVoice() const override { return m_nVoice; }
    const CLocation& GetWrittenEnd() const { return m_end; }
    CLocation GetEndLocation() const override { return m_end; }
    void SetEndLocationValue(const CLocation& end) override { m_end = end; }
    int IsTiedFromPrevious() const { return m_bTied; }
    int IsTieContinuation() const override { return m_bTied; }
    int GetSecondFlag() const { return m_bSecondFlag; }
    CEngraveNote* GetPrevNotePiece() const { return static_cast<CEngraveNote*>(GetPrevPiece()); }
    CEngraveNote* GetNextNotePiece() const { return static_cast<CEngraveNote*>(GetNextPiece()); }
    // The head of the note-on's list (this piece without a note-on).
    CEngraveNote* GetFirstPiece() const;
    CEngraveNote* GetLastPiece() const;
    // Whether the piece is reached from this one by previous-piece links.
    bool HasEarlierPiece(const CEngraveNote* piece) const;
    // The piece of the chain that starts at the location, or none.
    CEngraveNote* FindPieceAt(const CLocation& location) const;
    // Ticks to the written end from this piece's start (or the first piece's).
    LONG GetWrittenLength(int fromThisPiece) const;
    // Ticks to the next piece, or to the written end, kept inside this measure.
    LONG GetWrittenLengthInMeasure() const;
    CTrackMeasureZone* GetTupletZone() const;
    CTrackMeasureSliceVoice* GetSliceVoiceRecord(CUndoManager* undo, int create) const;
    COndrel* GetLinkedNoteHeadOfFirstPiece() const;
    // The first later slice of this measure holding a note of the pitch that
    // is no earlier piece of this note.
    CTrackMeasureSlice* FindLaterSliceWithPitch(int pitch) const;
    CLocation GetPlayedEndLocation() const override { return m_unclippedEnd; }
    const CLocation& GetUnclippedEnd() const { return m_unclippedEnd; }
    void SetUnclippedEnd(const CLocation& end) { m_unclippedEnd = end; }

    // ---- note-head settings ----
    CEngraveNoteHead* GetNoteHeadRecord() const { return m_pNoteHead; }
    CEngraveNoteHead* EnsureNoteHeadRecord(CUndoManager* undo);
    void SetSpellingLetter(CUndoManager* undo, int letter, int allPieces);
    // The name position's letter as a step above the key's tonic letter.
    void SetSpellingFromNamePosition(CUndoManager* undo, int namePosition, const CKeySigDef& key, int allPieces);
    void ClearSpelling(CUndoManager* undo, int allPieces);
    bool GetSpelling(int& value, bool& isExplicit) const override;
    bool HasExplicitSpelling() const;
    void SetCourtesyAccidental(CUndoManager* undo, int on);
    bool HasCourtesyAccidental() const override;
    void SetFingerPosition(CUndoManager* undo, int first, int second) override;
    bool GetFingerPosition(int& first, int& second) const override;
    void ClearFingerPosition(CUndoManager* undo);
    void MarkUserTie(CUndoManager* undo);
    void ClearUserTie(CUndoManager* undo);
    bool HasUserTie() const;
    int HasNoteHeadOverride() const override { return HasUserTie() ? 1 : 0; }
    // On every piece of the played note.
    void SetNoteHeadShape(CUndoManager* undo, int shape);
    int GetNoteHeadShape() const;
    // Deletes a record that holds nothing any more.
    void DropEmptyNoteHeadRecord(CUndoManager* undo);

    // ---- pitch and voice ----
    void SetPitch(CUndoManager* undo, int pitch) override;
    void SetPitchOfAllPieces(CUndoManager* undo, int pitch);
    void SetVoiceField(CUndoManager* undo, int voice) override;
    // The voice for this piece and the pieces of its zone.
    void SetVoice(CUndoManager* undo, int voice);
    void SetTiedFromPrevious(CUndoManager* undo, int flag);
    void SetTieContinuation(CUndoManager* undo, int value) override { SetTiedFromPrevious(undo, value); }

    // ---- the chain of pieces ----
    void SetWrittenEnd(CUndoManager* undo, const CLocation& end, int extend, std::vector<CTrackMeasureNote*>* list);
    void SetEndLocation(CUndoManager* undo, const CLocation& end, int lengthen,
                        std::vector<CTrackMeasureNote*>* list) override {
        SetWrittenEnd(undo, end, lengthen, list);
    }
    // On the first piece: the written length in ticks, with the played
    // release following it when asked.
    void SetWrittenDuration(CUndoManager* undo, LONG ticks, int played);
    // A tied piece in every slice between this piece and the written end.
    void NormaliseTies(CUndoManager* undo);
    // Joins this piece (the later) to the earlier note by a tie.
    void JoinTiedPiece(CUndoManager* undo, CEngraveNote* earlier, int userTie);
    // Joins single-piece notes, each starting where the one before ends, into
    // one note tied through them all, as a user's ties: the same as joining
    // them one by one, in time linear in their number.
    static void JoinTiedChain(CUndoManager* undo, const std::vector<CEngraveNote*>& chain);
    // Makes this piece and the later ones a played note of their own.
    void BreakTieBefore(CUndoManager* undo, std::int32_t attack, std::int32_t release);
    void SplitPlayedNoteAt(CUndoManager* undo, const CLocation& at, std::int32_t attack, std::int32_t release);
    // Takes over the other note's release and written end; the other goes.
    void AbsorbNote(CUndoManager* undo, CEngraveNote* other);
    void MoveToSlice(CUndoManager* undo, CTrackMeasureSlice* slice, int checkDuplicates);
    void MoveToSlice(CUndoManager* undo, CTrackMeasureSlice* slice) override { MoveToSlice(undo, slice, 0); }
    // Deletes the played note (every piece), or this piece alone without one.
    void DeleteNote(CUndoManager* undo);
    // Moves the note's written attack (the first piece's, from any piece) to
    // the location: the note is made again there with its pitch, velocities
    // and zone's tuplet, keeping its articulation, lyric and ornament. False
    // after an engine error, which stays recorded; what was changed before
    // it stays in the caller's transaction, which the caller rolls back.
    // Error 19110 when fewer than 15 ticks would be left.
    bool MoveWrittenAttack(CUndoManager* undo, const CLocation& to, const SMoveAttackOptions& options);

    CTrackMeasureNote* NewPiece(CUndoManager* undo, CTrackMeasureSlice* slice, const CLocation& end,
                                int voice) override;
    CTrackMeasureNote* ConstructCopy(CUndoManager* undo, CTrackMeasureSlice* slice, int copyFlag,
                                     std::int32_t tickOffset, CEventNoteOn* event) override;

    // ---- the events' view ----
    bool IsEngraveNote() const override { return true; }
    int GetStartMeasureIndex() const override;
    COndrel* GetDrawnObject() const override { return m_pLinkedNoteHead; }
    void SetPitchOfPieces(CUndoManager* undo, int pitch) override { SetPitchOfAllPieces(undo, pitch); }
    bool GetHighlightRange(std::int32_t& start, std::int32_t& end) const override;
    // The drawn layer works out the ranges of ornamented and figured chords;
    // this layer cannot see them. Unset, every note is lit plainly.
    using HighlightRangeProc = bool (*)(const CEngraveNote& note, std::int32_t& start, std::int32_t& end);
    static void SetHighlightRangeProc(HighlightRangeProc proc);

    // ---- the drawn note heads' link (EngraveNoteLinking.cpp) ----
    COndrel* GetDrawnTwin() const override { return m_pLinkedNoteHead; }
    void SetDrawnTwin(COndrel* twin) override { SetLinkedOndrel(twin); }
    // Deletes the played note.
    void DeleteFromSong(CUndoManager* undo, bool flag) override;
    using CTrackMeasureNote::DeleteFromSong;
    CTrack* GetLinkTrack() const override;
    bool GetSliceLocation(CLocation& location) const override;
    void InvalidateSlice() override;
    CMidiEvent* GetNoteEvent() const override;
    bool HasNoteOff() const override;
    // Playback stamps a note-on with the time it is heard (sent, plus the
    // delay of the track's device) on the run's clock; this is how long ago
    // that was, negative while it is still to be heard or never played.
    LONG GetMillisecondsSincePlayed() const override;
    // The clock playback runs on: the system clock unless a run is timed by
    // another (null restores the system clock).
    static void SetPlaybackClock(const CClock* clock);
    CEngraveNoteLink* GetPreviousPiece() const override { return GetPrevNotePiece(); }
    CEngraveNote* GetNextPiece() const override {
        return static_cast<CEngraveNote*>(CTrackMeasureNote::GetNextPiece());
    }
    LONG GetHeadShape() const override { return GetNoteHeadShape(); }
    void SetHeadShapeOfPieces(CUndoManager* undo, LONG shape) override { SetNoteHeadShape(undo, shape); }
    void SetCourtesyAccidental(CUndoManager* undo, bool on) override { SetCourtesyAccidental(undo, int(on)); }
    // An explicit letter above the key's tonic letter.
    void SetSpelling(CUndoManager* undo, LONG value) override { SetSpellingLetter(undo, value, 1); }
    void ClearSpelling(CUndoManager* undo, bool allPieces) override { ClearSpelling(undo, int(allPieces)); }
    void SetAttackTime(CUndoManager* undo, LONG tick) override { SetAttackTime(undo, tick, 1); }
    void SetReleaseTime(CUndoManager* undo, LONG tick) override { SetReleaseTime(undo, tick, 1); }
    void SetVoiceInZone(CUndoManager* undo, int voice) override { SetVoice(undo, voice); }
    // Mode non-zero: the played release follows the written length.
    void SetWrittenLength(CUndoManager* undo, LONG length, LONG mode) override;
    void CutAt(CUndoManager* undo, const CLocation& at, LONG onTick, LONG offTick) override;
    void JoinTiedPiece(CUndoManager* undo, CEngraveNoteLink* following) override;
    void ClearUserTieFlag(CUndoManager* undo) override { ClearUserTie(undo); }

    // ---- undo ----
    CUndoSnapshot* CreateSnapshot() override { return new CEngraveNoteUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveNoteUndoSnapshot& s) {
        CTrackMeasureNote::VisitSnapshotFields(visit, s);
        visit(m_nVoice, s.voice);
        visit(m_end, s.end);
        visit(m_pPrevInSlice, s.prevInSlice);
        visit(m_pNextInSlice, s.nextInSlice);
        visit(m_pNoteHead, s.noteHead);
        visit(m_bTied, s.tied);
        visit(m_bSecondFlag, s.secondFlag);
    }
    // The note-head record goes with the piece.
    void OnDelete(CUndoManager* undo) override;

private:
    // The note-on, which an operation on the played note needs.
    CEventNoteOn* RequireEvent() const;
    // Applies a change to this piece and, when asked, to the earlier and later pieces.
    template <class F>
    void ForPieces(int allPieces, F change);

    int m_nVoice = 0;
    CLocation m_end;
    CTrackMeasureNote* m_pPrevInSlice = nullptr;
    CTrackMeasureNote* m_pNextInSlice = nullptr;
    CEngraveNoteHead* m_pNoteHead = nullptr;
    int m_bTied = 0;
    int m_bSecondFlag = 1;
    COndrel* m_pLinkedNoteHead = nullptr;
    CLocation m_unclippedEnd;
};

}  // namespace KE
