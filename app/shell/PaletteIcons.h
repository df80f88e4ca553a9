#pragma once

#include <QIcon>
#include <QString>

namespace CX {

// The palette's pictures, drawn rather than loaded: music signs through the
// engine's music font, simple line drawings for the rest.
class CPaletteIcons {
public:
    static constexpr int kSize = 24;

    static QIcon TabIcon(int row);
    // A tab button's picture by its command.
    static bool HasButtonPicture(int command);
    static QIcon ButtonIcon(int command);
    // An option's picture; one without its own shows its position in the
    // list in a small circle.
    static QIcon OptionIcon(int command, int position);
    // Whether the option has a picture of its own rather than its position.
    static bool HasOptionPicture(int command);
    // The name of an option whose meaning the palette knows; else empty.
    static QString OptionText(int command);

private:
    static QIcon DrawOptionIcon(int command, int position);
};

}  // namespace CX
