/*
 * Gives the score tests an object tree, pages, handles, a song and layout services that live
 * wholly in memory. Objects enter their parent's child list and, when they have a key, a shared
 * registry as they are built; handles later find them again through that registry. The song turns
 * each transaction call into a line of text, and the services answer queries by searching the
 * fakes' own vectors and maps. Most services downcast without a check, so a test must pass the
 * fake type that the query expects.
 */
#include "ScoreFakes.h"

namespace scoretest {

// The second argument sets the chain that IsKindOf follows. FakeRest names FakeChord as its base,
// so code that asks for a chord also accepts a rest and must test for FakeRest to tell them apart.
IMPLEMENT_DYNAMIC(FakeOndrel, COndrel)
IMPLEMENT_DYNAMIC(FakeSystem, FakeOndrel)
IMPLEMENT_DYNAMIC(FakeStaff, FakeOndrel)
IMPLEMENT_DYNAMIC(FakeMeasure, FakeOndrel)
IMPLEMENT_DYNAMIC(FakeCellObject, FakeOndrel)
IMPLEMENT_DYNAMIC(FakeChord, FakeOndrel)
IMPLEMENT_DYNAMIC(FakeRest, FakeChord)
IMPLEMENT_DYNAMIC(FakeNote, FakeOndrel)
IMPLEMENT_DYNAMIC(FakeTie, FakeOndrel)
IMPLEMENT_DYNAMIC(FakeBeam, FakeOndrel)
IMPLEMENT_DYNAMIC(FakeArticulation, FakeOndrel)
IMPLEMENT_DYNAMIC(FakeDynamic, FakeOndrel)
IMPLEMENT_DYNAMIC(FakeColumn, FakeOndrel)
IMPLEMENT_DYNAMIC(FakeTextCell, FakeOndrel)
IMPLEMENT_DYNAMIC(FakeLyric, FakeTextCell)
IMPLEMENT_DYNAMIC(FakePage, CScorePage)
IMPLEMENT_DYNAMIC(FakeLinked, COndrelLinkedToEngrave)

int FakeOndrel::s_live = 0;
// Counts constructed pages not yet destroyed. Tests compare it with a value read earlier, so pages
// from elsewhere do not upset the result.
int FakePage::s_live = 0;

namespace {
// The first column of a later vertical measure that has columns.
COndrel* FirstColumnAfter(const std::vector<FakeOndrel*>& measures, const COndrel* vm) {
    // vm must be in the list, because the loop steps past the found entry before it first compares
    // with the end. Measures without columns are skipped: if measure 1 is empty, the search from
    // measure 0 returns the first column of measure 2.
    auto it = std::find(measures.begin(), measures.end(), vm);
    for (++it; it != measures.end(); ++it)
        if (!(*it)->m_children.empty()) return (*it)->m_children.front();
    return nullptr;
}

// The last column of an earlier vertical measure that has columns.
COndrel* LastColumnBefore(const std::vector<FakeOndrel*>& measures, const COndrel* vm) {
    // Stepping back before looking keeps vm's own columns out of the result. For the first measure
    // the loop never runs and the answer is null.
    auto it = std::find(measures.begin(), measures.end(), vm);
    while (it != measures.begin()) {
        --it;
        if (!(*it)->m_children.empty()) return (*it)->m_children.back();
    }
    return nullptr;
}
}  // namespace

// Returns the address of a 16-byte slot as a track identity: the same i yields the same pointer,
// and different ones differ. No CTrack is built there, so the pointer may be compared or used as a
// map key but not dereferenced. i must be 0 to 7.
CTrack* Track(int i) {
    alignas(16) static char tracks[8][16];
    return reinterpret_cast<CTrack*>(&tracks[i][0]);
}

// Maps keys to live objects without owning them. The local static is built on first use, so it
// exists before any object registers.
std::map<int, FakeOndrel*>& Registry() {
    static std::map<int, FakeOndrel*> registry;
    return registry;
}

// ---- FakeOndrel ----

FakeOndrel::FakeOndrel(std::string name, COndrel* parent, CRect bounds, CPoint offset, int key)
    : m_name(std::move(name)), m_parent(parent), m_offset(offset), m_bounds(bounds), m_hitBounds(bounds), m_key(key) {
    // A parent that is not a FakeChildren, such as a score, is still remembered as the parent but
    // gets no child entry.
    if (auto* container = dynamic_cast<FakeChildren*>(parent)) container->m_children.push_back(this);
    // Key 0 means unregistered. A second object with the same key takes over the entry.
    if (key) Registry()[key] = this;
    ++s_live;
}

FakeOndrel::~FakeOndrel() {
    auto it = Registry().find(m_key);
    // The entry goes only if it still points here. If A and then B register under key 31, deleting
    // A must leave B findable.
    if (m_key && it != Registry().end() && it->second == this) Registry().erase(it);
    --s_live;
}

// An object without a key has no handle, so callers must expect null; otherwise the caller owns
// the new handle.
COndrelPtr* FakeOndrel::CreatePtr() { return m_key ? new FakePtr(this) : nullptr; }

bool FakeOndrel::GetOwnLocation(CLocation& location) const {
    if (!m_hasLocation) return false;
    location = m_location;
    return true;
}

// A location set on the object itself wins; without one the base class decides.
bool FakeOndrel::GetLocation(CLocation& location) const {
    if (m_hasLocation) {
        location = m_location;
        return true;
    }
    return COndrel::GetLocation(location);
}

void FakeOndrel::DeleteHierarchy(bool detach, bool deleteChildren, LONG, LONG) {
    // Leaving the parent's list comes first, so that no dead pointer stays in it. A caller that
    // passes detach as false must drop the entry itself.
    if (detach)
        if (auto* container = dynamic_cast<FakeChildren*>(m_parent)) container->RemoveChild(this);
    if (deleteChildren) DeleteChildren();
    delete this;
}

void FakeOndrel::DrawSelf(COndrelDC* dc) {
    // Records the name with the viewport origin at the moment of drawing, for example
    // "note@10,20", so a test can check both order and placement. The device context must be a
    // RecordingDC.
    auto* rec = static_cast<RecordingDC*>(dc);
    rec->Record(m_name + "@" + std::to_string(rec->m_viewport.x) + "," + std::to_string(rec->m_viewport.y));
}

// ---- FakePage ----

FakePage::FakePage(CScore* score, LONG index, LONG first, LONG count) : CScorePage(score, index, first) {
    // Sets the range from first and count: first 3 with count 4 covers measures 3 to 6.
    SetMeasures(first, count);
    ++s_live;
}

FakePage::~FakePage() { --s_live; }

// The detach flag is ignored, so the page stays in any list that holds it until the caller removes
// it there. The object must come from new.
void FakePage::DeleteHierarchy(bool, bool deleteChildren, LONG, LONG) {
    if (deleteChildren) DeleteChildren();
    delete this;
}

COndrel* FakePage::GetFirstSystem(LONG& position) const {
    position = 0;
    return GetNextSystem(position);
}

// position is the index of the system to return next and moves on only when one is returned. At
// the end it stays put, so further calls keep returning null.
COndrel* FakePage::GetNextSystem(LONG& position) const {
    if (position < 0 || position >= static_cast<LONG>(m_systems.size())) return nullptr;
    return m_systems[static_cast<size_t>(position++)];
}

// ---- engraved twin ----

void FakeEngraved::DeleteFromSong(CUndoManager*, bool) {
    ++m_deleted;
    if (m_twin) m_twin->UnlinkEngrave(true);
}

// ---- handles ----

COndrel* FakePtr::LookUp() const {
    // Looking up by key at each call means a deleted object gives null instead of a stale pointer.
    // An object that has the key but belongs to another score is rejected as well.
    auto it = Registry().find(m_key);
    if (it == Registry().end()) return nullptr;
    return it->second->FindScore() == GetScore() ? it->second : nullptr;
}

// ---- song ----

void FakeSong::Log(const std::string& what) {
    // The worker's state is read at the time of the call, so an edit that reaches the song before
    // the worker has stopped shows up as "begin Cut 1 while running". Without a score the suffix
    // is never added.
    bool running = m_score && m_score->IsLayoutThreadRunning();
    m_log.push_back(what + (running ? " while running" : ""));
}

int FakeSong::BeginTransaction(const std::string& name, UINT id) {
    Log("begin " + name + " " + std::to_string(id));
    return 1;
}

int FakeSong::ContinueTransaction(const std::string& name, UINT id) {
    Log("continue " + name + " " + std::to_string(id));
    return 1;
}

int FakeSong::ReopenTransaction(CUndoTransaction*) {
    Log("reopen");
    return 1;
}

int FakeSong::RollbackTransaction(LONG measure) {
    Log("rollback " + std::to_string(measure));
    return 1;
}

int FakeSong::EndTransaction(LONG measure, bool setModified) {
    Log("end " + std::to_string(measure) + (setModified ? " modified" : ""));
    return 1;
}

// ---- services ----

void FakeServices::GetSelectableClasses(std::vector<const CRuntimeClass*>& classes) const {
    classes = {RUNTIME_CLASS(FakeNote),         RUNTIME_CLASS(FakeChord), RUNTIME_CLASS(FakeDynamic),
               RUNTIME_CLASS(FakeArticulation), RUNTIME_CLASS(FakeTie),   RUNTIME_CLASS(FakeBeam)};
}

// Pages made here always span ten measures: firstMeasure 20 gives 20 to 29.
CScorePage* FakeServices::CreatePage(CScore* score, LONG pageIndex, LONG firstMeasure) {
    return new FakePage(score, pageIndex, firstMeasure, 10);
}

void FakeServices::GetSystemMeasures(COndrel* system, LONG& first, LONG& count) {
    auto* s = static_cast<FakeSystem*>(system);
    first = s->m_firstMeasure;
    count = s->m_measureCount;
}

COndrel* FakeServices::FindStaffOfTrack(COndrel* system, CTrack* track) {
    for (COndrel* c : static_cast<FakeSystem*>(system)->m_children)
        if (c->IsExactly(RUNTIME_CLASS(FakeStaff)) && c->GetTrack() == track) return c;
    return nullptr;
}

COndrel* FakeServices::GetStaffMeasure(COndrel* staff, LONG measure, LONG) {
    for (COndrel* c : static_cast<FakeStaff*>(staff)->m_children)
        if (c->GetMeasureIndex() == measure) return c;
    return nullptr;
}

COndrel* FakeServices::GetMeasureOfCell(const COndrel* cell) {
    return static_cast<const FakeCellObject*>(cell)->m_measure;
}

COndrel* FakeServices::GetVerticalMeasure(CScore*, LONG measure) {
    if (measure < 0 || measure >= static_cast<LONG>(m_verticalMeasures.size())) return nullptr;
    return m_verticalMeasures[static_cast<size_t>(measure)];
}

COndrel* FakeServices::GetVerticalSlice(COndrel* vm, const CSlice& slice, bool) {
    for (COndrel* c : static_cast<FakeOndrel*>(vm)->m_children)
        if (static_cast<FakeColumn*>(c)->m_slice == slice) return c;
    return nullptr;
}

// Returns the first column beyond the slice, which is the nearest only if the columns are stored
// in ascending order. With three columns, the slice of the second gives the third; the slice of
// the third goes on to later measures, or gives null without continueOn.
COndrel* FakeServices::FindSliceAfter(COndrel* vm, const CSlice& slice, bool continueOn) {
    for (COndrel* c : static_cast<FakeOndrel*>(vm)->m_children)
        if (static_cast<FakeColumn*>(c)->m_slice > slice) return c;
    return continueOn ? FirstColumnAfter(m_verticalMeasures, vm) : nullptr;
}

COndrel* FakeServices::FindSliceBefore(COndrel* vm, const CSlice& slice, bool continueOn) {
    auto& cols = static_cast<FakeOndrel*>(vm)->m_children;
    for (auto c = cols.rbegin(); c != cols.rend(); ++c)
        if (static_cast<FakeColumn*>(*c)->m_slice < slice) return *c;
    return continueOn ? LastColumnBefore(m_verticalMeasures, vm) : nullptr;
}

// Goes by position in the list, not by slice. The last column, or one its parent does not list,
// leads on to the following measures.
COndrel* FakeServices::GetNextVerticalSlice(COndrel* column, bool continueOn) {
    auto* vm = static_cast<FakeOndrel*>(column->GetParent());
    auto& cols = vm->m_children;
    auto at = std::find(cols.begin(), cols.end(), column);
    if (at != cols.end() && std::next(at) != cols.end()) return *std::next(at);
    return continueOn ? FirstColumnAfter(m_verticalMeasures, vm) : nullptr;
}

COndrel* FakeServices::GetPreviousVerticalSlice(COndrel* column, bool continueOn) {
    auto* vm = static_cast<FakeOndrel*>(column->GetParent());
    auto& cols = vm->m_children;
    auto at = std::find(cols.begin(), cols.end(), column);
    // The test against the end matters: without it, a column missing from the list would yield the
    // measure's last column.
    if (at != cols.begin() && at != cols.end()) return *std::prev(at);
    return continueOn ? LastColumnBefore(m_verticalMeasures, vm) : nullptr;
}

COndrel* FakeServices::FindChordCell(COndrel* column, CTrack* track) {
    auto& cells = static_cast<FakeColumn*>(column)->m_cells;
    auto it = cells.find(track);
    return it == cells.end() ? nullptr : it->second;
}

void FakeServices::GetVoiceChords(COndrel* cell, COndrel*& single, COndrel*& upper, COndrel*& lower,
                                  bool includeRests) {
    auto* c = static_cast<FakeCellObject*>(cell);
    // Turns a rest into null unless rests are wanted. All three outputs are written in either
    // case, so the caller's old values never survive.
    auto pick = [includeRests](COndrel* chord) -> COndrel* {
        if (chord && !includeRests && chord->IsKindOf(RUNTIME_CLASS(FakeRest))) return nullptr;
        return chord;
    };
    single = pick(c->m_single);
    upper = pick(c->m_upper);
    lower = pick(c->m_lower);
}

LONG FakeServices::GetTextCellFontSlot(COndrel* cell) { return static_cast<FakeTextCell*>(cell)->m_slot; }

void FakeServices::ResetTextCellWidth(COndrel* cell) { static_cast<FakeTextCell*>(cell)->m_width = 0x80000000u; }

COndrel* FakeServices::GetFirstNoteHead(COndrel* chord) {
    auto* c = static_cast<FakeChord*>(chord);
    return c->m_heads.empty() ? nullptr : c->m_heads.front();
}

// The head must have its chord set, since the search runs through that chord's list. The last head
// gives null.
COndrel* FakeServices::GetNextNoteHead(COndrel* head) {
    auto* h = static_cast<FakeNote*>(head);
    auto& heads = h->m_chord->m_heads;
    auto it = std::find(heads.begin(), heads.end(), h);
    return (it == heads.end() || std::next(it) == heads.end()) ? nullptr : *std::next(it);
}

// A note takes its voice from its chord, and 0 without one. Rests count as chords here; other
// objects give 0.
LONG FakeServices::GetVoice(COndrel* object) {
    if (object->IsKindOf(RUNTIME_CLASS(FakeNote))) {
        auto* h = static_cast<FakeNote*>(object);
        return h->m_chord ? h->m_chord->m_voice : 0;
    }
    if (object->IsKindOf(RUNTIME_CLASS(FakeChord))) return static_cast<FakeChord*>(object)->m_voice;
    return 0;
}

COndrel* FakeServices::GetArticulation(COndrel* chord) { return static_cast<FakeChord*>(chord)->m_articulation; }

// One head without an incoming tie is enough. A chord with no heads gives false.
bool FakeServices::HasUntiedNote(COndrel* chord) {
    for (FakeNote* h : static_cast<FakeChord*>(chord)->m_heads)
        if (!h->m_prevTied) return true;
    return false;
}

// Appends to the vector without clearing it, so entries already there remain.
void FakeServices::GetChordsOfBeam(COndrel* beam, std::vector<COndrel*>& chords) {
    for (FakeChord* c : static_cast<FakeBeam*>(beam)->m_chords) chords.push_back(c);
}

COndrel* FakeServices::GetOutgoingTie(COndrel* head) { return static_cast<FakeNote*>(head)->m_outgoing; }

// Counts in 4/4 whatever meter the score has, so expected locations must be worked out in 4/4.
CLocation FakeServices::OffsetLocation(CScore*, const CLocation& location, LONG ticks) {
    CLocation l = location;
    l.AddTicks(ticks, CMeterDef(4, 4));
    return l;
}

CLocation FakeServices::NormaliseLocation(CScore*, const CLocation& location) {
    CLocation l = location;
    l.NormaliseByMeter(CMeterDef(4, 4));
    return l;
}

// The start belongs to the zone and the end does not, so where two zones meet, the boundary slice
// falls in the later one. If zones overlap, the first in the list wins.
CObject* FakeServices::FindZoneAt(CTrack* track, LONG measure, LONG voice, const CSlice& slice) {
    for (FakeZone* z : m_zones)
        if (z->m_track == track && z->m_measure == measure && z->m_voice == voice && slice >= z->m_start &&
            slice < z->m_end)
            return z;
    return nullptr;
}

}  // namespace scoretest
