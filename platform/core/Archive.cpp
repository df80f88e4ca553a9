/*
 * Stores and loads a graph of tagged objects, appending to a byte vector or reading from a
 * borrowed range of bytes. Both directions number classes and objects with one counter, in the
 * order their records appear: a class before its first object, an object before its own Serialize.
 * A back-reference is just that number, so a change of order on one side needs the same change on
 * the other. Storing finds numbers through an open-addressed table, loading through an array
 * indexed by number. WriteObject and ReadObject recurse through Serialize with a bounded depth,
 * and malformed data ends in Fail, which throws.
 */
#include "platform/core/Archive.h"

#include <sys/mman.h>

#include <cstring>

#include "platform/core/TextCodec.h"

// The header's put and get copy these types byte for byte, so their sizes are part of the stored
// format.
static_assert(sizeof(float) == 4 && sizeof(double) == 8);

namespace {

// A class name as the file spells it, fit for a message: a damaged name may
// hold any byte, a NUL among them, which would cut the message short.
std::string PrintableName(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would give a negative index into kHex below.
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            // The byte 0xE9 becomes the four characters \xE9. A backslash in the name passes
            // unchanged, so the result is for reading, not for converting back.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// Large tables and buffers are reached all over (the store map) or filled
// from end to end: huge pages take a fault per 2 MB rather than per 4 KB, and
// spare the TLB. Only whole huge pages inside the block are advised.
void adviseHugePages(const void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    // From two huge pages on, a block holds at least one whole one wherever it starts, as rounding
    // takes less than one page off each end.
    if (bytes < 2 * kHuge) return;
    // The start rounds up and the end down: a 5 MB block at address 3 MB ends at 8 MB, and 4 MB to
    // 8 MB is advised.
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace

// Bytes already in the vector stay in front, and Position counts them. The archive keeps only the
// pointer, so the vector must outlive it.
CArchive::CArchive(std::vector<std::uint8_t>& out) : m_out(&out) {}

// Null data counts as empty whatever size is given, so the first read fails with endOfFile instead
// of touching the pointer.
CArchive::CArchive(const void* data, size_t size)
    : m_data(static_cast<const std::uint8_t*>(data)), m_size(data ? size : 0) {
    // Room for about one object per 16 bytes, which songs do not pass: growing
    // these arrays record by record copied them over and over into fresh
    // pages, and made loading cost more per byte as files grew. Untouched
    // room costs address space only.
    m_loadArray.reserve(m_size / 16 + 1);
    m_createdObjects.reserve(m_size / 16);
    adviseHugePages(m_loadArray.data(), m_loadArray.capacity() * sizeof(std::uintptr_t));
    adviseHugePages(m_createdObjects.data(), m_createdObjects.capacity() * sizeof(CObject*));
    // This also makes the array as long as m_nMapCount, which starts at 1, so each later push_back
    // lands at the index the counter stands for.
    m_loadArray.push_back(0);  // index 0: null
}

void CArchive::Fail(CArchiveException::Cause cause, const std::string& what) const {
    throw CArchiveException(cause, what + " (at byte " + std::to_string(Position()) + ")");
}

// The source must not lie inside the output vector, as the insert may move that vector's storage.
void CArchive::Write(const void* p, size_t n) {
    if (!m_out) Fail(CArchiveException::badFormat, "archive is not open for writing");
    const auto* b = static_cast<const std::uint8_t*>(p);
    m_out->insert(m_out->end(), b, b + n);
}

void CArchive::PatchDWord(size_t at, DWORD value) {
    // The size is compared by subtraction, which cannot overflow as at + 4 could; the test before
    // it keeps the subtraction from wrapping. With 10 bytes written, 6 is the last position
    // accepted.
    if (!m_out || at > m_out->size() || m_out->size() - at < sizeof value)
        Fail(CArchiveException::badFormat, "patch outside what was written");
    std::memcpy(m_out->data() + at, &value, sizeof value);
}

void CArchive::Read(void* p, size_t n) {
    if (m_out) Fail(CArchiveException::badFormat, "archive is not open for reading");
    if (n > BytesLeft()) Fail(CArchiveException::endOfFile, "unexpected end of file");
    // memcpy may not be given a null pointer even for zero bytes, and an empty archive may have
    // null data.
    if (n) std::memcpy(p, m_data + m_pos, n);
    m_pos += n;
}

void CArchive::Skip(size_t n) {
    if (n > BytesLeft()) Fail(CArchiveException::endOfFile, "unexpected end of file");
    m_pos += n;
}

void CArchive::WriteCount(size_t n) {
    // 65534 is stored in two bytes, but 65535 takes the six-byte form, because the word 0xFFFF is
    // the sign for it.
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
    // Dividing avoids the overflow that n * minElementBytes could have. With 10 bytes left and
    // 4-byte elements, a count of 2 passes and 3 fails; a minimum of 0 turns the check off.
    if (minElementBytes && n > BytesLeft() / minElementBytes)
        Fail(CArchiveException::badFormat, "count " + std::to_string(n) + " exceeds the data left");
    return n;
}

void CArchive::writeLength(size_t n) {
    // Up to 254 takes one byte, 255 to 65533 three, and 65534 upward seven: the word 0xFFFE is
    // kept free because after 0xFF it marks a wide string.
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
    // The length stored is in 16-bit units: a character outside the basic plane is a surrogate
    // pair and counts as two.
    std::u16string wide = TextCodec::Utf8ToUtf16(utf8);
    *this << BYTE(0xFF) << WORD(0xFFFE);
    writeLength(wide.size());
    for (char16_t c : wide) *this << WORD(c);
}

std::string CArchive::ReadString() {
    // Peek for the wide form: 0xFF 0xFFFE.
    if (BytesLeft() >= 3 && m_data[m_pos] == 0xFF && m_data[m_pos + 1] == 0xFE && m_data[m_pos + 2] == 0xFF) {
        // The marker's word lies low byte first, which is why the test above looks for FE before
        // FF.
        m_pos += 3;
        size_t n = readLength(true);
        // Checked before the string is allocated, at two bytes per unit, so a damaged length
        // cannot ask for more than the data could fill.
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

// Small indices share a word with the class bit: index 5 is 0x0005 for an object and 0x8005 for a
// class. 0x7FFF and above need the long form, since 0x7FFF announces it and with the class bit
// would read as the new-class tag. Index 40000 is 0x7FFF followed by 0x00009C40, or by 0x80009C40
// for a class.
void CArchive::writeTag(DWORD index, bool isClassRef) {
    if (index < wBigObjectTag) {
        *this << WORD(isClassRef ? (wClassTag | index) : index);
    } else {
        *this << wBigObjectTag << DWORD(isClassRef ? (dwBigClassTag | index) : index);
    }
}

DWORD CArchive::CStoreMap::Find(const void* p) const {
    if (m_slots.empty()) return 0;
    const size_t mask = m_slots.size() - 1;
    // The loop needs no end test: Insert keeps at least a quarter of the slots free, so a search
    // for an absent key meets a free one.
    for (size_t i = SlotOf(p, mask);; i = (i + 1) & mask) {
        if (m_slots[i].key == p) return m_slots[i].index;
        if (!m_slots[i].key) return 0;
    }
}

void CArchive::CStoreMap::Insert(const void* p, DWORD index) {
    // At most three quarters full, so that a search ends soon at a free slot.
    if ((m_count + 1) * 4 > m_slots.size() * 3) grow(m_slots.empty() ? 1024 : m_slots.size() * 2);
    const size_t mask = m_slots.size() - 1;
    size_t i = SlotOf(p, mask);
    while (m_slots[i].key && m_slots[i].key != p) i = (i + 1) & mask;
    // A key already present keeps its slot and takes the new index, without being counted twice.
    if (!m_slots[i].key) ++m_count;
    m_slots[i] = {p, index};
}

void CArchive::CStoreMap::Erase(const void* p) {
    if (m_slots.empty()) return;
    // The mask works as a remainder because the size is a power of two.
    const size_t mask = m_slots.size() - 1;
    size_t gap = SlotOf(p, mask);
    for (; m_slots[gap].key != p; gap = (gap + 1) & mask)
        if (!m_slots[gap].key) return;
    // The entries after it in its run move back into the gap where their own
    // slot does not lie after the gap, so that every search still reaches them.
    for (size_t i = (gap + 1) & mask; m_slots[i].key; i = (i + 1) & mask) {
        const size_t home = SlotOf(m_slots[i].key, mask);
        // Both distances are taken back from i, and the mask keeps them right across the table's
        // end. With the gap at 5, an entry at 7 whose home is 4 moves (3 >= 2); one whose home is
        // 6 stays (1 < 2), as a search from 6 would never look at 5.
        if (((i - home) & mask) >= ((i - gap) & mask)) {
            m_slots[gap] = m_slots[i];
            gap = i;
        }
    }
    m_slots[gap] = {};
    --m_count;
}

void CArchive::CStoreMap::Reserve(size_t count) {
    // Doubling keeps the size a power of two. For 1000 entries the result is 2048, as 1024 slots
    // take only 768.
    size_t size = m_slots.empty() ? 1024 : m_slots.size();
    while (count * 4 > size * 3) size *= 2;
    if (size > m_slots.size()) grow(size);
}

void CArchive::CStoreMap::grow(size_t size) {
    std::vector<SSlot> old = std::move(m_slots);
    // Advised before the slots are cleared, so that clearing faults the pages in large.
    m_slots.reserve(size);
    adviseHugePages(m_slots.data(), size * sizeof(SSlot));
    m_slots.resize(size);
    const size_t mask = m_slots.size() - 1;
    for (const SSlot& slot : old) {
        if (!slot.key) continue;
        // The mask has changed, so each home slot is worked out anew. The old keys are all
        // different, so the first free slot will do without comparing keys.
        size_t i = SlotOf(slot.key, mask);
        while (m_slots[i].key) i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void CArchive::ReserveForStoring(size_t objects, size_t bytes) {
    if (!m_out) return;
    m_storeMap.Reserve(objects);
    // Only the capacity grows, so Position is unchanged, and put can write small values in place.
    m_out->reserve(m_out->size() + bytes);
    adviseHugePages(m_out->data(), m_out->capacity());
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
    if (!cls || !cls->IsSerializable()) Fail(CArchiveException::badClass, "class cannot be stored");
    // Zero means not found, which works because the counter starts at 1.
    if (DWORD index = m_storeMap.Find(cls)) {
        writeTag(index, true);
        return;
    }
    size_t len = std::strlen(cls->m_lpszClassName);
    *this << wNewClassTag << WORD(cls->m_wSchema) << WORD(len);
    Write(cls->m_lpszClassName, len);
    if (m_nMapCount >= nMaxMapCount) Fail(CArchiveException::badFormat, "too many objects to store");
    // The class takes its number only after its record, as in ReadClass. A first object thus gets
    // class 1 and object 2; a second of the same class, written next to it, refers to class 1 and
    // becomes 3 if the first one's Serialize stored no objects or classes.
    m_storeMap.Insert(cls, m_nMapCount++);
}

void CArchive::WriteObject(const CObject* obj) {
    if (!obj) {
        *this << wNullTag;
        return;
    }
    if (DWORD index = m_storeMap.Find(obj)) {
        writeTag(index, false);
        return;
    }
    // Refuse to write what the reader would refuse to read back.
    if (m_depth >= kMaxDepth) Fail(CArchiveException::tooDeep, "objects nested too deeply to store");
    WriteClass(obj->GetRuntimeClass());
    if (m_nMapCount >= nMaxMapCount) Fail(CArchiveException::badFormat, "too many objects to store");
    // Entered before Serialize, so an object that reaches itself through its members is written as
    // a back-reference instead of recursing without end.
    m_storeMap.Insert(obj, m_nMapCount++);
    ++m_depth;
    try {
        // The same Serialize also loads, so it is not const.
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
    // Moves the class bit of a short tag from bit 15 to bit 31, so both forms look alike from here
    // on: 0x8005 becomes 0x80000005.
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
        // A class marked VERSIONABLE_SCHEMA accepts any stored schema and can ask for it through
        // GetObjectSchema; any other class needs an exact match.
        if ((cls->m_wSchema & ~VERSIONABLE_SCHEMA) != sch && !(cls->m_wSchema & VERSIONABLE_SCHEMA))
            Fail(CArchiveException::badSchema,
                 "class " + name + " of schema " + std::to_string(sch) + " cannot be read");
        if (m_nMapCount >= nMaxMapCount) Fail(CArchiveException::badFormat, "too many objects");
        // The odd value marks a class: the third class is stored as 5, and 5 >> 1 gives back its
        // position 2.
        m_loadArray.push_back(std::uintptr_t(m_loadClasses.size()) * 2 + 1);
        m_loadClasses.push_back({cls, sch});
        ++m_nMapCount;
    } else if (tag & dwBigClassTag) {
        DWORD idx = tag & ~dwBigClassTag;
        if (idx == 0 || idx >= m_loadArray.size() || !(m_loadArray[idx] & 1))
            Fail(CArchiveException::badIndex, "reference to an unknown class");
        const SLoadClass& entry = m_loadClasses[m_loadArray[idx] >> 1];
        cls = entry.cls;
        sch = entry.schema;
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
        // Besides indices not reached yet, this turns away class entries, whose value is no
        // address.
        if (tag >= m_loadArray.size() || !m_loadArray[tag] || (m_loadArray[tag] & 1))
            Fail(CArchiveException::badIndex, "reference to an object not read yet");
        // The object may still be in the middle of its own Serialize, when the graph has a cycle;
        // its members are then only partly read.
        CObject* obj = reinterpret_cast<CObject*>(m_loadArray[tag]);
        if (expected && !obj->IsKindOf(expected))
            Fail(CArchiveException::badClass, std::string("reference to a ") + obj->GetRuntimeClass()->m_lpszClassName +
                                                  " where " + expected->m_lpszClassName + " was expected");
        return obj;
    }
    // ReadClass reads the tag itself, so the position goes back to it.
    m_pos = start;
    UINT schema = 0;
    const CRuntimeClass* cls = ReadClass(expected, &schema);
    if (m_depth >= kMaxDepth) Fail(CArchiveException::tooDeep, "objects nested too deeply");
    if (m_nMapCount >= nMaxMapCount) Fail(CArchiveException::badFormat, "too many objects");
    CObject* obj = cls->CreateObject();
    if (!obj) Fail(CArchiveException::badClass, std::string("cannot create ") + cls->m_lpszClassName);
    // Listed before Serialize runs, so that LoadedObjects also names an object whose loading
    // throws halfway.
    m_createdObjects.push_back(obj);
    static_assert(alignof(CObject) >= 2, "the low bit of an object's address marks class entries");
    // Takes its index after the class and before the contents, the same order as in WriteObject.
    m_loadArray.push_back(reinterpret_cast<std::uintptr_t>(obj));
    ++m_nMapCount;
    // Objects nested in this one set the schema for themselves; the saved value gives the
    // enclosing object its own back afterwards.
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

// Hands the schema out once: a second call returns UINT(-1), so a Serialize that needs it again
// must keep it in a local.
UINT CArchive::GetObjectSchema() {
    UINT s = m_nObjectSchema;
    m_nObjectSchema = UINT(-1);
    return s;
}
