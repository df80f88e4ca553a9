#pragma once
// One measure of the song as the conductor sees it: where it starts in ticks,
// its meter, beat grouping and length, how its meter shows, its repeat marks
// and ending, its closing barline, extra horizontal space, the per-part
// layout items and the two chains of play-order instructions.
#include <string>

#include "platform/core/Types.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/TrackMeasure.h"
#include "undo/UndoManager.h"

namespace KE {

class CBranchInstruction;
class CConductor;
class CConductorMeasureArray;
class CConductorMeasureHorzSpace;
class CConductorMeasureLayoutItem;
class CEngraveAdjustmentBarline;
class CEngraveBarline;
class CLayout;
class CStaffArrangement;

// The two instruction chains of a measure.
enum : int {
    kActiveChain = 0,    // the chain playback follows
    kCompiledChain = 1,  // the chain the repeat compiler produces
};

// Layout states.
enum : int {
    kLayoutDone = 0,
    kLayoutChanged = 1,
    kLayoutMoved = 2,
    kLayoutAttached = 3,
};

// Meter visibility codes.
enum : int {
    kMeterAuto = 0,
    kMeterShow = 1,
    kMeterHide = 2,
};

// The manager deletions go through: the given one while it records a
// transaction, else none, so that objects without history go at once.
inline CUndoManager* RecordingManager(CUndoManager* undo) {
    return undo && undo->IsEnabled() && undo->IsTransactionOpen() ? undo : nullptr;
}

// Undo state of a conductor measure: the track measure's, then timing,
// meters, barlines, repeats and endings, layout state and items, the
// instruction chains and the hand-edited flag. A saved "laid out" state is not
// restored (the restored measure must be laid out again). Left out: the
// play-order walk's cursor, visit counter and repeat mark (run-time; restoring
// drops the cursor).
class CConductorMeasureUndoSnapshot : public CTrackMeasureUndoSnapshot {
public:
    CConductorMeasureHorzSpace* space = nullptr;
    LONG startTick = 0;
    CMeterDef meter, grouping, displayedMeter;
    LONG length = 0;
    int meterVisibility = 0;
    CEngraveBarline* barline = nullptr;
    CEngrave* brackets = nullptr;
    CEngraveAdjustmentBarline* adjustmentBarlines = nullptr;
    int upbeat = 0;
    int repeatStart = 0, repeatEnd = 0;
    int endingMask = 0, endingLength = 0, openEnding = 0;
    int layoutState = kLayoutChanged;
    int accompanimentSection = 0;
    CLayout* layoutItems = nullptr;
    CBranchInstruction* activeChain = nullptr;
    CBranchInstruction* compiledChain = nullptr;
    int handEdited = 0;
};

class CConductorMeasure : public CTrackMeasure {
    DECLARE_SERIAL(CConductorMeasure)
public:
    // For dynamic creation while a song file is read: layout state 1.
    CConductorMeasure();
    // A new measure of the meter and grouping, no displayed meter, layout state 1.
    CConductorMeasure(CUndoManager* undo, int index, LONG startTick, const CMeterDef& meter, const CMeterDef& grouping,
                      CConductorMeasureArray* owner);
    ~CConductorMeasure() override;

    // Base pass: the track-measure part, then the measure's own fields with
    // the version gates of older files (the length follows the meter); pass
    // 614: the accompaniment section. The instruction chains and adjustment
    // barlines take part in the later passes through SerializePass.
    void Serialize(CArchive& ar) override;

    // ---- CTrackPosition / CTrackMeasure ----
    CConductor* GetConductor() const override;
    void AddEngraveObject(CUndoManager* undo, CEngrave* object) override;
    void ReleaseChildren(CUndoManager* undo) override;
    int RemoveEngraveObject(CUndoManager* undo, CEngrave* object) override;
    // Also the barline, the bracket list and the adjustment barlines.
    void FlushDirty(CTrackMeasure* measure) override;
    // Also the heads of the active and compiled instruction chains (each head
    // speaks for its chain) and each adjustment barline.
    void SerializePass(CArchive& ar) override;
    void ScaleBy(CUndoManager* undo, int a, int b) override;

    // ---- timing ----
    LONG GetStartTick() const { return m_nStartTick; }
    LONG GetLengthTicks() const { return m_nLength; }
    LONG GetEndTick() const { return m_nStartTick + m_nLength; }
    const CMeterDef& GetMeter() const { return m_meter; }
    const CMeterDef& GetBeatGrouping() const { return m_grouping; }
    const CMeterDef& GetDisplayedMeter() const { return m_displayedMeter; }
    bool HasDisplayedMeter() const { return m_displayedMeter.m_den != 0; }
    int GetMeterVisibility() const { return m_nMeterVisibility; }
    int IsUpbeat() const { return m_bUpbeat; }
    int GetAccompanimentSection() const { return m_nAccompanimentSection; }

    void SetStartTick(CUndoManager* undo, LONG tick);
    // Also recomputes the length from the meter.
    void SetMeterAndGrouping(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping);
    void SetBeatGrouping(CUndoManager* undo, const CMeterDef& grouping);
    void SetDisplayedMeter(CUndoManager* undo, const CMeterDef& meter);
    void SetMeterVisibility(CUndoManager* undo, int code);
    void SetUpbeat(CUndoManager* undo, bool flag);
    void SetAccompanimentSection(CUndoManager* undo, int number);

    // Marks the measure of this index in every track of the song (this one
    // included) for re-engraving; with `ownFlag` also this measure's own dirty flag.
    void MarkColumnDirty(bool ownFlag = false);

    // ---- layout state ----
    int GetLayoutState() const { return m_nLayoutState; }
    // State 1; inside an open transaction undo and redo also leave it 1.
    void MarkLayoutChanged(CUndoManager* undo);
    void SetLayoutMoved();
    void SetLayoutAttached();
    void ClearLayoutState();

    // ---- per-part layout items ----
    CLayout* GetLayout(CreateMissing create, CUndoManager* undo);
    CConductorMeasureLayoutItem* FindLayoutItem(const CStaffArrangement* part, CreateMissing create,
                                                CUndoManager* undo);
    void RemoveLayoutItem(CUndoManager* undo, CConductorMeasureLayoutItem* item);
    // Answers for a part, with the defaults when the measure has no item of it.
    int GetSpacingPercent(const CStaffArrangement* part) const;
    int GetSystemExtent(const CStaffArrangement* part) const;
    int GetSystemOffset(const CStaffArrangement* part) const;
    // Each flag is set when the stored flag or its frozen bit is.
    int HasPageBreak(const CStaffArrangement* part) const;
    int HasSystemBreak(const CStaffArrangement* part) const;
    int HasKeepMeasureWithPrevious(const CStaffArrangement* part) const;
    int HasKeepSystemWithPrevious(const CStaffArrangement* part) const;
    // The same for the song's current part; `frozenBit` names the flag (1, 2, 4 or 8).
    int HasCurrentPartFlag(int frozenBit) const;
    void SetSpacingPercent(CUndoManager* undo, CStaffArrangement* part, int value);
    void SetSystemExtent(CUndoManager* undo, CStaffArrangement* part, int value);
    void SetSystemOffset(CUndoManager* undo, CStaffArrangement* part, int value);
    void SetPageBreak(CUndoManager* undo, CStaffArrangement* part, bool value, bool frozen);
    void SetSystemBreak(CUndoManager* undo, CStaffArrangement* part, bool value, bool frozen);
    void SetKeepMeasureWithPrevious(CUndoManager* undo, CStaffArrangement* part, bool value, bool frozen);
    void SetKeepSystemWithPrevious(CUndoManager* undo, CStaffArrangement* part, bool value, bool frozen);

    // ---- barline ----
    CEngraveBarline* GetBarline() const { return m_pBarline; }
    // The barline; a new one when missing and asked for.
    CEngraveBarline* GetOrAddEngraveBarline(CUndoManager* undo, CreateMissing create);
    // Deletes the barline.
    void ClearBarline(CUndoManager* undo);
    // The engraved brackets of the measure as the song file holds them, or null.
    CEngrave* GetBracketList() const { return m_pBrackets; }

    // ---- adjustment barlines ----
    CEngraveAdjustmentBarline* GetFirstAdjustmentBarline() const { return m_pAdjustmentBarlines; }
    // After the last mark whose position is earlier, else at the head.
    void InsertAdjustmentBarline(CUndoManager* undo, CEngraveAdjustmentBarline* barline);
    void RemoveAdjustmentBarline(CUndoManager* undo, CEngraveAdjustmentBarline* barline);

    // ---- horizontal space ----
    CConductorMeasureHorzSpace* GetFirstHorzSpace() const { return m_pHorzSpace; }
    void AddHorzSpace(CUndoManager* undo, int amount, const CSlice& from, const CSlice& to);
    void RemoveHorzSpace(CUndoManager* undo, const CSlice& from, const CSlice& to);
    void ClearHorzSpace(CUndoManager* undo);
    // Space over [from, to); the cursor is where to start and is left at the
    // last record looked at, so consecutive ranges are summed in one pass.
    int SumHorzSpace(const CSlice& from, const CSlice& to, CConductorMeasureHorzSpace*& cursor) const;

    // ---- repeat marks ----
    int IsRepeatStart() const { return m_bRepeatStart; }
    int IsRepeatEnd() const { return m_bRepeatEnd; }
    int GetEndingMask() const { return m_nEndingMask; }
    int GetEndingLength() const { return m_nEndingLength; }
    int IsOpenEnding() const { return m_bOpenEnding; }
    void SetRepeatStart(CUndoManager* undo, bool flag, bool recompile);
    void SetRepeatEnd(CUndoManager* undo, bool flag, bool recompile);
    void SetEndingMask(CUndoManager* undo, int mask, bool recompile);
    void SetEndingLength(CUndoManager* undo, int length);
    void SetOpenEnding(CUndoManager* undo, bool flag);
    // The mask of an ending word of older files: ending n (1..16) sets bit n - 1;
    // a word of 16 or any multiple of it is ending 16.
    static int EndingWordToMask(int word);

    // ---- play-order instructions ----
    CBranchInstruction* GetChainHead(int chain) const {
        return chain == kCompiledChain ? m_pCompiledChain : m_pActiveChain;
    }
    int IsHandEdited() const { return m_bHandEdited; }
    void SetHandEdited(CUndoManager* undo, bool flag);
    // Appends a new instruction at the end of the chain; a pass of -1 takes
    // the measure's current visit counter.
    CBranchInstruction* AppendBranchInstruction(CUndoManager* undo, int chain, int first, int continuation,
                                                const std::string& label, int count, int pass);
    // Replaces the active chain by a copy of the compiled one (unless keeping a
    // hand-edited chain).
    void CopyCompiledInstructions(CUndoManager* undo, bool keepHandEdited);
    void ClearInstructionChain(CUndoManager* undo, int chain);

    // Walk state (not stored, not undone).
    CBranchInstruction* GetWalkCursor() const { return m_pWalkCursor; }
    void SetWalkCursor(CBranchInstruction* cursor) { m_pWalkCursor = cursor; }
    int GetVisitCounter() const { return m_nVisitCounter; }
    void SetVisitCounter(int value) { m_nVisitCounter = value; }
    int IsRepeatDone() const { return m_bRepeatDone; }
    void SetRepeatDone(bool flag) { m_bRepeatDone = flag; }

    // ---- undo ----
    void OnDelete(CUndoManager* undo) override;
    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CConductorMeasureUndoSnapshot& s) {
        CTrackMeasure::VisitSnapshotFields(visit, s);
        visit(m_pHorzSpace, s.space);
        visit(m_nStartTick, s.startTick);
        visit(m_meter, s.meter);
        visit(m_grouping, s.grouping);
        visit(m_displayedMeter, s.displayedMeter);
        visit(m_nLength, s.length);
        visit(m_nMeterVisibility, s.meterVisibility);
        visit(m_pBarline, s.barline);
        visit(m_pBrackets, s.brackets);
        visit(m_pAdjustmentBarlines, s.adjustmentBarlines);
        visit(m_bUpbeat, s.upbeat);
        visit(m_bRepeatStart, s.repeatStart);
        visit(m_bRepeatEnd, s.repeatEnd);
        visit(m_nEndingMask, s.endingMask);
        visit(m_nEndingLength, s.endingLength);
        visit(m_bOpenEnding, s.openEnding);
        visit(m_nLayoutState, s.layoutState, [](int& field, int saved) {
            if (saved != kLayoutDone) field = saved;
        });
        visit(m_nAccompanimentSection, s.accompanimentSection);
        visit(m_pLayoutItems, s.layoutItems);
        visit(m_pActiveChain, s.activeChain);
        visit(m_pCompiledChain, s.compiledChain);
        visit(m_bHandEdited, s.handEdited);
    }
    void OnUndoStateChanged(int state) override;

private:
    CConductorMeasureArray* getArray() const;
    CConductorMeasure* getNeighbour(int delta) const;
    CUndoManager* transactionManager() const;
    void partitionHorzSpace(CUndoManager* undo, const CSlice& from, const CSlice& to);
    void setLayoutValue(CUndoManager* undo, CStaffArrangement* part, int which, int value);
    void setLayoutFlag(CUndoManager* undo, CStaffArrangement* part, int which, bool value, bool frozen);
    void storeConductorFields(CArchive& ar);
    void loadConductorFields(CArchive& ar);

    CConductorMeasureHorzSpace* m_pHorzSpace = nullptr;
    LONG m_nStartTick = 0;
    CMeterDef m_meter;
    CMeterDef m_grouping;
    CMeterDef m_displayedMeter;
    LONG m_nLength = 0;
    int m_nMeterVisibility = kMeterAuto;
    CEngraveBarline* m_pBarline = nullptr;
    CEngraveAdjustmentBarline* m_pAdjustmentBarlines = nullptr;
    CEngrave* m_pBrackets = nullptr;
    int m_bUpbeat = 0;
    int m_bRepeatStart = 0;
    int m_bRepeatEnd = 0;
    int m_nEndingMask = 0;
    int m_nEndingLength = 0;
    int m_bOpenEnding = 0;
    int m_nLayoutState = kLayoutChanged;
    int m_nAccompanimentSection = 0;
    CLayout* m_pLayoutItems = nullptr;
    CBranchInstruction* m_pActiveChain = nullptr;
    CBranchInstruction* m_pCompiledChain = nullptr;
    int m_bHandEdited = 0;
    CBranchInstruction* m_pWalkCursor = nullptr;
    int m_nVisitCounter = -1;
    int m_bRepeatDone = 0;
};

}  // namespace KE
