#pragma once
// CMeasureEngravingPass: the measure engraving pass of one score. Over the
// song's viewed measure range it rebuilds every staff measure whose track
// measure is dirty (or whose conductor measure is): the populating step, the
// written values, beams and ties, clef changes inside the measure, hidden
// rests, pitch spelling and shown accidentals, stems, note heads, rests, dots
// and tie directions. It keeps what it decided
// per track and measure (never stored with the song; a pass that runs in
// slices only until the measure is drawn) and clears the dirty
// marks of what it engraved; measures outside the range keep theirs, so they
// are engraved when they come into view.
//
// Re-pagination stays held back while it runs (the score's engraving count
// is raised and lowered once, never below 0). The drawn symbols of what it
// engraved are the drawing side's (CDrawnEngravingPass), so reading and
// converting songs needs no drawing code.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/EngravingFilter.h"

namespace KE {

class CConductorMeasure;
class CScore;
class CSong;
class CTrack;
class CTrackMeasure;
struct SBlankMeasureState;

struct SEngravingPassOptions {
    // Distance between two beam lines, in drawing units.
    int beamSpacing = 48;
    // Width of a note head, in drawing units, by which colliding voices move
    // apart; 0 leaves them where they stand. Taken from the drawing context
    // when the pass builds drawn measures.
    int noteHeadWidth = 0;
    // When set, the pass engraves this staff alone: a reader of the written
    // score that takes it staff by staff then holds one staff's results at a
    // time, not every staff's.
    const CTrack* onlyTrack = nullptr;
    // Above 0, for a pass that runs once over a fresh score and is then
    // dropped (page output): it engraves and draws about this many staff
    // measures at a time and lets go of each measure's results once drawn,
    // so that it holds a slice's results, not the song's. FindMeasure finds
    // none after the run.
    size_t sliceStaffMeasures = 0;
    // With sliceStaffMeasures, for a song that nothing else holds (no undo,
    // no other score): each track measure of nothing goes back to the state
    // its track keeps it as once drawn (CTrackMeasureArray); the layout reads
    // its clef and key from there.
    bool keepBlankMeasuresAsState = false;
};

// What one run did.
struct SEngravingPassResult {
    int first = 0;
    int last = -1;
    // Staff measures rebuilt.
    int engraved = 0;
};

// Which measures of which tracks a run engraved: a flag per measure of each
// track, so that a song of many staves pays a bit per staff measure, not a
// tree node.
class CEngravedMeasureSet {
public:
    void insert(const std::pair<const CTrack*, int>& measure);
    size_t count(const std::pair<const CTrack*, int>& measure) const;
    // The track's marks by measure index, or null when none of its measures is in the set.
    const std::vector<bool>* FindTrack(const CTrack* track) const {
        const auto found = m_byTrack.find(track);
        return found == m_byTrack.end() ? nullptr : &found->second;
    }
    void clear() { m_byTrack.clear(); }

private:
    std::unordered_map<const CTrack*, std::vector<bool>> m_byTrack;
};

class CMeasureEngravingPass {
public:
    // A run of measures of nothing written alike shares one result.
    using CSharedEngravedMeasure = std::shared_ptr<const SEngravedMeasure>;

    explicit CMeasureEngravingPass(SEngravingPassOptions options = {}) : m_options(options) {}
    virtual ~CMeasureEngravingPass() = default;

    // Measures first..last (a last beyond the song, or below 0, means its
    // end) of every staff the current part shows. Without a filter a
    // default one is used. The score, when given, is held back meanwhile.
    SEngravingPassResult EngraveMeasureRange(CSong& song, CScore* score, int first, int last,
                                             const CEngravingFilter* filter);
    // The song's viewed range.
    SEngravingPassResult EngraveViewRange(CSong& song, CScore* score, const CEngravingFilter* filter);

    // What the pass decided for the track's measure, or null when it has not
    // engraved it. Measures of nothing written alike may share one result
    // (its written index is then the first one's).
    const SEngravedMeasure* FindMeasure(const CTrack* track, int index) const;

    // The track measure needs engraving: its dirty mark (with the pending
    // marks of its engraved objects flushed into it) or its conductor
    // measure's.
    static bool NeedsEngraving(CTrackMeasure& measure);
    // The meter, key or barline edits of a measure ask every staff to engrave it again.
    static bool IsConductorMeasureDirty(CConductorMeasure& cm);
    // The same for a measure of nothing the track keeps as its state.
    static bool BlankNeedsEngraving(CTrack& track, int index, const SBlankMeasureState& state);
    // Two such states that are written alike (their engraving marks aside).
    static bool SameBlankState(const SBlankMeasureState& a, const SBlankMeasureState& b);

protected:
    // As EngraveMeasureRange, a slice of about `staffMeasures` staff measures
    // at a time: every staff's measures of the slice are engraved, the chord
    // symbols over them spelled and their dirty marks cleared; `sliceDone`
    // gets the slice's first and last measure; then the slice's results go
    // but those of its last measure, which the next slice engraves on from.
    // A slice runs on while a staff ties over its end: a chord symbol weighs
    // a tied note up to its end.
    SEngravingPassResult EngraveInSlices(CSong& song, CScore* score, int first, int last,
                                         const CEngravingFilter* filter, size_t staffMeasures,
                                         const std::function<void(int first, int last)>& sliceDone);

    SEngravingPassOptions m_options;
    // The filter of the last run.
    CEngravingFilter m_filter;
    // What the last run engraved again, by track and measure.
    CEngravedMeasureSet m_engravedNow;

    // One track's results by measure, from measure `first` (those before
    // were let go) up to `end`, in runs of measures that share one result: a
    // track resting through a long song takes a run, not a slot per measure.
    struct STrackResults {
        int first = 0;
        int end = 0;
        // FindMeasure within the track's results.
        const SEngravedMeasure* Find(int index) const { return At(index).get(); }
        // Null outside [first, end) and for a measure not engraved yet.
        const CSharedEngravedMeasure& At(int index) const;
        // From `first` on, growing `end` up to it when needed.
        void Set(int index, CSharedEngravedMeasure measure);
        // Grows `end` by measures not engraved yet.
        void Extend(int newEnd);
        // Lets go of the results before `newFirst`, or adds measures not
        // engraved yet before `first`.
        void StartAt(int newFirst);
        size_t RunCount() const { return runs.size(); }

    private:
        // Run k holds the measures from its start up to the next run's (the
        // last one's up to `end`); neighbours hold different results.
        struct SRun {
            int start = 0;
            CSharedEngravedMeasure measure;
        };
        size_t runAt(int index) const;
        std::vector<SRun> runs;
    };
    // The track's results, or null when the pass holds none.
    const STrackResults* FindTrackResults(const CTrack* track) const {
        const auto found = m_measures.find(track);
        return found == m_measures.end() ? nullptr : &found->second;
    }

private:
    SEngravingPassResult engraveRange(CSong& song, CScore* score, int first, int last, const CEngravingFilter* filter,
                                      size_t sliceStaffMeasures,
                                      const std::function<void(int first, int last)>* sliceDone);
    void engraveTrackMeasure(CTrack& track, CTrackMeasure& measure, CMeterDef& meterState,
                             const CEngravingFilter& filter, SEngravedMeasure& out, const SEngravedMeasure* previous);

    std::map<const CTrack*, STrackResults> m_measures;
};

}  // namespace KE
