#pragma once
// Hand-written record bytes and the outcome of reading them, for the storage
// and engraving tests of damaged and older records.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE::test {

// The error a damaged record ends in: an engine error or the archive's own,
// never anything else.
enum class ReadResult { ok, engineError, archiveError };
template <class F>
ReadResult TryRead(F read) {
    try {
        read();
        return ReadResult::ok;
    } catch (const COndrelException&) {
        return ReadResult::engineError;
    } catch (const CArchiveException&) {
        return ReadResult::archiveError;
    }
}

// Little-endian record bytes written by hand, for the forms of older files.
// Class and object indices count from 1 in the order they first appear.
class Bytes {
public:
    Bytes& b(int v) {
        m_out.push_back(std::uint8_t(v));
        return *this;
    }
    Bytes& w(int v) { return b(v & 0xFF).b((v >> 8) & 0xFF); }
    Bytes& d(std::int64_t v) { return w(int(v & 0xFFFF)).w(int((v >> 16) & 0xFFFF)); }
    Bytes& slice(int num, int den = 1920, int offset = 0) { return w(num).w(den).w(offset); }
    Bytes& meter(int num, int den) { return b(num).b(0).b(0).b(0).b(0).b(den).b(0); }
    Bytes& text(const std::string& s) {
        b(int(s.size()));
        for (char c : s) b(c);
        return *this;
    }
    Bytes& null() { return w(0); }
    Bytes& ref(int index) { return w(index); }
    // A new class record: the class takes the next index, the object the one after.
    Bytes& newClass(const std::string& name, int schema) {
        w(0xFFFF).w(schema).w(int(name.size()));
        for (char c : name) b(c);
        return *this;
    }
    // A new object of a class seen before.
    Bytes& newObject(int classIndex) { return w(0x8000 | classIndex); }
    Bytes& raw(const std::vector<std::uint8_t>& v) {
        m_out.insert(m_out.end(), v.begin(), v.end());
        return *this;
    }
    std::vector<std::uint8_t> Take() { return std::move(m_out); }

private:
    std::vector<std::uint8_t> m_out;
};

}  // namespace KE::test
