/*
 * Tests three kinds of stored settings: pickup and hangover lengths with their archive form and
 * undo, page margins with unit conversion, and numbered lists in an INI file. A fixed-meter clock
 * stands in for the conductor, and Store turns a record into bytes that are read back under
 * different file versions. The INI tests work on a real temporary file, and their lines depend on
 * the entries left by the lines before.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/PrivateProfile.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/IniFileEnumSection.h"
#include "scrivel/foundation/PageOptions.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "undo/UndoManager.h"

using namespace KE;
using Bytes = std::vector<std::uint8_t>;

namespace {
// The conductor's clock as the pickup needs it: every measure of one meter.
struct FakeConductor {
    CMeterDef meter = CMeterDef(4, 4);
    CMeterDef GetMeter(int) const { return meter; }
    LONG GetTickOfLocation(const CLocation& l) const {
        return l.m_measure * meter.GetMeasureTicks() + l.m_slice.ToTicks();
    }
};
CLocation L(LONG m, LONG t) { return CLocation(m, CSlice::FromTicks(t)); }

Bytes Store(CPickupBeatsOptions& o) {
    Bytes bytes;
    CArchive ar(bytes);
    o.Serialize(ar);
    return bytes;
}
}  // namespace

TEST(PickupBeatsOptions, DefaultsAndLengths) {
    CPickupBeatsOptions o(nullptr);
    EXPECT_EQ(o.m_additionalPickupBeats, 1);
    EXPECT_EQ(o.m_pickupMeasures, 1);
    EXPECT_EQ(o.m_fullMeasures, 0);
    EXPECT_EQ(o.m_countHangoverBeats, 1);
    EXPECT_EQ(o.m_hangoverMeasures, 1);
    EXPECT_EQ(o.m_pickupWithoutMetronome, 1);
    EXPECT_EQ(o.m_pickupForRecordingOnly, 1);
    EXPECT_EQ(o.m_practicePickupMeasures, 0);

    const FakeConductor c;
    o.SetOptions(nullptr, 1, 2, 0, 1, 1, 1, 1, 0);
    // A start inside a measure adds the part already passed to the pickup measures: two measures
    // of 1920 plus 480. On a barline nothing is added.
    EXPECT_EQ(o.GetPickupTicks(c, L(1, 480), false), 1920 + 1920 + 480);
    EXPECT_EQ(o.GetPickupTicks(c, L(5, 0), false), 3840);
    EXPECT_EQ(o.GetPickupTicks(c, L(5, 0), true), 0);  // no practice pickup
    o.SetOptions(nullptr, 1, 2, 0, 1, 1, 1, 1, 3);
    EXPECT_EQ(o.GetPickupTicks(c, L(0, 0), true), 3 * 1920);
    FakeConductor waltz;
    waltz.meter = CMeterDef(3, 4);
    EXPECT_EQ(o.GetPickupTicks(waltz, L(0, 480), false), 2 * 1440 + 480);

    EXPECT_EQ(o.GetHangoverTicks(c, L(5, 0)), 1920);
    // The hangover finishes the current measure first: one tick in leaves 1919, then one full
    // measure follows.
    EXPECT_EQ(o.GetHangoverTicks(c, CLocation(5, CSlice(1, 1920))), 1919 + 1920);
    o.SetOptions(nullptr, 1, 2, 0, 1, 0, 1, 1, 3);
    // Zero hangover measures also drop the rest of the current measure, even with
    // m_countHangoverBeats set.
    EXPECT_EQ(o.GetHangoverTicks(c, L(5, 10)), 0);
}

TEST(PickupBeatsOptions, StoredLayoutAndVersionGates) {
    CPickupBeatsOptions o(nullptr);
    o.SetOptions(nullptr, 2, 3, 4, 5, 6, 0, 0, -1);
    const Bytes bytes = Store(o);
    // The stored order differs from the argument order: options 1 and 4 go first as bytes, then 2,
    // 3 and 5 as low-byte-first words, 6 and 7 as bytes and 8 as a word, where -1 is FF FF.
    EXPECT_EQ(bytes, (Bytes{2, 5, 3, 0, 4, 0, 6, 0, 0, 0, 0xFF, 0xFF}));

    // clang-format off
    struct Case { int version; size_t bytes; LONG f6, f7, f8; };
    // clang-format on
    const Case cases[] = {
        {-1, 12, 0, 0, -1},   // the current layout: field 8 sign-extended
        {600, 12, 0, 0, -1},
        {496, 12, 0, 0, -1},
        {495, 10, 0, 0, 3},   // field 8 takes field 2
        {438, 9, 0, 1, 3},
        {437, 8, 1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The first eight bytes are common to the versions tested; one flag byte joins at 438,
        // another at 439 and the last word at 496. A flag too new for the file loads as 1, so 437
        // gets 1 for both.
        Bytes file(bytes.begin(), bytes.begin() + 8);
        if (c.version < 0 || c.version >= 438) file.push_back(0);
        if (c.version < 0 || c.version >= 439) file.push_back(0);
        if (c.version < 0 || c.version >= 496) file.insert(file.end(), {0xFF, 0xFF});
        ASSERT_EQ(file.size(), c.bytes);
        CArchive in(file.data(), file.size());
        CIncrementalSection ctx;
        ctx.SetFileVersion(c.version);
        // Serialize learns the file version through this registration, so it has to be in place
        // before the read. Declared after ctx and the archive, it is destroyed before either.
        CArchiveContextRegistration reg(&ctx, in);
        CPickupBeatsOptions r(nullptr);
        r.Serialize(in);
        EXPECT_EQ(in.BytesLeft(), 0u);
        EXPECT_EQ(r.m_additionalPickupBeats, 2);
        EXPECT_EQ(r.m_countHangoverBeats, 5);
        EXPECT_EQ(r.m_pickupMeasures, 3);
        EXPECT_EQ(r.m_fullMeasures, 4);
        EXPECT_EQ(r.m_hangoverMeasures, 6);
        EXPECT_EQ(r.m_pickupWithoutMetronome, c.f6);
        EXPECT_EQ(r.m_pickupForRecordingOnly, c.f7);
        EXPECT_EQ(r.m_practicePickupMeasures, c.f8);
    }
    // Words other than field 8 come back zero-extended.
    o.SetOptions(nullptr, 1, 65535, 0, 1, 1, 1, 1, 0);
    const Bytes big = Store(o);
    CArchive in(big.data(), big.size());
    CPickupBeatsOptions r(nullptr);
    r.Serialize(in);
    EXPECT_EQ(r.m_pickupMeasures, 65535);
    // Five bytes end in the middle of the second word, so the read throws instead of returning
    // half a value.
    CArchive truncated(big.data(), 5);
    EXPECT_THROW(r.Serialize(truncated), CArchiveException);
}

TEST(PickupBeatsOptions, UndoAndRedo) {
    CUndoManager manager;
    auto* o = new CPickupBeatsOptions(nullptr);
    manager.BeginTransaction("Pickup Beats Options");
    o->SetOptions(&manager, 2, 3, 4, 5, 6, 0, 0, 7);
    // Both changes share a transaction, so one Undo returns to the defaults, not to the values of
    // the first call.
    o->SetOptions(&manager, 3, 3, 4, 5, 6, 0, 0, 8);
    manager.EndTransaction();
    CPickupBeatsOptions expect(nullptr);
    expect.SetOptions(nullptr, 3, 3, 4, 5, 6, 0, 0, 8);
    EXPECT_TRUE(o->SameOptions(expect));
    ASSERT_TRUE(manager.Undo());
    EXPECT_TRUE(o->SameOptions(CPickupBeatsOptions(nullptr)));
    ASSERT_TRUE(manager.Redo());
    EXPECT_TRUE(o->SameOptions(expect));
    // The manager's records concern o, so they are cleared before the object goes.
    manager.ClearAll();
    o->DeleteUndoable(nullptr);
}

TEST(PageOptions, LayoutDefaultsAndUnits) {
    CPageOptions p;
    EXPECT_EQ(p.PortraitOrientation, 1);
    EXPECT_EQ(p.DevModePaperSize, 1);
    EXPECT_EQ(p.MarginUnits, 1);
    EXPECT_EQ(p.FirstPageTopMargin, 750);
    EXPECT_EQ(p.TopMargin, 750);
    EXPECT_EQ(p.BottomMargin, 500);
    EXPECT_EQ(p.LeftMargin, 500);
    EXPECT_EQ(p.RightMargin, 500);
    EXPECT_EQ(p.Gutter, 0);
    EXPECT_EQ(p.OddNumberPagesOnLeft, 1);
    // Field order and widths of the record.
    EXPECT_EQ(offsetof(CPageOptions, MarginUnits), 8u);
    EXPECT_EQ(offsetof(CPageOptions, TopMargin), 14u);
    EXPECT_EQ(offsetof(CPageOptions, OddNumberPagesOnLeft), 24u);
    EXPECT_EQ(sizeof(CPageOptions), 28u);

    // Unit 0 is 2.54 times finer than unit 1: 750 becomes 1905, but the way back gives 749, so a
    // round trip can lose one. A value in unit 2 passes through unchanged.
    EXPECT_EQ(ConvertLength(1, 750, 0), 1905);
    EXPECT_EQ(ConvertLength(0, 1905, 1), 749);
    EXPECT_EQ(ConvertLength(1, 750, 1), 750);
    EXPECT_EQ(ConvertLength(2, 750, 0), 750);

    CPageOptions q = p;
    EXPECT_TRUE(q == p);
    q.Gutter = 100;
    EXPECT_TRUE(q != p);
    q.ConvertUnits(0);
    EXPECT_EQ(q.MarginUnits, 0);
    EXPECT_EQ(q.FirstPageTopMargin, 1905);
    EXPECT_EQ(q.BottomMargin, 1270);
    EXPECT_EQ(q.Gutter, 254);
    EXPECT_EQ(q.OddNumberPagesOnLeft, 1);
    q.ConvertUnits(0);  // same units: unchanged
    EXPECT_EQ(q.Gutter, 254);
    q.ConvertUnits(1);
    EXPECT_EQ(q.FirstPageTopMargin, 749);
    q.LeftMargin = 20000;
    q.ConvertUnits(0);
    EXPECT_EQ(q.LeftMargin, 32767);  // held at the 16-bit limit
    q.SetDefaults();
    EXPECT_TRUE(q == p);
}

namespace {
struct TempIni {
    std::filesystem::path path;
    TempIni() {
        // The process id separates concurrent runs and the counter separates objects within one;
        // removing a leftover makes the section start without a file.
        path = std::filesystem::temp_directory_path() /
               ("ke_found_enum_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".ini");
        std::filesystem::remove(path);
    }
    ~TempIni() { std::filesystem::remove(path); }
    static inline int counter = 0;
};

std::vector<std::string> Items(const CIniFileEnumSection& s) {
    std::vector<std::string> v;
    std::string t;
    // The marker keeps a gap's place, so later items still show at their own index.
    for (int i = 0; i < s.GetCount(); ++i) v.push_back(s.ReadItem(i, t) ? t : "<missing>");
    return v;
}
}  // namespace

TEST(IniFileEnumSection, AddFindRemove) {
    TempIni ini;
    CIniFileEnumSection s(ini.path.string(), "ChordStyles", "Style");
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(s.Add("A", true), 0);
    EXPECT_EQ(s.Add("C", true), 1);
    EXPECT_EQ(s.Add("B", true), 1);
    EXPECT_EQ(Items(s), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(s.GetCount(), 3);
    EXPECT_EQ(s.Add("A", true), 0);  // present: nothing changes
    EXPECT_EQ(s.GetCount(), 3);
    EXPECT_EQ(s.Add("0", true), 0);  // before all
    EXPECT_EQ(s.Add("z", false), 4);
    EXPECT_EQ(s.Add("b", false), 5);  // unsorted: at the end
    EXPECT_EQ(Items(s), (std::vector<std::string>{"0", "A", "B", "C", "z", "b"}));
    EXPECT_EQ(s.Find("C"), 3);
    EXPECT_EQ(s.Find("c"), -1);  // case-sensitive
    EXPECT_EQ(GetPrivateProfileString("ChordStyles", "StyleCount", "", ini.path.string()), "6");

    // The items after A each move down one key, and the freed last key, Style5, is deleted.
    // Removing the last item moves nothing, which is why Style4 keeps its text further down.
    EXPECT_TRUE(s.Remove("A"));
    EXPECT_EQ(Items(s), (std::vector<std::string>{"0", "B", "C", "z", "b"}));
    EXPECT_FALSE(s.Remove("A"));
    EXPECT_TRUE(s.Remove("b"));  // the last item: its key stays beyond the count
    EXPECT_EQ(s.GetCount(), 4);
    EXPECT_EQ(GetPrivateProfileString("ChordStyles", "Style4", "", ini.path.string()), "b");
    EXPECT_EQ(GetPrivateProfileString("ChordStyles", "Style5", "gone", ini.path.string()), "gone");
}

TEST(IniFileEnumSection, DamagedSectionNeverLosesAnItem) {
    TempIni ini;
    {
        std::ofstream f(ini.path);
        f << "; chord styles\n[S]\nKCount=4\nK0=A\nK1=C\nK3=E\n";  // K2 missing
    }
    CIniFileEnumSection s(ini.path.string(), "S", "K");
    std::string t;
    EXPECT_FALSE(s.ReadItem(2, t));
    // E sorts after D and moves from K3 to K4; the unreadable K2 stays where it is, so D takes
    // index 3.
    EXPECT_EQ(s.Add("D", true), 3);  // after the gap; E moved up
    EXPECT_EQ(s.GetCount(), 5);
    EXPECT_EQ(Items(s), (std::vector<std::string>{"A", "C", "<missing>", "D", "E"}));
    // C moves to K0 and leaves K1 empty, then the missing K2 ends the moves, so D keeps index 3
    // while the count drops to 4.
    EXPECT_TRUE(s.Remove("A"));  // the walk down stops at the gap
    EXPECT_EQ(Items(s), (std::vector<std::string>{"C", "<missing>", "<missing>", "D"}));
    std::ifstream f(ini.path);
    std::string first;
    std::getline(f, first);
    EXPECT_EQ(first, "; chord styles");
}
