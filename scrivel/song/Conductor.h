#pragma once
// The conductor track: the first track of every song. It has no staff of its
// own; its event stream holds the song-wide events (tempo, key signatures,
// XF chords and other meta events) and its measures are the song's measures,
// each with its start tick, meter and beat grouping. It is the song's clock:
// the exact conversion between ticks (480 per quarter note) and locations,
// the position arithmetic built on it, the meter and tempo look-ups, the
// measure appends, the repeat marks and the play order compiled from them.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/Placement.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/Track.h"

namespace KE {

class CBranchInstruction;
class CListTieReConnect;
class CEngraveAdjustmentBarline;
class CRebarlinePlan;
class CTrackTranscriber;
class CConductorMeasure;
class CConductorMeasureArray;
class CPlayOrderList;
class CStaffArrangement;

// Whether measures appended at the end take the final barline with them.
enum class FinalBarline : bool { Stays, MovesToEnd };

// Microseconds per quarter note when no tempo event says otherwise.
constexpr std::int32_t kDefaultTempo = 500000;

// Undo state of the conductor: exactly the track's fields (its list is
// CTrack::VisitSnapshotFields). Left out besides the track's: whether the key
// came from an imported file, which the import sets and no edit changes.
class CConductorUndoSnapshot : public CTrackUndoSnapshot {};

class CConductor : public CTrack {
    DECLARE_SERIAL(CConductor)
public:
    // For dynamic creation while a song file is read. Muted.
    CConductor();
    // A new conductor of the list: muted, with an empty measure array.
    CConductor(CUndoManager* undo, CTrackList* list);
    ~CConductor() override;

    // The track's stored form; the measures are stored inside its measure array.
    void Serialize(CArchive& ar) override;

    // ---- the track's virtual operations ----
    // Empties the event stream and replaces the measures by an empty array.
    void CreateContents(CUndoManager* undo, bool newStream, bool newMeasures) override;
    // The track's transposition, then the XF chord events and the chord
    // symbols of the range.
    void TransposeMeasures(CUndoManager* undo, int semitones, int first, int last) override;
    // The chord symbols are read by the chord layer above this one, which
    // registers their transposition at start.
    using TransposeChordSymbolsFn = void (*)(CConductor& conductor, CUndoManager* undo, int semitones, int first,
                                             int last);
    static void RegisterChordSymbolTransposition(TransposeChordSymbolsFn step);
    int IsConductor() const override { return 1; }
    // Skips note-on and note-off events.
    CMidiEvent* GetNextEvent(CMidiEvent* event) const override;
    // GetMeasure below; measures it appends take the final barline with them.
    CTrackMeasure* GetMeasure(int index, CUndoManager* undo, CreateMissing create) override;

    // ---- measures and meters ----
    // Past the end null, unless `create` appends measures up to the index
    // with the last measure's meter (4/4 without measures). Internal error for
    // a negative index or a measure array of another class.
    CConductorMeasure* GetMeasure(int index, CUndoManager* undo, CreateMissing create, FinalBarline finalBarline);
    // The existing measure at the index, or null.
    CConductorMeasure* GetMeasureAt(int index) const;
    CConductorMeasureArray* GetConductorMeasures() const;
    // Meter of the measure, the index clamped to the measures there are
    // (internal error without measures). `same` (when asked for) is 1 when the
    // meter equals the previous measure's.
    CMeterDef GetMeter(int index, int* same = nullptr) const;
    CMeterDef GetBeatGrouping(int index, int* same = nullptr) const;
    // The last measure's meter, 4/4 without measures.
    CMeterDef GetLastMeter() const;
    // The meter when it has a single group of 1 to 4, else the beat grouping.
    CMeterDef GetClickMeter(int index) const;
    // A dotted beat for single groups of 6 and more divisible by 3, else the main beat.
    LONG GetTempoBeatTicks(int index) const;
    // First index after this one with another meter, or the measure count.
    int FindMeterRunEnd(int index) const;
    CSlice GetMeasureLengthSlice(int index) const;
    int GetMeterVisibility(int index) const;
    void SetMeterVisibility(CUndoManager* undo, int first, int last, int code);
    void SetUpbeat(CUndoManager* undo, int index, bool flag);
    void SetBeatGrouping(int index, const CMeterDef& grouping);

    // ---- positions and ticks (conversions truncate toward zero) ----
    LONG GetTickOfLocation(const CLocation& location) const;
    LONG GetTickDistance(const CLocation& a, const CLocation& b) const;
    CLocation GetLocationOfTick(LONG tick) const;
    LONG GetMeasureStartTick(int index) const;
    LONG GetSongEndTick() const;
    // (last index, full length), or (0, 0) without measures.
    CLocation GetEndLocation() const;
    // The latest last-event tick of all tracks of the song.
    std::int32_t GetLastEventTick() const;
    // Moves the location by ticks (the result clamped at tick 0).
    void OffsetLocation(CLocation& location, LONG ticks) const;
    // Folds the slice's tick offset into a plain location; with `clamp` the
    // result stays inside the location's own measure.
    void NormalizeLocation(CLocation& out, const CLocation& location, bool clamp) const;
    // Slice 0 of a measure after the first becomes the end of the one before.
    void StepLocationBack(CLocation& location) const;
    // Exact distances and sums across barlines, in slices.
    void GetSliceDistance(CSlice& out, const CLocation& from, const CLocation& to) const;
    void AddSliceToLocation(CLocation& out, const CLocation& location, const CSlice& slice) const;
    void NormalizeSliceOverflow(CLocation& out, const CLocation& location, const CSlice& amount) const;
    // To the next (or previous) counting beat.
    void StepLocationByBeat(CLocation& out, const CLocation& location, bool backwards) const;
    void MapLocationsToTicks(const std::vector<CLocation>& locations, std::map<CLocation, LONG>& set) const;

    // ---- measure/beat/tick text ----
    // Displayed measure number, 1-based beat, tick in the beat. With `endFlag`
    // slice 0 of a measure after the first shows as the end of the one before.
    void LocationToMeasureBeatTick(const CLocation& location, int& measure, int& beat, int& tick, bool endFlag) const;
    CLocation MeasureBeatTickToLocation(int measure, int beat, int tick) const;
    // `format` holds three integer placeholders (%i or %d): measure, beat, tick.
    void FormatLocation(std::string& out, const CLocation& location, const char* format) const;
    // "measure/beat/tick" ('/', ':' or '\' between fields, blanks ignored).
    // 1 on success; else 0 with the explanation in `message`. Never raises.
    int ParseLocation(const std::string& text, CLocation& location, std::string& message) const;
    static const char* const kParseLocationMessage;

    // ---- tempo ----
    // Microseconds per quarter note at the tick, and the span it holds over.
    std::int32_t GetTempoAtTick(LONG tick, bool includeNext, LONG* spanStart, LONG* spanEnd) const;
    double GetAverageTempo(const CLocation& from, const CLocation& to, int* changes) const;
    // The tempo over [start, end); the tempo in force after the range stays.
    void SetTempoInRange(std::int32_t tempo, LONG start, LONG end, LONG margin);
    // A tempo event at tick 0 (the first one's value, else the default).
    void EnsureInitialTempo(CUndoManager* undo);
    void ClearTempoAndMeterEvents(CUndoManager* undo, bool tempo, bool other, bool measures);

    // ---- tracks and marks ----
    // A new track of the song (AddTrack) with as many measures as the
    // conductor; with `addToPart` its staff joins the current part beside the
    // reference track's.
    CTrack* CreateTrack(CUndoManager* undo, bool addToPart, Placement placement, CTrack* reference,
                        bool initialControllers = false);
    // This conductor becomes a copy of the other's measures, settings and contents.
    void CopyFrom(CUndoManager* undo, const CConductor* other);
    void MarkTracksDirty(int first, int last);
    void MarkAllLayoutsChanged(CUndoManager* undo);
    void MarkLayoutsChanged(CUndoManager* undo, int first, int last);
    void ClearLayoutChanged();
    int HasChangedLayout() const;
    int GetKeyFromFile() const { return m_bKeyFromFile; }
    void SetKeyFromFile(bool flag) { m_bKeyFromFile = flag; }

    // ---- appending measures ----
    // Appends until there are `target` measures; recompiles the play order.
    void AddMeasures(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping, int target,
                     FinalBarline finalBarline);
    // `count` more measures of the meter (the last one's, or 4/4) and grouping
    // (the meter's default).
    void AppendMeasures(int count, FinalBarline finalBarline, const CMeterDef* meter, const CMeterDef* grouping);
    // Gives the last measure the final barline; with `search` the nearest
    // earlier final barline is removed (kept where a repeat ends). With
    // onlyWhenMoved nothing happens unless one was found.
    void MoveFinalBarlineToEnd(CUndoManager* undo, bool onlyWhenMoved, bool search);
    int HasFinalBarline() const;

    // ---- measure structure edits (MeasureStructureEdits.cpp) ----
    // `count` measures of the meter at the position; with shiftTracks every
    // track's music from there on moves by their length (notes cut at the
    // position first with splitNotes). Returns nothing; keeps the final barline.
    void InsertMeasures(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping, int position, int count,
                        bool shiftTracks, bool splitNotes, bool keepSpanning, bool copy, CListTieReConnect* ties);
    // Deletes `count` measures (clamped) and their music; tick-0 settings stay.
    void DeleteMeasures(CUndoManager* undo, int position, int count, bool deleteTrackMeasures, bool keepSpanning,
                        bool copy);
    // Measure `measure` becomes two, the first ending at `slice` with the
    // barline style; every note keeps its ticks. Error 10821 off the 1/128
    // grid, 27172 for an irregular part of the meter.
    void SplitMeasure(CUndoManager* undo, int measure, const CSlice& slice, int barlineStyle, bool tuplets);
    // Measures m and m + 1 become one of the meter (combined when its length
    // differs from theirs); every note keeps its ticks.
    void JoinMeasures(CUndoManager* undo, int measure, const CMeterDef& meter, bool copy, CListTieReConnect* ties);
    // Re-bars measures first..last to the meter, keeping every note's ticks.
    int SetMeterOfMeasures(int first, int last, const CMeterDef& meter, const CMeterDef& grouping, bool moveFinal);
    // New track measures first..last take clef and key of the source index.
    void InheritClefAndKey(CUndoManager* undo, int source, int first, int last);

    // ---- adjustment barlines and re-barlining (Rebarlining.cpp) ----
    // Every measure gets one active mark at its start ("Set Adjustment Barlines to Current").
    void ResetAdjustmentBarlines(CUndoManager* undo);
    // The first head of a measure's chain of marks (active only: an active head).
    CEngraveAdjustmentBarline* GetFirstAdjustmentBarline(bool activeOnly) const;
    bool GetFirstAdjustmentBarlineLocation(CLocation& location, bool activeOnly) const;
    // Rebuilds the measures so that each starts at an active mark: new starts
    // and meters, every track's events moved to the marks' times and
    // transcribed again, the tempo rescaled to keep the real timing, the
    // marks placed again. With tappedOnly the marks not tapped in go first.
    void Rebarline(CUndoManager* undo, CTrackTranscriber& transcriber, bool tappedOnly);
    void DeleteUntappedAdjustmentBarlines(CUndoManager* undo);
    bool GetLastAdjustmentBarlineLocation(CLocation& location) const;
    bool BuildRebarlinePlan(CRebarlinePlan& plan) const;
    void RebarlineMeasures(CUndoManager* undo, const CRebarlinePlan& plan);
    void RebarlineTracks(CUndoManager* undo, const CRebarlinePlan& plan, CTrackTranscriber& transcriber);
    // Every tempo event's (tick, microseconds per quarter), the events deleted.
    std::vector<std::pair<LONG, LONG>> TakeTempoEvents(CUndoManager* undo);
    void RebarlineTempo(CUndoManager* undo, const CRebarlinePlan& plan);
    void CreateAdjustmentBarlinesFromPlan(const CRebarlinePlan& plan);

    // ---- repeat marks ----
    void SetRepeatStartAt(int index, bool flag, bool recompile);
    void SetRepeatEndAt(int index, bool flag, bool recompile);
    void SetEndingAt(int index, int mask, int length, bool openFlag, bool recompile);
    void ClearEndingAt(int index);
    // The measure whose ending covers the index, or -1.
    int FindEndingCovering(int index) const;
    int FindNextRepeatEnd(int index, int& found) const;
    int IsRepeatEnd(int index) const;

    // ---- play-order instructions ----
    // Rebuilds the compiled chains from the marks; with copyToActive the
    // active chains become copies of them. Internal error without measures.
    void CompileBranchInstructions(CUndoManager* undo, bool copyToActive);
    void CopyCompiledInstructions(CUndoManager* undo, bool keepHandEdited, int index);
    void ClearInstructionChains(CUndoManager* undo, int chain);
    CBranchInstruction* AddBranchInstruction(CUndoManager* undo, int chain, CBranchInstruction* previous, int first,
                                             int attach, int continuation, const std::string& label, int count,
                                             int pass);
    // Keeps active instructions on the same music when measures first..last
    // are inserted (or deleted).
    void ShiftInstructionTargets(CUndoManager* undo, bool inserting, int first, int last);
    // Walks a chain (kActiveChain or kCompiledChain) into the play order.
    void BuildPlayOrder(CUndoManager* undo, CPlayOrderList& list, bool numberIsVisit, int chain);
    void ResetPlaybackCounters();
    int GetLocationOfPlayedTick(LONG playedTick, CLocation& location, int& pass);
    void GetPlayedTickOfLocation(LONG& tick, const CLocation& location, int n);
    // Played length up to the end of the song's viewed range.
    void GetPlayedLength(LONG& ticks);
    int MatchesCompiledOrder();
    // Files before numbered passes: compile once where an active chain still
    // carries the old pass value.
    void RecompileOldBranchInstructions();

    // ---- undo ----
    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;

private:
    static TransposeChordSymbolsFn& ChordSymbolTransposition();
    CUndoManager* songUndoManager() const;
    // The meter for text conversions: never raises, 4/4 without measures.
    CMeterDef meterForText(int index) const;

    int m_bKeyFromFile = 0;

private:
    // Undo records this class through snapshots; the library's copy hook stays hidden.
    using CUndoObj::CopyFrom;
};

}  // namespace KE
