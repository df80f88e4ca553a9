/*
 * Walks the whole palette grid, gathers each command that lacks a picture or a tooltip, and fails
 * once with the full list, so that one run shows all the gaps.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "app/shell/CommandTable.h"
#include "app/shell/PaletteGrid.h"
#include "app/shell/PaletteIcons.h"

namespace CX {
namespace {

// Lists, page by page, the buttons that would show a placeholder instead of
// a picture of what they add or do, or that have no tooltip.
TEST(PalettePictures, EveryButtonOfEveryPageHasAPictureAndATooltip) {
    QStringList missing;
    for (int row = 0; row < CPaletteGrid::kRows; ++row) {
        QStringList page;
        for (int cell = 0; cell < CPaletteGrid::kCells; ++cell) {
            const int barId = CPaletteGrid::Cell(row, cell).barId;
            // A bar id of 0 marks a cell without a toolbar.
            if (barId == 0) continue;
            for (int command : CPaletteGrid::ToolBar(barId)) {
                // A 0 in the list is no command, so it needs neither picture nor tooltip.
                if (command == 0) continue;
                // The first cell of a row is checked against the button pictures, the others
                // against the option pictures.
                const bool picture = cell == 0 ? CPaletteIcons::HasButtonPicture(command)
                                               : CPaletteIcons::HasOptionPicture(command);
                // Text from any one of the three sources is enough.
                const bool tip = !CCommandTable::Tooltip(command).isEmpty() ||
                                 !CPaletteIcons::OptionText(command).isEmpty() ||
                                 !CPaletteGrid::CommandTip(command).isEmpty();
                if (!picture) page << QStringLiteral("%1 (bar %2): no picture").arg(command).arg(barId);
                if (!tip) page << QStringLiteral("%1 (bar %2): no tooltip").arg(command).arg(barId);
            }
        }
        // Pages without gaps are left out, so an empty list means success.
        if (!page.isEmpty()) missing << CPaletteGrid::TabName(row) + ":\n  " + page.join(QStringLiteral("\n  "));
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral("\n")).toStdString();
}

}  // namespace
}  // namespace CX
