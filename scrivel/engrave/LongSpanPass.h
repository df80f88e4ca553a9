#pragma once
// The song file's pass of spanning-object lengths that do not fit the base
// record's 16 bits. A song writes it only when it holds such a length, so
// that other songs stay as older versions write them; the base record then
// keeps the length clamped, which is what an older reader gets.
//
// Contents: a count, then for each long object its index among all the
// song's spanning objects (tracks in order, measures in order, each
// measure's list in order) and its length, each 32-bit.
class CArchive;

namespace KE {

class CSong;

bool HoldsLongSpans(CSong& song);
// Engine error 17230 for indexes that are out of order or name no object.
void SerializeLongSpans(CSong& song, CArchive& ar);

}  // namespace KE
