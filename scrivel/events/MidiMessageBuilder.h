#pragma once
// Turns MIDI messages, SysEx messages and lyric texts arriving in time order
// into the events of one stream: note-ons are paired with note-offs, repeated
// notes of one pitch resolved, the halves of 14-bit controllers joined,
// parameter-number events built from their controllers, and lyric syllables
// of one tick joined. While a builder lives, controllers reach its stream
// through it alone.
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.h"

namespace KE {

class CEventStream;
class CEventArena;
class CEventNoteOn;
class CEventNoteOff;
class CEventLyric;
class CMidiEvent;
class CTempoContext;
class CUndoManager;

// Open notes per pitch: the open note-on and how many note-ons of the pitch
// still wait for a note-off.
struct COpenNoteTable {
    CEventNoteOn* open[128] = {};
    int count[128] = {};
    // The last note-off absorbed since the open note began (-1: none), and its
    // time in milliseconds: a note struck again without note-offs in between
    // ends there when no later note-off comes.
    std::int32_t absorbedEnd[128];
    std::int32_t absorbedEndMs[128];
    COpenNoteTable() {
        for (std::int32_t& t : absorbedEnd) t = -1;
        for (std::int32_t& t : absorbedEndMs) t = 0;
    }
};

class CMidiMessageBuilder {
public:
    // timesAreFinal 0: note times also go through a tempo context over the
    // conductor (the stream's own when it has no conductor).
    CMidiMessageBuilder(CEventStream* stream, int timesAreFinal, double tempoScale, CUndoManager* undo = nullptr);
    ~CMidiMessageBuilder();
    CMidiMessageBuilder(const CMidiMessageBuilder&) = delete;
    CMidiMessageBuilder& operator=(const CMidiMessageBuilder&) = delete;

    CEventNoteOn* AddNoteOn(std::int32_t tick, int key, int velocity);
    // Every note-off made here has release velocity 64.
    CEventNoteOff* AddNoteOff(std::int32_t tick, int key, int velocity);
    void AddControlChange(std::int32_t tick, int controller, int value);
    void AddProgramChange(std::int32_t tick, int program);
    void AddPitchBend(std::int32_t tick, int lsb, int msb);
    void AddSysEx(std::int32_t tick, std::int32_t length, const BYTE* bytes);
    // Live input: the builder takes the buffer.
    void AddSysExMessage(std::int32_t tick, std::vector<BYTE> bytes);
    CEventLyric* AddLyric(std::int32_t tick, const std::string& text, CMidiEvent* hint);
    // status in bits 0..7, data 1 in 8..15, data 2 in 16..23.
    void AddShortMessage(std::int32_t tick, DWORD message);
    void CloseAllNotes(std::int32_t tick);
    // Ends each open note whose pitch was struck again without a note-off
    // between the strikes at the last note-off the stacking absorbed, so that
    // the last strike is kept rather than dropped as unpaired.
    void CloseAbsorbedNotes();
    bool LyricsUseHyphens() const;

    int GetWordEndCount() const { return m_wordEndCount; }
    int GetHyphenCount() const { return m_hyphenCount; }
    const COpenNoteTable& GetOpenNotes() const { return *m_pNotes; }
    // Whether the stream may hold a note-on still waiting for its note-off
    // (every note-off made here has its note-on), and whether it may hold a
    // bank select or program change. Both are true for a stream that held
    // events before the builder: a walk over millions of events is then
    // needed only when they say so.
    bool MayHoldUnpairedNotes() const;
    bool MayHoldBankOrProgram() const;
    // The tick of the last bank select or program change made here.
    std::int32_t GetLastBankOrProgramTick() const { return m_lastBankOrProgramTick; }

private:
    // Whether the stream may hold a controller event of this number: a low
    // half without its high half then costs no search of the whole stream.
    bool mayHoldController(int controller);
    void noteController(int controller) { m_controllers.set(size_t(controller & 0xff)); }

    CEventStream* m_pStream;
    // The stream's: the events made here are cut from it.
    CEventArena* m_pArena;
    CEventStream* m_pConductorStream;
    std::unique_ptr<COpenNoteTable> m_pNotes;
    std::unique_ptr<CTempoContext> m_pTempoContext;
    int m_timesAreFinal;
    int m_wordEndCount = 0;
    int m_hyphenCount = 0;
    CUndoManager* m_pUndo;
    // Controller numbers of the stream's events; read from the stream on first need.
    std::bitset<256> m_controllers;
    bool m_controllersRead = false;
    bool m_startedEmpty = false;
    bool m_programSeen = false;
    std::int32_t m_lastBankOrProgramTick = 0;
};

}  // namespace KE
