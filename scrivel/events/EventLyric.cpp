/*
 * Keeps a lyric text as an event in a stream, with archiving, copying, undo and MIDI file output.
 * Edits call PrepareModify before they touch the text, so the old state is still there to be
 * recorded. MakeKaraokeLyricTexts stands apart and only converts strings.
 */
#include "scrivel/events/EventLyric.h"

#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"

namespace KE {

IMPLEMENT_SERIAL(CEventLyric, CMidiEvent, VERSIONABLE_SCHEMA | 600)

CEventLyric::CEventLyric(CUndoManager* undo, CEventStream* stream, std::int32_t tick, const std::string& text,
                         bool fromTail)
    : CMidiEvent(undo, tick), m_text(text) {
    InsertNew(undo, stream, fromTail);
}

void CEventLyric::Serialize(CArchive& ar) {
    CMidiEvent::Serialize(ar);
    if (ar.IsStoring())
        ar << m_text;
    else
        ar >> m_text;
}

bool CEventLyric::IsSameValue(const CMidiEvent* other) const {
    return other && other->IsLyric() && static_cast<const CEventLyric*>(other)->m_text == m_text;
}

// The copy is built without a stream, and InsertClone then places it.
CMidiEvent* CEventLyric::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    auto* copy = new CEventLyric(undo, nullptr, GetTick() + tickOffset, m_text, true);
    InsertClone(undo, stream, copy);
    return copy;
}

void CEventLyric::WriteToMidiFile(CMidiFile& file, int, CTrackPlaybackState*) const {
    // The verses of a note go as lyric events of one tick each, which is how
    // readers (ours too) tell verses apart; a closing line end stays with the
    // last one.
    const auto* bytes = reinterpret_cast<const BYTE*>(m_text.data());
    size_t start = 0;
    // "a\nb\n" gives "a" and then "b\n": the second line end has nothing after it, so the loop
    // stops there. Empty verses are skipped.
    for (size_t end = m_text.find('\n'); end != std::string::npos && end + 1 < m_text.size();
         end = m_text.find('\n', start)) {
        if (end > start) file.WriteMetaEvent(GetTick(), 5, bytes + start, std::int64_t(end - start));
        start = end + 1;
    }
    file.WriteMetaEvent(GetTick(), 5, bytes + start, std::int64_t(m_text.size() - start));
}

void CEventLyric::SetText(CUndoManager* undo, const std::string& text) {
    PrepareModify(undo);
    m_text = text;
}

void CEventLyric::AppendText(CUndoManager* undo, const std::string& text) {
    PrepareModify(undo);
    m_text += text;
}

CUndoSnapshot* CEventLyric::CreateSnapshot() { return new CEventTextUndoSnapshot; }

void CEventLyric::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast relies on CreateSnapshot making this same type, so change the two together.
    SaveOrRestoreFields(*this, save, static_cast<CEventTextUndoSnapshot&>(*snapshot));
}

// Examples: "hel-" gives "hel", "la" gives "la " and "la/" gives "la\n". An empty text gives a
// single space.
std::vector<std::string> MakeKaraokeLyricTexts(const std::string& text) {
    auto lineEnd = [](char mark) { return mark == '/' ? '\n' : '\r'; };
    auto isMark = [](char c) { return c == '/' || c == '\\'; };
    if (text.empty()) return {" "};
    const char last = text.back();
    if (last == '-') return {text.substr(0, text.size() - 1)};
    if (!isMark(last)) return {text + " "};
    std::string rest = text;
    rest.back() = lineEnd(last);
    // For "la/\" the first text is "\r", from the last mark, and the second is "la\n".
    if (rest.size() >= 2 && isMark(rest[rest.size() - 2])) {
        std::string first(1, lineEnd(last));
        rest.pop_back();
        rest.back() = lineEnd(rest.back());
        return {first, rest};
    }
    return {rest};
}

}  // namespace KE
