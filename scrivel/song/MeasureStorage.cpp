/*
 * Turns the archive's pass, version and schema into plain numbers and checks what is read from a
 * song file before it is used. Lists, slices and owned references that break a rule all end in
 * RaiseDamagedSongData, which does not return, so a reader that does return has passed its check.
 */
#include "scrivel/song/MeasureStorage.h"

#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/Slice.h"

namespace KE {

void RaiseDamagedSongData(CArchive* ar, const std::string& detail) {
    std::string text = detail;
    if (ar) text += " (at byte " + std::to_string(ar->Position()) + ")";
    RaiseEngineError(kDamagedFileError, "The song file is damaged or incomplete and cannot be read.", text.c_str());
}

WORD GetStoragePass(CArchive& ar) { return GetIncrementalArchiveContext(ar).GetCurrentPass(); }

bool FileHoldsPass(CArchive& ar, WORD pass) { return GetIncrementalArchiveContext(ar).GetFileLastPass() >= pass; }

int GetStoredFileVersion(CArchive& ar) {
    const int v = GetArchiveFileVersion(ar);
    return v < 0 ? int(kBaseStoragePass) : v;
}

int GetStoredSchema(CArchive& ar) {
    const UINT schema = ar.GetObjectSchema();
    // The unknown marker is tested before the mask, which would turn it into 65535.
    return schema == UINT(-1) ? int(kBaseStoragePass) : int(schema & 0xFFFFu);
}

// No class is demanded here; ReadEngraveRef tests the type afterwards by dynamic_cast.
CObject* ReadAnyObject(CArchive& ar) { return ar.ReadObject(nullptr); }

CObject* ReadOwnedObject(CArchive& ar, const CRuntimeClass* expected) {
    const size_t before = ar.LoadedObjects().size();
    CObject* object = ar.ReadObject(expected);
    // A new object must sit at the index that was free before the read; objects loaded while
    // reading it come after, so the last entry would be the wrong one to compare.
    if (object && (ar.LoadedObjects().size() <= before || ar.LoadedObjects()[before] != object))
        RaiseDamagedSongData(&ar, "an object with two owners");
    return object;
}

void WriteListCount(CArchive& ar, size_t n) {
    if (n >= 0xFFFFFFFFu) ar.Fail(CArchiveException::badFormat, "list too long to store");
    ar << DWORD(n);
}

size_t ReadListCount(CArchive& ar, size_t minElementBytes) {
    const size_t n = ar.ReadDWord();
    // Dividing avoids the overflow a product could have: with 10 bytes left and 4-byte elements, 3
    // is refused. A minimum of 0 skips the test.
    if (minElementBytes && n > ar.BytesLeft() / minElementBytes)
        RaiseDamagedSongData(&ar, "a count of " + std::to_string(n) + " exceeds the data left");
    return n;
}

bool IsUsableSlice(const CSlice& slice) {
    if (!slice.IsNormal()) return true;
    return slice.m_den > 0 && slice.IsValid(SliceValidity::Loose);
}

void CheckStoredSlice(CArchive* ar, const CSlice& slice, const char* what) {
    if (!IsUsableSlice(slice))
        RaiseDamagedSongData(ar, std::string("an invalid position of ") + what + " " + std::to_string(slice.m_num) +
                                     "/" + std::to_string(slice.m_den));
}

CLocation ReadOldStoredLocation(CArchive& ar, const char* what) {
    CLocation at;
    at.m_measure = WORD(ar.ReadShort());
    // Separate statements fix the order of the reads, which function arguments would not.
    const LONG num = ar.ReadShort();
    const LONG den = ar.ReadShort();
    at.m_slice = CSlice(num, den, 0);
    CheckStoredSlice(&ar, at.m_slice, what);
    return at;
}

bool IsUsableMeter(const CMeterDef& meter) { return meter.m_den != 0 && meter.m_groups[0] != 0; }

}  // namespace KE
