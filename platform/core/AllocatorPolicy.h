#pragma once
// The allocator policy of the program and of songtool, in one place. A song
// is read, transcribed and engraved in a burst of small allocations that the
// heap gives back to the system and takes again for the next step; each page
// taken again is faulted in anew, which on a virtual machine costs more than
// the work itself. The policy keeps the freed heap for reuse, so a burst
// faults pages only where the heap grows. The heap itself stays on small
// pages: the event pool asks for large ones where a large song keeps most of
// its memory.
namespace KE {

class CAllocatorPolicy {
public:
    // The C library reads its heap settings when a process starts: a process
    // that starts another one (the program's small first stage) puts them
    // into the environment first. Settings already there are the user's and
    // stay as they are.
    static void PrepareEnvironment();
    // In the running process: what can still be set there (the same trim and
    // padding as the environment's); call before the first large burst. The
    // environment setting the first stage made is taken out again, so that
    // programs this one starts do not inherit it.
    static void Apply();
    // The environment setting, as GLIBC_TUNABLES takes it.
    static const char* Tunables();
    // songtool's page program: the same, in one arena. Its threads allocate
    // one at a time (the main thread waits while the layout worker runs), so
    // a second arena would only hold what the first one has free.
    static const char* PageProgramTunables();
};

}  // namespace KE
