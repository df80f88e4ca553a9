/*
 * Sends failed checks to one handler shared by all threads.
 */
#include "undo/UndoAssert.h"

#include <cstdio>
#include <cstdlib>

namespace KE {

namespace {

void DefaultUndoAssertHandler(const char* expression, const char* file, int line) {
    std::fprintf(stderr, "Assertion Failed: File %s, Line %d\n%s\n", file, line, expression);
#ifndef NDEBUG
    // Without this abort the handler returns, and the code after the failed check runs on.
    std::abort();
#endif
}

UndoAssertHandler g_handler = &DefaultUndoAssertHandler;

}  // namespace

UndoAssertHandler SetUndoAssertHandler(UndoAssertHandler handler) {
    UndoAssertHandler old = g_handler;
    // Null selects the default, so g_handler can be called without a test.
    g_handler = handler ? handler : &DefaultUndoAssertHandler;
    return old;
}

void UndoAssertFailed(const char* expression, const char* file, int line) { g_handler(expression, file, line); }

}  // namespace KE
