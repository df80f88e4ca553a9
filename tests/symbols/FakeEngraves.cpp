/*
 * Keeps engraved test objects in maps keyed by song position and hands out borrowed pointers to
 * them, so that a test can run an edit and then read what was recorded. The lookups with a create
 * flag share one pattern: the map slot is taken by reference, filled if it is empty and creation
 * is asked for, and its pointer returned. Notes, rests and page texts are appended to lists
 * instead, in call order. The undo manager has no effect here, so an edit is not recorded for
 * undoing.
 */
#include "FakeEngraves.h"

#include <cstdio>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/symbols/MIText.h"

namespace symboltest {

void FakeFreeText::SetSymbol(CUndoManager*, LONG code) {
    char buffer[8];
    // The code is written in decimal with at least three digits, so 65 becomes a backslash
    // followed by 065. Eight bytes hold the backslash, up to six digits and the terminator.
    std::snprintf(buffer, sizeof buffer, "\\%03i", int(code));
    m_text = buffer, m_symbol = true;
}

// The verse counts from zero and must not be negative, since it indexes the lines. Missing verses
// are padded with empty lines: text "a" with verse 2 set to "c" becomes "a", an empty line and
// "c".
void FakeText::SetVerse(CUndoManager*, LONG verse, const std::string& text) {
    std::vector<std::string> lines = CMIText::SplitLines(m_text);
    // Empty text counts as no verses, whatever SplitLines returns for it.
    if (m_text.empty()) lines.clear();
    while (LONG(lines.size()) <= verse) lines.emplace_back();
    lines[size_t(verse)] = text;
    m_text.clear();
    for (size_t i = 0; i < lines.size(); ++i) m_text += (i ? "\n" : "") + lines[i];
}

CEngraveArticulationLink* FakeServices::FindArticulation(CTrack* track, const CLocation& at, int voice, CUndoManager*,
                                                         bool create) {
    // The operator[] adds an empty slot even when create is false, so an entry in the map does not
    // prove that a mark exists.
    auto& slot = m_articulations[KeyOf(track, at, voice)];
    if (!slot && create) {
        slot = std::make_unique<FakeArticulation>();
        slot->m_track = track, slot->m_location = at;
        slot->m_flip = voice == 0;
    }
    return slot.get();
}

CEngraveTextLink* FakeServices::FindTextCell(CTrack* track, const CLocation& at, ETextCellKind kind, CUndoManager*,
                                             bool create) {
    // Text cells have no voice, so 0 fills that place in the key, and the kind keeps different
    // texts at one position apart.
    auto& slot = m_texts[{KeyOf(track, at, 0), int(kind)}];
    if (!slot && create) {
        slot = std::make_unique<FakeText>(kind);
        slot->m_track = track, slot->m_location = at;
    }
    return slot.get();
}

CEngraveDynamicLink* FakeServices::FindDynamic(CTrack* track, const CLocation& at, CUndoManager*, bool create) {
    auto& slot = m_dynamics[KeyOf(track, at, 0)];
    if (!slot && create) {
        slot = std::make_unique<FakeDynamic>();
        slot->m_track = track, slot->m_location = at;
    }
    return slot.get();
}

CEngraveTextLink* FakeServices::FindRehearsalMark(CTrack* track, const CLocation& at, CUndoManager* undo, bool create) {
    return FindTextCell(track, at, ETextCellKind::RehearsalMark, undo, create);
}

CEngraveSoundChangeLink* FakeServices::FindSoundChange(CTrack* track, const CLocation& at, CUndoManager*, bool create) {
    auto& slot = m_soundChanges[KeyOf(track, at, 0)];
    if (!slot && create) {
        slot = std::make_unique<FakeSoundChange>();
        slot->m_track = track, slot->m_location = at;
    }
    return slot.get();
}

CEngraveOrnamentLink* FakeServices::FindOrnament(CTrack* track, const CLocation& at) {
    // Using find means that a query adds no entry.
    auto it = m_ornaments.find(KeyOf(track, at, 0));
    return it == m_ornaments.end() ? nullptr : it->second.get();
}

void FakeServices::CopyArticulation(CUndoManager*, CEngraveArticulationLink* from, CTrack* track, const CLocation& to,
                                    int voice) {
    // The copy is complete before the slot is overwritten, because the source may be the very mark
    // that the assignment destroys. Flip, offsets and change count keep their defaults.
    auto copy = std::make_unique<FakeArticulation>();
    copy->m_first = from->GetFirstKind();
    copy->m_second = from->GetSecondKind();
    copy->m_track = track, copy->m_location = to;
    m_articulations[KeyOf(track, to, voice)] = std::move(copy);
}

LONG FakeServices::GetRestHidden(CTrack* track, const CLocation& at, int voice) {
    auto it = m_hidden.find(KeyOf(track, at, voice));
    // -1 means that nothing was stored, as distinct from 0 for shown and 1 for hidden.
    return it == m_hidden.end() ? -1 : it->second;
}

void FakeServices::SetRestHidden(CUndoManager*, CTrack* track, const CLocation& at, int voice, bool hidden) {
    m_hidden[KeyOf(track, at, voice)] = hidden ? 1 : 0;
}

LONG FakeServices::GetCollapsedLength(CTrack* track, const CLocation& at, int voice) {
    auto it = m_collapsed.find(KeyOf(track, at, voice));
    return it == m_collapsed.end() ? 0 : it->second;
}

void FakeServices::SetCollapsedLength(CUndoManager*, CTrack* track, const CLocation& at, int voice, LONG length) {
    m_collapsed[KeyOf(track, at, voice)] = length;
}

void FakeServices::SetTieArc(CUndoManager*, CTrack* track, const CLocation& at, int pitch, ETieArc arc) {
    m_tieArcs[{KeyOf(track, at, 0), pitch}] = arc;
}

CEngraveNoteLink* FakeServices::AddNote(CUndoManager*, CTrack* track, const CNewNoteValues& values) {
    // Failing before anything is stored keeps m_addedValues and m_addedNotes equally long, with
    // matching indexes.
    if (m_failAddNote) return nullptr;
    auto note = std::make_unique<FakeNote>();
    note->m_track = track;
    note->m_location = values.location;
    note->m_pitch = values.pitch;
    note->m_voice = values.voice;
    note->m_velocity = values.velocity;
    note->m_attack = values.attack;
    note->m_release = values.release;
    m_addedValues.push_back(values);
    m_addedNotes.push_back(std::move(note));
    return m_addedNotes.back().get();
}

void FakeServices::AddRest(CUndoManager*, CTrack*, const CLocation& start, const CLocation& end, LONG tupletNumber,
                           int voice) {
    if (!m_restError.empty()) RaiseEngineError(26001, m_restError);
    m_rests.push_back({start, end, tupletNumber, voice});
}

CEngraveBarlineLink* FakeServices::FindEndBarline(CSong*, LONG measure, CUndoManager*, bool create) {
    auto& slot = m_barlines[measure];
    if (!slot && create) slot = std::make_unique<FakeBarline>();
    return slot.get();
}

CEngravePageTextLink* FakeServices::AddPageText(CUndoManager*, CSong*, bool fromTop, bool fromLeft, LONG x, LONG y) {
    auto text = std::make_unique<FakePageText>();
    text->m_fromTop = fromTop, text->m_fromLeft = fromLeft, text->m_x = x, text->m_y = y;
    m_pageTexts.push_back(std::move(text));
    // The local pointer is empty after the move, so the address is read back from the list.
    return m_pageTexts.back().get();
}

std::vector<CEngravePageTextLink*> FakeServices::GetPageTexts(CSong*) {
    std::vector<CEngravePageTextLink*> out;
    for (auto& t : m_pageTexts)
        if (!t->m_deleted) out.push_back(t.get());
    return out;
}

}  // namespace symboltest
