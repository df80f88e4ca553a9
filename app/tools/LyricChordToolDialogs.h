#pragma once
// The windows the chord-name and lyric tools open, as replaceable slots: the
// program fills them with the real dialogs, tests with scripted answers. An
// unset slot counts as cancelled (or, for the chord builder, as closed).
#include <QString>

#include <functional>

#include "scrivel/foundation/Location.h"

namespace CX {

class CCantrixView;

struct CLyricChordToolDialogs {
    // The modeless chord builder over the view. Its previous / next buttons
    // call `move` (previous = true for the previous chord position); it
    // calls `closed` when it goes.
    std::function<void(CCantrixView* view, std::function<bool(bool previous)> move, std::function<void()> closed)>
        openChordBuilder;
    std::function<void()> closeChordBuilder;
    std::function<bool()> isChordBuilderOpen;
    // Points the open builder at a chord name (and a location when given).
    std::function<void(const QString& name, const KE::CLocation* location, bool play)> setBuilderChord;
    // "Align Lyrics With Notes": the left and right limits in ticks; false when cancelled.
    std::function<bool(int& left, int& right)> lyricAlignment;

    bool chordBuilderOpen() const { return isChordBuilderOpen && isChordBuilderOpen(); }

    // The set in use: the installed one, else the program's.
    static CLyricChordToolDialogs& Current();
    static void Install(CLyricChordToolDialogs* dialogs);
};

}  // namespace CX
