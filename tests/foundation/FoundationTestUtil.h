#pragma once
// Shared checks of the foundation tests.
#include <gtest/gtest.h>

#include <string>

#include "scrivel/foundation/OndrelException.h"

// Runs f and expects an engine error with the code; for code 1 also the
// internal-error text naming `file`.
template <class F>
void ExpectEngineError(int code, F f, const char* file = nullptr) {
    try {
        f();
        ADD_FAILURE() << "no engine error " << code;
    } catch (const KE::COndrelException& e) {
        EXPECT_EQ(e.GetCode(), code) << e.GetMessage();
        if (file) {
            const std::string prefix = std::string("Command is unexpectedly complex (") + file + ":";
            EXPECT_EQ(e.GetMessage().rfind(prefix, 0), 0u) << e.GetMessage();
        }
    }
}
