#pragma once
// The score view's display commands: what the current part shows (lyrics,
// chord names and the other object types, instrument names, collapsed rests),
// refreshing the layout, keeping the adjusted tempo and the lyric helpers;
// and the small view operations the other commands share.
#include <QString>

namespace CX {

class CCantrixView;

class CDisplayCommands {
public:
    enum ECommand {
        kCmdToggleLyrics = 32816,
        kCmdToggleChordNames = 35047,
        kCmdToggleRehearsalMarks = 35362,
        kCmdToggleInstrumentSoundChanges = 42745,
        kCmdToggleOrnaments = 42874,
        kCmdToggleBrackets = 43049,
        kCmdToggleInstrumentNames = 42021,
        kCmdCollapseMultipleMeasureRests = 35319,
        kCmdTogglePlaybackPositionArrows = 43051,
        kCmdTogglePageView = 33878,
        kCmdPageLayout = 43997,
        kCmdRefreshCurrentPage = 42988,
        kCmdRefreshEntireScore = 42989,
        kCmdKeepAdjustedTempo = 42992,
        kCmdCopyLyricsBetweenStaves = 42934,
        kCmdAddKaraokeLineBreaks = 44066,
    };

    static bool OnCommand(CCantrixView& view, int id);
    // Checked and enabled state of a menu item; false when not one of these.
    static bool OnUpdate(CCantrixView& view, int id, bool& enabled, bool& checked);

    // The six object-type toggles by command id.
    static void ToggleObjectType(CCantrixView& view, int id);
    static bool IsObjectTypeShown(CCantrixView& view, int id);
    static void ToggleInstrumentNames(CCantrixView& view);
    static void CollapseMultipleMeasureRests(CCantrixView& view);
    static void PageLayout(CCantrixView& view);
    static void RefreshCurrentPage(CCantrixView& view);
    static void RefreshEntireScore(CCantrixView& view);
    static void KeepAdjustedTempo(CCantrixView& view);
    static void CopyLyricsBetweenStaves(CCantrixView& view);
    static void AddKaraokeLineBreaks(CCantrixView& view);

    static bool PlaybackPositionArrows();
    // The last timed status-bar message these commands gave.
    static const QString& LastStatusText();

    // ---- shared view operations ----
    // First and last measure of a complete region (the last one less when it
    // ends on a measure start), else the song's whole measure range.
    static void GetMeasureRangeForCommand(CCantrixView& view, int& first, int& last);
};

}  // namespace CX
