/*
 * Writes and reads engine fields at fixed widths, cutting each value to its low bits when storing.
 * The archive gets no field tags, so each load must read the same widths in the same order as its
 * store.
 */
#include "scrivel/foundation/ArchiveHelpers.h"

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/Slice.h"

namespace KE {

// A stored -1 comes back as 255; only 0 to 255 survive the round trip.
void SerializeIntAsByte(CArchive& ar, LONG& field) {
    if (ar.IsStoring())
        ar << BYTE(field & 0xFF);
    else
        field = ar.ReadByte();
}

// Values from -32768 to 32767 survive; 40000 comes back as -25536.
void SerializeIntAsWord(CArchive& ar, LONG& field) {
    if (ar.IsStoring())
        ar << WORD(field & 0xFFFF);
    else
        field = ar.ReadShort();
}

void StoreWordPair(CArchive& ar, LONG first, LONG second) { ar << WORD(first & 0xFFFF) << WORD(second & 0xFFFF); }

void LoadWordPair(CArchive& ar, LONG& first, LONG& second) {
    first = ar.ReadShort();
    second = ar.ReadShort();
}

void StoreSlice(CArchive& ar, const CSlice& slice) {
    ar << WORD(slice.m_num & 0xFFFF) << WORD(slice.m_den & 0xFFFF) << WORD(slice.m_offset & 0xFFFF);
}

void LoadSlice(CArchive& ar, CSlice& slice) {
    slice.m_num = ar.ReadShort();
    slice.m_den = ar.ReadShort();
    slice.m_offset = ar.ReadShort();
}

void StoreMeterDef(CArchive& ar, const CMeterDef& meter) {
    ar.Write(meter.m_groups, 5);
    ar << meter.m_den << meter.m_symbol;
}

void LoadMeterDef(CArchive& ar, CMeterDef& meter) {
    BYTE bytes[7];
    ar.Read(bytes, 7);
    for (int i = 0; i < 5; ++i) meter.m_groups[i] = bytes[i];
    meter.m_den = bytes[5];
    meter.m_symbol = bytes[6];
}

}  // namespace KE
