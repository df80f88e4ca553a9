#pragma once
// Puts the program's dialogs behind the seams the views and tools ask
// through. Each family of dialogs fills its own slots.
namespace CX {

class CQVApp;
class CCantrixMainFrame;
class CCantrixView;
class CShellView;
struct CViewCommandDialogs;
class CBarToolDialogs;
struct CNoteToolDialogs;
struct CSignToolDialogs;
struct CSpanToolDialogs;
struct CTextToolDialogs;
struct CGraphToolDialogs;
struct CLyricChordToolDialogs;

// Region, meter, tempo, clef and measure-removal dialogs.
void FillRegionDialogs(CViewCommandDialogs& dialogs);
// Font, text, property, hide-and-show, highlighting and navigation dialogs.
void FillPropertyDialogs(CViewCommandDialogs& dialogs);
// Import fix-up, clean-up and copy dialogs.
void FillCleanUpDialogs(CViewCommandDialogs& dialogs);
// Staff setup: one staff, and the window of all staves.
void FillStaffDialogs(CViewCommandDialogs& dialogs);
// Chord-name style and chord transcription dialogs.
void FillChordDialogs(CViewCommandDialogs& dialogs);

// Transpose wizard, re-transcription, part preparation and piano reduction.
void FillTransposeDialogs(CViewCommandDialogs& dialogs);
// The application's transcription options command.
void InstallTranscriptionCommands(CQVApp& app);

// Staff, key signature, repeat, instrument-name, sound and metronome dialogs.
void FillSoundDialogs(CViewCommandDialogs& dialogs);
// The application's play-along sound and metronome setup commands (the
// latter for when no score view takes it).
void InstallSoundCommands(CQVApp& app);

// Parts, extract part.
void FillPartDialogs(CViewCommandDialogs& dialogs);
// A new song's view, the new-song wizard opening over it: what the song
// template makes for "New" (null when the document could not be made).
CShellView* NewSongWizardView();
void StartNewSongWizard(CCantrixView& view);

// The edit tools' dialogs (all but the key signature's); FillToolDialogs
// fills the program's sets.
void FillBarToolDialogs(CBarToolDialogs& dialogs);
void FillSignToolDialogs(CSignToolDialogs& dialogs);
void FillNoteToolDialogs(CNoteToolDialogs& dialogs);
void FillToolDialogs();
// The symbol tool's dialog.
void FillSpanToolDialogs(CSpanToolDialogs& dialogs);
// The text tools' font, mixed-text, default-font and sound change dialogs.
void FillTextToolDialogs(CTextToolDialogs& dialogs);
// The graph tool's value, tempo and controller dialogs.
void FillGraphDialogs(CGraphToolDialogs& dialogs);
// The chord builder and lyric alignment for the chord-name and lyric tools.
void FillLyricChordToolDialogs(CLyricChordToolDialogs& dialogs);
// The score view the tools' dialogs work for: the active main frame's,
// else any frame's.
CCantrixView* ToolDialogView();

// Called once at start-up, before the first view opens.
void InstallProgramDialogs();

}  // namespace CX
