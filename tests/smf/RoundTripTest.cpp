// Reading a file, writing the song and reading that again keeps the notes,
// controllers, sounds, lyrics, meters, tempi and keys: for every MIDI file of
// the data folder and for generated random files.
#include <filesystem>
#include <random>

#include "tests/smf/SmfTestSupport.h"

using namespace smf;
using Lines = std::vector<std::string>;

namespace {

// What must survive the round trip, per track and for the conductor. Events
// of one tick are compared in sorted order: their order within the tick is
// not part of the music.
std::vector<std::string> describe(const KE::CSong& song) {
    std::vector<std::string> out;
    // Each line has to start with its tick, because std::stol reads the leading number and throws
    // if there is none. Sorting by that number puts tick 9 before tick 10, which a plain text sort
    // would reverse.
    auto add = [&out](std::string title, Lines lines) {
        std::stable_sort(lines.begin(), lines.end(),
                         [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); });
        // Sort within each tick.
        for (size_t i = 0; i < lines.size();) {
            // Finds the run of lines i to j that share a tick and sorts only that run as text. Two
            // notes of a chord thus compare equal whichever was stored first.
            size_t j = i;
            while (j < lines.size() && std::stol(lines[j]) == std::stol(lines[i])) ++j;
            std::sort(lines.begin() + long(i), lines.begin() + long(j));
            i = j;
        }
        out.push_back(title);
        for (auto& l : lines) out.push_back("  " + l);
    };
    for (KE::CTrack* t : tracksOf(song)) {
        Lines kept;
        // Lines containing " meta " are dropped, so a difference in those events between the two
        // songs does not count as a loss.
        for (const std::string& line : eventLines(*t))
            if (line.find(" meta ") == std::string::npos) kept.push_back(line);
        // Name, channel, program and bank go into the title, so a change in one of them fails the
        // comparison even if the events agree.
        add("track " + t->GetName() + " channel " + std::to_string(t->GetMidiChannel()) + " program " +
                std::to_string(t->GetProgram()) + " bank " + std::to_string(t->GetBank()),
            kept);
    }
    // Tempi and keys are joined into one list before add sorts it by tick. Meters are not in it;
    // they are compared through the measure lines.
    Lines conductor = linesOf(*song.GetConductor(), "tempo");
    Lines keys = linesOf(*song.GetConductor(), "key");
    conductor.insert(conductor.end(), keys.begin(), keys.end());
    add("conductor", conductor);
    add("measures", measureLines(song));
    return out;
}

// Reads, writes and reads again; the two descriptions must be equal.
void roundTrip(const Bytes& file, const std::string& what) {
    // The two songs are compared, not the bytes, since a file may be written differently and still
    // mean the same. A failed ASSERT_TRUE leaves only this function, so a caller's loop carries on
    // unless it checks for failure itself.
    auto first = load(file);
    ASSERT_TRUE(first) << what;
    Bytes written = save(*first);
    auto second = load(written);
    ASSERT_TRUE(second) << what;
    auto a = describe(*first), b = describe(*second);
    EXPECT_EQ(a, b) << what;
}

// ---- random valid files ----

class RandomFile {
public:
    // A seed gives the same file on each run with the same build. Another standard library may
    // produce a different one, since the results of its distributions and of std::shuffle are not
    // fixed by the standard.
    explicit RandomFile(unsigned seed) : m_rng(seed) {}

    Bytes make() {
        // Repeated values raise the odds: format 1 is chosen three times in five, and division 480
        // twice in eleven.
        int format = pick({0, 1, 1, 1, 2});
        int division = pick({24, 96, 120, 192, 240, 384, 480, 480, 960, 1000, 1024});
        int tracks = format == 0 ? 1 : between(1, 5);
        // Has to be set before conductor() and instrument() run, because at() draws its ticks from
        // 0 to m_length.
        m_length = std::uint32_t(division) * std::uint32_t(between(4, 64));
        std::vector<std::vector<Ev>> chunks;
        if (format != 0) chunks.push_back(conductor(division));
        std::vector<int> channels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        // The parts take the first entries of the shuffled list, so no two parts of one file share
        // a channel.
        std::shuffle(channels.begin(), channels.end(), m_rng);
        if (format == 0) {
            std::vector<Ev> all = conductor(division);
            int n = between(1, 4);
            // Everything goes into a single chunk here, so only the first part may add a track
            // name.
            for (int i = 0; i < n; ++i) {
                auto part = instrument(channels[size_t(i)], division, i == 0);
                all.insert(all.end(), part.begin(), part.end());
            }
            chunks.push_back(all);
        } else {
            for (int i = 0; i < tracks; ++i) chunks.push_back(instrument(channels[size_t(i)], division, true));
        }
        // The count comes from the chunks and not from tracks: outside format 0 the conductor
        // chunk comes on top, so 5 instrument tracks give 6.
        Bytes out = header(format, int(chunks.size()), division);
        for (auto& events : chunks) {
            // The sort must be stable. Events of one tick keep the order in which they were added,
            // so a bank select stays ahead of its program change and a zero-length note keeps its
            // note-on before its note-off.
            std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
            Bytes t = encode(events);
            out.insert(out.end(), t.begin(), t.end());
        }
        return out;
    }

private:
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(int percent) { return between(1, 100) <= percent; }
    int pick(std::initializer_list<int> values) { return *(values.begin() + between(0, int(values.size()) - 1)); }
    std::uint32_t at() { return std::uint32_t(between(0, int(m_length))); }

    std::vector<Ev> conductor(int division) {
        std::vector<Ev> ev;
        if (chance(50)) ev.push_back({0, meta(0x03, "Conductor")});
        ev.push_back({0, meter(pick({2, 3, 4, 5, 6, 7, 9, 12}), pick({1, 2, 2, 3, 3, 4}))});
        int changes = between(0, 3);
        // The tick is random and need not fall on a bar line, so meter changes in the middle of a
        // measure are tried too.
        for (int i = 0; i < changes; ++i) ev.push_back({at(), meter(between(1, 12), between(1, 4))});
        if (chance(80)) ev.push_back({0, tempo(between(300000, 1000000))});
        for (int i = between(0, 3); i > 0; --i) ev.push_back({at(), tempo(between(200000, 1500000))});
        // A negative count of sharps wraps into the byte that the file format stores: -3 becomes
        // 0xFD.
        for (int i = between(0, 2); i > 0; --i) ev.push_back({at(), key(std::uint8_t(between(-7, 7)), between(0, 1))});
        return ev;
    }

    std::vector<Ev> instrument(int ch, int division, bool withName) {
        std::vector<Ev> ev;
        if (withName && chance(70)) ev.push_back({0, meta(0x03, "Part " + std::to_string(ch))});
        if (chance(70)) {
            if (chance(30)) ev.push_back({0, cc(ch, 0, between(0, 3))});
            ev.push_back({0, prog(ch, between(0, 127))});
        }
        int notes = between(1, 40);
        for (int i = 0; i < notes; ++i) {
            std::uint32_t start = at();
            int pitch = between(36, 84);
            // About one note in twenty has length 0. Starts go up to m_length, so a note may end
            // as much as two quarter notes after it.
            std::uint32_t length = chance(5) ? 0 : std::uint32_t(between(1, division * 2));
            ev.push_back({start, on(ch, pitch, between(1, 127))});
            // Some note-offs as note-ons of velocity 0.
            ev.push_back({start + length, chance(30) ? on(ch, pitch, 0) : off(ch, pitch)});
        }
        for (int i = between(0, 6); i > 0; --i)
            ev.push_back({at(), cc(ch, pick({7, 10, 11, 64, 91, 93}), between(0, 127))});
        if (chance(40)) {
            std::uint32_t t = at();
            // Controller 33 is the fine half of controller 1. Both are placed on one tick, so the
            // pair has to survive together.
            ev.push_back({t, cc(ch, 1, between(0, 127))});
            ev.push_back({t, cc(ch, 33, between(0, 127))});
        }
        if (chance(30)) {
            std::uint32_t t = at();
            // Controllers 101 and 100 select a registered parameter, then 6 and 38 set its coarse
            // and fine value. The order carries the meaning, and the stable sort in make()
            // preserves it within the shared tick.
            for (auto [c, v] : {std::pair{101, 0}, {100, between(0, 2)}, {6, between(0, 24)}, {38, between(0, 127)}})
                ev.push_back({t, cc(ch, c, v)});
        }
        for (int i = between(0, 4); i > 0; --i)
            ev.push_back(
                {at(), Bytes{std::uint8_t(0xE0 | ch), std::uint8_t(between(0, 127)), std::uint8_t(between(0, 127))}});
        if (chance(30)) ev.push_back({at(), prog(ch, between(0, 127))});
        if (chance(20)) ev.push_back({at(), Bytes{0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}});
        if (chance(50)) {
            // Some entries contain line ends, trailing spaces or a backslash, which a song's text
            // handling might alter. The index below runs from 0 to 8 and must follow the size of
            // this list.
            static const char* syllables[] = {"la", "li ", "lo", "lu\r\n", "sing ", "ing", "a", "\\par", "end\n"};
            std::uint32_t t = 0;
            for (int i = between(1, 12); i > 0; --i) {
                t += std::uint32_t(between(0, division));
                ev.push_back({t, meta(pick({1, 5, 5}), syllables[between(0, 8)])});
            }
        }
        return ev;
    }

    // Events in time order; running status where it may be used, now and then.
    Bytes encode(const std::vector<Ev>& events) {
        Bytes body;
        std::uint32_t last = 0;
        int running = 0;
        for (const Ev& e : events) {
            // The ticks are unsigned, so the events must be in time order; an earlier one would
            // wrap to a huge delta.
            Bytes d = varlen(e.tick - last);
            body.insert(body.end(), d.begin(), d.end());
            int status = e.data[0];
            bool channel = status >= 0x80 && status < 0xF0;
            if (channel && status == running && chance(50))
                body.insert(body.end(), e.data.begin() + 1, e.data.end());
            else
                body.insert(body.end(), e.data.begin(), e.data.end());
            // Meta and SysEx events leave the running status untouched, so a channel message after
            // them may still omit its status byte. The generated files therefore rely on the
            // reader's leniency here.
            if (channel) running = status;
            last = e.tick;
        }
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        // Taken after the end-of-track event is appended, so the chunk length includes it.
        size_t n = body.size();
        Bytes b = {
            'M', 'T', 'r', 'k', std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
        b.insert(b.end(), body.begin(), body.end());
        return b;
    }

    std::mt19937 m_rng;
    std::uint32_t m_length = 0;
};

}  // namespace

TEST(MidiRoundTrip, EveryFileOfTheDataFolder) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(KE_TEST_DATA_DIR)) {
        std::string name = entry.path().filename().string();
        std::string ext = entry.path().extension().string();
        // The comparison is case-sensitive, so a file ending in ".MID" is passed over. Subfolders
        // are not entered.
        if (ext != ".mid" && ext != ".kar" && ext != ".rmi") continue;
        if (name.rfind("bad_", 0) == 0) continue;  // not MIDI files, or damaged ones
        ++files;
        roundTrip(readFile(entry.path().string()), name);
    }
    // Without this check an empty folder would let the test pass without reading a single file.
    EXPECT_GE(files, 10);
}

TEST(MidiRoundTrip, GeneratedRandomFiles) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        Bytes file = RandomFile(seed).make();
        roundTrip(file, "seed " + std::to_string(seed));
        // Stops at the first seed that fails, whose number is in the message, instead of repeating
        // similar output for the rest.
        if (HasFailure()) break;
    }
}

TEST(MidiRoundTrip, TheBundledSong) {
    roundTrip(readFile(std::string(KE_TEST_DATA_DIR) + "/../../res/songs/Minuet.mid"), "Minuet.mid");
}
