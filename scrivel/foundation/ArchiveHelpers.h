#pragma once
// Field helpers shared by every stored engine class: the widths a field takes
// in the file and how it comes back (sign- or zero-extended).
#include <type_traits>

#include "platform/core/Archive.h"
#include "platform/core/Types.h"

namespace KE {

class CSlice;
class CMeterDef;

// One byte, loaded zero-extended.
void SerializeIntAsByte(CArchive& ar, LONG& field);
// One 16-bit word, loaded sign-extended.
void SerializeIntAsWord(CArchive& ar, LONG& field);

// Enumerated fields: one 16-bit word, loaded zero-extended.
template <class E>
void StoreEnumWord(CArchive& ar, E value) {
    ar << WORD(static_cast<std::uint32_t>(value) & 0xFFFFu);
}
template <class E>
void LoadEnumWord(CArchive& ar, E& field) {
    field = static_cast<E>(ar.ReadWord());
}

// Two 16-bit words, each loaded sign-extended.
void StoreWordPair(CArchive& ar, LONG first, LONG second);
void LoadWordPair(CArchive& ar, LONG& first, LONG& second);

// Three signed 16-bit words: numerator, denominator, tick offset.
void StoreSlice(CArchive& ar, const CSlice& slice);
void LoadSlice(CArchive& ar, CSlice& slice);

// The meter's 7 bytes as they are.
void StoreMeterDef(CArchive& ar, const CMeterDef& meter);
void LoadMeterDef(CArchive& ar, CMeterDef& meter);

}  // namespace KE
