/*
 * Builds the result value an entry point returns, from plain texts or from an exception. Failure
 * goes through Warning and then clears ok, and both exception converters end in Failure, so the
 * fields are filled in one place.
 */
#include "scrivel/foundation/EngineResult.h"

#include <exception>
#include <new>

#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

CEngineResult CEngineResult::Warning(std::int32_t code, std::string message, std::string detail) {
    CEngineResult r;
    r.code = code;
    r.message = std::move(message);
    r.detail = std::move(detail);
    return r;
}

CEngineResult CEngineResult::Failure(std::int32_t code, std::string message, std::string detail) {
    CEngineResult r = Warning(code, std::move(message), std::move(detail));
    r.ok = false;
    return r;
}

CEngineResult CEngineResult::FromException(const COndrelException& e) {
    return Failure(e.GetCode(), e.GetMessage(), e.GetDetail());
}

CEngineResult CEngineResult::FromCurrentException(const char* what, std::int32_t otherCode, const char* otherMessage) {
    try {
        // Rethrows the exception being handled so that its type can be matched here; with none in
        // flight, this ends in std::terminate. Handlers are tried in order, so std::exception must
        // stay below the types that need their own message.
        throw;
    } catch (const COndrelException& e) {
        return FromException(e);
    } catch (const CArchiveException& e) {
        std::string text = "The ";
        text += (what && *what) ? what : "file";
        text += " is damaged or incomplete and cannot be read.";
        return Failure(kDamagedFileError, text, e.what());
    } catch (const std::bad_alloc&) {
        return Failure(otherCode, otherMessage, "Not enough memory.");
    } catch (const std::exception& e) {
        return Failure(otherCode, otherMessage, e.what());
    } catch (...) {
        return Failure(otherCode, otherMessage);
    }
}

std::string CEngineResult::Text() const { return detail.empty() ? message : message + "\n" + detail; }

}  // namespace KE
