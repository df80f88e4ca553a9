#pragma once
// Tagged passes of a stored object. An owner that stores its fields in passes
// (the song, the MIDI device configuration manager) lists the pass numbers it
// writes; each pass in the file is its number, the fields of that pass and the
// end marker. While the owner's Serialize runs, its context is registered for
// the archive, so nested classes can ask which pass is being read or written.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Types.h"

class CArchive;

namespace KE {

constexpr std::int32_t kMissingPassEndError = 17220;
constexpr std::int32_t kNoArchiveContextError = 17221;

// The archive reaches the passes of the section it reads or writes through
// its contexts.
class CIncrementalSection : public CArchiveContext {
public:
    CIncrementalSection() = default;

    void AddPass(WORD pass) { m_passes.push_back(pass); }
    void SelectVersion(int index);
    // Store: writes the last listed pass; load: reads the file's last pass.
    void SerializeLastPass(CArchive& ar);
    // Store: writes the current pass number; load: reads one word and drops it.
    void SerializePassNumber(CArchive& ar);

    int GetPassCount() const { return int(m_passes.size()); }
    WORD GetPass(int index) const { return m_passes.at(size_t(index)); }
    int GetCurrentIndex() const { return m_currentIndex; }
    WORD GetCurrentPass() const { return m_currentPass; }
    WORD GetFileLastPass() const { return m_fileLastPass; }
    void SetFileLastPass(WORD pass) { m_fileLastPass = pass; }
    // On load: whether the file holds the current pass.
    bool FileHasCurrentPass() const { return m_fileLastPass >= m_currentPass; }
    // The file's format version (the song's class schema) while it is read;
    // -1 while writing or when unknown. Field gates of older files compare it.
    int GetFileVersion() const { return m_fileVersion; }
    void SetFileVersion(int version) { m_fileVersion = version; }

private:
    std::vector<WORD> m_passes;
    int m_currentIndex = 0;
    WORD m_currentPass = 0;
    WORD m_fileLastPass = 0;
    int m_fileVersion = -1;
};

// Store: the end marker of a pass (word 0x7FFF, dword 0xEFEFEFEF). Load: reads
// and checks it; engine error 17220 when it differs.
void SerializePassEnd(CArchive& ar);

void RegisterArchiveContext(CIncrementalSection* context, CArchive& ar);
void UnregisterArchiveContext(CArchive& ar);
// The registered context; engine error 17221 when the archive has none.
CIncrementalSection& GetIncrementalArchiveContext(CArchive& ar);

// The file version of the context registered for the archive; -1 when none is
// registered or while writing.
int GetArchiveFileVersion(CArchive& ar);

// Registers for its lifetime, so that a failed load never leaves a context
// registered for an archive that is gone.
class CArchiveContextRegistration {
public:
    CArchiveContextRegistration(CIncrementalSection* context, CArchive& ar) : m_ar(ar) {
        RegisterArchiveContext(context, ar);
    }
    ~CArchiveContextRegistration() { UnregisterArchiveContext(m_ar); }
    CArchiveContextRegistration(const CArchiveContextRegistration&) = delete;
    CArchiveContextRegistration& operator=(const CArchiveContextRegistration&) = delete;

private:
    CArchive& m_ar;
};

}  // namespace KE
