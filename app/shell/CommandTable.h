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
    enum EFlag : unsigned {
        kNone = 0,
        kCheckable = 1 << 0,
        // Reached from a menu only while a song is open.
        kSongOnly = 1 << 1,
        // Has no menu item by design: reached from a palette, a tool's menu,
        // a margin button or a dialog.
        kNoMenu = 1 << 2,
        // Given in the table for its place and text, but meant to do nothing.
        kInert = 1 << 3,
    };

    int id = 0;
    const char* name = nullptr;      // "FileOpen"
    const char* text = nullptr;      // "&Open..." (with its mnemonic, without the key)
    const char* hint = nullptr;      // what a menu shows after the text: "Ctrl + O", "qpv", "t + Up Arrow"
    const char* shortcut = nullptr;  // a key the menu item takes itself, in QKeySequence's portable form
    const char* tooltip = nullptr;   // the tooltip, when it differs from the text
    unsigned flags = kNone;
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
    static const SCommand* FindByName(const QString& name);

    // The menu bar's menus, in order.
    static std::span<const SMenu> Menus();
    // The typed codes, in matching order (the first exact match wins), ended by a row of command 0.
    static const SQuickCode* QuickCodes();
    // The first code that gives the command, or empty.
    static QString QuickCodeOf(int id);

    // The text as a menu shows it: the item text, and after a tab its hint
    // (its key or quick code).
    static QString MenuText(int id);
    // The hint shown after the text: the command's own, else its quick code.
    static QString Hint(int id);
    static QString Text(int id);
    static QKeySequence Shortcut(int id);
    // The tooltip: its own text, else the menu text without mnemonic.
    static QString Tooltip(int id);
};

}  // namespace CX
