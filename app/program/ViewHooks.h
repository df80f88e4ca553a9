#pragma once
// What each score view and the frame ask of the rest of the program: the
// playback position, the insert-measures dialog, the note tool's step-time
// entry, two-hand recording and the text tool's entry in progress.
namespace CX {

class CCantrixApp;
class CCantrixMainFrame;
class CCantrixView;
class CToolMgr;

// Once, when the frame is made.
void InstallFrameHooks(CCantrixApp& app, CCantrixMainFrame& frame, CToolMgr* tools);
// For every score view the frame takes in.
void InstallViewHooks(CCantrixApp& app, CCantrixMainFrame& frame, CToolMgr* tools, CCantrixView& view);

}  // namespace CX
