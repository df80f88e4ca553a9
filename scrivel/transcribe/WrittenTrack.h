#pragma once
// The transcription's result for one track, before it is written into the
// track's engraved layer: the written form of every played note.
//
// What it holds, measure by measure (CWrittenMeasure):
// - slices: the written positions of the measure (ticks from its start; tuplet
//   positions are whole ticks too, such as 160 or 320 for triplet eighths);
// - in each slice, pieces (CWrittenSegment): one written piece of a played note,
//   highest pitch first, each with its voice (0 single, 1 upper, 2 lower) and
//   tied from the note's previous piece when it is not the note's first;
// - for each played note (CWrittenNote): its note-on event, pitch, the chain
//   of its pieces and the written end of the whole note (a measure and tick),
//   the same for every piece. A piece lasts until the next position of its
//   voice at which something starts or ends (the engraving pass settles the
//   note values of that span), so a piece's written value is implied by the
//   slices, not stored;
// - zones that tile the measure: single voice or split (upper and lower
//   voice), plain or tuplets of a kind (3, 5) over their span;
// - the measure's clef (kClefTreble, kClefBass, kClefPercussion) and key (count,
//   kind, as written or as sounding, and the key-change flag).
// The driver turns this into the track measures' engraved notes, zones, clefs
// and keys; WrittenVoices gives, per measure and voice, the notes and rests
// with their written lengths.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "scrivel/transcribe/MeasureGrid.h"
#include "scrivel/transcribe/WrittenMeasure.h"
#include "scrivel/transcribe/WrittenNote.h"
#include "scrivel/transcribe/WrittenSegment.h"

namespace KE {

class CTrack;
class CEventNoteOn;
class CIncompleteNoteList;

// A played note that met an earlier note of its pitch at one written
// position: the driver deletes its note-on and, when the release is later,
// moves the keeper's note-off to it.
struct SMergedNote {
    CEventNoteOn* absorbed = nullptr;
    CEventNoteOn* keeper = nullptr;
    std::int32_t releaseTick = 0;
};

class CWrittenTrack {
public:
    CWrittenTrack(const CTrack* source, const CMeasureGrid& grid);
    CWrittenTrack(const CTrack* source, std::shared_ptr<const CMeasureGrid> grid);
    CWrittenTrack(const CWrittenTrack&) = delete;
    CWrittenTrack& operator=(const CWrittenTrack&) = delete;

    const CTrack* GetSource() const { return m_source; }
    const CMeasureGrid& GetGrid() const { return *m_grid; }
    // Takes the other's grid when it is the same: a song's tracks mostly read
    // one, and a grid of a long song is kilobytes for each track kept.
    void ShareGridOf(const CWrittenTrack& other);

    // ---- measures ----
    int GetMeasureCount() const { return static_cast<int>(m_measures.size()); }
    CWrittenMeasure* GetMeasure(int index) const {
        if (index < 0 || index >= GetMeasureCount()) return nullptr;
        return m_measures[size_t(index)] ? m_measures[size_t(index)].get() : m_released.get();
    }
    // Creates the measures up to the index.
    CWrittenMeasure* GetOrCreateMeasure(int index);
    // Removes measures from the end while there are more than `keep` and the
    // last one holds nothing written.
    void DropTrailingEmptyMeasures(int keep);
    // Once written into its track: measures at the end that hold nothing and
    // show only the clef in force before them go, down to the first one. The
    // track's measures there are what a new measure carries anyway, and a
    // file of many tracks with a note each keeps a measure per note, not per
    // track and measure.
    void DropTrailingBareMeasures();
    // Once written into its track, and for what reads only its notes later
    // (key detection): measures without slices or octave lines are freed and
    // one shared empty measure stands for each of them, so a song of many
    // tracks keeps measures of notes only. Not for a form that is still
    // changed or written again (hand splitting).
    void ReleaseBareMeasures();
    // Measure i and the one before it hold nothing (HoldsNothing): no note is
    // held into i, so its clean-ups would find nothing to carry, cut, split
    // or end, and the empty slice they would make at its start goes with the
    // empty slices anyway. The passes skip such runs, so that a file of many
    // near-silent tracks does not cost them once per track and measure.
    bool NothingReaches(int i) const {
        return GetMeasure(i)->HoldsNothing() && (i == 0 || GetMeasure(i - 1)->HoldsNothing());
    }
    CWrittenSlice* GetSlice(const SMeasurePos& pos, bool create);
    // The slice after (before) this one, across barlines.
    CWrittenSlice* GetNextSlice(const CWrittenSlice* slice) const;
    CWrittenSlice* GetPrevSlice(const CWrittenSlice* slice) const;

    // ---- notes ----
    const std::vector<std::unique_ptr<CWrittenNote>>& GetNotes() const { return m_notes; }
    // A note with its first piece in the slice, voice 0, end undefined.
    CWrittenNote* NewNote(CWrittenSlice* slice, const CWrittenNote& played);
    // A piece of the note in the slice, placed in the chain by position.
    CWrittenSegment* NewPiece(CWrittenNote* note, CWrittenSlice* slice, int voice);
    // The note's end; its pieces (but the first) starting at or after the end
    // go, and leave the list when one is given.
    void SetNoteEnd(CWrittenNote* note, const SMeasurePos& end, CIncompleteNoteList* list);
    void DeletePiece(CWrittenSegment* piece, CIncompleteNoteList* list);
    void DeleteNote(CWrittenNote* note, CIncompleteNoteList* list);
    int CountLiveNotes() const;
    // The written note of a gathered note (null when it merged into another).
    CWrittenNote* GetNoteOfIndex(int index) const;
    void SetNoteOfIndex(int index, CWrittenNote* note);
    const std::vector<SMergedNote>& GetMergedNotes() const { return m_merged; }
    void AddMergedNote(const SMergedNote& merged) { m_merged.push_back(merged); }
    // Once written into its track the events are the track's: they may be
    // deleted or replaced there, so the written form forgets them.
    void ForgetEvents();

    // Ticks between two positions (through the measures).
    std::int64_t Distance(const SMeasurePos& from, const SMeasurePos& to) const;
    SMeasurePos Offset(const SMeasurePos& pos, std::int32_t ticks) const { return m_grid->Offset(pos, ticks); }
    SMeasurePos Normalise(const SMeasurePos& pos) const { return m_grid->Normalise(pos); }

    void RemoveEmptySlices();

    // Whether the part goes onto two hand staves, decided once its form is
    // written: the bare measures released afterwards must not be asked again.
    bool SplitsHands() const { return m_splitsHands; }
    void SetSplitsHands(bool value) { m_splitsHands = value; }

private:
    const CTrack* m_source;
    std::shared_ptr<const CMeasureGrid> m_grid;
    std::vector<std::unique_ptr<CWrittenMeasure>> m_measures;
    // What GetMeasure gives for a released measure.
    std::unique_ptr<CWrittenMeasure> m_released;
    std::vector<std::unique_ptr<CWrittenNote>> m_notes;
    // Pieces are never freed before the track: they are held in blocks, each
    // twice the one before up to a bound, so a track of one note stays small.
    std::vector<std::unique_ptr<CWrittenSegment[]>> m_pieceBlocks;
    std::size_t m_pieceBlockSize = 0;
    std::size_t m_pieceBlockUsed = 0;
    std::vector<CWrittenNote*> m_noteOfIndex;
    std::vector<SMergedNote> m_merged;
    bool m_splitsHands = false;
};

}  // namespace KE
