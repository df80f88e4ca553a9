#pragma once
// The built-in device test song: a rising scale from middle C to the C above
// in quarter notes, 4/4. It is made once in memory as song file bytes and
// opened like any song under its pseudo path, so it goes through the same
// reader as a file. Playing it points its staff at the device under test and
// tells the window that asked when it stops.
#include <QByteArray>
#include <QPointer>
#include <QString>

#include "app/shell/MidiConfigService.h"

namespace KE {
class CMidiDevice;
class CMidiDeviceConfig;
class CSong;
}  // namespace KE

namespace CX {

class CQVApp;
class CQVView;

class CDeviceTestSong {
public:
    static constexpr int kFirstPitch = 60;
    static constexpr int kLastPitch = 72;
    static constexpr int kVelocity = 100;

    // The song file bytes of the test song (made on the first call).
    static QByteArray SongBytes();
    // The documents' source of built-in songs: the test song by its pseudo path.
    static QByteArray BuiltInSong(const QString& name);
    // Points the first staff at the device (its first bank unless one is
    // given, program 0, the channel) and plays the whole song at the tempo;
    // no undo step and the song stays unmodified.
    static void PrepareSong(KE::CSong& song, KE::CMidiDevice& device, KE::CMidiDeviceConfig& config,
                            const CMidiConfigService::STestSong& test);
    // Opens the song through the main frame and plays it; the view closes
    // when the song ends. False when it could not start.
    static bool Play(CQVApp& app, const CMidiConfigService::STestSong& test);
    static void Stop();
    static bool IsPlaying();
    // The view playing the test song, or null.
    static CQVView* PlayingView();

    // Gives the documents the song and the MIDI set-up its player.
    static void Install(CQVApp& app);
};

}  // namespace CX
