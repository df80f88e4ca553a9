#pragma once
#include <QGuiApplication>

#include "scrivel/draw/MusicFont.h"

namespace KE::test {

// Qt's font engines need a GUI application (offscreen); it lives for the process.
inline void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_engrave";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    BuildMusicFontCharClasses();
}

}  // namespace KE::test
