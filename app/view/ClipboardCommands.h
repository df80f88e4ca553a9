#pragma once
// The score view's clipboard commands: music goes to the program's clipboard
// song, lyrics to the desktop clipboard as text. Each change is one named
// undo step through the view's edit cycle.
#include <QString>

#include <string>

#include "app/shell/CommandId.h"

namespace KE {
class CClipboard;
class CLocation;
class COndrel;
class CTrack;
}  // namespace KE

namespace CX {

class CCantrixView;

class CClipboardCommands {
public:
    enum ECommand {
        kCmdCopy = CommandId::EditCopy,
        kCmdCut = CommandId::EditCut,
        kCmdClear = CommandId::EditClear,
        kCmdPaste = CommandId::EditPaste,
        kCmdInsertFromClipboard = CommandId::EditInsertFromClipboard,
        kCmdPasteLoop = CommandId::EditPasteLoop,
        kCmdCopyLyrics = CommandId::EditCopyLyrics,
        kCmdPasteLyrics = CommandId::EditPasteLyrics,
        kCmdCopyStaffSettings = CommandId::EditCopyStaffSettings,
        kCmdPasteStaffSettings = CommandId::EditPasteStaffSettings,
    };

    static const QString& RegionMessage();
    static const QString& MeterQuestion();

    // True when the command was one of these.
    static bool OnCommand(CCantrixView& view, int id);

    // The program's clipboard song (a private one when no application runs).
    static KE::CClipboard& Clipboard();

    static void Copy(CCantrixView& view);
    static void Cut(CCantrixView& view);
    static void Clear(CCantrixView& view);
    static void Paste(CCantrixView& view);
    static void InsertMeasuresFromClipboard(CCantrixView& view);
    static void PasteLoop(CCantrixView& view);
    static void PasteTempo(CCantrixView& view);
    static void PasteChordNames(CCantrixView& view);
    static void CopyLyrics(CCantrixView& view);
    static void PasteLyrics(CCantrixView& view);
    static void CopyStaffSettings(CCantrixView& view);
    static void PasteStaffSettings(CCantrixView& view);

    // The track's lyrics of [from, to) as desktop text ("\n" line ends).
    static std::string LyricsText(const KE::CTrack& track, const KE::CLocation& from, const KE::CLocation& to);
    // Puts the lyrics on the desktop clipboard; false when there were none.
    static bool CopyLyricsToDesktop(const KE::CTrack& track, const KE::CLocation& from, const KE::CLocation& to);
    // Without a region: the selected lyrics of one track as text, a selected
    // text cut, or desktop text into the selected text; each answers whether
    // it applied.
    static bool CopySelectedLyrics(CCantrixView& view);
    static bool CutSelectedText(CCantrixView& view);
    static bool PasteTextIntoSelection(CCantrixView& view);
    // The first selected object when it holds text.
    static KE::COndrel* GetSelectedTextHolder(CCantrixView& view);

    // Desktop text as the engine reads it: "\r\n" and "\n" become one line end.
    static std::string DesktopText();
};

}  // namespace CX
