#include "scrivel/engrave/OrnamentSpans.h"

#include <algorithm>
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
struct SOrnamentScanMemory {
    int depth = 0;
    std::unordered_map<const CTrack*, std::vector<unsigned char>> holds;
};
thread_local SOrnamentScanMemory t_ornamentScan;

}  // namespace

COrnamentScanScope::COrnamentScanScope() { ++t_ornamentScan.depth; }

COrnamentScanScope::~COrnamentScanScope() {
    if (--t_ornamentScan.depth == 0) t_ornamentScan.holds.clear();
}

int OrnamentVoiceOf(int voice) { return voice == kVoiceUpper || voice == kVoiceLower ? voice : kVoiceSingle; }

// continuation pieces of a figure share its range).
std::vector<SOrnamentSpan> OrnamentsOver(CTrack& track, int index) {
    std::vector<SOrnamentSpan> spans;
    const int first = std::max(0, index - kLookBackMeasures);
    std::vector<unsigned char>* known = nullptr;
    if (t_ornamentScan.depth > 0) {
        known = &t_ornamentScan.holds[&track];
        if (known->size() < size_t(index + 2)) known->resize(size_t(index + 2), 0);
    }
    for (int m = index + 1; m >= first; --m) {
        if (known && (*known)[size_t(m)] == 2) continue;
        CTrackMeasure* measure = track.GetMeasure(m, nullptr, CreateMissing::No);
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
        if (known) (*known)[size_t(m)] = holds ? 1 : 2;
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
