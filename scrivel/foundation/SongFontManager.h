#pragma once
// CSongFontManager: a song's font table. Each part maps twenty text purposes
// (lyrics, chord names, page texts ...) to entries of it; entries are only
// ever added, so an index stays valid for the life of the song. Requests are
// resolved into the process-wide CGlobalFontArray for drawing.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/PartFonts.h"
#include "undo/UndoIncrementalData.h"
#include "undo/UndoObj.h"

namespace KE {

class CFontContext;
class CSongFont;

constexpr LONG kNoSongFont = 32001;  // a slot without font
constexpr int kAllFontSlots = 20;    // "every slot" in change notifications

// Purpose slots.
enum FontSlot : int {
    kFontSlotDefault = 0,
    kFontSlotMusicSymbols = 1,
    kFontSlotLyrics = 2,
    kFontSlotSpelling = 3,
    kFontSlotTempo = 4,
    kFontSlotRehearsalMarks = 6,
    kFontSlotMeasureNumbers = 7,
    kFontSlotEndingNumbers = 10,
    kFontSlotInstrumentNames = 11,
    kFontSlotPageText = 12,
    kFontSlotFreeText = 13,
    kFontSlotChordNames = 14,
    kFontSlotMarker = 15,
    kFontSlotOctaveLines = 16,
    kFontSlotInstrumentSoundChange = 17,
    kFontSlotDialogLetters = 18,
};

class CSongFontManager : public CObject, public CUndoObj {
    DECLARE_SERIAL(CSongFontManager)
public:
    // For reading; records no creation.
    CSongFontManager();
    // `song` (not owned) gives the current part through CSongFontHost. With
    // createDefaults the new-song table is made for the song's current part.
    CSongFontManager(CUndoManager* manager, CObject* song, bool createDefaults);
    ~CSongFontManager() override;

    // Index of an equal entry; when absent, 32001 without `add`, else a new
    // entry, recorded for undo when `manager` is given.
    LONG FindOrAddFont(const CFontDescription& description, bool add, CUndoManager* manager);
    LONG GetFontCount() const { return LONG(m_fonts.size()); }
    CSongFont* GetFont(LONG index) const;

    LONG GetPurposeSlot(CPartFonts* part, int slot) const;
    const CFontDescription& GetFontDescription(LONG index) const;
    // With a null part: the description of global font 0.
    CFontDescription GetPurposeFontDescription(CPartFonts* part, int slot) const;
    const CFontDescription& GetDefaultFontDescription(CPartFonts* part) const;
    // The size the part's music is drawn at, in tenths of a point: the music
    // symbols' own size, else the default font's; the staff follows it.
    LONG GetScoreFontSize(CPartFonts* part) const;
    LONG GetDefaultFontIndex() const { return m_defaultFont; }

    LONG GetGlobalFontIndex(CPartFonts* part, int slot);
    LONG GetGlobalFontIndexOfSlot(CPartFonts* part, LONG index);

    void SetSlotFont(CUndoManager* manager, CPartFonts* part, int slot, const CFontDescription& description);
    // SetSlotFont; a new default font (slot 0) is inherited by the other slots.
    void SetFont(CUndoManager* manager, CPartFonts* part, int slot, const CFontDescription& description);
    void ResolveInheritedFonts(CUndoManager* manager, CPartFonts* part);
    // An index of another song's table as an index of this one.
    LONG TranslateIndex(CUndoManager* manager, LONG index, const CSongFontManager* other);
    static bool CopyGlobalDescription(LONG index, CFontDescription& out);

    CObject* GetSong() const { return m_pSong; }
    void SetSong(CObject* song) { m_pSong = song; }
    CPartFonts* GetCurrentPart() const;
    // The part object read from an older file (for the song's fix-ups); the
    // caller takes it over.
    CObject* TakeLoadedPart();

    void Serialize(CArchive& ar) override;

    // Undo: incremental records of slot changes and added entries. A nested
    // edit's records join the outer edit's as a whole chain.
    void OnDelete(CUndoManager* manager) override;
    bool IsIncremental() const override { return true; }
    void DeleteAllFonts(CUndoManager* manager);

private:
    friend class CSongFontManagerUndoableData;
    friend class CSongFontAdditionUndoableData;
    void LoadOldSlotTable(CArchive& ar, int version);

    std::vector<CSongFont*> m_fonts;
    LONG m_defaultFont = 0;
    LONG m_loadSlots[CPartFonts::kSlotCount] = {};
    CObject* m_pSong = nullptr;
    CObject* m_pLoadedPart = nullptr;
};

// The record of one slot change: applying it puts the slot's former font back
// and keeps the replaced one, so that it can be applied again.
class CSongFontManagerUndoableData : public CUndoIncrementalData {
public:
    CSongFontManagerUndoableData(CPartFonts* part, int slot, LONG index, CSongFont* font)
        : m_pPart(part), m_slot(slot), m_index(index), m_pFont(font) {}
    void Apply(CUndoObj* object) override;

private:
    CPartFonts* m_pPart;
    int m_slot;
    LONG m_index;
    CSongFont* m_pFont;
};

}  // namespace KE
