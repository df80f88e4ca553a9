#pragma once
// The kind rows of the symbol cells of a staff measure (the staff row, 11,
// is layout's kStaffRowKind).
#include "platform/core/Types.h"

namespace KE {

enum : LONG {
    kRehearsalKind = 2,
    kTempoKind = 3,
    kStyleMarkKind = 6,
    kSoundChangeKind = 7,
    kChordNameKind = 8,
    kSpellingKind = 13,
    kLyricKind = 14,
};

}  // namespace KE
