#pragma once
// What an entry point of the engine (open, save, import, export, convert)
// tells its caller. Inside the engine a failure raises COndrelException; the
// entry point catches it at its edge and hands back this one value instead of
// a flag, a side store or an error string.
//
// A success may still carry a message: the file was read, but only in part,
// and the user must be told (code and message then describe that warning).
#include <cstdint>
#include <string>

namespace KE {

class COndrelException;

// A file that cannot be opened or read through (missing, not a regular file,
// unreadable); the MIDI file reader has its own code for this (916).
constexpr std::int32_t kFileOpenError = 17231;
// A file that cannot be written (no room, no permission, over the size limit).
constexpr std::int32_t kFileWriteError = 17232;

struct CEngineResult {
    bool ok = true;
    // The engine error code; 0 for a clean success.
    std::int32_t code = 0;
    std::string message;
    // What the message does not say: the file's own words, the position, the tip.
    std::string detail;

    static CEngineResult Success() { return {}; }
    static CEngineResult Warning(std::int32_t code, std::string message, std::string detail = {});
    static CEngineResult Failure(std::int32_t code, std::string message, std::string detail = {});
    static CEngineResult FromException(const COndrelException& e);
    // Inside a catch block: the exception being handled as a failure. An
    // archive exception is the damage of the file named by `what` (engine
    // error 17230); anything else that is not the engine's own (running out
    // of memory, a library's exception) becomes otherCode with otherMessage
    // and the exception's text as its detail.
    static CEngineResult FromCurrentException(const char* what, std::int32_t otherCode, const char* otherMessage);

    explicit operator bool() const { return ok; }
    bool HasWarning() const { return ok && !message.empty(); }
    // The message with the detail on a line of its own when there is one.
    std::string Text() const;
};

}  // namespace KE
