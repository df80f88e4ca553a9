#pragma once
// The song's pages laid out and drawn into files: one PDF, or one SVG or PNG
// per page. Only this part of songtool needs Qt Gui.
#include <cstddef>
#include <string>

#include "scrivel/foundation/EngineResult.h"

namespace KE {
class CSong;
}

namespace songtool {

enum class PageFormat { pdf, svg, png };

// What each step of one page output took, for the benchmarks.
struct PageOutputTimes {
    double engraveMs = 0;
    // Layout without the engraving it starts.
    double layOutMs = 0;
    // The pages drawn and encoded in memory.
    double drawMs = 0;
    // The files written.
    double writeMs = 0;
    long pages = 0;
    size_t bytes = 0;
};

struct PageOutputOptions {
    // Resolution of PNG pages.
    long dpi = 150;
    // Filled when set.
    PageOutputTimes* times = nullptr;
    // The process ends right after: the laid-out score is left for the system
    // to take back with the rest of the memory, which is much faster than
    // taking its many objects down one by one.
    bool leftToExit = false;
    // The song was transcribed keeping its measures of nothing as their
    // state, and nothing but this run holds it: the pages' pass lets go of
    // such measures once drawn.
    bool keepBlankMeasuresAsState = false;
};

// The lowest and highest resolution a PNG page may ask for (a page at the
// highest is still a few hundred MB at most).
constexpr long kMinDpi = 10;
constexpr long kMaxDpi = 600;

// False when the extension names no page format.
bool PageFormatOf(const std::string& path, PageFormat& format);

// Lays the song's current part out and writes its pages to `path` (PDF) or to
// `path` numbered per page (`out-1.png`, `out-2.png` ...). Every file is
// written whole or not at all; after a failure none of this run's files is left.
KE::CEngineResult WritePages(KE::CSong& song, const std::string& path, PageFormat format,
                             const PageOutputOptions& options);

// Lays the song's current part out as for pages and writes it as a MusicXML
// file, whole or not at all.
KE::CEngineResult WriteMusicXml(KE::CSong& song, const std::string& path);

}  // namespace songtool
