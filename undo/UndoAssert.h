#pragma once
// Consistency checks of the undo library. A failed check calls the installed
// handler; the default one reports the place and, in debug builds, aborts.
// Tests install their own handler to observe programming errors.

namespace KE {

using UndoAssertHandler = void (*)(const char* expression, const char* file, int line);

// Installs a handler (null: the default one) and returns the previous one.
UndoAssertHandler SetUndoAssertHandler(UndoAssertHandler handler);

void UndoAssertFailed(const char* expression, const char* file, int line);

}  // namespace KE

#define KE_UNDO_ASSERT(cond) ((cond) ? (void)0 : ::KE::UndoAssertFailed(#cond, __FILE__, __LINE__))
