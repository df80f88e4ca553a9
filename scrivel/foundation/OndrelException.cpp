#include "scrivel/foundation/OndrelException.h"

#include <cstdio>
#include <cstring>

#include "platform/core/Archive.h"

namespace KE {

namespace {
struct LastError {
    std::int32_t code = kNoEngineError;
    std::string message;
    std::string detail;
};
LastError& Store() {
    thread_local LastError store;
    return store;
}

// Only the file's own name: the reader of the message needs no build paths.
const char* BaseName(const char* path) {
    if (!path) return "";
    const char* p = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') p = c + 1;
    return p;
}
}  // namespace

void ClearEngineWarning() {
    LastError& s = Store();
    s.code = kNoEngineError;
    s.message.clear();
    s.detail.clear();
}

// A transaction's start stores code 0, "no error": that is no warning either.
bool HasEngineWarning() {
    const std::int32_t code = Store().code;
    return code != kNoEngineError && code != 0;
}

void SetLastEngineError(std::int32_t code, const char* message, const char* detail) {
    LastError& s = Store();
    s.code = code;
    if (message) s.message = message;
    if (detail) s.detail = detail;
}

std::int32_t GetLastEngineError(std::string* message, std::string* detail) {
    const LastError& s = Store();
    if (s.code != 0) {
        if (message) *message = s.message;
        if (detail) *detail = s.detail;
    } else {
        if (message) message->clear();
        if (detail) detail->clear();
    }
    return s.code;
}

void ThrowEngineException() {
    const LastError& s = Store();
    throw COndrelException(s.code, s.message, s.detail);
}

void RaiseEngineError(std::int32_t code, const char* message, const char* detail) {
    if (code > 0) {
        // A raise replaces the whole error: a detail left from an earlier
        // error must not be shown with this one.
        if (message) {
            SetLastEngineError(code, message, detail ? detail : "");
        } else {
            char text[80];
            std::snprintf(text, sizeof text, "Command is unexpectedly complex (warning %i)", int(code));
            SetLastEngineError(code, text, "");
        }
    }
    ThrowEngineException();
}

void RaiseInternalError(int line, const char* sourceFile) {
    std::string text = "Command is unexpectedly complex (";
    text += BaseName(sourceFile);
    text += ':';
    text += std::to_string(line);
    text += ')';
    RaiseEngineError(kInternalErrorCode, text.c_str(), nullptr);
}

void RaiseArchiveError(const CArchiveException& e, const char* what) {
    std::string text = "The ";
    text += (what && *what) ? what : "file";
    text += " is damaged or incomplete and cannot be read.";
    RaiseEngineError(kDamagedFileError, text.c_str(), e.what());
}

}  // namespace KE
