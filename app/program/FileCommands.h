/*
 * Declares the installer CProgram calls while starting, once the frame exists.
 */
#pragma once

namespace CX {

class CCantrixApp;
class CCantrixMainFrame;

void InstallFileCommands(CCantrixApp& app, CCantrixMainFrame& frame);

}  // namespace CX
