// The page formats by name only: the part of page output that songtool's
// reading and converting needs, without Qt Gui.
#include <cctype>

#include "tools/songtool/PageOutput.h"

namespace songtool {

bool PageFormatOf(const std::string& path, PageFormat& format) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "pdf")
        format = PageFormat::pdf;
    else if (ext == "svg")
        format = PageFormat::svg;
    else if (ext == "png")
        format = PageFormat::png;
    else
        return false;
    return true;
}

}  // namespace songtool
