#pragma once
// The typed-command tables the tools share and the numbers the numeric
// commands ask for when chosen from a menu.
#include <QString>
#include <vector>

#include "app/tools/Tool.h"

namespace CX {

class CToolTypedCommands {
public:
    // The note tool's table, in matching order (the first entry that fits wins).
    static const std::vector<STypedCommand>& NoteTool();

    // A numeric command's dialog: title, prompt, note, initial value and range.
    struct SNumericEntry {
        int command;
        const char* title;
        const char* prompt;
        const char* note;
        int initial;
        int minimum;
        int maximum;
    };
    // The dialog of a menu command, or null when it takes no number.
    static const SNumericEntry* NumericEntry(int command);
    // The menu command whose effect a typed numeric command has, or 0.
    static int MenuCommandOfTyped(int typedCommand);
};

}  // namespace CX
