#pragma once
// The JSON description of a song that `songtool dump` prints (its schema is
// in songtool's help text).
#include <string>

namespace KE {
class CSong;
}

namespace songtool {

std::string DumpSongAsJson(KE::CSong& song);

}  // namespace songtool
