#include "platform/core/Archive.h"

#include <cstring>

#include "platform/core/TextCodec.h"

static_assert(sizeof(float) == 4 && sizeof(double) == 8);

namespace {

// A class name as the file spells it, fit for a message: a damaged name may
// hold any byte, a NUL among them, which would cut the message short.
std::string PrintableName(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace

CArchive::CArchive(std::vector<std::uint8_t>& out) : m_out(&out) {}

CArchive::CArchive(const void* data, size_t size)
    : m_data(static_cast<const std::uint8_t*>(data)), m_size(data ? size : 0) {
    m_loadArray.emplace_back();  // index 0: null
}

void CArchive::Fail(CArchiveException::Cause cause, const std::string& what) const {
    throw CArchiveException(cause, what + " (at byte " + std::to_string(Position()) + ")");
}

void CArchive::Write(const void* p, size_t n) {
    if (!m_out) Fail(CArchiveException::badFormat, "archive is not open for writing");
    const auto* b = static_cast<const std::uint8_t*>(p);
    m_out->insert(m_out->end(), b, b + n);
}

void CArchive::Read(void* p, size_t n) {
    if (m_out) Fail(CArchiveException::badFormat, "archive is not open for reading");
    if (n > BytesLeft()) Fail(CArchiveException::endOfFile, "unexpected end of file");
    if (n) std::memcpy(p, m_data + m_pos, n);
    m_pos += n;
}

void CArchive::Skip(size_t n) {
    if (n > BytesLeft()) Fail(CArchiveException::endOfFile, "unexpected end of file");
    m_pos += n;
}

void CArchive::WriteCount(size_t n) {
    if (n < 0xFFFF) {
        *this << WORD(n);
    } else {
        if (n >= 0xFFFFFFFFu) Fail(CArchiveException::badFormat, "count too large to store");
        *this << WORD(0xFFFF) << DWORD(n);
    }
}

size_t CArchive::ReadCount(size_t minElementBytes) {
    size_t n = ReadWord();
    if (n == 0xFFFF) {
        n = ReadDWord();
        if (n == 0xFFFFFFFFu) Fail(CArchiveException::badFormat, "count too large");
    }
    if (minElementBytes && n > BytesLeft() / minElementBytes)
        Fail(CArchiveException::badFormat, "count " + std::to_string(n) + " exceeds the data left");
    return n;
}

void CArchive::writeLength(size_t n) {
    if (n < 0xFF) {
        *this << BYTE(n);
    } else if (n < 0xFFFE) {
        *this << BYTE(0xFF) << WORD(n);
    } else {
        if (n >= 0xFFFFFFFFu) Fail(CArchiveException::badFormat, "string too long to store");
        *this << BYTE(0xFF) << WORD(0xFFFF) << DWORD(n);
    }
}

// The 1-, 3- or 7-byte length prefix. After the wide-string marker a word of
// 0xFFFE is an ordinary length; before it, it would be a second marker.
size_t CArchive::readLength(bool wide) {
    BYTE b = ReadByte();
    if (b < 0xFF) return b;
    WORD w = ReadWord();
    if (w == 0xFFFE && !wide) Fail(CArchiveException::badFormat, "misplaced wide-string marker");
    if (w < 0xFFFF) return w;
    DWORD d = ReadDWord();
    if (d == 0xFFFFFFFFu) Fail(CArchiveException::badFormat, "string length too large");
    return d;
}

void CArchive::WriteString(std::string_view utf8) {
    if (TextCodec::FitsWindows1252(utf8)) {
        std::string bytes = TextCodec::Utf8ToWindows1252(utf8);
        writeLength(bytes.size());
        Write(bytes.data(), bytes.size());
        return;
    }
    std::u16string wide = TextCodec::Utf8ToUtf16(utf8);
    *this << BYTE(0xFF) << WORD(0xFFFE);
    writeLength(wide.size());
    for (char16_t c : wide) *this << WORD(c);
}

std::string CArchive::ReadString() {
    // Peek for the wide form: 0xFF 0xFFFE.
    if (BytesLeft() >= 3 && m_data[m_pos] == 0xFF && m_data[m_pos + 1] == 0xFE && m_data[m_pos + 2] == 0xFF) {
        m_pos += 3;
        size_t n = readLength(true);
        if (n > BytesLeft() / 2) Fail(CArchiveException::endOfFile, "string longer than the data left");
        std::u16string wide(n, u'\0');
        for (size_t i = 0; i < n; ++i) wide[i] = char16_t(ReadWord());
        return TextCodec::Utf16ToUtf8(wide);
    }
    size_t n = readLength(false);
    if (n > BytesLeft()) Fail(CArchiveException::endOfFile, "string longer than the data left");
    std::string_view bytes(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return TextCodec::Windows1252ToUtf8(bytes);
}

void CArchive::writeTag(DWORD index, bool isClassRef) {
    if (index < wBigObjectTag) {
        *this << WORD(isClassRef ? (wClassTag | index) : index);
    } else {
        *this << wBigObjectTag << DWORD(isClassRef ? (dwBigClassTag | index) : index);
    }
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
    if (!cls || !cls->IsSerializable()) Fail(CArchiveException::badClass, "class cannot be stored");
    auto it = m_storeMap.find(cls);
    if (it != m_storeMap.end()) {
        writeTag(it->second, true);
        return;
    }
    size_t len = std::strlen(cls->m_lpszClassName);
    *this << wNewClassTag << WORD(cls->m_wSchema) << WORD(len);
    Write(cls->m_lpszClassName, len);
    if (m_nMapCount >= nMaxMapCount) Fail(CArchiveException::badFormat, "too many objects to store");
    m_storeMap[cls] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* obj) {
    if (!obj) {
        *this << wNullTag;
        return;
    }
    auto it = m_storeMap.find(obj);
    if (it != m_storeMap.end()) {
        writeTag(it->second, false);
        return;
    }
    // Refuse to write what the reader would refuse to read back.
    if (m_depth >= kMaxDepth) Fail(CArchiveException::tooDeep, "objects nested too deeply to store");
    WriteClass(obj->GetRuntimeClass());
    if (m_nMapCount >= nMaxMapCount) Fail(CArchiveException::badFormat, "too many objects to store");
    m_storeMap[obj] = m_nMapCount++;
    ++m_depth;
    try {
        const_cast<CObject*>(obj)->Serialize(*this);
    } catch (...) {
        --m_depth;
        throw;
    }
    --m_depth;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* expected, UINT* schema) {
    if (IsStoring()) Fail(CArchiveException::badFormat, "archive is not open for reading");
    WORD w = ReadWord();
    DWORD tag = (w == wBigObjectTag) ? ReadDWord() : ((DWORD(w & wClassTag) << 16) | (w & ~wClassTag));
    const CRuntimeClass* cls = nullptr;
    UINT sch = 0;
    if (w == wNewClassTag) {
        sch = ReadWord();
        WORD len = ReadWord();
        if (len == 0 || len >= 64) Fail(CArchiveException::badClass, "malformed class name");
        std::string name(len, '\0');
        Read(name.data(), len);
        cls = CRuntimeClass::FromName(name);
        if (!cls || !cls->IsSerializable())
            Fail(CArchiveException::badClass, "unknown class \"" + PrintableName(name) + "\"");
        if ((cls->m_wSchema & ~VERSIONABLE_SCHEMA) != sch && !(cls->m_wSchema & VERSIONABLE_SCHEMA))
            Fail(CArchiveException::badSchema, "class " + name + " of schema " + std::to_string(sch) +
                                                   " cannot be read");
        if (m_nMapCount >= nMaxMapCount) Fail(CArchiveException::badFormat, "too many objects");
        m_loadArray.push_back({cls, nullptr, sch});
        ++m_nMapCount;
    } else if (tag & dwBigClassTag) {
        DWORD idx = tag & ~dwBigClassTag;
        if (idx == 0 || idx >= m_loadArray.size() || !m_loadArray[idx].cls)
            Fail(CArchiveException::badIndex, "reference to an unknown class");
        cls = m_loadArray[idx].cls;
        sch = m_loadArray[idx].schema;
    } else {
        Fail(CArchiveException::badIndex, "object reference where a class was expected");
    }
    if (expected && !cls->IsDerivedFrom(expected))
        Fail(CArchiveException::badClass, std::string("object of class ") + cls->m_lpszClassName + " where " +
                                              expected->m_lpszClassName + " was expected");
    if (schema)
        *schema = sch;
    else
        m_nObjectSchema = sch;
    return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
    if (IsStoring()) Fail(CArchiveException::badFormat, "archive is not open for reading");
    // Look at the tag first: a plain back-reference reads no class record.
    size_t start = m_pos;
    WORD w = ReadWord();
    DWORD tag = (w == wBigObjectTag) ? ReadDWord() : ((DWORD(w & wClassTag) << 16) | (w & ~wClassTag));
    if (w != wNewClassTag && !(tag & dwBigClassTag)) {
        if (tag == 0) return nullptr;
        if (tag >= m_loadArray.size() || !m_loadArray[tag].obj)
            Fail(CArchiveException::badIndex, "reference to an object not read yet");
        CObject* obj = m_loadArray[tag].obj;
        if (expected && !obj->IsKindOf(expected))
            Fail(CArchiveException::badClass, std::string("reference to a ") + obj->GetRuntimeClass()->m_lpszClassName +
                                                  " where " + expected->m_lpszClassName + " was expected");
        return obj;
    }
    m_pos = start;
    UINT schema = 0;
    const CRuntimeClass* cls = ReadClass(expected, &schema);
    if (m_depth >= kMaxDepth) Fail(CArchiveException::tooDeep, "objects nested too deeply");
    if (m_nMapCount >= nMaxMapCount) Fail(CArchiveException::badFormat, "too many objects");
    CObject* obj = cls->CreateObject();
    if (!obj) Fail(CArchiveException::badClass, std::string("cannot create ") + cls->m_lpszClassName);
    m_createdObjects.push_back(obj);
    m_loadArray.push_back({nullptr, obj});
    ++m_nMapCount;
    UINT saved = m_nObjectSchema;
    m_nObjectSchema = schema;
    ++m_depth;
    try {
        obj->Serialize(*this);
    } catch (...) {
        --m_depth;
        throw;
    }
    --m_depth;
    m_nObjectSchema = saved;
    return obj;
}

UINT CArchive::GetObjectSchema() {
    UINT s = m_nObjectSchema;
    m_nObjectSchema = UINT(-1);
    return s;
}
