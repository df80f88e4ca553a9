#include "tools/songtool/SongDump.h"

#include <algorithm>
#include <string>
#include <vector>

#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "tools/songtool/Json.h"

namespace songtool {

namespace {

using KE::CMidiEvent;

std::string num(long long v) { return std::to_string(v); }

// Index of the measure that holds the tick (the last one past the end).
int measureOfTick(const KE::CConductor& conductor, std::int32_t tick) {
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

void dumpTrack(std::string& out, const KE::CTrack& track) {
    out += "    {\"name\": " + JsonQuote(track.GetName()) + ", \"channel\": " + num(track.GetMidiChannel()) +
           ", \"program\": " + num(track.GetProgram()) + ",\n     \"notes\": [";
    std::string lyrics;
    bool firstNote = true, firstLyric = true;
    for (CMidiEvent* e = track.GetEventStream() ? track.GetEventStream()->GetHead() : nullptr; e; e = e->GetNext()) {
        if (e->IsNoteOn()) {
            auto* on = static_cast<KE::CEventNoteOn*>(e);
            if (!firstNote) out += ", ";
            firstNote = false;
            out += "[" + num(on->GetTick()) + ", " + num(on->GetPitch()) + ", " + num(on->GetVelocity()) + ", " +
                   num(on->GetDurationOrZero()) + "]";
        } else if (e->IsLyric()) {
            auto* lyric = static_cast<KE::CEventLyric*>(e);
            if (!firstLyric) lyrics += ", ";
            firstLyric = false;
            lyrics += "[" + num(lyric->GetTick()) + ", " + JsonQuote(lyric->GetText()) + "]";
        }
    }
    out += "],\n     \"lyrics\": [" + lyrics + "]}";
}

}  // namespace

std::string DumpSongAsJson(const KE::CSong& song) {
    std::string out = "{\"tracks\": [\n";
    KE::POSITION pos = nullptr;
    bool first = true;
    for (KE::CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos)) {
        if (t->IsConductor()) continue;
        if (!first) out += ",\n";
        first = false;
        dumpTrack(out, *t);
    }
    out += "\n  ],\n \"measures\": [";
    KE::CConductor* conductor = song.GetConductor();
    std::string tempi, keys;
    if (conductor) {
        int n = conductor->GetMeasureCount();
        for (int i = 0; i < n; ++i) {
            KE::CConductorMeasure* m = conductor->GetMeasureAt(i);
            if (!m) continue;
            const KE::CMeterDef& meter = m->GetMeter();
            if (i) out += ",";
            out += i % 4 == 0 ? "\n   " : " ";
            out += "{\"start\": " + num(m->GetStartTick()) + ", \"meter\": " +
                   JsonQuote(meter.FormatNumerator() + "/" + std::to_string(meter.GetDenominator())) + "}";
        }
        KE::CEventStream* stream = conductor->GetEventStream();
        for (CMidiEvent* e = stream ? stream->GetHead() : nullptr; e; e = e->GetNext()) {
            if (e->IsTempo()) {
                if (!tempi.empty()) tempi += ", ";
                tempi += "[" + num(e->GetTick()) + ", " + num(static_cast<KE::CEventTempo*>(e)->GetTempo()) + "]";
            } else if (auto* key = dynamic_cast<KE::CEventKeySig*>(e)) {
                int accidentals = key->GetKind() == KE::kKeyFlats ? -key->GetCount() : key->GetCount();
                if (!keys.empty()) keys += ", ";
                keys += "[" + num(measureOfTick(*conductor, e->GetTick())) + ", " + num(accidentals) + "]";
            }
        }
    }
    out += "],\n \"tempi\": [" + tempi + "],\n \"keys\": [" + keys + "]}\n";
    return out;
}

}  // namespace songtool
