#pragma once
// The binary object archive of the stored formats (song files, the MIDI
// configuration, the clipboard): little-endian fixed-width fields, counted
// strings, and a graph of tagged objects with back-references to the classes
// and objects already seen.
//
// Loading never trusts the bytes: every read is checked against what is left,
// objects are created only from registered classes of the expected kind, and
// the nesting of object records is bounded. Failures throw CArchiveException.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Types.h"

class CArchiveException : public std::runtime_error {
public:
    enum Cause {
        endOfFile,  // fewer bytes left than the field needs
        badClass,   // unknown class name or a class of the wrong kind
        badIndex,   // a reference to an object or class not seen yet
        badSchema,  // a schema the reader does not accept
        badFormat,  // anything else malformed (lengths, counts, markers)
        tooDeep,    // object records nested beyond the limit
    };
    CArchiveException(Cause cause, const std::string& what) : std::runtime_error(what), m_cause(cause) {}
    Cause m_cause;
};

// State a stored format keeps for one archive while it is read or written
// (the song file's reader keeps its song and what it must free). The format
// derives its own context from this and sets it for the time of its
// Serialize; the archive does not own it.
class CArchiveContext {
public:
    virtual ~CArchiveContext() = default;
};

class CArchive {
public:
    static constexpr WORD wNullTag = 0x0000;
    static constexpr WORD wNewClassTag = 0xFFFF;
    static constexpr WORD wClassTag = 0x8000;
    static constexpr WORD wBigObjectTag = 0x7FFF;
    static constexpr DWORD dwBigClassTag = 0x80000000u;
    static constexpr DWORD nMaxMapCount = 0x3FFFFFFEu;
    static constexpr int kMaxDepth = 512;

    // Storing into a growing buffer.
    explicit CArchive(std::vector<std::uint8_t>& out);
    // Loading from bytes that outlive the archive.
    CArchive(const void* data, size_t size);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_out != nullptr; }
    // Storing: room for about this many objects and bytes more, when the
    // caller can tell; growing to millions of objects step by step copies
    // the table and the bytes over and over.
    void ReserveForStoring(size_t objects, size_t bytes);
    bool IsLoading() const { return m_out == nullptr; }

    // Raw bytes.
    void Write(const void* p, size_t n);
    // Overwrites four bytes written before at `at` (a count known only after its items).
    void PatchDWord(size_t at, DWORD value);
    void Read(void* p, size_t n);  // all or throw
    size_t BytesLeft() const { return m_size - m_pos; }
    size_t Position() const { return IsStoring() ? m_out->size() : m_pos; }
    void Skip(size_t n);

    CArchive& operator<<(std::uint8_t v) { return put(v); }
    CArchive& operator<<(std::int8_t v) { return put(v); }
    CArchive& operator<<(std::uint16_t v) { return put(v); }
    CArchive& operator<<(std::int16_t v) { return put(v); }
    CArchive& operator<<(std::uint32_t v) { return put(v); }
    CArchive& operator<<(std::int32_t v) { return put(v); }
    CArchive& operator<<(std::uint64_t v) { return put(v); }
    CArchive& operator<<(std::int64_t v) { return put(v); }
    CArchive& operator<<(float v) { return put(v); }
    CArchive& operator<<(double v) { return put(v); }
    CArchive& operator>>(std::uint8_t& v) { return get(v); }
    CArchive& operator>>(std::int8_t& v) { return get(v); }
    CArchive& operator>>(std::uint16_t& v) { return get(v); }
    CArchive& operator>>(std::int16_t& v) { return get(v); }
    CArchive& operator>>(std::uint32_t& v) { return get(v); }
    CArchive& operator>>(std::int32_t& v) { return get(v); }
    CArchive& operator>>(std::uint64_t& v) { return get(v); }
    CArchive& operator>>(std::int64_t& v) { return get(v); }
    CArchive& operator>>(float& v) { return get(v); }
    CArchive& operator>>(double& v) { return get(v); }

    BYTE ReadByte() {
        BYTE v;
        get(v);
        return v;
    }
    WORD ReadWord() {
        WORD v;
        get(v);
        return v;
    }
    DWORD ReadDWord() {
        DWORD v;
        get(v);
        return v;
    }
    std::int16_t ReadShort() {
        std::int16_t v;
        get(v);
        return v;
    }
    std::int32_t ReadLong() {
        std::int32_t v;
        get(v);
        return v;
    }

    // Element count: a word, or 0xFFFF and a dword. On loading, a count larger
    // than the bytes left divided by minElementBytes is refused, so a damaged
    // count never drives a huge allocation.
    void WriteCount(size_t n);
    size_t ReadCount(size_t minElementBytes = 1);

    // Strings are UTF-8 in memory. Stored as Windows-1252 with a 1-, 3- or
    // 7-byte length prefix; text that Windows-1252 cannot hold is stored in the
    // UTF-16 form (0xFF 0xFFFE, then a prefixed length in 16-bit units), which
    // reads back unchanged.
    void WriteString(std::string_view utf8);
    std::string ReadString();
    CArchive& operator<<(const std::string& s) {
        WriteString(s);
        return *this;
    }
    CArchive& operator>>(std::string& s) {
        s = ReadString();
        return *this;
    }

    // Object graph. WriteObject writes a null tag, a back-reference, or the
    // class record and the object's Serialize. ReadObject returns null, an
    // object already read, or a new object of a registered class that is
    // derived from `expected` (null: any registered class).
    void WriteObject(const CObject* obj);
    // Storing: a hint that `obj` is written soon. A walk of a long list
    // names an object a few steps ahead, so that its look-up in the table of
    // stored objects (a cache miss each on a large song) overlaps the work.
    void PrefetchForStoring(const CObject* obj) const { m_storeMap.Prefetch(obj); }
    // Storing: `obj` (written before) is forgotten; its index stays taken. For
    // an object made only to be written and freed right after: an object made
    // later at its address is not taken for it.
    void ForgetStoredObject(const CObject* obj) { m_storeMap.Erase(obj); }
    CObject* ReadObject(const CRuntimeClass* expected);
    template <class T>
    T* ReadObjectAs() {
        return static_cast<T*>(ReadObject(T::GetThisClass()));
    }

    // Class record alone (as used by collections that store their element class once).
    // Without `schema`, the schema read becomes the next GetObjectSchema answer.
    void WriteClass(const CRuntimeClass* cls);
    const CRuntimeClass* ReadClass(const CRuntimeClass* expected, UINT* schema = nullptr);

    // The schema of the class record of the object being read (for a class
    // seen before, the schema of its first record in this archive); the object
    // asks for it once at the start of its Serialize. (UINT)-1 outside a record.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }

    // Objects created by this load, in order; the caller of a failed load
    // may use it to free those that no owner took.
    const std::vector<CObject*>& LoadedObjects() const { return m_createdObjects; }

    // The formats' own state for this archive, innermost last: a format
    // pushes its context for the time of its Serialize and pops it after
    // (a format nested in another keeps both reachable).
    void PushContext(CArchiveContext* context) { m_contexts.push_back(context); }
    void PopContext(CArchiveContext* context) {
        for (auto it = m_contexts.end(); it != m_contexts.begin();)
            if (*--it == context) {
                m_contexts.erase(it);
                return;
            }
    }
    // The innermost context of the format's own type, else null.
    template <class T>
    T* GetContextAs() const {
        for (auto it = m_contexts.rbegin(); it != m_contexts.rend(); ++it)
            if (T* context = dynamic_cast<T*>(*it)) return context;
        return nullptr;
    }

    [[noreturn]] void Fail(CArchiveException::Cause cause, const std::string& what) const;

private:
    template <class T>
    CArchive& put(T v) {  // little-endian host
        // Most of a file is small values: written in place while there is room.
        if (m_out && m_out->capacity() - m_out->size() >= sizeof v) {
            const size_t at = m_out->size();
            m_out->resize(at + sizeof v);
            std::memcpy(m_out->data() + at, &v, sizeof v);
        } else {
            Write(&v, sizeof v);
        }
        return *this;
    }
    template <class T>
    CArchive& get(T& v) {
        if (!m_out && BytesLeft() >= sizeof v) {
            std::memcpy(&v, m_data + m_pos, sizeof v);
            m_pos += sizeof v;
        } else {
            Read(&v, sizeof v);  // fails with the reason
        }
        return *this;
    }
    void writeLength(size_t n);
    size_t readLength(bool wide);
    void writeTag(DWORD index, bool isClassRef);

    std::vector<CArchiveContext*> m_contexts;
    std::vector<std::uint8_t>* m_out = nullptr;
    const std::uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;

    // Object or class to its index, for storing. Open addressing: a song
    // stores millions of events, and a node allocation each was most of the
    // time of saving.
    class CStoreMap {
    public:
        // The index given to p, 0 when p has none (indices start at 1).
        DWORD Find(const void* p) const;
        void Insert(const void* p, DWORD index);
        void Erase(const void* p);
        void Reserve(size_t count);
        void Prefetch(const void* p) const {
            if (!m_slots.empty()) __builtin_prefetch(&m_slots[SlotOf(p, m_slots.size() - 1)], 1);
        }
        // Objects within one kilobyte keep their order in a run of 64 slots, so
        // that storing objects that lie side by side in memory touches the table
        // side by side too; the kilobyte blocks themselves are spread by
        // Fibonacci hashing. A run starts at any slot: runs that start at
        // multiples of 64 put the objects of two blocks on the same slots and
        // made long probes.
        static size_t SlotOf(const void* p, size_t mask) {
            const auto a = std::uint64_t(reinterpret_cast<std::uintptr_t>(p));
            const std::uint64_t block = ((a >> 10) * 0x9E3779B97F4A7C15ull) >> 20;
            return size_t(block + ((a >> 4) & 63)) & mask;
        }

    private:
        // Twelve bytes, not sixteen: a large song's map holds millions of slots.
#pragma pack(push, 4)
        struct SSlot {
            const void* key = nullptr;
            DWORD index = 0;
        };
#pragma pack(pop)
        static_assert(sizeof(SSlot) == 12);
        void grow(size_t size);
        std::vector<SSlot> m_slots;  // a power of two in size, or empty
        size_t m_count = 0;
    };

    // store: map of object/class -> index; load: index -> entry
    CStoreMap m_storeMap;
    // One word per index, as large files hold millions of objects: an object's
    // address, or for a class (index into m_loadClasses) * 2 + 1; 0 is the null entry.
    std::vector<std::uintptr_t> m_loadArray;
    struct SLoadClass {
        const CRuntimeClass* cls = nullptr;
        UINT schema = 0;  // the schema its record carried
    };
    std::vector<SLoadClass> m_loadClasses;
    std::vector<CObject*> m_createdObjects;
    DWORD m_nMapCount = 1;
    UINT m_nObjectSchema = UINT(-1);
    int m_depth = 0;
};
