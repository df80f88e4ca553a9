/*
 * Tests the chain that turns a song's font settings into drawable fonts. A part holds indices into
 * a CSongFontManager table. Each description there may inherit attributes from the part's base
 * font, and the resolved result becomes an entry in the process-wide global font array. The device
 * font cache then makes a QFont from that entry for each zoom key. Later tests write tables into
 * byte vectors and read them back under different file versions, including damaged ones. Since the
 * global array outlives a test, the fixture clears it before and after each one, and expected
 * indices and counts rely on that.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <thread>
#include <vector>

#include "../foundation/FoundationTestUtil.h"
#include "platform/core/Archive.h"
#include "scrivel/draw/DeviceFontCache.h"
#include "scrivel/foundation/FontContext.h"
#include "scrivel/foundation/GlobalFontArray.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/SongFont.h"
#include "scrivel/foundation/SongFontManager.h"
#include "undo/UndoManager.h"

using namespace KE;
using Bytes = std::vector<std::uint8_t>;

// Fontconfig keeps parts of its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace song_fonts_test {
// A part of the song model as the font table sees it; registered under the
// part's stored class name so that older files can create one.
class CStaffArrangement : public CObject, public CUndoObj, public CPartFonts {
    DECLARE_SERIAL(CStaffArrangement)
public:
    CStaffArrangement() : CUndoObj(nullptr) {}
    LONG base = 0;
    LONG fontSlots[kSlotCount] = {};

    LONG GetBaseFont() const override { return base; }
    // PrepareModify has to run before the assignment: the state saved for undo must still hold the
    // old index. The undo tests expect base to return to 0 this way.
    void SetBaseFont(CUndoManager* manager, LONG index) override {
        PrepareModify(manager);
        base = index;
    }
    LONG GetFontSlot(int slot) const override { return fontSlots[slot]; }
    // Takes no undo manager, so a slot change is not recorded here. The undo tests rely on
    // SetSlotFont and SetFont to do the recording.
    void SetFontSlot(int slot, LONG index) override { fontSlots[slot] = index; }

    // Stores the base index alone. The slots are not written, so a part read back through this
    // method starts with all of them at 0.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << base;
        else
            base = ar.ReadLong();
    }
    // Returns a blank part, not a filled copy; the values are carried over separately by CopyFrom.
    CUndoObj* Clone() const override { return new CStaffArrangement(); }
    // Requires other to be a CStaffArrangement. A field added to this class must be copied here
    // too, or it is lost when state is carried from one object to another.
    void CopyFrom(const CUndoObj* other) override {
        const auto* o = dynamic_cast<const CStaffArrangement*>(other);
        base = o->base;
        for (int i = 0; i < kSlotCount; ++i) fontSlots[i] = o->fontSlots[i];
    }
};
IMPLEMENT_SERIAL(CStaffArrangement, CObject, VERSIONABLE_SCHEMA | 600)

class CFakeFontSong : public CObject, public CSongFontHost {
    DECLARE_SERIAL(CFakeFontSong)
public:
    CStaffArrangement part;
    CPartFonts* GetCurrentFontPart() override { return &part; }
    void Serialize(CArchive&) override {}
};
IMPLEMENT_SERIAL(CFakeFontSong, CObject, VERSIONABLE_SCHEMA | 600)

class FakeContext : public CFontContext {
public:
    LONG key[3] = {64, 0, 0};
    LONG ppi = 96;
    LONG ratioFirst = 0, ratioSecond = 0;
    int mode = 1;
    int modeChanges = 0;
    void GetZoomKey(LONG k[3]) const override {
        for (int i = 0; i < 3; ++i) k[i] = key[i];
    }
    LONG GetVerticalPixelsPerInch() const override { return ppi; }
    void GetVerticalLogicalRatio(LONG& f, LONG& s) const override {
        f = ratioFirst;
        s = ratioSecond;
    }
    // Returns the previous mode so the caller can put it back. Making one font therefore counts as
    // two changes, one in and one out.
    int SetSongFontMode(int m) override {
        ++modeChanges;
        const int old = mode;
        mode = m;
        return old;
    }
    QPaintDevice* GetFontDevice() const override { return nullptr; }
};

class SongFonts : public ::testing::Test {
protected:
    // Fonts need a running QGuiApplication. An instance that already exists in the process is
    // reused, since Qt allows just one, and the platform variable must be set before construction
    // to have effect.
    static void SetUpTestSuite() {
        if (!QGuiApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            // Qt keeps a reference to argc and uses argv for as long as the application lives, so
            // these are static rather than locals of this function.
            static int argc = 1;
            static char name[] = "test_draw";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);  // lives for the process
        }
    }
    void SetUp() override { GetGlobalFontArray().Clear(); }
    void TearDown() override { GetGlobalFontArray().Clear(); }
};

// Builds a description with no undo manager. Sizes are in tenths of a point, so 90 means 9 points,
// and a size of 0 marks the size as inherited.
CFontDescription Desc(LONG pf, const char* face, LONG size, LONG weight, LONG italic = 0) {
    return CFontDescription(nullptr, pf, face, size, weight, italic);
}

TEST_F(SongFonts, NewSongTable) {
    CFakeFontSong song;
    // Passing true fills the table with its starting fonts and sets up the song's current part;
    // managers made without arguments in other tests start empty.
    CSongFontManager fonts(nullptr, &song, true);
    CStaffArrangement& part = song.part;
    EXPECT_EQ(fonts.GetFontCount(), 3);
    EXPECT_EQ(fonts.GetDefaultFontIndex(), 0);
    EXPECT_EQ(part.base, 0);
    EXPECT_EQ(part.fontSlots[0], 0);
    EXPECT_EQ(part.fontSlots[1], 1);
    for (int s = 2; s < 20; ++s) EXPECT_EQ(part.fontSlots[s], 0) << s;

    const CFontDescription& d0 = fonts.GetFontDescription(part.fontSlots[0]);
    EXPECT_EQ(d0.m_face, "Times New Roman");
    EXPECT_EQ(d0.m_size, 90);
    EXPECT_EQ(d0.m_weight, 500);
    EXPECT_EQ(d0.m_pitchAndFamily, 20);
    // The default font states every attribute itself, as the other entries fall back on it.
    EXPECT_FALSE(d0.m_inheritFace || d0.m_inheritSize || d0.m_inheritWeight || d0.m_inheritPitchAndFamily);

    const CFontDescription& d1 = fonts.GetFontDescription(part.fontSlots[1]);
    EXPECT_EQ(d1.m_face, "Sonoret");
    EXPECT_EQ(d1.m_size, 90);            // inherited
    EXPECT_EQ(d1.m_pitchAndFamily, 20);  // inherited
    EXPECT_TRUE(d1.m_inheritSize && d1.m_inheritPitchAndFamily);
    EXPECT_FALSE(d1.m_inheritFace || d1.m_inheritWeight);
    const CFontDescription& d2 = fonts.GetFontDescription(2);
    EXPECT_TRUE(d2.m_inheritFace && d2.m_inheritSize && d2.m_inheritWeight && d2.m_inheritPitchAndFamily);

    FakeContext dc;
    const QFont f0 = GetDeviceFontCache().GetSlotFont(fonts, &part, 0, dc);
    EXPECT_EQ(f0.family(), "Times New Roman");
    EXPECT_EQ(f0.pixelSize(), 12);  // 9 point at 96 pixels per inch
    EXPECT_EQ(f0.weight(), 500);
    EXPECT_FALSE(f0.italic());
    EXPECT_EQ(GetDeviceFontCache().GetSlotFont(fonts, &part, 1, dc).family(), "Sonoret");
    EXPECT_NE(fonts.GetGlobalFontIndex(&part, 0), fonts.GetGlobalFontIndex(&part, 1));
    EXPECT_EQ(fonts.GetGlobalFontIndex(&part, 0), fonts.GetGlobalFontIndex(&part, 7));  // both the default font
    // A copy is requested by global index; one beyond the array, such as 999, gives false instead
    // of raising an engine error.
    CFontDescription copy;
    EXPECT_TRUE(CSongFontManager::CopyGlobalDescription(fonts.GetGlobalFontIndex(&part, 1), copy));
    EXPECT_EQ(copy.m_size, 90);
    EXPECT_FALSE(CSongFontManager::CopyGlobalDescription(999, copy));
    // Depends on the order above: slot 0 was the first font resolved after the array was cleared,
    // so it holds global index 0. Resolving another slot first would change the answer.
    EXPECT_EQ(fonts.GetPurposeFontDescription(nullptr, 5).m_face, "Times New Roman");  // global font 0
}

TEST_F(SongFonts, EqualityAndTableGrowth) {
    CSongFontManager fonts;
    const LONG a = fonts.FindOrAddFont(Desc(20, "Arial", 100, 400), true, nullptr);
    EXPECT_EQ(fonts.FindOrAddFont(Desc(20, "Arial", 100, 500), true, nullptr), a);  // 400 = 500
    EXPECT_EQ(fonts.FindOrAddFont(Desc(34, "Arial", 100, 400), true, nullptr), a);  // pitch and family ignored
    EXPECT_NE(fonts.FindOrAddFont(Desc(20, "Arial", 100, 700), true, nullptr), a);
    EXPECT_NE(fonts.FindOrAddFont(Desc(20, "arial", 100, 400), true, nullptr), a);  // face is case-sensitive
    EXPECT_NE(fonts.FindOrAddFont(Desc(20, "Arial", 100, 400, 1), true, nullptr), a);
    EXPECT_NE(fonts.FindOrAddFont(Desc(20, "Arial", 0, 400), true, nullptr), a);  // inherited size
    EXPECT_EQ(fonts.FindOrAddFont(Desc(20, "Courier", 100, 400), false, nullptr), kNoSongFont);
    // Five distinct entries: the first Arial, the bold one, the lower-case face, the italic one
    // and the one with inherited size. The 500 weight and the other pitch matched the first, and
    // Courier was looked up with adding turned off.
    EXPECT_EQ(fonts.GetFontCount(), 5);

    CSongFontManager other;
    const LONG c = other.FindOrAddFont(Desc(20, "Courier", 100, 400), true, nullptr);
    // An index means something only within its own table, so the description behind c is looked up
    // in other and found or added here. When source and target are the same manager, as with index
    // 3 below, the index comes back unchanged.
    const LONG t = fonts.TranslateIndex(nullptr, c, &other);
    EXPECT_EQ(fonts.GetFontDescription(t).m_face, "Courier");
    EXPECT_EQ(fonts.TranslateIndex(nullptr, 3, &fonts), 3);
    EXPECT_EQ(fonts.TranslateIndex(nullptr, c, &other), t);  // no second copy

    ExpectEngineError(
        1, [&] { fonts.GetFontDescription(99); }, "SongFontManager.cpp");
    CStaffArrangement part;
    // The "no font" marker passes through quietly as kNoGlobalFont, whereas an index that is
    // merely out of range, such as 1234, raises an engine error.
    part.fontSlots[4] = kNoSongFont;
    EXPECT_EQ(fonts.GetGlobalFontIndex(&part, 4), kNoGlobalFont);
    part.fontSlots[4] = 1234;
    ExpectEngineError(
        1, [&] { fonts.GetGlobalFontIndex(&part, 4); }, "SongFontManager.cpp");
    ExpectEngineError(
        1, [&] { GetGlobalFontArray().FindOrAdd(&part, Desc(0, "X", 1, 1), true, nullptr); }, "GlobalFontArray.cpp");
    FakeContext dc;
    ExpectEngineError(
        1, [&] { GetDeviceFontCache().GetFont(77, dc); }, "GlobalFontArray.cpp");
}

TEST_F(SongFonts, DefaultFontChangeIsInheritedAndUndone) {
    CFakeFontSong song;
    CSongFontManager fonts(nullptr, &song, true);
    CStaffArrangement& part = song.part;
    FakeContext dc;
    EXPECT_EQ(GetDeviceFontCache().GetSlotFont(fonts, &part, 1, dc).pixelSize(), 12);
    // Kept for comparison: once the default font changes, slot 1 resolves to different attributes
    // and so must land on another global entry.
    const LONG musicGlobal = fonts.GetGlobalFontIndex(&part, 1);

    CUndoManager undo;
    undo.BeginTransaction("Fonts");
    // Setting slot 0 through SetFont moves the base font along with it. Slot 1 is not touched, yet
    // its inherited size grows from 90 to 120, which gives 120 * 96 / 720 = 16 pixels instead of
    // 12.
    fonts.SetFont(&undo, &part, 0, Desc(34, "Arial", 120, 400));
    undo.EndTransaction();
    EXPECT_EQ(fonts.GetFontDescription(part.fontSlots[0]).m_face, "Arial");
    EXPECT_EQ(part.base, part.fontSlots[0]);
    EXPECT_NE(part.fontSlots[0], 0);
    const CFontDescription& music = fonts.GetFontDescription(part.fontSlots[1]);
    EXPECT_EQ(music.m_face, "Sonoret");
    EXPECT_EQ(music.m_size, 120);
    EXPECT_EQ(music.m_pitchAndFamily, 34);
    EXPECT_EQ(GetDeviceFontCache().GetSlotFont(fonts, &part, 1, dc).pixelSize(), 16);  // re-resolved
    EXPECT_NE(fonts.GetGlobalFontIndex(&part, 1), musicGlobal);

    // Undo must also drop what was resolved from the changed base. If the old global index stayed
    // attached to slot 1, it would still draw at 16 pixels.
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(part.fontSlots[0], 0);
    EXPECT_EQ(part.base, 0);
    EXPECT_EQ(fonts.GetFontDescription(part.fontSlots[1]).m_size, 90);
    EXPECT_EQ(GetDeviceFontCache().GetSlotFont(fonts, &part, 1, dc).pixelSize(), 12);
    EXPECT_EQ(GetDeviceFontCache().GetSlotFont(fonts, &part, 0, dc).family(), "Times New Roman");

    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(fonts.GetFontDescription(part.fontSlots[0]).m_face, "Arial");
    EXPECT_EQ(part.base, part.fontSlots[0]);
    EXPECT_EQ(fonts.GetFontDescription(part.fontSlots[1]).m_size, 120);
    EXPECT_EQ(GetDeviceFontCache().GetSlotFont(fonts, &part, 1, dc).pixelSize(), 16);
    undo.ClearAll();
}

// The music is drawn at the music symbols' own size, else at the default
// font's; a stored size or slot from a damaged file stays within bounds.
TEST_F(SongFonts, ScoreFontSizeFollowsTheNotesSize) {
    CFakeFontSong song;
    CSongFontManager fonts(nullptr, &song, true);
    CStaffArrangement& part = song.part;
    EXPECT_EQ(fonts.GetScoreFontSize(&part), 90);  // music symbols inherit the 9-point default
    fonts.SetFont(nullptr, &part, 0, Desc(20, "Times New Roman", 180, 500));
    EXPECT_EQ(fonts.GetScoreFontSize(&part), 180);
    CFontDescription own(nullptr, 0, "Sonoret", 140, 500, 0);
    // Clearing the flag makes the 140 count as the slot's own size, so it wins over the 180 of the
    // base font.
    own.m_inheritSize = 0;
    fonts.SetSlotFont(nullptr, &part, 1, own);
    EXPECT_EQ(fonts.GetScoreFontSize(&part), 140);
    // A size of 9000 is cut to the upper bound of 640 when read for the score.
    own.m_size = 9000;
    fonts.SetSlotFont(nullptr, &part, 1, own);
    EXPECT_EQ(fonts.GetScoreFontSize(&part), 640);
    // Neither index leads to a font now: 77 is beyond the table and the base is unset. The result
    // is the fixed fallback of 80 rather than an error.
    part.fontSlots[1] = 77;
    part.base = kNoSongFont;
    EXPECT_EQ(fonts.GetScoreFontSize(&part), 80);
    EXPECT_EQ(fonts.GetScoreFontSize(nullptr), 90);  // the table's default font
}

// Both changes of the lyrics slot belong to one transaction, so a single undo must go back to 0
// and not stop at the first font, and a redo must end at the second.
TEST_F(SongFonts, TwoChangesOfOneSlotInOneTransaction) {
    CFakeFontSong song;
    CSongFontManager fonts(nullptr, &song, true);
    CStaffArrangement& part = song.part;
    CUndoManager undo;
    undo.BeginTransaction("Lyrics font");
    fonts.SetSlotFont(&undo, &part, kFontSlotLyrics, Desc(20, "Arial", 100, 400));
    const LONG first = part.fontSlots[kFontSlotLyrics];
    fonts.SetSlotFont(&undo, &part, kFontSlotLyrics, Desc(20, "Courier", 110, 700));
    const LONG second = part.fontSlots[kFontSlotLyrics];
    fonts.SetSlotFont(&undo, &part, kFontSlotChordNames, Desc(20, "Arial", 100, 400));
    undo.EndTransaction();
    EXPECT_NE(first, second);
    // The same Arial description was added earlier in the transaction, so the chord names slot
    // shares its index instead of getting a new entry.
    EXPECT_EQ(part.fontSlots[kFontSlotChordNames], first);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(part.fontSlots[kFontSlotLyrics], 0);
    EXPECT_EQ(part.fontSlots[kFontSlotChordNames], 0);
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(part.fontSlots[kFontSlotLyrics], second);
    EXPECT_EQ(part.fontSlots[kFontSlotChordNames], first);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(part.fontSlots[kFontSlotLyrics], 0);
    // Without a manager nothing is recorded.
    fonts.SetSlotFont(nullptr, &part, kFontSlotLyrics, Desc(20, "Arial", 100, 400));
    EXPECT_EQ(part.fontSlots[kFontSlotLyrics], first);
    undo.ClearAll();
}

TEST_F(SongFonts, ZoomFontCache) {
    CFakeFontSong song;
    CSongFontManager fonts(nullptr, &song, true);
    CStaffArrangement& part = song.part;
    FakeContext dc;
    const LONG g = fonts.GetGlobalFontIndex(&part, 0);
    CDeviceFontCache& table = GetDeviceFontCache();
    // Resolving a global index makes no device font; the first GetFont call does.
    EXPECT_EQ(table.GetDeviceFontCount(g), 0);
    const QFont a = table.GetFont(g, dc);
    EXPECT_EQ(table.GetDeviceFontCount(g), 1);
    EXPECT_EQ(dc.modeChanges, 2);  // switched to the song-font mode and back
    EXPECT_EQ(dc.mode, 1);
    const QFont b = table.GetFont(g, dc);
    EXPECT_EQ(a, b);
    EXPECT_EQ(table.GetDeviceFontCount(g), 1);
    EXPECT_EQ(dc.modeChanges, 2);  // nothing made the second time
    EXPECT_GT(table.GetDigitHeight(g, dc), 0);

    dc.key[0] = 128;  // twice the zoom
    // The zoom scales the base size by key[0] / 64: 12 * 128 / 64 = 24 pixels.
    EXPECT_EQ(table.GetFont(g, dc).pixelSize(), 24);
    EXPECT_EQ(table.GetDeviceFontCount(g), 2);
    dc.key[0] = 64;
    dc.key[2] = 1;  // another value of the key
    table.GetFont(g, dc);
    EXPECT_EQ(table.GetDeviceFontCount(g), 3);
    dc.key[2] = 0;
    // The ratio multiplies the size by second / first, so 12 becomes 12 * 3 / 2 = 18. The key is
    // changed as well, because the key {64, 0, 0} already has a cached font of 12 pixels.
    dc.ratioFirst = 2;
    dc.ratioSecond = 3;
    dc.key[1] = 5;
    EXPECT_EQ(table.GetFont(g, dc).pixelSize(), 18);

    // Releasing drops the device fonts of all four keys at once and unsets the song font's global
    // index. The text measurement below shows that the font is resolved again on demand.
    fonts.GetFont(part.fontSlots[0])->ReleaseGlobalFont();
    EXPECT_EQ(table.GetDeviceFontCount(g), 0);
    EXPECT_EQ(fonts.GetFont(part.fontSlots[0])->GetGlobalIndex(), kNoGlobalFont);

    LONG width = 0, height = 0;
    GetDeviceFontCache().GetSlotTextSize(fonts, &part, dc, 0, width, height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
}

// Four threads resolve the same six descriptions and make their device fonts at four zoom steps,
// while some rounds release those fonts under the others. Every size must stay positive, and the
// array must not gain duplicates.
TEST_F(SongFonts, GlobalTableSharedByThreads) {
    CGlobalFontArray& table = GetGlobalFontArray();
    CSongFontManager fonts;
    const LONG base = fonts.FindOrAddFont(Desc(20, "Serif", 100, 400), true, nullptr);
    CStaffArrangement part;
    part.base = base;
    std::vector<LONG> descs;
    // Sizes run from 80 to 130. The one of 100 equals the base font and reuses its index, so the
    // six requests are still six distinct fonts. The song table is filled before any thread
    // starts.
    for (int i = 0; i < 6; ++i)
        descs.push_back(fonts.FindOrAddFont(Desc(20, "Serif", 80 + 10 * i, 400), true, nullptr));
    std::vector<std::thread> workers;
    // Uses int and not bool: vector<bool> packs its flags into shared words, so writes from
    // different threads to neighbouring elements would race.
    std::vector<int> ok(4, 1);
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            // Each thread has its own context, because the zoom key and the mode counter are plain
            // fields without locking.
            FakeContext dc;
            for (int round = 0; round < 30; ++round) {
                dc.key[0] = 32 + 16 * (round % 4);
                for (LONG d : descs) {
                    const LONG g = table.FindOrAdd(&part, fonts.GetFontDescription(d), true, &fonts);
                    if (GetDeviceFontCache().GetFont(g, dc).pixelSize() <= 0) ok[size_t(t)] = 0;
                    // Happens in rounds 0, 7, 14, 21 and 28. The global index stays valid
                    // afterwards, and the next GetFont builds the device font anew.
                    if (round % 7 == 0) table.ReleaseDeviceFonts(g);
                }
            }
        });
    for (auto& w : workers) w.join();
    for (int v : ok) EXPECT_EQ(v, 1);
    EXPECT_EQ(table.GetCount(), 6);  // equal requests share one entry
}

TEST_F(SongFonts, LogFontForm) {
    const CFontDescription d = Desc(34, "An extraordinarily long face name beyond 31", 100, 700, 1);
    FakeContext dc;
    dc.ppi = 120;
    CLogFont lf;
    d.ToLogFont(lf, dc, 0, 96);
    // Integer division at each step matters: 100 * 120 / 720 gives 16, then 16 * 96 / 64 gives 24,
    // so the height is -24. The third argument of 0 means the description's own size.
    EXPECT_EQ(lf.lfHeight, -(100 * 120 / 720 * 96 / 64));
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfCharSet, 1);
    EXPECT_EQ(lf.lfOutPrecision, 4);
    EXPECT_EQ(lf.lfClipPrecision, 4);
    EXPECT_EQ(lf.lfQuality, 0);
    EXPECT_EQ(lf.lfPitchAndFamily, 34);
    // The face field holds 32 characters including the terminator, so a longer name is cut to its
    // first 31.
    EXPECT_EQ(lf.lfFaceName, std::string("An extraordinarily long face name beyond 31").substr(0, 31));
    // A nonzero third argument replaces the description's size: 200 * 120 / 720 is 33, and a zoom
    // of 64 leaves it as it is.
    d.ToLogFont(lf, dc, 200, 64);
    EXPECT_EQ(lf.lfHeight, -(200 * 120 / 720));
}

// An archive built on the vector itself stores into it; one built on a pointer and a length, as in
// ReadTable, loads.
Bytes WriteTable(CSongFontManager& fonts) {
    Bytes bytes;
    CArchive ar(bytes);
    fonts.Serialize(ar);
    return bytes;
}

// Reads a table as if it came from a file of the given version. The registration ties the version
// to the archive, so it must exist before Serialize runs. Callers pass -1 for the current layout.
// The final check makes sure the layout consumed exactly the bytes stored.
void ReadTable(CSongFontManager& fonts, const Bytes& bytes, int version) {
    CArchive ar(bytes.data(), bytes.size());
    CIncrementalSection ctx;
    ctx.SetFileVersion(version);
    CArchiveContextRegistration reg(&ctx, ar);
    try {
        fonts.Serialize(ar);
    } catch (...) {
        // As a loader does after a failed read: free what no owner took.
        for (CObject* o : ar.LoadedObjects()) {
            bool owned = false;
            for (LONG i = 0; i < fonts.GetFontCount(); ++i) owned = owned || fonts.GetFont(i) == o;
            if (!owned) delete o;
        }
        // Passed on so that the calling test can check which error was raised.
        throw;
    }
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

// An old-layout description as the file stores it.
void PutDescription(CArchive& ar, const char* face, WORD size) {
    CFontDescription d(nullptr, 20, face, size, 400, 0);
    d.Serialize(ar);
}

TEST_F(SongFonts, StoredDescriptionLayout) {
    CFontDescription d(nullptr, 0x22, "Arial", 95, 700, 1);
    Bytes bytes;
    {
        CArchive ar(bytes);
        d.Serialize(ar);
    }
    // Numbers are stored low byte first: 0xBC, 0x02 is 0x02BC, the weight 700. The face is
    // preceded by its length, 5.
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0, 0x22, 0, 5, 'A', 'r', 'i', 'a', 'l', 95, 0, 0xBC, 0x02, 1}));
    for (int version : {-1, 509, 508}) {
        CArchive in(bytes.data(), bytes.size());
        CIncrementalSection ctx;
        ctx.SetFileVersion(version);
        CArchiveContextRegistration reg(&ctx, in);
        CFontDescription r;
        r.Serialize(in);
        EXPECT_EQ(r.m_size, version == 508 ? 950 : 95) << version;  // whole points before 509
        // Equal ignores pitch and family, so the 0 given here does no harm and that field is
        // checked separately below.
        EXPECT_TRUE(r.Equal(CFontDescription(nullptr, 0, "Arial", r.m_size, 700, 1)));
        EXPECT_EQ(r.m_pitchAndFamily, 0x22);
    }
}

TEST_F(SongFonts, TableRoundTrip) {
    CFakeFontSong song;
    CSongFontManager fonts(nullptr, &song, true);
    fonts.FindOrAddFont(Desc(20, "Arial", 100, 700, 1), true, nullptr);
    // Detaches the song first, so a null reference is written and reading does not create a song
    // object.
    fonts.SetSong(nullptr);
    const Bytes bytes = WriteTable(fonts);
    CSongFontManager read;
    ReadTable(read, bytes, -1);
    ASSERT_EQ(read.GetFontCount(), 4);
    for (LONG i = 0; i < 4; ++i) EXPECT_TRUE(read.GetFontDescription(i).Equal(fonts.GetFontDescription(i))) << i;
    EXPECT_EQ(read.GetSong(), nullptr);
    // Reading again replaces the table.
    ReadTable(read, bytes, 600);
    EXPECT_EQ(read.GetFontCount(), 4);

    // The song reference comes back as an object.
    CFakeFontSong* owner = new CFakeFontSong;
    fonts.SetSong(owner);
    const Bytes withSong = WriteTable(fonts);
    CSongFontManager read2;
    ReadTable(read2, withSong, -1);
    ASSERT_NE(read2.GetSong(), nullptr);
    EXPECT_NE(dynamic_cast<CFakeFontSong*>(read2.GetSong()), nullptr);
    // The song created by reading belongs to the caller, not to the manager, so the test frees it.
    delete read2.GetSong();
    delete owner;
}

TEST_F(SongFonts, OldLayoutsTable) {
    // clang-format off
    struct Case { int version; int stored; std::vector<int> fromFile; int dropped; };
    // clang-format on
    const Case cases[] = {
        {408, 12, {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 1},
        {406, 12, {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 0},
        {415, 14, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 0},
        {420, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 0},
        {483, 18, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Bytes bytes;
        {
            CArchive ar(bytes);
            // The order is fixed by the old layout: count, song, default font index, then the bare
            // descriptions. These files hold no part object, so the manager has to create one and
            // set its slots.
            ar.WriteCount(0);         // no fonts of the new kind
            ar.WriteObject(nullptr);  // no song
            ar << std::int16_t(0);    // the default font: the first stored one
            // Face and size both depend on i, so a description that ends up in the wrong slot is
            // noticed.
            for (int i = 0; i < c.stored; ++i) PutDescription(ar, ("Face" + std::to_string(i)).c_str(), WORD(10 + i));
            for (int i = 0; i < c.dropped; ++i) PutDescription(ar, "Dropped", 99);
        }
        CSongFontManager fonts;
        ReadTable(fonts, bytes, c.version);
        CObject* obj = fonts.TakeLoadedPart();
        auto* part = dynamic_cast<CStaffArrangement*>(obj);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->base, 0);  // the default font index counts the stored descriptions
        EXPECT_EQ(part->fontSlots[0], 0);
        EXPECT_EQ(fonts.GetDefaultFontIndex(), 0);
        std::vector<bool> fromFile(20, false);
        for (size_t k = 0; k < c.fromFile.size(); ++k) {
            const int slot = c.fromFile[k];
            fromFile[size_t(slot)] = true;
            const CFontDescription& d = fonts.GetFontDescription(part->fontSlots[slot]);
            EXPECT_EQ(d.m_face, "Face" + std::to_string(k)) << "slot " << slot;
            EXPECT_EQ(d.m_size, (10 + LONG(k)) * 10) << "slot " << slot;  // whole points
        }
        // Slots that the old file did not know must inherit face, size and weight, so they follow
        // the default font.
        for (int slot = 0; slot < 20; ++slot) {
            if (fromFile[size_t(slot)]) continue;
            const CFontDescription& d = fonts.GetFontDescription(part->fontSlots[slot]);
            EXPECT_TRUE(d.m_inheritFace && d.m_inheritSize && d.m_inheritWeight && d.m_face.empty()) << "slot " << slot;
        }
        for (LONG i = 0; i < fonts.GetFontCount(); ++i) EXPECT_NE(fonts.GetFontDescription(i).m_face, "Dropped");
        delete obj;
    }
}

// Version 490 stores fonts as objects, then the song, then the part itself, unlike the bare
// descriptions of version 483 and before.
TEST_F(SongFonts, PartObjectOfMiddleVersions) {
    Bytes bytes;
    {
        CArchive ar(bytes);
        ar.WriteCount(1);
        CSongFont f(Desc(20, "Arial", 10, 400));
        ar.WriteObject(&f);
        ar.WriteObject(nullptr);
        CStaffArrangement p;
        p.base = 0;
        ar.WriteObject(&p);
    }
    CSongFontManager fonts;
    ReadTable(fonts, bytes, 490);
    EXPECT_EQ(fonts.GetFontDescription(0).m_size, 100);  // before 509: whole points
    CObject* part = fonts.TakeLoadedPart();
    EXPECT_NE(dynamic_cast<CStaffArrangement*>(part), nullptr);
    // The first call hands over ownership and empties the manager's pointer, so the part is given
    // out once and freed by the test.
    EXPECT_EQ(fonts.TakeLoadedPart(), nullptr);
    delete part;
}

TEST_F(SongFonts, DamagedTables) {
    {
        Bytes bytes;
        CArchive ar(bytes);
        // Two entries are announced and both are null, with the third null being the song. A null
        // in the table must raise the damaged-file error, as later lookups need a font at each
        // index.
        ar.WriteCount(2);
        ar.WriteObject(nullptr);  // a null entry
        ar.WriteObject(nullptr);
        ar.WriteObject(nullptr);
        CSongFontManager fonts;
        ExpectEngineError(kDamagedFileError, [&] { ReadTable(fonts, bytes, -1); });
    }
    {
        // A default font index beyond the table in the old layout.
        Bytes bytes;
        CArchive ar(bytes);
        ar.WriteCount(0);
        ar.WriteObject(nullptr);
        // Index 40 points past the 14 descriptions that follow.
        ar << std::int16_t(40);
        for (int i = 0; i < 14; ++i) PutDescription(ar, "F", 10);
        CSongFontManager fonts;
        ExpectEngineError(kDamagedFileError, [&] { ReadTable(fonts, bytes, 415); });
    }
    {
        // A count beyond the bytes left is refused before anything is made.
        Bytes bytes;
        CArchive ar(bytes);
        ar.WriteCount(60000);
        CSongFontManager fonts;
        EXPECT_THROW(ReadTable(fonts, bytes, -1), CArchiveException);
    }
    {
        CSongFontManager fonts;
        fonts.FindOrAddFont(Desc(20, "Arial", 100, 400), true, nullptr);
        Bytes bytes = WriteTable(fonts);
        // With the last three bytes gone, reading runs out of data partway, and the archive's own
        // exception comes through instead of an engine error.
        bytes.resize(bytes.size() - 3);
        CSongFontManager read;
        EXPECT_THROW(ReadTable(read, bytes, -1), CArchiveException);
    }
}

TEST_F(SongFonts, DeletedThroughTheUndoLibrary) {
    CUndoManager undo;
    undo.BeginTransaction("Make");
    // Created on the heap because the undo library takes over its lifetime. After the deletion is
    // redone, the pointer must not be used or deleted here. Undo brings back the same object, so
    // the pointer is valid between the two steps.
    auto* fonts = new CSongFontManager(&undo, nullptr, false);
    fonts->FindOrAddFont(Desc(20, "Arial", 100, 400), true, &undo);
    undo.EndTransaction();
    undo.BeginTransaction("Delete");
    fonts->DeleteUndoable(&undo);
    undo.EndTransaction();
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(fonts->GetFontDescription(0).m_face, "Arial");  // the table came back whole
    ASSERT_TRUE(undo.Redo());
    undo.ClearAll();  // frees the manager and its fonts
}

}  // namespace song_fonts_test
