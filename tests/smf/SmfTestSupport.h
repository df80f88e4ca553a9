/*
 * Builds MIDI files from small pieces, runs them through the import and export, and turns songs
 * into text lines that tests can compare. A file is put together from the inside out: helpers such
 * as on and meta give the bytes of one message, Ev adds an absolute tick, track turns ticks into
 * deltas and wraps a chunk, and cat joins the chunks behind header. load and loadError run the
 * same import but treat a refusal differently: one fails the test, the other returns the code.
 * save exports each song twice, by buffer and by callback, and compares the results, so its
 * callers test both routes.
 */
#pragma once
// Shared by the import, export and round-trip tests: MIDI files built byte by
// byte, songs read from them, and a readable summary of what a song holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/events/EventChordName.h"
#include "scrivel/events/EventContinuous.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventMarker.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventPassThrough.h"
#include "scrivel/events/EventProgramChange.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventSysEx.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace smf {

using Bytes = std::vector<std::uint8_t>;

// Writes seven bits per byte, highest group first, with 0x80 set on all but the last byte. For 480
// the low group is 0x60 and the rest is 3, giving 83 60. Zero gives one byte. The format allows at
// most four bytes, so n should stay below 2 to the 28th.
inline Bytes varlen(std::uint32_t n) {
    Bytes out{std::uint8_t(n & 0x7F)};
    while (n >>= 7) out.insert(out.begin(), std::uint8_t(0x80 | (n & 0x7F)));
    return out;
}

// Joins the parts in the order given, so the header has to be the first.
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// length sets both the length field and the real size of the chunk, so a test can make unusual
// headers that still agree with themselves. With 4 the division is cut off; with 10 four zero
// bytes follow it. Format and track count fill one byte each and must stay below 256.
inline Bytes header(int format, int tracks, int division, int length = 6) {
    // Sized once and filled in place: growing a short vector here makes GCC 12
    // at -O3 warn falsely (-Warray-bounds).
    Bytes b(8 + size_t(length), 0);
    // clang-format off
    const Bytes fields = {'M', 'T', 'h', 'd', 0, 0, 0, std::uint8_t(length), 0, std::uint8_t(format), 0,
                          std::uint8_t(tracks), std::uint8_t(division >> 8), std::uint8_t(division)};
    // clang-format on
    std::copy(fields.begin(), fields.begin() + std::min(fields.size(), b.size()), b.begin());
    return b;
}

// One timed event: absolute file tick and its bytes (status included).
struct Ev {
    std::uint32_t tick;
    Bytes data;
};

// A track chunk from events in time order; the end-of-track event is added.
inline Bytes track(const std::vector<Ev>& events, bool endOfTrack = true) {
    Bytes body;
    std::uint32_t last = 0;
    for (const Ev& e : events) {
        // The subtraction is unsigned, so an event earlier than the one before it would wrap round
        // to a huge delta. Events on the same tick get delta 0 and keep their order.
        Bytes d = varlen(e.tick - last);
        body.insert(body.end(), d.begin(), d.end());
        body.insert(body.end(), e.data.begin(), e.data.end());
        last = e.tick;
    }
    // Without this the chunk simply stops after its last event, for tests of files that lack the
    // end event.
    if (endOfTrack) body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    // Taken after the end event is added: the length field counts that event but not the 8 bytes
    // of id and length.
    size_t n = body.size();
    Bytes b(8 + n);
    const Bytes id = {
        'M', 'T', 'r', 'k', std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
    std::copy(id.begin(), id.end(), b.begin());
    std::copy(body.begin(), body.end(), b.begin() + 8);
    return b;
}

// The length is a variable-length number, so texts over 127 bytes work too. The string's size is
// used, not a terminator, so zero bytes in the data survive the trip through the overload below.
inline Bytes meta(int type, const std::string& text) {
    Bytes b = {0xFF, std::uint8_t(type)};
    Bytes l = varlen(std::uint32_t(text.size()));
    b.insert(b.end(), l.begin(), l.end());
    b.insert(b.end(), text.begin(), text.end());
    return b;
}
inline Bytes meta(int type, const Bytes& data) { return meta(type, std::string(data.begin(), data.end())); }
// us is microseconds per quarter note in three big-endian bytes: 500000 gives 07 A1 20. Higher
// bits are lost.
inline Bytes tempo(int us) {
    return meta(0x51, Bytes{std::uint8_t(us >> 16), std::uint8_t(us >> 8), std::uint8_t(us)});
}
// power is the exponent of the denominator, so 6/8 is meter(6, 3).
inline Bytes meter(int num, int power) { return meta(0x58, Bytes{std::uint8_t(num), std::uint8_t(power), 24, 8}); }
// Flats are negative: -3 becomes the byte 0xFD.
inline Bytes key(int sf, int minor = 0) { return meta(0x59, Bytes{std::uint8_t(sf), std::uint8_t(minor)}); }
// Channels count from 0 to 15. The number is merged into the status byte, so a larger one would
// change the kind of message.
inline Bytes on(int ch, int pitch, int vel = 80) {
    return {std::uint8_t(0x90 | ch), std::uint8_t(pitch), std::uint8_t(vel)};
}
// A true note-off with release velocity 0, not a note-on with velocity 0.
inline Bytes off(int ch, int pitch) { return {std::uint8_t(0x80 | ch), std::uint8_t(pitch), 0}; }
inline Bytes cc(int ch, int c, int v) { return {std::uint8_t(0xB0 | ch), std::uint8_t(c), std::uint8_t(v)}; }
inline Bytes prog(int ch, int p) { return {std::uint8_t(0xC0 | ch), std::uint8_t(p)}; }

// A file that cannot be opened gives an empty vector, not an error.
inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::unique_ptr<KE::CSong> newSong() { return std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0); }

// How the tests read files: the conductor's score, no part per track, and
// no message to a host.
inline KE::CMidiImportOptions importOptions(bool useFileMeters = true, bool karaoke = false) {
    KE::CMidiImportOptions options;
    options.useFileMeters = useFileMeters;
    options.karaoke = karaoke;
    options.makeTrackParts = false;
    options.quiet = true;
    return options;
}

// Reads the bytes into a new song; fails the test (and returns null) when
// refused. karaoke is the initial flag and receives the final one.
inline std::unique_ptr<KE::CSong> load(const Bytes& file, bool* karaoke = nullptr, bool useFileMeters = true) {
    auto song = newSong();
    // The flag is copied into the options before the call, so the import can write its final value
    // through the same pointer. A null pointer counts as false.
    KE::CEngineResult result = KE::LoadMidiFileIntoSong(file.data(), file.size(), *song,
                                                        importOptions(useFileMeters, karaoke && *karaoke), karaoke);
    if (!result) {
        // Records the failure without leaving the calling test, which therefore has to check the
        // pointer before using it.
        ADD_FAILURE() << "reading failed: " << result.Text();
        return nullptr;
    }
    return song;
}

// The engine error code of a refused file (0 when it was read).
inline int loadError(const Bytes& file, std::string* message = nullptr) {
    // A refusal is an expected result here and does not fail the test. message is left alone when
    // the file is read.
    auto song = newSong();
    KE::CEngineResult result = KE::LoadMidiFileIntoSong(file.data(), file.size(), *song, importOptions());
    if (result) return 0;
    if (message) *message = result.message;
    return result.code;
}

inline Bytes save(KE::CSong& song, bool* outOfChannels = nullptr, int num = 1, int den = 1) {
    Bytes out;
    KE::CMidiExportOptions options;
    options.tempoNumerator = num;
    options.tempoDenominator = den;
    KE::CEngineResult result = KE::SaveSongAsMidiFile(song, out, options, outOfChannels);
    // Does not stop the test; the caller gets whatever is in the buffer.
    if (!result) ADD_FAILURE() << "writing failed: " << result.Text();
    // Handed over chunk by chunk, the file is the same.
    Bytes streamed;
    int pieces = 0;
    bool streamedOutOfChannels = false;
    KE::CEngineResult again = KE::SaveSongAsMidiFile(
        song,
        [&](const std::uint8_t* bytes, size_t size) {
            ++pieces;
            streamed.insert(streamed.end(), bytes, bytes + size);
            return true;
        },
        options, &streamedOutOfChannels);
    if (!again) ADD_FAILURE() << "streaming failed: " << again.Text();
    EXPECT_EQ(streamed, out);
    // The header is indexed below, so an export that failed with an empty buffer must be kept out.
    if (!out.empty()) {
        // One piece per track, by the count in header bytes 10 and 11. The header therefore
        // travels with the first track, or there would be one piece more.
        EXPECT_EQ(pieces, out[10] << 8 | out[11]);
    }
    if (outOfChannels) {
        EXPECT_EQ(streamedOutOfChannels, *outOfChannels);
    }
    return out;
}

// Without the conductor, the index here is one less than the track's index in a written file.
inline std::vector<KE::CTrack*> tracksOf(const KE::CSong& song) {
    std::vector<KE::CTrack*> out;
    song.GetTrackList()->CollectTracks(out, /*includeConductor=*/false);
    return out;
}

inline std::string hex(const std::vector<BYTE>& bytes) {
    std::string s;
    char buf[4];
    for (BYTE b : bytes) {
        // Two digits and the terminator fit the buffer.
        std::snprintf(buf, sizeof buf, "%02X", b);
        s += buf;
    }
    return s;
}

// One line per event, in stream order, notes with their length.
inline std::vector<std::string> eventLines(const KE::CTrack& track) {
    std::vector<std::string> out;
    for (KE::CMidiEvent* e = track.GetEventStream()->GetHead(); e; e = e->GetNext()) {
        std::string t = std::to_string(e->GetTick()) + " ";
        if (e->IsNoteOn()) {
            auto* n = static_cast<KE::CEventNoteOn*>(e);
            out.push_back(t + "note " + std::to_string(n->GetPitch()) + " " + std::to_string(n->GetVelocity()) + " " +
                          std::to_string(n->GetDurationOrZero()));
        } else if (e->IsNoteOff()) {
            // The length already stands on the note's own line. A release velocity is thus not
            // visible in these lines, and a test about it has to look at the bytes.
            continue;
        } else if (e->IsLyric()) {
            out.push_back(t + "lyric " + static_cast<KE::CEventLyric*>(e)->GetText());
        } else if (e->IsTempo()) {
            out.push_back(t + "tempo " + std::to_string(static_cast<KE::CEventTempo*>(e)->GetTempo()));
        } else if (auto* k = dynamic_cast<KE::CEventKeySig*>(e)) {
            out.push_back(t + "key " + std::to_string(k->GetCount()) + " " + std::to_string(k->GetKind()) + " " +
                          std::to_string(k->GetMode()));
        } else if (auto* c = dynamic_cast<KE::CEventContinuous*>(e)) {
            // Several event classes share this base, so the class name is printed to tell them
            // apart.
            out.push_back(t + e->GetRuntimeClass()->m_lpszClassName + " " + std::to_string(c->GetKey()) + " " +
                          std::to_string(c->GetValue()));
        } else if (auto* s = dynamic_cast<KE::CEventInstrumentSoundChange*>(e)) {
            out.push_back(t + "sound " + std::to_string(s->GetType()) + " " + std::to_string(s->GetBank()) + " " +
                          std::to_string(s->GetProgram()));
        } else if (auto* p = dynamic_cast<KE::CEventProgramChange*>(e)) {
            out.push_back(t + "program " + std::to_string(p->GetProgram()));
        } else if (auto* x = dynamic_cast<KE::CEventSysEx*>(e)) {
            out.push_back(t + "sysex " + hex(x->GetBytes()));
        } else if (auto* m = dynamic_cast<KE::CEventPassThrough*>(e)) {
            out.push_back(t + "meta " + std::to_string(m->GetType()) + " " + hex(m->GetData()));
        } else if (e->IsMarker()) {
            out.push_back(t + "marker " + static_cast<KE::CEventMarker*>(e)->GetText());
        } else if (e->IsChordName()) {
            out.push_back(t + "chord " + static_cast<KE::CEventChordName*>(e)->GetText());
        } else {
            // Events of other kinds still leave a line with tick and class name, so a comparison
            // notices when one appears or disappears.
            out.push_back(t + e->GetRuntimeClass()->m_lpszClassName);
        }
    }
    return out;
}

// The lines of one kind ("note", "lyric", ...) only.
inline std::vector<std::string> linesOf(const KE::CTrack& track, const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& line : eventLines(track)) {
        size_t space = line.find(' ');
        // The kind starts after the first space, which ends the tick. The space behind it is
        // compared too, so "note" matches "480 note 60 100 240" but not a longer word that begins
        // the same way.
        if (line.compare(space + 1, kind.size() + 1, kind + " ") == 0) out.push_back(line);
    }
    return out;
}

// "start meter" of every conductor measure.
inline std::vector<std::string> measureLines(const KE::CSong& song) {
    std::vector<std::string> out;
    KE::CConductor* c = song.GetConductor();
    for (int i = 0; i < c->GetMeasureCount(); ++i) {
        KE::CConductorMeasure* m = c->GetMeasureAt(i);
        // A measure of 6/8 that starts at tick 9600 gives "9600 6/8". The numerator arrives as
        // text, while the denominator is a number.
        out.push_back(std::to_string(m->GetStartTick()) + " " + m->GetMeter().FormatNumerator() + "/" +
                      std::to_string(m->GetMeter().GetDenominator()));
    }
    return out;
}

inline std::string testData(const std::string& name) { return std::string(KE_TEST_DATA_DIR) + "/" + name; }

}  // namespace smf
