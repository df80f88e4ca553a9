#pragma once
// The dialogs the note tool opens, as slots the program fills at start-up
// (the dialogs library sits above the tools). An unset slot is a cancel;
// tests set them with scripted answers.
#include <functional>

namespace CX {

struct CNoteToolDialogs {
    // "Note Velocity": the start value in; the chosen value and whether new
    // notes take it out. False: cancelled.
    std::function<bool(int& velocity, bool& useForNewNotes)> noteVelocity;

    static CNoteToolDialogs& Current();
};

}  // namespace CX
