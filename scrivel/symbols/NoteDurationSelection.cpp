/*
 * Carries timings between the selected note heads of a score and a note-duration adjustment table.
 * One walk over the selection builds a list of notes with their written length, written end and
 * played release; learning hands these timings to the table, and applying lets the table adjust
 * the notes one by one with the undo manager at hand. Without a conductor the list is empty.
 */
#include "scrivel/symbols/NoteDurationSelection.h"

#include <vector>

#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/NoteHead.h"

namespace KE {

namespace {

struct SSelectedNote {
    CEventNoteOn* event;
    CNoteDurationAdjustmentTable::SNoteTiming timing;
};

std::vector<SSelectedNote> CollectSelectedNotes(CScore& score) {
    std::vector<SSelectedNote> notes;
    CConductor* conductor = score.GetConductor();
    if (!conductor) return notes;
    POSITION pos = nullptr;
    for (COndrel* o = score.GetFirstSelected(pos); o; o = score.GetNextSelected(pos)) {
        auto* head = dynamic_cast<CNoteHead*>(o);
        CChord* chord = head ? head->GetChord() : nullptr;
        CEngraveNoteLink* note = head ? head->GetEngraveNote() : nullptr;
        // Only the head that starts a tied series, on the first piece of its note, counts, so a
        // note spread over several heads is taken once.
        if (!chord || !note || head->GetPreviousTied() || note->GetPreviousPiece()) continue;
        const std::int32_t writtenEnd = conductor->GetTickOfLocation(note->GetEndLocation());
        notes.push_back({dynamic_cast<CEventNoteOn*>(note->GetNoteEvent()),
                         {chord->GetWrittenLength(), writtenEnd, note->GetReleaseTime()}});
    }
    return notes;
}

}  // namespace

void CNoteDurationSelection::LearnFromSelection(CNoteDurationAdjustmentTable& table, CScore& score,
                                                std::int32_t* values) {
    std::vector<CNoteDurationAdjustmentTable::SNoteTiming> timings;
    for (const SSelectedNote& note : CollectSelectedNotes(score)) timings.push_back(note.timing);
    table.Learn(timings, values);
}

void CNoteDurationSelection::ApplyToSelection(const CNoteDurationAdjustmentTable& table, CUndoManager* undo,
                                              CScore& score) {
    // The list is complete before the first note is changed, so a change cannot disturb the walk
    // over the selection.
    for (const SSelectedNote& note : CollectSelectedNotes(score))
        table.ApplyToNote(undo, note.event, note.timing.writtenDuration, note.timing.writtenEnd);
}

}  // namespace KE
