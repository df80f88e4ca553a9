#pragma once

#include <QString>
#include <vector>

namespace CX {

// The palette's fixed content: ten rows (tabs) of thirteen cells, and the
// tool bars the cells name. Cell 0 of a row is the tab's own tool bar, whose
// commands are the tab's buttons; cell j+1 is the tool bar of button j's
// options, and its id is also the tool id of that button.
class CPaletteGrid {
public:
    static constexpr int kRows = 10;
    static constexpr int kCells = 13;

    struct CCell {
        int barId = 0;  // 0: empty
        const char* caption = "-";
        bool isDefault = false;
    };

    static const CCell& Cell(int row, int cell);
    static QString TabName(int row);
    // The commands of a tool bar, separators as zeros; empty for an unknown id.
    static const std::vector<int>& ToolBar(int barId);
    // The tooltip of a tab button's command; empty when it has none.
    static QString CommandTip(int command);
    // The row and button (cell - 1) of the first cell holding the tool id.
    static bool FindCell(int toolId, int& row, int& button);
};

}  // namespace CX
