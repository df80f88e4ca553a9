#pragma once
// Small songs for the region dialogs' tests: built in memory, or written as a
// MIDI file and opened in a score view when the dialog needs the view.
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/RangeDlgBase.h"
#include "app/document/MidiDoc.h"
#include "app/shell/HostRequestHandler.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX::regiondialogstest {

// Measures of one meter and a staff per entry of `hidden` (its hidden state).
inline std::unique_ptr<KE::CSong> MakeSong(const KE::CMeterDef& meter, int measures, std::vector<int> hidden = {0},
                                           std::vector<KE::CTrack*>* tracks = nullptr) {
    auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0);
    song->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), measures,
                                      KE::FinalBarline::Stays);
    KE::CTrack* before = nullptr;
    int n = 0;
    for (int state : hidden) {
        KE::CTrack* track = song->GetTrackList()->AddTrack(nullptr, KE::Placement::After, before);
        track->SetName(nullptr, ("Staff " + std::to_string(++n)).c_str());
        track->EnsureMeasureCount(nullptr, measures);
        KE::CStaffDescription* staff = song->GetCurrentStaffArrangement()->AddStaffDescription(
            nullptr, track, KE::Placement::After, nullptr);
        staff->SetHiddenState(nullptr, state);
        if (tracks) tracks->push_back(track);
        before = track;
    }
    return song;
}

inline KE::CLocation At(int measure, int ticks = 0) { return KE::CLocation(measure, KE::CSlice::FromTicks(ticks)); }

inline void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->clear();
    QTest::keyClicks(edit, text);
}

// One track: the meter (numerator, denominator as a power of 2), a tempo in
// microseconds per quarter, and a note filling each measure.
inline QString WriteMeterSong(const QString& name, int numerator, int denominatorPower, int measures,
                              int microsPerQuarter) {
    QByteArray track;
    track.append("\x00\xFF\x58\x04", 4);
    track.append(char(numerator)).append(char(denominatorPower)).append("\x18\x08", 2);
    track.append("\x00\xFF\x51\x03", 4);
    track.append(char((microsPerQuarter >> 16) & 0xFF))
        .append(char((microsPerQuarter >> 8) & 0xFF))
        .append(char(microsPerQuarter & 0xFF));
    const unsigned measureTicks = unsigned(numerator) * (1920u >> denominatorPower);
    for (int i = 0; i < measures; ++i) {
        test::AppendVarLen(track, 0);
        track.append('\x90').append(char(60 + i % 12)).append('\x50');
        test::AppendVarLen(track, measureTicks);
        track.append('\x80').append(char(60 + i % 12)).append('\x40');
    }
    track.append("\x00\xFF\x2F\x00", 4);
    return test::WriteFormat0File(test::OutputPath(name), track);
}

inline std::unique_ptr<test::CLoadedView> OpenSongView(const QString& path) {
    // The program reads MIDI files through the MIDI document's reader.
    CHostRequestHandler::SetMidiSongReader(&CMidiDoc::ReadHostSong);
    auto loaded = test::OpenView(path, QSize(800, 600), false);
    if (!loaded) return nullptr;
    loaded->WaitForLayout();
    loaded->view->JoinEditCycle();
    return loaded;
}

inline std::string UndoName(KE::CSong& song) {
    char name[256] = {};
    KE::CUndoManager* undo = song.GetActiveUndoManager();
    if (!undo || undo->GetUndoName(name, sizeof name) < 0) return {};
    return name;
}

// Runs a modal dialog's exec() with `drive` answering it once it is shown.
template <class Drive>
int RunModal(QDialog& dialog, Drive drive) {
    QTimer::singleShot(0, &dialog, [&dialog, drive] {
        drive(dialog);
        if (dialog.isVisible()) dialog.reject();
    });
    return dialog.exec();
}

}  // namespace CX::regiondialogstest
