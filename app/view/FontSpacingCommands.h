#pragma once
// The score view's commands that change how the current part is engraved:
// font size, horizontal stretch, vertical spacing, font styles, the range of
// measures shown and playing notes as they are selected.
#include <QString>

namespace CX {

class CCantrixView;

class CFontSpacingCommands {
public:
    static constexpr int kCmdPlayNotesWhenSelected = 35363;
    static constexpr int kCmdViewMeasureRange = 35364;
    static constexpr int kCmdFontSizeAndSpacing = 35365;
    static constexpr int kCmdFontSizeUp = 43012;
    static constexpr int kCmdFontSizeDown = 43011;
    static constexpr int kCmdSpacingUpLarge = 43018;
    static constexpr int kCmdSpacingDownLarge = 43019;
    static constexpr int kCmdSpacingUpSmall = 43020;
    static constexpr int kCmdSpacingDownSmall = 43021;
    static constexpr int kCmdFontStyles = 43192;
    static constexpr int kCmdDefaultFontStyles = 44133;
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
