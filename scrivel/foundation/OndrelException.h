#pragma once
// The engine's one error type and the last-error store that callers read.
//
// Every engine failure ends in a COndrelException. The exception carries a copy
// of the error it was raised with (code, message, detail); the same values stay
// in the raising thread's last-error store for code that inspects it after the
// catch. Each thread has its own store, so a layout worker's error never shows
// up as the reason for a failure on the UI thread.
//
// Processor faults are not turned into engine errors: after a fault the
// process cannot be trusted, and the crash handler ends it.
#include <cstdint>
#include <exception>
#include <string>

class CArchiveException;

namespace KE {

// Code of internal consistency errors ("Command is unexpectedly complex (%s:%i)").
constexpr std::int32_t kInternalErrorCode = 1;
// The store's value when no error is held.
constexpr std::int32_t kNoEngineError = 0xffff;
// A damaged or truncated file met by a loader (see RaiseArchiveError).
constexpr std::int32_t kDamagedFileError = 17230;

class COndrelException : public std::exception {
public:
    COndrelException(std::int32_t code, std::string message, std::string detail)
        : m_code(code), m_message(std::move(message)), m_detail(std::move(detail)) {}

    std::int32_t GetCode() const noexcept { return m_code; }
    const std::string& GetMessage() const noexcept { return m_message; }
    const std::string& GetDetail() const noexcept { return m_detail; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::int32_t m_code;
    std::string m_message;
    std::string m_detail;
};

// Last-error store (per thread).
void ClearEngineWarning();
bool HasEngineWarning();
// A null text leaves the stored one as it is.
void SetLastEngineError(std::int32_t code, const char* message, const char* detail);
// Copies the texts when the stored code is not 0 (else empties them); returns the code.
std::int32_t GetLastEngineError(std::string* message, std::string* detail);

// Throws with what the store holds, without touching it.
[[noreturn]] void ThrowEngineException();
// Stores the error (code > 0) and throws. A null message stores the generic
// "Command is unexpectedly complex (warning %i)" text and no detail.
[[noreturn]] void RaiseEngineError(std::int32_t code, const char* message, const char* detail);
inline void RaiseEngineError(std::int32_t code, const std::string& message, const char* detail = nullptr) {
    RaiseEngineError(code, message.c_str(), detail);
}
// Code 1 with "Command is unexpectedly complex (%s:%i)", file and line of the check.
[[noreturn]] void RaiseInternalError(int line, const char* sourceFile);
// A loader met a platform archive failure (truncated or malformed data): raise
// it as a clear engine error. `what` names the thing being read ("song file").
[[noreturn]] void RaiseArchiveError(const CArchiveException& e, const char* what);

}  // namespace KE

// Internal consistency check: raises the internal error naming this file and line.
#define KE_INTERNAL_ERROR() ::KE::RaiseInternalError(__LINE__, __FILE__)
#define KE_CHECK(cond)                    \
    do {                                  \
        if (!(cond)) KE_INTERNAL_ERROR(); \
    } while (0)
