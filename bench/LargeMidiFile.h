/*
 * Builds a Standard MIDI File in memory, byte by byte. MakeLargeMidiFile writes the header first,
 * then collects the events of one track at a time in a buffer and appends it as a chunk, since a
 * chunk's length stands before its body. put32 writes those lengths and putVarLen the delta times
 * before events. GeneratedViewSong.h builds its own file with the same two helpers.
 */
#pragma once
// The benchmarks' large MIDI file: a conductor track with meters and tempi,
// then tracks of notes (on and off), controllers, pitch bends and, on the
// first track, lyrics. The same seed gives the same bytes.
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first, the order MIDI chunk lengths are stored in.
inline void put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
}

// Seven bits go in a byte, highest group first, and all but the last byte carry 0x80: 1920 is 15 *
// 128 + 0 and becomes 0x8F 0x00. Five groups hold any 32-bit value, and the do loop makes zero
// still write one byte.
inline void putVarLen(Bytes& b, std::uint32_t v) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = std::uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) b.push_back(std::uint8_t(groups[--n] | 0x80));
    b.push_back(groups[0]);
}

// A format-1 file of `tracks` tracks holding `events` events in all; 500,000
// events make about 2 MB, 5,000,000 about 20 MB (some 2.2 million notes).
inline Bytes MakeLargeMidiFile(int tracks, int events, unsigned seed = 42) {
    std::mt19937 rng(seed);
    Bytes f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    f.push_back(std::uint8_t((tracks + 1) >> 8));
    f.push_back(std::uint8_t(tracks + 1));
    f.push_back(0x01);
    f.push_back(0xE0);  // 480
    f.reserve(std::size_t(events) * 5);
    auto chunk = [&f](const Bytes& body) {
        f.insert(f.end(), {'M', 'T', 'r', 'k'});
        // The 4 counts the end-of-track event appended after the body.
        put32(f, std::uint32_t(body.size() + 4));
        f.insert(f.end(), body.begin(), body.end());
        f.insert(f.end(), {0x00, 0xFF, 0x2F, 0x00});
    };
    Bytes conductor;
    for (int m = 0; m < 400; ++m) {
        putVarLen(conductor, m ? 1920 : 0);
        conductor.insert(conductor.end(), {0xFF, 0x58, 0x04, std::uint8_t(m % 8 == 7 ? 3 : 4), 0x02, 0x18, 0x08});
        // The middle tempo byte runs from 0xA1 to 0xA5, so the tempo cycles from 500,000 to
        // 501,024 microseconds a quarter in steps of 256.
        conductor.insert(conductor.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, std::uint8_t(0xA1 + m % 5), 0x20});
    }
    chunk(conductor);
    // The division drops the remainder, and a note counts as two events, so a track can end one
    // event over its share.
    const int perTrack = events / tracks;
    for (int t = 0; t < tracks; ++t) {
        Bytes body;
        int ch = t % 16;
        body.insert(body.end(), {0x00, 0xFF, 0x03, 0x04, 'P', 'a', 'r', 't'});
        body.insert(body.end(), {0x00, std::uint8_t(0xC0 | ch), std::uint8_t(t % 128)});
        int made = 0;
        while (made < perTrack) {
            // Draws depend on the kind chosen, so an added or reordered rng() call changes all the
            // bytes after it.
            int kind = int(rng() % 10);
            int pitch = 36 + int(rng() % 48);
            std::uint32_t gap = rng() % 120;
            if (kind < 8) {
                putVarLen(body, gap);
                body.insert(body.end(), {std::uint8_t(0x90 | ch), std::uint8_t(pitch), std::uint8_t(40 + rng() % 80)});
                // The note ends 30 to 229 ticks after it starts, and the next gap counts from that
                // end, so notes within a track never overlap.
                putVarLen(body, 30 + rng() % 200);
                body.insert(body.end(), {std::uint8_t(0x80 | ch), std::uint8_t(pitch), 0x40});
                made += 2;
            } else if (kind == 8) {
                putVarLen(body, gap);
                body.insert(body.end(),
                            {std::uint8_t(0xB0 | ch), std::uint8_t(rng() % 2 ? 7 : 11), std::uint8_t(rng() % 128)});
                ++made;
            } else if (t == 0) {
                putVarLen(body, gap);
                body.insert(body.end(), {0xFF, 0x05, 0x03, 'l', 'a', ' '});
                ++made;
            } else {
                putVarLen(body, gap);
                body.insert(body.end(),
                            {std::uint8_t(0xE0 | ch), std::uint8_t(rng() % 128), std::uint8_t(rng() % 128)});
                ++made;
            }
        }
        chunk(body);
    }
    return f;
}

}  // namespace bench
