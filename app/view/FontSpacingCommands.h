#pragma once
// The score view's commands that change how the current part is engraved:
// font size, horizontal stretch, vertical spacing, font styles, the range of
// measures shown and playing notes as they are selected.
#include <QString>

#include "app/shell/CommandId.h"

namespace CX {

class CCantrixView;

class CFontSpacingCommands {
public:
    static constexpr int kCmdViewMeasureRange = CommandId::ViewMeasureRange;
    static constexpr int kCmdFontSizeAndSpacing = CommandId::ViewFontSizeAndSpacing;
    static constexpr int kCmdFontSizeUp = CommandId::ViewFontSizeUp;
    static constexpr int kCmdSpacingUpLarge = CommandId::ViewSpacingUpLarge;
    static constexpr int kCmdSpacingDownSmall = CommandId::ViewSpacingDownSmall;
    static constexpr int kCmdFontStyles = CommandId::ViewFontStyles;
    static constexpr int kMinStretch = 25;
    static constexpr int kMaxStretch = 300;

    static bool OnCommand(CCantrixView& view, int id);
    static bool OnUpdate(CCantrixView& view, int id, bool& enabled, bool& checked, QString& text);

    // The next font size (tenths of a point) one step up or down.
    static int NextFontSize(int size, bool up);
    // The next stretch (percent) one step up or down.
    static int NextStretch(int stretch, bool up, bool large);

    static void StepFontSize(CCantrixView& view, bool up);
    static void StepHorizontalSpacing(CCantrixView& view, bool up, bool large);
    static void FontSizeAndSpacing(CCantrixView& view);
    static void ViewMeasureRange(CCantrixView& view);
    static QString ViewMeasureRangeText(CCantrixView& view);
    static QString SpacingTip(CCantrixView& view, int id);
};

}  // namespace CX
