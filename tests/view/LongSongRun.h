#pragma once
// What the end-to-end tests that edit the long song and save it share: the
// program and songtool found, a session with the long song written in its
// folder, and the Save As whose song file must give the same song back.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

#include <memory>

#include "tests/view/EndToEndSession.h"

namespace CX {

class CLongSongRun {
public:
    // Skips the test (the program or songtool not built, no X server) or
    // fails it (the song not written); check with ASSERT_NO_FATAL_FAILURE
    // and IsSkipped(). Tests that only play leave songtool out.
    void Open(bool withSongTool = true) {
        QString missing = CEndToEndSession::FindProgramAndSongTool(cantrix, songtool);
        if (!withSongTool && QFileInfo(cantrix).isExecutable()) missing.clear();
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
        session = std::make_unique<CEndToEndSession>();
        if (!session->Unavailable().isEmpty()) GTEST_SKIP() << session->Unavailable().toStdString();
        midi = session->TempPath("long.mid");
        saved = session->TempPath("long.ond");
        ASSERT_TRUE(CEndToEndSession::WriteLongSong(midi));
    }
    // The program started on the MIDI file, its window painted.
    void StartOnSong() {
        ASSERT_TRUE(session->Start(cantrix, midi)) << session->Error().toStdString();
        ASSERT_FALSE(session->SettledPicture().isNull());
    }
    // File, Save As under the name the dialog proposes (long.ond beside the
    // MIDI file) and the program ended; songtool reads the saved song as the
    // MIDI file's, and the program starts again on it.
    void SaveAsSongFileAndReopen() {
        ASSERT_TRUE(session->SaveAsProposed(saved)) << session->Error().toStdString();
        session->Stop();
        EXPECT_EQ(CEndToEndSession::SongToolDump(songtool, saved), CEndToEndSession::SongToolDump(songtool, midi));
        ASSERT_TRUE(session->Start(cantrix, saved)) << session->Error().toStdString();
    }

    QString cantrix, songtool, midi, saved;
    std::unique_ptr<CEndToEndSession> session;
};

}  // namespace CX
