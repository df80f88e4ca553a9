/*
 * Turns font requests into indexes of one shared table, reusing an equal entry before appending a
 * new one. Parts keep these indexes in their slots; a lookup goes from slot to entry to
 * process-wide index, which the entry caches. SetFont on slot 0 also moves the part's base font,
 * then passes the base description to the entries the part uses and drops their cached indexes. In
 * a transaction, an appended entry and a slot change each leave their own record, and both records
 * work as toggles for undo and redo. Older file layouts are converted while loading into a part
 * object that waits for TakeLoadedPart.
 */
#include "scrivel/foundation/SongFontManager.h"

#include <algorithm>

#include "platform/core/Archive.h"
#include "scrivel/foundation/GlobalFontArray.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFont.h"
#include "undo/UndoManager.h"

namespace KE {

IMPLEMENT_SERIAL(CSongFontManager, CObject, VERSIONABLE_SCHEMA | 600)

namespace {
// An unregistered class name falls back to CObject, so ReadObject is never handed a null class.
const CRuntimeClass* ClassOrAny(const char* name) {
    const CRuntimeClass* cls = CRuntimeClass::FromName(name);
    return cls ? cls : RUNTIME_CLASS(CObject);
}

void CheckSlot(int slot) {
    if (slot < 0 || slot >= CPartFonts::kSlotCount) KE_INTERNAL_ERROR();
}

CFontDescription AllInheritFont() { return CFontDescription(nullptr, 0, std::string(), 0, 0, 0); }
}  // namespace

CSongFontManager::CSongFontManager() : CUndoObj(nullptr) {}

CSongFontManager::CSongFontManager(CUndoManager* manager, CObject* song, bool createDefaults)
    : CUndoObj(manager), m_pSong(song) {
    if (!createDefaults) return;
    CPartFonts* part = GetCurrentPart();
    m_defaultFont = FindOrAddFont(CFontDescription(nullptr, 20, "Times New Roman", 90, 500, 0), true, nullptr);
    const LONG music = FindOrAddFont(CFontDescription(nullptr, 0, "Sonoret", 0, 500, 0), true, nullptr);
    FindOrAddFont(AllInheritFont(), true, nullptr);
    if (part) {
        // The base font must be set before ResolveInheritedFonts, which reads it through
        // GetDefaultFontDescription. Without a current part the three entries still exist, but no
        // slot points at them.
        part->SetFontSlot(kFontSlotDefault, m_defaultFont);
        part->SetBaseFont(nullptr, m_defaultFont);
        part->SetFontSlot(kFontSlotMusicSymbols, music);
        ResolveInheritedFonts(nullptr, part);
    }
}

CSongFontManager::~CSongFontManager() {
    // Fonts deleted through the undo library belong to their transactions.
    if (!IsReleased())
        for (CSongFont* f : m_fonts) delete f;
    m_fonts.clear();
    // Still set only if nobody called TakeLoadedPart, which clears the pointer as it hands the
    // object over.
    delete m_pLoadedPart;
}

// The record of a font appended inside a transaction: undo takes the entry
// off the table's end again, redo puts it back, so the saved table matches.
// While the entry is off the table the record owns it.
class CSongFontAdditionUndoableData : public CUndoIncrementalData {
public:
    CSongFontAdditionUndoableData(size_t index, CSongFont* font) : m_index(index), m_pFont(font) {}
    ~CSongFontAdditionUndoableData() override {
        if (m_bOwnsFont) delete m_pFont;
    }
    // Serves undo and redo, told apart by m_bOwnsFont. With m_index 5, undo needs exactly six
    // entries with this font last, and redo needs exactly five. In any other state the call
    // changes nothing, so indexes held by slots never shift.
    void Apply(CUndoObj* object) override {
        auto* manager = dynamic_cast<CSongFontManager*>(object);
        if (!manager) return;
        auto& fonts = manager->m_fonts;
        if (!m_bOwnsFont && fonts.size() == m_index + 1 && fonts.back() == m_pFont) {
            fonts.pop_back();
            m_bOwnsFont = true;
        } else if (m_bOwnsFont && fonts.size() == m_index) {
            fonts.push_back(m_pFont);
            m_bOwnsFont = false;
        }
    }

private:
    // The place the entry was appended at, and so also the table's size without it.
    size_t m_index;
    CSongFont* m_pFont;
    bool m_bOwnsFont = false;
};

// The first equal entry wins, and empty places left by undo are skipped. The search compares the
// descriptions as they are now, including what ResolveInheritedFonts has changed in them.
LONG CSongFontManager::FindOrAddFont(const CFontDescription& description, bool add, CUndoManager* manager) {
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] && m_fonts[i]->GetDescription().Equal(description)) return LONG(i);
    if (!add) return kNoSongFont;
    m_fonts.push_back(new CSongFont(description));
    if (manager) RecordIncremental(manager, new CSongFontAdditionUndoableData(m_fonts.size() - 1, m_fonts.back()));
    return LONG(m_fonts.size() - 1);
}

// An empty place is as much an internal error as an index out of range. kNoSongFont gets no
// special treatment here, so callers that may meet it test for it first, as ResolveInheritedFonts
// and TranslateIndex do.
CSongFont* CSongFontManager::GetFont(LONG index) const {
    if (index < 0 || size_t(index) >= m_fonts.size() || !m_fonts[size_t(index)]) KE_INTERNAL_ERROR();
    return m_fonts[size_t(index)];
}

LONG CSongFontManager::GetPurposeSlot(CPartFonts* part, int slot) const {
    CheckSlot(slot);
    if (!part) KE_INTERNAL_ERROR();
    return part->GetFontSlot(slot);
}

// The reference points into the heap-allocated CSongFont, not into the vector, so it survives
// growth of the table but not deletion of the font.
const CFontDescription& CSongFontManager::GetFontDescription(LONG index) const {
    return GetFont(index)->GetDescription();
}

CFontDescription CSongFontManager::GetPurposeFontDescription(CPartFonts* part, int slot) const {
    if (!part) {
        CFontDescription d;
        if (!GetGlobalFontArray().CopyDescription(0, d)) KE_INTERNAL_ERROR();
        return d;
    }
    return GetFontDescription(GetPurposeSlot(part, slot));
}

const CFontDescription& CSongFontManager::GetDefaultFontDescription(CPartFonts* part) const {
    return GetFontDescription(part ? part->GetBaseFont() : m_defaultFont);
}

LONG CSongFontManager::GetScoreFontSize(CPartFonts* part) const {
    // The sizes the fonts dialog offers; a damaged file's size stays within them.
    constexpr LONG kSmallest = 20, kLargest = 640, kWithoutFonts = 80;
    // Returns 0 for "no usable size": a bad index, an empty place or, with ownOnly, a size that is
    // merely inherited. It tests the index itself because GetFont would raise an internal error.
    const auto sizeAt = [this](LONG index, bool ownOnly) -> LONG {
        if (index < 0 || size_t(index) >= m_fonts.size() || !m_fonts[size_t(index)]) return 0;
        const CFontDescription& d = m_fonts[size_t(index)]->GetDescription();
        return ownOnly && d.m_inheritSize ? 0 : d.m_size;
    };
    LONG size = part ? sizeAt(part->GetFontSlot(kFontSlotMusicSymbols), true) : 0;
    // The base font's size counts even when it is marked as inherited, as there is nothing further
    // to fall back on. A size of 700 then comes out as 640, a size of 5 as 20, and no size at all
    // as 80.
    if (size <= 0) size = sizeAt(part ? part->GetBaseFont() : m_defaultFont, false);
    return size > 0 ? std::clamp(size, kSmallest, kLargest) : kWithoutFonts;
}

LONG CSongFontManager::GetGlobalFontIndex(CPartFonts* part, int slot) {
    return GetGlobalFontIndexOfSlot(part, GetPurposeSlot(part, slot));
}

LONG CSongFontManager::GetGlobalFontIndexOfSlot(CPartFonts* part, LONG index) {
    // Translates one sentinel into the other: 32001 means a slot without a font, 32000 a font
    // without a global index.
    if (index == kNoSongFont) return kNoGlobalFont;
    CSongFont* font = GetFont(index);
    LONG global = font->GetGlobalIndex();
    if (global == kNoGlobalFont) {
        global = GetGlobalFontArray().FindOrAdd(part, font->GetDescription(), true, this);
        font->SetGlobalIndex(global);
    }
    return global;
}

void CSongFontManager::SetSlotFont(CUndoManager* manager, CPartFonts* part, int slot,
                                   const CFontDescription& description) {
    CheckSlot(slot);
    if (!part) KE_INTERNAL_ERROR();
    const LONG former = part->GetFontSlot(slot);
    // The record keeps the pointer along with the index, so that undo can refill the place if it
    // has become empty. A former index outside the table, such as kNoSongFont usually is, gives
    // null.
    CSongFont* formerFont = (former >= 0 && size_t(former) < m_fonts.size()) ? m_fonts[size_t(former)] : nullptr;
    // A new entry is recorded before the slot change: undo, newest record
    // first, points the slot back and then takes the entry off the table;
    // redo appends it again before the slot points at it.
    const LONG index = FindOrAddFont(description, true, manager);
    if (manager) RecordIncremental(manager, new CSongFontManagerUndoableData(part, slot, former, formerFont));
    part->SetFontSlot(slot, index);
    // Slot 0 and the base font move together; the record's Apply keeps the same rule.
    if (slot == kFontSlotDefault) part->SetBaseFont(manager, index);
}

void CSongFontManager::SetFont(CUndoManager* manager, CPartFonts* part, int slot, const CFontDescription& description) {
    SetSlotFont(manager, part, slot, description);
    if (slot == kFontSlotDefault) ResolveInheritedFonts(manager, part);
}

void CSongFontManager::ResolveInheritedFonts(CUndoManager* manager, CPartFonts* part) {
    if (!part) KE_INTERNAL_ERROR();
    // A copy, not a reference: slot 0 normally uses the base entry itself, so the loop changes
    // that entry while later slots still need the values it started with.
    const CFontDescription base = GetDefaultFontDescription(part);
    for (int slot = 0; slot < CPartFonts::kSlotCount; ++slot) {
        const LONG index = part->GetFontSlot(slot);
        if (index == kNoSongFont) continue;
        CSongFont* font = GetFont(index);
        font->GetDescription().InheritFrom(manager, base);
        // The cached index belongs to the description before inheritance. Dropping it makes the
        // next GetGlobalFontIndexOfSlot resolve the new one.
        font->ReleaseGlobalFont();
    }
}

// Indexes mean nothing across tables, so the translation goes by description: entry 3 there may
// become entry 7 here, appended if no equal one exists. A null or identical table leaves the index
// as it is.
LONG CSongFontManager::TranslateIndex(CUndoManager* manager, LONG index, const CSongFontManager* other) {
    if (!other || other == this) return index;
    if (index == kNoSongFont) return index;
    return FindOrAddFont(other->GetFontDescription(index), true, manager);
}

bool CSongFontManager::CopyGlobalDescription(LONG index, CFontDescription& out) {
    return GetGlobalFontArray().CopyDescription(index, out);
}

// Null when there is no song or when the song does not implement CSongFontHost.
CPartFonts* CSongFontManager::GetCurrentPart() const {
    auto* host = dynamic_cast<CSongFontHost*>(m_pSong);
    return host ? host->GetCurrentFontPart() : nullptr;
}

CObject* CSongFontManager::TakeLoadedPart() {
    CObject* p = m_pLoadedPart;
    m_pLoadedPart = nullptr;
    return p;
}

// ----- file -----

void CSongFontManager::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(m_fonts.size());
        for (CSongFont* f : m_fonts) ar.WriteObject(f);
        ar.WriteObject(m_pSong);
        return;
    }
    const int v = GetArchiveFileVersion(ar);
    // With the null manager nothing is recorded and the list is emptied, so the entries read next
    // get the same indexes they had in the file.
    DeleteAllFonts(nullptr);
    // Each entry is at least a two-byte object tag.
    const size_t count = ar.ReadCount(2);
    m_fonts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        CSongFont* f = ar.ReadObjectAs<CSongFont>();
        if (!f) RaiseEngineError(kDamagedFileError, "The song's font table is damaged.", nullptr);
        // A font met again by reference would be owned twice.
        for (CSongFont* g : m_fonts)
            if (g == f) RaiseEngineError(kDamagedFileError, "The song's font table is damaged.", nullptr);
        m_fonts.push_back(f);
    }
    m_pSong = ar.ReadObject(ClassOrAny("CSong"));
    // What follows the song pointer depends on the version: a slot table before 484, a part object
    // from 484 to 492, and nothing in later files, which matches the storing branch.
    if (v >= 484 && v <= 492) {
        delete m_pLoadedPart;
        m_pLoadedPart = ar.ReadObject(ClassOrAny("CStaffArrangement"));
    } else if (v >= 0 && v < 484) {
        LoadOldSlotTable(ar, v);
    }
}

// Converts files that stored a description per slot into table indexes. Equal descriptions share
// an entry, and a newly created part receives the resulting indexes.
void CSongFontManager::LoadOldSlotTable(CArchive& ar, int v) {
    // Can be checked only after the slots are read, because reading them may still add the entry
    // it refers to.
    m_defaultFont = ar.ReadShort();
    auto readDescription = [&]() {
        CFontDescription d;
        d.Serialize(ar);
        return FindOrAddFont(d, true, nullptr);
    };
    // Slots in order, so that the table gets its entries in the file's order
    // (the default font index counts them); the all-inherit font is added
    // when a slot first needs it.
    auto inherit = [&]() { return FindOrAddFont(AllInheritFont(), true, nullptr); };
    if (v >= 410) {
        const int since[4] = {416, 420, 450, 451};  // slots 14..17
        for (int slot = 0; slot < CPartFonts::kSlotCount; ++slot) {
            // Slots 0 to 13 are present in each of these versions. Version 430, for example, also
            // stores 14 and 15, while 16, 17 and higher slots inherit. The test for 17 keeps the
            // index into since within 0 to 3.
            const bool stored = slot <= 13 || (slot <= 17 && v >= since[slot - 14]);
            m_loadSlots[slot] = stored ? readDescription() : inherit();
        }
    } else {
        // Before 410 the file holds slot 0 and then 3 to 13, with nothing for slots 1 and 2.
        m_loadSlots[0] = readDescription();
        m_loadSlots[1] = inherit();
        m_loadSlots[2] = inherit();
        for (int slot = 3; slot <= 13; ++slot) m_loadSlots[slot] = readDescription();
        // Versions 407 to 409 carry one more description. No slot uses it, but it must be read so
        // that the archive stands at the right place for what follows.
        if (v >= 407) {
            CFontDescription dropped;
            dropped.Serialize(ar);
        }
        for (int slot = 14; slot < CPartFonts::kSlotCount; ++slot) m_loadSlots[slot] = inherit();
    }
    if (m_defaultFont < 0 || m_defaultFont >= LONG(m_fonts.size()))
        RaiseEngineError(kDamagedFileError, "The song's font table is damaged.", nullptr);

    const CRuntimeClass* partClass = CRuntimeClass::FromName("CStaffArrangement");
    CObject* created = partClass ? partClass->CreateObject() : nullptr;
    auto* part = dynamic_cast<CPartFonts*>(created);
    if (!part) {
        delete created;
        KE_INTERNAL_ERROR();
    }
    for (int slot = 0; slot < CPartFonts::kSlotCount; ++slot) part->SetFontSlot(slot, m_loadSlots[slot]);
    part->SetBaseFont(nullptr, m_defaultFont);
    delete m_pLoadedPart;
    m_pLoadedPart = created;
}

// ----- undo -----

void CSongFontManager::OnDelete(CUndoManager* manager) { DeleteAllFonts(manager); }

void CSongFontManager::DeleteAllFonts(CUndoManager* manager) {
    // A disabled manager counts like none: the list is cleared at once.
    const bool recorded = manager && manager->IsEnabled();
    for (CSongFont* f : m_fonts)
        if (f) f->DeleteUndoable(manager);
    // Fonts deleted inside a transaction stay listed, so that undoing the
    // deletion finds them again.
    if (!recorded) m_fonts.clear();
}

// Swaps the recorded state with the current one. If the slot holds 12 and the record 4, the first
// call sets 4 and keeps 12, and the next sets 12 and keeps 4.
void CSongFontManagerUndoableData::Apply(CUndoObj* object) {
    auto* manager = dynamic_cast<CSongFontManager*>(object);
    if (!manager || !m_pPart) return;
    const LONG replaced = m_pPart->GetFontSlot(m_slot);
    auto& fonts = manager->m_fonts;
    CSongFont* replacedFont = (replaced >= 0 && size_t(replaced) < fonts.size()) ? fonts[size_t(replaced)] : nullptr;
    if (m_index >= 0 && m_index != kNoSongFont) {
        // Places created by this resize stay null until a record fills them, which is why the
        // lookups in this class test entries for null.
        if (size_t(m_index) >= fonts.size()) fonts.resize(size_t(m_index) + 1, nullptr);
        // Only an empty place takes the font back: entries are never replaced.
        if (!fonts[size_t(m_index)]) fonts[size_t(m_index)] = m_pFont;
    }
    m_pPart->SetFontSlot(m_slot, m_index);
    if (m_slot == kFontSlotDefault) m_pPart->SetBaseFont(nullptr, m_index);
    m_index = replaced;
    m_pFont = replacedFont;
}

}  // namespace KE
