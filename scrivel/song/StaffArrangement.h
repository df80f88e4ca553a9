#pragma once
// A part: a named view of the song. It chooses which tracks appear as staves,
// in which order, which are hidden, muted, soloed or set aside for playing
// along, and carries its own page set-up, fonts, spacing, instrument-name
// display and hidden object types. Every change is undoable.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "scrivel/foundation/PageOptions.h"
#include "scrivel/foundation/PartFonts.h"
#include "scrivel/foundation/Placement.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "undo/UndoObj.h"
#include "undo/UndoableObList.h"
#include "undo/UndoableTypedPtrList.h"

class CArchive;

namespace KE {

class CListStaffArrangement;
class CStaffDescription;
class CScoreOfSong;
class CSong;
class CTrack;
class CTrackList;
class CSongFontManager;
class CLocation;

constexpr int kFontPurposeCount = 20;
// Upper limits of the staff gap and the system gap offered by the spacing dialog.
constexpr int kMaxStaffGap = 480;
constexpr int kMaxSystemGap = 960;
// Gap in logical units between an instrument name and its system.
constexpr int kInstrumentNameGap = 64;

// A part's staves, with an index of where each track's first staff stands.
// Layout asks for a track's staff at every staff measure; the index is
// dropped by every change of the list, its undo and redo included, and made
// again on the second look-up after a change (so that edits interleaved with
// single look-ups stay linear).
class CStaffDescriptionList : public CUndoableTypedPtrList<CUndoableObList, CStaffDescription*> {
    using Base = CUndoableTypedPtrList<CUndoableObList, CStaffDescription*>;

public:
    using Base::Base;
    CStaffDescriptionList(const CStaffDescriptionList&) = delete;
    CStaffDescriptionList& operator=(const CStaffDescriptionList&) = delete;

    // The first staff of the track and its place from the head (0 on);
    // null and -1 when the track has no staff.
    struct STrackStaff {
        CStaffDescription* staff = nullptr;
        POSITION position = nullptr;
        int index = -1;
    };
    STrackStaff FindTrack(const CTrack* track) const;

    // Every change goes through these, which drop the index.
    POSITION AddHead(CObject* element) {
        changed();
        return Base::AddHead(element);
    }
    POSITION AddTail(CObject* element) {
        changed();
        return Base::AddTail(element);
    }
    POSITION InsertBefore(POSITION position, CObject* element) {
        changed();
        return Base::InsertBefore(position, element);
    }
    POSITION InsertAfter(POSITION position, CObject* element) {
        changed();
        return Base::InsertAfter(position, element);
    }
    void SetAt(POSITION position, CObject* element) {
        changed();
        Base::SetAt(position, element);
    }
    void RemoveAt(POSITION position) {
        changed();
        Base::RemoveAt(position);
    }
    CStaffDescription* RemoveHead();
    CStaffDescription* RemoveTail();
    void RemoveAll() {
        changed();
        Base::RemoveAll();
    }
    POSITION AddHeadUndoable(CUndoManager* manager, CObject* element) {
        changed();
        return Base::AddHeadUndoable(manager, element);
    }
    POSITION AddTailUndoable(CUndoManager* manager, CObject* element) {
        changed();
        return Base::AddTailUndoable(manager, element);
    }
    POSITION InsertBeforeUndoable(CUndoManager* manager, POSITION position, CObject* element) {
        changed();
        return Base::InsertBeforeUndoable(manager, position, element);
    }
    POSITION InsertAfterUndoable(CUndoManager* manager, POSITION position, CObject* element) {
        changed();
        return Base::InsertAfterUndoable(manager, position, element);
    }
    void RemoveAtUndoable(CUndoManager* manager, POSITION position) {
        changed();
        Base::RemoveAtUndoable(manager, position);
    }
    void RemoveAllUndoable(CUndoManager* manager) {
        changed();
        Base::RemoveAllUndoable(manager);
    }
    void Serialize(CArchive& ar) override {
        changed();
        Base::Serialize(ar);
    }
    void OnDelete(CUndoManager* manager) override {
        changed();
        Base::OnDelete(manager);
    }
    // Undo and redo relink nodes here.
    void Swap(CUndoAtom* atom) override {
        changed();
        Base::Swap(atom);
    }

private:
    enum EIndexState { kStale, kLookedUpOnce, kValid };
    void changed() { m_indexState.store(kStale, std::memory_order_release); }

    mutable std::atomic<int> m_indexState{kStale};
    mutable std::mutex m_indexMutex;
    mutable std::unordered_map<const CTrack*, STrackStaff> m_firstOfTrack;
};

// A staff group of the conductor's brackets as the instrument names see it:
// the tracks it spans and its long and short labels.
struct SStaffGroupLabel {
    const CTrack* first = nullptr;
    const CTrack* last = nullptr;
    std::string fullLabel;
    std::string shortLabel;
};

// What the instrument-name width needs from the layout: the width of a text
// in the part's instrument-name font, and the labelled staff groups of the
// song's first measure.
struct SInstrumentNameMeasure {
    std::function<LONG(const std::string& text)> textWidth;
    std::vector<SStaffGroupLabel> groups;
};

class CStaffArrangement;

// Undo state of a part: its links, name, staves and every stored setting.
// Left out: the last score laid out for the part (run-time) and the
// accompaniment mark, which the accompaniment exchange sets on the part it
// makes (undoing the exchange removes the part itself).
class CStaffArrangementUndoSnapshot : public CUndoSnapshot {
public:
    CStaffArrangement* next = nullptr;
    CStaffArrangement* prev = nullptr;
    std::string name;
    CListStaffArrangement* ownerList = nullptr;
    CStaffDescriptionList* staves = nullptr;
    int autoFirstSystemTop = 1, firstSystemTop = 0, fixedSystemHeights = 0, fixedSystemGap = 192;
    CPageOptions pageOptions;
    int firstPageNumber = 1;
    CHideTypesOfObjects hiddenTypes;
    int baseFont = 0;
    int fontSlots[kFontPurposeCount] = {};
    int horizontalSpacing = 100, systemGap = 96, staffGap = 64;
    int showTransposedPitches = 1, breaksFrozen = 0, askAboutNewStaves = 1;
    int hideInstrumentNames = 0, shortNameBesideGroupLabel = 0, instrumentNameAlign = 0;
    int nameModes[4] = {0, 1, 0, 1};
};

// The song's font table reaches the part's font slots through CPartFonts.
class CStaffArrangement : public CObject, public CUndoObj, public CPartFonts {
    DECLARE_SERIAL(CStaffArrangement)
public:
    // For dynamic creation while a song file is read.
    CStaffArrangement();
    // A new part linked into the list at its tail (After) or head (Before);
    // the host fills its page options and hidden types.
    CStaffArrangement(CUndoManager* undo, CListStaffArrangement* list, Placement placement);
    ~CStaffArrangement() override;
    CStaffArrangement(const CStaffArrangement&) = delete;
    CStaffArrangement& operator=(const CStaffArrangement&) = delete;

    void Serialize(CArchive& ar) override;

    // ---- list membership ----
    CStaffArrangement* GetNext() const { return m_pNext; }
    CStaffArrangement* GetPrev() const { return m_pPrev; }
    void SetNext(CStaffArrangement* part) { m_pNext = part; }
    void SetPrev(CStaffArrangement* part) { m_pPrev = part; }
    CListStaffArrangement* GetList() const { return m_pOwnerList; }
    void SetList(CListStaffArrangement* list) { m_pOwnerList = list; }
    void SetOwnerList(CUndoManager* undo, CListStaffArrangement* list);
    // The owning list, else the part list of the song of the last score.
    CListStaffArrangement* GetOwnerList() const;
    CScoreOfSong* GetLastScore() const { return m_pLastScore; }
    void SetLastScore(CScoreOfSong* score) { m_pLastScore = score; }

    // ---- creation, copying and deletion ----
    static CStaffArrangement* CreateStaffArrangement(CUndoManager* undo, CListStaffArrangement* list,
                                                     const CStaffArrangement* source);
    void CopyFrom(CUndoManager* undo, const CStaffArrangement* source);
    // Settings and format, never the name or the staves; fonts as indices when
    // sourceSong is null (same song), else copied into this song's font table.
    void CopyFormat(CUndoManager* undo, const CStaffArrangement* source, CSong* sourceSong);
    void CopyFontsFromSong(CUndoManager* undo, const CStaffArrangement* source, CSong* sourceSong);
    void DeleteFromSong(CUndoManager* undo, CSong* song);
    void DeleteStaves(CUndoManager* undo, bool keepConductor);
    void DeleteWithOrphanTracks(CUndoManager* undo, CSong* song);

    // ---- staves ----
    CStaffDescription* AddStaffDescription(CUndoManager* undo, CTrack* track, Placement placement,
                                           CStaffDescription* reference);
    // The conductor's staff always goes to the head.
    void InsertStaffDescription(CUndoManager* undo, CStaffDescription* staff, Placement placement,
                                CStaffDescription* reference);
    void AddAllTracks(CUndoManager* undo, CTrackList* tracks, bool hideSilent);
    void RemoveStaffDescription(CUndoManager* undo, CStaffDescription* staff);
    void MoveStaff(CUndoManager* undo, CStaffDescription* staff, Placement placement, CStaffDescription* reference);
    void MoveConductorStaffFirst(CUndoManager* undo);
    void MoveStaffRange(CUndoManager* undo, int first, int last, int target);
    // Adds staves for tracks that have none and drops staves of tracks that
    // are gone; deletes the part when it is left without staves (deleted = 1).
    void AddMissingTracks(CUndoManager* undo, CTrackList* tracks, bool hideNew, bool muteNew, int* deleted);

    // ---- queries ----
    CStaffDescriptionList* GetStaves() const { return m_pStaves; }
    CStaffDescription* GetFirstStaffDescription(POSITION& position, bool skipConductor) const;
    CStaffDescription* GetNextStaffDescription(POSITION& position, bool skipHidden) const;
    CStaffDescription* GetFirstStaffDescriptionFast() const;
    CStaffDescription* GetLastStaffDescription() const;
    CStaffDescription* GetNextStaffDescriptionAfter(const CStaffDescription* staff, bool skipHidden) const;
    CStaffDescription* GetPreviousStaffDescription(const CStaffDescription* staff, bool skipHidden) const;
    CStaffDescription* FindStaffDescriptionOfTrack(const CTrack* track) const;
    int CountStaffDescriptions(bool skipHidden, bool skipConductor) const;
    CStaffDescription* GetFirstVisibleStaffDescription(bool skipConductor) const;
    CStaffDescription* GetLastVisibleStaffDescription() const;
    int HasVisibleTrackStaff() const;
    // A staff description of the part carries its layout-exclusion byte
    // (StoredByteA); measure numbers are not drawn then.
    bool HasStaffWithFlag() const;
    CStaffDescription* FindPlayAlongStaff() const;
    CTrack* FindAdjacentTrack(const CTrack* track, bool forward, bool skipHidden, bool skipSilent) const;
    int IsTrackBefore(const CTrack* p, const CTrack* q) const;
    int IsTrackBetween(const CTrack* track, const CTrack* first, const CTrack* last) const;
    void CollectStaffTracks(std::vector<CTrack*>& list, bool includeMuted, bool excludeConductor) const;
    int GetFixedSystemHeight() const;
    void GetPageLayout(int* units, int margins[6], int* oddPagesOnLeft) const;
    void GetHiddenObjectTypes(CHideTypesOfObjects& out) const { out = m_HiddenTypes; }
    void GetVerticalSpacing(int* staffGap, int* systemGap) const;
    static void GetVerticalSpacingLimits(int* staffGap, int* systemGap);
    static int GetInstrumentNameGap() { return kInstrumentNameGap; }
    // A group of the list with a label of the kind asked for (full or short)
    // spans the track in staff order; the label is copied out.
    int IsTrackInLabelledGroup(bool fullNames, const CTrack* track, const std::vector<SStaffGroupLabel>& groups,
                               std::string& label) const;
    // The room the full (or short) instrument names take before the systems:
    // the widest name of a shown staff, or the label of its group in place of
    // it, plus the name gap; 0 when there is no name. While the song hides
    // resting staves, a track that may be hidden when empty and has neither
    // a sounding note nor a lyric takes no room.
    LONG GetInstrumentNameWidth(const CSong* song, const SInstrumentNameMeasure& measure, bool fullNames) const;
    CTrack* FindMelodyTrack(CTrack* lyricTrack) const;
    std::int32_t GetEarliestNoteTick(const CLocation& location) const;

    // ---- setters ----
    // SetPortraitOrientation, SetMargins (its odd-pages-on-left byte),
    // SetHideInstrumentNames and SetShowTransposedPitches also take the bytes
    // of older song files, which stay as they were read: int, not bool.
    void SetName(CUndoManager* undo, const std::string& name, bool unique);
    void SetHorizontalSpacing(CUndoManager* undo, int percent);
    void SetVerticalSpacing(CUndoManager* undo, int staffGap, int systemGap);
    void SetPageOptions(CUndoManager* undo, const CPageOptions& options);
    void SetPortraitOrientation(CUndoManager* undo, int portrait);
    void SetPaperSize(CUndoManager* undo, int paperSize);
    void SetMargins(CUndoManager* undo, int units, const int margins[6], int oddPagesOnLeft);
    void SetFirstPageNumber(CUndoManager* undo, int number);
    void SetFirstSystemTop(CUndoManager* undo, int top);
    void SetAutoFirstSystemTop(CUndoManager* undo, bool flag);
    void SetFixedSystemHeights(CUndoManager* undo, bool flag);
    void SetFixedSystemGap(CUndoManager* undo, int gap);
    void SetHiddenObjectTypes(CUndoManager* undo, const CHideTypesOfObjects& types);
    void SetHideInstrumentNames(CUndoManager* undo, int flag);
    void SetShortNameBesideGroupLabel(CUndoManager* undo, bool flag);
    void SetInstrumentNameAlign(CUndoManager* undo, int align);
    void SetInstrumentNameModes(CUndoManager* undo, int windowFirst, int windowOther, int pageFirst, int pageOther);
    void SetShowTransposedPitches(CUndoManager* undo, int flag);
    void SetAskAboutNewStaves(CUndoManager* undo, bool flag);
    void SetBreaksFrozen(CUndoManager* undo, bool flag);
    void SetAccompanimentPart(CUndoManager* undo, bool flag);
    // Undoable through the part's snapshot.
    void SetFontSlot(CUndoManager* undo, int purpose, int fontIndex);
    void SetBaseFont(CUndoManager* undo, LONG fontIndex) override;
    // Plain store for the font table, which records slot changes itself.
    void SetFontSlot(int purpose, LONG fontIndex) override;

    // ---- playback states of the staves ----
    int IsAnyStaffSoloed() const;
    int IsStaffSilent(const CStaffDescription* staff) const;
    void ApplyMuteStatesToTracks(CUndoManager* undo);
    void TogglePlayAlongStaff(CStaffDescription* staff, CUndoManager* undo);
    int AreAllShownStavesSoloed() const;
    void ToggleSoloAll(CUndoManager* undo);
    void HideAccompanimentStaves(CUndoManager* undo);
    void HideAudibleHiddenStaves(CUndoManager* undo);
    void ShowOnlyTracks(CUndoManager* undo, const std::vector<CTrack*>& tracks, bool keepConductor);
    void ShowAndPlayAll(CUndoManager* undo, bool on);

    // Sizes of purposes 1..19 that do not inherit their size are scaled by new/old.
    void ScaleFonts(CUndoManager* undo, CSongFontManager* table, int oldSize, int newSize);

    // ---- new staves ----
    // True when the user should choose which new staves to show; else hides them.
    int CheckNewStaves();
    void ClearNewStaffMarks(CUndoManager* undo);

    // ---- layout items of this part (page and system breaks) ----
    // The bit set of ResetLayout that resets everything.
    static constexpr int kResetAllLayout = 0xFF;
    // Clears the chosen settings (bit set; all bits: everything) at the
    // conductor measures first..last and drops items left without settings.
    void ResetLayout(int first, int last, int which);
    // System breaks every `count` measures from first to last, the other
    // measures kept with the previous one.
    void SetBarsPerLine(int count, int first, int last);
    int HasAnyLayoutSettings(bool ignoreFrozen) const;
    void ReassignLayoutItems(CUndoManager* undo, CStaffArrangement* other);

    // ---- plain accessors ----
    const std::string& GetName() const { return m_strName; }
    const CPageOptions& GetPageOptions() const { return m_PageOptions; }
    CPageOptions& PageOptionsForUnitChange() { return m_PageOptions; }
    LONG GetBaseFont() const override { return m_nBaseFont; }
    LONG GetFontSlot(int purpose) const override { return m_nFontSlots[purpose]; }
    int GetHorizontalSpacing() const { return m_nHorizontalSpacing; }
    int GetSystemGap() const { return m_nSystemGap; }
    int GetStaffGap() const { return m_nStaffGap; }
    int GetAutoFirstSystemTop() const { return m_bAutoFirstSystemTop; }
    int GetFirstSystemTop() const { return m_nFirstSystemTop; }
    int GetFixedSystemHeights() const { return m_bFixedSystemHeights; }
    int GetFixedSystemGap() const { return m_nFixedSystemGap; }
    int GetFirstPageNumber() const { return m_nFirstPageNumber; }
    int GetShowTransposedPitches() const { return m_bShowTransposedPitches; }
    int GetAskAboutNewStaves() const { return m_bAskAboutNewStaves; }
    const CHideTypesOfObjects& GetHiddenTypes() const { return m_HiddenTypes; }
    int GetHideInstrumentNames() const { return m_bHideInstrumentNames; }
    int GetShortNameBesideGroupLabel() const { return m_bShortNameBesideGroupLabel; }
    int GetInstrumentNameAlign() const { return m_nInstrumentNameAlign; }
    int GetInstrumentNameMode(int which) const { return m_nNameModes[which]; }
    int GetBreaksFrozen() const { return m_bBreaksFrozen; }
    int GetAccompanimentPart() const { return m_bAccompanimentPart; }

    // ---- undo ----
    void OnDelete(CUndoManager* undo) override;
    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CStaffArrangementUndoSnapshot& s) {
        visit(m_pNext, s.next);
        visit(m_pPrev, s.prev);
        visit(m_strName, s.name);
        visit(m_pOwnerList, s.ownerList);
        visit(m_pStaves, s.staves);
        visit(m_bAutoFirstSystemTop, s.autoFirstSystemTop);
        visit(m_nFirstSystemTop, s.firstSystemTop);
        visit(m_bFixedSystemHeights, s.fixedSystemHeights);
        visit(m_nFixedSystemGap, s.fixedSystemGap);
        visit(m_PageOptions, s.pageOptions);
        visit(m_nFirstPageNumber, s.firstPageNumber);
        visit(m_HiddenTypes, s.hiddenTypes);
        visit(m_nBaseFont, s.baseFont);
        visit(m_nFontSlots, s.fontSlots);
        visit(m_nHorizontalSpacing, s.horizontalSpacing);
        visit(m_nSystemGap, s.systemGap);
        visit(m_nStaffGap, s.staffGap);
        visit(m_bShowTransposedPitches, s.showTransposedPitches);
        visit(m_bBreaksFrozen, s.breaksFrozen);
        visit(m_bAskAboutNewStaves, s.askAboutNewStaves);
        visit(m_bHideInstrumentNames, s.hideInstrumentNames);
        visit(m_bShortNameBesideGroupLabel, s.shortNameBesideGroupLabel);
        visit(m_nInstrumentNameAlign, s.instrumentNameAlign);
        visit(m_nNameModes, s.nameModes);
    }

private:
    CSong* getSong() const;
    void invalidateLayout(CUndoManager* undo);
    void invalidateSongLayout();
    void markSongDirty();
    void setStavesChanged();
    POSITION findStaff(const CStaffDescription* staff) const;

    CStaffArrangement* m_pNext = nullptr;
    CStaffArrangement* m_pPrev = nullptr;
    CScoreOfSong* m_pLastScore = nullptr;
    int m_nBaseFont = 0;
    int m_nFontSlots[kFontPurposeCount] = {};
    int m_nHorizontalSpacing = 100;
    int m_nSystemGap = 96;
    int m_nStaffGap = 64;
    CListStaffArrangement* m_pOwnerList = nullptr;
    CStaffDescriptionList* m_pStaves = nullptr;
    int m_bAutoFirstSystemTop = 1;
    int m_nFirstSystemTop = 0;
    int m_bFixedSystemHeights = 0;
    int m_nFixedSystemGap = 192;
    std::string m_strName;
    CPageOptions m_PageOptions;
    int m_nFirstPageNumber = 1;
    int m_bShowTransposedPitches = 1;
    int m_bAskAboutNewStaves = 1;
    CHideTypesOfObjects m_HiddenTypes;
    int m_bHideInstrumentNames = 0;
    int m_bShortNameBesideGroupLabel = 0;
    int m_nInstrumentNameAlign = 0;
    int m_nNameModes[4] = {0, 1, 0, 1};
    int m_bBreaksFrozen = 0;
    int m_bAccompanimentPart = 0;

private:
    // Undo records a part through snapshots; the library's copy hook stays hidden.
    using CUndoObj::CopyFrom;
};

}  // namespace KE
