#include "tools/songtool/WrittenScoreDump.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/engrave/PitchSpelling.h"
#include "scrivel/engrave/WrittenMeasure.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/transcribe/TupletKinds.h"
#include "tools/songtool/Json.h"
#include "tools/songtool/SongDump.h"

namespace songtool {

namespace {

using namespace KE;

std::string num(long long v) { return std::to_string(v); }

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
    // The written pitch: an octave line or an octave-transposing staff
    // writes the note away from its sound.
    const int alteration = head.pitch + head.octaveShift - natural;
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

void dumpMeasure(std::string& out, const CTrackMeasure& measure, const SWrittenMeasure& m) {
    const CKeySigDef& key = measure.GetWrittenKey();
    const long accidentals = key.m_kind == kKeyFlats ? -key.m_count : key.m_count;
    // The track measure's own index: measures of nothing written alike share one result.
    out += "         {\"measure\": " + num(measure.GetIndex()) +
           ", \"meter\": " + JsonQuote(m.meter.FormatNumerator() + "/" + std::to_string(m.meter.GetDenominator())) +
           ", \"clef\": " + clefName(measure.GetClef()) + ", \"key\": " + num(accidentals) + ", \"events\": [";
    bool first = true;
    for (int c : m.TimeOrder()) {
        const SWrittenChord& chord = m.chords[size_t(c)];
        out += first ? "\n" : ",\n";
        first = false;
        // The main note of grace notes on the beat is written from the beat.
        out += "           {\"voice\": " + num(chord.voice) + ", \"at\": " + num(chord.position + chord.startOffset);
        if (chord.wholeMeasureRest) {
            // Drawn as a whole rest whatever the meter; it fills the measure.
            out += ", \"value\": \"1/1\", \"dots\": 0, \"measureRest\": true, \"beam\": -1, \"rest\": true}";
            continue;
        }
        out += ", \"value\": " + JsonQuote(valueOf(chord.flagCount)) + ", \"dots\": " + num(chord.dots);
        if (chord.IsSmall()) out += ", \"grace\": true";
        if (chord.tuplet)
            out += ", \"tuplet\": " + JsonQuote(num(chord.tuplet) + ":" + num(GetTupletNormalCount(chord.tuplet)));
        out += ", \"beam\": " + num(chord.beam);
        if (chord.rest) {
            out += ", \"rest\": true}";
            continue;
        }
        // A clef change inside the measure: the clef the notes are read in.
        if (chord.clef != measure.GetClef()) out += ", \"clef\": " + clefName(chord.clef);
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

// Syllables that stand under the staff: a staff of lyrics alone is not empty.
int countSyllables(CTrack& track) {
    int count = 0;
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        CTrackMeasure* m = track.GetMeasureArray()->GetHeldMeasure(i);
        for (CTrackMeasureSlice* s = m ? m->GetFirstSlice() : nullptr; s; s = s->GetNext())
            if (CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(nullptr, CreateMissing::No))
                count += lyric->GetText().find_first_not_of(" \t\r\n") != std::string::npos;
    }
    return count;
}

void dumpStaff(std::string& out, CTrack& track, const CMeasureEngravingPass& pass,
               const std::function<void(std::string&)>& sink) {
    // The pass engraves only the staves the part shows.
    const bool shown = track.GetMeasureCount() > 0 && pass.FindMeasure(&track, 0);
    // The program and the transposition, so that a reader can tell a transposed staff from its instrument.
    out += "      {\"name\": " + JsonQuote(track.GetName()) + ", \"shown\": " + (shown ? "true" : "false") +
           ", \"lyrics\": " + num(countSyllables(track)) + ", \"program\": " + num(track.GetProgram()) +
           ", \"transposition\": " + num(track.GetTransposition()) + ", \"measures\": [";
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        CTrackMeasure* measure = track.GetMeasure(i, nullptr, CreateMissing::No);
        if (!measure) continue;
        // A staff the part does not show is not engraved: its measures are listed without events.
        const SEngravedMeasure* engraved = pass.FindMeasure(&track, i);
        SWrittenMeasure bare;
        bare.index = i;
        bare.meter = measure->GetMeter();
        out += i ? ",\n" : "\n";
        dumpMeasure(out, *measure, engraved ? engraved->written : bare);
        if (out.size() >= kDumpPieceSize) sink(out);
    }
    out += "]}";
}

}  // namespace

void DumpWrittenScore(CSong& song, const std::vector<SStaffGroup>& groups, std::string& out,
                      const std::function<void(std::string&)>& sink, bool keepBlankMeasuresAsState) {
    out += "[";
    for (size_t g = 0; g < groups.size(); ++g) {
        out += g ? ",\n  " : "\n  ";
        out += "{\"track\": " + JsonQuote(groups[g].name) + ", \"staves\": [\n";
        for (size_t s = 0; s < groups[g].staves.size(); ++s) {
            if (s) out += ",\n";
            // The written measures as the engraving pass makes them for the
            // pages, one staff at a time: a song of many staves never holds
            // every staff's results at once.
            SEngravingPassOptions options;
            options.onlyTrack = groups[g].staves[s];
            CMeasureEngravingPass pass(options);
            pass.EngraveMeasureRange(song, nullptr, 0, -1, nullptr);
            dumpStaff(out, *groups[g].staves[s], pass, sink);
            if (keepBlankMeasuresAsState)
                if (CTrackMeasureArray* measures = groups[g].staves[s]->GetMeasureArray())
                    measures->StandInBlankMeasures();
        }
        out += "]}";
    }
    out += groups.empty() ? "]" : "\n ]";
}

}  // namespace songtool
