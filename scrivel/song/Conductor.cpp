/*
 * Holds the song's measures, meters, tempo events and repeats, and answers questions of position.
 * Locations turn into ticks and back through the conductor measure array, while the tempo methods
 * walk the event stream and rely on its tick order. Repeat marks are compiled into chains of
 * branch instructions on the measures; BuildPlayOrder walks one kind of chain, and the played-tick
 * methods work from its result. That walk keeps its counters and cursors in the measures
 * themselves, so two walks must not overlap. Growing the song goes through AddMeasures, which also
 * recompiles the chains.
 */
#include "scrivel/song/Conductor.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "platform/core/Archive.h"
#include "scrivel/events/EventPassThrough.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/PlayOrderList.h"
#include "scrivel/song/RepeatCompiler.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "undo/UndoManager.h"

namespace KE {

IMPLEMENT_SERIAL(CConductor, CTrack, VERSIONABLE_SCHEMA | 600)

namespace {

constexpr LONG kWholeNoteTicks = 1920;

CSlice ticksSlice(LONG ticks) { return CSlice(ticks, kWholeNoteTicks, 0); }

// The meter or grouping of the measure at the index, clamped into the song,
// and whether the measure before has the same.
CMeterDef measureMeterValue(const CConductorMeasureArray* measures, int index, int* same,
                            const CMeterDef& (CConductorMeasure::*get)() const) {
    const int count = measures->GetSize();
    if (count == 0) KE_INTERNAL_ERROR();
    // In a song of 8 measures, index 12 is read as 7, and same then compares measures 7 and 6.
    // Measure 0 has none before it, so same is 0 there.
    const int i = std::clamp(index, 0, count - 1);
    const CMeterDef value = (measures->GetAt(i)->*get)();
    if (same) *same = i > 0 && (measures->GetAt(i - 1)->*get)() == value;
    return value;
}

std::vector<CTrack*> songTracks(const CConductor* conductor, int includeConductor) {
    std::vector<CTrack*> tracks;
    CSong* song = conductor->GetSong();
    if (song && song->GetTrackList()) song->GetTrackList()->CollectTracks(tracks, includeConductor);
    return tracks;
}

}  // namespace

const char* const CConductor::kParseLocationMessage =
    "Expecting location in format 'measure/beat/tick'.\n\n"
    "Colon ':' or backslash (\\) can be used instead of '/'.\n\n"
    "Spaces are ignored.\n\n"
    "The measure number and beat must be greater than 0.\n\n"
    "The beat is based on the meter of the measure.\n\n"
    "The tick is relative to the beat, starting at tick 0.\n\n"
    "There are 480 ticks per quarter note.";

// ---------------------------------------------------------------------------
// Construction

CConductor::CConductor() { SetMuted(nullptr, true); }

// Swaps the plain measure array left by the base constructor for a conductor one, because
// GetConductorMeasures raises an internal error on any other type. The plain array is deleted
// after the swap, when the track no longer points to it.
CConductor::CConductor(CUndoManager* undo, CTrackList* list) : CTrack(undo, list, /*initialControllers=*/false) {
    SetMuted(nullptr, true);
    CTrackMeasureArray* plain = GetMeasureArray();
    ReplaceMeasureArray(new CConductorMeasureArray(undo, this));
    if (plain) plain->DeleteUndoable(RecordingManager(undo));
}

CConductor::~CConductor() = default;

void CConductor::Serialize(CArchive& ar) { CTrack::Serialize(ar); }

CUndoManager* CConductor::songUndoManager() const {
    CSong* song = GetSong();
    return song ? song->GetActiveUndoManager() : nullptr;
}

CUndoSnapshot* CConductor::CreateSnapshot() { return new CConductorUndoSnapshot; }

void CConductor::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CConductorUndoSnapshot&>(*snapshot));
}

// ---------------------------------------------------------------------------
// The track's virtual operations

void CConductor::CreateContents(CUndoManager* undo, bool, bool) {
    ClearTempoAndMeterEvents(undo, /*tempo=*/true, /*other=*/true, /*measures=*/true);
}

void CConductor::TransposeMeasures(CUndoManager* undo, int semitones, int first, int last) {
    CTrack::TransposeMeasures(undo, semitones, first, last);
    CConductorMeasureArray* measures = GetConductorMeasures();
    CEventStream* stream = GetEventStream();
    if (stream && measures->GetSize() > 0) {
        for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext()) {
            auto* chord = dynamic_cast<CEventPassThrough*>(e);
            if (!chord || !chord->IsXfChord()) continue;
            const int m = GetLocationOfTick(e->GetTick()).m_measure;
            // Events come in tick order, so the first chord past last ends the walk, while chords
            // before first are only skipped.
            if (m > last) break;
            if (m < first) continue;
            const CConductorMeasure* cm = measures->GetAt(std::clamp(m, 0, measures->GetSize() - 1));
            chord->TransposeXfChord(undo, semitones, cm->GetWrittenKey());
        }
    }
    if (ChordSymbolTransposition()) ChordSymbolTransposition()(*this, undo, semitones, first, last);
    MarkTracksDirty(first, last);
}

// The pointer lives inside a function, so it is set up before its first use whatever the order of
// static initialization. All conductors share it, and a later registration replaces the former
// one.
CConductor::TransposeChordSymbolsFn& CConductor::ChordSymbolTransposition() {
    static TransposeChordSymbolsFn step = nullptr;
    return step;
}

void CConductor::RegisterChordSymbolTransposition(TransposeChordSymbolsFn step) { ChordSymbolTransposition() = step; }

CMidiEvent* CConductor::GetNextEvent(CMidiEvent* event) const {
    CMidiEvent* e = CTrack::GetNextEvent(event);
    while (e && (e->IsNoteOn() || e->IsNoteOff())) e = CTrack::GetNextEvent(e);
    return e;
}

CTrackMeasure* CConductor::GetMeasure(int index, CUndoManager* undo, CreateMissing create) {
    return GetMeasure(index, undo, create, FinalBarline::MovesToEnd);
}

// ---------------------------------------------------------------------------
// Measures and meters

CConductorMeasureArray* CConductor::GetConductorMeasures() const {
    auto* measures = DYNAMIC_DOWNCAST(CConductorMeasureArray, GetMeasureArray());
    if (!measures) KE_INTERNAL_ERROR();
    return measures;
}

// A missing measure is added together with those before it: asking for index 9 in a song of 6
// appends four. They take the last measure's meter and grouping, or 4/4 in an empty song. With
// CreateMissing::No the result is null instead, and a negative index is an internal error. Adding
// goes through AddMeasures, so it also recompiles the branch instructions.
CConductorMeasure* CConductor::GetMeasure(int index, CUndoManager* undo, CreateMissing create,
                                          FinalBarline finalBarline) {
    if (index < 0) KE_INTERNAL_ERROR();
    CConductorMeasureArray* measures = GetConductorMeasures();
    if (index < measures->GetSize()) return measures->GetAt(index);
    if (create == CreateMissing::No) return nullptr;
    const CConductorMeasure* last = measures->GetLast();
    const CMeterDef meter = last ? last->GetMeter() : CMeterDef(4, 4);
    const CMeterDef grouping = last ? last->GetBeatGrouping() : meter.GetDefaultBeatGrouping();
    AddMeasures(undo, meter, grouping, index + 1, finalBarline);
    return measures->GetAt(index);
}

CConductorMeasure* CConductor::GetMeasureAt(int index) const {
    CConductorMeasureArray* measures = GetConductorMeasures();
    if (index < 0 || index >= measures->GetSize()) return nullptr;
    return measures->GetAt(index);
}

CMeterDef CConductor::GetMeter(int index, int* same) const {
    return measureMeterValue(GetConductorMeasures(), index, same, &CConductorMeasure::GetMeter);
}

CMeterDef CConductor::GetBeatGrouping(int index, int* same) const {
    return measureMeterValue(GetConductorMeasures(), index, same, &CConductorMeasure::GetBeatGrouping);
}

CMeterDef CConductor::GetLastMeter() const {
    const CConductorMeasure* last = GetConductorMeasures()->GetLast();
    return last ? last->GetMeter() : CMeterDef(4, 4);
}

CMeterDef CConductor::meterForText(int index) const {
    return GetMeasureCount() > 0 ? GetMeter(index) : CMeterDef(4, 4);
}

// A single group of 1 to 4 beats, such as 3/4, is its own click pattern; larger or composite
// meters, such as 6/8, use the measure's beat grouping.
CMeterDef CConductor::GetClickMeter(int index) const {
    const CMeterDef meter = GetMeter(index);
    if (meter.GetGroupCount() == 1 && meter.m_groups[0] >= 1 && meter.m_groups[0] <= 4) return meter;
    return GetBeatGrouping(index);
}

// Compound meters count tempo in threes: 6/8 has one group of 6 and a beat unit of 240 ticks,
// which gives 720. A group of 3, as in 3/8, fails n >= 6 and takes the meter's main beat.
LONG CConductor::GetTempoBeatTicks(int index) const {
    const CMeterDef meter = GetMeter(index);
    const int n = meter.m_groups[0];
    if (meter.GetGroupCount() == 1 && n >= 6 && n % 3 == 0) return 3 * meter.GetBeatTicks();
    return meter.GetMainBeatTicks();
}

// The result is exclusive: with equal meters in measures 2 to 5, index 2 gives 6. An index outside
// the song gives the measure count.
int CConductor::FindMeterRunEnd(int index) const {
    const int count = GetMeasureCount();
    if (index < 0 || index >= count) return count;
    const CMeterDef meter = GetMeter(index);
    int i = index + 1;
    while (i < count && GetMeasureAt(i)->GetMeter() == meter) ++i;
    return i;
}

CSlice CConductor::GetMeasureLengthSlice(int index) const { return ticksSlice(GetMeter(index).GetMeasureTicks()); }

int CConductor::GetMeterVisibility(int index) const {
    const CConductorMeasure* m = GetMeasureAt(index);
    return m ? m->GetMeterVisibility() : kMeterAuto;
}

void CConductor::SetMeterVisibility(CUndoManager* undo, int first, int last, int code) {
    for (int i = std::max(first, 0); i <= last && i < GetMeasureCount(); ++i)
        GetMeasureAt(i)->SetMeterVisibility(undo, code);
}

void CConductor::SetUpbeat(CUndoManager* undo, int index, bool flag) {
    if (CConductorMeasure* m = GetMeasureAt(index)) m->SetUpbeat(undo, flag);
}

void CConductor::SetBeatGrouping(int index, const CMeterDef& grouping) {
    if (CConductorMeasure* m = GetMeasureAt(index)) m->SetBeatGrouping(songUndoManager(), grouping);
}

// ---------------------------------------------------------------------------
// Positions and ticks

LONG CConductor::GetTickOfLocation(const CLocation& location) const {
    return GetConductorMeasures()->GetTickOfLocation(location);
}

LONG CConductor::GetTickDistance(const CLocation& a, const CLocation& b) const {
    return GetTickOfLocation(b) - GetTickOfLocation(a);
}

CLocation CConductor::GetLocationOfTick(LONG tick) const { return GetConductorMeasures()->GetLocationOfTick(tick); }

LONG CConductor::GetMeasureStartTick(int index) const { return GetConductorMeasures()->GetMeasureStartTick(index); }

LONG CConductor::GetSongEndTick() const { return GetConductorMeasures()->GetSongEndTick(); }

CLocation CConductor::GetEndLocation() const {
    const CConductorMeasure* last = GetConductorMeasures()->GetLast();
    if (!last) return CLocation(0, ticksSlice(0));
    return CLocation(last->GetIndex(), ticksSlice(last->GetLengthTicks()));
}

std::int32_t CConductor::GetLastEventTick() const {
    std::int32_t latest = CTrack::GetLastEventTick();
    for (CTrack* track : songTracks(this, 0)) latest = std::max(latest, track->GetLastEventTick());
    return latest;
}

// The sum is taken in 64 bits and held within 0 to INT32_MAX, so a large shift in either direction
// ends at a limit instead of wrapping round.
void CConductor::OffsetLocation(CLocation& location, LONG ticks) const {
    const std::int64_t t = std::int64_t(GetTickOfLocation(location)) + ticks;
    location = GetLocationOfTick(static_cast<LONG>(std::clamp<std::int64_t>(t, 0, INT32_MAX)));
}

// Turns a slice's tick offset into a plain position. In 4/4, the start of measure 3 with an offset
// of -10 becomes measure 2 at 1910; with clamp it is held in measure 3 and becomes its start. An
// offset past the measure's end is then held at its full length.
void CConductor::NormalizeLocation(CLocation& out, const CLocation& location, bool clamp) const {
    const LONG offset = location.m_slice.GetEffectiveOffset();
    if (offset == 0) {
        out = location;
        out.m_slice.m_offset = 0;
        return;
    }
    CLocation result = GetLocationOfTick(GetTickOfLocation(location) + offset);
    if (clamp) {
        if (result.m_measure < location.m_measure)
            result = CLocation(location.m_measure, ticksSlice(0));
        else if (result.m_measure > location.m_measure)
            result = CLocation(location.m_measure, GetMeasureLengthSlice(location.m_measure));
    }
    out = result;
}

// Rewrites the start of a measure as the end of the one before, which is the same tick. The start
// of measure 0 and positions inside a measure are left alone.
void CConductor::StepLocationBack(CLocation& location) const {
    if (location.m_measure > 0 && location.m_slice.IsNormal() && location.m_slice.IsZero())
        location = CLocation(location.m_measure - 1, GetMeasureLengthSlice(location.m_measure - 1));
}

// Adds the rest of the first measure, the whole measures between and the part of the last one. In
// 4/4, measure 1 at 480 to measure 3 at 240 gives 1440 + 1920 + 240 = 3600 ticks. from must not
// lie after to.
void CConductor::GetSliceDistance(CSlice& out, const CLocation& from, const CLocation& to) const {
    if (from > to) KE_INTERNAL_ERROR();
    if (from.m_measure == to.m_measure) {
        out = to.m_slice - from.m_slice;
        return;
    }
    CSlice sum = GetMeasureLengthSlice(from.m_measure) - from.m_slice;
    const int count = GetMeasureCount();
    int m = from.m_measure + 1;
    for (; m < to.m_measure && m < count; ++m) sum += GetMeasureLengthSlice(m);
    // One multiplication takes the place of a walk over measures that do not exist, and 64 bits
    // keep the product exact until the range check.
    if (m < to.m_measure) {
        // Measures past the end all have the last measure's length.
        const std::int64_t ticks = std::int64_t(to.m_measure - m) * GetLastMeter().GetMeasureTicks();
        if (ticks > INT32_MAX) KE_INTERNAL_ERROR();
        sum += ticksSlice(static_cast<LONG>(ticks));
    }
    sum += to.m_slice;
    out = sum;
}

// Carries a sum over barlines, but only when it exceeds the measure: in 4/4, 480 + 1440 stays at
// 1920 in the same measure, while 1440 + 960 gives 480 in the next. Measures beyond the song count
// with the last meter, as GetMeter clamps its index.
void CConductor::AddSliceToLocation(CLocation& out, const CLocation& location, const CSlice& slice) const {
    if (GetMeasureCount() == 0) KE_INTERNAL_ERROR();
    CSlice r = location.m_slice + slice;
    int m = location.m_measure;
    for (CSlice length = GetMeasureLengthSlice(m); r > length; length = GetMeasureLengthSlice(m)) {
        r -= length;
        ++m;
    }
    out = CLocation(m, r);
}

// Steps back by amount over as many barlines as needed. In 4/4, from measure 2 at 240 an amount of
// 480 leaves 240 to take from measure 1, which gives 1920 - 240 = 1680. An amount equal to the
// slice stops at the measure's start; going before measure 0 is an internal error.
void CConductor::NormalizeSliceOverflow(CLocation& out, const CLocation& location, const CSlice& amount) const {
    CSlice r = location.m_slice;
    CSlice rest = amount;
    int m = location.m_measure;
    while (rest > r) {
        rest -= r;
        if (--m < 0) KE_INTERNAL_ERROR();
        r = GetMeasureLengthSlice(m);
    }
    out = CLocation(m, r - rest);
}

// Lands on the start of a beat. Backwards from inside a beat leads only to that beat's start; from
// a beat's start it leads to the beat before, over a barline if need be, and stays put at the
// start of the song. Forwards from the last beat leads to the next measure, even past the song's
// end.
void CConductor::StepLocationByBeat(CLocation& out, const CLocation& location, bool backwards) const {
    int m = location.m_measure;
    CMeterDef meter = GetMeter(m);
    const LONG ticks = location.m_slice.IsNormal() ? std::max<LONG>(location.m_slice.ToTicks(), 0) : 0;
    LONG beat = 0;
    LONG rest = 0;
    meter.SplitTicks(ticks, beat, rest);
    if (!backwards) {
        const LONG beats = meter.GetMeasureTicks() / meter.GetBeatTicks();
        if (++beat >= beats) {
            ++m;
            beat = 0;
            meter = GetMeter(m);
        }
    } else if (rest == 0) {
        if (beat > 0) {
            --beat;
        } else if (m > 0) {
            --m;
            meter = GetMeter(m);
            beat = meter.GetMeasureTicks() / meter.GetBeatTicks() - 1;
        }
    }
    out = CLocation(m, ticksSlice(meter.BeatToTicks(beat, 0)));
}

void CConductor::MapLocationsToTicks(const std::vector<CLocation>& locations, std::map<CLocation, LONG>& set) const {
    for (const CLocation& location : locations)
        if (set.find(location) == set.end()) set.emplace(location, GetTickOfLocation(location));
}

// ---------------------------------------------------------------------------
// Measure/beat/tick text

void CConductor::LocationToMeasureBeatTick(const CLocation& location, int& measure, int& beat, int& tick,
                                           bool endFlag) const {
    int index = location.m_measure;
    const CSlice& slice = location.m_slice;
    LONG ticks = -1;  // before the start: beat 0, tick 0
    // With endFlag the start of a measure is told as the end of the one before: index 4 after a
    // 4/4 measure becomes index 3 with 1920 ticks. Index 0 has no earlier measure and stays.
    if (endFlag && index >= 1 && slice.IsNormal() && slice.IsZero()) {
        --index;
        ticks = meterForText(index).GetMeasureTicks();
    } else if (slice.IsNormal()) {
        ticks = std::max<LONG>(slice.ToTicks(), 0);
    } else if (slice.IsAfterEnd()) {
        ticks = meterForText(index).GetMeasureTicks();
    }
    LONG b = 0;
    LONG t = 0;
    if (ticks >= 0) meterForText(index).SplitTicks(ticks, b, t);
    CSong* song = GetSong();
    measure = (song ? song->GetFirstMeasureNumber() : 1) + index;
    beat = static_cast<int>(b) + 1;
    tick = static_cast<int>(t);
}

// Holds the position within the measure: in 4/4, beat 5 tick 0 is 4 * 480 = 1920, the measure's
// end, and higher beats give the same. Beat 4 tick 479 is 1919, one tick short of the end, and is
// taken as the start of the next measure.
CLocation CConductor::MeasureBeatTickToLocation(int measure, int beat, int tick) const {
    CSong* song = GetSong();
    const int index = measure - (song ? song->GetFirstMeasureNumber() : 1);
    const CMeterDef meter = meterForText(index);
    const std::int64_t length = meter.GetMeasureTicks();
    const std::int64_t ticks = std::clamp<std::int64_t>(std::int64_t(beat - 1) * meter.GetBeatTicks() + tick, 0,
                                                        length);
    if (ticks == length - 1) return CLocation(index + 1, ticksSlice(0));
    return CLocation(index, ticksSlice(static_cast<LONG>(ticks)));
}

// The format comes from the program, but only integer placeholders are
// substituted, so a stray conversion can never read past the three values.
void CConductor::FormatLocation(std::string& out, const CLocation& location, const char* format) const {
    int values[3];
    LocationToMeasureBeatTick(location, values[0], values[1], values[2], /*endFlag=*/false);
    out.clear();
    int next = 0;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && (p[1] == 'i' || p[1] == 'd')) {
            // Values go out in the order measure, beat, tick. A fourth placeholder prints nothing,
            // and a % before other characters is copied as it is.
            if (next < 3) out += std::to_string(values[next++]);
            ++p;
        } else {
            out += *p;
        }
    }
}

// Gathers three fields with spaces and tabs dropped, reads them as numbers and hands them to
// MeasureBeatTickToLocation. On failure it returns 0 with the format help in message and leaves
// location unchanged.
int CConductor::ParseLocation(const std::string& text, CLocation& location, std::string& message) const {
    std::string fields[3];
    int separators = 0;
    bool valid = true;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        if (separators >= 3) {
            valid = false;
            break;
        }
        if (c == '/' || c == ':' || c == '\\') {
            ++separators;
            continue;
        }
        // Six characters a field keep each number well inside the range of int, so the casts at
        // the end lose nothing.
        if (fields[separators].size() >= 6) {
            valid = false;
            break;
        }
        fields[separators] += c;
    }
    long values[3] = {0, 0, 0};
    if (valid && separators == 2) {
        for (int i = 0; i < 3 && valid; ++i) {
            // The C library's "%i": a leading 0 reads octal, 0x hexadecimal,
            // and what follows the number is ignored.
            const char* start = fields[i].c_str();
            char* end = nullptr;
            values[i] = std::strtol(start, &end, 0);
            if (end == start) valid = false;
        }
    } else {
        valid = false;
    }
    if (valid && (values[0] <= 0 || values[1] <= 0 || values[2] < 0)) valid = false;
    if (!valid) {
        message = kParseLocationMessage;
        return 0;
    }
    location = MeasureBeatTickToLocation(static_cast<int>(values[0]), static_cast<int>(values[1]),
                                         static_cast<int>(values[2]));
    return 1;
}

// ---------------------------------------------------------------------------
// Tempo

std::int32_t CConductor::GetTempoAtTick(LONG tick, bool includeNext, LONG* spanStart, LONG* spanEnd) const {
    // The last tempo event at or before tick wins, or kDefaultTempo if there is none. With events
    // at 0 and 960, tick 500 gives the first and a span of 0 to 960; with includeNext the event at
    // 960 is taken instead and the span starts there. Without a later event the span ends where
    // the last measure does.
    std::int32_t tempo = kDefaultTempo;
    LONG start = 0;
    LONG end = 0;
    bool ended = false;
    bool tookNext = false;
    if (CEventStream* stream = GetEventStream()) {
        for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext()) {
            if (!e->IsTempo()) continue;
            const auto* t = static_cast<const CEventTempo*>(e);
            if (t->GetTick() <= tick || (includeNext && !tookNext)) {
                if (t->GetTick() > tick) tookNext = true;
                tempo = t->GetTempo();
                start = t->GetTick();
                continue;
            }
            end = t->GetTick();
            ended = true;
            break;
        }
    }
    if (!ended) end = GetTickOfLocation(CLocation(GetMeasureCount(), ticksSlice(0)));
    if (spanStart) *spanStart = start;
    if (spanEnd) *spanEnd = end;
    return tempo;
}

// Weights each tempo by the ticks it holds: 120 for 480 ticks and 60 for 1440 give (57600 + 86400)
// / 1920 = 75. An empty or reversed range gives the tempo at from. changes becomes 1 when a tempo
// event divides the range, even if it repeats the same tempo.
double CConductor::GetAverageTempo(const CLocation& from, const CLocation& to, int* changes) const {
    const LONG a = GetTickOfLocation(from);
    const LONG b = GetTickOfLocation(to);
    if (changes) *changes = 0;
    if (a >= b) return GetTempoAtTick(a, /*includeNext=*/false, nullptr, nullptr);
    std::int64_t tempo = kDefaultTempo;
    LONG position = a;
    double sum = 0;
    int segments = 0;
    auto close = [&](LONG until) {
        // Tempo events before the range, or several on one tick, add no stretch here but still set
        // the tempo that the next stretch uses.
        if (until > position) {
            sum += double(until - position) * double(tempo);
            ++segments;
            position = until;
        }
    };
    if (CEventStream* stream = GetEventStream()) {
        for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext()) {
            if (e->GetTick() >= b) {
                close(b);
                break;
            }
            if (!e->IsTempo()) continue;
            close(e->GetTick());
            tempo = static_cast<const CEventTempo*>(e)->GetTempo();
        }
    }
    close(b);
    if (changes) *changes = segments > 1;
    return sum / double(b - a);
}

// Replaces the tempo events of a range with one at start and puts the former tempo back at end.
// The margin widens the range for deletion, so that events close to either edge do not survive
// beside the new ones.
void CConductor::SetTempoInRange(std::int32_t tempo, LONG start, LONG end, LONG margin) {
    CEventStream* stream = GetEventStream();
    if (!stream) return;
    CUndoManager* undo = songUndoManager();
    // The tempo in force after the range, the default when no event sets one.
    std::int32_t after = kDefaultTempo;
    for (CMidiEvent* e = stream->GetHead(); e && e->GetTick() <= end + margin; e = e->GetNext())
        if (e->IsTempo()) after = static_cast<const CEventTempo*>(e)->GetTempo();
    for (CMidiEvent* e = stream->GetHead(); e;) {
        CMidiEvent* next = e->GetNext();
        if (e->IsTempo() && e->GetTick() >= start - margin && e->GetTick() <= end + margin)
            e->Delete(RecordingManager(undo));
        e = next;
    }
    new CEventTempo(undo, stream, start, tempo, false);
    // A range with no length has no end to restore at, and the new tempo then holds until the next
    // event. An end within margin of the song's end gets no second event either.
    if (end > start && end < GetSongEndTick() - margin) new CEventTempo(undo, stream, end, after, false);
}

// A first tempo event at tick 960 has its value repeated at 0, so that the stretch before it does
// not fall back to the default. Nothing is added when the first one is at or before tick 0.
void CConductor::EnsureInitialTempo(CUndoManager* undo) {
    CEventStream* stream = GetEventStream();
    if (!stream) return;
    const CMidiEvent* first = stream->GetHead();
    while (first && !first->IsTempo()) first = first->GetNext();
    if (first && first->GetTick() <= 0) return;
    const std::int32_t tempo = first ? static_cast<const CEventTempo*>(first)->GetTempo() : kDefaultTempo;
    new CEventTempo(undo, stream, 0, tempo, false);
}

void CConductor::ClearTempoAndMeterEvents(CUndoManager* undo, bool tempo, bool other, bool measures) {
    if (CEventStream* stream = GetEventStream()) {
        if (tempo && other) {
            stream->Clear(RecordingManager(undo), false);
        } else if (tempo || other) {
            for (CMidiEvent* e = stream->GetHead(); e;) {
                CMidiEvent* next = e->GetNext();
                if (e->IsTempo() ? tempo : other) e->Delete(RecordingManager(undo));
                e = next;
            }
        }
    }
    // The whole array is replaced, not emptied, so pointers to the old measures must not be kept
    // across this call.
    if (measures) {
        PrepareModify(undo);
        CTrackMeasureArray* old = GetMeasureArray();
        ReplaceMeasureArray(new CConductorMeasureArray(undo, this));
        if (old) old->DeleteUndoable(RecordingManager(undo));
    }
}

// ---------------------------------------------------------------------------
// Tracks and marks

CTrack* CConductor::CreateTrack(CUndoManager* undo, bool addToPart, Placement placement, CTrack* reference,
                                bool initialControllers) {
    // The track gets as many measures as the conductor before a staff shows it. The result is null
    // without a track list or when the list adds nothing; without a current part the track is made
    // but gets no staff.
    CTrackList* list = GetTrackList();
    if (!list) return nullptr;
    CTrack* track = list->AddTrack(undo, placement, reference, initialControllers);
    if (!track) return nullptr;
    track->EnsureMeasureCount(undo, GetMeasureCount());
    CSong* song = GetSong();
    CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (addToPart && part) {
        CStaffDescription* beside = reference ? part->FindStaffDescriptionOfTrack(reference) : nullptr;
        part->AddStaffDescription(undo, track, placement, beside);
        track->SetHideWhenEmpty(undo, false);
    }
    return track;
}

void CConductor::CopyFrom(CUndoManager* undo, const CConductor* other) {
    CreateContents(undo, /*newStream=*/true, /*newMeasures=*/true);
    if (!other) return;
    GetConductorMeasures()->CopyFrom(undo, other->GetConductorMeasures());
    CopyTrackSettings(undo, other, /*keepNames=*/false, /*freeChannel=*/false);
    if (other->GetMeasureCount() > 0 && GetEventStream() && other->GetEventStream())
        GetEventStream()->CopyRange(undo, nullptr, other->GetEventStream(), false, 0, other->GetSongEndTick(), 0,
                                    nullptr);
}

void CConductor::MarkTracksDirty(int first, int last) {
    MarkMeasuresDirty(first, last);
    for (CTrack* track : songTracks(this, 0)) track->MarkMeasuresDirty(first, last);
}

void CConductor::MarkAllLayoutsChanged(CUndoManager* undo) {
    for (int i = 0; i < GetMeasureCount(); ++i) GetMeasureAt(i)->MarkLayoutChanged(undo);
}

void CConductor::MarkLayoutsChanged(CUndoManager* undo, int first, int last) {
    for (int i = std::max(first, 0); i <= last && i < GetMeasureCount(); ++i) GetMeasureAt(i)->MarkLayoutChanged(undo);
}

void CConductor::ClearLayoutChanged() {
    for (int i = 0; i < GetMeasureCount(); ++i) GetMeasureAt(i)->ClearLayoutState();
}

int CConductor::HasChangedLayout() const {
    for (int i = 0; i < GetMeasureCount(); ++i)
        if (GetMeasureAt(i)->GetLayoutState() == kLayoutChanged) return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Appending measures

void CConductor::AddMeasures(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping, int target,
                             FinalBarline finalBarline) {
    // target is the measure count wanted, not the number to add. The barline can move only once
    // the new measures exist, and the chains are compiled last so that they cover the new end.
    GetConductorMeasures()->Append(undo, meter, grouping, target);
    if (GetMeasureCount() == 0) return;
    if (finalBarline == FinalBarline::MovesToEnd) MoveFinalBarlineToEnd(undo, /*onlyWhenMoved=*/false, /*search=*/true);
    CompileBranchInstructions(undo, /*copyToActive=*/true);
}

void CConductor::AppendMeasures(int count, FinalBarline finalBarline, const CMeterDef* meter,
                                const CMeterDef* grouping) {
    const CMeterDef m = meter ? *meter : GetLastMeter();
    // With no grouping given, the default of the chosen meter is used, not the last measure's
    // grouping, which is what GetMeasure copies when it adds measures.
    const CMeterDef g = grouping ? *grouping : m.GetDefaultBeatGrouping();
    AddMeasures(songUndoManager(), m, g, GetMeasureCount() + count, finalBarline);
}

// Looks backwards from the last measure but one for a final barline, clears it and gives that
// style to the last measure. When 8 measures grow to 12 it goes from index 7 to 11. A measure that
// ends a repeat keeps its barline but still counts as found. With onlyWhenMoved nothing changes
// unless one was found.
void CConductor::MoveFinalBarlineToEnd(CUndoManager* undo, bool onlyWhenMoved, bool search) {
    const int count = GetMeasureCount();
    if (count == 0) return;
    bool found = false;
    if (search) {
        for (int i = count - 2; i >= 0; --i) {
            CConductorMeasure* m = GetMeasureAt(i);
            const CEngraveBarline* barline = m->GetBarline();
            if (!barline || barline->GetStyle() != kBarlineFinal) continue;
            if (!m->IsRepeatEnd()) {
                m->ClearBarline(undo);
                m->MarkColumnDirty();
            }
            found = true;
            break;
        }
    }
    if (onlyWhenMoved && !found) return;
    CConductorMeasure* last = GetMeasureAt(count - 1);
    CEngraveBarline* barline = last->GetOrAddEngraveBarline(undo, CreateMissing::Yes);
    if (barline->GetStyle() != kBarlineFinal) {
        barline->SetStyle(undo, kBarlineFinal);
        last->MarkColumnDirty();
    }
}

int CConductor::HasFinalBarline() const {
    const CConductorMeasure* last = GetConductorMeasures()->GetLast();
    return last && last->GetBarline() && last->GetBarline()->GetStyle() == kBarlineFinal;
}

// ---------------------------------------------------------------------------
// Repeat marks

void CConductor::SetRepeatStartAt(int index, bool flag, bool recompile) {
    CUndoManager* undo = songUndoManager();
    GetMeasure(index, undo, CreateMissing::Yes, FinalBarline::MovesToEnd)->SetRepeatStart(undo, flag, recompile);
}

void CConductor::SetRepeatEndAt(int index, bool flag, bool recompile) {
    CUndoManager* undo = songUndoManager();
    GetMeasure(index, undo, CreateMissing::Yes, FinalBarline::MovesToEnd)->SetRepeatEnd(undo, flag, recompile);
}

void CConductor::SetEndingAt(int index, int mask, int length, bool openFlag, bool recompile) {
    CUndoManager* undo = songUndoManager();
    CConductorMeasure* m = GetMeasure(index, undo, CreateMissing::Yes, FinalBarline::MovesToEnd);
    m->PrepareModify(undo);
    m->SetEndingMask(undo, mask, recompile);
    m->SetEndingLength(undo, length);
    m->SetOpenEnding(undo, openFlag);
    m->MarkDirty();
}

// index may name any measure under the ending, not just its first: with an ending at 4 of length
// 3, index 6 clears the one at 4. Nothing happens when no ending covers the index.
void CConductor::ClearEndingAt(int index) {
    CUndoManager* undo = songUndoManager();
    CConductorMeasure* m = GetMeasureAt(index);
    if (!m) return;
    if (!m->GetEndingMask()) {
        const int covering = FindEndingCovering(index);
        if (covering < 0) return;
        m = GetMeasureAt(covering);
    }
    m->SetEndingMask(undo, 0, /*recompile=*/true);
    m->SetEndingLength(undo, 0);
    m->SetOpenEnding(undo, false);
    m->MarkDirty();
}

// Starts at the measure before index, so an ending that begins at index itself is not found. The
// nearest ending decides: start 4 and length 3 reach 4 + 3 - 1 = 6, so index 6 gives 4 and index 7
// gives -1. A repeat end met on the way also gives -1.
int CConductor::FindEndingCovering(int index) const {
    for (int i = std::min(index, GetMeasureCount()) - 1; i >= 0; --i) {
        const CConductorMeasure* m = GetMeasureAt(i);
        if (m->IsRepeatEnd()) return -1;
        if (m->GetEndingMask()) return i + m->GetEndingLength() - 1 >= index ? i : -1;
    }
    return -1;
}

// The search includes index itself. found tells a hit on measure 0 from no hit, since both return
// 0.
int CConductor::FindNextRepeatEnd(int index, int& found) const {
    for (int i = std::max(index, 0); i < GetMeasureCount(); ++i) {
        if (GetMeasureAt(i)->IsRepeatEnd()) {
            found = 1;
            return i;
        }
    }
    found = 0;
    return 0;
}

int CConductor::IsRepeatEnd(int index) const {
    const CConductorMeasure* m = GetMeasureAt(index);
    return m && m->IsRepeatEnd();
}

// ---------------------------------------------------------------------------
// Play-order instructions

void CConductor::CompileBranchInstructions(CUndoManager* undo, bool copyToActive) {
    CRepeatCompiler(this, undo).Compile();
    CPlayOrderList order;
    BuildPlayOrder(undo, order, /*numberIsVisit=*/false, kCompiledChain);
    // Playback follows the active chains, so a compile does not change it until this copy; -1
    // stands for all measures.
    if (copyToActive) CopyCompiledInstructions(undo, /*keepHandEdited=*/false, -1);
}

void CConductor::CopyCompiledInstructions(CUndoManager* undo, bool keepHandEdited, int index) {
    if (index >= 0) {
        if (CConductorMeasure* m = GetMeasureAt(index)) m->CopyCompiledInstructions(undo, keepHandEdited);
        return;
    }
    for (int i = 0; i < GetMeasureCount(); ++i) GetMeasureAt(i)->CopyCompiledInstructions(undo, keepHandEdited);
}

void CConductor::ClearInstructionChains(CUndoManager* undo, int chain) {
    for (int i = 0; i < GetMeasureCount(); ++i) GetMeasureAt(i)->ClearInstructionChain(undo, chain);
}

// The new instruction's segment starts at first, so the previous instruction is made to continue
// there. The measure at attach is created if missing, with the final barline left where it is.
CBranchInstruction* CConductor::AddBranchInstruction(CUndoManager* undo, int chain, CBranchInstruction* previous,
                                                     int first, int attach, int continuation, const std::string& label,
                                                     int count, int pass) {
    CConductorMeasure* m = GetMeasure(attach, undo, CreateMissing::Yes, FinalBarline::Stays);
    CBranchInstruction* instruction = m->AppendBranchInstruction(undo, chain, first, continuation, label, count, pass);
    if (previous) previous->SetContinuation(undo, first);
    return instruction;
}

// Keeps jump targets right when measures first to last are inserted or removed. For 4 to 5, an
// insertion moves target 6 to 8 and a removal moves it to 4, while target 3 stays. A target inside
// the removed measures becomes the measure after the instruction's own. Targets from
// kFirstNonMeasureTarget on are not shifted, and only active chains are changed.
void CConductor::ShiftInstructionTargets(CUndoManager* undo, bool inserting, int first, int last) {
    const int n = last - first + 1;
    for (int i = 0; i < GetMeasureCount(); ++i) {
        CConductorMeasure* m = GetMeasureAt(i);
        for (CBranchInstruction* p = m->GetChainHead(kActiveChain); p; p = p->GetNext()) {
            const int c = p->GetContinuation();
            if (c >= kFirstNonMeasureTarget || c < first) continue;
            if (inserting)
                p->SetContinuation(undo, c + n);
            else if (c > last)
                p->SetContinuation(undo, c - n);
            else
                p->SetContinuation(undo, m->GetIndex() + 1);
        }
    }
}

// Walks the song as it would be played. Each arrival raises a measure's counter from -1, so a
// first visit is 0, and the instruction at its cursor fires when its pass is no higher. Give
// measure 3 a pass 0 jump to 0 and then a pass 1 jump to 4: measures 0 to 3 are listed twice and
// the walk goes on at 4. A fired instruction moves the cursor on, so none fires twice and the walk
// comes to an end.
void CConductor::BuildPlayOrder(CUndoManager*, CPlayOrderList& list, bool numberIsVisit, int chain) {
    list.Clear();
    const int count = GetMeasureCount();
    for (int i = 0; i < count; ++i) {
        CConductorMeasure* m = GetMeasureAt(i);
        m->SetVisitCounter(-1);
        m->SetWalkCursor(m->GetChainHead(chain));
    }
    int i = 0;
    int segmentStart = 0;
    while (i >= 0 && i < count) {
        CConductorMeasure* m = GetMeasureAt(i);
        m->SetVisitCounter(m->GetVisitCounter() + 1);
        CBranchInstruction* instruction = m->GetWalkCursor();
        if (instruction && instruction->GetPass() <= m->GetVisitCounter()) {
            m->SetWalkCursor(instruction->GetNext());
            list.Append(segmentStart, i, numberIsVisit ? m->GetVisitCounter() : instruction->GetCount(),
                        instruction->GetLabel(), instruction);
            // A continuation at or past the measure count ends the loop, as kContinueAtSongEnd,
            // 16001, does in a song with fewer measures.
            segmentStart = i = instruction->GetContinuation();
            continue;
        }
        ++i;
    }
    // With nothing fired the song plays straight through. The null instruction marks this entry,
    // and the played-tick methods skip it and fall back to plain ticks.
    if (list.GetCount() == 0) list.Append(0, count - 1, 0, "end of song", nullptr);
}

// BuildPlayOrder uses the same cursors and counters, so they must be reset after it before
// playback starts from them.
void CConductor::ResetPlaybackCounters() {
    for (int i = 0; i < GetMeasureCount(); ++i) {
        CConductorMeasure* m = GetMeasureAt(i);
        m->SetWalkCursor(m->GetChainHead(kActiveChain));
        m->SetVisitCounter(-1);
    }
}

// Finds the segment of the play order that holds the tick. If 4/4 measures 0 to 1 are played
// twice, each entry is 3840 ticks long; played tick 5000 lies in the second, at 5000 - 3840 = 1160
// in measure 0. Past the listed segments it returns 0, with the tick read as a plain song
// position.
int CConductor::GetLocationOfPlayedTick(LONG playedTick, CLocation& location, int& pass) {
    pass = 0;
    if (playedTick <= 0) {
        location = CLocation(0, ticksSlice(0));
        return 1;
    }
    CPlayOrderList order;
    BuildPlayOrder(nullptr, order, /*numberIsVisit=*/false, kActiveChain);
    std::int64_t before = 0;
    // Every segment counts, the first pass of a one-measure repeat (which
    // continues at its own measure) included, so that this stays the inverse
    // of GetPlayedTickOfLocation.
    for (const SPlayOrderEntry& e : order.GetEntries()) {
        if (!e.instruction) continue;
        const LONG start = GetMeasureStartTick(e.first);
        const std::int64_t played = before + GetMeasureStartTick(e.last + 1) - start;
        // A tick on the border of two segments counts as the end of the earlier one.
        if (played >= playedTick) {
            location = GetLocationOfTick(static_cast<LONG>(start + playedTick - before));
            pass = e.instruction->GetPass();
            return 1;
        }
        before = played;
    }
    location = GetLocationOfTick(playedTick);
    return 0;
}

// n counts passings from 0. With 4/4 measures 0 to 1 played twice, the start of measure 1 gives
// 1920 for n = 0 and 3840 + 1920 = 5760 for n = 1. With fewer passings the last one is used; a
// location not reached gives the whole played length, or its plain tick when no instruction fired.
void CConductor::GetPlayedTickOfLocation(LONG& tick, const CLocation& location, int n) {
    CPlayOrderList order;
    BuildPlayOrder(nullptr, order, /*numberIsVisit=*/false, kActiveChain);
    std::int64_t played = 0;
    bool hit = false;
    std::int64_t latest = 0;
    for (const SPlayOrderEntry& e : order.GetEntries()) {
        if (!e.instruction) continue;
        const LONG start = GetMeasureStartTick(e.first);
        if (location.m_measure >= e.first && location.m_measure <= e.last) {
            latest = GetTickOfLocation(location) + played - start;
            hit = true;
            if (n <= 0) {
                tick = static_cast<LONG>(latest);
                return;
            }
            --n;
        }
        played += GetMeasureStartTick(e.last + 1) - start;
    }
    if (hit)
        tick = static_cast<LONG>(latest);
    else if (played > 0)
        tick = static_cast<LONG>(std::min<std::int64_t>(played, INT32_MAX));
    else
        tick = GetTickOfLocation(location);
}

void CConductor::GetPlayedLength(LONG& ticks) {
    const int count = GetMeasureCount();
    CSong* song = GetSong();
    int last = count - 1;
    if (song) last = std::min(last, song->GetViewRangeEnd());
    // The start of the measure past the song's end lies in no segment, so the total comes back. A
    // view range that ends earlier gives a real measure, and 100 then asks for a passing so late
    // that in practice the last one is used.
    GetPlayedTickOfLocation(ticks, CLocation(last + 1, ticksSlice(0)), 100);
}

// Compares what the repeat marks compile to with the active chains. The compile runs in a
// transaction, if one can be opened, that is rolled back on success and on failure, so the stored
// chains come out as they were.
int CConductor::MatchesCompiledOrder() {
    if (GetMeasureCount() == 0) return 1;  // nothing to compile, nothing to differ
    CSong* song = GetSong();
    CUndoManager* undo = song ? song->GetUndoManager() : nullptr;
    const bool open = undo && undo->BeginTransaction("temp compile branch instructions", 0) != nullptr;
    CPlayOrderList compiled;
    try {
        CRepeatCompiler(this, open ? undo : nullptr).Compile();
        BuildPlayOrder(nullptr, compiled, /*numberIsVisit=*/false, kCompiledChain);
    } catch (...) {
        if (open) undo->RollBackTransaction();
        throw;
    }
    // The compiled order had to be read before this, because the rollback puts the former chains
    // back.
    if (open) undo->RollBackTransaction();
    CPlayOrderList active;
    BuildPlayOrder(nullptr, active, /*numberIsVisit=*/false, kActiveChain);
    return compiled.HasSameOrder(active);
}

void CConductor::RecompileOldBranchInstructions() {
    for (int i = 0; i < GetMeasureCount(); ++i) {
        const CBranchInstruction* head = GetMeasureAt(i)->GetChainHead(kActiveChain);
        if (head && head->GetCount() == kOldChainHeadPass) {
            CompileBranchInstructions(songUndoManager(), /*copyToActive=*/true);
            return;
        }
    }
}

}  // namespace KE
