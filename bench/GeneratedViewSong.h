#pragma once
// The 32-page generated song of the view benchmarks as a MIDI file, and the
// offscreen application they run in. One header, so that every view
// benchmark plays the same song.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "GeneratedScore.h"
#include "LargeMidiFile.h"
#include "app/document/MidiDoc.h"
#include "app/shell/HostRequestHandler.h"

namespace benchview {
// Measures that fill 32 Letter pages.
constexpr int kSongMeasures = 620;

inline void EnsureApplication() {
    if (QApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_view";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    // Songs are read as the program reads them.
    CX::CHostRequestHandler::SetMidiSongReader(&CX::CMidiDoc::ReadHostSong);
}

// The generated song's music as a MIDI file, written once: kSongMeasures of
// 4/4 on 4 tracks, the figures of GeneratedScore.h (quarters, eighth pairs,
// dotted figures) at 480 ticks a quarter.
// Offscreen windows are exposed a little after show(); before it a repaint
// paints nothing, and a benchmark of repaints would time nothing.
inline bool WaitUntilExposed(QWidget& window) {
    for (int i = 0; i < 200; ++i) {
        if (window.windowHandle() && window.windowHandle()->isExposed()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::fprintf(stderr, "bench: the window is not exposed\n");
    return false;
}

inline const std::string& MidiFile() {
    static QTemporaryDir dir;
    static std::string path;
    if (!path.empty()) return path;
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, enbench::kStaves + 1, 0x01, 0xE0};
    auto track = [&](const std::vector<std::uint8_t>& events) {
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        bench::put32(file, std::uint32_t(events.size() + 4));
        file.insert(file.end(), events.begin(), events.end());
        file.insert(file.end(), {0, 0xFF, 0x2F, 0});
    };
    track({0, 0xFF, 0x58, 4, 4, 2, 24, 8, 0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20});
    for (int s = 0; s < enbench::kStaves; ++s) {
        std::vector<std::uint8_t> e;
        std::uint32_t rest = 0;
        auto note = [&](int pitch, std::uint32_t length) {
            bench::putVarLen(e, rest);
            e.insert(e.end(), {std::uint8_t(0x90 | s), std::uint8_t(pitch), 90});
            bench::putVarLen(e, length);
            e.insert(e.end(), {std::uint8_t(0x80 | s), std::uint8_t(pitch), 0});
            rest = 0;
        };
        for (int m = 0; m < kSongMeasures; ++m) {
            const int base = 72 - 12 * s + (m * 5 + s) % 7;
            switch ((m + s) % 4) {
            case 0:
                for (int b = 0; b < 4; ++b) note(base + b, 480);
                break;
            case 1:
                for (int b = 0; b < 8; ++b) note(base + (b % 3), 240);
                break;
            case 2:
                note(base, 720), note(base + 2, 240), note(base + 4, 960);
                break;
            default:
                note(base, 480), note(base + 1, 240), note(base + 3, 240), note(base + 5, 960);
                break;
            }
        }
        track(e);
    }
    path = dir.filePath("generated.mid").toStdString();
    QFile out(QString::fromStdString(path));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size())) != qint64(file.size()))
        path.clear();
    return path;
}

}  // namespace benchview
