#pragma once
// Reading and writing helpers shared by the stored classes of the measures
// (track and conductor measures, slices, voices, zones, clefs, instructions,
// space records, barlines): which pass and file version an archive is at, the
// error a damaged record raises, and object references read with the checks a
// hostile file needs.
//
// A reference that owns its object (a chain's next link, a measure's barline,
// a slice's list of attached objects) must name a new object: only its owner
// ever writes it, so a back-reference there would make two owners of one
// object or a cycle.
#include <cstddef>
#include <string>

#include "platform/core/Archive.h"
#include "platform/core/Types.h"

namespace KE {

class CLocation;
class CMeterDef;
class CSlice;

constexpr WORD kBaseStoragePass = 600;

// Engine error 17230 naming what is wrong (and where) in the detail.
[[noreturn]] void RaiseDamagedSongData(CArchive* ar, const std::string& detail);

// The pass being written or read; engine error 17221 without a pass context.
WORD GetStoragePass(CArchive& ar);
// On load: whether the file holds the pass (its last pass is not below it).
bool FileHoldsPass(CArchive& ar, WORD pass);
// The song file's version while reading; 600 while writing or when unknown.
int GetStoredFileVersion(CArchive& ar);
// The schema of the class record being read (600 outside a record). Asked
// once, at the start of a Serialize of the base pass.
int GetStoredSchema(CArchive& ar);

// A reference of an engraved-layer kind, known by its C++ type: null or an
// object of a registered class that is a T.
CObject* ReadAnyObject(CArchive& ar);
template <class T>
T* ReadEngraveRef(CArchive& ar) {
    CObject* object = ReadAnyObject(ar);
    if (!object) return nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (!typed)
        RaiseDamagedSongData(&ar, std::string("an object of class ") + object->GetRuntimeClass()->m_lpszClassName +
                                      " in the wrong place");
    return typed;
}

// A reference that owns its object: null, or an object this read creates.
CObject* ReadOwnedObject(CArchive& ar, const CRuntimeClass* expected);
template <class T>
T* ReadOwnedObjectAs(CArchive& ar) {
    return static_cast<T*>(ReadOwnedObject(ar, T::GetThisClass()));
}
template <class T>
T* ReadOwnedEngraveRef(CArchive& ar) {
    const size_t before = ar.LoadedObjects().size();
    T* object = ReadEngraveRef<T>(ar);
    if (object && (ar.LoadedObjects().size() <= before || ar.LoadedObjects()[before] != object))
        RaiseDamagedSongData(&ar, "an object with two owners");
    return object;
}

// Counts of the measures' lists: unsigned 32-bit. On load a count larger than
// the bytes left allow (each element takes at least minElementBytes) is refused.
void WriteListCount(CArchive& ar, size_t n);
size_t ReadListCount(CArchive& ar, size_t minElementBytes);

// A position the measure arithmetic can work with: a sentinel, or a fraction
// with a positive denominator that the slice order can compare.
bool IsUsableSlice(const CSlice& slice);
void CheckStoredSlice(CArchive* ar, const CSlice& slice, const char* what);
// A location as older records hold it: measure, numerator and denominator,
// each 16-bit; the slice checked as CheckStoredSlice does.
CLocation ReadOldStoredLocation(CArchive& ar, const char* what);
// A meter whose measure has a length: a non-zero denominator and numerator.
bool IsUsableMeter(const CMeterDef& meter);

}  // namespace KE
