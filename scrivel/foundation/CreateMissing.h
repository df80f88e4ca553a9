#pragma once

namespace KE {

// Whether a look-up makes (recording with the undo manager given) what it
// does not find, or answers null.
enum class CreateMissing : bool { No, Yes };

}  // namespace KE
