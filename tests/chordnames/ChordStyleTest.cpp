#include <gtest/gtest.h>

#include "scrivel/chords/ChordStyle.h"
