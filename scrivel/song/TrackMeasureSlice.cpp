/*
 * Holds what stands at one position of a track measure: up to two voice records, a doubly linked
 * chain of notes, a list of attached objects and a singly linked chain of ornaments. Editing
 * methods save an object through PrepareModify before writing its fields, so that undo can restore
 * them. Storing is split over two passes; loading checks links as they are read, and
 * CheckLoadedContents looks again when the records are complete. CopyContentsFrom brings voice
 * records, attached objects and notes over from another slice, but not ornaments.
 */
#include "scrivel/song/TrackMeasureSlice.h"

#include <set>
#include <string>

#include "platform/core/Archive.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

IMPLEMENT_SERIAL(CTrackMeasureSlice, CTrackPosition, VERSIONABLE_SCHEMA | 600)

const char* const kNoteOverlapMessage = "Cannot add note overlapping  another with the same pitch, voice, and track";


namespace {

// kVoiceAny is a wildcard on the wanted side alone; a note's own voice is compared as it is.
bool voiceMatches(int wanted, int voice) { return wanted == kVoiceAny || wanted == voice; }

}  // namespace

CTrackMeasureSlice::CTrackMeasureSlice() = default;

CTrackMeasureSlice::CTrackMeasureSlice(CUndoManager* undo, const CSlice& value, CTrackMeasure* parent)
    : CTrackPosition(undo), m_value(value) {
    // The parent takes the slice in here, so a caller that passes one need not add it again. With
    // a null parent the slice stays unattached.
    if (parent) parent->AddChild(undo, this);
}

CTrackMeasureSlice::~CTrackMeasureSlice() {
    // The list of attached objects is the slice's own; its members belong to the song.
    if (m_pAttached && !IsReleased()) {
        m_pAttached->RemoveAll();
        m_pAttached->DeleteUndoable(nullptr);
    }
    releaseStoredList();
}

// ---------------------------------------------------------------------------
// Stored form

namespace {

// The pass that carries the accompaniment style mark, which the base pass leaves out of the
// attached list.
constexpr WORD kLatePass = 609;

}  // namespace

// Detaches the list before emptying and deleting it, with each step under undo. The attached
// objects are not deleted here; ReleaseChildren does that.
void CTrackMeasureSlice::OnDelete(CUndoManager* undo) {
    if (CUndoableObList* list = m_pAttached) {
        PrepareModify(undo);
        m_pAttached = nullptr;
        list->RemoveAllUndoable(undo);
        list->DeleteUndoable(undo);
    }
}

// Frees the second list made by storeSliceFields. That list outlives the save that made it and
// goes at the next save or with the slice: an archive that knows written objects by address, as
// MFC's does, could take a new object at a freed address for one already written. Emptying it
// first leaves the members untouched.
void CTrackMeasureSlice::releaseStoredList() {
    if (!m_pStoredList) return;
    m_pStoredList->RemoveAll();
    m_pStoredList->DeleteUndoable(nullptr);
    m_pStoredList = nullptr;
}

// Takes part in two storage passes, and in others reads and writes nothing.
void CTrackMeasureSlice::Serialize(CArchive& ar) {
    const WORD pass = GetStoragePass(ar);
    if (pass == kBaseStoragePass) {
        if (ar.IsStoring())
            storeSliceFields(ar);
        else
            loadSliceFields(ar);
    } else if (pass == kLatePass) {
        serializeLatePass(ar);
    }
}

// The order of writing here must match the order of reading in loadSliceFields, since the fields
// carry no tags.
void CTrackMeasureSlice::storeSliceFields(CArchive& ar) {
    CTrackPosition::Serialize(ar);
    // Members of the late pass are written there, not in the list. The list
    // itself is left as it is (its undo records name its nodes); a second
    // list holds the members written here.
    releaseStoredList();
    const CUndoableObList* stored = m_pAttached;
    const std::vector<CTrackMeasureSliceEngrave*> members = GetAttachedObjects();
    bool late = false;
    for (CTrackMeasureSliceEngrave* o : members) late = late || o->IsAccompanimentStyle();
    // The second list is made just when a late member exists; otherwise the slice's own list is
    // written directly.
    if (late) {
        m_pStoredList = new CUndoableObList(nullptr, 10);
        for (CTrackMeasureSliceEngrave* o : members)
            if (!o->IsAccompanimentStyle()) m_pStoredList->AddTail(o);
        stored = m_pStoredList;
    }
    // An empty list is written as null, so a slice whose attached objects are all late loads with
    // no list until the late pass makes one.
    ar.WriteObject(stored && !stored->IsEmpty() ? stored : nullptr);
    StoreSlice(ar, m_value);
    ar.WriteObject(m_pUpper);
    ar.WriteObject(m_pLower);
    ar.WriteObject(m_pFirstNote);
    ar.WriteObject(m_pLastNote);
    // Two references follow for each note, with no count: the reader starts at the first note and
    // goes on until a next link is null.
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice()) {
        ar.WriteObject(n->GetPrevInSlice());
        ar.WriteObject(n->GetNextInSlice());
    }
    ar.WriteObject(m_pFirstOrnament);
}

// Reads the fields in the order storeSliceFields writes them, with two branches for older schemas.
// A link that contradicts the slice's structure stops the load as damaged data, so later code can
// walk the lists without testing them again.
void CTrackMeasureSlice::loadSliceFields(CArchive& ar) {
    const int schema = GetStoredSchema(ar);
    CTrackPosition::Serialize(ar);
    if (m_pParent && !m_pParent->IsKindOf(RUNTIME_CLASS(CTrackMeasure)))
        RaiseDamagedSongData(&ar, "a slice outside a measure");

    CUndoableObList* list = nullptr;
    if (schema < 424) {
        // Older files hold the list's body in place of a reference to it.
        CUndoableObList body(nullptr, 10);
        body.Serialize(ar);
        if (!body.IsEmpty()) {
            // The members move to a list on the heap, and the local one is emptied before it goes
            // out of scope, so a single list ends up holding them.
            list = new CUndoableObList(nullptr, 10);
            for (POSITION pos = body.GetHeadPosition(); pos;) list->AddTail(body.GetNext(pos));
            body.RemoveAll();
        }
    } else {
        list = ReadOwnedObjectAs<CUndoableObList>(ar);
        if (list && !list->IsExactly(RUNTIME_CLASS(CUndoableObList)))
            RaiseDamagedSongData(&ar, "a slice's attached objects are not a plain list");
    }
    m_pAttached = list;
    if (list) {
        // Refuses null members, members of another class and repeats. GetAttachedObjects depends
        // on this, as it raises an internal error for a member it cannot cast.
        std::set<CObject*> seen;
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            CObject* o = list->GetNext(pos);
            if (!o || !dynamic_cast<CTrackMeasureSliceEngrave*>(o) || !seen.insert(o).second)
                RaiseDamagedSongData(&ar, "a damaged list of objects attached to a slice");
        }
    }

    LoadSlice(ar, m_value);
    CheckStoredSlice(&ar, m_value, "a slice");
    m_pUpper = ar.ReadObjectAs<CTrackMeasureSliceVoice>();
    m_pLower = ar.ReadObjectAs<CTrackMeasureSliceVoice>();
    // The parent of a voice record is tested here and its kind later, in CheckLoadedContents. One
    // record may not fill both places.
    if ((m_pUpper && m_pUpper->GetParent() != this) || (m_pLower && m_pLower->GetParent() != this) ||
        (m_pUpper && m_pUpper == m_pLower))
        RaiseDamagedSongData(&ar, "a voice record of another slice");

    // The note list: each note's links follow the slice's record, from the first note on.
    m_pFirstNote = ReadEngraveRef<CTrackMeasureNote>(ar);
    m_pLastNote = ReadEngraveRef<CTrackMeasureNote>(ar);
    // For a chain of A then B the pairs read are (null, B) and (A, null). Each previous link must
    // name the note just visited, and the set stops a chain that returns to an earlier note. At
    // the end prev is B, which must equal the stored last note; for an empty chain both are null.
    std::set<CTrackMeasureNote*> notes;
    CTrackMeasureNote* prev = nullptr;
    for (CTrackMeasureNote* n = m_pFirstNote; n;) {
        CTrackMeasureNote* p = ReadEngraveRef<CTrackMeasureNote>(ar);
        CTrackMeasureNote* next = ReadEngraveRef<CTrackMeasureNote>(ar);
        if (!notes.insert(n).second || p != prev || (n->GetSlice() && n->GetSlice() != this))
            RaiseDamagedSongData(&ar, "a damaged list of notes in a slice");
        // A note whose own record is still being read learns its slice later.
        if (!n->GetSlice()) n->SetSlice(this);
        n->SetPrevInSlice(p);
        n->SetNextInSlice(next);
        prev = n;
        n = next;
    }
    if (prev != m_pLastNote) RaiseDamagedSongData(&ar, "the last note is not the end of the slice's list");

    // Files below schema 474 have no ornament reference here, and reading one would shift
    // everything that follows.
    m_pFirstOrnament = schema >= 474 ? ReadEngraveRef<CTrackMeasureOrnament>(ar) : nullptr;
}

// Writes exactly one reference for the slice, null when it has no mark, because the load reads
// exactly one.
void CTrackMeasureSlice::serializeLatePass(CArchive& ar) {
    if (ar.IsStoring()) {
        CTrackMeasureSliceEngrave* mark = nullptr;
        for (CTrackMeasureSliceEngrave* o : GetAttachedObjects())
            if (o->IsAccompanimentStyle()) {
                mark = o;
                break;
            }
        ar.WriteObject(mark);
        return;
    }
    // A file without this pass has no reference to read, and the slice stays as the base pass left
    // it.
    if (!FileHoldsPass(ar, kLatePass)) return;
    CTrackMeasureSliceEngrave* mark = ReadOwnedEngraveRef<CTrackMeasureSliceEngrave>(ar);
    if (!mark) return;
    if (!m_pAttached) m_pAttached = new CUndoableObList(nullptr, 10);
    // The mark joins at the tail, so after a load it stands behind the other attached objects,
    // wherever it stood before the save.
    m_pAttached->AddTail(mark);
}

// Tests ownership again after loading. While loadSliceFields runs, a note may not know its slice
// yet and is given this one, so its own record can still disagree afterwards.
void CTrackMeasureSlice::CheckLoadedContents() const {
    const auto fail = [this](const char* what) {
        const CTrackMeasure* measure = DYNAMIC_DOWNCAST(CTrackMeasure, m_pParent);
        RaiseDamagedSongData(nullptr, std::string(what) + " in measure " +
                                          std::to_string(measure ? measure->GetIndex() : -1));
    };
    // The upper place holds the record of the single voice or of the upper voice, hence the test
    // for "not lower" here and for "lower" below.
    if (m_pUpper && (m_pUpper->GetParent() != this || m_pUpper->GetKind() == kVoiceLower))
        fail("a voice record of another place");
    if (m_pLower && (m_pLower->GetParent() != this || m_pLower->GetKind() != kVoiceLower))
        fail("a voice record of another place");
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice())
        if (n->GetSlice() != this) fail("a note listed by a slice it does not belong to");
    // The ornaments link to each other in their own records.
    std::set<const CTrackMeasureOrnament*> ornaments;
    // The set ends the walk on a circular chain, which would otherwise never reach null. An
    // ornament without an owner is accepted.
    for (const CTrackMeasureOrnament* o = m_pFirstOrnament; o; o = o->GetNextOrnament())
        if (!ornaments.insert(o).second)
            fail("a chain of ornaments that runs in a circle");
        else if (o->GetOwner() && o->GetOwner() != this)
            fail("an ornament listed by a slice it does not belong to");
}

// Raises an internal error instead of returning null, so callers use the result untested. A slice
// without a measure must not reach them.
CTrackMeasure* CTrackMeasureSlice::GetTrackMeasure() const {
    auto* measure = DYNAMIC_DOWNCAST(CTrackMeasure, m_pParent);
    if (!measure) KE_INTERNAL_ERROR();
    return measure;
}

CLocation CTrackMeasureSlice::GetLocation() const { return CLocation(GetTrackMeasure()->GetIndex(), m_value); }

// Returns a separate vector, which stays as it is when the caller then changes the chain.
std::vector<CTrackMeasureNote*> CTrackMeasureSlice::GetNotes() const {
    std::vector<CTrackMeasureNote*> notes;
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice()) notes.push_back(n);
    return notes;
}

// ---------------------------------------------------------------------------
// Container operations

void CTrackMeasureSlice::AddChild(CUndoManager* undo, CTrackPosition* child) {
    PrepareModify(undo);
    auto* record = DYNAMIC_DOWNCAST(CTrackMeasureSliceVoice, child);
    if (!record) KE_INTERNAL_ERROR();
    // The single and upper kinds share one place, so a slice cannot hold both. A place in use is
    // an error: the old record must be removed before a new one is added.
    const int kind = record->GetKind();
    if (kind == kVoiceLower) {
        if (m_pLower) KE_INTERNAL_ERROR();
        m_pLower = record;
    } else if (kind == kVoiceSingle || kind == kVoiceUpper) {
        if (m_pUpper) KE_INTERNAL_ERROR();
        m_pUpper = record;
    } else {
        KE_INTERNAL_ERROR();
    }
    record->PrepareModify(undo);
    record->SetParent(this);
}

// Sorts the object by kind into the chain or list that holds it. An object that is not a note, an
// ornament or a slice attachment is an internal error.
void CTrackMeasureSlice::AddEngraveObject(CUndoManager* undo, CEngrave* object) {
    if (!object) KE_INTERNAL_ERROR();
    if (object->IsNote()) {
        // The duplicate check is on here, so a second note with the same pitch and voice raises
        // the overlap error.
        AddNote(undo, static_cast<CTrackMeasureNote*>(object), 1);
    } else if (object->IsOrnament()) {
        auto* ornament = static_cast<CTrackMeasureOrnament*>(object);
        PrepareModify(undo);
        ornament->PrepareModify(undo);
        ornament->SetOwnerField(this);
        // New ornaments go to the head, so the chain runs from the latest added to the earliest.
        ornament->SetNextOrnament(m_pFirstOrnament);
        m_pFirstOrnament = ornament;
    } else if (object->IsSliceAttached()) {
        // The list is made when the first object arrives, so a null list and an empty one both
        // mean that nothing is attached.
        if (!m_pAttached) {
            PrepareModify(undo);
            m_pAttached = new CUndoableObList(undo, 10);
        }
        object->PrepareModify(undo);
        object->SetOwnerField(this);
        m_pAttached->AddTailUndoable(undo, object);
    } else {
        KE_INTERNAL_ERROR();
    }
}

// Deletes the slice's contents and clears its pointers to them, so that nothing deleted can be
// reached from the slice. The list object goes too, after its members.
void CTrackMeasureSlice::ReleaseChildren(CUndoManager* undo) {
    PrepareModify(undo);
    if (m_pUpper) m_pUpper->Delete(undo, 0);
    if (m_pLower) m_pLower->Delete(undo, 0);
    m_pUpper = m_pLower = nullptr;
    for (CTrackMeasureNote* n = m_pFirstNote; n;) {
        // The next link is read before the note is deleted, since it may not be read afterwards.
        // The ornament loop below does the same.
        CTrackMeasureNote* next = n->GetNextInSlice();
        n->PrepareModify(undo);
        n->Delete(undo, 0);
        n = next;
    }
    m_pFirstNote = m_pLastNote = nullptr;
    if (m_pAttached) {
        for (CTrackMeasureSliceEngrave* o : GetAttachedObjects()) o->Delete(undo, 0);
        m_pAttached->RemoveAllUndoable(undo);
        m_pAttached->DeleteUndoable(undo);
        m_pAttached = nullptr;
    }
    for (CTrackMeasureOrnament* o = m_pFirstOrnament; o;) {
        CTrackMeasureOrnament* next = o->GetNextOrnament();
        o->Delete(undo, 0);
        o = next;
    }
    m_pFirstOrnament = nullptr;
}

// Clears the slice's pointer to a voice record and does no more: the record is not deleted and its
// parent field is not touched. A child that is in neither place is an internal error.
void CTrackMeasureSlice::RemoveChild(CUndoManager* undo, CTrackPosition* child) {
    PrepareModify(undo);
    if (child && child == m_pUpper)
        m_pUpper = nullptr;
    else if (child && child == m_pLower)
        m_pLower = nullptr;
    else
        KE_INTERNAL_ERROR();
}

// Returns 1 whenever it returns, as failures raise an error instead. A removed note loses its
// slice and its links, while an attached object or an ornament keeps its owner field.
int CTrackMeasureSlice::RemoveEngraveObject(CUndoManager* undo, CEngrave* object) {
    PrepareModify(undo);
    if (!object) KE_INTERNAL_ERROR();
    if (object->IsNote()) {
        unlinkNote(undo, static_cast<CTrackMeasureNote*>(object));
    } else if (object->IsSliceAttached()) {
        POSITION pos = m_pAttached ? m_pAttached->Find(object) : nullptr;
        if (!pos) KE_INTERNAL_ERROR();
        m_pAttached->RemoveAtUndoable(undo, pos);
    } else if (object->IsOrnament()) {
        RemoveOrnament(undo, static_cast<CTrackMeasureOrnament*>(object));
    } else {
        KE_INTERNAL_ERROR();
    }
    return 1;
}

// Goes down to voice records, notes, attached objects and ornaments in turn. A new kind of content
// would need its own line here.
void CTrackMeasureSlice::FlushDirty(CTrackMeasure* measure) {
    FlushDirtyMark(measure);
    if (m_pUpper) m_pUpper->FlushDirty(measure);
    if (m_pLower) m_pLower->FlushDirty(measure);
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice()) n->FlushPendingDirty(measure);
    for (CTrackMeasureSliceEngrave* o : GetAttachedObjects()) o->FlushPendingDirty(measure);
    for (CTrackMeasureOrnament* o = m_pFirstOrnament; o; o = o->GetNextOrnament()) o->FlushPendingDirty(measure);
}

// Both factors must be positive. The slice, its voice records, notes and attached objects are
// scaled by the same pair, so that their positions go on agreeing.
void CTrackMeasureSlice::ScaleBy(CUndoManager* undo, int a, int b) {
    if (a <= 0 || b <= 0) KE_INTERNAL_ERROR();
    PrepareModify(undo);
    m_value = ScaleSlicePosition(m_value, a, b);
    if (m_pUpper) m_pUpper->ScaleBy(undo, a, b);
    if (m_pLower) m_pLower->ScaleBy(undo, a, b);
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice()) n->ScaleSlice(undo, a, b);
    for (CTrackMeasureSliceEngrave* o : GetAttachedObjects()) o->ScaleSlice(undo, a, b);
}

// ---------------------------------------------------------------------------
// Voice records

CTrackMeasureSliceVoice* CTrackMeasureSlice::GetVoiceRecord(int kind, CUndoManager* undo, CreateMissing create) {
    // The two kinds share m_pUpper. Asking for the upper voice while a single-voice record is
    // there returns null without creation; with creation the old record is deleted and a new one
    // of the wanted kind takes its place.
    if (kind == kVoiceSingle || kind == kVoiceUpper) {
        if (m_pUpper && m_pUpper->GetKind() != kind && create == CreateMissing::Yes) {
            CTrackMeasureSliceVoice* old = m_pUpper;
            old->Delete(undo, 1);
            // Deleting the old record may already have cleared the place through RemoveChild, so
            // it is cleared here just when the old pointer is still there.
            if (m_pUpper == old) {
                PrepareModify(undo);
                m_pUpper = nullptr;
            }
        }
        if (!m_pUpper && create == CreateMissing::Yes) {
            PrepareModify(undo);
            // The pointer from new is not kept: the record is read back from m_pUpper, where
            // AddChild puts it.
            new CTrackMeasureSliceVoice(undo, kind, this);
        }
        return m_pUpper && m_pUpper->GetKind() == kind ? m_pUpper : nullptr;
    }
    if (kind == kVoiceLower) {
        if (!m_pLower && create == CreateMissing::Yes) {
            PrepareModify(undo);
            new CTrackMeasureSliceVoice(undo, kVoiceLower, this);
        }
        return m_pLower;
    }
    KE_INTERNAL_ERROR();
}

// Does not look at the record's kind, unlike GetVoiceRecord: the upper side also returns the
// record of a single voice.
CTrackMeasureSliceVoice* CTrackMeasureSlice::GetVoiceRecordOfSide(bool upperSide) const {
    if (!upperSide) return m_pLower;
    return m_pUpper;
}

// ---------------------------------------------------------------------------
// Notes

void CTrackMeasureSlice::AddNote(CUndoManager* undo, CTrackMeasureNote* note, bool duplicateCheck) {
    PrepareModify(undo);
    // A note still in another slice must be unlinked there first, or that slice's chain would go
    // on naming it.
    if (note->GetSlice() && note->GetSlice() != this) KE_INTERNAL_ERROR();
    note->PrepareModify(undo);
    note->SetSlice(this);

    const int pitch = note->GetPitch();
    // Finds the first note of lower pitch, before which the new one goes. With 67, 64, 60 in the
    // chain and another 64 to add, the walk stops at 60 and the new note follows the old 64. Notes
    // of equal pitch are all passed on the way, so the duplicate check misses none.
    CTrackMeasureNote* stop = m_pFirstNote;
    while (stop && stop->GetPitch() >= pitch) {
        if (duplicateCheck && stop->GetPitch() == pitch && stop->GetVoice() == note->GetVoice())
            RaiseEngineError(kErrNoteOverlap, kNoteOverlapMessage, nullptr);
        stop = stop->GetNextInSlice();
    }
    if (stop) {
        CTrackMeasureNote* prev = stop->GetPrevInSlice();
        stop->PrepareModify(undo);
        if (prev) {
            prev->PrepareModify(undo);
            prev->SetNextInSlice(note);
        } else {
            m_pFirstNote = note;
        }
        note->SetPrevInSlice(prev);
        note->SetNextInSlice(stop);
        stop->SetPrevInSlice(note);
    } else {
        // No lower note was found, so the note goes to the end; in an empty slice it becomes both
        // first and last.
        if (m_pLastNote) {
            m_pLastNote->PrepareModify(undo);
            m_pLastNote->SetNextInSlice(note);
        } else {
            m_pFirstNote = note;
        }
        note->SetPrevInSlice(m_pLastNote);
        note->SetNextInSlice(nullptr);
        m_pLastNote = note;
    }
}

// Takes the note out of the chain and clears its links and slice, after which AddNote of another
// slice accepts it. The note itself is not deleted.
void CTrackMeasureSlice::unlinkNote(CUndoManager* undo, CTrackMeasureNote* note) {
    CTrackMeasureNote* prev = note->GetPrevInSlice();
    CTrackMeasureNote* next = note->GetNextInSlice();
    // Both neighbours, or the slice's end pointers where there is none, must name the note before
    // a link is changed. This catches a note from another slice as well as a broken chain.
    if (prev ? prev->GetNextInSlice() != note : m_pFirstNote != note) KE_INTERNAL_ERROR();
    if (next ? next->GetPrevInSlice() != note : m_pLastNote != note) KE_INTERNAL_ERROR();
    note->PrepareModify(undo);
    if (prev) {
        prev->PrepareModify(undo);
        prev->SetNextInSlice(next);
    } else {
        m_pFirstNote = next;
    }
    if (next) {
        next->PrepareModify(undo);
        next->SetPrevInSlice(prev);
    } else {
        m_pLastNote = prev;
    }
    note->SetPrevInSlice(nullptr);
    note->SetNextInSlice(nullptr);
    note->SetSlice(nullptr);
}

// With kVoiceAny the first note of that pitch in chain order is returned, whichever voice it has.
CTrackMeasureNote* CTrackMeasureSlice::FindNote(int pitch, int voice) const {
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice())
        if (n->GetPitch() == pitch && voiceMatches(voice, n->GetVoice())) return n;
    return nullptr;
}

bool CTrackMeasureSlice::HasNoteOfVoice(int voice, bool skipContinued) const {
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice()) {
        // Tests for an earlier piece of the same played note. HasAttackOfVoice tests the tie flag
        // instead, so the two are not interchangeable.
        if (skipContinued && n->GetPrevPiece()) continue;
        if (voiceMatches(voice, n->GetVoice())) return true;
    }
    return false;
}

bool CTrackMeasureSlice::HasAttackOfVoice(int voice, bool skipTied) const {
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice()) {
        if (skipTied && n->IsTieContinuation()) continue;
        if (voiceMatches(voice, n->GetVoice())) return true;
    }
    return false;
}

bool CTrackMeasureSlice::HasAttackInVoices(bool single, bool upper, bool lower, bool skipTied) const {
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice()) {
        if (skipTied && n->IsTieContinuation()) continue;
        const int v = n->GetVoice();
        if ((v == kVoiceSingle && single) || (v == kVoiceUpper && upper) || (v == kVoiceLower && lower)) return true;
    }
    return false;
}

// Returns the number of pieces and, if firstPieces is not null, sets it to those that begin a
// played note. For three notes of which one continues an earlier piece, the result is 3 and
// firstPieces gets 2.
int CTrackMeasureSlice::CountNotes(int* firstPieces) const {
    int count = 0, first = 0;
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice()) {
        ++count;
        if (!n->GetPrevPiece()) ++first;
    }
    if (firstPieces) *firstPieces = first;
    return count;
}

// Voice records that hold nothing, and an attached list without members, do not keep a slice from
// being empty.
bool CTrackMeasureSlice::IsEmpty() const {
    if (m_pFirstNote || m_pFirstOrnament) return false;
    if (m_pAttached && !m_pAttached->IsEmpty()) return false;
    if (m_pUpper && !m_pUpper->IsEmpty()) return false;
    if (m_pLower && !m_pLower->IsEmpty()) return false;
    return true;
}

// Relies on the falling pitch order. With 72, 67, 60 split at 67, upper puts 72 and 67 in the
// upper voice and 60 in the lower; otherwise 72 alone is upper. If the note is not in this slice,
// the whole chain becomes upper.
void CTrackMeasureSlice::SplitVoicesAtNote(CUndoManager* undo, bool upper, CTrackMeasureNote* note) {
    PrepareModify(undo);
    bool after = false;
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice()) {
        if (n == note) {
            n->SetVoiceField(undo, upper ? kVoiceUpper : kVoiceLower);
            after = true;
        } else {
            n->SetVoiceField(undo, after ? kVoiceLower : kVoiceUpper);
        }
    }
}

// Searches this slice first and then the earlier ones, so the nearest match wins. The end must lie
// strictly after this position: a note that ends at 1/2 is not sounding at 1/2.
CTrackMeasureNote* CTrackMeasureSlice::FindSoundingNote(int pitch, int voice) const {
    const CLocation here = GetLocation();
    for (const CTrackMeasureSlice* s = this; s; s = s->m_pPrev)
        for (CTrackMeasureNote* n = s->m_pFirstNote; n; n = n->GetNextInSlice())
            if (n->GetPitch() == pitch && voiceMatches(voice, n->GetVoice()) && n->GetEndLocation() > here) return n;
    return nullptr;
}

bool CTrackMeasureSlice::HasSoundingNote(int voice) const {
    const CLocation here = GetLocation();
    for (const CTrackMeasureSlice* s = this; s; s = s->m_pPrev)
        for (CTrackMeasureNote* n = s->m_pFirstNote; n; n = n->GetNextInSlice())
            if (voiceMatches(voice, n->GetVoice()) && n->GetEndLocation() > here) return true;
    return false;
}

// Begins at the next slice and accepts first pieces only, so a tie continuation of the pitch is
// not taken for an attack. The result is the slice, not the note.
CTrackMeasureSlice* CTrackMeasureSlice::FindLaterAttack(int pitch, int voice) const {
    for (CTrackMeasureSlice* s = m_pNext; s; s = s->m_pNext)
        for (CTrackMeasureNote* n = s->m_pFirstNote; n; n = n->GetNextInSlice())
            if (n->GetPitch() == pitch && voiceMatches(voice, n->GetVoice()) && !n->GetPrevPiece()) return s;
    return nullptr;
}

// Unlike FindLaterAttack, this counts continued pieces as well.
CTrackMeasureSlice* CTrackMeasureSlice::FindLaterVoiceNote(int voice) const {
    for (CTrackMeasureSlice* s = m_pNext; s; s = s->m_pNext)
        if (s->HasNoteOfVoice(voice, /*skipContinued=*/false)) return s;
    return nullptr;
}

// Starts from the slice's own location, which is therefore the result when there are no notes.
CLocation CTrackMeasureSlice::GetLatestNoteEnd() const {
    CLocation latest = GetLocation();
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice())
        if (n->GetEndLocation() > latest) latest = n->GetEndLocation();
    return latest;
}

// Averages the distance of the played attacks from the measure's start tick. With a start of 960
// and attacks at 970 and 990 the distances are 10 and 30, giving 20 ticks. An attack before the
// measure counts as negative, and the division drops the fraction. Without a new attack the
// written position is returned.
CSlice CTrackMeasureSlice::GetAveragePlayedPosition() const {
    const CTrackMeasure* measure = GetTrackMeasure();
    const std::int64_t start = measure->GetStartTick();
    std::int64_t sum = 0;
    int count = 0;
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice()) {
        // A tied piece belongs to an attack made at an earlier position and would pull the average
        // back.
        if (n->IsTieContinuation()) continue;
        sum += static_cast<std::int64_t>(n->GetAttackTime()) - start;
        ++count;
    }
    if (!count) return m_value;
    return CSlice::FromTicks(static_cast<LONG>(sum / count));
}

// ---------------------------------------------------------------------------
// Zones and rests

CTrackMeasureZone* CTrackMeasureSlice::GetZone(int voiceGroup) const {
    return GetTrackMeasure()->FindZoneAt(voiceGroup, m_value);
}

bool CTrackMeasureSlice::IsInSplitZone() const {
    CTrackMeasureZone* zone = GetZone(kVoiceAny);
    return zone && zone->IsSplit();
}

int CTrackMeasureSlice::GetSplitPitch() const {
    // Must be called inside a split zone. The result lies midway between the lowest upper note and
    // the note after it: for 72 and 67 in the upper voice and 60 in the lower it is (60 + 67) / 2
    // = 63.
    if (!IsInSplitZone()) KE_INTERNAL_ERROR();
    if (!m_pFirstNote) return 71;
    CTrackMeasureNote* n = m_pFirstNote;
    while (n && n->GetVoice() == kVoiceUpper) n = n->GetNextInSlice();
    // When the notes are all upper there is nothing below to split from, and 0 is returned.
    if (!n) return 0;
    CTrackMeasureNote* above = n->GetPrevInSlice();
    // No upper note stands above, so the highest note's own pitch is the split.
    if (!above) return n->GetPitch();
    return (n->GetPitch() + above->GetPitch()) / 2;
}

int CTrackMeasureSlice::GetRestMark(int voice) const {
    if (voice == kVoiceLower) return m_pLower ? m_pLower->GetRestMark() : 0;
    if (voice != kVoiceSingle && voice != kVoiceUpper) return 0;
    const bool split = GetTrackMeasure()->IsSplitAt(m_value);
    // The upper place answers for the single voice where the measure is not split and for the
    // upper voice where it is. Asking for the single voice at a split position gives false !=
    // true, hence 0.
    if ((voice == kVoiceUpper) != split) return 0;
    return m_pUpper ? m_pUpper->GetRestMark() : 0;
}

// Takes the undo manager from the measure, not from the caller. An unknown voice returns without
// marking the measure dirty.
void CTrackMeasureSlice::SetRestMark(int voice, int value) {
    CTrackMeasure* measure = GetTrackMeasure();
    CUndoManager* undo = measure->GetSongUndoManager();
    if (voice == kVoiceLower) {
        // Clearing a mark that has no record must not create one just to hold 0.
        if (!value && !m_pLower) return;
        GetVoiceRecord(kVoiceLower, undo, CreateMissing::Yes)->SetRestMark(value);
    } else if (voice == kVoiceSingle || voice == kVoiceUpper) {
        if (!value && !m_pUpper) return;
        // A record already in the upper place is kept whatever its kind, where GetVoiceRecord with
        // creation would replace it.
        if (!m_pUpper) {
            PrepareModify(undo);
            new CTrackMeasureSliceVoice(undo, voice, this);
        }
        const bool split = measure->IsSplitAt(m_value);
        // The same match as in GetRestMark: the value is written when the voice fits the split
        // state at this position.
        if ((voice == kVoiceUpper) == split) m_pUpper->SetRestMark(value);
    } else {
        return;
    }
    measure->MarkDirty();
}

// ---------------------------------------------------------------------------
// Attached objects and ornaments

std::vector<CTrackMeasureSliceEngrave*> CTrackMeasureSlice::GetAttachedObjects() const {
    // Returns a copy of the list, so that callers can delete or add attached objects while they go
    // through the result.
    std::vector<CTrackMeasureSliceEngrave*> list;
    if (!m_pAttached) return list;
    for (POSITION pos = m_pAttached->GetHeadPosition(); pos;) {
        auto* o = dynamic_cast<CTrackMeasureSliceEngrave*>(m_pAttached->GetNext(pos));
        if (!o) KE_INTERNAL_ERROR();
        list.push_back(o);
    }
    return list;
}

// Matches the exact class, so an object of a derived class is not found. FindOrnamentOfClass below
// accepts derived classes too.
CTrackMeasureSliceEngrave* CTrackMeasureSlice::FindEngraveObjectOfClass(const CRuntimeClass* cls) const {
    for (CTrackMeasureSliceEngrave* o : GetAttachedObjects())
        if (o->GetRuntimeClass() == cls) return o;
    return nullptr;
}

CTrackMeasureOrnament* CTrackMeasureSlice::FindGraceNoteGroup() const {
    for (CTrackMeasureOrnament* o = m_pFirstOrnament; o; o = o->GetNextOrnament())
        if (o->IsGraceNoteGroup()) return o;
    return nullptr;
}

CTrackMeasureOrnament* CTrackMeasureSlice::FindOrnamentOfClass(const CRuntimeClass* cls) const {
    for (CTrackMeasureOrnament* o = m_pFirstOrnament; o; o = o->GetNextOrnament())
        if (o->IsKindOf(cls)) return o;
    return nullptr;
}

// The chain has no backward links, so the ornament before the wanted one is searched for and made
// to skip it. The removed ornament keeps its own next link. One that is not in the chain is an
// internal error.
void CTrackMeasureSlice::RemoveOrnament(CUndoManager* undo, CTrackMeasureOrnament* ornament) {
    PrepareModify(undo);
    if (m_pFirstOrnament == ornament) {
        m_pFirstOrnament = ornament->GetNextOrnament();
        return;
    }
    for (CTrackMeasureOrnament* o = m_pFirstOrnament; o; o = o->GetNextOrnament()) {
        if (o->GetNextOrnament() == ornament) {
            o->PrepareModify(undo);
            o->SetNextOrnament(ornament->GetNextOrnament());
            return;
        }
    }
    KE_INTERNAL_ERROR();
}

CTrackMeasureSliceEngrave* CTrackMeasureSlice::FindOrAddEngraveLyric(CUndoManager* undo, CreateMissing create) {
    for (CTrackMeasureSliceEngrave* o : GetAttachedObjects())
        if (o->IsLyric()) return o;
    if (create == CreateMissing::No) return nullptr;
    // The lyric class is reached through a function pointer, which must be set before a missing
    // lyric is asked for with creation.
    if (!CTrackMeasureSliceEngrave::s_pfnNewLyric) KE_INTERNAL_ERROR();
    return CTrackMeasureSliceEngrave::s_pfnNewLyric(undo, this);
}

void CTrackMeasureSlice::MoveLyricTo(CUndoManager* undo, CTrackMeasureSlice* other) {
    CTrackMeasureSliceEngrave* lyric = FindOrAddEngraveLyric(undo, CreateMissing::No);
    if (!lyric) return;
    // The text is copied out before the lyric that holds it is deleted. Just the text moves: the
    // other slice sets it on the lyric it has or on a new one.
    const std::string text = lyric->GetText();
    lyric->Delete(undo, 1);
    other->FindOrAddEngraveLyric(undo, CreateMissing::Yes)->SetText(undo, text);
}

// Adds the source's contents to this slice, limited to one voice unless voice is kVoiceAny.
// Attached objects are copied whatever the voice. The caller owns the events map and must pass the
// same one for the slices of one copy, or tied pieces would end up with separate played notes.
void CTrackMeasureSlice::CopyContentsFrom(CUndoManager* undo, CTrackMeasureSlice* source,
                                          const SSliceContentFilter* filter, int copyFlag, std::int32_t tickOffset,
                                          std::map<CMidiEvent*, CMidiEvent*>& events, int voice, bool skipTied,
                                          int verse) {
    CTrackMeasure* measure = GetTrackMeasure();
    measure->MarkDirty();

    // Voice records.
    if (voice == kVoiceLower || voice == kVoiceAny) {
        if (CTrackMeasureSliceVoice* r = source->m_pLower) {
            // The old record goes first, because AddChild raises an error for a place in use.
            // Where the source has no record, the one here stays.
            if (m_pLower) m_pLower->Delete(undo, 1);
            new CTrackMeasureSliceVoice(undo, *r, this);
        }
    }
    // Covers the single voice, the upper voice and kVoiceAny, since the first two share the upper
    // place.
    if (voice != kVoiceLower) {
        if (CTrackMeasureSliceVoice* r = source->m_pUpper) {
            if (m_pUpper) m_pUpper->Delete(undo, 1);
            new CTrackMeasureSliceVoice(undo, *r, this);
        }
    }

    // Attached objects.
    CTrack* track = measure->GetTrack();
    // The filter's chord name restriction takes effect on the conductor track alone; elsewhere the
    // attached objects are copied regardless of it.
    const bool chordNamesOnly = track && track->IsConductor() && filter && filter->chordNamesOnly;
    for (CTrackMeasureSliceEngrave* o : source->GetAttachedObjects()) {
        if (chordNamesOnly && !o->IsChordName()) continue;
        // With a verse of 0 or more, the copy of a lyric is reduced to that verse's line, and a
        // lyric with no text for the verse is left out. A negative verse copies the lyric whole.
        if (o->IsLyric() && verse >= 0) {
            std::string line;
            if (!o->GetLine(verse, line) || line.empty()) continue;
            CTrackMeasureSliceEngrave* copy = o->Clone(undo, this);
            if (copy) copy->SetText(undo, line);
            continue;
        }
        o->Clone(undo, this);
    }

    // Notes: the pieces of one played note share one copied event.
    CEventStream* stream = track ? track->GetEventStream() : nullptr;
    for (CTrackMeasureNote* n = source->m_pFirstNote; n; n = n->GetNextInSlice()) {
        if (skipTied && n->IsTieContinuation()) continue;
        if (voice != kVoiceAny && n->GetVoice() != voice) continue;
        CEventNoteOn* on = n->GetEvent();
        // A copy needs a complete pair of note-on and note-off and a stream to receive it; other
        // notes are passed over.
        if (!on || !on->GetNoteOff() || !stream) continue;
        CEventNoteOn* copiedOn = nullptr;
        // For a note tied over three slices, the first call clones the event and enters it in the
        // map, and the next two find it there, so the three copied pieces share one played note.
        auto found = events.find(on);
        if (found != events.end()) {
            copiedOn = static_cast<CEventNoteOn*>(found->second);
        } else {
            copiedOn = static_cast<CEventNoteOn*>(on->Clone(undo, stream, tickOffset));
            events[on] = copiedOn;
        }
        CEventNoteOff* off = on->GetNoteOff();
        // The note-off has its own entry, so it is cloned and paired once. Both clones must still
        // be unpaired at that point, as pairing them again would leave a former partner behind.
        if (events.find(off) == events.end()) {
            auto* copiedOff = static_cast<CEventNoteOff*>(off->Clone(undo, stream, tickOffset));
            events[off] = copiedOff;
            if (copiedOn->GetNoteOff() || copiedOff->GetNoteOn()) KE_INTERNAL_ERROR();
            copiedOn->PrepareModify(undo);
            copiedOff->PrepareModify(undo);
            copiedOn->Pair(copiedOff);
        }
        // A note of the same pitch and voice that is already here stays, and no second piece is
        // put on top of it.
        if (!FindNote(n->GetPitch(), n->GetVoice())) n->ConstructCopy(undo, this, copyFlag, tickOffset, copiedOn);
    }
}

// ---------------------------------------------------------------------------
// Undo

CUndoSnapshot* CTrackMeasureSlice::CreateSnapshot() { return new CTrackMeasureSliceUndoSnapshot; }

// One function serves both directions, so a field cannot be saved and then forgotten on restore.
// The cast is unchecked: the snapshot must be one made by CreateSnapshot of this class.
void CTrackMeasureSlice::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CTrackMeasureSliceUndoSnapshot&>(*snapshot));
}

}  // namespace KE
