/*
 * Ties a label on the score to the event that carries the sound. The two constructors here end in
 * BindEvent, which sets the pointers in both directions and makes a new event when none is given.
 * After that the sound setters pass their value to the event and then invalidate the slice, while
 * the getters read straight from the event. There are two ways out: Delete starts from the cell
 * and takes the event along, whereas DeleteFromSong starts from the event and removes just the
 * cell. Outside loading, PrepareModify comes before a change to the cell's event pointer, so that
 * undo can put the old one back.
 */
#include "scrivel/engrave/EngraveInstrumentSoundChange.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTextMakers.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveInstrumentSoundChange, CEngraveTextCell, VERSIONABLE_SCHEMA | 600)

CEngraveInstrumentSoundChange::~CEngraveInstrumentSoundChange() { ReleaseDrawnTwins(m_pLinked); }

CEngraveInstrumentSoundChange::CEngraveInstrumentSoundChange(CUndoManager* undo, CTrackMeasureSlice* slice,
                                                             CEventInstrumentSoundChange* event)
    : CEngraveTextCell(undo, slice) {
    BindEvent(event);
}

CEngraveInstrumentSoundChange::CEngraveInstrumentSoundChange(CUndoManager* undo,
                                                             const CEngraveInstrumentSoundChange& source,
                                                             CTrackMeasureSlice* target)
    : CEngraveTextCell(undo, target) {
    CopyTextFrom(undo, source);
    CEventInstrumentSoundChange* copy = nullptr;
    // Without a target slice, a track or an event stream there is nowhere to put a cloned event.
    // The copy then stays null, and BindEvent either makes a fresh event or gives up.
    CTrack* track = target ? target->GetTrackMeasure()->GetTrack() : nullptr;
    if (source.m_pEvent && track && track->GetEventStream()) {
        copy = static_cast<CEventInstrumentSoundChange*>(source.m_pEvent->Clone(undo, track->GetEventStream(), 0));
        copy->SetName(undo, source.m_pEvent->GetName());
    }
    BindEvent(copy);
}

void CEngraveInstrumentSoundChange::Serialize(CArchive& ar) {
    CEngraveTextCell::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_pEvent);
        return;
    }
    m_pEvent = ReadEngraveRef<CEventInstrumentSoundChange>(ar);
    if (m_pEvent) {
        // One event belongs to one cell. If it already names another cell, both would later treat
        // it as their own and delete it, so the song is refused.
        if (m_pEvent->GetEngraved() && m_pEvent->GetEngraved() != this)
            RaiseDamagedSongData(&ar, "a sound change written at two places");
        m_pEvent->SetEngraved(nullptr, this);
    }
}

void CEngraveInstrumentSoundChange::Delete(CUndoManager* undo, int removeFromOwner) {
    if (CEventInstrumentSoundChange* event = m_pEvent) {
        // Both pointers are cut before the event is deleted, so the event no longer leads back to
        // this cell while it goes. The local variable keeps it reachable once m_pEvent is cleared.
        PrepareModify(undo);
        event->SetEngraved(undo, nullptr);
        m_pEvent = nullptr;
        event->Delete(undo);
    }
    CEngraveTextCell::Delete(undo, removeFromOwner);
}

CTrackMeasureSliceEngrave* CEngraveInstrumentSoundChange::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    return new CEngraveInstrumentSoundChange(undo, *this, slice);
}

int CEngraveInstrumentSoundChange::IsHidden(const CStaffDescription*, const CEngravingFilter& filter) const {
    // The label is what keeps the cell visible: with the filter on, an empty text gives 1, but a
    // text such as "Strings" gives 0.
    return filter.m_bHideInstrumentSoundChanges && GetTextValue().empty() ? 1 : 0;
}

void CEngraveInstrumentSoundChange::CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                                                 CTrackMeasureSlice* slice, const CEngravingFilter& filter) {
    CDrawnTextMakers::Make(EDrawnText::InstrumentSoundChange, undo, score, track, measureIndex, slice, filter, *this);
}

void CEngraveInstrumentSoundChange::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CInstrumentSoundChange");
    m_pLinked = drawn;
}

void CEngraveInstrumentSoundChange::BindEvent(CEventInstrumentSoundChange* event) {
    try {
        CTrackMeasureSlice* slice = DYNAMIC_DOWNCAST(CTrackMeasureSlice, GetOwner());
        // The undo manager comes from the song through the slice, not from the constructor's
        // argument. A cell whose owner is no slice binds a given event without undo.
        CUndoManager* undo = slice ? slice->GetTrackMeasure()->GetSongUndoManager() : nullptr;
        if (!event) {
            // GetLocation raises an error when the owner is no slice, so this call has to stay
            // ahead of the next line, which uses the slice unchecked.
            const CLocation at = GetLocation();
            CTrack* track = slice->GetTrackMeasure()->GetTrack();
            CConductor* conductor = track ? track->GetConductor() : nullptr;
            // Checked before the event is made, so a failure leaves no half-bound event behind.
            if (!conductor || !track->GetEventStream()) KE_INTERNAL_ERROR();
            event = new CEventInstrumentSoundChange(undo, track->GetEventStream(), conductor->GetTickOfLocation(at),
                                                    CEventInstrumentSoundChange::kBankProgram, 0, 0, this, nullptr);
        }
        PrepareModify(undo);
        m_pEvent = event;
        event->SetEngraved(undo, this);
    } catch (const COndrelException&) {
        // The cell stays as it is; its readers answer defaults without an event.
    }
}

// Clears the cell's side alone. The event's pointer to the cell is not touched, because the caller
// is the event itself or has already let go.
void CEngraveInstrumentSoundChange::Unlink(CUndoManager* undo) {
    if (!m_pEvent) return;
    PrepareModify(undo);
    m_pEvent = nullptr;
}

CLocation CEngraveInstrumentSoundChange::GetLocation() const {
    auto* slice = DYNAMIC_DOWNCAST(CTrackMeasureSlice, GetOwner());
    if (!slice) KE_INTERNAL_ERROR();
    return slice->GetLocation();
}

void CEngraveInstrumentSoundChange::MarkChanged() { InvalidateSlice(); }

void CEngraveInstrumentSoundChange::SetBankAndProgram(CUndoManager* undo, int bank, int program) {
    if (!m_pEvent) return;
    m_pEvent->SetBankProgram(undo, bank, program);
    MarkChanged();
}

void CEngraveInstrumentSoundChange::GetBankAndProgram(int& bank, int& program) const {
    bank = m_pEvent ? m_pEvent->GetBank() : 0;
    program = m_pEvent ? m_pEvent->GetProgram() : 0;
}

void CEngraveInstrumentSoundChange::SetKind(CUndoManager* undo, int kind) {
    // A cell whose binding failed has no event to change.
    CEventInstrumentSoundChange* event = m_pEvent;
    if (!event) return;
    // Each case hands the event its own stored value again through the setter of the new kind, so
    // the kind changes and the value is kept. With a stored key of 24, choosing kKeySwitch calls
    // SetKeySwitch with 24.
    switch (kind) {
    case CEventInstrumentSoundChange::kBankProgram:
        event->SetBankProgram(undo, event->GetBank(), event->GetProgram());
        break;
    case CEventInstrumentSoundChange::kKeySwitch:
        event->SetKeySwitch(undo, event->GetKey());
        break;
    case CEventInstrumentSoundChange::kChannelSwitch:
        event->SetChannelSwitch(undo, event->GetChannel());
        break;
    default:
        KE_INTERNAL_ERROR();
    }
    MarkChanged();
}

int CEngraveInstrumentSoundChange::GetKind() const { return m_pEvent ? m_pEvent->GetType() : 0; }

void CEngraveInstrumentSoundChange::SetKeySwitch(CUndoManager* undo, int key) {
    if (!m_pEvent) return;
    m_pEvent->SetKeySwitch(undo, key);
    MarkChanged();
}

int CEngraveInstrumentSoundChange::GetKeySwitch() const { return m_pEvent ? m_pEvent->GetKey() : 0; }

void CEngraveInstrumentSoundChange::SetChannelSwitch(CUndoManager* undo, int value) {
    if (!m_pEvent) return;
    m_pEvent->SetChannelSwitch(undo, value);
    MarkChanged();
}

int CEngraveInstrumentSoundChange::GetChannelSwitch() const { return m_pEvent ? m_pEvent->GetChannel() : 0; }

CMidiEvent* CEngraveInstrumentSoundChange::GetPieceEvent() const { return m_pEvent; }

CMidiEvent* CEngraveInstrumentSoundChange::GetChangeEvent() const { return m_pEvent; }

// Replaces the cell's pointer without telling the event, unlike BindEvent. Null is accepted and
// unbinds the cell; an event of another class is an error.
void CEngraveInstrumentSoundChange::SetPieceEvent(CUndoManager* undo, CMidiEvent* event) {
    auto* change = dynamic_cast<CEventInstrumentSoundChange*>(event);
    if (event && !change) KE_INTERNAL_ERROR();
    PrepareModify(undo);
    m_pEvent = change;
}

void CEngraveInstrumentSoundChange::DeleteFromSong(CUndoManager* undo) {
    // The event is going and has let go of the cell already.
    Unlink(undo);
    // The base version is called on purpose: this class's own Delete is the one that deletes the
    // event too.
    CEngraveTextCell::Delete(undo, 1);
}

bool CEngraveInstrumentSoundChange::GetEarliestAttackAtSlice(std::int32_t& tick) const {
    auto* slice = DYNAMIC_DOWNCAST(CTrackMeasureSlice, GetOwner());
    if (!slice) return false;
    bool found = false;
    for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice()) {
        if (!n->GetEvent()) continue;
        const std::int32_t attack = n->GetAttackTime();
        // The found flag keeps the caller's tick from being compared before it has been set.
        // Attacks of 480, 470 and 490 give 470; with no note that has an event, tick is left alone
        // and the result is false.
        if (!found || attack < tick) tick = attack;
        found = true;
    }
    return found;
}

void CEngraveInstrumentSoundChange::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast relies on the snapshot having been made by this class's CreateSnapshot.
    SaveOrRestoreFields(*this, save, static_cast<CEngraveInstrumentSoundChangeUndoSnapshot&>(*snapshot));
}

}  // namespace KE
