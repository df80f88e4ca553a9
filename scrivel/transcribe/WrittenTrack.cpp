/*
 * Builds and edits the written form of one track, making measures on demand from the grid and
 * notes as chains of pieces. Each placed piece is linked twice, from its note in position order
 * and from its slice in pitch order, and NewPiece and DeletePiece keep the two in step. The track
 * owns measures, notes and pieces; the other links are plain pointers, so one to a measure or its
 * slices ends when that measure is dropped or released.
 */
#include "scrivel/transcribe/WrittenTrack.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/transcribe/IncompleteNoteList.h"

namespace KE {

CWrittenTrack::CWrittenTrack(const CTrack* source, const CMeasureGrid& grid)
    : m_source(source), m_grid(std::make_shared<const CMeasureGrid>(grid)) {}

CWrittenTrack::CWrittenTrack(const CTrack* source, std::shared_ptr<const CMeasureGrid> grid)
    : m_source(source), m_grid(std::move(grid)) {
    KE_CHECK(m_grid);
}

void CWrittenTrack::ShareGridOf(const CWrittenTrack& other) {
    // Pointers are compared first, which spares comparing the contents of a grid already shared.
    if (m_grid != other.m_grid && *m_grid == *other.m_grid) m_grid = other.m_grid;
}

CWrittenMeasure* CWrittenTrack::GetOrCreateMeasure(int index) {
    KE_CHECK(index >= 0);
    while (GetMeasureCount() <= index) {
        const int i = GetMeasureCount();
        m_measures.push_back(std::make_unique<CWrittenMeasure>(this, i, m_grid->GetStartTick(i), m_grid->GetLength(i),
                                                               m_grid->GetMeter(i)));
    }
    if (!m_measures[index])
        m_measures[index] = std::make_unique<CWrittenMeasure>(this, index, m_grid->GetStartTick(index),
                                                              m_grid->GetLength(index), m_grid->GetMeter(index));
    return m_measures[index].get();
}

// A negative keep counts as 0, so an empty track ends the loop before its last measure is asked
// for.
void CWrittenTrack::DropTrailingEmptyMeasures(int keep) {
    while (GetMeasureCount() > std::max(keep, 0) && !GetMeasure(GetMeasureCount() - 1)->GetFirstSlice())
        m_measures.pop_back();
}

void CWrittenTrack::DropTrailingBareMeasures() {
    while (GetMeasureCount() > 1) {
        const CWrittenMeasure& m = *GetMeasure(GetMeasureCount() - 1);
        const CWrittenMeasure& before = *GetMeasure(GetMeasureCount() - 2);
        // The clef in force at the barline is that of the last change in the measure before, or
        // its opening clef when it has none.
        const int clefBefore = before.clefChanges.empty() ? before.clef : before.clefChanges.back().clef;
        const std::vector<CWrittenZone>& zones = m.GetZones();
        const bool plain = zones.empty() || (zones.size() == 1 && !zones[0].split && zones[0].tuplet == 0);
        if (m.GetFirstSlice() || !m.clefChanges.empty() || !m.octaveLines.empty() || m.key.set || !plain ||
            m.clef != clefBefore)
            break;
        m_measures.pop_back();
    }
    // A form kept for key detection keeps no room for the measures it dropped.
    m_measures.shrink_to_fit();
}

void CWrittenTrack::ReleaseBareMeasures() {
    for (auto& m : m_measures) {
        if (!m || m->GetFirstSlice() || !m->octaveLines.empty()) continue;
        // Made before the reset below, since it borrows this measure's meter. Its index is -1 and
        // its start and length are 0, so no position can be worked out from it.
        if (!m_released) m_released = std::make_unique<CWrittenMeasure>(this, -1, 0, 0, m->GetMeter());
        m.reset();
    }
}

CWrittenSlice* CWrittenTrack::GetSlice(const SMeasurePos& pos, bool create) {
    const SMeasurePos p = m_grid->Normalise(pos);
    if (!create) {
        CWrittenMeasure* m = GetMeasure(p.measure);
        return m ? m->FindSlice(p.tick) : nullptr;
    }
    return GetOrCreateMeasure(p.measure)->FindOrCreateSlice(p.tick);
}

CWrittenSlice* CWrittenTrack::GetNextSlice(const CWrittenSlice* slice) const {
    if (CWrittenSlice* s = slice->GetMeasure()->GetNextSlice(slice)) return s;
    for (int i = slice->GetMeasure()->GetIndex() + 1; i < GetMeasureCount(); ++i)
        if (CWrittenSlice* s = GetMeasure(i)->GetFirstSlice()) return s;
    return nullptr;
}

CWrittenSlice* CWrittenTrack::GetPrevSlice(const CWrittenSlice* slice) const {
    if (CWrittenSlice* s = slice->GetMeasure()->GetPrevSlice(slice)) return s;
    for (int i = slice->GetMeasure()->GetIndex() - 1; i >= 0; --i)
        if (CWrittenSlice* s = GetMeasure(i)->GetLastSlice()) return s;
    return nullptr;
}

CWrittenNote* CWrittenTrack::NewNote(CWrittenSlice* slice, const CWrittenNote& played) {
    auto note = std::make_unique<CWrittenNote>(played);
    // The copy brought along pointers to the played note's pieces, which belong to that note's
    // chain.
    note->pieces.clear();
    // Room for a few pieces costs no more than for one.
    note->pieces.reserve(3);
    note->end = SMeasurePos::Undefined();
    note->unclippedEnd = SMeasurePos::Undefined();
    note->deleted = false;
    CWrittenNote* n = note.get();
    m_notes.push_back(std::move(note));
    NewPiece(n, slice, kWrittenVoiceSingle);
    return n;
}

CWrittenSegment* CWrittenTrack::NewPiece(CWrittenNote* note, CWrittenSlice* slice, int voice) {
    if (m_pieceBlockUsed == m_pieceBlockSize) {
        // Blocks hold 1, 2, 4 and so on up to 256 pieces. A full block is left in place and a new
        // one added, so pointers to earlier pieces stay good.
        m_pieceBlockSize = std::min<std::size_t>(m_pieceBlockSize == 0 ? 1 : 2 * m_pieceBlockSize, 256);
        m_pieceBlocks.push_back(std::make_unique<CWrittenSegment[]>(m_pieceBlockSize));
        m_pieceBlockUsed = 0;
    }
    CWrittenSegment* p = &m_pieceBlocks.back()[m_pieceBlockUsed++];
    // Set before AddPiece, which reads the pitch through the note.
    p->note = note;
    p->voice = voice;
    const SMeasurePos at = slice->GetPos();
    // After every piece not later than it; pieces are mostly added last.
    const auto after = std::find_if(note->pieces.rbegin(), note->pieces.rend(),
                                    [&](CWrittenSegment* q) { return !(at < q->slice->GetPos()); });
    // The base of the reverse iterator is the place just behind the piece found, or the front when
    // none was. With pieces at ticks 0 and 480 of a measure, one at 240 goes between them.
    note->pieces.insert(after.base(), p);
    slice->AddPiece(p);
    return p;
}

void CWrittenTrack::DeletePiece(CWrittenSegment* piece, CIncompleteNoteList* list) {
    if (list) list->Remove(piece);
    if (piece->slice) piece->slice->RemovePiece(piece);
    CWrittenNote* note = piece->note;
    // Looked for from the end, where the pieces are mostly dropped: a note
    // held for long has a piece in every measure.
    std::vector<CWrittenSegment*>& pieces = note->pieces;
    const auto it = std::find(pieces.rbegin(), pieces.rend(), piece);
    if (it != pieces.rend()) pieces.erase(std::next(it).base());
    // The memory stays with its block, so a pointer still held reads a piece without a slice. If
    // the note's first piece goes, the next one becomes the first and no longer counts as tied.
    piece->slice = nullptr;
    if (note->pieces.empty()) note->deleted = true;
}

void CWrittenTrack::DeleteNote(CWrittenNote* note, CIncompleteNoteList* list) {
    while (!note->pieces.empty()) DeletePiece(note->pieces.back(), list);
    // Needed for a note that had no pieces to begin with, as the loop then never reaches
    // DeletePiece.
    note->deleted = true;
}

// The end is exclusive: with pieces at the starts of measures 1, 2 and 3 and the end at the start
// of 3, the last goes. Trimming from the back suffices because the chain is in position order.
void CWrittenTrack::SetNoteEnd(CWrittenNote* note, const SMeasurePos& end, CIncompleteNoteList* list) {
    note->end = end;
    while (note->pieces.size() > 1 && note->pieces.back()->slice->GetPos() >= end)
        DeletePiece(note->pieces.back(), list);
}

// Must follow WriteTranscribedTrack, which needs the merged list and raises an error for a written
// piece whose note has no event.
void CWrittenTrack::ForgetEvents() {
    for (const auto& note : m_notes) note->event = nullptr;
    m_merged.clear();
}

int CWrittenTrack::CountLiveNotes() const {
    int n = 0;
    for (const auto& note : m_notes)
        if (!note->deleted) ++n;
    return n;
}

CWrittenNote* CWrittenTrack::GetNoteOfIndex(int index) const {
    return index >= 0 && index < static_cast<int>(m_noteOfIndex.size()) ? m_noteOfIndex[index] : nullptr;
}

void CWrittenTrack::SetNoteOfIndex(int index, CWrittenNote* note) {
    KE_CHECK(index >= 0);
    // Skipped indices read as null: storing index 4 first makes five entries, 0 to 3 empty.
    if (index >= static_cast<int>(m_noteOfIndex.size())) m_noteOfIndex.resize(index + 1, nullptr);
    m_noteOfIndex[index] = note;
}

// Negative when the second position lies before the first.
std::int64_t CWrittenTrack::Distance(const SMeasurePos& from, const SMeasurePos& to) const {
    return m_grid->GetTickOfPos(to) - m_grid->GetTickOfPos(from);
}

void CWrittenTrack::RemoveEmptySlices() {
    for (auto& m : m_measures)
        if (m) m->RemoveEmptySlices();
}

}  // namespace KE
