#include "scrivel/transcribe/KeySignaturePlan.h"

#include <cstdint>

#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/MeasureGrid.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

// Count and kind of the major key on each tonic, C to B (C sharp and F sharp
// are written with five and six flats).
const LONG kTonicCount[12] = {0, 5, 2, 3, 4, 1, 6, 1, 4, 3, 2, 5};
const LONG kTonicKind[12] = {kKeyNoAccidentals, kKeyFlats,  kKeySharps, kKeyFlats,  kKeySharps, kKeyFlats,
                             kKeyFlats,         kKeySharps, kKeyFlats,  kKeySharps, kKeyFlats,  kKeySharps};
const int kMajorScale[12] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};

std::vector<CEventKeySig*> keyEvents(const CEventStream* stream) {
    std::vector<CEventKeySig*> out;
    if (!stream) return out;
    for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext())
        if (auto* k = dynamic_cast<CEventKeySig*>(e)) out.push_back(k);
    return out;
}

}  // namespace

CKeySigDef GetKeyWithoutAccidentals() { return CKeySigDef(0, kKeyNoAccidentals); }

const SWrittenKey& CKeySignaturePlan::GetKey(int measure) const {
    return measure >= 0 && measure < static_cast<int>(measures.size()) ? measures[measure] : rest;
}

void CKeySignaturePlan::ApplyTo(CWrittenTrack& written) const {
    for (int i = 0; i < written.GetMeasureCount(); ++i) written.GetMeasure(i)->key = GetKey(i);
}

CKeySignaturePlan CKeySignaturePlan::Uniform(const CKeySigDef& key, bool keyChangeFlag) {
    CKeySignaturePlan plan;
    SWrittenKey k;
    k.key = key;
    k.set = true;
    k.keyChange = 0;
    plan.measures.push_back(k);
    k.keyChange = keyChangeFlag ? 1 : 0;
    plan.rest = k;
    return plan;
}

CKeySignaturePlan CKeySignaturePlan::FromKeyEvents(const CConductor& conductor, const CMeasureGrid& grid,
                                                   bool concertPitch) {
    return FromKeyEvents(conductor.GetEventStream(), grid, concertPitch);
}

CKeySignaturePlan CKeySignaturePlan::FromKeyEvents(const CEventStream* stream, const CMeasureGrid& grid,
                                                   bool concertPitch) {
    CKeySignaturePlan plan;
    SWrittenKey previous;
    previous.key = GetKeyWithoutAccidentals();
    previous.givenAsWritten = !concertPitch;
    previous.keyChange = 1;
    previous.set = true;
    int next = 0;
    for (CEventKeySig* e : keyEvents(stream)) {
        const int m = grid.GetMeasureOfTick(e->GetTick());
        SWrittenKey key = previous;
        key.key = CKeySigDef(e->GetCount(), e->GetKind());
        for (int i = next; i <= m; ++i) {
            if (i >= static_cast<int>(plan.measures.size())) plan.measures.resize(i + 1);
            plan.measures[i] = i == m ? key : previous;
        }
        if (m + 1 > next) next = m + 1;
        previous = key;
        plan.consumedEvents.push_back(e);
    }
    if (static_cast<int>(plan.measures.size()) > next) plan.measures.resize(next);
    plan.rest = previous;
    return plan;
}

CKeySigDef DetectKeySignature(const std::vector<const CWrittenTrack*>& tracks) {
    std::int64_t bins[12] = {};
    // Accidentals a key needs: in each measure of each staff, one for every
    // pitch class outside its scale that a note starts on there.
    std::int64_t accidentals[12] = {};
    for (const CWrittenTrack* t : tracks) {
        for (int i = 0; i < t->GetMeasureCount(); ++i) {
            int measureClasses = 0;
            for (const auto& s : t->GetMeasure(i)->GetSlices()) {
                for (const CWrittenSegment* p : s->GetPieces()) {
                    const CWrittenNote* n = p->note;
                    if (!n->end.IsDefined()) continue;
                    const int pc = ((n->pitch % 12) + 12) % 12;
                    if (!p->IsTied()) measureClasses |= 1 << pc;
                    // Once per piece: a tied note counts as often as it is written.
                    const std::int64_t length = t->Distance(n->GetStart(), n->end);
                    if (length > 0) bins[pc] += length;
                }
            }
            // A measure that starts no note (most of a many-track song) needs none.
            if (measureClasses == 0) continue;
            for (int tonic = 0; tonic < 12; ++tonic)
                for (int pc = 0; pc < 12; ++pc)
                    if ((measureClasses & (1 << pc)) && !kMajorScale[(pc - tonic + 12) % 12]) ++accidentals[tonic];
        }
    }
    // The key that needs the fewest accidentals over the song: a few long
    // chords outside the tune's key must not outweigh every bar of the tune.
    // On equal counts the scale that holds the most note length, then the
    // lower tonic (C major without notes).
    int best = 0;
    std::int64_t bestScore = -1;
    for (int tonic = 0; tonic < 12; ++tonic) {
        std::int64_t score = 0;
        for (int pc = 0; pc < 12; ++pc)
            if (kMajorScale[(pc - tonic + 12) % 12]) score += bins[pc];
        if (bestScore < 0 || accidentals[tonic] < accidentals[best] ||
            (accidentals[tonic] == accidentals[best] && score > bestScore)) {
            best = tonic;
            bestScore = score;
        }
    }
    return CKeySigDef(kTonicCount[best], kTonicKind[best]);
}

CKeySignaturePlan PlanSongKeySignatures(const CConductor& conductor, const CMeasureGrid& grid,
                                        const std::vector<const CWrittenTrack*>& tracks, int keyCount, int keyKind,
                                        bool keyChangeFlag, bool concertPitch) {
    if (conductor.GetKeyFromFile()) {
        const std::vector<CEventKeySig*> events = keyEvents(conductor.GetEventStream());
        if (events.size() == 1 && events.front()->GetCount() == 0) {
            CKeySignaturePlan plan = CKeySignaturePlan::Uniform(DetectKeySignature(tracks), keyChangeFlag);
            plan.consumedEvents.push_back(events.front());
            return plan;
        }
        if (!events.empty()) return CKeySignaturePlan::FromKeyEvents(conductor, grid, concertPitch);
    }
    if (keyCount < 0) return CKeySignaturePlan::Uniform(DetectKeySignature(tracks), keyChangeFlag);
    CKeySignaturePlan plan = CKeySignaturePlan::Uniform(CKeySigDef(keyCount, keyKind), false);
    return plan;
}

std::optional<CKeySignaturePlan> PlanTrackKeySignatures(const CTrack& track, const CMeasureGrid& grid,
                                                        bool concertPitch) {
    if (track.IsConductor() || keyEvents(track.GetEventStream()).empty()) return std::nullopt;
    return CKeySignaturePlan::FromKeyEvents(track.GetEventStream(), grid, concertPitch);
}

}  // namespace KE
