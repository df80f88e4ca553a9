#pragma once
// Song files for the tests: songs made through the engine's operations,
// records written by hand for older versions and crafted damage, and a map
// of where each later pass sits in a written file.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/Song.h"
#include "tests/SongBytes.h"

namespace KE::songfile_test {

using Bytes = test::FileBytes;

inline Bytes Save(CSong& song) { return test::SaveSong(song); }

// The song the bytes hold, or null with the reason in `error`.
inline std::unique_ptr<CSong> Load(const Bytes& bytes, std::string* error = nullptr) {
    return test::LoadSong(bytes, error);
}

// Where two byte strings first differ (-1 when equal), for readable failures.
inline long FirstDifference(const Bytes& a, const Bytes& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return long(i);
    return a.size() == b.size() ? -1 : long(n);
}

inline ::testing::AssertionResult SameBytes(const Bytes& a, const Bytes& b) {
    const long at = FirstDifference(a, b);
    if (at < 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", first difference at byte "
                                         << at;
}

// The messages the engine shows through its host while the object lives.
class HostMessages {
public:
    HostMessages() {
        s_current = this;
        SetEngineHostCallback(&HostMessages::Callback);
    }
    ~HostMessages() {
        SetEngineHostCallback(nullptr);
        s_current = nullptr;
    }
    HostMessages(const HostMessages&) = delete;
    HostMessages& operator=(const HostMessages&) = delete;

    std::vector<std::string> texts;

private:
    static int Callback(int code, void* data) {
        if (code == kHostShowMessage && s_current && data)
            s_current->texts.emplace_back(static_cast<const char*>(data));
        return 0;
    }
    static inline HostMessages* s_current = nullptr;
};

// A stored record written by hand: fields, and objects with their class
// records, numbered as the archive numbers them.
class Builder {
public:
    Bytes bytes;

    Builder& Byte(int v) {
        bytes.push_back(std::uint8_t(v));
        return *this;
    }
    Builder& Word(int v) {
        Byte(v & 0xFF);
        return Byte((v >> 8) & 0xFF);
    }
    Builder& Long(std::int64_t v) {
        Word(int(v & 0xFFFF));
        return Word(int((v >> 16) & 0xFFFF));
    }
    Builder& Raw(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    Builder& Str(const std::string& s) {
        Byte(int(s.size()));
        for (char c : s) Byte(static_cast<unsigned char>(c));
        return *this;
    }
    Builder& Null() { return Word(0); }
    Builder& Ref(int index) { return Word(index); }
    // A new object: its class record on first use, else the class's index.
    int Object(const std::string& cls, int schema) {
        auto it = m_classes.find(cls);
        if (it == m_classes.end()) {
            Word(0xFFFF).Word(schema).Word(int(cls.size()));
            for (char c : cls) Byte(c);
            m_classes[cls] = m_next++;
        } else {
            Word(0x8000 | it->second);
        }
        return m_next++;
    }
    // The end marker of a pass.
    Builder& PassEnd() { return Word(0x7FFF).Long(0xEFEFEFEF); }

private:
    std::map<std::string, int> m_classes;
    int m_next = 1;
};

// A song record written by hand for any file version: a conductor and
// tracks without measures or events, parts with staves, and the song's own
// fields. The damage switches craft hostile files.
struct STrackRecord {
    std::string name;
    int channel = 16;
    int program = 0;
    int transposition = 0;
    int oldHiddenFlag = 0;  // the byte of versions 431 to 456
    int drumKey = 60;
    int accompaniment = 0;  // pass 614
};
struct SStaffRecord {
    int track = 0;  // index into the tracks, the conductor being 0
    int hidden = 0;
    int pitchNames = 0;
    int courtesy = 0;
};
struct SPartRecord {
    std::string name;
    std::vector<SStaffRecord> staves;
    int portrait = 1, paper = 1, units = 1, odd = 1, firstPage = 1;
    int margins[6] = {750, 750, 500, 500, 500, 0};
    int showTransposed = 1, askAboutNewStaves = 1, hideNames = 0;
    int modes[4] = {0, 1, 0, 1};
    int hidden[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int baseFont = 0, spacing = 100, systemGap = 96, staffGap = 64;
    int fontSlots[20] = {};
    int frozen = 0;
    int accompaniment = 0;  // pass 615
};
enum class EDamage {
    none,
    trackFirst,            // the list starts with a plain track
    trackTwice,            // a track listed twice
    secondConductor,       // a conductor after the first
    songInTrackList,       // the list's song is a new song record
    staffOfOtherPart,      // a staff names another part as its owner
    staffOfStrayTrack,     // a staff shows a track that is not in the list
    partTwice,             // a part listed twice
    partListEnds,          // the list's head is not its first part
    currentPartOutside,    // the current part is not in the list
    pageTexts,             // the song itself where its page texts go
    hugeTrackCount,        // a track count far beyond the bytes
    strayTrack,            // a track that only an event stream names
    fontTableOfOtherSong,  // the font table names another song
    sysexListHole,         // the named SysEx list has an empty place
    sysexListHoleCut,      // the same, and the file ends right after the list
};
struct SSongRecord {
    int version = 600;
    int lastPass = 617;
    std::vector<STrackRecord> tracks{{" "}};  // the conductor first
    std::vector<SPartRecord> parts{{}};
    int currentPart = 0;  // -1: none
    std::string title = "Old song";
    std::string copyright = "(c)";
    int hideNames = 0;
    int modes[4] = {0, 1, 0, 1};
    int showTransposed = 0;
    int staffGap = 64, systemGap = 96, spacing = 100;
    int portrait = 1, paper = 1, units = 1, odd = 1;
    int margins[6] = {750, 750, 500, 500, 500, 0};
    int firstMeasureNumber = 1;
    int pickupMeasures = 2;
    int pass613 = 0;
    std::vector<std::string> fonts{"Arial"};
    int pass606Words = 0x1234;  // what files of last pass 606..609 hold per staff
    EDamage damage = EDamage::none;
};
Bytes WriteSongRecord(const SSongRecord& record);

// A later pass in a written file: where its tag and its end marker are.
struct SPassPlace {
    int pass = 0;
    size_t tag = 0;
    size_t marker = 0;  // the word 0x7FFF
};

// The passes after the base pass, in file order; empty when the file does not
// have them in order each closed by its marker, or when anything follows the last.
std::vector<SPassPlace> FindPasses(const Bytes& file);

// A song with the conductor and two tracks of notes over four measures of
// 4/4, and a part per track besides the first part.
std::unique_ptr<CSong> MakeSmallSong();

// The small song with more of what a song stores: repeats and endings, a
// tuplet zone, a mid-measure clef, page and system breaks (frozen ones
// among them), spacing items, a chosen font, pass-through and SysEx data,
// and the accompaniment fields of the later passes.
std::unique_ptr<CSong> MakeFullSong();

}  // namespace KE::songfile_test
