#include "scrivel/engrave/OrnamentSpans.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

namespace {

// How far back an ornament that reaches into a measure is looked for; longer
// figures are anchored again at their continuation pieces.
constexpr int kLookBackMeasures = 64;

// Per track and measure within a scan scope: 0 not looked at yet, 1 holds an
// ornament, 2 holds none.
constexpr unsigned char kHoldsNone = 2;
struct SOrnamentScanMemory {
    int depth = 0;
    std::unordered_map<const CTrack*, std::vector<unsigned char>> holds;
    // The track asked about last, as a run asks about one track's measures in turn.
    const CTrack* lastTrack = nullptr;
    std::vector<unsigned char>* lastHolds = nullptr;
};
thread_local SOrnamentScanMemory t_ornamentScan;

// The highest measure from `m` down to `first` not known to hold no
// ornament, or first - 1: the look-back mostly passes empty measures, so
// they are skipped eight at a time.
int SkipKnownEmpty(const std::vector<unsigned char>& known, int m, int first) {
    constexpr std::uint64_t kAllNone = 0x0101010101010101ULL * kHoldsNone;
    while (m - 7 >= first) {
        std::uint64_t word;
        std::memcpy(&word, known.data() + (m - 7), sizeof word);
        if (word != kAllNone) break;
        m -= 8;
    }
    while (m >= first && known[size_t(m)] == kHoldsNone) --m;
    return m;
}

}  // namespace

COrnamentScanScope::COrnamentScanScope() { ++t_ornamentScan.depth; }

COrnamentScanScope::~COrnamentScanScope() {
    if (--t_ornamentScan.depth == 0) {
        t_ornamentScan.holds.clear();
        t_ornamentScan.lastTrack = nullptr;
        t_ornamentScan.lastHolds = nullptr;
    }
}

int OrnamentVoiceOf(int voice) { return voice == kVoiceUpper || voice == kVoiceLower ? voice : kVoiceSingle; }

// continuation pieces of a figure share its range).
std::vector<SOrnamentSpan> OrnamentsOver(CTrack& track, int index) {
    std::vector<SOrnamentSpan> spans;
    const int first = std::max(0, index - kLookBackMeasures);
    std::vector<unsigned char>* known = nullptr;
    if (t_ornamentScan.depth > 0) {
        if (t_ornamentScan.lastTrack != &track) {
            t_ornamentScan.lastHolds = &t_ornamentScan.holds[&track];
            t_ornamentScan.lastTrack = &track;
        }
        known = t_ornamentScan.lastHolds;
        if (known->size() < size_t(index + 2)) known->resize(size_t(index + 2), 0);
    }
    for (int m = index + 1; m >= first; --m) {
        if (known) {
            m = SkipKnownEmpty(*known, m, first);
            if (m < first) break;
        }
        CTrackMeasure* measure = track.GetHeldMeasure(m);
        bool holds = false;
        for (CTrackMeasureSlice* slice = measure ? measure->GetFirstSlice() : nullptr; slice; slice = slice->GetNext())
            for (CTrackMeasureOrnament* o = slice->GetFirstOrnament(); o; o = o->GetNextOrnament()) {
                holds = true;
                SOrnamentSpan span;
                int inclusive = 0;
                o->GetSpan(span.start, span.end, inclusive);
                span.inclusive = inclusive != 0;
                if (span.end.m_measure < index || span.start.m_measure > index) continue;
                span.ornament = dynamic_cast<CEngraveOrnament*>(o);
                span.group = dynamic_cast<CEngraveGraceNoteGroup*>(o);
                if (!span.ornament && !span.group) continue;
                span.type = span.ornament ? span.ornament->GetOrnamentType() : span.group->GetOrnamentType();
                const bool known = std::any_of(spans.begin(), spans.end(), [&](const SOrnamentSpan& s) {
                    return s.type == span.type && s.start == span.start && s.end == span.end &&
                           bool(s.group) == bool(span.group);
                });
                if (!known) spans.push_back(span);
            }
        if (known) (*known)[size_t(m)] = holds ? 1 : kHoldsNone;
    }
    return spans;
}

const SOrnamentSpan* GroupAt(const std::vector<SOrnamentSpan>& spans, const CLocation& at) {
    for (const SOrnamentSpan& s : spans)
        if (s.group && s.Covers(at)) return &s;
    return nullptr;
}

const SOrnamentSpan* OrnamentAt(const std::vector<SOrnamentSpan>& spans, const CLocation& at) {
    for (const SOrnamentSpan& s : spans)
        if (s.ornament && s.type >= kOrnamentTrill && s.type <= kOrnamentTremoloPair && s.Covers(at)) return &s;
    return nullptr;
}

std::map<OrnamentNoteKey, CEngraveNote*> EngravedNotesOf(CTrackMeasure& measure) {
    std::map<OrnamentNoteKey, CEngraveNote*> notes;
    for (CTrackMeasureSlice* slice = measure.GetFirstSlice(); slice; slice = slice->GetNext())
        for (CTrackMeasureNote* n : slice->GetNotes())
            if (auto* note = dynamic_cast<CEngraveNote*>(n))
                notes.emplace(
                    OrnamentNoteKey(slice->GetValue().ToTicks(), OrnamentVoiceOf(note->GetVoice()), note->GetPitch()),
                    note);
    return notes;
}

}  // namespace KE
