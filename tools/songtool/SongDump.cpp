/*
 * Writes a song as one JSON object: its tracks with notes and lyrics, then measures, tempi, keys,
 * chord names and the written score. Text gathers in one string that goes to the sink in pieces,
 * and the sink has to empty it, or the same text would come out again. Lyrics, chord names and
 * keys can be held as events or, after transcription, on measures and their slices, so the helpers
 * look in both places. Measures are asked for without creating missing ones.
 */
#include "tools/songtool/SongDump.h"

#include <algorithm>
#include <string>
#include <vector>

#include "scrivel/chords/ChordDisplayForm.h"
#include "scrivel/events/EventChordName.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "tools/songtool/Json.h"
#include "tools/songtool/WrittenScoreDump.h"

namespace songtool {

namespace {

using KE::CMidiEvent;

std::string num(long long v) { return std::to_string(v); }

// Index of the measure that holds the tick (the last one past the end).
int measureOfTick(const KE::CConductor& conductor, std::int32_t tick) {
    // Binary search for the last measure that starts at or before the tick. With starts 0, 1920
    // and 3840, tick 2000 tries measure 1 (1920, kept as found), then measure 2 (3840, too late),
    // and gives 1. Without measures, or for a tick before the first one, the result is 0.
    int n = conductor.GetMeasureCount();
    int lo = 0, hi = n - 1, found = 0;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (conductor.GetMeasureStartTick(mid) <= tick) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

// Lyrics still held as events, and those transcription wrote on slices, by tick.
std::string lyricsOf(const KE::CTrack& track) {
    std::vector<std::pair<std::int32_t, std::string>> lyrics;
    for (CMidiEvent* e = track.GetEventStream() ? track.GetEventStream()->GetHead() : nullptr; e; e = e->GetNext())
        if (e->IsLyric()) lyrics.emplace_back(e->GetTick(), static_cast<KE::CEventLyric*>(e)->GetText());
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        // A measure that is not held comes back null and has no lyrics to give.
        KE::CTrackMeasure* m = track.GetMeasureArray()->GetHeldMeasure(i);
        for (KE::CTrackMeasureSlice* s = m ? m->GetFirstSlice() : nullptr; s; s = s->GetNext())
            if (KE::CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(nullptr, KE::CreateMissing::No))
                lyrics.emplace_back(m->GetStartTick() + s->GetValue().ToTicks(), lyric->GetText());
    }
    // Sorted by tick alone and stably: at the same tick, lyrics from events stay ahead of those
    // from slices, and each kind keeps its own order.
    std::stable_sort(lyrics.begin(), lyrics.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [tick, text] : lyrics) {
        if (!out.empty()) out += ", ";
        out += "[" + num(tick) + ", " + JsonQuote(text) + "]";
    }
    return out;
}

// Each note is written as [tick, pitch, velocity, duration]. No line break follows the track,
// because the caller puts the comma between tracks.
void dumpTrack(std::string& out, const KE::CTrack& track) {
    out += "    {\"name\": " + JsonQuote(track.GetName()) + ", \"channel\": " + num(track.GetMidiChannel()) +
           ", \"program\": " + num(track.GetProgram()) + ",\n     \"notes\": [";
    bool firstNote = true;
    for (CMidiEvent* e = track.GetEventStream() ? track.GetEventStream()->GetHead() : nullptr; e; e = e->GetNext()) {
        if (e->IsNoteOn()) {
            auto* on = static_cast<KE::CEventNoteOn*>(e);
            if (!firstNote) out += ", ";
            firstNote = false;
            out += "[" + num(on->GetTick()) + ", " + num(on->GetPitch()) + ", " + num(on->GetVelocity()) + ", " +
                   num(on->GetDurationOrZero()) + "]";
        }
    }
    out += "],\n     \"lyrics\": [" + lyricsOf(track) + "]}";
}

// The chord symbols still held as conductor events, and those transcription
// wrote on the conductor's slices, by tick, in the song's display style.
std::string chordNamesOf(KE::CConductor& conductor, const KE::CChordNameDisplayOptions& options) {
    std::vector<std::pair<std::int32_t, std::string>> names;
    for (CMidiEvent* e = conductor.GetEventStream() ? conductor.GetEventStream()->GetHead() : nullptr; e;
         e = e->GetNext())
        if (e->IsChordName()) names.emplace_back(e->GetTick(), static_cast<KE::CEventChordName*>(e)->GetText());
    for (int i = 0; i < conductor.GetMeasureCount(); ++i) {
        // CreateMissing::No keeps the dump from adding measures to the conductor; a missing one is
        // passed over.
        KE::CTrackMeasure* m = conductor.GetMeasure(i, nullptr, KE::CreateMissing::No);
        for (KE::CTrackMeasureSlice* s = m ? m->GetFirstSlice() : nullptr; s; s = s->GetNext())
            for (KE::CTrackMeasureSliceEngrave* o : s->GetAttachedObjects())
                if (o->IsChordName()) names.emplace_back(m->GetStartTick() + s->GetValue().ToTicks(), o->GetText());
    }
    // Stable for the same reason as the lyrics: two chords at one tick keep the order they were
    // found in.
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [tick, text] : names) {
        if (!out.empty()) out += ", ";
        // The display style is applied here, to names from both places alike; until now the texts
        // are as stored.
        out += "[" + num(tick) + ", " + JsonQuote(KE::CChordDisplayForm::Displayed(text, options)) + "]";
    }
    return out;
}

// A transcribed song keeps its keys on the track measures: the measures of
// the first track where the key changes.
std::string keysOfMeasures(const KE::CSong& song) {
    std::vector<KE::CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, 0);
    std::string keys;
    if (tracks.empty()) return keys;
    long previous = 0;
    for (int i = 0; i < tracks.front()->GetMeasureCount(); ++i) {
        KE::CTrackMeasure* m = tracks.front()->GetMeasure(i, nullptr, KE::CreateMissing::No);
        if (!m) continue;
        const KE::CKeySigDef& key = m->GetWrittenKey();
        // Flats count below zero, so three flats are -3 and three sharps 3.
        const long accidentals = key.m_kind == KE::kKeyFlats ? -key.m_count : key.m_count;
        // Measure 0 is written even when its key has no accidentals, which equals the starting
        // value of previous. Keys 0, 0, 2, 2, -1 over five measures give [0, 0], [2, 2], [4, -1].
        if (i > 0 && accidentals == previous) continue;
        if (!keys.empty()) keys += ", ";
        keys += "[" + num(i) + ", " + num(accidentals) + "]";
        previous = accidentals;
    }
    return keys;
}

// Each track alone, except that "X RH" followed by "X LH" are the two hands of "X".
std::vector<SStaffGroup> staffGroups(const KE::CSong& song) {
    std::vector<KE::CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, 0);
    std::vector<SStaffGroup> groups;
    auto endsWith = [](const std::string& s, const std::string& tail) {
        // The name must be longer than the ending, so a track called just " RH" is no right hand
        // of a nameless part.
        return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (size_t i = 0; i < tracks.size(); ++i) {
        const std::string& name = tracks[i]->GetName();
        if (i + 1 < tracks.size() && endsWith(name, " RH")) {
            // "Piano RH" without its last three characters is "Piano", and the very next track
            // must then be "Piano LH". A right hand without that neighbour falls through and
            // stands alone under its full name.
            const std::string base = name.substr(0, name.size() - 3);
            if (tracks[i + 1]->GetName() == base + " LH") {
                groups.push_back({base, {tracks[i], tracks[i + 1]}});
                // Passes over the left hand, which is already in the group.
                ++i;
                continue;
            }
        }
        groups.push_back({name, {tracks[i]}});
    }
    return groups;
}

}  // namespace

void DumpSongAsJson(KE::CSong& song, const DumpSink& sink, bool keepBlankMeasuresAsState) {
    std::string out;
    // Room for a full piece and some more, so that the string seldom has to grow while a piece
    // gathers.
    out.reserve(kDumpPieceSize + 4096);
    out += "{\"tracks\": [\n";
    KE::POSITION pos = nullptr;
    bool first = true;
    for (KE::CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos)) {
        // The conductor's contents are written below, as measures, tempi, keys and chord names.
        if (t->IsConductor()) continue;
        if (!first) out += ",\n";
        first = false;
        dumpTrack(out, *t);
        // Looked at only between tracks, so a piece can be longer than kDumpPieceSize by as much
        // as the last track added.
        if (out.size() >= kDumpPieceSize) sink(out);
    }
    out += "\n  ],\n \"measures\": [";
    KE::CConductor* conductor = song.GetConductor();
    std::string tempi, keys, chordNames;
    if (conductor) {
        int n = conductor->GetMeasureCount();
        for (int i = 0; i < n; ++i) {
            KE::CConductorMeasure* m = conductor->GetMeasureAt(i);
            if (!m) continue;
            const KE::CMeterDef& meter = m->GetMeter();
            if (i) out += ",";
            // Four measures to a line.
            out += i % 4 == 0 ? "\n   " : " ";
            out += "{\"start\": " + num(m->GetStartTick()) +
                   ", \"meter\": " + JsonQuote(meter.FormatNumerator() + "/" + std::to_string(meter.GetDenominator())) +
                   "}";
        }
        chordNames = chordNamesOf(*conductor, KE::CChordNameDisplayOptions(song.GetChordNameDisplayOptions()));
        KE::CEventStream* stream = conductor->GetEventStream();
        // One walk gathers both tempi and keys; they wait in strings of their own because the
        // measures are written first.
        for (CMidiEvent* e = stream ? stream->GetHead() : nullptr; e; e = e->GetNext()) {
            if (e->IsTempo()) {
                if (!tempi.empty()) tempi += ", ";
                tempi += "[" + num(e->GetTick()) + ", " + num(static_cast<KE::CEventTempo*>(e)->GetTempo()) + "]";
            } else if (auto* key = dynamic_cast<KE::CEventKeySig*>(e)) {
                // The file's key events, until transcription spreads them over the measures.
                int accidentals = key->GetKind() == KE::kKeyFlats ? -key->GetCount() : key->GetCount();
                // Key events are given by measure, not by tick, so that they have the same form as
                // the keys from keysOfMeasures.
                if (!keys.empty()) keys += ", ";
                keys += "[" + num(measureOfTick(*conductor, e->GetTick())) + ", " + num(accidentals) + "]";
            }
        }
    }
    // Without key events on the conductor, the keys are taken from the first track's measures.
    if (keys.empty()) keys = keysOfMeasures(song);
    out += "],\n \"tempi\": [" + tempi + "],\n \"keys\": [" + keys + "],\n \"chordNames\": [" + chordNames + "]";
    out += ",\n \"written\": ";
    // Goes on filling the same string and can pass pieces to the sink itself; what is left goes
    // out with the closing brace.
    DumpWrittenScore(song, staffGroups(song), out, sink, keepBlankMeasuresAsState);
    out += "}\n";
    sink(out);
}

// The same dump in one string, for callers that want no pieces.
std::string DumpSongAsJson(KE::CSong& song) {
    std::string whole;
    DumpSongAsJson(song, [&whole](std::string& piece) {
        whole += piece;
        // Emptying the piece is the sink's part of the bargain: the dump goes on appending to this
        // same string.
        piece.clear();
    });
    return whole;
}

}  // namespace songtool
