#pragma once
// The command table: each command's name, menu text, shortcut, quick code
// and tooltip, and the menus' layout. The menu bar, the quick-command codes,
// the shortcuts, the palettes' tooltips and the keyboard-shortcut page are
// all built from it, so a command has one description wherever it shows.
#include <QKeySequence>
#include <QString>
#include <span>

#include "app/shell/CommandId.h"

namespace CX {

struct SCommand {
    int id = 0;
    const char* name = nullptr;      // "FileOpen"
    const char* text = nullptr;      // "&Open..." (with its mnemonic, without the key)
    const char* hint = nullptr;      // what a menu shows after the text: "Ctrl + O", "qpv", "t + Up Arrow"
    const char* shortcut = nullptr;  // a key the menu item takes itself, in QKeySequence's portable form
    const char* tooltip = nullptr;   // the tooltip, when it differs from the text
};

// One entry of a menu: a command, a separator (id 0), or a submenu's start
// (the submenu's title as text, its items following up to its end).
struct SMenuEntry {
    enum EKind : unsigned char { kCommand, kSeparator, kSubmenu, kSubmenuEnd };
    EKind kind = kCommand;
    int id = 0;
    const char* title = nullptr;  // submenus only
    bool songOnly = false;        // left out while no song is open
};

struct SMenu {
    const char* title;  // "&File"
    bool songOnly;      // shown only with a song open
    std::span<const SMenuEntry> entries;
};

struct SQuickCode {
    const char* code;
    int command;  // 0 ends the table
};

class CCommandTable {
public:
    static std::span<const SCommand> Commands();
    static const SCommand* Find(int id);

    // The menu bar's menus, in order.
    static std::span<const SMenu> Menus();
    // The typed codes, in matching order (the first exact match wins), ended by a row of command 0.
    static const SQuickCode* QuickCodes();

    // The hint shown after the text: the command's own, else its quick code.
    static QString Hint(int id);
    static QString Text(int id);
    static QKeySequence Shortcut(int id);
    // The tooltip: its own text, else the menu text without mnemonic.
    static QString Tooltip(int id);
};

}  // namespace CX
