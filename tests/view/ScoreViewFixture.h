#pragma once
// A score view over a real song read from a MIDI file, shown offscreen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/StandInSongDocument.h"
#include "app/view/CantrixView.h"
#include "app/view/QVView.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace CX::test {

inline QString MinuetPath() { return QStringLiteral(KE_TEST_DATA_DIR) + "/../../res/songs/Minuet.mid"; }

struct CLoadedView {
    std::unique_ptr<KE::CSong> song;  // outlives the view, which owns the score
    std::unique_ptr<CCantrixView> view;
    std::int64_t now = 0;

    KE::CScore& Score() { return *view->GetScore(); }
    long PageCount() { return view->GetScore()->GetPageCount(); }
    void WaitForLayout() { view->GetScore()->WaitForLayout(); }
};

// A MIDI variable-length number, as delta times are written.
inline void AppendVarLen(QByteArray& track, unsigned value) {
    unsigned char bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n > 1) track.append(static_cast<char>(bytes[--n] | 0x80));
    track.append(static_cast<char>(bytes[0]));
}

// Chords written one after another on channel 1: each sounds for its
// length after the rest (in ticks) left since the last one.
struct SChordWriter {
    QByteArray& track;
    unsigned wait = 0;
    void Chord(const std::vector<int>& pitches, unsigned length) {
        for (size_t i = 0; i < pitches.size(); ++i) {
            AppendVarLen(track, i == 0 ? wait : 0);
            track.append('\x90').append(char(pitches[i])).append('\x50');
        }
        for (size_t i = 0; i < pitches.size(); ++i) {
            AppendVarLen(track, i == 0 ? length : 0);
            track.append('\x80').append(char(pitches[i])).append('\x40');
        }
        wait = 0;
    }
};

// A format-0 file of the one track's events (ended by the caller), 480 ticks a quarter.
// A file name of this test program's own: the test programs share one
// folder and run at once, so a shared name is rewritten under a reader.
inline QString ScratchPath(const QString& name) {
    return QCoreApplication::applicationDirPath() + "/" +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName() + "-" + name;
}

inline QString WriteFormat0File(const QString& path, const QByteArray& track) {
    QByteArray file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
    file.append("MTrk", 4);
    const quint32 size = static_cast<quint32>(track.size());
    for (int shift = 24; shift >= 0; shift -= 8) file.append(static_cast<char>((size >> shift) & 0xFF));
    file.append(track);
    QFile out(path);
    if (out.open(QIODevice::WriteOnly)) out.write(file);
    return path;
}

// A one-staff 4/4 file of quarter notes (MIDI pitches) at the path.
inline QString WriteQuarterNotes(const QString& path, const std::vector<int>& pitches) {
    QByteArray track;
    track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);  // 4/4
    for (int pitch : pitches) {
        AppendVarLen(track, 0);
        track.append('\x90').append(static_cast<char>(pitch)).append('\x50');
        AppendVarLen(track, 480);
        track.append('\x80').append(static_cast<char>(pitch)).append('\x40');
    }
    track.append("\x00\xFF\x2F\x00", 4);
    return WriteFormat0File(path, track);
}

// A one-staff MIDI file of quarter notes running up and down a scale, long
// enough for several printed pages.
inline QString WriteLongSong(int measures) {
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62};
    std::vector<int> pitches;
    for (int i = 0; i < measures * 4; ++i) pitches.push_back(scale[i % 14]);
    return WriteQuarterNotes(ScratchPath(QStringLiteral("scoreview-long-%1.mid").arg(measures)), pitches);
}

// A 4/4 song of four measures that come round again, each a fourth higher:
// four chords; eight eighths; two quarters and a note tied over the barline;
// two quarters after it. Now and then a bar of whole rests, so that some
// measures hold nothing to engrave but rests.
struct SRoundSong {
    int measures;
    int lowest;       // the first measure's root
    int span;         // roots climb and wrap round within these semitones
    int restEvery;    // the last bar of every this many is rests
    int chordTop;     // the chords' top note above the root
    int eighthsFrom;  // the eighths' lowest note above the root
    int tiedTo;       // the tied note above the root
};

inline QString WriteRoundSong(const QString& name, const SRoundSong& song) {
    QByteArray track;
    track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    SChordWriter writer{track};
    for (int m = 0; m < song.measures; ++m) {
        const int root = song.lowest + (m * 5) % song.span;
        if (m % song.restEvery == song.restEvery - 1) {
            writer.wait += 1920;
            continue;
        }
        switch (m % 4) {
        case 0:
            for (int b = 0; b < 4; ++b) writer.Chord({root, root + 4, root + song.chordTop}, 480);
            break;
        case 1:
            for (int e = 0; e < 8; ++e) writer.Chord({root + song.eighthsFrom + (e * 3) % 9}, 240);
            break;
        case 2:
            writer.Chord({root}, 480);
            writer.Chord({root + 2}, 480);
            writer.Chord({root + song.tiedTo}, 1920);
            break;
        default:
            writer.Chord({root + 5}, 480);
            writer.Chord({root + 7}, 480);
            break;
        }
    }
    track.append("\x00\xFF\x2F\x00", 4);
    return WriteFormat0File(ScratchPath(name), track);
}

// Opens the song in a view of that size; page view lays out on a PDF page.
// `prepare` sets the new view up before it is shown.
inline std::unique_ptr<CLoadedView> OpenView(const QString& path, QSize size, bool pageView,
                                             const std::function<void(CCantrixView&)>& prepare = {}) {
    // Transcription makes engraved objects: the program registers the layers at start.
    RegisterDrawingLayers();
    auto loaded = std::make_unique<CLoadedView>();
    const KE::CEngineResult read = CStandInSongDocument::ReadMidiSong(path.toStdString(), loaded->song);
    EXPECT_TRUE(read.ok) << read.Text();
    if (!loaded->song) return nullptr;
    loaded->view = std::make_unique<CCantrixView>(nullptr, loaded->song.get());
    CLoadedView* raw = loaded.get();
    loaded->view->SetClock([raw] { return raw->now; });
    loaded->view->SetLayoutNotifyWindow(nullptr);
    if (prepare) prepare(*loaded->view);
    loaded->view->resize(size);
    loaded->view->show();
    if (pageView) loaded->view->SetPageView(false);
    loaded->view->OnInitialUpdate();
    return loaded;
}

// Pictures go beside the test program, never into the source tree.
inline QString OutputPath(const QString& name) { return QCoreApplication::applicationDirPath() + "/" + name; }

}  // namespace CX::test
