#pragma once
// songtool reads, dumps and converts songs with Qt Core only; drawing pages
// needs Qt Gui and its whole library chain, so that is the work of a second
// program, songtool-pages, installed beside it and started only for it.

namespace songtool {

// The file name of the drawing program, in songtool's own folder.
constexpr const char kPageProgramName[] = "songtool-pages";

// How songtool-pages allocates: a drawing run builds the whole engraved score
// in small objects, and every page of Qt's PDF writer passes through buffers
// that the allocator would otherwise hand back to the system and fault in
// again. The heap stays put for the run (it is short), large blocks come from
// it too, and it is backed by huge pages where the system allows them on
// request: most of a cold run's time was page faults. glibc reads these only
// from the environment at start, so songtool sets them for the program it
// starts; a name set by the user wins.
constexpr const char kPageProgramTunables[] =
    "glibc.malloc.hugetlb=1:glibc.malloc.trim_threshold=1073741824:"
    "glibc.malloc.top_pad=33554432:glibc.malloc.mmap_threshold=33554432";

// Replaces this process with songtool-pages run on the same arguments.
// Returns (with the exit status 1, the reason on standard error) only when
// it cannot be started.
int RunPageProgram(char** argv);

}  // namespace songtool
