/*
 * Simulates a performance of the song: a cursor walks the conductor measures, jumps back at
 * repeats, and each stretch played becomes one branch instruction. Compile clears the old chain,
 * then offers each visited measure to the repeat start, ending and repeat end handlers in that
 * order; a handler that returns nonzero has moved the cursor itself. The handlers share the
 * cursor, the start of the current repeat and the index of the ending due next. These fields are
 * initialised only at construction, so one object serves for one Compile.
 */
#include "scrivel/song/RepeatCompiler.h"

#include <algorithm>
#include <string>
#include <vector>

#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace KE {

namespace {

std::string numbered(const char* kind, int n) { return std::string(kind) + " #" + std::to_string(n); }

int countVerses(const CTrackMeasureSliceEngrave* lyric) {
    int n = 0;
    std::string line;
    while (lyric->GetLine(n, line)) ++n;
    return n;
}

}  // namespace

CConductorMeasure* CRepeatCompiler::measure(int index) const { return m_pConductor->GetMeasureAt(index); }

int CRepeatCompiler::visits(int index) const {
    CConductorMeasure* m = measure(index);
    return m ? m->GetVisitCounter() : -1;
}

void CRepeatCompiler::add(int first, int attach, int continuation, const std::string& label, int count) {
    // Each instruction is handed its predecessor, so the order of the calls is the order of play.
    last = m_pConductor->AddBranchInstruction(m_pUndo, kCompiledChain, last, first, attach, continuation, label, count,
                                              -1);
}

int CRepeatCompiler::CountLyricSlots(CConductor* conductor, int first, int last) {
    CSong* song = conductor->GetSong();
    if (!song || !song->GetTrackList()) return -1;
    std::vector<CTrack*> tracks;
    song->GetTrackList()->CollectTracks(tracks, /*includeConductor=*/false);
    int most = 0;
    for (CTrack* track : tracks) {
        CTrackMeasureArray* measures = track->GetMeasureArray();
        if (!measures) continue;
        for (int i = std::max(first, 0); i <= last && i < measures->GetSize(); ++i) {
            CTrackMeasure* m = measures->CTrackMeasureArray::GetAt(i);
            if (!m) continue;
            for (CTrackMeasureSlice* s = m->GetFirstSlice(); s; s = s->GetNext())
                for (CTrackMeasureSliceEngrave* o : s->GetAttachedObjects())
                    if (o->IsLyric()) most = std::max(most, countVerses(o));
        }
    }
    // The first pass is not a return: three verses give 2. No lyrics give -1, which onRepeatEnd
    // raises to one return.
    return most - 1;
}

void CRepeatCompiler::Compile() {
    CConductorMeasureArray* measures = m_pConductor->GetConductorMeasures();
    m_nCount = measures->GetSize();
    for (int i = 0; i < m_nCount; ++i) {
        CConductorMeasure* m = measures->GetAt(i);
        m->ClearInstructionChain(m_pUndo, kCompiledChain);
        if (m->IsRepeatEnd()) m->SetRepeatDone(false);
    }

    while (cur < m_nCount) {
        CConductorMeasure* m = measure(cur);
        m->SetVisitCounter(m->GetVisitCounter() + 1);
        int handled = 0;
        if (m->IsRepeatStart()) handled = onRepeatStart(m);
        if (!handled && m->GetEndingMask()) handled = onEnding(m);
        if (!handled && m->IsRepeatEnd()) handled = onRepeatEnd(m);
        if (!handled) ++cur;
    }
    finish();
}

int CRepeatCompiler::onRepeatStart(CConductorMeasure* m) {
    if (inEnding) {
        // The ending that runs up to this new repeat start had no repeat end of its own, so it
        // closes one measure back. emitEnding moves the cursor to rep, hence the reset to this
        // measure.
        emitEnding(cur - 1);
        rewalking = 0;
        cur = sec = m->GetIndex();
        endingIndex = 0;
    }
    if (!rewalking) {
        if (sec < cur) {
            const bool intro = introPending && sec == 0;
            add(sec, cur - 1, cur, intro ? "Intro" : "Bridge", visits(sec));
            if (intro) introPending = 0;
        }
        repeatOpen = 1;
    }
    sec = rep = cur;
    if (m->IsRepeatEnd() && onRepeatEnd(m)) return 1;
    ++cur;
    return 1;
}

int CRepeatCompiler::onEnding(CConductorMeasure* m) {
    const int bit = 1 << (endingIndex & 15);
    const bool has = (m->GetEndingMask() & bit) != 0;
    if (repeatOpen || (endingIndex == 0 && has)) {
        endingIndex = 0;
        sec = endingStart = cur;
        repeatOpen = 0;
        lastBeforeEnding = cur - 1;
    }
    if (!has) {
        ++cur;
        return 1;
    }
    if (endingIndex == 0)
        lastBeforeEnding = cur - 1;
    else
        expectedEndings = endingIndex + 1;
    // The shared body is played again before each ending: with rep 0 and the first ending at
    // measure 4, the second ending is also preceded by 0 to 3, because lastBeforeEnding stays at
    // 3.
    add(rep, lastBeforeEnding, 0, numbered("Repeat", visits(rep) + 1), visits(rep));
    sec = endingStart = cur;
    inEnding = 1;
    // Zero lets Compile test the same measure for a repeat end, as in an ending one measure long.
    return 0;
}

int CRepeatCompiler::onRepeatEnd(CConductorMeasure* m) {
    if (!repeatOpen) {
        if (!inEnding) return 0;
        expectedEndings = endingIndex + 1;
        afterLastEnding = cur + 1;
        return emitEnding(cur);
    }
    if (m->IsRepeatDone()) return 0;
    add(rep, cur, rep, numbered("Repeat", visits(rep) + 1), visits(rep));
    if (!passesComputed) {
        passesComputed = 1;
        // Taken once per repeat. Without lyrics passesLeft is 1, so measures 0 to 3 are emitted on
        // two walks; three verses give 2 and so three walks.
        passesLeft = std::max(1, CountLyricSlots(m_pConductor, rep, cur));
    }
    if (passesLeft > 0) {
        cur = rep;
        --passesLeft;
        rewalking = 1;
        return 1;
    }
    m->SetRepeatDone(true);
    passesComputed = 0;
    sec = rep = cur + 1;
    rewalking = 0;
    return 0;
}

int CRepeatCompiler::emitEnding(int attach) {
    CConductorMeasure* start = measure(endingStart);
    if (!start || !(start->GetEndingMask() & (1 << (endingIndex & 15)))) return 0;
    inEnding = 0;
    add(endingStart, attach, rep, numbered("Ending", endingIndex + 1), visits(endingStart));
    ++endingIndex;
    sec = cur = rep;
    rewalking = 1;
    return 1;
}

void CRepeatCompiler::finish() {
    // Equal counts mean the last ending also jumped back, so the body is played once more before
    // the music goes on after it.
    if (endingIndex > 0 && expectedEndings == endingIndex)
        add(rep, lastBeforeEnding, 0, numbered("Repeat", visits(rep) + 1), visits(rep));
    add(std::max(sec, afterLastEnding), m_nCount - 1, kContinueAtSongEnd, "Final Ending", 0);
}

}  // namespace KE
