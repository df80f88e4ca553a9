#pragma once
// The assembled program for a benchmark: a home folder of its own, the
// application object, loopback MIDI ports and a generated song, ready for
// Start.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "LargeMidiFile.h"
#include "app/program/Program.h"
#include "app/shell/CantrixApp.h"
#include "platform/midi/LoopbackMidiPortSystem.h"

namespace bench {

struct CProgramWorld {
    QTemporaryDir home;
    std::unique_ptr<QApplication> qapp;
    KE::CLoopbackMidiPortSystem ports;
    std::unique_ptr<CX::CProgram> program;
    QString song;

    // `name` must outlive the application: a static array.
    CProgramWorld(char* name, int tracks, int events) {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        QDir().mkpath(home.filePath("run"));
        QFile::setPermissions(home.filePath("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", home.filePath("run").toUtf8());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char* argv[] = {name, nullptr};
        qapp = std::make_unique<QApplication>(argc, argv);
        song = home.filePath("song.mid");
        QFile out(song);
        const Bytes bytes = MakeLargeMidiFile(tracks, events);
        if (out.open(QIODevice::WriteOnly))
            out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        out.close();
        program = std::make_unique<CX::CProgram>();
        program->UsePortSystem(&ports);
        program->App().SetInstanceSocket(home.filePath("socket"));
    }
};

}  // namespace bench
