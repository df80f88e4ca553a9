#pragma once
// What the note tool answers to typed letters and numbers, in the order the
// parser tries them: the first entry that fits wins ("ds" moves down a staff
// before it could mean a double sharp).
#include <vector>

#include "app/tools/Tool.h"

namespace CX {

class CNoteTypedCommands {
public:
    static const std::vector<STypedCommand>& Table();
};

}  // namespace CX
