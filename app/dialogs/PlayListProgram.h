#pragma once
// Puts the play-list bar into the main frame's "Playlists" dock (made the
// first time the dock shows) and lets it follow every score view's playback.
namespace CX {

class CQVApp;
class CCantrixMainFrame;
class CPlayListBar;

void InstallPlayListBar(CQVApp& app, CCantrixMainFrame& frame);
// The bar, once made (null before).
CPlayListBar* ProgramPlayListBar();

}  // namespace CX
