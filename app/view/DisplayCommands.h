#pragma once
// The score view's display commands: what the current part shows (lyrics,
// chord names and the other object types, instrument names, collapsed rests),
// refreshing the layout, keeping the adjusted tempo and the lyric helpers;
// and the small view operations the other commands share.
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

#include "app/shell/CommandId.h"
#include "scrivel/foundation/Location.h"

class QWidget;

namespace KE {
class COndrelPtr;
class CSong;
class CTrack;
}  // namespace KE

namespace CX {

class CCantrixView;

// What an edit tool posts with a grace-note message. The view owns it from
// the post on and frees it however the message ends.
struct SGraceNoteRecord {
    SGraceNoteRecord();
    ~SGraceNoteRecord();
    SGraceNoteRecord(const SGraceNoteRecord&) = delete;
    SGraceNoteRecord& operator=(const SGraceNoteRecord&) = delete;

    // The grace chord's place (slur and accent messages).
    KE::CTrack* track = nullptr;
    long measure = 0;
    KE::CSlice slice;
    int voice = 1;
    // The slur to fit again (refit message).
    std::unique_ptr<KE::COndrelPtr> slur;
    // The posting tool's command id: a step of the same id is continued.
    unsigned toolCommand = 0;
};

// The view's state behind the region drag and the tools' feedback picture.
struct SDisplayState {
    // Region drag: the last device point, the previous logical point and
    // the two directions (right, down) the pointer moves in.
    bool dragArmed = false;
    // The sweep only adds (the selection was empty when it began).
    bool dragAdds = false;
    QPoint lastDevice;
    QPoint previous;
    bool movingRight = true;
    bool movingDown = true;
    // The screen under a tool's feedback, in device pixels.
    QPixmap feedback;
    QRect feedbackRect;
    bool cursorHidden = false;
};

class CDisplayCommands {
public:
    enum ECommand {
        kCmdToggleLyrics = CommandId::ViewShowLyrics,
        kCmdToggleChordNames = CommandId::ViewShowChordNames,
        kCmdCollapseMultipleMeasureRests = CommandId::ViewCollapseMultiMeasureRests,
        kCmdTogglePlaybackPositionArrows = CommandId::ViewPlaybackPositionArrows,
        kCmdPageLayout = CommandId::ViewPageLayout,
        kCmdKeepAdjustedTempo = CommandId::PlayKeepAdjustedTempo,
        kCmdShowHideTypesOfObjects = CommandId::ViewShowHideTypesOfObjects,
        kCmdInstrumentNameOptions = CommandId::ViewInstrumentNameOptions,
        kCmdMeasureNumbers = CommandId::ViewMeasureNumbers,
        kCmdSongTitleAndAuthors = CommandId::StaffSongTitleAndAuthors,
        kCmdRepetitionInstructions = CommandId::StaffRepetitionInstructions,
        kCmdSingAlongPart = CommandId::LyricsSingAlongPart,
        kCmdMetronomeSetup = CommandId::PlayMetronomeSetup,
        kCmdTranscribeChordNames = CommandId::StaffTranscribeChordNames,
        kCmdChordNameDisplayStyles = CommandId::StaffChordNameDisplayStyles,
        kCmdMultipleStavesPart = CommandId::StaffMultipleStavesPart,
        kCmdDisplayOrDefinePart = CommandId::StaffDisplayOrDefinePart,
        kCmdRestingStavesOptions = CommandId::StaffRestingStavesOptions,
    };
    // Messages the edit tools post to the view.
    enum EMessage {
        kMsgAddSlurToGraceNote = 1173,
        kMsgAddAccentToGraceNoteSlur = 1174,
        kMsgRefitSlurToGraceNote = 1175,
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

    // ---- grace-note messages: nothing while playing; always 0 ----
    // Queued to the view; dropped with the view when it goes first.
    static void PostGraceNoteMessage(CCantrixView& view, int message, int wParam,
                                     std::unique_ptr<SGraceNoteRecord> record);
    // 1173: wParam ticks from the grace chord to the main chord.
    // 1174: wParam is the articulation code. 1175: wParam unused.
    static int OnGraceNoteMessage(CCantrixView& view, int message, int wParam,
                                  std::unique_ptr<SGraceNoteRecord> record);

    // ---- dialogs of the display and part commands ----
    // The metronome window: focused when open, else made (not while playing)
    // and placed at the main window's lower right. False when no window
    // can be made here (the program's stand-in answers then).
    static bool MetronomeSetup(CCantrixView& view);
    // The commands that only open a dialog (it makes its own edit).
    static bool RunDialogCommand(CCantrixView& view, int id);
    static QWidget* OpenMetronomeWindow();
    static void RestingStavesOptions(CCantrixView& view);
    static void MultipleStavesPart(CCantrixView& view);
    // Message 1157: imported lyrics ask for the sing-along part.
    static void OnLyricsImported(CCantrixView& view);
    // "Select region...": the dialog writes the view's region itself. The
    // program's dialogs fill it; unset, the command does nothing.
    static std::function<void(CCantrixView&)>& SelectRegionDialog();

    // ---- view helpers ----
    // A move with the left button held in select mode: the objects the
    // pointer sweeps over join the selection.
    static void TrackRegionDrag(CCantrixView& view, QPoint device, bool shift, bool add);
    // The screen under the rectangle (device pixels) is kept for the tool.
    static void SaveFeedbackBackground(CCantrixView& view, const QRect& rect);
    // Puts the kept picture back (by repainting there); 0 without one.
    static int RestoreFeedbackBackground(CCantrixView& view, bool free, bool showCursor);
    static void FreeFeedbackBackground(CCantrixView& view);
    static void ShowMouseCursor(CCantrixView& view);
    static void HideMouseCursor(CCantrixView& view);
    // The page texts of the templates folder's "MidiFileDefault.ond" go into
    // the song; a missing or damaged template changes nothing. True when
    // the template was read.
    static bool ApplyMidiFileDefaultTemplate(KE::CSong& song);
    static bool ApplyTemplatePageTexts(KE::CSong& song, const QString& path);

    static bool PlaybackPositionArrows();
    // The last timed status-bar message these commands gave.
    static const QString& LastStatusText();

    // ---- shared view operations ----
    // First and last measure of a complete region (the last one less when it
    // ends on a measure start), else the song's whole measure range.
    static void GetMeasureRangeForCommand(CCantrixView& view, int& first, int& last);
};

}  // namespace CX
