/*
 * Keeps what a song holds once per measure for all its tracks: timing, repeats and endings,
 * barlines, horizontal space, layout items for each part and two chains of branch instructions. As
 * a rule a setter calls PrepareModify before it writes a field, so that undo gets the earlier
 * value, and many then mark the whole measure column dirty. The repeat setters also adjust barline
 * styles and can ask the conductor to compile the compiled chain, from which
 * CopyCompiledInstructions rebuilds the active one. Owned lists are singly linked, so a change at
 * the head belongs to the measure and any other to the element before.
 */
#include "scrivel/song/ConductorMeasure.h"

#include <cstdint>
#include <vector>

#include "platform/core/Archive.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/ConductorMeasureHorzSpace.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/Layout.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "undo/UndoAtom.h"
#include "undo/UndoManager.h"

namespace KE {

// VERSIONABLE_SCHEMA keeps the archive from refusing objects stored under another schema number;
// the loader branches on the file version itself.
IMPLEMENT_SERIAL(CConductorMeasure, CTrackMeasure, VERSIONABLE_SCHEMA | 600)

CConductorMeasure::CConductorMeasure() = default;

// The length is derived from the meter here, and SetMeterAndGrouping, ScaleBy and the loader
// derive it again, so m_nLength and m_meter stay in step.
CConductorMeasure::CConductorMeasure(CUndoManager* undo, int index, LONG startTick, const CMeterDef& meter,
                                     const CMeterDef& grouping, CConductorMeasureArray* owner)
    : CTrackMeasure(undo, index, owner, nullptr),
      m_nStartTick(startTick),
      m_meter(meter),
      m_grouping(grouping),
      m_nLength(meter.GetMeasureTicks()) {
    // A conductor measure is its own conductor measure.
    SetConductorMeasure(nullptr, this);
}

CConductorMeasure::~CConductorMeasure() {
    // A released measure has already given up its children, so only one that was never released
    // goes on to delete them.
    if (IsReleased()) return;
    // Deleted without history (no undo): what ReleaseChildren did not take goes now.
    if (m_pLayoutItems) m_pLayoutItems->DeleteUndoable(nullptr);
    if (m_pBarline) m_pBarline->DeleteUndoable(nullptr);
    if (m_pBrackets) m_pBrackets->DeleteUndoable(nullptr);
    // The next pointer is read before each delete, because the object that holds it may be gone
    // afterwards. The loops below do the same.
    for (CEngraveAdjustmentBarline* p = m_pAdjustmentBarlines; p;) {
        CEngraveAdjustmentBarline* next = p->GetNext();
        p->DeleteUndoable(nullptr);
        p = next;
    }
    for (int chain : {kActiveChain, kCompiledChain}) {
        for (CBranchInstruction* p = GetChainHead(chain); p;) {
            CBranchInstruction* next = p->GetNext();
            p->DeleteUndoable(nullptr);
            p = next;
        }
    }
    for (CConductorMeasureHorzSpace* p = m_pHorzSpace; p;) {
        CConductorMeasureHorzSpace* next = p->GetNext();
        p->DeleteUndoable(nullptr);
        p = next;
    }
}

// ---------------------------------------------------------------------------
// Stored form

namespace {

constexpr WORD kAccompanimentPass = 614;
// A conductor-measure layout item: part and measure references, three words,
// five bytes (four in files before frozen marks).
constexpr size_t kMinConductorLayoutItemBytes = 14;

CLayoutItem* makeConductorLayoutItem() { return new CConductorMeasureLayoutItem(); }

// Classes the file format names that the engraved layer registers when it
// has them. Until then only a null reference reads; anything else is refused
// as a class of the wrong kind.
const CRuntimeClass kBracketListNotKnown = {"CEngraveBracketList", 0xFFFFu, nullptr, nullptr};
const CRuntimeClass kUpbeatNotKnown = {"CEngraveUpbeat", 0xFFFFu, nullptr, nullptr};

const CRuntimeClass* storedClassOr(const char* name, const CRuntimeClass* notKnown) {
    const CRuntimeClass* cls = CRuntimeClass::FromName(name);
    return cls ? cls : notKnown;
}

}  // namespace

// Picks the work by the archive's current storage pass: the base pass carries the measure itself,
// the accompaniment pass a single word, and any other pass leaves the fields of this class alone.
void CConductorMeasure::Serialize(CArchive& ar) {
    const WORD pass = GetStoragePass(ar);
    if (pass == kBaseStoragePass) {
        CTrackMeasure::Serialize(ar);
        if (ar.IsStoring())
            storeConductorFields(ar);
        else
            loadConductorFields(ar);
    } else if (pass == kAccompanimentPass) {
        // A file without this pass has no word to read, so the section becomes 0 and nothing is
        // taken from the archive.
        if (ar.IsStoring())
            ar << WORD(m_nAccompanimentSection);
        else
            m_nAccompanimentSection = FileHoldsPass(ar, kAccompanimentPass) ? ar.ReadWord() : 0;
    }
}

// Writes the newest layout without version tests. loadConductorFields reads in the same order, so
// a field added or moved here needs the matching step there, behind a version test that keeps
// older files readable.
void CConductorMeasure::storeConductorFields(CArchive& ar) {
    ar << std::int32_t(m_nStartTick);
    StoreMeterDef(ar, m_meter);
    StoreMeterDef(ar, m_grouping);
    StoreMeterDef(ar, m_displayedMeter);
    // The length word cannot hold every measure; a reader takes the length from the meter.
    ar << std::int16_t(m_nLength);
    ar << BYTE(m_bRepeatStart) << BYTE(m_bRepeatEnd);
    ar << WORD(m_nEndingMask) << std::int16_t(m_nEndingLength) << BYTE(m_bOpenEnding);
    ar.WriteObject(m_pBarline);
    ar.WriteObject(m_pBrackets);
    ar.WriteObject(m_pHorzSpace);
    ar << WORD(m_nMeterVisibility) << BYTE(m_bUpbeat);
    // The layout list is stored in place and not as an object, so this byte tells the loader
    // whether items follow.
    ar << BYTE(m_pLayoutItems ? 1 : 0);
    if (m_pLayoutItems) m_pLayoutItems->StoreItems(ar);
    ar.WriteObject(m_pActiveChain);
    ar.WriteObject(m_pCompiledChain);
    ar << BYTE(m_bHandEdited);
    ar.WriteObject(m_pAdjustmentBarlines);
}

// Reads in stored order, where each version test marks the point at which a field joined or left
// the format. One read too many or too few would shift everything after it. Owned objects that
// name their measure are checked against this one, so that a damaged file cannot tie a child to
// two measures.
void CConductorMeasure::loadConductorFields(CArchive& ar) {
    const int v = GetStoredFileVersion(ar);
    m_nStartTick = ar.ReadLong();
    LoadMeterDef(ar, m_meter);
    if (!IsUsableMeter(m_meter)) RaiseDamagedSongData(&ar, "a measure without a meter");
    if (v >= 403) {
        LoadMeterDef(ar, m_grouping);
        if (m_grouping.m_den == 0) RaiseDamagedSongData(&ar, "a measure without a beat grouping");
    } else {
        // Files before 403 store no grouping, so the beats follow the meter.
        m_grouping = m_meter;
    }
    m_displayedMeter = CMeterDef();
    // Version 430 skips 2 bytes here, version 423 skips 2 + 8 = 10 and version 410 skips none; in
    // all three the displayed meter stays at its default.
    if (v >= 521) {
        LoadMeterDef(ar, m_displayedMeter);
    } else if (v >= 421) {
        ar.Skip(2);
        if (v < 425) ar.Skip(2 + 6);  // another word and a slice
    }
    (void)ar.ReadShort();
    m_nLength = m_meter.GetMeasureTicks();
    m_bRepeatStart = ar.ReadByte();
    m_bRepeatEnd = ar.ReadByte();
    const WORD ending = ar.ReadWord();
    // Older files hold the ending's number, not a mask of endings.
    m_nEndingMask = v < 472 ? EndingWordToMask(ending) : ending;
    m_nEndingLength = ar.ReadShort();
    m_bOpenEnding = ar.ReadByte();

    m_pBarline = ReadOwnedObjectAs<CEngraveBarline>(ar);
    if (m_pBarline) {
        if (m_pBarline->GetMeasure() != this) RaiseDamagedSongData(&ar, "a barline of another measure");
    }
    // Older files keep an upbeat record here that nothing reads any more.
    if (v < 435) DropObjectAfterReading(ar, ReadOwnedObject(ar, storedClassOr("CEngraveUpbeat", &kUpbeatNotKnown)));
    if (CObject* brackets = ReadOwnedObject(ar, storedClassOr("CEngraveBracketList", &kBracketListNotKnown))) {
        m_pBrackets = dynamic_cast<CEngrave*>(brackets);
        if (!m_pBrackets || !m_pBrackets->IsBracketList() || m_pBrackets->GetOwner() != this)
            RaiseDamagedSongData(&ar, "a bracket list that is not this measure's");
    }
    m_pHorzSpace = v >= 406 ? ReadOwnedObjectAs<CConductorMeasureHorzSpace>(ar) : nullptr;

    m_nMeterVisibility = 0;
    // Versions 425 to 428 have one byte here that is passed over, so their visibility stays 0; the
    // word itself starts with 429.
    if (v >= 429)
        m_nMeterVisibility = ar.ReadWord();
    else if (v >= 425)
        ar.Skip(1);
    m_bUpbeat = v >= 435 ? ar.ReadByte() : 0;

    if (v >= 458 && ar.ReadByte()) {
        // The list stays local until its items are read and checked. A failure deletes it and
        // passes the exception on, so the measure never holds half a list.
        auto* layout = new CLayout();
        try {
            layout->LoadItems(ar, makeConductorLayoutItem, kMinConductorLayoutItemBytes);
            for (CLayoutItem* p = layout->GetHead(); p; p = p->GetNext())
                if (static_cast<CConductorMeasureLayoutItem*>(p)->GetMeasure() != this)
                    RaiseDamagedSongData(&ar, "a layout item of another measure");
        } catch (...) {
            layout->DeleteUndoable(nullptr);
            throw;
        }
        m_pLayoutItems = layout;
    }

    if (v >= 472) {
        m_pActiveChain = ReadOwnedObjectAs<CBranchInstruction>(ar);
        m_pCompiledChain = ReadOwnedObjectAs<CBranchInstruction>(ar);
        m_bHandEdited = ar.ReadByte();
    }
    if (v >= 510) {
        m_pAdjustmentBarlines = ReadOwnedObjectAs<CEngraveAdjustmentBarline>(ar);
        // Only this measure names its first mark, and each mark the next: the
        // chain is complete here.
        const CEngraveAdjustmentBarline* prev = nullptr;
        // Equal positions are accepted; a step backwards or a mark of another measure counts as
        // damage. InsertAdjustmentBarline relies on this order to find its place.
        for (CEngraveAdjustmentBarline* p = m_pAdjustmentBarlines; p; p = p->GetNext()) {
            if (p->GetMeasure() != this || (prev && p->GetPosition() < prev->GetPosition()))
                RaiseDamagedSongData(&ar, "a damaged chain of adjustment barlines");
            prev = p;
        }
    }
    // No layout state is stored, so a loaded measure starts out waiting for layout.
    m_nLayoutState = kLayoutChanged;
}

// An owner of any other class is an internal error, which is why GetConductor uses the result
// without a null test.
CConductorMeasureArray* CConductorMeasure::getArray() const {
    auto* array = DYNAMIC_DOWNCAST(CConductorMeasureArray, GetOwner());
    if (!array) KE_INTERNAL_ERROR();
    return array;
}

CConductor* CConductorMeasure::GetConductor() const { return getArray()->GetConductor(); }

// Delta counts measures: -1 is the one before, 0 this one. Callers test the result for null, which
// covers the ends of the song.
CConductorMeasure* CConductorMeasure::getNeighbour(int delta) const {
    return static_cast<CConductorMeasure*>(GetMeasureAt(GetIndex() + delta));
}

// The song's manager when it has a transaction open (re-pagination states).
CUndoManager* CConductorMeasure::transactionManager() const {
    // Without an open transaction the result is null, and the layout state setters then pass null
    // to PrepareModify.
    CUndoManager* undo = GetSongUndoManager();
    return undo && undo->IsTransactionOpen() ? undo : nullptr;
}

// ---------------------------------------------------------------------------
// Container operations

void CConductorMeasure::AddEngraveObject(CUndoManager* undo, CEngrave* object) {
    if (auto* barline = dynamic_cast<CEngraveBarline*>(object)) {
        // A measure holds one barline, so the old one has to be removed or cleared before another
        // is added.
        if (m_pBarline) KE_INTERNAL_ERROR();
        PrepareModify(undo);
        m_pBarline = barline;
        barline->SetMeasure(this);
        return;
    }
    if (auto* mark = dynamic_cast<CEngraveAdjustmentBarline*>(object)) {
        InsertAdjustmentBarline(undo, mark);
        return;
    }
    if (object && object->IsBracketList()) {
        // Adding the list that is already attached is accepted, unlike a second, different list.
        if (m_pBrackets && m_pBrackets != object) KE_INTERNAL_ERROR();
        PrepareModify(undo);
        m_pBrackets = object;
        return;
    }
    // Everything else goes to the base class, a null object included.
    CTrackMeasure::AddEngraveObject(undo, object);
}

// Detaches the object without deleting it. The base class is asked first; 1 means that the object
// was held and is now detached, 0 that it was not found. A barline or adjustment mark that this
// measure does not hold is an internal error, not a 0.
int CConductorMeasure::RemoveEngraveObject(CUndoManager* undo, CEngrave* object) {
    if (CTrackMeasure::RemoveEngraveObject(undo, object)) return 1;
    if (auto* barline = dynamic_cast<CEngraveBarline*>(object)) {
        if (barline != m_pBarline) KE_INTERNAL_ERROR();
        PrepareModify(undo);
        m_pBarline = nullptr;
        return 1;
    }
    if (auto* mark = dynamic_cast<CEngraveAdjustmentBarline*>(object)) {
        RemoveAdjustmentBarline(undo, mark);
        return 1;
    }
    if (object && object == m_pBrackets) {
        PrepareModify(undo);
        m_pBrackets = nullptr;
        return 1;
    }
    return 0;
}

// Takes the children off the measure and deletes them through the recording manager. The
// PrepareModify call comes before the first pointer is cleared, so that one snapshot covers all
// the fields emptied here. The layout items are not among them: OnDelete takes those.
void CConductorMeasure::ReleaseChildren(CUndoManager* undo) {
    CTrackMeasure::ReleaseChildren(undo);
    PrepareModify(undo);
    if (CEngraveBarline* barline = m_pBarline) {
        m_pBarline = nullptr;
        barline->Delete(RecordingManager(undo), 0);
    }
    for (CEngraveAdjustmentBarline* p = m_pAdjustmentBarlines; p;) {
        CEngraveAdjustmentBarline* next = p->GetNext();
        p->Delete(RecordingManager(undo), 0);
        p = next;
    }
    m_pAdjustmentBarlines = nullptr;
    if (CEngrave* brackets = m_pBrackets) {
        m_pBrackets = nullptr;
        brackets->Delete(RecordingManager(undo), 0);
    }
    ClearInstructionChain(undo, kCompiledChain);
    ClearInstructionChain(undo, kActiveChain);
    for (CConductorMeasureHorzSpace* p = m_pHorzSpace; p;) {
        CConductorMeasureHorzSpace* next = p->GetNext();
        p->DeleteUndoable(RecordingManager(undo));
        p = next;
    }
    m_pHorzSpace = nullptr;
    m_pWalkCursor = nullptr;
}

void CConductorMeasure::FlushDirty(CTrackMeasure* measure) {
    CTrackMeasure::FlushDirty(measure);
    if (m_pBarline) m_pBarline->FlushPendingDirty(measure);
    if (m_pBrackets) m_pBrackets->FlushPendingDirty(measure);
    for (CEngraveAdjustmentBarline* p = m_pAdjustmentBarlines; p; p = p->GetNext()) p->FlushPendingDirty(measure);
}

// Gives the owned objects their turn in a storage pass. The adjustment marks are called one by
// one, but of each instruction chain only the head is called from here.
void CConductorMeasure::SerializePass(CArchive& ar) {
    CTrackMeasure::SerializePass(ar);
    if (m_pActiveChain) m_pActiveChain->Serialize(ar);
    if (m_pCompiledChain) m_pCompiledChain->Serialize(ar);
    for (CEngraveAdjustmentBarline* p = m_pAdjustmentBarlines; p; p = p->GetNext()) p->Serialize(ar);
}

// Stretches the measure by b / a; note that the meters take the two numbers in the opposite order.
// With a = 1 and b = 2, a space record from 1/4 to 1/2 then runs from 2/4 to 2/2. The start tick
// is not changed here.
void CConductorMeasure::ScaleBy(CUndoManager* undo, int a, int b) {
    PrepareModify(undo);
    m_meter.Scale(b, a);
    m_grouping.Scale(b, a);
    m_nLength = m_meter.GetMeasureTicks();
    CTrackMeasure::ScaleBy(undo, a, b);
    // Multiplied by b, then divided by a (a zero position stays 0/1920).
    auto scaled = [a, b](const CSlice& s) { return CSlice(s.m_num * b, s.m_den, s.m_offset) / a; };
    // Equal positions scale to equal results, so records that met before still meet.
    for (CConductorMeasureHorzSpace* p = m_pHorzSpace; p; p = p->GetNext())
        p->SetRange(undo, scaled(p->GetFrom()), scaled(p->GetTo()));
}

// ---------------------------------------------------------------------------
// Timing setters

void CConductorMeasure::SetStartTick(CUndoManager* undo, LONG tick) {
    PrepareModify(undo);
    m_nStartTick = tick;
}

// The length has to change together with the meter. The start ticks of the following measures are
// not adjusted here.
void CConductorMeasure::SetMeterAndGrouping(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping) {
    PrepareModify(undo);
    m_meter = meter;
    m_grouping = grouping;
    m_nLength = meter.GetMeasureTicks();
}

void CConductorMeasure::SetBeatGrouping(CUndoManager* undo, const CMeterDef& grouping) {
    PrepareModify(undo);
    m_grouping = grouping;
    MarkColumnDirty();
}

void CConductorMeasure::SetDisplayedMeter(CUndoManager* undo, const CMeterDef& meter) {
    PrepareModify(undo);
    m_displayedMeter = meter;
    MarkColumnDirty(/*ownFlag=*/true);
}

void CConductorMeasure::SetMeterVisibility(CUndoManager* undo, int code) {
    PrepareModify(undo);
    m_nMeterVisibility = code;
    MarkColumnDirty();
}

void CConductorMeasure::SetUpbeat(CUndoManager* undo, bool flag) {
    PrepareModify(undo);
    m_bUpbeat = flag;
}

void CConductorMeasure::SetAccompanimentSection(CUndoManager* undo, int number) {
    PrepareModify(undo);
    m_nAccompanimentSection = number;
}

// Marks the measure at this index in each track of the song, the conductor included, because a
// change here can concern the whole column. With ownFlag this measure's own dirty flag is set as
// well. Without a song only this measure is in reach.
void CConductorMeasure::MarkColumnDirty(bool ownFlag) {
    CSong* song = GetSong();
    if (!song) {
        MarkDirty();
    } else {
        std::vector<CTrack*> tracks;
        if (song->GetTrackList()) song->GetTrackList()->CollectTracks(tracks, /*includeConductor=*/true);
        for (CTrack* track : tracks) {
            CTrackMeasureArray* array = track->GetMeasureArray();
            // A track without an array, or with fewer measures than this index needs, has nothing
            // in the column.
            if (!array || GetIndex() >= array->GetSize()) continue;
            // The qualified name calls CTrackMeasureArray's own GetAt, even if the array's class
            // has another.
            if (CTrackMeasure* m = array->CTrackMeasureArray::GetAt(GetIndex())) m->MarkDirty();
        }
    }
    if (ownFlag) SetDirtyFlag(true);
}

// ---------------------------------------------------------------------------
// Layout state

void CConductorMeasure::MarkLayoutChanged(CUndoManager* undo) {
    if (undo && undo->IsEnabled() && undo->IsTransactionOpen()) {
        // PrepareModify comes first, so that the atom and its snapshot exist before the state is
        // overwritten. The snapshot may hold an earlier state such as kLayoutDone; restoring that
        // would bring back a measure that no longer asks for layout.
        PrepareModify(undo);
        // Undo and redo of the transaction must leave the measure waiting for layout too.
        if (CUndoAtom* atom = GetAtom(undo))
            if (auto* s = dynamic_cast<CConductorMeasureUndoSnapshot*>(atom->GetData()))
                s->layoutState = kLayoutChanged;
    }
    m_nLayoutState = kLayoutChanged;
}

// kLayoutChanged outranks the moved and attached states: neither replaces it, so a pending layout
// is not lost. Of these setters, ClearLayoutState is the one that ends it.
void CConductorMeasure::SetLayoutMoved() {
    if (m_nLayoutState == kLayoutChanged) return;
    PrepareModify(transactionManager());
    m_nLayoutState = kLayoutMoved;
}

void CConductorMeasure::SetLayoutAttached() {
    if (m_nLayoutState == kLayoutChanged) return;
    PrepareModify(transactionManager());
    m_nLayoutState = kLayoutAttached;
}

void CConductorMeasure::ClearLayoutState() {
    PrepareModify(transactionManager());
    m_nLayoutState = kLayoutDone;
}

// ---------------------------------------------------------------------------
// Per-part layout items

CLayout* CConductorMeasure::GetLayout(CreateMissing create, CUndoManager* undo) {
    // With CreateMissing::Yes the list is made on first need and the result is not null; otherwise
    // a null result means that no part has an item here.
    if (!m_pLayoutItems && create == CreateMissing::Yes) {
        PrepareModify(undo);
        m_pLayoutItems = new CLayout(undo);
    }
    return m_pLayoutItems;
}

// Finds the item of one part. The create argument also decides whether a missing list is made, so
// the early return is reached only when nothing may be created, and a caller that passes
// CreateMissing::Yes gets an item.
CConductorMeasureLayoutItem* CConductorMeasure::FindLayoutItem(const CStaffArrangement* part, CreateMissing create,
                                                               CUndoManager* undo) {
    CLayout* list = GetLayout(create, undo);
    if (!list) return nullptr;
    auto* item = static_cast<CConductorMeasureLayoutItem*>(list->Find(part));
    if (!item && create == CreateMissing::Yes) {
        item = new CConductorMeasureLayoutItem(undo, const_cast<CStaffArrangement*>(part), this);
        list->AddHead(undo, item);
    }
    return item;
}

// A missing list or a null item is ignored. The list itself stays when its last item goes, so the
// measure is then stored with a presence byte of 1.
void CConductorMeasure::RemoveLayoutItem(CUndoManager* undo, CConductorMeasureLayoutItem* item) {
    if (!m_pLayoutItems || !item) return;
    m_pLayoutItems->Remove(RecordingManager(undo), item);
    MarkColumnDirty();
    MarkLayoutChanged(undo);
}

namespace {

enum { kValueSpacing, kValueExtent, kValueOffset };
enum { kFlagPage, kFlagSystem, kFlagKeepMeasure, kFlagKeepSystem };

// Looks up without creating. A missing list or item gives null, which the getters below turn into
// their defaults.
const CConductorMeasureLayoutItem* findItem(const CLayout* list, const CStaffArrangement* part) {
    return list ? static_cast<const CConductorMeasureLayoutItem*>(list->Find(part)) : nullptr;
}

}  // namespace

// The 100 has to match the default in setLayoutValue, which creates no item for that value.
int CConductorMeasure::GetSpacingPercent(const CStaffArrangement* part) const {
    const auto* item = findItem(m_pLayoutItems, part);
    return item ? item->GetSpacingPercent() : 100;
}

int CConductorMeasure::GetSystemExtent(const CStaffArrangement* part) const {
    const auto* item = findItem(m_pLayoutItems, part);
    return item ? item->GetSystemExtent() : 0;
}

int CConductorMeasure::GetSystemOffset(const CStaffArrangement* part) const {
    const auto* item = findItem(m_pLayoutItems, part);
    return item ? item->GetSystemOffset() : 0;
}

// A break counts whether it is set on the item or frozen, so it stays in force until both are
// cleared. The next three getters combine their flags in the same way.
int CConductorMeasure::HasPageBreak(const CStaffArrangement* part) const {
    const auto* item = findItem(m_pLayoutItems, part);
    return item && (item->GetPageBreak() || (item->GetFrozenBreaks() & kFrozenPageBreak));
}

int CConductorMeasure::HasSystemBreak(const CStaffArrangement* part) const {
    const auto* item = findItem(m_pLayoutItems, part);
    return item && (item->GetSystemBreak() || (item->GetFrozenBreaks() & kFrozenSystemBreak));
}

int CConductorMeasure::HasKeepMeasureWithPrevious(const CStaffArrangement* part) const {
    const auto* item = findItem(m_pLayoutItems, part);
    return item && (item->GetKeepMeasureWithPrevious() || (item->GetFrozenBreaks() & kFrozenKeepMeasure));
}

int CConductorMeasure::HasKeepSystemWithPrevious(const CStaffArrangement* part) const {
    const auto* item = findItem(m_pLayoutItems, part);
    return item && (item->GetKeepSystemWithPrevious() || (item->GetFrozenBreaks() & kFrozenKeepSystem));
}

// The frozen bit only selects the question: the answer covers the unfrozen flag too. One bit is
// expected at a time, and a value without a case gives 0. Without a song the part is null.
int CConductorMeasure::HasCurrentPartFlag(int frozenBit) const {
    CSong* song = GetSong();
    const CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    switch (frozenBit) {
    case kFrozenPageBreak:
        return HasPageBreak(part);
    case kFrozenSystemBreak:
        return HasSystemBreak(part);
    case kFrozenKeepMeasure:
        return HasKeepMeasureWithPrevious(part);
    case kFrozenKeepSystem:
        return HasKeepSystemWithPrevious(part);
    default:
        return 0;
    }
}

// Creates an item only for a value that differs from the default. For a part without one, a
// spacing of 100 returns early and marks nothing, while 120 creates the item. Setting 100 after
// that writes to the item and keeps it.
void CConductorMeasure::setLayoutValue(CUndoManager* undo, CStaffArrangement* part, int which, int value) {
    const int defaultValue = which == kValueSpacing ? 100 : 0;
    CConductorMeasureLayoutItem* item = FindLayoutItem(part, CreateMissing{value != defaultValue}, undo);
    if (!item) return;
    switch (which) {
    case kValueSpacing:
        item->SetSpacingPercent(undo, value);
        break;
    case kValueExtent:
        item->SetSystemExtent(undo, value);
        break;
    default:
        item->SetSystemOffset(undo, value);
        break;
    }
    MarkColumnDirty();
    MarkLayoutChanged(undo);
}

void CConductorMeasure::setLayoutFlag(CUndoManager* undo, CStaffArrangement* part, int which, bool value, bool frozen) {
    // Clearing a flag creates nothing, so for a part without an item the method ends here with no
    // column marked.
    CConductorMeasureLayoutItem* item = FindLayoutItem(part, CreateMissing{value != 0}, undo);
    if (!item) return;
    switch (which) {
    case kFlagPage:
        item->SetPageBreak(undo, value, frozen);
        break;
    case kFlagSystem:
        item->SetSystemBreak(undo, value, frozen);
        break;
    case kFlagKeepMeasure:
        item->SetKeepMeasureWithPrevious(undo, value, frozen);
        break;
    default:
        item->SetKeepSystemWithPrevious(undo, value, frozen);
        break;
    }
    MarkColumnDirty();
    // A system break also concerns the measure before it, whose column and layout are marked as
    // well. The null test covers a measure that has none before it.
    if (which == kFlagSystem) {
        if (CConductorMeasure* prev = getNeighbour(-1)) {
            prev->MarkColumnDirty();
            prev->MarkLayoutChanged(undo);
        }
    }
}

void CConductorMeasure::SetSpacingPercent(CUndoManager* undo, CStaffArrangement* part, int value) {
    setLayoutValue(undo, part, kValueSpacing, value);
}

void CConductorMeasure::SetSystemExtent(CUndoManager* undo, CStaffArrangement* part, int value) {
    setLayoutValue(undo, part, kValueExtent, value);
}

void CConductorMeasure::SetSystemOffset(CUndoManager* undo, CStaffArrangement* part, int value) {
    setLayoutValue(undo, part, kValueOffset, value);
}

void CConductorMeasure::SetPageBreak(CUndoManager* undo, CStaffArrangement* part, bool value, bool frozen) {
    setLayoutFlag(undo, part, kFlagPage, value, frozen);
}

void CConductorMeasure::SetSystemBreak(CUndoManager* undo, CStaffArrangement* part, bool value, bool frozen) {
    setLayoutFlag(undo, part, kFlagSystem, value, frozen);
}

void CConductorMeasure::SetKeepMeasureWithPrevious(CUndoManager* undo, CStaffArrangement* part, bool value,
                                                   bool frozen) {
    setLayoutFlag(undo, part, kFlagKeepMeasure, value, frozen);
}

void CConductorMeasure::SetKeepSystemWithPrevious(CUndoManager* undo, CStaffArrangement* part, bool value,
                                                  bool frozen) {
    setLayoutFlag(undo, part, kFlagKeepSystem, value, frozen);
}

// ---------------------------------------------------------------------------
// Barline

CEngraveBarline* CConductorMeasure::GetOrAddEngraveBarline(CUndoManager* undo, CreateMissing create) {
    // The constructor stores the new barline in m_pBarline, so the field is read again for the
    // result. Callers that pass CreateMissing::Yes use it without a null test.
    if (!m_pBarline && create == CreateMissing::Yes) new CEngraveBarline(undo, this);  // attaches itself
    return m_pBarline;
}

// Leaves m_bRepeatEnd alone; a caller that takes a repeat end away has to clear that flag too.
// PrepareModify runs while the pointer is still set, so undo can bring it back.
void CConductorMeasure::ClearBarline(CUndoManager* undo) {
    CEngraveBarline* barline = m_pBarline;
    if (!barline) return;
    PrepareModify(undo);
    m_pBarline = nullptr;
    barline->Delete(RecordingManager(undo), 0);
}

// ---------------------------------------------------------------------------
// Adjustment barlines

void CConductorMeasure::InsertAdjustmentBarline(CUndoManager* undo, CEngraveAdjustmentBarline* barline) {
    CEngraveAdjustmentBarline* after = nullptr;
    // Stops at the first mark that is not before the new one, so a new mark goes in front of an
    // equal one. With marks at 1/4 and 1/2, another at 1/2 lands between them.
    for (CEngraveAdjustmentBarline* p = m_pAdjustmentBarlines; p && p->GetPosition() < barline->GetPosition();
         p = p->GetNext())
        after = p;
    // SetMeasure takes no undo manager, so the mark's earlier state has to be saved first.
    barline->PrepareModify(undo);
    barline->SetMeasure(this);
    if (after) {
        barline->SetNext(undo, after->GetNext());
        after->SetNext(undo, barline);
    } else {
        // Only a new head changes a field of this measure; further along, SetNext on the mark
        // before carries the undo manager.
        PrepareModify(undo);
        barline->SetNext(undo, m_pAdjustmentBarlines);
        m_pAdjustmentBarlines = barline;
    }
}

// Unlinks the mark without deleting it. A mark that is not in the chain is an internal error.
void CConductorMeasure::RemoveAdjustmentBarline(CUndoManager* undo, CEngraveAdjustmentBarline* barline) {
    if (m_pAdjustmentBarlines == barline) {
        PrepareModify(undo);
        m_pAdjustmentBarlines = barline->GetNext();
    } else {
        CEngraveAdjustmentBarline* p = m_pAdjustmentBarlines;
        while (p && p->GetNext() != barline) p = p->GetNext();
        if (!p) KE_INTERNAL_ERROR();
        p->SetNext(undo, barline->GetNext());
    }
    // Without this the removed mark would still lead into the chain it has left.
    barline->SetNext(undo, nullptr);
}

// ---------------------------------------------------------------------------
// Horizontal space

// Records cover [from, to) exactly afterwards; new records get amount 0 and a
// split record shares its amount by position.
void CConductorMeasure::partitionHorzSpace(CUndoManager* undo, const CSlice& from, const CSlice& to) {
    // Puts a record after prev or, when prev is null, at the head, which is a field of this
    // measure and so needs its own PrepareModify.
    auto link = [&](CConductorMeasureHorzSpace* prev, CConductorMeasureHorzSpace* record) {
        if (prev) {
            prev->SetNext(undo, record);
        } else {
            PrepareModify(undo);
            m_pHorzSpace = record;
        }
    };
    // Cuts a record at x and returns the right-hand part. The share, the old end and the old
    // successor are read before the record changes. The right part gets the amount minus that
    // share, so nothing is lost to rounding: if 3 of 7 lie before x, 4 go after it.
    auto split = [&](CConductorMeasureHorzSpace* record, const CSlice& x) {
        const int before = record->ShareBefore(x);
        auto* rest = new CConductorMeasureHorzSpace(undo, record->GetAmount() - before, x, record->GetTo(),
                                                    record->GetNext());
        record->SetRange(undo, record->GetFrom(), x);
        record->SetAmount(undo, before);
        record->SetNext(undo, rest);
        return rest;
    };

    CSlice p = from;
    CConductorMeasureHorzSpace* prev = nullptr;
    CConductorMeasureHorzSpace* cur = m_pHorzSpace;
    // Here p is the start of what is still uncovered, and prev is the record before cur. Take a
    // record [0, 1/2) and the range [1/4, 3/4): the record is split at 1/4, its right part moves p
    // to 1/2, the list ends, and [1/2, 3/4) is added below with amount 0. An empty range changes
    // nothing.
    while (cur && p < to) {
        if (cur->GetTo() <= p) {
            prev = cur;
            cur = cur->GetNext();
        } else if (cur->GetFrom() == p) {
            // The record reaches past the range. Once it is cut at the end of the range,
            // everything is covered and the walk can stop.
            if (cur->GetTo() > to) {
                split(cur, to);
                return;
            }
            p = cur->GetTo();
            prev = cur;
            cur = cur->GetNext();
        } else if (cur->GetFrom() > p) {
            // The gap ends at the next record or at the end of the range, whichever comes first.
            // The current record is kept, and the next round starts exactly at it.
            const CSlice end = cur->GetFrom() < to ? cur->GetFrom() : to;
            auto* gap = new CConductorMeasureHorzSpace(undo, 0, p, end, cur);
            link(prev, gap);
            prev = gap;
            p = end;
        } else {
            prev = cur;
            // The record starts before p and ends after it. The right part starts at p, so the
            // next round takes the branch for equal starts.
            cur = split(cur, p);
        }
    }
    // The list ended before the range did, or was empty, so one record covers what remains.
    if (p < to) {
        auto* tail = new CConductorMeasureHorzSpace(undo, 0, p, to, cur);
        link(prev, tail);
    }
}

void CConductorMeasure::AddHorzSpace(CUndoManager* undo, int amount, const CSlice& from, const CSlice& to) {
    MarkColumnDirty();
    // After this no record crosses either end of the range, so the loop below can add to whole
    // records without touching space outside.
    partitionHorzSpace(undo, from, to);
    int rest = amount;
    const double whole = to.DifferenceAsDouble(from);
    for (CConductorMeasureHorzSpace* p = m_pHorzSpace; p; p = p->GetNext()) {
        if (p->GetFrom() < from) continue;
        if (p->GetTo() > to) break;
        if (p->GetTo() == to) {
            p->SetAmount(undo, p->GetAmount() + rest);
            break;
        }
        // Each record takes its part of what is still left, measured against the width still left,
        // and the last one takes the remainder. An amount of 10 over three equal records gives 3
        // (10 * 1/3), then 3 (7 * 1/2), then 4, so the sum stays 10 in spite of the truncation.
        const double left = to.DifferenceAsDouble(p->GetFrom());
        const int share = left > 0 && whole > 0
                              ? static_cast<int>(rest * (p->GetTo().DifferenceAsDouble(p->GetFrom()) / left))
                              : 0;
        p->SetAmount(undo, p->GetAmount() + share);
        rest -= share;
    }
}

void CConductorMeasure::RemoveHorzSpace(CUndoManager* undo, const CSlice& from, const CSlice& to) {
    MarkColumnDirty();
    // Cutting at both ends first leaves the space outside the range in place. A record [0, 1) with
    // 8, cleared from 1/4 to 1/2, leaves [0, 1/4) with 2 and [1/2, 1) with 4 when shared by
    // position.
    partitionHorzSpace(undo, from, to);
    CConductorMeasureHorzSpace* prev = nullptr;
    for (CConductorMeasureHorzSpace* p = m_pHorzSpace; p;) {
        CConductorMeasureHorzSpace* next = p->GetNext();
        if (p->GetFrom() >= from && p->GetFrom() < to) {
            if (prev) {
                prev->SetNext(undo, next);
            } else {
                PrepareModify(undo);
                m_pHorzSpace = next;
            }
            p->DeleteUndoable(RecordingManager(undo));
        } else {
            // Only a record that stays may become prev; a deleted one must not be linked to again.
            prev = p;
        }
        p = next;
    }
}

void CConductorMeasure::ClearHorzSpace(CUndoManager* undo) {
    MarkColumnDirty();
    PrepareModify(undo);
    CConductorMeasureHorzSpace* p = m_pHorzSpace;
    // The list is detached before its records go, so the measure does not point at a deleted one.
    m_pHorzSpace = nullptr;
    while (p) {
        CConductorMeasureHorzSpace* next = p->GetNext();
        p->DeleteUndoable(RecordingManager(undo));
        p = next;
    }
}

// Adds up the space in [from, to). The cursor lets a series of calls go on where the last one
// stopped: start it at null, pass ranges in ascending order and drop it when the list changes,
// because records before it are not looked at again.
int CConductorMeasure::SumHorzSpace(const CSlice& from, const CSlice& to, CConductorMeasureHorzSpace*& cursor) const {
    int total = 0;
    for (CConductorMeasureHorzSpace* p = cursor ? cursor : m_pHorzSpace; p; p = p->GetNext()) {
        // The cursor stays on the record that ends the loop, since the next range may need the
        // rest of it.
        cursor = p;
        if (p->GetTo() <= from) continue;
        if (p->GetFrom() >= to) break;
        total += p->GetAmount();
        // A record that crosses an end counts only in part. For [0, 1/2) with 8 and the range
        // [1/8, 1/4), the shares before the two ends are 2 and 4, so the total is 8 - 2 - (8 - 4)
        // = 2. Ranges that meet at a point use the same share there, so their sums add up.
        if (p->GetFrom() < from) total -= p->ShareBefore(from);
        if (p->GetTo() > to) {
            total -= p->GetAmount() - p->ShareBefore(to);
            break;
        }
    }
    return total;
}

// ---------------------------------------------------------------------------
// Repeat marks

void CConductorMeasure::SetRepeatStart(CUndoManager* undo, bool flag, bool recompile) {
    PrepareModify(undo);
    m_bRepeatStart = flag;
    MarkColumnDirty();
    // The sign for a repeat start sits on the closing barline of the measure before, so the first
    // measure has none to change. Clearing the flag leaves that barline as it is.
    if (flag && GetIndex() > 0) {
        if (CConductorMeasure* prev = getNeighbour(-1)) {
            CEngraveBarline* barline = prev->GetOrAddEngraveBarline(undo, CreateMissing::Yes);
            const int style = barline->GetStyle();
            barline->SetStyle(
                undo, style == kBarlineFinal || style == kBarlineRepeatBoth ? kBarlineRepeatBoth : kBarlineRepeatStart);
            prev->MarkColumnDirty();
        }
    }
    if (recompile) GetConductor()->CompileBranchInstructions(undo, /*copyToActive=*/true);
}

// Counterpart of SetRepeatStart, on this measure's own barline. An end here and a start in the
// next measure give kBarlineRepeatBoth in either order, because each setter looks at the style the
// other left. Clearing the flag keeps the barline. With recompile false the caller has to see to
// the compiling.
void CConductorMeasure::SetRepeatEnd(CUndoManager* undo, bool flag, bool recompile) {
    PrepareModify(undo);
    m_bRepeatEnd = flag;
    if (flag) {
        CEngraveBarline* barline = GetOrAddEngraveBarline(undo, CreateMissing::Yes);
        const int style = barline->GetStyle();
        barline->SetStyle(
            undo, style == kBarlineRepeatStart || style == kBarlineRepeatBoth ? kBarlineRepeatBoth : kBarlineFinal);
    }
    MarkColumnDirty();
    if (recompile) GetConductor()->CompileBranchInstructions(undo, /*copyToActive=*/true);
}

// The mask is cut to 16 bits, the width of the word it is stored in.
void CConductorMeasure::SetEndingMask(CUndoManager* undo, int mask, bool recompile) {
    PrepareModify(undo);
    m_nEndingMask = mask & 0xFFFF;
    MarkColumnDirty();
    if (recompile) GetConductor()->CompileBranchInstructions(undo, /*copyToActive=*/true);
}

void CConductorMeasure::SetEndingLength(CUndoManager* undo, int length) {
    PrepareModify(undo);
    m_nEndingLength = length;
    // Starts at 0, so this measure is marked along with those the ending covers; a length that
    // runs past the last measure is harmless because of the null test.
    for (int i = 0; i < length; ++i)
        if (CConductorMeasure* m = getNeighbour(i)) m->MarkColumnDirty();
}

void CConductorMeasure::SetOpenEnding(CUndoManager* undo, bool flag) {
    PrepareModify(undo);
    m_bOpenEnding = flag;
}

// Turns an ending number into its bit: 1 gives 1, 2 gives 2, 3 gives 4, and 0 stays no ending. The
// & 15 keeps the bit within 16, so 17 gives the same bit as 1.
int CConductorMeasure::EndingWordToMask(int word) {
    if (word == 0) return 0;
    return 1 << ((word - 1) & 15);
}

// ---------------------------------------------------------------------------
// Instructions

void CConductorMeasure::SetHandEdited(CUndoManager* undo, bool flag) {
    PrepareModify(undo);
    m_bHandEdited = flag;
}

// Adds at the end, so instructions keep the order in which they are appended. A pass of -1 stands
// for the current visit counter.
CBranchInstruction* CConductorMeasure::AppendBranchInstruction(CUndoManager* undo, int chain, int first,
                                                               int continuation, const std::string& label, int count,
                                                               int pass) {
    auto* instruction = new CBranchInstruction(undo, first, continuation, label, count,
                                               pass == -1 ? m_nVisitCounter : pass);
    // A reference to the field itself, so that assigning head below sets the right chain. Only
    // that assignment changes this measure; otherwise the last instruction records the new link.
    CBranchInstruction*& head = chain == kCompiledChain ? m_pCompiledChain : m_pActiveChain;
    if (!head) {
        PrepareModify(undo);
        head = instruction;
    } else {
        CBranchInstruction* last = head;
        while (last->GetNext()) last = last->GetNext();
        last->SetNext(undo, instruction);
    }
    return instruction;
}

// Replaces the active chain by copies of the compiled one. With keepHandEdited a chain edited by
// hand is left alone; otherwise the edits go and the mark is cleared with them.
void CConductorMeasure::CopyCompiledInstructions(CUndoManager* undo, bool keepHandEdited) {
    if (keepHandEdited && m_bHandEdited) return;
    PrepareModify(undo);
    m_bHandEdited = 0;
    // This also sets the visit counter to -1, so a compiled instruction whose pass is -1 is copied
    // with -1 and not with a count left from a walk.
    ClearInstructionChain(undo, kActiveChain);
    for (CBranchInstruction* p = m_pCompiledChain; p; p = p->GetNext())
        AppendBranchInstruction(undo, kActiveChain, p->GetFirst(), p->GetContinuation(), p->GetLabel(), p->GetCount(),
                                p->GetPass());
}

void CConductorMeasure::ClearInstructionChain(CUndoManager* undo, int chain) {
    CBranchInstruction*& head = chain == kCompiledChain ? m_pCompiledChain : m_pActiveChain;
    if (head) {
        PrepareModify(undo);
        CBranchInstruction* p = head;
        head = nullptr;
        while (p) {
            CBranchInstruction* next = p->GetNext();
            p->DeleteUndoable(RecordingManager(undo));
            p = next;
        }
    }
    // The walk state is reset for either chain, even when it was empty, so a walk does not resume
    // in instructions that are gone.
    m_pWalkCursor = nullptr;
    m_nVisitCounter = -1;
}

// ---------------------------------------------------------------------------
// Undo

void CConductorMeasure::OnDelete(CUndoManager* undo) {
    CTrackMeasure::OnDelete(undo);
    // The list is detached after PrepareModify, while the snapshot could still take the pointer.
    // With the field empty the destructor has no list left to delete.
    if (CLayout* list = m_pLayoutItems) {
        PrepareModify(undo);
        m_pLayoutItems = nullptr;
        list->DeleteUndoable(RecordingManager(undo));
    }
}

CUndoSnapshot* CConductorMeasure::CreateSnapshot() { return new CConductorMeasureUndoSnapshot; }

// One field list serves both directions, so saving and restoring cannot cover different fields.
// The lines after the early return apply to restoring only.
void CConductorMeasure::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CConductorMeasureUndoSnapshot&>(*snapshot));
    if (save) return;
    SetDirtyFlag(true);  // as every restored measure
    // The cursor belongs to the state before the restore and may not fit the chains that came
    // back.
    m_pWalkCursor = nullptr;
}

// After undo or redo the measure waits for layout, whatever state it had before.
void CConductorMeasure::OnUndoStateChanged(int state) {
    CTrackMeasure::OnUndoStateChanged(state);
    m_nLayoutState = kLayoutChanged;
}

}  // namespace KE
