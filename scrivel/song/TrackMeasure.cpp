/*
 * Keeps the contents of one track measure in linked lists of slices, zones, mid-measure clefs,
 * free texts and spanning objects, and edits, searches, stores and loads them. Edits made under
 * undo call PrepareModify on an object before writing its links, so that the old links can come
 * back. Loading has two stages: Serialize reads and relinks the measure's own record, and
 * CheckLoadedContents judges the linked objects once they are complete. Rarely needed fields sit
 * in a block behind m_pRare, which is dropped when empty so that GetBlankState can reduce a
 * measure without contents to a small struct.
 */
#include "scrivel/song/TrackMeasure.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Layout.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureFreeText.h"
#include "scrivel/song/TrackMeasureLayoutItem.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSpanningObject.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackMidMeasureClef.h"
#include "undo/UndoManager.h"

namespace KE {

// The schema is versionable, so records with another schema number than 600 still reach Serialize;
// loadMeasureFields branches on the stored file version to read them.
IMPLEMENT_SERIAL(CTrackMeasure, CTrackPosition, VERSIONABLE_SCHEMA | 600)

const char* const kEntryNoteOverlapMessage =
    "Cannot add note overlapping  another with the same pitch, voice, and track";
const char* const kEntryGraceOverlapMessage = "Invalid attempt to overlap grace notes";

namespace {

// Keys compare by their count, and by their kind only when they have accidentals.
bool sameKey(const CKeySigDef& a, const CKeySigDef& b) {
    return a.m_count == b.m_count && (a.m_count == 0 || a.m_kind == b.m_kind);
}

// Takes an object out of the free-text or spanning-object list. The head is a field of the
// measure, which this helper does not record, so the caller must have called PrepareModify on the
// measure first, as RemoveEngraveObject does.
template <class T>
void unlinkFromMeasureList(CUndoManager* undo, T*& head, T* object) {
    T* prev = object->GetPrevInMeasure();
    T* next = object->GetNextInMeasure();
    // Whatever should point at the object, its predecessor or the list head, must really do so.
    // Unlinking an object that belongs to another measure would otherwise overwrite this measure's
    // head.
    if (prev ? prev->GetNextInMeasure() != object : head != object) KE_INTERNAL_ERROR();
    if (next && next->GetPrevInMeasure() != object) KE_INTERNAL_ERROR();
    object->PrepareModify(undo);
    if (prev) {
        prev->PrepareModify(undo);
        prev->SetNextInMeasure(next);
    } else {
        head = next;
    }
    if (next) {
        next->PrepareModify(undo);
        next->SetPrevInMeasure(prev);
    }
    // The object's own links are cleared last; its neighbours were read into prev and next before
    // anything changed.
    object->SetNextInMeasure(nullptr);
    object->SetPrevInMeasure(nullptr);
}

// Puts the object in front of the list, so these lists run from the latest addition to the
// earliest and are not sorted by position. As with unlinking, the caller records the measure,
// because head changes here.
template <class T>
void linkAtMeasureListHead(CUndoManager* undo, CTrackPosition* measure, T*& head, T* object) {
    object->PrepareModify(undo);
    object->SetOwnerField(measure);
    if (head) {
        head->PrepareModify(undo);
        head->SetPrevInMeasure(object);
    }
    object->SetNextInMeasure(head);
    object->SetPrevInMeasure(nullptr);
    head = object;
}

// The measure's own ordered lists (mid-measure clefs, zones), headed by the
// measure: `object` goes in before `before`; without one, after the tail
// `last`; in an empty list, alone.
template <class T>
void linkIntoOwnList(CUndoManager* undo, CUndoObj* measure, T*& head, T* object, T* before, T* last) {
    // Each object is recorded just before its links change. The measure itself is recorded only in
    // the branches that replace head, since a change in the middle or at the tail leaves its
    // fields alone.
    object->PrepareModify(undo);
    if (before) {
        T* prev = before->GetPrev();
        before->PrepareModify(undo);
        if (prev) {
            prev->PrepareModify(undo);
            prev->SetNext(object);
        } else {
            measure->PrepareModify(undo);
            head = object;
        }
        object->SetPrev(prev);
        object->SetNext(before);
        before->SetPrev(object);
    } else if (last) {
        // Reached when the caller's search ran off the end of the list: last is then the tail, and
        // the object becomes the new one.
        last->PrepareModify(undo);
        last->SetNext(object);
        object->SetPrev(last);
        object->SetNext(nullptr);
    } else {
        measure->PrepareModify(undo);
        head = object;
        object->SetPrev(nullptr);
        object->SetNext(nullptr);
    }
}

// The reverse of linkIntoOwnList, with the same check of both neighbours as unlinkFromMeasureList.
// Here the measure is passed in and recorded when its head changes, so the caller need not do it.
template <class T>
void unlinkFromOwnList(CUndoManager* undo, CUndoObj* measure, T*& head, T* object) {
    T* prev = object->GetPrev();
    T* next = object->GetNext();
    if (prev ? prev->GetNext() != object : head != object) KE_INTERNAL_ERROR();
    if (next && next->GetPrev() != object) KE_INTERNAL_ERROR();
    object->PrepareModify(undo);
    if (prev) {
        prev->PrepareModify(undo);
        prev->SetNext(next);
    } else {
        measure->PrepareModify(undo);
        head = next;
    }
    if (next) {
        next->PrepareModify(undo);
        next->SetPrev(prev);
    }
    object->SetNext(nullptr);
    object->SetPrev(nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CTrackMeasure::CTrackMeasure() = default;

// A new measure already owns one single-voice zone starting at zero. FromBlankState relies on that
// zone, and loading refuses a measure that has none.
CTrackMeasure::CTrackMeasure(CUndoManager* undo, int index, CTrackMeasureArray* owner,
                             CConductorMeasure* conductorMeasure)
    : CTrackPosition(undo), m_nIndex(index), m_pOwner(owner), m_pConductorMeasure(conductorMeasure) {
    // The zone is given this measure and has to link itself in as the first zone while it is being
    // constructed; the check on the next line stops at once if it did not.
    auto* zone = new CTrackMeasureZone(undo, this, g_sliceZero, kVoiceSingle, 0);
    if (m_pFirstZone != zone) KE_INTERNAL_ERROR();
}

CTrackMeasure::~CTrackMeasure() = default;

// Copies the measure into a plain struct when nothing but its basic fields and one zone would be
// lost, and returns false with the struct untouched otherwise. The index, the owner and the
// conductor measure are not copied; FromBlankState takes them as arguments.
bool CTrackMeasure::GetBlankState(SBlankMeasureState& state) const {
    const CTrackMeasureZone* zone = m_pFirstZone;
    // Exactly one zone is allowed, starting at zero and owned by this measure, because that is
    // what the constructor will make again.
    if (!zone || zone->m_pNext || zone->m_start != g_sliceZero || zone->GetParent() != this) return false;
    // A present m_pRare counts as contents without a look inside, which is why the code that
    // empties the block also has to release it.
    if (m_pFirstSlice || m_pLastSlice || m_pFirstClef || m_pFirstFreeText || m_pRare || m_pParent) return false;
    // The struct has no place for undo history or a released state, so a measure or zone with
    // either must stay a real object.
    if (HasHistory() || IsReleased() || zone->HasHistory() || zone->IsReleased()) return false;
    state.clef = m_nClef;
    state.writtenKind = m_nWrittenKind;
    state.soundingKind = m_nSoundingKind;
    state.writtenCount = m_nWrittenCount;
    state.soundingCount = m_nSoundingCount;
    state.keyChange = m_bKeyChange;
    state.dirty = m_bDirty;
    state.entryCheck = m_bEntryCheck;
    state.dirtyMark = m_bDirtyMark;
    state.zoneVoiceGroup = zone->m_nVoiceGroup;
    state.zoneTuplet = zone->m_nTuplet;
    state.zoneOrnamentOnly = zone->m_bOrnamentOnly;
    state.zoneEmpty = zone->m_bEmpty;
    state.zoneDirtyMark = zone->m_bDirtyMark;
    return true;
}

// Rebuilds what GetBlankState saved. A field added to one of the two methods has to be added to
// the other, or it falls back to the constructor's value on the way through. The null undo manager
// means the rebuilt measure is not tied to a transaction.
CTrackMeasure* CTrackMeasure::FromBlankState(const SBlankMeasureState& state, int index, CTrackMeasureArray* owner,
                                             CConductorMeasure* conductorMeasure) {
    auto* measure = new CTrackMeasure(nullptr, index, owner, conductorMeasure);
    measure->m_nClef = state.clef;
    measure->m_nWrittenKind = state.writtenKind;
    measure->m_nSoundingKind = state.soundingKind;
    measure->m_nWrittenCount = state.writtenCount;
    measure->m_nSoundingCount = state.soundingCount;
    measure->m_bKeyChange = state.keyChange;
    measure->m_bDirty = state.dirty;
    measure->m_bEntryCheck = state.entryCheck;
    measure->m_bDirtyMark = state.dirtyMark;
    CTrackMeasureZone* zone = measure->m_pFirstZone;
    zone->m_nVoiceGroup = state.zoneVoiceGroup;
    zone->m_nTuplet = state.zoneTuplet;
    zone->m_bOrnamentOnly = state.zoneOrnamentOnly;
    zone->m_bEmpty = state.zoneEmpty;
    zone->m_bDirtyMark = state.zoneDirtyMark;
    return measure;
}

// The measure's destructor does not delete its zone, so the zone goes first. This suits blank
// measures only: slices, texts or clefs would be left behind.
void CTrackMeasure::FreeBlank(CTrackMeasure* measure) {
    delete measure->m_pFirstZone;
    delete measure;
}

// Creates the block on first use. Call it to store a value, not to look at one, since a mere look
// would leave an empty block behind and the measure would no longer count as blank.
CTrackMeasure::SRareFields& CTrackMeasure::rareFields() {
    if (!m_pRare) m_pRare = std::make_unique<SRareFields>();
    return *m_pRare;
}

// To be called after a rare field was cleared. It keeps the rule that m_pRare is null whenever
// there is nothing in it.
void CTrackMeasure::releaseRareFieldsIfEmpty() {
    if (m_pRare && m_pRare->IsEmpty()) m_pRare.reset();
}

// Replaces the whole block at once and, for empty input, drops it without allocating; loading uses
// this so that plain measures get no block.
void CTrackMeasure::setRareFields(const SRareFields& rare) {
    if (rare.IsEmpty()) {
        m_pRare.reset();
        return;
    }
    rareFields() = rare;
}

// Narrows the counts to 8 bits and the kinds to 16. It records nothing for undo and marks nothing
// dirty, which is left to the callers.
void CTrackMeasure::setKeys(const CKeySigDef& written, const CKeySigDef& sounding) {
    m_nWrittenCount = std::int8_t(written.m_count);
    m_nWrittenKind = std::int16_t(written.m_kind);
    m_nSoundingCount = std::int8_t(sounding.m_count);
    m_nSoundingKind = std::int16_t(sounding.m_kind);
}

// ---------------------------------------------------------------------------
// Stored form

namespace {

// Handed to ReadListCount as the least space one stored reference takes in the file.
constexpr size_t kMinReferenceBytes = 2;
// A track-measure layout item: the part reference and the staff offset.
constexpr size_t kMinTrackLayoutItemBytes = 4;

// The factory that CLayout::LoadItems calls, so that a measure's layout is filled with items of
// the right class.
CLayoutItem* makeTrackLayoutItem() { return new CTrackMeasureLayoutItem(); }

// Runs before setKeys narrows the count, so a bad value is reported rather than cut to a plausible
// one: 256 would become 0 in 8 bits. The kind is not checked.
void checkStoredKey(CArchive& ar, const CKeySigDef& key) {
    if (key.m_count < 0 || key.m_count > 7)
        RaiseDamagedSongData(&ar, "a key signature of " + std::to_string(key.m_count) + " accidentals");
}

// Whether the measure's record was reached from the slice's: a slice reads
// its parent first, so the measure is the object made right after it.
bool isReadingThrough(const CArchive& ar, const CObject* measure, const CObject* slice) {
    // Searches from the end, where an object still being read is likely to be found soon. The
    // index stops at 1 because the entry before it is compared, so a measure that was loaded first
    // gives false.
    const std::vector<CObject*>& loaded = ar.LoadedObjects();
    for (size_t i = loaded.size(); i-- > 1;)
        if (loaded[i] == measure) return loaded[i - 1] == slice;
    return false;
}

// Reads a counted list of references; every element must be there and appear once.
template <class T, class ReadFn>
std::vector<T*> readCountedList(CArchive& ar, ReadFn read, const char* what) {
    const size_t n = ReadListCount(ar, kMinReferenceBytes);
    std::vector<T*> list;
    list.reserve(n);
    // A repeated element would make the later relinking form a loop: for A, B, A the second visit
    // would set A's links again and walks along the list could go wrong.
    std::set<T*> seen;
    for (size_t i = 0; i < n; ++i) {
        T* object = read();
        if (!object || !seen.insert(object).second) RaiseDamagedSongData(&ar, std::string("a damaged list of ") + what);
        list.push_back(object);
    }
    return list;
}

// Writes the count and then the references in list order. That order is what loading rebuilds the
// links from, so the vector must be filled by walking the chain from its head.
template <class T>
void writeCountedList(CArchive& ar, const std::vector<T*>& list) {
    WriteListCount(ar, list.size());
    for (T* object : list) ar.WriteObject(object);
}

// The measure's head field must name the first element of its counted list.
template <class T>
void checkHead(CArchive& ar, T* head, const std::vector<T*>& list, const char* what) {
    // An empty list requires a null head, so a head that names an object missing from the list is
    // refused as well.
    if (head != (list.empty() ? nullptr : list.front()))
        RaiseDamagedSongData(&ar, std::string("the first of the ") + what + " is not in the measure's list");
}

}  // namespace

// The measure's whole record belongs to the base storage pass. In any other pass this returns
// without touching the archive, so calling it for each pass, as SerializePass does, is harmless.
void CTrackMeasure::Serialize(CArchive& ar) {
    if (GetStoragePass(ar) != kBaseStoragePass) return;
    if (ar.IsStoring())
        storeMeasureFields(ar);
    else
        loadMeasureFields(ar);
}

// The order and width of the writes here must match loadMeasureFields exactly, as the record
// carries no field names.
void CTrackMeasure::storeMeasureFields(CArchive& ar) {
    // The index is stored in 16 bits, so a larger one fails the save instead of being cut to a
    // wrong number.
    if (m_nIndex < 0 || m_nIndex > INT16_MAX) ar.Fail(CArchiveException::badFormat, "too many measures to store");
    CTrackPosition::Serialize(ar);
    ar << std::int16_t(m_nIndex);
    ar.WriteObject(m_pOwner);
    ar.WriteObject(m_pConductorMeasure);
    ar << WORD(m_nClef);
    StoreWordPair(ar, m_nWrittenCount, m_nWrittenKind);
    StoreWordPair(ar, m_nSoundingCount, m_nSoundingKind);
    ar << BYTE(m_bKeyChange);
    // The heads and the last slice are written although the counted lists below contain them too;
    // loading compares the two and refuses a record in which they disagree.
    ar.WriteObject(m_pFirstSlice);
    ar.WriteObject(m_pLastSlice);
    ar.WriteObject(GetFirstSpanningObject());
    ar.WriteObject(m_pFirstFreeText);
    ar.WriteObject(m_pFirstZone);
    ar.WriteObject(m_pFirstClef);
    ar << std::int16_t(GetSpacingAdjustment());

    std::vector<CTrackMeasureZone*> zones;
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext()) zones.push_back(z);
    writeCountedList(ar, zones);
    std::vector<CTrackMeasureSlice*> slices;
    for (CTrackMeasureSlice* sl = m_pFirstSlice; sl; sl = sl->GetNext()) slices.push_back(sl);
    writeCountedList(ar, slices);
    std::vector<CTrackMeasureSpanningObject*> spanning;
    for (CTrackMeasureSpanningObject* o = GetFirstSpanningObject(); o; o = o->GetNextInMeasure()) spanning.push_back(o);
    writeCountedList(ar, spanning);
    std::vector<CTrackMeasureFreeText*> texts;
    for (CTrackMeasureFreeText* o = m_pFirstFreeText; o; o = o->GetNextInMeasure()) texts.push_back(o);
    writeCountedList(ar, texts);

    // One byte tells whether a layout follows, so a measure without one costs a single byte.
    CLayout* layout = GetLayoutList();
    ar << BYTE(layout ? 1 : 0);
    if (layout) layout->StoreItems(ar);
}

// Only what the measure's own record holds is checked here: the objects it
// names may still be in the middle of their own records (a tie from the
// measure before reaches a slice first, and the slice its measure).
// CheckLoadedContents looks at their fields once everything is read.
void CTrackMeasure::loadMeasureFields(CArchive& ar) {
    const int v = GetStoredFileVersion(ar);
    CTrackPosition::Serialize(ar);
    // The base class has just read its part of the record, including the parent. A measure is the
    // outermost position and may not have one.
    if (m_pParent) RaiseDamagedSongData(&ar, "a measure inside another position");
    m_nIndex = ar.ReadShort();
    if (m_nIndex < 0) RaiseDamagedSongData(&ar, "a negative measure index");
    m_pOwner = ar.ReadObjectAs<CTrackMeasureArray>();
    m_pConductorMeasure = ar.ReadObjectAs<CConductorMeasure>();
    // The object being loaded may itself be a conductor measure, and such a measure has to name
    // itself here. NeedsEngraving allows for that self-reference.
    if (IsKindOf(RUNTIME_CLASS(CConductorMeasure)) && m_pConductorMeasure != this)
        RaiseDamagedSongData(&ar, "a conductor measure that names another as its own");
    // From here the fields follow the order of storeMeasureFields, with version tests around those
    // that older files do not have.
    m_nClef = ar.ReadWord();
    CKeySigDef writtenKey, soundingKey;
    LoadWordPair(ar, writtenKey.m_count, writtenKey.m_kind);
    checkStoredKey(ar, writtenKey);
    if (v >= 499) {
        LoadWordPair(ar, soundingKey.m_count, soundingKey.m_kind);
        checkStoredKey(ar, soundingKey);
        m_bKeyChange = ar.ReadByte();
    } else {
        // The older key record only tells whether the key changes here; the
        // track gives the sounding key once it knows its transposition.
        CKeySigDef older;
        LoadWordPair(ar, older.m_count, older.m_kind);
        m_bKeyChange = sameKey(older, writtenKey) ? 1 : 0;
    }
    setKeys(writtenKey, soundingKey);
    m_pFirstSlice = ar.ReadObjectAs<CTrackMeasureSlice>();
    m_pLastSlice = ar.ReadObjectAs<CTrackMeasureSlice>();
    // The rare fields are gathered in a local first, so that setRareFields allocates the block
    // only if one of them holds something.
    SRareFields rare;
    rare.firstSpanning = ReadEngraveRef<CTrackMeasureSpanningObject>(ar);
    // Files before version 408 have no free texts: the head stays null here and the list further
    // down stays empty, so the head check passes for them too.
    m_pFirstFreeText = v >= 408 ? ReadEngraveRef<CTrackMeasureFreeText>(ar) : nullptr;
    m_pFirstZone = ar.ReadObjectAs<CTrackMeasureZone>();
    m_pFirstClef = ReadOwnedObjectAs<CTrackMidMeasureClef>(ar);
    rare.spacing = v >= 405 ? ar.ReadShort() : 0;
    setRareFields(rare);

    // The counted lists must be read in the order zones, slices, spanning objects and free texts,
    // as they were written.
    const auto zones = readCountedList<CTrackMeasureZone>(
        ar, [&ar] { return ar.ReadObjectAs<CTrackMeasureZone>(); }, "zones");
    const auto slices = readCountedList<CTrackMeasureSlice>(
        ar, [&ar] { return ar.ReadObjectAs<CTrackMeasureSlice>(); }, "slices");
    const auto spanning = readCountedList<CTrackMeasureSpanningObject>(
        ar, [&ar] { return ReadEngraveRef<CTrackMeasureSpanningObject>(ar); }, "spanning objects");
    std::vector<CTrackMeasureFreeText*> texts;
    if (v >= 408)
        texts = readCountedList<CTrackMeasureFreeText>(
            ar, [&ar] { return ReadEngraveRef<CTrackMeasureFreeText>(ar); }, "free texts");

    // A position read as another measure's child must not be linked here too.
    // The slice through whose parent reference this measure is being read (as
    // from a note's piece) has no parent yet; the check after loading covers it.
    for (CTrackMeasureZone* z : zones)
        if (z->GetParent() != this) RaiseDamagedSongData(&ar, "a zone listed by a measure it does not belong to");
    for (CTrackMeasureSlice* sl : slices)
        if (sl->GetParent() != this && (sl->GetParent() || !isReadingThrough(ar, this, sl)))
            RaiseDamagedSongData(&ar, "a slice listed by a measure it does not belong to");
    // Every measure has a zone from its start on (the editing keeps one there).
    if (zones.empty()) RaiseDamagedSongData(&ar, "a measure without zones");
    checkHead(ar, m_pFirstZone, zones, "zones");
    checkHead(ar, m_pFirstSlice, slices, "slices");
    // Slices are the one list with a stored tail, and searches such as FindSliceAtOrBefore start
    // from it, so it has to be the true end.
    if (m_pLastSlice != (slices.empty() ? nullptr : slices.back()))
        RaiseDamagedSongData(&ar, "the last slice is not the end of the measure's list");
    checkHead(ar, GetFirstSpanningObject(), spanning, "spanning objects");
    checkHead(ar, m_pFirstFreeText, texts, "free texts");

    // Relink the lists in the order read.
    for (size_t i = 0; i < zones.size(); ++i) {
        // With three zones a, b and c, the previous links become null, a and b, and the next links
        // b, c and null. The other three lists are linked in the same way.
        zones[i]->SetPrev(i ? zones[i - 1] : nullptr);
        zones[i]->SetNext(i + 1 < zones.size() ? zones[i + 1] : nullptr);
    }
    for (size_t i = 0; i < slices.size(); ++i) {
        slices[i]->SetPrev(i ? slices[i - 1] : nullptr);
        slices[i]->SetNext(i + 1 < slices.size() ? slices[i + 1] : nullptr);
    }
    for (size_t i = 0; i < spanning.size(); ++i) {
        spanning[i]->SetPrevInMeasure(i ? spanning[i - 1] : nullptr);
        spanning[i]->SetNextInMeasure(i + 1 < spanning.size() ? spanning[i + 1] : nullptr);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i]->SetPrevInMeasure(i ? texts[i - 1] : nullptr);
        texts[i]->SetNextInMeasure(i + 1 < texts.size() ? texts[i + 1] : nullptr);
    }

    // Mid-measure clefs carry their own links; only this measure names them,
    // so the chain is complete here.
    std::set<CTrackMidMeasureClef*> clefs;
    CTrackMidMeasureClef* prevClef = nullptr;
    // Besides checking parent, back link and order, the set of clefs already seen ends the walk if
    // the chain bends back on itself, which would otherwise never stop. Two clefs at equal
    // positions are accepted.
    for (CTrackMidMeasureClef* c = m_pFirstClef; c; c = c->GetNext()) {
        if (!clefs.insert(c).second || c->GetParent() != this || c->GetPrev() != prevClef ||
            (prevClef && c->GetPosition() < prevClef->GetPosition()))
            RaiseDamagedSongData(&ar, "a damaged chain of mid-measure clefs");
        prevClef = c;
    }

    // The version test comes first and so keeps the byte from being read in files before 461,
    // where it would belong to whatever follows.
    if (v >= 461 && ar.ReadByte()) {
        auto* layout = new CLayout();
        try {
            layout->LoadItems(ar, makeTrackLayoutItem, kMinTrackLayoutItemBytes);
        } catch (...) {
            // The layout is not attached to the measure yet, so nobody else would free it if
            // reading an item fails. It is deleted here and the error goes on to the caller.
            layout->DeleteUndoable(nullptr);
            throw;
        }
        rareFields().layout = layout;
    }
}

// The second stage of loading, for checks that need the linked objects to be complete. It must run
// after the whole file is read, and by then there is no archive to name, hence the null passed
// with each error.
void CTrackMeasure::CheckLoadedContents() {
    const CTrackMeasureZone* prevZone = nullptr;
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext()) {
        // Equal starts are allowed, because an upper and a lower zone may begin together. The
        // slices below must be strictly ascending.
        if (prevZone && z->GetStart() < prevZone->GetStart())
            RaiseDamagedSongData(nullptr, "the zones of measure " + std::to_string(m_nIndex) + " are out of order");
        prevZone = z;
    }
    const CTrackMeasureSlice* prevSlice = nullptr;
    for (CTrackMeasureSlice* sl = m_pFirstSlice; sl; sl = sl->GetNext()) {
        if (sl->GetParent() != this)
            RaiseDamagedSongData(
                nullptr, "a slice listed by measure " + std::to_string(m_nIndex) + " that it does not belong to");
        if (prevSlice && !(prevSlice->GetValue() < sl->GetValue()))
            RaiseDamagedSongData(nullptr, "the slices of measure " + std::to_string(m_nIndex) + " are out of order");
        // Each slice goes on to check its own contents, after its parent and order have been found
        // right.
        sl->CheckLoadedContents();
        prevSlice = sl;
    }
    // A spanning object without an owner is let through; one that names a different measure is
    // refused.
    for (CTrackMeasureSpanningObject* o = GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
        if (o->GetOwner() && o->GetOwner() != this)
            RaiseDamagedSongData(nullptr, "a spanning object listed by measure " + std::to_string(m_nIndex) +
                                              " that it does not belong to");
}

// The position that contains the others answers with itself. The cast only drops the const of this
// call.
CTrackMeasure* CTrackMeasure::GetTrackMeasure() const { return const_cast<CTrackMeasure*>(this); }

// Null for a measure without an owner. GetSong and GetSongUndoManager pass that null on, so
// callers must expect it for a measure outside a song.
CTrack* CTrackMeasure::GetTrack() const { return m_pOwner ? m_pOwner->GetTrack() : nullptr; }

CSong* CTrackMeasure::GetSong() const {
    CTrack* track = GetTrack();
    return track ? track->GetSong() : nullptr;
}

CUndoManager* CTrackMeasure::GetSongUndoManager() const {
    CSong* song = GetSong();
    return song ? song->GetActiveUndoManager() : nullptr;
}

// Any index outside the owner's array gives null, so callers can ask for the neighbour before the
// first or after the last measure without a test of their own.
CTrackMeasure* CTrackMeasure::GetMeasureAt(int index) const {
    if (!m_pOwner || index < 0 || index >= m_pOwner->GetSize()) return nullptr;
    return m_pOwner->GetAt(index);
}

void CTrackMeasure::SetConductorMeasure(CUndoManager* undo, CConductorMeasure* measure) {
    PrepareModify(undo);
    m_pConductorMeasure = measure;
}

// Only the pointer is replaced: a layout set before is not deleted here. Null also drops the rare
// block if nothing else is in it, and does not create one where none existed.
void CTrackMeasure::SetLayoutList(CUndoManager* undo, CLayout* layout) {
    PrepareModify(undo);
    if (layout)
        rareFields().layout = layout;
    else if (m_pRare) {
        m_pRare->layout = nullptr;
        releaseRareFieldsIfEmpty();
    }
}

// The conductor, looked up by this measure's index, has precedence; the linked conductor measure
// is used when there is no conductor, and 0 when there is neither.
LONG CTrackMeasure::GetStartTick() const {
    if (CConductor* conductor = GetConductor()) return conductor->GetMeasureStartTick(m_nIndex);
    return m_pConductorMeasure ? m_pConductorMeasure->GetStartTick() : 0;
}

// Turns a position with a tick offset into one without. The conductor can do this across measures
// with changing meters; without one, this measure's own meter has to serve.
CLocation CTrackMeasure::NormaliseLocation(const CLocation& location) const {
    CLocation out = location;
    if (CConductor* conductor = GetConductor()) {
        conductor->NormalizeLocation(out, location, /*clamp=*/false);
        return out;
    }
    // The offset is read before it is cleared in the copy, then added back as ticks, so that it
    // moves into the position proper.
    const LONG offset = location.m_slice.GetEffectiveOffset();
    out.m_slice.m_offset = 0;
    if (offset) out.AddTicks(offset, GetMeter());
    return out;
}

// Measures and beats count from 1 in the text, ticks from 0. Without a conductor, measure index 0,
// beat index 1 and tick 30 give "1/2/30".
std::string CTrackMeasure::FormatLocationText(const CLocation& location) const {
    std::string text;
    if (CConductor* conductor = GetConductor()) {
        conductor->FormatLocation(text, location, "%i/%i/%i");
        return text;
    }
    const CMeterDef meter = GetMeter();
    LONG beat = 0, tick = 0;
    meter.SplitTicks(location.m_slice.ToTicks(), beat, tick);
    return std::to_string(location.m_measure + 1) + "/" + std::to_string(beat + 1) + "/" + std::to_string(tick);
}

// ---------------------------------------------------------------------------
// Per-part layout items

CLayout* CTrackMeasure::GetLayout(CreateMissing create, CUndoManager* undo) {
    // The measure is recorded before the layout is attached, so that undo can take the new layout
    // off again. With CreateMissing::No the result may be null.
    if (!GetLayoutList() && create == CreateMissing::Yes) {
        PrepareModify(undo);
        rareFields().layout = new CLayout(undo);
    }
    return GetLayoutList();
}

CTrackMeasureLayoutItem* CTrackMeasure::FindLayoutItem(const CStaffArrangement* part, CreateMissing create,
                                                       CUndoManager* undo) {
    // The create flag covers both steps: with Yes a missing layout and then a missing item for the
    // part are made, with No either one missing gives null.
    CLayout* layout = GetLayout(create, undo);
    if (!layout) return nullptr;
    auto* item = static_cast<CTrackMeasureLayoutItem*>(layout->Find(part));
    if (!item && create == CreateMissing::Yes) {
        item = new CTrackMeasureLayoutItem(undo, const_cast<CStaffArrangement*>(part));
        layout->AddHead(undo, item);
    }
    return item;
}

// A part without an item has offset 0, which is why SetLayoutItemValue need not create an item to
// store a zero.
int CTrackMeasure::GetLayoutItemValue(const CStaffArrangement* part) const {
    CLayout* layout = GetLayoutList();
    if (!layout) return 0;
    auto* item = static_cast<CTrackMeasureLayoutItem*>(layout->Find(part));
    return item ? item->GetStaffOffset() : 0;
}

void CTrackMeasure::SetLayoutItemValue(CUndoManager* undo, CStaffArrangement* part, int value) {
    // A value of 0 does not create anything; an item that exists already is kept and set to 0.
    // When no item comes back nothing has changed, so the measure is not marked dirty.
    CTrackMeasureLayoutItem* item = FindLayoutItem(part, CreateMissing{value != 0}, undo);
    if (!item) return;
    item->SetStaffOffset(undo, value);
    MarkDirty();
}

void CTrackMeasure::RemoveLayoutItem(CUndoManager* undo, CTrackMeasureLayoutItem* item) {
    CLayout* layout = GetLayoutList();
    if (!layout) return;
    layout->Remove(undo, item);
    MarkDirty();
}

// Covers the layout alone. The slices, zones, clefs, texts and spanning objects are deleted by
// ReleaseChildren.
void CTrackMeasure::OnDelete(CUndoManager* undo) {
    if (CLayout* layout = GetLayoutList()) layout->DeleteUndoable(undo);
}

// ---------------------------------------------------------------------------
// Container operations

void CTrackMeasure::AddChild(CUndoManager* undo, CTrackPosition* child) {
    // The class of the child decides which sorted list it goes into. The parent is set after
    // linking, and a child of any other class is an internal error.
    if (auto* slice = DYNAMIC_DOWNCAST(CTrackMeasureSlice, child)) {
        InsertSlice(undo, slice);
    } else if (auto* zone = DYNAMIC_DOWNCAST(CTrackMeasureZone, child)) {
        InsertZone(undo, zone);
    } else if (auto* clef = DYNAMIC_DOWNCAST(CTrackMidMeasureClef, child)) {
        InsertMidMeasureClef(undo, clef);
    } else {
        KE_INTERNAL_ERROR();
    }
    child->PrepareModify(undo);
    child->SetParent(this);
}

void CTrackMeasure::RemoveChild(CUndoManager* undo, CTrackPosition* child) {
    // Undoes the linking done by AddChild for the same three classes. The child's parent pointer
    // is not touched here.
    if (auto* slice = DYNAMIC_DOWNCAST(CTrackMeasureSlice, child)) {
        unlinkSlice(undo, slice);
    } else if (auto* zone = DYNAMIC_DOWNCAST(CTrackMeasureZone, child)) {
        RemoveZone(undo, zone);
    } else if (auto* clef = DYNAMIC_DOWNCAST(CTrackMidMeasureClef, child)) {
        RemoveMidMeasureClef(undo, clef);
    } else {
        KE_INTERNAL_ERROR();
    }
}

// Free texts and spanning objects are accepted; null and other kinds of objects are passed over
// silently.
void CTrackMeasure::AddEngraveObject(CUndoManager* undo, CEngrave* object) {
    if (!object) return;
    if (object->IsFreeText()) {
        PrepareModify(undo);
        linkAtMeasureListHead(undo, this, m_pFirstFreeText, static_cast<CTrackMeasureFreeText*>(object));
    } else if (object->IsSpanningObject()) {
        // Recorded before rareFields() is called, because that call may create the block whose
        // field becomes the head of the list.
        PrepareModify(undo);
        linkAtMeasureListHead(undo, this, rareFields().firstSpanning,
                              static_cast<CTrackMeasureSpanningObject*>(object));
    }
}

// Returns 1 when the object was unlinked and 0 for null or a kind that a measure does not list.
// The object is not deleted.
int CTrackMeasure::RemoveEngraveObject(CUndoManager* undo, CEngrave* object) {
    PrepareModify(undo);
    if (!object) return 0;
    if (object->IsFreeText()) {
        unlinkFromMeasureList(undo, m_pFirstFreeText, static_cast<CTrackMeasureFreeText*>(object));
        return 1;
    }
    if (object->IsSpanningObject()) {
        unlinkFromMeasureList(undo, rareFields().firstSpanning, static_cast<CTrackMeasureSpanningObject*>(object));
        // After the last spanning object has gone the block may be empty, and keeping it would
        // stop the measure from counting as blank.
        releaseRareFieldsIfEmpty();
        return 1;
    }
    return 0;
}

// Deletes the contents list by list. In each walk the neighbour is fetched before Delete, since
// the object's links cannot be relied on afterwards, and the head is set to null once the walk is
// over. The measure is left without a zone.
void CTrackMeasure::ReleaseChildren(CUndoManager* undo) {
    PrepareModify(undo);
    for (CTrackMeasureSlice* s = m_pLastSlice; s;) {
        CTrackMeasureSlice* prev = s->GetPrev();
        s->Delete(undo, 0);
        s = prev;
    }
    m_pFirstSlice = m_pLastSlice = nullptr;
    for (CTrackMeasureZone* z = m_pFirstZone; z;) {
        CTrackMeasureZone* next = z->GetNext();
        z->Delete(undo, 0);
        z = next;
    }
    m_pFirstZone = nullptr;
    for (CTrackMeasureSpanningObject* o = GetFirstSpanningObject(); o;) {
        CTrackMeasureSpanningObject* next = o->GetNextInMeasure();
        o->Delete(undo, 0);
        o = next;
    }
    // Spanning objects have their head in the rare block, so clearing it also gives the chance to
    // release the block.
    if (m_pRare) {
        m_pRare->firstSpanning = nullptr;
        releaseRareFieldsIfEmpty();
    }
    for (CTrackMeasureFreeText* o = m_pFirstFreeText; o;) {
        CTrackMeasureFreeText* next = o->GetNextInMeasure();
        o->Delete(undo, 0);
        o = next;
    }
    m_pFirstFreeText = nullptr;
    for (CTrackMidMeasureClef* c = m_pFirstClef; c;) {
        CTrackMidMeasureClef* next = c->GetNext();
        c->Delete(undo, 0);
        c = next;
    }
    m_pFirstClef = nullptr;
}

// Visits the measure first and then its slices in order; zones and clefs are left out. The next
// slice is read after the visit, so the callback must not delete the slice it is given.
void CTrackMeasure::ForEachPosition(const std::function<void(CTrackPosition&)>& visit) {
    visit(*this);
    for (CTrackMeasureSlice* s = m_pFirstSlice; s; s = s->GetNext()) visit(*s);
}

// Flushes the measure's own mark and then those of all five lists, handing the same measure to
// each. A new kind of list would have to be added here as well.
void CTrackMeasure::FlushDirty(CTrackMeasure* measure) {
    FlushDirtyMark(measure);
    for (CTrackMeasureSlice* s = m_pFirstSlice; s; s = s->GetNext()) s->FlushDirty(measure);
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext()) z->FlushDirtyMark(measure);
    for (CTrackMeasureSpanningObject* o = GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
        o->FlushPendingDirty(measure);
    for (CTrackMeasureFreeText* o = m_pFirstFreeText; o; o = o->GetNextInMeasure()) o->FlushPendingDirty(measure);
    for (CTrackMidMeasureClef* c = m_pFirstClef; c; c = c->GetNext()) c->FlushDirtyMark(measure);
}

// Runs once per storage pass. The measure's own record is skipped outside the base pass, but the
// slices are still called, so that each can decide for itself what the pass needs.
void CTrackMeasure::SerializePass(CArchive& ar) {
    Serialize(ar);
    for (CTrackMeasureSlice* s = m_pFirstSlice; s; s = s->GetNext()) s->Serialize(ar);
}

// Both factors must be positive. The zones are tidied first, then slices, zones and free texts are
// scaled by the same factors.
void CTrackMeasure::ScaleBy(CUndoManager* undo, int a, int b) {
    if (a <= 0 || b <= 0) KE_INTERNAL_ERROR();
    PrepareModify(undo);
    TidyZones(undo, /*strict=*/false);
    for (CTrackMeasureSlice* s = m_pFirstSlice; s;) {
        CTrackMeasureSlice* next = s->GetNext();
        // A slice is kept if at least one note starts in it. One that holds nothing but
        // continuations of tied notes, or no notes at all, is deleted instead of scaled.
        bool keep = false;
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            if (!n->IsTieContinuation()) {
                keep = true;
                break;
            }
        }
        if (keep)
            s->ScaleBy(undo, a, b);
        else
            s->Delete(undo, 1);
        s = next;
    }
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext()) z->Rescale(undo, a, b);
    for (CTrackMeasureFreeText* o = m_pFirstFreeText; o; o = o->GetNextInMeasure()) o->ScaleSlice(undo, a, b);
}

void CTrackMeasure::Dump(std::string& out) const {
    out += "  measure no ";
    out += std::to_string(m_nIndex);
    out += "\n";
}

// ---------------------------------------------------------------------------
// Meter

CMeterDef CTrackMeasure::GetMeter() const {
    // Without a conductor measure the measure behaves as 4/4, and GetBeatGrouping falls back to
    // the same meter so that the two agree.
    if (!m_pConductorMeasure) return CMeterDef(4, 4);
    return m_pConductorMeasure->GetMeter();
}

CMeterDef CTrackMeasure::GetBeatGrouping() const {
    if (!m_pConductorMeasure) return CMeterDef(4, 4).GetDefaultBeatGrouping();
    return m_pConductorMeasure->GetBeatGrouping();
}

CSlice CTrackMeasure::GetLength() const { return CSlice::FromMeasureLength(GetMeter()); }

bool CTrackMeasure::HasSameMeter(const CTrackMeasure* other) const {
    // An unknown meter on either side counts as the same, so a missing measure or conductor
    // measure never reports a meter change.
    if (!m_pConductorMeasure || !other || !other->m_pConductorMeasure) return true;
    return m_pConductorMeasure->GetMeter() == other->m_pConductorMeasure->GetMeter();
}

// ---------------------------------------------------------------------------
// Slices

CTrackMeasureSlice* CTrackMeasure::FindOrCreateSlice(const CSlice& value, CUndoManager* undo, CreateMissing create,
                                                     bool carrySoundingNotes) {
    // Walks back from the end, which is short when music is added in order, and stops at the last
    // slice not after the value.
    CTrackMeasureSlice* s = m_pLastSlice;
    while (s && s->GetValue() > value) s = s->GetPrev();
    if (s) {
        const CSlice& v = s->GetValue();
        // Numerator, denominator and tick offset must each match, which is stricter than comparing
        // the values they amount to.
        if (v.m_num == value.m_num && v.m_den == value.m_den && v.m_offset == value.m_offset) return s;
    }
    // With CreateMissing::No nothing is changed, so a null undo manager may be passed, as
    // MarkDirty does.
    if (create == CreateMissing::No) return nullptr;
    // The slice is made without a parent, linked and then given one. Notes sounding across it are
    // carried in last, when the slice already has its place between its neighbours.
    auto* slice = new CTrackMeasureSlice(undo, value, nullptr);
    InsertSlice(undo, slice);
    slice->PrepareModify(undo);
    slice->SetParent(this);
    if (carrySoundingNotes) slice->CarrySoundingNotes(undo);
    return slice;
}

// Searches from the end and returns null when the measure has no slices or all of them come later.
CTrackMeasureSlice* CTrackMeasure::FindSliceAtOrBefore(const CSlice& value) const {
    CTrackMeasureSlice* s = m_pLastSlice;
    while (s && s->GetValue() > value) s = s->GetPrev();
    return s;
}

// Searches from the front and returns null when all slices come earlier.
CTrackMeasureSlice* CTrackMeasure::FindSliceAtOrAfter(const CSlice& value) const {
    CTrackMeasureSlice* s = m_pFirstSlice;
    while (s && s->GetValue() < value) s = s->GetNext();
    return s;
}

// Keeps the slices in strictly ascending order. After the loop s is the new slice's predecessor,
// or null if it belongs at the head.
void CTrackMeasure::InsertSlice(CUndoManager* undo, CTrackMeasureSlice* slice) {
    PrepareModify(undo);
    CTrackMeasureSlice* s = m_pLastSlice;
    while (s && s->GetValue() > slice->GetValue()) s = s->GetPrev();
    // Two slices at one position would break the order that the searches and CheckLoadedContents
    // depend on, so a caller must look for an existing slice first.
    if (s && s->GetValue() == slice->GetValue()) KE_INTERNAL_ERROR();
    slice->PrepareModify(undo);
    if (s) {
        CTrackMeasureSlice* next = s->GetNext();
        s->PrepareModify(undo);
        if (next) next->PrepareModify(undo);
        slice->SetPrev(s);
        slice->SetNext(next);
        s->SetNext(slice);
        if (next)
            next->SetPrev(slice);
        else
            m_pLastSlice = slice;
    } else {
        // No predecessor: the slice becomes the first, and in an empty measure the last as well.
        CTrackMeasureSlice* head = m_pFirstSlice;
        if (head) {
            head->PrepareModify(undo);
            head->SetPrev(slice);
        } else {
            m_pLastSlice = slice;
        }
        slice->SetPrev(nullptr);
        slice->SetNext(head);
        m_pFirstSlice = slice;
    }
}

void CTrackMeasure::unlinkSlice(CUndoManager* undo, CTrackMeasureSlice* slice) {
    CTrackMeasureSlice* prev = slice->GetPrev();
    CTrackMeasureSlice* next = slice->GetNext();
    if (prev ? prev->GetNext() != slice : m_pFirstSlice != slice) KE_INTERNAL_ERROR();
    // Slices also have a tail pointer, so the end is checked like the beginning: without a
    // successor the slice must be m_pLastSlice.
    if (next ? next->GetPrev() != slice : m_pLastSlice != slice) KE_INTERNAL_ERROR();
    PrepareModify(undo);
    slice->PrepareModify(undo);
    if (prev) {
        prev->PrepareModify(undo);
        prev->SetNext(next);
    } else {
        m_pFirstSlice = next;
    }
    if (next) {
        next->PrepareModify(undo);
        next->SetPrev(prev);
    } else {
        m_pLastSlice = prev;
    }
    slice->SetNext(nullptr);
    slice->SetPrev(nullptr);
}

// ---------------------------------------------------------------------------
// Clef and key

void CTrackMeasure::SetClef(CUndoManager* undo, int clef) {
    // Sets the clef at the start of the measure. Mid-measure clefs at the head of the list that
    // repeat it are then deleted one by one until one differs: with new clef A, a list A, A, B, A
    // shrinks to B, A.
    PrepareModify(undo);
    MarkDirty();
    m_nClef = clef;
    // A clef change to the clef already in force disappears.
    while (m_pFirstClef && m_pFirstClef->GetClef() == clef) m_pFirstClef->Delete(undo, 1);
}

namespace {

// The keys a measure holding `written` and `sounding` takes when set to the
// given key at transposition t (sounding = written + t); false when they
// stay as they are.
bool keysAfterSetting(const CKeySigDef& written, const CKeySigDef& sounding, int t, int count, int kind,
                      bool givenIsWritten, CKeySigDef& newWritten, CKeySigDef& newSounding) {
    // The given key is either the written or the sounding one; the other is found by transposing a
    // copy by t or by -t. The outputs are set only when the result is true.
    const CKeySigDef given(count, kind);
    CKeySigDef candidate = given;
    if (givenIsWritten) {
        candidate.Transpose(t);
        if (sameKey(given, written) && sameKey(candidate, sounding)) return false;
        newWritten = given;
        // When the transposed key is equivalent to the sounding key already there, the old one is
        // kept, so setting a written key does not needlessly change how the sounding key is
        // spelled.
        newSounding = candidate.IsEquivalentPair(sounding) ? sounding : candidate;
    } else {
        candidate.Transpose(-t);
        if (sameKey(given, sounding) && sameKey(candidate, written)) return false;
        newWritten = candidate;
        newSounding = given;
    }
    return true;
}

}  // namespace

int CTrackMeasure::SetKeySignature(CUndoManager* undo, int count, int kind, bool givenIsWritten) {
    // Without a track the transposition is 0. If both keys stay as they are, the method leaves
    // before PrepareModify, so no undo record and no re-engraving result. The return value is 0
    // either way.
    CTrack* track = GetTrack();
    const int t = track ? track->GetTransposition() : 0;
    CKeySigDef written, sounding;
    if (!keysAfterSetting(GetWrittenKey(), GetSoundingKey(), t, count, kind, givenIsWritten, written, sounding))
        return 0;
    PrepareModify(undo);
    setKeys(written, sounding);
    MarkDirty();
    return 0;
}

// Applies the rules of SetKeySignature to a measure held as a blank state. Such a state has no
// track to ask, so the caller gives the transposition, and the dirty flag is set directly, without
// undo.
void CTrackMeasure::SetKeySignatureOf(SBlankMeasureState& state, int transposition, int count, int kind,
                                      bool givenIsWritten) {
    CKeySigDef written, sounding;
    if (!keysAfterSetting(CKeySigDef(state.writtenCount, state.writtenKind),
                          CKeySigDef(state.soundingCount, state.soundingKind), transposition, count, kind,
                          givenIsWritten, written, sounding))
        return;
    state.writtenCount = std::int8_t(written.m_count);
    state.writtenKind = std::int16_t(written.m_kind);
    state.soundingCount = std::int8_t(sounding.m_count);
    state.soundingKind = std::int16_t(sounding.m_kind);
    state.dirty = 1;
}

void CTrackMeasure::SetKeyChangeFlag(CUndoManager* undo, bool value) {
    PrepareModify(undo);
    m_bKeyChange = value;
}

// The first measure has no predecessor and answers with its own key, so a comparison with the
// previous key finds no change there.
CKeySigDef CTrackMeasure::GetPreviousKey(bool written) const {
    const CTrackMeasure* m = m_nIndex > 0 ? GetMeasureAt(m_nIndex - 1) : nullptr;
    if (!m) m = this;
    return written ? m->GetWrittenKey() : m->GetSoundingKey();
}

// Copies the clef at the start of the measure; the other measure's mid-measure clefs are not taken
// over.
void CTrackMeasure::CopyClefFrom(CUndoManager* undo, const CTrackMeasure* other) {
    PrepareModify(undo);
    m_nClef = other->m_nClef;
    MarkDirty();
}

// Both keys are copied as they stand, without transposing, together with the key change flag.
void CTrackMeasure::CopyKeyFrom(CUndoManager* undo, const CTrackMeasure* other) {
    PrepareModify(undo);
    setKeys(other->GetWrittenKey(), other->GetSoundingKey());
    m_bKeyChange = other->m_bKeyChange;
    MarkDirty();
}

// Zero is the default and is expressed by having no rare block, so setting it clears the field and
// may release the block rather than create one.
void CTrackMeasure::SetSpacingAdjustment(CUndoManager* undo, int value) {
    PrepareModify(undo);
    if (value)
        rareFields().spacing = value;
    else if (m_pRare) {
        m_pRare->spacing = 0;
        releaseRareFieldsIfEmpty();
    }
    MarkDirty();
}

// ---------------------------------------------------------------------------
// Mid-measure clefs

void CTrackMeasure::InsertMidMeasureClef(CUndoManager* undo, CTrackMidMeasureClef* clef) {
    // Finds the first clef not before the new one, so at an equal position the new clef goes in
    // front of the old. For clefs at 1/4 and 1/2, a new one at 1/2 lands between them.
    CTrackMidMeasureClef* before = m_pFirstClef;
    CTrackMidMeasureClef* last = nullptr;
    while (before && before->GetPosition() < clef->GetPosition()) {
        last = before;
        before = before->GetNext();
    }
    linkIntoOwnList(undo, this, m_pFirstClef, clef, before, last);
}

void CTrackMeasure::RemoveMidMeasureClef(CUndoManager* undo, CTrackMidMeasureClef* clef) {
    unlinkFromOwnList(undo, this, m_pFirstClef, clef);
}

// A clef at exactly this position is changed in place, so no second one is added there. Otherwise
// a new clef is constructed with this measure as its parent, using the song's undo manager as none
// is passed in.
void CTrackMeasure::SetMidMeasureClef(const CSlice& position, int clef) {
    if (CTrackMidMeasureClef* c = FindMidMeasureClef(position, /*orBefore=*/false)) {
        c->SetClef(clef);
        return;
    }
    new CTrackMidMeasureClef(GetSongUndoManager(), position, clef, this);
    MarkDirty();
}

CTrackMidMeasureClef* CTrackMeasure::FindMidMeasureClef(const CSlice& position, bool orBefore) const {
    // The position is converted to the form in which clef positions are kept before comparing, so
    // callers can pass an ordinary slice position.
    const CSlice p = CTrackMidMeasureClef::AsClefPosition(position);
    CTrackMidMeasureClef* passed = nullptr;
    CTrackMidMeasureClef* c = m_pFirstClef;
    while (c && c->GetPosition() < p) {
        passed = c;
        c = c->GetNext();
    }
    if (c && c->GetPosition() == p) return c;
    // The loop stopped past the position without an exact match. With orBefore the answer is the
    // last clef passed, the one in force there; null then means that no mid-measure clef comes
    // earlier.
    return orBefore ? passed : nullptr;
}

// Falls back to the measure's opening clef when no mid-measure clef applies, so there is always an
// answer.
int CTrackMeasure::GetClefAt(const CSlice& position, bool orBefore) const {
    CTrackMidMeasureClef* c = FindMidMeasureClef(position, orBefore);
    return c ? c->GetClef() : m_nClef;
}

CTrackMidMeasureClef* CTrackMeasure::GetLastMidMeasureClef() const {
    CTrackMidMeasureClef* c = m_pFirstClef;
    while (c && c->GetNext()) c = c->GetNext();
    return c;
}

// The clef in force when the measure ends: that of the last mid-measure clef, or the opening clef
// if there are none.
int CTrackMeasure::GetEndClef() const {
    CTrackMidMeasureClef* c = GetLastMidMeasureClef();
    return c ? c->GetClef() : m_nClef;
}

bool CTrackMeasure::HasMidMeasureClefOtherThan(int clef) const {
    for (CTrackMidMeasureClef* c = m_pFirstClef; c; c = c->GetNext())
        if (c->GetClef() != clef) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Re-engraving

void CTrackMeasure::MarkDirty() {
    CUndoManager* undo = GetSongUndoManager();
    // The change is recorded only inside an open transaction; the flag on the next line is set in
    // any case.
    if (undo && undo->IsTransactionOpen()) PrepareModify(undo);
    m_bDirty = 1;
    if (!undo) return;

    // A grace-note group at the start of the next measure may be drawn in this one.
    CTrackMeasure* next = GetMeasureAt(m_nIndex + 1);
    // A neighbour that is dirty already needs no search for grace notes.
    if (next && !next->m_bDirty && undo->IsTransactionOpen()) {
        if (CTrackMeasureSlice* s = next->FindOrCreateSlice(g_sliceZero, nullptr, CreateMissing::No)) {
            if (CTrackMeasureOrnament* g = s->FindGraceNoteGroup()) {
                CLocation start, end;
                int included = 0;
                g->GetSpan(start, end, included);
                // The group's span starts in this measure or earlier although it hangs on the next
                // one, so the two have to be engraved together.
                if (start.m_measure <= m_nIndex) {
                    next->PrepareModify(undo);
                    // The neighbour's flag is set directly and not through MarkDirty, which would
                    // look at its neighbours in turn and could run on through the track.
                    next->m_bDirty = 1;
                }
            }
        }
    }
    // Grace notes hanging on this measure's first note are written before the barline.
    CTrackMeasure* prev = m_nIndex >= 1 ? GetMeasureAt(m_nIndex - 1) : nullptr;
    if (prev && !prev->m_bDirty) {
        if (CTrackMeasureSlice* s = FindOrCreateSlice(g_sliceZero, nullptr, CreateMissing::No)) {
            if (CTrackMeasureOrnament* g = s->FindGraceNoteGroup()) {
                if (!g->IsAttachedAtOwnPosition()) {
                    prev->PrepareModify(undo);
                    prev->m_bDirty = 1;
                }
            }
        }
    }
}

// A change in the conductor measure, such as its meter, also affects how this one is drawn. The
// test against this keeps a conductor measure from consulting itself.
bool CTrackMeasure::NeedsEngraving() const {
    if (m_bDirty) return true;
    const CTrackMeasure* cm = m_pConductorMeasure;
    return cm && cm != this && cm->m_bDirty;
}

// Sets a flag on the track as well as on the measure, so that the track knows some measure of it
// is waiting for the check.
void CTrackMeasure::RequestEntryCheck() {
    m_bEntryCheck = 1;
    if (CTrack* track = GetTrack()) track->SetMeasureToCheck(true);
}

// Notes keep their end as an absolute location, so it has to move with the index. With delta 2,
// measure 4 becomes 6, and a note ending in measure 5 now ends in 7.
void CTrackMeasure::ShiftIndex(CUndoManager* undo, int delta) {
    PrepareModify(undo);
    m_nIndex += delta;
    for (CTrackMeasureSlice* s = m_pFirstSlice; s; s = s->GetNext()) {
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            n->PrepareModify(undo);
            CLocation end = n->GetEndLocation();
            end.m_measure += delta;
            n->SetEndLocationValue(end);
        }
    }
}

void CTrackMeasure::MarkOrnamentsStale(bool value) {
    for (CTrackMeasureSlice* s = m_pFirstSlice; s; s = s->GetNext())
        for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament()) o->SetRegenerate(value);
}

CLocation CTrackMeasure::GetLastNoteEnd() const {
    // The measure's own start is the least possible result and is what a measure without notes
    // returns. A note that sounds on into a later measure gives a location beyond this one.
    CLocation latest(m_nIndex, g_sliceZero);
    for (CTrackMeasureSlice* s = m_pFirstSlice; s; s = s->GetNext())
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (n->GetEndLocation() > latest) latest = n->GetEndLocation();
    return latest;
}

// ---------------------------------------------------------------------------
// Spanning objects

CTrackMeasureSpanningObject* CTrackMeasure::FindSpanningObjectOfClass(const CRuntimeClass* cls) const {
    // Compares the class exactly, so an object of a derived class is not found.
    // FindNearestSpanningObject uses IsKindOf and does accept derived classes.
    for (CTrackMeasureSpanningObject* o = GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
        if (o->GetRuntimeClass() == cls) return o;
    return nullptr;
}

CTrackMeasureSpanningObject* CTrackMeasure::FindNearestSpanningObject(const CRuntimeClass* cls, const CSlice& slice,
                                                                      int vertical) const {
    // Among the objects of the class that start exactly at the slice, the one with the smallest
    // vertical distance wins. On a tie the earlier in the list stays: with vertical 10, values 7
    // and 13 are both 3 away and the first met is returned.
    CTrackMeasureSpanningObject* best = nullptr;
    long long bestDistance = 0;
    for (CTrackMeasureSpanningObject* o = GetFirstSpanningObject(); o; o = o->GetNextInMeasure()) {
        if (!o->IsKindOf(cls)) continue;
        const CSlice start = o->GetStartSlice();
        if (start.m_num != slice.m_num || start.m_den != slice.m_den || start.m_offset != slice.m_offset) continue;
        // Widened before subtracting, so that two far apart int values cannot overflow.
        const long long d = std::llabs(static_cast<long long>(o->GetVerticalValue()) - vertical);
        if (!best || d < bestDistance) {
            best = o;
            bestDistance = d;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// Zone list

void CTrackMeasure::InsertZone(CUndoManager* undo, CTrackMeasureZone* zone) {
    // Zones are ordered by start, and at the same start the lower voice comes last. A new upper
    // zone therefore goes before a lower one starting with it, and a new lower zone after the
    // upper one.
    CTrackMeasureZone* before = m_pFirstZone;
    CTrackMeasureZone* last = nullptr;
    while (before) {
        if (before->GetStart() > zone->GetStart()) break;
        if (before->GetStart() == zone->GetStart() && before->GetVoiceGroup() == kVoiceLower) break;
        last = before;
        before = before->GetNext();
    }
    linkIntoOwnList(undo, this, m_pFirstZone, zone, before, last);
}

void CTrackMeasure::RemoveZone(CUndoManager* undo, CTrackMeasureZone* zone) {
    unlinkFromOwnList(undo, this, m_pFirstZone, zone);
}

void CTrackMeasure::CollectZonesOfVoice(std::vector<CTrackMeasureZone*>& list, int voiceGroup) const {
    // Only lower and not lower are told apart, so asking for the upper voice also collects the
    // single-voice zones. Results are added to the list, which is not cleared first.
    const bool lower = voiceGroup == kVoiceLower;
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext())
        if ((z->GetVoiceGroup() == kVoiceLower) == lower) list.push_back(z);
}

CTrackMeasureZone* CTrackMeasure::FindZoneAt(int voiceGroup, const CSlice& slice) const {
    // The tick offset is dropped, so a position shifted by a few ticks is still looked up by its
    // place in the measure.
    CSlice s = slice;
    s.m_offset = 0;
    CTrackMeasureZone* last = nullptr;
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext()) {
        last = z;
        if (voiceGroup != kVoiceAny && z->GetVoiceGroup() != voiceGroup) continue;
        if (z->Covers(s)) return z;
    }
    // The end of the measure is a valid position to ask about. If no zone covered it, the last
    // zone of the list is returned, whatever its voice group.
    if (s == GetLength()) return last;
    return nullptr;
}

void CTrackMeasure::FindZonesAt(const CSlice& slice, CTrackMeasureZone** single, CTrackMeasureZone** upper,
                                CTrackMeasureZone** lower) const {
    // Indexed by voice group: 0 single, 1 upper, 2 lower. For each group the first zone that
    // covers the slice is kept.
    CTrackMeasureZone* found[3] = {nullptr, nullptr, nullptr};
    CSlice s = slice;
    s.m_offset = 0;
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext()) {
        const int g = z->GetVoiceGroup();
        if (g < 0 || g > 2) break;
        if (!found[g] && z->Covers(s)) found[g] = z;
        // The walk ends as soon as zones of two different groups have been found; entries not
        // found stay null.
        if (found[0] && (found[1] || found[2])) break;
        if (found[1] && found[2]) break;
    }
    // Callers may pass null for a zone they do not need.
    if (single) *single = found[0];
    if (upper) *upper = found[1];
    if (lower) *lower = found[2];
}

bool CTrackMeasure::IsSplitAt(const CSlice& slice) const {
    // Uses the last zone that starts at or before the slice. The loop may stop at the first later
    // start because the list is sorted by start.
    CTrackMeasureZone* last = nullptr;
    for (CTrackMeasureZone* z = m_pFirstZone; z && z->GetStart() <= slice; z = z->GetNext()) last = z;
    return last && last->IsSplit();
}

CTrackMeasureZone* CTrackMeasure::ChooseSplitZone(int pitch, const CSlice& slice, bool forward) const {
    // Chooses between the two voices for a note of this pitch. If the measure is not split at the
    // slice there is nothing to choose, and the result is null.
    CTrackMeasureZone* upper = FindZoneAt(kVoiceUpper, slice);
    CTrackMeasureZone* lower = FindZoneAt(kVoiceLower, slice);
    if (!upper || !lower) return nullptr;
    auto inUpper = [&](CTrackMeasureSlice* s) { return s && upper->Covers(s->GetValue()); };
    // The split pitch is taken from the nearest slice in the preferred direction, or else in the
    // other one. A slice outside the upper zone does not count, and with no usable slice the upper
    // zone is chosen.
    CTrackMeasureSlice* s = forward ? FindSliceAtOrAfter(slice) : FindSliceAtOrBefore(slice);
    if (!inUpper(s)) s = forward ? FindSliceAtOrBefore(slice) : FindSliceAtOrAfter(slice);
    if (!inUpper(s)) return upper;
    // The split pitch itself belongs to the lower voice: with a split at 60, pitch 60 goes down
    // and 61 goes up.
    return pitch <= s->GetSplitPitch() ? lower : upper;
}

// Stops at the first zone that fails, so the zones after it are not checked in that call.
bool CTrackMeasure::CheckAllZones(bool checkEnds, bool checkTies) {
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext())
        if (!z->CheckZone(checkEnds, checkTies)) return false;
    return true;
}

CTrackMeasureNote* CTrackMeasure::FindEngraveNote(int pitch, int voice, const CSlice& from, const CSlice& to,
                                                  bool firstPiecesOnly) const {
    // The range includes from but not to, so adjoining ranges do not report the same note twice.
    // The first match in slice order is returned.
    for (CTrackMeasureSlice* s = FindSliceAtOrAfter(from); s && s->GetValue() < to; s = s->GetNext()) {
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            if (n->GetPitch() != pitch) continue;
            if (voice != kVoiceAny && n->GetVoice() != voice) continue;
            // A piece with a predecessor continues a tied note, so this leaves just the pieces
            // where notes begin.
            if (firstPiecesOnly && n->GetPrevPiece()) continue;
            return n;
        }
    }
    return nullptr;
}

CTrackMeasureOrnament* CTrackMeasure::FindOrnamentAt(const CSlice& slice, bool graceOnly) const {
    // Ornaments are compared by full location because their span may reach into another measure.
    // The walk goes backwards from the slice, since an ornament attached earlier can still cover
    // it; slices of earlier measures are not searched.
    const CLocation here(m_nIndex, slice);
    for (CTrackMeasureSlice* s = FindSliceAtOrBefore(slice); s; s = s->GetPrev()) {
        for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament()) {
            if (graceOnly && !o->IsGraceNoteGroup()) continue;
            CLocation start, end;
            int included = 0;
            o->GetSpan(start, end, included);
            // The end counts as inside only when GetSpan says it is included.
            if (start <= here && (here < end || (included && here == end))) return o;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Undo

CUndoSnapshot* CTrackMeasure::CreateSnapshot() { return new CTrackMeasureUndoSnapshot; }

// One routine handles both directions, so saving and restoring cover the same fields. After a
// restore the measure is marked dirty whatever the snapshot held, as its drawing may no longer
// fit.
void CTrackMeasure::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CTrackMeasureUndoSnapshot&>(*snapshot));
    if (!save) m_bDirty = 1;
}

// Undoing or redoing changes what the measure shows even when its own fields stay the same, so it
// is engraved again after each change of state.
void CTrackMeasure::OnUndoStateChanged(int state) {
    CTrackPosition::OnUndoStateChanged(state);
    m_bDirty = 1;
}

// ---------------------------------------------------------------------------

LONG FindStrongestPosition(const CMeterDef& meter, LONG a, LONG b) {
    // Finds the metrically strongest position after a and up to b by numbering the positions in
    // steps of 15 ticks and taking the number divisible by the largest power of two. The end of
    // the measure is not a candidate, so b is limited to the last tick before it.
    const LONG length = meter.GetMeasureTicks();
    if (b > length - 1) b = length - 1;
    if (a >= b) return a;
    const bool eighths = meter.GetDenominator() == 8;
    auto index = [&](LONG t) -> LONG {
        // With eighths as the denominator, a group of three eighths is 720 ticks but gets 64
        // numbers, 16 per eighth, so that group starts rank above single eighths. Numbers 48 to 63
        // of a group stay unused; a range that passes 47 also reaches 64, which outranks them.
        if (eighths) return (t / 720) * 64 + ((t % 720) / 240) * 16 + (t % 240) / 15;
        return t / 15;
    };
    auto ticks = [&](LONG i) -> LONG {
        if (eighths) return (i / 64) * 720 + ((i % 64) / 16) * 240 + (i % 16) * 15;
        return i * 15;
    };
    // One is added so that the result lies after a. If no step falls between a and b, a itself is
    // returned.
    const LONG from = index(a) + 1;
    const LONG to = index(b);
    if (from > to) return a;
    if (from <= 0) return 0;
    // The index with the most trailing zero bits: the multiple of the largest
    // power of two that the range holds.
    LONG best = from;
    // For each power p, m is the first multiple of p not below from; a later and larger p replaces
    // the earlier choice if its multiple still fits. For a = 0 and b = 1000 in a longer measure
    // with quarters, the range is 1 to 66, the best number 64 and the result tick 960.
    for (LONG p = 1; p > 0 && p <= to; p <<= 1) {
        const LONG m = ((from + p - 1) / p) * p;
        if (m <= to) best = m;
    }
    return ticks(best);
}

}  // namespace KE
