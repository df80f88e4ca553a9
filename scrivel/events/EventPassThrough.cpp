/*
 * Carries a type byte and a block of raw bytes from construction or the archive through cloning
 * and undo to the MIDI file, where they leave as a meta event. The length limit is enforced on
 * construction, because the archive stores the length as a signed 16-bit word. The bytes
 * themselves matter in deciding whether two events set the same kind of state, and in recognising
 * and transposing a chord record.
 */
#include "scrivel/events/EventPassThrough.h"

#include <cstdio>
#include <cstring>

#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_SERIAL(CEventPassThrough, CMidiEvent, VERSIONABLE_SCHEMA | 600)

namespace {
// Refuses data the stored form cannot hold, before the event is registered anywhere.
std::int32_t CheckedTick(std::int32_t tick, std::int32_t length) {
    // Called within the base class initialiser, so the check runs before the base is constructed.
    // A length of 32767 passes and 32768 raises the error.
    if (length > kMaxPassThroughLength) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "A MIDI file event of %i bytes is too long to be kept in the song (at most %i bytes).",
                      int(length), int(kMaxPassThroughLength));
        RaiseEngineError(kPassThroughTooLongError, text, nullptr);
    }
    return tick;
}
}  // namespace

CEventPassThrough::CEventPassThrough(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int type,
                                     std::int32_t length, const BYTE* bytes, bool fromTail)
    : CMidiEvent(undo, CheckedTick(tick, length)), m_type(std::int8_t(type)) {
    // A null pointer or a length of zero or less gives an event with no data.
    if (length > 0 && bytes) m_data.assign(bytes, bytes + length);
    InsertNew(undo, stream, fromTail);
}

void CEventPassThrough::Serialize(CArchive& ar) {
    CMidiEvent::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_type << std::int16_t(m_data.size());
        if (!m_data.empty()) ar.Write(m_data.data(), m_data.size());
        return;
    }
    // The type is held signed but read back through GetType as unsigned: 0xF0 is stored as -16 and
    // returned as 240.
    m_type = std::int8_t(ar.ReadByte());
    std::int16_t length = ar.ReadShort();
    m_data.clear();
    if (length > 0) {
        // The length is compared with what the archive still holds before the buffer is sized, so
        // a damaged length is reported without allocating for it.
        if (size_t(length) > ar.BytesLeft()) ar.Fail(CArchiveException::endOfFile, "pass-through event data");
        m_data.resize(size_t(length));
        ar.Read(m_data.data(), m_data.size());
    }
}

bool CEventPassThrough::IsSameValue(const CMidiEvent* other) const {
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CEventPassThrough))) return false;
    auto* o = static_cast<const CEventPassThrough*>(other);
    return o->m_type == m_type && o->m_data == m_data;
}

CMidiEvent* CEventPassThrough::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    // The copy is built without a stream; InsertClone then gives it its place in the target one.
    auto* copy = new CEventPassThrough(undo, nullptr, GetTick() + tickOffset, GetType(), GetLength(), m_data.data(),
                                       true);
    InsertClone(undo, stream, copy);
    return copy;
}

bool CEventPassThrough::IsSameStateKind(const CMidiEvent* other) const {
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CEventPassThrough))) return false;
    auto* o = static_cast<const CEventPassThrough*>(other);
    // Two events of type 6 match whatever their bytes. Events of type 0x7F match if both start
    // with the same one of the two tags, which needs at least four bytes on each side.
    if (GetType() == 6 && o->GetType() == 6) return true;
    if (GetType() != 0x7F || o->GetType() != 0x7F || m_data.size() < 4 || o->m_data.size() < 4) return false;
    for (const char* tag : {"XFhd", "XFln"})
        if (std::memcmp(m_data.data(), tag, 4) == 0 && std::memcmp(o->m_data.data(), tag, 4) == 0) return true;
    return false;
}

void CEventPassThrough::WriteToMidiFile(CMidiFile& file, int, CTrackPlaybackState*) const {
    file.WriteMetaEvent(GetTick(), GetType(), m_data.data(), std::int64_t(m_data.size()));
}

bool CEventPassThrough::IsXfChord() const {
    return m_data.size() == 7 && m_data[0] == 0x43 && m_data[1] == 0x7B && m_data[2] == 0x01;
}

void CEventPassThrough::TransposeXfChord(CUndoManager* undo, int interval, const CKeySigDef& key) {
    if (!IsXfChord()) return;
    static const int kLetterSemitone[8] = {0, 0, 2, 4, 5, 7, 9, 11};
    const BYTE root = m_data[3];
    // The low three bits of the root number the letters from C = 1 to B = 7, and the high nibble
    // is the accidental, 3 being natural. Adding 9 cancels that 3 modulo 12: root 0x31 with
    // interval 2 gives 3 + 0 + 2 + 9 = 14, hence 2, a D. The second modulo brings large downward
    // intervals back into 0..11.
    const int pitchClass = ((((root >> 4) + kLetterSemitone[root & 7] + interval + 9) % 12) + 12) % 12;
    char letter = 'C';
    LONG accidental = 3;
    key.SpellPitchClass(pitchClass, letter, accidental);
    static const char kLetters[] = "CDEFGAB";
    const char* at = std::strchr(kLetters, letter);
    const int letterNumber = at ? int(at - kLetters) + 1 : 1;
    // These are the high nibbles 4, 2 and 3 already shifted into place: a semitone up, a semitone
    // down and natural. A natural D becomes 2 + 48 = 0x32.
    const int mark = accidental == 1 ? 64 : accidental == 4 ? 32 : 48;
    PrepareModify(undo);
    m_data[3] = BYTE(letterNumber + mark);
}

CUndoSnapshot* CEventPassThrough::CreateSnapshot() { return new CEventPassThroughUndoSnapshot; }

void CEventPassThrough::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEventPassThroughUndoSnapshot&>(*snapshot));
}

}  // namespace KE
