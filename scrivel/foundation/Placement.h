#pragma once

namespace KE {

// Where an element goes beside a reference element of a list; without a
// reference, Before means at the head and After at the tail.
enum class Placement : bool { Before, After };

}  // namespace KE
