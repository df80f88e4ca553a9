#pragma once
// Tool and context menus built from a tool's table of rows: each item sends
// its command through the frame's routing and takes its state from the
// tools before the menu shows.
#include <QString>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace CX {

class CToolMgr;
struct SToolMenuItem;

class CToolMenu {
public:
    // Check states an update may give: none, off, on, mixed (some of the selection).
    enum ECheck { kNoCheck = -1, kUnchecked = 0, kChecked = 1, kIndeterminate = 2 };
    // Row kinds besides commands (and separators, command 0): the rows
    // between a start, whose text is the popup's title, and its end make a
    // popup of the menu; popups nest.
    static constexpr int kSubmenuStart = -1;
    static constexpr int kSubmenuEnd = -2;

    static QMenu* Build(const std::vector<SToolMenuItem>& items, const QString& title, QWidget* parent,
                        CToolMgr& tools);
    // Shows an update's answer on the item; mixed shows as a dash before the text.
    static void ApplyState(QAction* action, bool enabled, int checked);
    static int CommandOf(const QAction* action);
};

}  // namespace CX
