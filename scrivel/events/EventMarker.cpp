/*
 * Keeps a marker text and its five settings as an event in a stream, with archiving, copying, undo
 * and MIDI file output. Text and settings travel together through the archive, clones and
 * snapshots, but a MIDI file gets the text alone.
 */
#include "scrivel/events/EventMarker.h"

#include <algorithm>

#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"

namespace KE {

IMPLEMENT_SERIAL(CEventMarker, CMidiEvent, VERSIONABLE_SCHEMA | 600)

CEventMarker::CEventMarker(CUndoManager* undo, CEventStream* stream, std::int32_t tick, const std::string& text,
                           bool fromTail)
    : CMidiEvent(undo, tick), m_text(text) {
    InsertNew(undo, stream, fromTail);
}

void CEventMarker::Serialize(CArchive& ar) {
    CMidiEvent::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_text;
        // Each setting is stored as one byte after the text, so only values from 0 to 255 come
        // back unchanged.
        for (std::int32_t s : m_settings) ar << BYTE(s);
    } else {
        ar >> m_text;
        for (std::int32_t& s : m_settings) s = ar.ReadByte();
    }
}

CMidiEvent* CEventMarker::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    auto* copy = new CEventMarker(undo, nullptr, GetTick() + tickOffset, m_text, true);
    // The constructor takes no settings, so they are copied separately, before the clone enters
    // the stream.
    std::copy(std::begin(m_settings), std::end(m_settings), std::begin(copy->m_settings));
    InsertClone(undo, stream, copy);
    return copy;
}

void CEventMarker::WriteToMidiFile(CMidiFile& file, int, CTrackPlaybackState*) const {
    file.WriteMetaEvent(GetTick(), 6, reinterpret_cast<const BYTE*>(m_text.data()), std::int64_t(m_text.size()));
}

void CEventMarker::SetText(CUndoManager* undo, const std::string& text) {
    PrepareModify(undo);
    m_text = text;
}

// Fills slots 0 to 2 and leaves 3 and 4 to SetLastSettings; each call prepares its own undo state.
void CEventMarker::SetFirstSettings(CUndoManager* undo, int a, int b, int c) {
    PrepareModify(undo);
    m_settings[0] = a;
    m_settings[1] = b;
    m_settings[2] = c;
}

void CEventMarker::SetLastSettings(CUndoManager* undo, int d, int e) {
    PrepareModify(undo);
    m_settings[3] = d;
    m_settings[4] = e;
}

CUndoSnapshot* CEventMarker::CreateSnapshot() { return new CEventMarkerUndoSnapshot; }

void CEventMarker::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // CreateSnapshot must keep making the type that this cast expects.
    SaveOrRestoreFields(*this, save, static_cast<CEventMarkerUndoSnapshot&>(*snapshot));
}

}  // namespace KE
