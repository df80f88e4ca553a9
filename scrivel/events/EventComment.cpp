/*
 * Holds six texts as one value: a single cell edit in the event list copies the whole array,
 * changes one entry and sets all six through SetTexts, so that one undo step covers it.
 */
#include "scrivel/events/EventComment.h"

#include "scrivel/events/EventStream.h"

namespace KE {

IMPLEMENT_SERIAL(CEventComment, CMidiEvent, VERSIONABLE_SCHEMA | 600)

CEventComment::CEventComment(CUndoManager* undo, CEventStream* stream, std::int32_t tick, bool fromTail)
    : CMidiEvent(undo, tick) {
    InsertNew(undo, stream, fromTail);
}

CMidiEvent* CEventComment::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    auto* copy = new CEventComment(undo, nullptr, GetTick() + tickOffset, true);
    // The constructor takes no texts, so they are filled in here, before InsertClone gets the
    // finished copy.
    copy->m_texts = m_texts;
    InsertClone(undo, stream, copy);
    return copy;
}

bool CEventComment::GetColumnText(int column, SEventListCell& cell, std::string& text) const {
    if (column >= 5 && column <= 10) {
        // Columns 5 to 10 map to entries 0 to 5, so column 7 reads entry 2. The range test above
        // keeps the index inside the array.
        text = m_texts[size_t(column - 5)];
        return true;
    }
    return CMidiEvent::GetColumnText(column, cell, text);
}

bool CEventComment::SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell,
                                  const std::string& text, std::string& error) {
    if (column >= 5 && column <= 10) {
        auto texts = m_texts;
        texts[size_t(column - 5)] = text;
        RunEdit(undo, "Edit Event Comment", [&] { SetTexts(undo, texts); });
        return true;
    }
    return CMidiEvent::SetColumnText(song, undo, column, cell, text, error);
}

void CEventComment::SetTexts(CUndoManager* undo, const std::array<std::string, 6>& texts) {
    // Called while the old texts are still in place, since the next line overwrites them.
    PrepareModify(undo);
    m_texts = texts;
}

CUndoSnapshot* CEventComment::CreateSnapshot() { return new CEventCommentUndoSnapshot; }

void CEventComment::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEventCommentUndoSnapshot&>(*snapshot));
}

}  // namespace KE
