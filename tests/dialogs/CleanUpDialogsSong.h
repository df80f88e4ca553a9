#pragma once
// A small song for the clean-up and copy dialogs: three named staves of ten
// 4/4 measures (the last measure 6/8), read from a MIDI file the test writes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <memory>

#include "app/document/MidiDoc.h"
#include "app/shell/HostRequestHandler.h"
#include "app/shell/StandInSongDocument.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "tests/view/ScoreViewFixture.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace CX::cleanupsong {

inline void AppendVar(QByteArray& out, unsigned value) {
    unsigned char bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n > 1) out.append(static_cast<char>(bytes[--n] | 0x80));
    out.append(static_cast<char>(bytes[0]));
}

inline QByteArray Chunk(const QByteArray& body) {
    QByteArray chunk("MTrk", 4);
    const quint32 size = static_cast<quint32>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) chunk.append(static_cast<char>((size >> shift) & 0xFF));
    return chunk + body;
}

inline QByteArray NamedTrack(const char* name, int channel, int pitch) {
    QByteArray body;
    body.append("\x00\xFF\x03", 3).append(char(qstrlen(name))).append(name);
    for (int i = 0; i < 36 + 2; ++i) {  // nine 4/4 measures, then one 6/8 measure of two dotted quarters
        AppendVar(body, 0);
        body.append(char(0x90 | channel)).append(char(pitch)).append('\x50');
        AppendVar(body, i < 36 ? 480 : 720);
        body.append(char(0x80 | channel)).append(char(pitch)).append('\x40');
    }
    body.append("\x00\xFF\x2F\x00", 4);
    return Chunk(body);
}

// Names of the staves, top down.
inline const char* const kStaffNames[3] = {"Flute", "Violin", "Cello"};

// Writes the song's MIDI file beside the test program and gives its path.
inline QString WriteSongFile() {
    static const bool layers = [] {
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        KE::RegisterChordLayer();
        // MIDI files are read as the program reads them, through the MIDI document.
        CHostRequestHandler::SetMidiSongReader(&CMidiDoc::ReadHostSong);
        return true;
    }();
    (void)layers;
    QByteArray conductor;
    conductor.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);  // 4/4
    AppendVar(conductor, 9 * 1920);
    conductor.append("\xFF\x58\x04\x06\x03\x18\x08", 7);  // 6/8
    conductor.append("\x00\xFF\x2F\x00", 4);
    QByteArray file("MThd\x00\x00\x00\x06\x00\x01\x00\x04\x01\xE0", 14);
    file += Chunk(conductor);
    file += NamedTrack(kStaffNames[0], 0, 72);
    file += NamedTrack(kStaffNames[1], 1, 67);
    file += NamedTrack(kStaffNames[2], 2, 48);
    const QString path = test::ScratchPath(QStringLiteral("cleanup-dialogs-song.mid"));
    QFile out(path);
    if (out.open(QIODevice::WriteOnly)) out.write(file);
    return path;
}

inline std::unique_ptr<KE::CSong> MakeSong() {
    std::unique_ptr<KE::CSong> song;
    const KE::CEngineResult read = CStandInSongDocument::ReadMidiSong(WriteSongFile().toStdString(), song);
    EXPECT_TRUE(read.ok) << read.Text();
    return song;
}

// The staff of that name.
inline KE::CTrack* Staff(KE::CSong& song, const char* name) {
    KE::POSITION pos = nullptr;
    for (KE::CTrack* track = song.GetFirstTrack(pos, 1); track; track = song.GetNextTrack(pos))
        if (track->GetName() == name) return track;
    return nullptr;
}

}  // namespace CX::cleanupsong
