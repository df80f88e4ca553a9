/*
 * Frames the numbered passes of a stored object and links the object's pass state to the archive
 * it travels through. The owner selects a pass, writes its number, then the fields and the end
 * marker. On load, the last pass number taken from the file tells whether the selected pass is
 * present.
 */
#include "scrivel/foundation/IncrementalSection.h"

#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {
constexpr WORD kPassEndWord = 0x7FFF;
constexpr DWORD kPassEndDWord = 0xEFEFEFEFu;
}  // namespace

void CIncrementalSection::SelectVersion(int index) {
    if (index < 0 || size_t(index) >= m_passes.size()) KE_INTERNAL_ERROR();
    m_currentIndex = index;
    m_currentPass = m_passes[size_t(index)];
}

void CIncrementalSection::SerializeLastPass(CArchive& ar) {
    if (ar.IsStoring()) {
        if (m_passes.empty()) KE_INTERNAL_ERROR();
        ar << WORD(m_passes.back());
    } else {
        m_fileLastPass = ar.ReadWord();
    }
}

void CIncrementalSection::SerializePassNumber(CArchive& ar) {
    if (ar.IsStoring())
        ar << WORD(m_currentPass);
    else
        (void)ar.ReadWord();
}

void SerializePassEnd(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kPassEndWord << kPassEndDWord;
        return;
    }
    const WORD w = ar.ReadWord();
    // The dword is read only when the word matched, so a wrong word raises the error with just
    // that word consumed.
    if (w == kPassEndWord && ar.ReadDWord() == kPassEndDWord) return;
    RaiseEngineError(kMissingPassEndError, "Internal error: missing end of incremental archive", nullptr);
}

void RegisterArchiveContext(CIncrementalSection* context, CArchive& ar) { ar.PushContext(context); }

void UnregisterArchiveContext(CArchive& ar) {
    // Nothing is popped when the archive has no context of this type.
    if (CIncrementalSection* context = ar.GetContextAs<CIncrementalSection>()) ar.PopContext(context);
}

CIncrementalSection& GetIncrementalArchiveContext(CArchive& ar) {
    CIncrementalSection* context = ar.GetContextAs<CIncrementalSection>();
    if (!context) RaiseEngineError(kNoArchiveContextError, nullptr, nullptr);
    return *context;
}

int GetArchiveFileVersion(CArchive& ar) {
    if (ar.IsStoring()) return -1;
    CIncrementalSection* context = ar.GetContextAs<CIncrementalSection>();
    return context ? context->GetFileVersion() : -1;
}

}  // namespace KE
