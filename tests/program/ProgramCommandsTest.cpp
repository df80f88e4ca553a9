// The program as a user starts it, command by command: every command in the
// table has a way in (menu, key, typed code, palette, toolbar, tool menu),
// and every menu command does something a user can see when run with a song
// open: a window or message shows, the song, the view or the settings
// change, or a file is written.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <set>

#include "../appsupport/ScriptedPrompt.h"
#include "ProgramFixture.h"
#include "app/program/Program.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CantrixMenuBar.h"
#include "app/shell/CommandTable.h"
#include "app/shell/HostRequestHandler.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/PaletteGrid.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolMgr.h"
#include "app/view/QVView.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"

namespace CX {
namespace {

// Commands with no way in of their own, and why.
const std::map<int, const char*> kNoRoute = {
    {CommandId::EditMenuPlaceholder, "marks where the Edit menu's undo list goes"},
    {CommandId::EditMenuEndMarker, "marks the end of the Edit menu's own items"},
    {CommandId::DialogHelp, "every dialog's Help button"},
    {CommandId::ToolbarShowLoudness, "posted by the loudness toggle"},
    {CommandId::ToolbarEditTarget, "posted by the piano roll's edit-target button"},
    {CommandId::ToolbarTwoHandRecording, "the record bar's two-hand button"},
    {CommandId::ToolbarBeatIcon4020, "an icon of the tempo button"},
    {CommandId::ToolbarBeatIcon4021, "an icon of the tempo button"},
    {CommandId::ToolbarBeatIcon4022, "an icon of the tempo button"},
    {CommandId::ToolbarBeatIcon4030, "an icon of the tempo button"},
    {CommandId::ToolbarBeatIcon4031, "an icon of the tempo button"},
    {CommandId::ToolbarBeatIcon4032, "an icon of the tempo button"},
    {CommandId::NoteAdd, "the note tool's hint in add mode"},
    {CommandId::NoteAttackRight, "the note tool's keys"},
    {CommandId::NoteAttackLeft, "the note tool's keys"},
    {CommandId::NoteDurationIncrease, "the note tool's keys"},
    {CommandId::NoteDurationDecrease, "the note tool's keys"},
    {CommandId::TextDeleteAlt, "the text tools' Del key"},
    {CommandId::ToolNote, "the note tool's own id"},
    {CommandId::ViewTogglePageView, "the page-view key"},
    {CommandId::ToolEditObject, "double click or Shift+Enter on an object"},
    {CommandId::ToolbarMinimal, "the frame's own key"},
    {CommandId::GraphKind35152, "a graph kind no command gives"},
    {CommandId::GraphRegionHint2, "a hint line of the graph tool's menu"},
    {CommandId::MouseAddModeByKey, "the add-mode key"},
    {CommandId::TextMixedTextAlt, "double click on mixed text"},
    {CommandId::FrameNoOp41032, "kept for old key tables; does nothing"},
    {CommandId::ToolClickToAddHint, "the hint shown on entering add mode"},
    {CommandId::PaletteNotesGroup, "the palette's keys"},
    {CommandId::PaletteGraphicalDataTypes, "the palette's keys"},
    {CommandId::PaletteVoice, "the palette's keys"},
    {CommandId::PaletteVoiceSingle, "the palette's keys"},
    {CommandId::PaletteVoiceUpper, "the palette's keys"},
    {CommandId::PaletteVoiceLower, "the palette's keys"},
    {CommandId::PaletteLinesAndShapes, "the palette's keys"},
    {CommandId::PaletteDynamicP, "the palette's keys"},
    {CommandId::PaletteDynamicM, "the palette's keys"},
    {CommandId::PaletteDynamicF, "the palette's keys"},
    {CommandId::PaletteDynamicS, "the palette's keys"},
    {CommandId::PalettePianoRollByKey, "the palette's keys"},
    {CommandId::PaletteAccompaniment, "the outside accompaniment program's tools, which no command reaches"},
    {CommandId::PaletteAccompaniment42300, "the outside accompaniment program's tools, which no command reaches"},
    {CommandId::PaletteAccompaniment42301, "the outside accompaniment program's tools, which no command reaches"},
    {CommandId::PaletteAccompaniment42302, "the outside accompaniment program's tools, which no command reaches"},
    {CommandId::PaletteAccompaniment42303, "the outside accompaniment program's tools, which no command reaches"},
    {CommandId::PaletteAccompaniment42304, "the outside accompaniment program's tools, which no command reaches"},
    {CommandId::PaletteAccompaniment44169, "the outside accompaniment program's tools, which no command reaches"},
    {CommandId::RehearsalWrite, "the rehearsal-mark tool's page of the palette"},
    {CommandId::RehearsalFormat, "the rehearsal-mark tool's page of the palette"},
    {CommandId::BarlineEditEnding, "the barline tool's edit of a selected ending"},
    {CommandId::PianoRollShowToolbar, "the piano roll's own bar"},
    {CommandId::WindowCloseView, "the new-song wizard's Cancel and the view's close"},
    {CommandId::TextBoldAccel, "Ctrl+B in the text tools"},
    {CommandId::TextItalicAccel, "Ctrl+I in the text tools"},
    {CommandId::TextSmallerAccel, "Ctrl+Numpad- in the text tools"},
    {CommandId::TextLargerAccel, "Ctrl+Numpad+ in the text tools"},
    {CommandId::InstrumentEditSoundAlt, "double click on a sound change"},
    {CommandId::ViewGoToLastPage, "Ctrl+End in the score view"},
    {CommandId::PlayToggleAddSelectMode, "the mode key"},
    {CommandId::RegionConvertToLyrics2, "the same command as the menu's convert to lyrics"},
    {CommandId::OrnamentGraceKind3, "the grace-note tool's keys"},
    {CommandId::OrnamentGraceKind4, "the grace-note tool's keys"},
    {CommandId::PlayStepTimeEntry2, "the step-time key"},
    {CommandId::HelpErrorReporting, "the error-reporting page's link"},
    {CommandId::ViewGoToMenu, "the score view's go-to pop-up"},
    {CommandId::RebarRecordHint, "the hint while recording barlines"},
    {CommandId::NoteRulerNoTuplets, "the ruler's buttons"},
    {CommandId::NoteRulerTriplets, "the ruler's buttons"},
    {CommandId::NoteRulerQuintuplets, "the ruler's buttons"},
    {CommandId::NoteLoudnessToggle, "the note tool's loudness key"},
    {CommandId::PlaySetCursorToStart, "Ctrl+Home in the score view"},
    {CommandId::ToolAddBarlines, "the palette's switch to the barline tool"},
    {CommandId::NoteSetVelocityDialog, "the note tool's typed numbers"},
    {CommandId::NoteVelocityPercentDialog, "the note tool's typed numbers"},
    {CommandId::NoteShiftPerformedRightDialog, "the note tool's typed numbers"},
    {CommandId::NoteShiftPerformedLeftDialog, "the note tool's typed numbers"},
    {CommandId::NoteMovePerformedAttackRightDialog, "the note tool's typed numbers"},
    {CommandId::NoteMovePerformedAttackLeftDialog, "the note tool's typed numbers"},
    {CommandId::NoteIncreasePerformedDurationDialog, "the note tool's typed numbers"},
    {CommandId::NoteDecreasePerformedDurationDialog, "the note tool's typed numbers"},
    {CommandId::NoteDurationPercentDialog, "the note tool's typed numbers"},
    {CommandId::NoteSetDurationDialog, "the note tool's typed numbers"},
    {CommandId::AppNoOp44173, "kept for old key tables; does nothing"},
    {CommandId::FileAddToRecentList, "the document's own step after opening"},
    {CommandId::FilePrintDirect, "printing without the dialog, from the print queue"},
};

// Families of commands whose ways in are built elsewhere than the table's
// menus, palettes and tools: by the name's beginning, where they are.
const std::pair<const char*, const char*> kRoutedElsewhere[] = {
    {"Transport", "the score view's keys and the transport buttons"},
    {"Web", "the web page window's buttons"},
    {"DeviceWindow", "the MIDI device configuration window's menus and buttons"},
    {"Html", "links of the program's HTML pages"},
    {"EditUndo", "the Edit menu's undo list, built as it opens"},
    {"EditRedo", "the Edit menu's redo list, built as it opens"},
    {"WindowEntry", "the Window menu's list of open windows"},
    {"WindowMoreWindows", "the Window menu's list of open windows"},
    {"ChordChart", "the chord chart window's own menu"},
    {"StaffMenu", "the staff pop-up menu (S + click)"},
    {"UpdateWhenStopped", "a state the frame updates, not a command given"},
    {"PlayListPlayOrStop", "the play list bar's button"},
    {"DialogMergeSelectAll", "the staff-merge dialog's button"},
    {"MenuBarPartCombo", "the part selector on the menu bar"},
};

// Tells whether a command belongs to a family whose way in this test takes on trust. Only the
// beginning or the end of the name decides; the second text of each pair is there for the reader.
// The match is case-sensitive and takes in the whole family, so a new command whose name begins
// with "Web" or ends in "Last" passes EveryCommandHasAWayIn without being looked for anywhere.
bool RoutedElsewhere(const SCommand& c) {
    const QLatin1String name(c.name);
    for (const auto& [prefix, where] : kRoutedElsewhere)
        if (name.startsWith(QLatin1String(prefix))) return true;
    // Range bounds and encoding bases name no command of their own.
    return name.endsWith(QLatin1String("Last")) || name.endsWith(QLatin1String("First")) ||
           name.endsWith(QLatin1String("Base"));
}

// Commands that by design change nothing a test can see here, and why.
const std::map<int, const char*> kInert = {
    {CommandId::AppNoOp44173, "kept for old palettes; does nothing"},
    {CommandId::ToolbarMinimal, "the frame takes its key first"},
    {CommandId::ToolbarUndo, "undoes nothing in a song not yet edited; the undo tests cover it"},
    {CommandId::ToolbarRedo, "redoes nothing in a song not yet edited; the undo tests cover it"},
    {CommandId::PlayTurnOffStuckNotes, "sends note-offs only: nothing shows"},
};

// Commands whose effect needs a state this sweep does not make (a region,
// rehearsal marks, lyrics, playback, an adjusted tempo) or shows where it
// does not look; each names where it is seen.
const std::map<int, const char*> kNeedsAState = {
    {CommandId::PlayPracticeLoopPreviousMark, "needs rehearsal marks; ViewHooksTest covers it"},
    {CommandId::PlayPracticeLoopNextMark, "needs rehearsal marks; ViewHooksTest covers it"},
    {CommandId::RegionSelectionToRegion,
     "acts on a region or selection this sweep does not make; RegionPartCommandsTest covers it"},
    {CommandId::RegionConvertToNotes,
     "acts on a region or selection this sweep does not make; RegionPartCommandsTest covers it"},
    {CommandId::RegionConvertToLyrics,
     "acts on a region or selection this sweep does not make; RegionPartCommandsTest covers it"},
    {CommandId::RegionConvertToRests,
     "acts on a region or selection this sweep does not make; RegionPartCommandsTest covers it"},
    {CommandId::RegionUnselect,
     "acts on a region or selection this sweep does not make; RegionPartCommandsTest covers it"},
    {CommandId::EditSelectAll,
     "acts on a region or selection this sweep does not make; RegionPartCommandsTest covers it"},
    {CommandId::ViewPlayNotesWhenSelected, "a setting shown only by later selections"},
    {CommandId::ViewPianoRoll, "the piano roll's own bar"},
    {CommandId::ViewDetailPalette, "the detail palette"},
    {CommandId::ViewPlaybackPositionArrows, "shown only while playing"},
    {CommandId::ViewRefreshCurrentPage, "redraws the same page"},
    {CommandId::ViewRefreshEntireScore, "redraws the same pages"},
    {CommandId::PlayKeepAdjustedTempo, "keeps a tempo only once adjusted"},
    {CommandId::LyricsAddKaraokeLineBreaks, "needs a song with lyrics"},
    {CommandId::WindowMaximize, "the song's window is maximized already"},
    {CommandId::RegionRemoveRestsSmallerThanHalf,
     "acts on a region or selection this sweep does not make; RegionPartCommandsTest covers it"},
    {CommandId::ToolbarTempo, "the tempo figure's button"},
};

// Commands whose effect shows only in the drawn page or while a song plays,
// which this test does not look at; their own tests cover them.
const std::map<int, const char*> kShownOnlyOnThePage = {
    {CommandId::ViewToggleStaffControls, "the staff controls in the margin"},
    {CommandId::ViewNextPage, "the page shown"},
    {CommandId::ViewPreviousPage, "the page shown"},
    {CommandId::ToolbarGoToStart, "the page shown"},
    {CommandId::ToolbarPreviousPage, "the page shown"},
    {CommandId::PlayRewind, "the page shown"},
    {CommandId::ViewStretchUp, "the spacing of the notes"},
    {CommandId::ViewStretchDown, "the spacing of the notes"},
    {CommandId::ViewStretchDefault, "the spacing of the notes"},
    {CommandId::PlayTempoIncrease, "the tempo while playing"},
    {CommandId::PlayTempoDecrease, "the tempo while playing"},
    {CommandId::PlayTempoReset, "the tempo while playing"},
    {CommandId::PlayVolumeIncrease, "the volume while playing"},
    {CommandId::PlayVolumeDecrease, "the volume while playing"},
    {CommandId::PlayVolumeReset, "the volume while playing"},
    {CommandId::ToolbarStop, "stops what plays"},
    {CommandId::ToolbarMetronome, "the metronome while playing"},
    {CommandId::SettingsDragNotePitches, "how later drags of notes behave"},
    {CommandId::ToolbarRegionSelectMode, "the mode of later clicks"},
    {CommandId::ToolbarSelectMode, "the mode of later clicks"},
    {CommandId::ToolbarStepTime, "the mode of later notes played"},
};

// Collects the ids the table's menus name, taking entries of kind kCommand only, since the id of
// another kind of entry is not to be read as a command. A command that stands in two menus comes
// out once, and the set hands the ids out in ascending order, which is the order the menu sweep
// runs them in.
std::set<int> MenuRoutes() {
    std::set<int> ids;
    for (const SMenu& menu : CCommandTable::Menus())
        for (const SMenuEntry& e : menu.entries)
            if (e.kind == SMenuEntry::kCommand) ids.insert(e.id);
    return ids;
}

// Gathers every way in besides the menus: typed codes, keys, toolbar, palette, and the menus and
// typed commands of the tools. A null tools leaves out just the last group. The set may hold ids
// that are no command, such as 0; that does no harm, because the caller only asks it about ids
// taken from the command table.
std::set<int> OtherRoutes(CToolMgr* tools) {
    std::set<int> ids;
    // The typed codes are a bare array closed by an entry whose command is 0. The loop has no
    // other bound, so that closing entry must stay last, and an entry with command 0 in the middle
    // would hide the ones after it.
    for (const SQuickCode* q = CCommandTable::QuickCodes(); q->command != 0; ++q) ids.insert(q->command);
    // A key counts as a way in as soon as the table gives the command a shortcut; whether the key
    // really reaches the command is not tried here.
    for (const SCommand& c : CCommandTable::Commands())
        if (c.shortcut) ids.insert(c.id);
    for (int id : CMainToolBar::ButtonIds()) ids.insert(id);
    // The palette is walked cell by cell, and each cell leads through its barId to the tools on
    // its bar. A bar that no cell names therefore adds nothing, and its commands show up as
    // missing unless they have another way in.
    for (int row = 0; row < CPaletteGrid::kRows; ++row)
        for (int cell = 0; cell < CPaletteGrid::kCells; ++cell)
            for (int id : CPaletteGrid::ToolBar(CPaletteGrid::Cell(row, cell).barId)) ids.insert(id);
    if (tools)
        for (int kind = 0; kind < CToolMgr::kToolCount; ++kind)
            if (CTool* tool = tools->Tool(static_cast<CToolMgr::EKind>(kind))) {
                // A kind for which the manager has no tool was passed over by the test above.
                // GetTypedCommands returns a pointer, null for a tool without typed commands, so
                // it is checked before it is walked.
                for (const SToolMenuItem& item : tool->GetMenuItems()) ids.insert(item.command);
                if (const auto* typed = tool->GetTypedCommands())
                    for (const STypedCommand& t : *typed) ids.insert(t.command);
            }
    return ids;
}

// Goes through the whole command table and gathers the commands found neither in MenuRoutes, nor
// in OtherRoutes, nor in the two lists of exceptions. It reports them all in one failure, so a new
// command without a menu entry, key or button is named together with the others. The program has
// to be started first, because the tools are asked of the running program.
TEST_F(ProgramFixture, EveryCommandHasAWayIn) {
    ASSERT_TRUE(StartOn(SmallSong()));
    const std::set<int> menu = MenuRoutes();
    const std::set<int> other = OtherRoutes(program->Tools());
    QStringList missing;
    for (const SCommand& c : CCommandTable::Commands()) {
        // One of the four is enough. The exceptions are not checked the other way round: a command
        // listed in kNoRoute that later gains a menu entry still passes, so its line there has to
        // be taken out by hand.
        if (menu.count(c.id) || other.count(c.id) || kNoRoute.count(c.id) || RoutedElsewhere(c)) continue;
        missing << QStringLiteral("%1 (%2)").arg(QLatin1String(c.name)).arg(c.id);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " commands without a way in:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}

// Menu texts the program is given as they stand, that share a mnemonic.
const std::set<std::pair<QString, QString>> kSharedMnemonics = {
    {QStringLiteral("Change note &duration"), QStringLiteral("&Delete note")},
};

// The set holds each pair once, while the menu's order decides which text is met first, so both
// orders are tried. The texts are compared whole, mnemonic mark included: if "&Delete note" is
// reworded or its mark moves, the pair no longer matches and a clash on "d" is reported again.
bool SharesMnemonicByDesign(const QString& a, const QString& b) {
    return kSharedMnemonics.count({a, b}) || kSharedMnemonics.count({b, a});
}

// Checks the built menu bar in two passes. The first walks the bar and every menu below it and
// notes two texts that share a mnemonic at the same level; the second looks up each command of
// MenuRoutes in the bar and compares its text with the table's. The order matters, since the first
// pass also makes each menu fill itself in before the second reads the texts.
TEST_F(ProgramFixture, MenusShowTheTableWithUniqueMnemonics) {
    ASSERT_TRUE(StartOn(SmallSong()));
    auto* bar = dynamic_cast<CCantrixMenuBar*>(program->Frame()->GetMenuBarMenu());
    ASSERT_NE(bar, nullptr);
    QStringList clashes;
    std::vector<QMenu*> menus;
    std::map<QChar, QString> tops;
    for (QAction* top : bar->actions()) {
        if (!top->menu()) continue;
        menus.push_back(top->menu());
        const QString title = top->text();
        const int amp = title.indexOf(QLatin1Char('&'));
        // Without a mark, or with the mark as the last character, there is no letter to compare,
        // and title[amp + 1] would read past the end. With "&File" amp is 0 and the key is "f".
        if (amp < 0 || amp + 1 >= title.size()) continue;
        // Mnemonics do not tell capitals from small letters, so "&File" and "&find" have to count
        // as the same key.
        const QChar key = title[amp + 1].toLower();
        if (tops.count(key)) clashes << QStringLiteral("menu bar: \"%1\" and \"%2\"").arg(tops[key], title);
        // The newer title takes the place of the older one, so with three titles on one letter the
        // third is reported against the second, giving two clashes rather than three.
        tops[key] = title;
    }
    // The list grows while it is walked, because submenus are added at its end, so it goes by
    // index: push_back may move the storage, which would leave a range-based loop with dead
    // iterators. Menus are thus visited level by level until no new submenu turns up.
    for (size_t i = 0; i < menus.size(); ++i) {
        QMenu* menu = menus[i];
        // Menus that are completed as they open do that work on this signal. Sending it by hand
        // fills them in without showing them; without it the walk would see the items as they were
        // before opening.
        emit menu->aboutToShow();
        // A fresh map for each menu, since a mnemonic only has to be unique among the items that
        // are open together. The same letter may be used again in another menu, but a submenu's
        // own title counts among the items of the menu it hangs in.
        std::map<QChar, QString> seen;
        for (QAction* a : menu->actions()) {
            if (a->menu()) menus.push_back(a->menu());
            // Qt separates the label from the key shown at the right by a tab, so only the part
            // before it is kept. "&Open\tCtrl+O" gives "&Open"; an item without a tab is kept
            // whole, and a separator gives an empty text that the mark check below drops.
            const QString text = a->text().section(QLatin1Char('\t'), 0, 0);
            const int amp = text.indexOf(QLatin1Char('&'));
            if (amp < 0 || amp + 1 >= text.size()) continue;
            const QChar key = text[amp + 1].toLower();
            if (seen.count(key) && !SharesMnemonicByDesign(seen[key], text))
                clashes << QStringLiteral("%1: \"%2\" and \"%3\"").arg(menu->title(), seen[key], text);
            seen[key] = text;
        }
    }
    // Expected, not asserted, so that the second pass still runs and one failing run shows both
    // clashes and wrong texts.
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join(QLatin1Char('\n')).toStdString();
    // Every command of the table's menus is an item of the bar, with its text.
    for (int id : MenuRoutes()) {
        // The menu table also holds ids that only mark a place, such as the one where the undo
        // list goes; they need no item of their own in the bar.
        if (kNoRoute.count(id)) continue;
        QAction* action = bar->FindAction(id);
        ASSERT_NE(action, nullptr) << CCommandTable::Find(id)->name;
        // A text with a field is filled in as the menu opens.
        if (!CCommandTable::Text(id).contains(QLatin1String("%s"))) {
            EXPECT_EQ(action->text().section(QLatin1Char('\t'), 0, 0), CCommandTable::Text(id));
        }
    }
}

// Runs each command through the frame's routing with the song open; the
// ones that were not handled or changed nothing visible.
// A command that shows only from another state runs that one's command first.
const std::map<int, int> kFirstRun = {
    {CommandId::ViewFirstPage, CommandId::ViewLastPage},
    {CommandId::ViewPreviousPage, CommandId::ViewLastPage},
    {CommandId::ToolbarGoToStart, CommandId::ViewLastPage},
    {CommandId::ToolbarPreviousPage, CommandId::ViewLastPage},
    {CommandId::ViewNoZoom, CommandId::ViewZoomIn},
    {CommandId::ViewPageLayout, CommandId::ViewWindowView},
    {CommandId::ToolbarWindowView, CommandId::ToolbarPageView},
    {CommandId::EditPasteChordNames, CommandId::RegionUnselect},
    {CommandId::ViewStretchUp, CommandId::ViewWindowView},
    {CommandId::ViewStretchDown, CommandId::ViewWindowView},
    {CommandId::ViewStretchDefault, CommandId::ViewStretchUp},
    {CommandId::PlayTempoReset, CommandId::PlayTempoIncrease},
    {CommandId::PlayVolumeReset, CommandId::PlayVolumeDecrease},
    {CommandId::ToolbarStop, CommandId::ToolbarPlay},
};

// Runs the ids one after another in the same program and returns a line for each that was not
// handled or left no trace; an empty list means success. Nothing is restarted in between, so what
// one command changes is the starting state of the next, and a result can depend on the order. The
// ids come by value because they are reordered here.
QStringList SilentCommands(ProgramFixture& f, std::vector<int> ids) {
    QStringList silent;
    // Ending the program goes last.
    std::stable_partition(ids.begin(), ids.end(), [](int id) { return id != CommandId::FileExit; });
    // The partition is a stable one, so everything but FileExit keeps its order: 3, FileExit, 7
    // becomes 3, 7, FileExit.
    for (int id : ids) {
        // The value 0 is no command, and the four tables name the commands this sweep cannot
        // judge. Adding an id to one of them means it is never run here at all, neither for its
        // effect nor for whether the frame handles it.
        if (id == 0 || kNoRoute.count(id) || kInert.count(id) || kNeedsAState.count(id) ||
            kShownOnlyOnThePage.count(id))
            continue;
        // An id that is not in the command table is still run; it is then reported by its number
        // in place of a name.
        const SCommand* command = CCommandTable::Find(id);
        const QString name = command ? QLatin1String(command->name) : QString::number(id);
        // An earlier command may have closed the song, so one is made sure of before each run. If
        // that fails, the remaining commands would all look silent for the wrong reason, so the
        // sweep ends with a single line that says where it stopped.
        if (!f.EnsureSongOpen()) {
            silent << QStringLiteral("(no song could be opened before %1)").arg(name);
            break;
        }
        // The preparing command runs and settles before anything is recorded below, so its own
        // effect is not credited to the command under test. ViewNoZoom, for one, would change
        // nothing in a view that is not zoomed; after ViewZoomIn it has something to undo.
        if (auto first = kFirstRun.find(id); first != kFirstRun.end()) {
            f.program->Frame()->OnCmdMsg(first->second);
            f.SettleLayout();
            if (first->second == CommandId::ViewStretchUp) {  // window view first
                f.program->Frame()->OnCmdMsg(CommandId::ViewWindowView);
                f.Settle();
            }
        }
        // The state to compare with, taken as late as possible. For windows, prompts and pages a
        // count is enough, since one more of them already shows that the command did something.
        const QByteArray before = f.Fingerprint(id);
        const int windowsBefore = f.watcher->Shown();
        const size_t promptsBefore = f.prompt.Prompts().size();
        const qsizetype pagesBefore = f.pages.size();
        const bool handled = f.program->Frame()->OnCmdMsg(id);
        // Layout and other posted work finish after OnCmdMsg returns, so the comparison has to
        // wait for them; otherwise a command that changes the score could still look silent.
        f.SettleLayout();
        // One sign is enough, and they are tried in turn, so the second fingerprint is only taken
        // when no window, prompt or page was added. The hidden main window is the sign for
        // FileExit, which may leave nothing else to see.
        const bool visible = f.watcher->Shown() != windowsBefore || f.prompt.Prompts().size() != promptsBefore ||
                             f.pages.size() != pagesBefore || f.Fingerprint(id) != before ||
                             !f.program->App().GetMainWindow()->isVisible();
        // Tidying up waits until the result is held in visible, so that closing windows cannot
        // pass for something the command did.
        f.CloseLeftWindows();
        // A command that started playback must not leave the next ones refused.
        if (id != CommandId::FileExit && f.program->App().GetMainWindow()->isVisible()) {
            // The stop is sent after each command, whether or not it started anything, because the
            // loop does not know which ones play. Once the main window is gone there is nothing
            // left to stop.
            f.program->Frame()->OnCmdMsg(CommandId::ToolbarStop);
            f.Settle(10);
        }
        // Both are required. A command that was handled but showed nothing is listed by name and
        // id alone; one the frame did not take gets " not handled" added, even if something on the
        // screen changed meanwhile.
        if (!handled || !visible)
            silent << QStringLiteral("%1 (%2)%3")
                          .arg(name)
                          .arg(id)
                          .arg(handled ? QString() : QStringLiteral(" not handled"));
    }
    return silent;
}

// Sweeps the menu commands through SilentCommands in ascending order of id. Renumbering a command
// therefore moves it in the run and may change the state it meets.
TEST_F(ProgramFixture, EveryMenuCommandDoesSomethingVisible) {
    // Pages to turn, so that the page commands show.
    ASSERT_TRUE(StartOn(SmallSong(48)));
    const std::set<int> menu = MenuRoutes();
    const QStringList silent = SilentCommands(*this, std::vector<int>(menu.begin(), menu.end()));
    EXPECT_TRUE(silent.isEmpty()) << silent.size() << " menu commands that did nothing:\n"
                                  << silent.join(QLatin1Char('\n')).toStdString();
}

// The same sweep for the toolbar, but in the order ButtonIds gives and only for ids behind which
// there is a real button. Commands that also stand in a menu are run again here, from whatever
// state the earlier buttons left.
TEST_F(ProgramFixture, EveryToolbarButtonDoesSomethingVisible) {
    ASSERT_TRUE(StartOn(SmallSong(48)));
    // Buttons only: the bar's labels, tempo box and volume slider take no clicks.
    auto* bar = program->Frame()->findChild<CMainToolBar*>();
    ASSERT_NE(bar, nullptr);
    // Shown as a user has it when clicking: a bar hidden by the set-up an
    // earlier test left in the user's store updates no button.
    bar->show();
    // Lets the bar's appearance take effect before the first fingerprint, so it does not count as
    // the work of the first button.
    Settle();
    std::vector<int> buttons;
    // OtherRoutes takes ButtonIds whole; here an id must also have a button object, since an entry
    // without one cannot be clicked.
    for (int id : CMainToolBar::ButtonIds())
        if (id != 0 && bar->Button(id)) buttons.push_back(id);
    const QStringList silent = SilentCommands(*this, buttons);
    EXPECT_TRUE(silent.isEmpty()) << silent.size() << " toolbar buttons that did nothing:\n"
                                  << silent.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace CX

namespace CX {
namespace {

// Asks the host the numbered questions directly, first with the song at rest and then while it
// plays. The return value and the answer are separate things: for question 11 the call returns 1
// both times, and what changes is the verse written through the pointer.
TEST_F(ProgramFixture, EngineQuestionsAnswerFromTheActiveView) {
    ASSERT_TRUE(StartOn(SmallSong()));
    CHostRequestHandler* host = CHostRequestHandler::Current();
    ASSERT_NE(host, nullptr);
    // Starts at 0, which is neither of the expected answers, so the -1 below can only come from
    // the call having written it.
    int verse = 0;
    EXPECT_EQ(1, host->Request(11, &verse));
    EXPECT_EQ(-1, verse);  // no lyric being entered
    EXPECT_EQ(0, host->Request(12, nullptr));
    EXPECT_EQ(1, host->Request(14, nullptr));
    // While the song plays the verse reads -2.
    program->Frame()->OnCmdMsg(CommandId::PlayStartOrStop);
    // Playback need not be running yet when the command returns, so the test waits until the
    // engine itself says so; asked too early, the verse could still read -1.
    ASSERT_TRUE(WaitFor([] { return KE::CMidiPortManager::GetMidiPortManager()->GetEngine().IsPlaying(); }, 5000));
    // The variable still holds -1 from the first question, so reading -2 shows that the host wrote
    // a new answer.
    EXPECT_EQ(1, host->Request(11, &verse));
    EXPECT_EQ(-2, verse);
    // Ends the playback started above, so that the song is not left playing when the test
    // finishes.
    program->Frame()->OnCmdMsg(CommandId::ToolbarStop);
}

}  // namespace
}  // namespace CX
