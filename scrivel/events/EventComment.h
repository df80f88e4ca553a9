#pragma once
// A note the user types into the event list: six texts, shown in columns 5
// to 10. Comments live while the program runs; they are not saved.
#include <array>
#include <string>

#include "scrivel/events/MidiEvent.h"

namespace KE {

// Undo state: the event's, then the six texts.
class CEventCommentUndoSnapshot : public CEventUndoSnapshot {
public:
    std::array<std::string, 6> texts;
};

class CEventComment : public CMidiEvent {
    DECLARE_SERIAL(CEventComment)
public:
    CEventComment() = default;
    CEventComment(CUndoManager* undo, CEventStream* stream, std::int32_t tick, bool fromTail);

    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    bool PassesFilter(const CEventListFilter&) const override { return true; }
    void WriteToMidiFile(CMidiFile&, int, CTrackPlaybackState*) const override {}
    bool GetColumnText(int column, SEventListCell& cell, std::string& text) const override;
    bool SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell, const std::string& text,
                       std::string& error) override;

    const std::array<std::string, 6>& GetTexts() const { return m_texts; }
    void SetTexts(CUndoManager* undo, const std::array<std::string, 6>& texts);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventCommentUndoSnapshot& s) {
        CMidiEvent::VisitSnapshotFields(visit, s);
        visit(m_texts, s.texts);
    }

protected:
    std::string GetListTypeName() const override { return "Comment"; }

private:
    std::array<std::string, 6> m_texts;
};

}  // namespace KE
