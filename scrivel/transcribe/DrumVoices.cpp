#include "scrivel/transcribe/DrumVoices.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "scrivel/engrave/WrittenValue.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

// The engraving drops a remainder this short instead of tying it on.
constexpr std::int32_t kLongestUntiedRemainder = 29;

constexpr int kAcousticBassDrum = 35;
constexpr int kBassDrum = 36;
constexpr int kPedalHiHat = 44;

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The longest start of the span that the engraving writes as one value
// outside tuplets.
std::int32_t plainUntiedLength(std::int32_t position, std::int32_t length, const CMeterDef& grouping) {
    // The engraving refuses such a grouping anyway; nothing to shorten against.
    if (!isPowerOfTwo(grouping.GetDenominator())) return length;
    // A shortened value may itself leave a remainder: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        const SWrittenValue v = ComputeWrittenValue(false, TicksTo256ths(position), TicksTo256ths(length), grouping);
        const std::int32_t remainder = static_cast<std::int32_t>(Ticks256thsToTicks(v.remainder));
        if (remainder <= kLongestUntiedRemainder || remainder >= length) return length;
        length -= remainder;
    }
    return length;
}

// The same inside a triplet or quintuplet zone, judged in the zone's nominal
// lengths as the engraving judges them there.
std::int32_t tupletUntiedLength(std::int32_t position, std::int32_t length, const CWrittenZone& zone) {
    const int t = zone.tuplet;
    if (t != 3 && t != 5) return length;
    const int n = t == 3 ? 2 : 4;
    const auto nominal = [&](std::int64_t ticks) { return static_cast<LONG>(t * ticks * 2 / (n * 15)); };
    const auto real = [&](std::int64_t x) { return static_cast<std::int32_t>(x * n * 15 / (2 * t)); };
    const LONG unit = nominal(zone.end - zone.start) / t;
    if (unit <= 0) return length;
    const LONG half = std::max<LONG>(unit / 2, 1);
    const LONG x = nominal(position - zone.start);
    const LONG w = nominal(length);
    // The values written whole from a unit or half-unit offset.
    if (x % unit == 0 && (w == unit || w == half || w == 2 * unit || w == 4 * unit ||
                          (t == 3 && (x == 0 || x == 3 * half) && w == 3 * half)))
        return length;
    if (x % half == 0 && (w == unit || w == half || w == 2 * unit)) return length;
    // Otherwise only what lies in the hit's own unit is.
    const LONG inUnit = x % unit;
    const LONG within = std::min(w, unit - inUnit);
    const SWrittenValue sub = WriteSubdivisionValue(false, inUnit, within);
    const LONG kept = within - sub.remainder;
    if (kept <= 0) return length;
    return std::min(length, real(kept));
}

CMeterDef beatGrouping(const CWrittenMeasure& measure, const CConductor* conductor) {
    if (conductor && measure.GetIndex() < conductor->GetMeasureCount())
        return conductor->GetBeatGrouping(measure.GetIndex());
    return measure.GetMeter().GetDefaultBeatGrouping();
}

// Each hit of the voice lasts to the next hit of the voice, the barline or
// the edge of a tuplet zone, as far as it can be written without a tie.
void endHits(CWrittenTrack& written, CWrittenMeasure& measure, int voice, const CMeterDef& grouping) {
    std::vector<CWrittenSlice*> hits;
    for (const auto& s : measure.GetSlices())
        if (s->HasStruckPiece(voice)) hits.push_back(s.get());
    for (size_t k = 0; k < hits.size(); ++k) {
        const std::int32_t from = hits[k]->GetTick();
        std::int32_t to = k + 1 < hits.size() ? hits[k + 1]->GetTick() : measure.GetLength();
        const CWrittenZone zone = measure.GetZoneAt(from);
        if (zone.tuplet > 0) {
            to = std::min(to, zone.end);
        } else {
            for (const CWrittenZone& z : measure.GetZones())
                if (z.tuplet > 0 && z.start > from) {
                    to = std::min(to, z.start);
                    break;
                }
        }
        if (to <= from) continue;
        const std::int32_t length = zone.tuplet > 0 ? tupletUntiedLength(from, to - from, zone)
                                                    : plainUntiedLength(from, to - from, grouping);
        const SMeasurePos end = written.Normalise(SMeasurePos(measure.GetIndex(), from + length));
        for (CWrittenSegment* p : hits[k]->GetPieces())
            if (p->voice == voice) written.SetNoteEnd(p->note, end, nullptr);
    }
}

}  // namespace

bool IsWrittenAsDrumKit(const CTrack& track) { return track.IsDrumTrack() && track.GetStaffLineCount() != 1; }

bool IsFootDrumKey(int key) { return key == kAcousticBassDrum || key == kBassDrum || key == kPedalHiHat; }

void WriteDrumVoices(CWrittenTrack& written, const CConductor* conductor) {
    for (const auto& note : written.GetNotes()) {
        if (note->deleted || note->pieces.empty()) continue;
        while (note->pieces.size() > 1) written.DeletePiece(note->pieces.back(), nullptr);
        note->pieces.front()->voice = IsFootDrumKey(note->pitch & 127) ? kWrittenVoiceLower : kWrittenVoiceUpper;
    }
    for (int i = 0; i < written.GetMeasureCount(); ++i) {
        CWrittenMeasure& measure = *written.GetMeasure(i);
        const bool played = std::any_of(measure.GetSlices().begin(), measure.GetSlices().end(),
                                        [](const auto& s) { return !s->IsEmpty(); });
        if (!played) continue;
        // Both voices throughout: a silent voice shows its rests.
        measure.SetSplitRegion(0, measure.GetLength(), true);
        measure.NormaliseZones();
        const CMeterDef grouping = beatGrouping(measure, conductor);
        const std::vector<CWrittenZone> zones = measure.GetZones();
        for (int voice : {kWrittenVoiceUpper, kWrittenVoiceLower}) {
            endHits(written, measure, voice, grouping);
            // A voice that comes in late, or not at all, starts with a rest;
            // so does each stretch of tuplets, which a rest must not run into.
            for (const CWrittenZone& z : zones) {
                CWrittenSlice* start = measure.FindOrCreateSlice(z.start);
                if (!start->HasStruckPiece(voice)) start->restMarks |= 1u << voice;
            }
        }
    }
}

}  // namespace KE
