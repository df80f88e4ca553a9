#include "tools/songtool/WrittenScoreDump.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "scrivel/engrave/BeamAndTie.h"
#include "scrivel/engrave/DrumPositions.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/PitchSpelling.h"
#include "scrivel/engrave/WrittenMeasure.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/transcribe/TupletKinds.h"
#include "tools/songtool/Json.h"

namespace songtool {

namespace {

using namespace KE;

std::string num(long long v) { return std::to_string(v); }

// One written piece of the measure: where it starts and where it stops
// sounding inside the measure.
struct SPiece {
    CEngraveNote* note = nullptr;
    LONG start = 0;
    LONG end = 0;
};

struct SZoneSpan {
    LONG start = 0;
    LONG end = 0;
    int tuplet = 0;
};

// A head that goes on into the next measure: how it was spelled.
struct SCarriedHead {
    int staffPosition = 0;
    int accidental = kNoAccidentalCode;
    int clef = kClefTreble;
};

LONG ticksOf(const CSlice& s) { return s.ToTicks(); }

// The zones each voice is written in: single zones for voice 0, upper and
// lower zones for voices 1 and 2.
std::vector<SZoneSpan> zonesOfVoice(const CTrackMeasure& measure, int voice) {
    std::vector<SZoneSpan> out;
    for (CTrackMeasureZone* z = measure.GetFirstZone(); z; z = z->GetNext())
        if (z->GetVoiceGroup() == voice)
            out.push_back({ticksOf(z->GetStart()), ticksOf(z->GetEndSlice()), z->GetTupletNumber()});
    return out;
}

std::vector<SPiece> piecesOf(const CTrackMeasure& measure, LONG length) {
    std::vector<SPiece> out;
    const int index = measure.GetIndex();
    for (CTrackMeasureSlice* s = measure.GetFirstSlice(); s; s = s->GetNext()) {
        const LONG start = ticksOf(s->GetValue());
        if (start >= length) continue;
        for (CTrackMeasureNote* n : s->GetNotes()) {
            auto* e = static_cast<CEngraveNote*>(n);
            LONG end = length;
            if (CEngraveNote* next = e->GetNextNotePiece()) {
                const CLocation at = next->GetSlice()->GetLocation();
                if (at.m_measure == index) end = ticksOf(at.m_slice);
            } else {
                const CLocation& at = e->GetWrittenEnd();
                if (at.m_measure == index) end = ticksOf(at.m_slice);
            }
            out.push_back({e, start, std::min(end, length)});
        }
    }
    return out;
}

// The track measure's chords and rests as the engraving steps read them:
// in each voice a chord lasts to the voice's next start or end, and the
// stretches of its zones without notes are rests.
SWrittenMeasure populate(const CTrackMeasure& measure, std::map<const CEngraveNote*, SHeadRef>& refs,
                         const std::map<int, SCarriedHead>& carried) {
    SWrittenMeasure m;
    m.index = measure.GetIndex();
    m.meter = measure.GetMeter();
    m.grouping = measure.GetBeatGrouping();
    m.length = ticksOf(measure.GetLength());
    const std::vector<SPiece> pieces = piecesOf(measure, m.length);
    for (int voice = 0; voice <= 2; ++voice) {
        const std::vector<SZoneSpan> zones = zonesOfVoice(measure, voice);
        std::set<LONG> points;
        for (const SZoneSpan& z : zones) points.insert({z.start, z.end});
        for (const SPiece& p : pieces)
            if (p.note->GetVoice() == voice) points.insert({p.start, p.end});
        for (const SZoneSpan& z : zones) {
            for (auto it = points.lower_bound(z.start); it != points.end() && *it < z.end; ++it) {
                const LONG a = *it;
                const LONG b = std::min(*std::next(it), z.end);
                SWrittenChord chord;
                chord.voice = voice;
                chord.position = a;
                chord.duration = b - a;
                if (z.tuplet) {
                    chord.tuplet = z.tuplet;
                    chord.tupletStart = z.start;
                    chord.tupletLength = z.end - z.start;
                }
                chord.clef = measure.GetClefAt(CSlice::FromTicks(a), true);
                bool sounding = false;
                for (const SPiece& p : pieces) {
                    if (p.note->GetVoice() != voice) continue;
                    if (p.start == a) {
                        SWrittenHead head;
                        head.pitch = p.note->GetPitch();
                        chord.heads.push_back(head);
                    } else if (p.start < a && p.end > a) {
                        sounding = true;
                    }
                }
                if (chord.heads.empty() && sounding && !m.chords.empty() && m.chords.back().voice == voice &&
                    m.chords.back().position + m.chords.back().duration == a) {
                    // A held note without a piece here: its chord goes on.
                    m.chords.back().duration += b - a;
                    continue;
                }
                chord.rest = chord.heads.empty();
                std::stable_sort(chord.heads.begin(), chord.heads.end(),
                                 [](const SWrittenHead& x, const SWrittenHead& y) { return x.pitch > y.pitch; });
                m.chords.push_back(chord);
            }
        }
    }
    // Heads and their pieces, then the ties between them.
    for (const SPiece& p : pieces)
        for (size_t c = 0; c < m.chords.size(); ++c) {
            SWrittenChord& chord = m.chords[c];
            if (chord.rest || chord.voice != p.note->GetVoice() || chord.position != p.start) continue;
            for (size_t h = 0; h < chord.heads.size(); ++h)
                if (chord.heads[h].pitch == p.note->GetPitch() && !refs.count(p.note) &&
                    std::none_of(refs.begin(), refs.end(),
                                 [&](const auto& r) { return r.second.chord == int(c) && r.second.head == int(h); })) {
                    refs[p.note] = {int(c), int(h)};
                    break;
                }
        }
    for (const auto& [note, ref] : refs) {
        SWrittenHead& head = m.Head(ref);
        if (note->IsTiedFromPrevious()) {
            auto before = refs.find(note->GetPrevNotePiece());
            if (before != refs.end()) {
                head.tiedFrom = before->second;
            } else {
                head.tiedFromEarlierMeasure = true;
                head.chainStartsInEarlierMeasure = true;
                auto c = carried.find(head.pitch);
                if (c != carried.end()) {
                    head.earlierStaffPosition = c->second.staffPosition;
                    head.earlierAccidental = c->second.accidental;
                    head.earlierClef = c->second.clef;
                }
            }
        }
        if (CEngraveNote* next = note->GetNextNotePiece()) {
            auto after = refs.find(next);
            if (after != refs.end())
                head.tiedTo = after->second;
            else
                head.tiedToNextMeasure = true;
        }
    }
    return m;
}

std::string clefName(int clef) {
    switch (clef) {
    case kClefTreble:
        return "\"treble\"";
    case kClefBass:
        return "\"bass\"";
    case kClefPercussion:
        return "\"percussion\"";
    default:
        return num(clef);
    }
}

// The accidental a reader sees: none, or "#", "x", "n", "b", "bb" (in
// parentheses when it is a courtesy accidental).
std::string shownAccidental(int code) {
    static const char* const names[] = {"", "#", "x", "n", "b", "bb"};
    if (code >= 1 && code <= 5) return names[code];
    if (code >= 9 && code <= 13) return std::string("(") + names[code - 8] + ")";
    return "";
}

// A drum note is named by the place it is read at (the percussion clef
// reads like the treble clef); it has no alteration.
std::string drumPlaceName(const SWrittenHead& head) {
    char letter = 'C';
    LONG octave = 4, semitone = 0;
    GetPitchAtStaffPosition(head.staffPosition, kClefTreble, letter, octave, semitone);
    return std::string(1, letter) + std::to_string(octave);
}

std::string pitchName(const SWrittenHead& head, int clef) {
    if (clef == kClefPercussion) return drumPlaceName(head);
    char letter = 'C';
    LONG octave = 4, semitone = 0;
    GetPitchAtStaffPosition(head.staffPosition, clef, letter, octave, semitone);
    const int natural = int((octave + 1) * 12 + semitone);
    const int alteration = head.pitch - natural;
    std::string name(1, letter);
    for (int i = 0; i < alteration; ++i) name += '#';
    for (int i = 0; i > alteration; --i) name += 'b';
    return name + std::to_string(octave);
}

// "1/8" of a whole for a flag count (0 quarter, -1 half, -2 whole, 1 eighth ...).
std::string valueOf(int flagCount) {
    const int quarterPower = flagCount + 2;
    if (quarterPower >= 0) return "1/" + std::to_string(1 << quarterPower);
    return std::to_string(1 << -quarterPower) + "/1";
}

void dumpMeasure(std::string& out, const CTrackMeasure& measure, SWrittenMeasure& m) {
    const CKeySigDef& key = measure.GetWrittenKey();
    const long accidentals = key.m_kind == kKeyFlats ? -key.m_count : key.m_count;
    out += "         {\"measure\": " + num(m.index) +
           ", \"meter\": " + JsonQuote(m.meter.FormatNumerator() + "/" + std::to_string(m.meter.GetDenominator())) +
           ", \"clef\": " + clefName(measure.GetClef()) + ", \"key\": " + num(accidentals) + ", \"events\": [";
    bool first = true;
    for (int c : m.TimeOrder()) {
        const SWrittenChord& chord = m.chords[size_t(c)];
        out += first ? "\n" : ",\n";
        first = false;
        out += "           {\"voice\": " + num(chord.voice) + ", \"at\": " + num(chord.position) +
               ", \"value\": " + JsonQuote(valueOf(chord.flagCount)) + ", \"dots\": " + num(chord.dots);
        if (chord.tuplet)
            out += ", \"tuplet\": " + JsonQuote(num(chord.tuplet) + ":" + num(GetTupletNormalCount(chord.tuplet)));
        out += ", \"beam\": " + num(chord.beam);
        if (chord.rest) {
            out += ", \"rest\": true}";
            continue;
        }
        out += ", \"notes\": [";
        for (size_t h = 0; h < chord.heads.size(); ++h) {
            const SWrittenHead& head = chord.heads[h];
            if (h) out += ", ";
            out += "{\"pitch\": " + num(head.pitch) + ", \"name\": " + JsonQuote(pitchName(head, chord.clef)) +
                   ", \"accidental\": " + JsonQuote(shownAccidental(head.accidental)) +
                   ", \"tieIn\": " + (head.tiedFrom.IsSet() || head.tiedFromEarlierMeasure ? "true" : "false") +
                   ", \"tieOut\": " + (head.tiedTo.IsSet() || head.tiedToNextMeasure ? "true" : "false") + "}";
        }
        out += "]}";
    }
    out += first ? "]}" : "\n         ]}";
}

void dumpStaff(std::string& out, CTrack& track) {
    out += "      {\"name\": " + JsonQuote(track.GetName()) + ", \"measures\": [";
    std::map<int, SCarriedHead> carried;
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        CTrackMeasure* measure = track.GetMeasure(i, nullptr, CreateMissing::No);
        if (!measure) continue;
        std::map<const CEngraveNote*, SHeadRef> refs;
        SWrittenMeasure m = populate(*measure, refs, carried);
        BeamAndTie(m, SBeamAndTieContext{});
        if (track.IsDrumTrack() && measure->GetClef() == kClefPercussion) {
            PlaceDrumNotes(m, track.GetStaffLineCount() > 0 ? track.GetStaffLineCount() : 5);
        } else {
            SSpellingContext spelling;
            spelling.key = measure->GetWrittenKey();
            SpellStaffMeasure(m, spelling);
        }
        carried.clear();
        for (const SWrittenChord& chord : m.chords)
            for (const SWrittenHead& head : chord.heads)
                if (head.tiedToNextMeasure) carried[head.pitch] = {head.staffPosition, head.accidental, chord.clef};
        out += i ? ",\n" : "\n";
        dumpMeasure(out, *measure, m);
    }
    out += "]}";
}

}  // namespace

std::string DumpWrittenScore(const std::vector<SStaffGroup>& groups) {
    std::string out = "[";
    for (size_t g = 0; g < groups.size(); ++g) {
        out += g ? ",\n  " : "\n  ";
        out += "{\"track\": " + JsonQuote(groups[g].name) + ", \"staves\": [\n";
        for (size_t s = 0; s < groups[g].staves.size(); ++s) {
            if (s) out += ",\n";
            dumpStaff(out, *groups[g].staves[s]);
        }
        out += "]}";
    }
    out += groups.empty() ? "]" : "\n ]";
    return out;
}

}  // namespace songtool
