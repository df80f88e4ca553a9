#pragma once
// Puts the dialogs and windows the shell opens behind the shell's hooks: the
// About window, the note-duration adjustment dialog and the information
// pages' links (every information page shown from then on).
namespace CX {

class CQVApp;
class CCantrixMainFrame;

void InstallShellDialogs(CQVApp& app, CCantrixMainFrame& frame);

}  // namespace CX
