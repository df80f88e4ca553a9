#pragma once
// songtool reads, dumps and converts songs with Qt Core only; drawing pages
// needs Qt Gui and its whole library chain, so that is the work of a second
// program, songtool-pages, installed beside it and started only for it.

namespace songtool {

// The file name of the drawing program, in songtool's own folder.
constexpr const char kPageProgramName[] = "songtool-pages";

// songtool-pages allocates by its own policy (KE::CAllocatorPolicy::
// PageProgramTunables: the program's, without huge pages in the heap, in one
// arena): glibc reads it only from the environment at start, so songtool
// sets it for the program it starts; a setting of the user's own wins.

// Replaces this process with songtool-pages run on the same arguments.
// Returns (with the exit status 1, the reason on standard error) only when
// it cannot be started.
int RunPageProgram(char** argv);

}  // namespace songtool
