/*
 * Checks how integers are narrowed into archive bytes and how a record split into numbered passes
 * is stored and loaded. PassOwner plays the owner: its Serialize fills a CIncrementalSection with
 * pass numbers, registers it for the archive, writes or reads the last pass number and the base
 * field, then loops over the later passes. Nested objects get no section as a parameter and fetch
 * it through the archive, so the registration has to stand before their Serialize runs. Write
 * produces the bytes that the tests then reload whole, shortened or altered.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FoundationTestUtil.h"
#include "platform/core/Archive.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/IncrementalSection.h"

using namespace KE;

using Bytes = std::vector<std::uint8_t>;

TEST(ArchiveHelpers, FieldWidthsTable) {
    // The values are chosen so that narrowing shows: 0x1FE keeps only its low byte 0xFE, and 40000
    // is 0x9C40, stored low byte first as 0x40, 0x9C. The eleven expected bytes are one for the
    // byte field and two for each of the five words.
    Bytes bytes;
    {
        CArchive ar(bytes);
        LONG b = 0x1FE, w = -2, w2 = 40000;
        SerializeIntAsByte(ar, b);
        SerializeIntAsWord(ar, w);
        SerializeIntAsWord(ar, w2);
        StoreEnumWord(ar, 0xFFFE);
        StoreWordPair(ar, -1, 300);
    }
    EXPECT_EQ(bytes, (Bytes{0xFE, 0xFE, 0xFF, 0x40, 0x9C, 0xFE, 0xFF, 0xFF, 0xFF, 0x2C, 0x01}));
    CArchive in(bytes.data(), bytes.size());
    LONG b = 0, w = 0, w2 = 0, e = 0, p1 = 0, p2 = 0;
    SerializeIntAsByte(in, b);
    SerializeIntAsWord(in, w);
    SerializeIntAsWord(in, w2);
    LoadEnumWord(in, e);
    LoadWordPair(in, p1, p2);
    EXPECT_EQ(b, 0xFE);  // zero-extended
    EXPECT_EQ(w, -2);    // sign-extended
    // 40000 does not fit a signed word, so the stored 0x9C40 comes back as -25536; a field written
    // this way keeps its value only between -32768 and 32767.
    EXPECT_EQ(w2, 40000 - 65536);
    EXPECT_EQ(e, 65534);  // zero-extended
    EXPECT_EQ(p1, -1);
    EXPECT_EQ(p2, 300);
    // All eleven bytes are used up by now, so one more read has to end in the platform's exception
    // rather than a made-up value.
    EXPECT_THROW(SerializeIntAsByte(in, b), CArchiveException);
}

TEST(ArchiveHelpers, EnumFieldsOfEnumTypes) {
    // The underlying type is int, but the archive holds two bytes, so an enumerator has to fit a
    // word. 0x1234 has two different bytes and would show a swapped order.
    enum class Kind : int { a = 3, b = 0x1234 };
    Bytes bytes;
    {
        CArchive ar(bytes);
        StoreEnumWord(ar, Kind::b);
    }
    CArchive in(bytes.data(), bytes.size());
    Kind k = Kind::a;
    LoadEnumWord(in, k);
    EXPECT_EQ(k, Kind::b);
}

namespace {
// A synthetic owner of tagged passes, written the way the song writes its own:
// base pass first (with the last pass number), then each further pass as its
// number, its fields and the end marker.
struct PassOwner {
    LONG base = 0;
    LONG pass2 = 0;  // field of pass 602
    LONG pass3 = 0;  // field of pass 603
    // Ascending, with the base pass at index 0; the last entry ends up in the header. A test
    // shortens this list to act as an older writer.
    std::vector<WORD> passes{600, 602, 603};

    // Fields of nested objects ask the context which pass is current.
    struct Nested {
        LONG value = 0;
        void Serialize(CArchive& ar) {
            CIncrementalSection& ctx = GetIncrementalArchiveContext(ar);
            // Takes part in pass 603 only, although it gets nothing but the archive; the answer
            // comes from the section registered by PassOwner::Serialize.
            if (ctx.GetCurrentPass() == 603) SerializeIntAsWord(ar, value);
        }
    } nested;

    // Returns how many later passes were read; stops at a damaged end marker.
    int Serialize(CArchive& ar, bool tolerateBrokenEnd) {
        // The section must outlive its registration. Since reg is declared after ctx it is
        // destroyed first, also when an exception leaves this method.
        CIncrementalSection ctx;
        for (WORD p : passes) ctx.AddPass(p);
        CArchiveContextRegistration reg(&ctx, ar);
        ctx.SelectVersion(0);
        ctx.SerializeLastPass(ar);
        SerializeIntAsWord(ar, base);
        int read = 0;
        // Starts at 1 because the base pass at index 0 has no number or end marker of its own; its
        // field was handled above.
        for (int i = 1; i < ctx.GetPassCount(); ++i) {
            ctx.SelectVersion(i);
            // Storing writes each pass in the list. Loading enters a pass only if the file's last
            // pass number covers it; otherwise nothing is read and the fields keep the values they
            // had.
            const bool present = ar.IsStoring() || ctx.FileHasCurrentPass();
            if (present) ctx.SerializePassNumber(ar);
            if (present) {
                if (ctx.GetCurrentPass() == 602) SerializeIntAsWord(ar, pass2);
                if (ctx.GetCurrentPass() == 603) {
                    SerializeIntAsWord(ar, pass3);
                    nested.Serialize(ar);
                }
                // The pass fields are already loaded when the marker is checked, so breaking out
                // here keeps them but leaves the pass out of the count.
                if (tolerateBrokenEnd) {
                    try {
                        SerializePassEnd(ar);
                    } catch (const COndrelException&) {
                        break;
                    } catch (const CArchiveException&) {
                        break;
                    }
                } else {
                    SerializePassEnd(ar);
                }
                // Stays at 0 when storing, so the result means something only after a load.
                if (ar.IsLoading()) ++read;
            }
        }
        return read;
    }
};

Bytes Write(PassOwner& o) {
    Bytes bytes;
    CArchive ar(bytes);
    o.Serialize(ar, false);
    return bytes;
}
}  // namespace

TEST(IncrementalSection, PassLoopRoundTripsWithMarkers) {
    PassOwner o;
    o.base = 7;
    o.pass2 = -2;
    o.pass3 = 33;
    o.nested.value = 44;
    const Bytes bytes = Write(o);
    // Numbers are little-endian: 603 is 0x025B, stored as 0x5B, 0x02. Each later pass ends with
    // the word 0x7FFF and the double word 0xEFEFEFEF, and the nested value 44 lies inside pass
    // 603, before its marker.
    const Bytes expect = {0x5B, 0x02, 7,    0,                                         // last pass 603, base field
                          0x5A, 0x02, 0xFE, 0xFF, 0xFF, 0x7F, 0xEF, 0xEF, 0xEF, 0xEF,  // pass 602
                          0x5B, 0x02, 33,   0,    44,   0,    0xFF, 0x7F, 0xEF, 0xEF, 0xEF, 0xEF};  // pass 603
    EXPECT_EQ(bytes, expect);

    PassOwner r;
    CArchive in(bytes.data(), bytes.size());
    EXPECT_EQ(r.Serialize(in, false), 2);
    EXPECT_EQ(r.base, 7);
    EXPECT_EQ(r.pass2, -2);
    EXPECT_EQ(r.pass3, 33);
    EXPECT_EQ(r.nested.value, 44);
    // Nothing may be left over; a remainder would mean that reader and writer disagree about the
    // length of a pass.
    EXPECT_EQ(in.BytesLeft(), 0u);
}

TEST(IncrementalSection, OlderFileSkipsLaterPasses) {
    PassOwner old;
    // The header then says 602, so the reader, which still knows 603, must leave out that pass
    // without touching the archive.
    old.passes = {600, 602};
    old.base = 1;
    old.pass2 = 2;
    const Bytes bytes = Write(old);
    PassOwner r;
    r.pass3 = 99;  // default stays
    CArchive in(bytes.data(), bytes.size());
    EXPECT_EQ(r.Serialize(in, false), 1);
    EXPECT_EQ(r.pass2, 2);
    EXPECT_EQ(r.pass3, 99);
}

TEST(IncrementalSection, DamagedEndMarkers) {
    PassOwner o;
    o.pass2 = 5;
    o.pass3 = 6;
    Bytes bytes = Write(o);
    // 0x7FFF followed by 0xEFEFEFEE at the end of pass 602.
    Bytes broken = bytes;
    // Offsets in the written bytes: header and base field take 0 to 3, pass 602 has its number at
    // 4, its field at 6, the marker word at 8 and the marker double word at 10.
    broken[10] = 0xEE;
    {
        PassOwner r;
        CArchive in(broken.data(), broken.size());
        ExpectEngineError(17220, [&] { r.Serialize(in, false); });
        std::string m;
        GetLastEngineError(&m, nullptr);
        EXPECT_EQ(m, "Internal error: missing end of incremental archive");
    }
    {
        // A reader that treats a broken marker as the end keeps what came before.
        PassOwner r;
        CArchive in(broken.data(), broken.size());
        // Zero passes count as complete because the first marker already fails, yet pass2 was
        // loaded before it. pass3 keeps its default since the loop ends there.
        EXPECT_EQ(r.Serialize(in, true), 0);
        EXPECT_EQ(r.pass2, 5);
        EXPECT_EQ(r.pass3, 0);
    }
    Bytes wrongWord = bytes;
    // Turns the marker word at offset 8 into 0x7FFE; damage to either half of the marker gives the
    // same error code.
    wrongWord[8] = 0xFE;
    {
        PassOwner r;
        CArchive in(wrongWord.data(), wrongWord.size());
        ExpectEngineError(17220, [&] { r.Serialize(in, false); });
    }
    // Truncated inside the marker: the platform's archive error.
    {
        PassOwner r;
        // Twelve bytes end after two of the four bytes of the marker's double word.
        CArchive in(bytes.data(), 12);
        EXPECT_THROW(r.Serialize(in, false), CArchiveException);
    }
}

TEST(IncrementalSection, ContextRegistry) {
    Bytes bytes;
    CArchive ar(bytes);
    // Looking up an archive without a registration raises an error instead of handing back an
    // empty section.
    ExpectEngineError(17221, [&] { GetIncrementalArchiveContext(ar); });
    std::string m;
    GetLastEngineError(&m, nullptr);
    EXPECT_EQ(m, "Command is unexpectedly complex (warning 17221)");
    CIncrementalSection ctx;
    ctx.AddPass(600);
    {
        CArchiveContextRegistration reg(&ctx, ar);
        EXPECT_EQ(&GetIncrementalArchiveContext(ar), &ctx);
    }
    ExpectEngineError(17221, [&] { GetIncrementalArchiveContext(ar); });
    // A failed load leaves no registration behind.
    const std::uint8_t junk[] = {1};
    // The one byte is too short for the first word, so the load throws while the registration
    // exists; unwinding has to remove it again.
    CArchive in(junk, sizeof junk);
    PassOwner r;
    EXPECT_THROW(r.Serialize(in, false), CArchiveException);
    ExpectEngineError(17221, [&] { GetIncrementalArchiveContext(in); });
    // ctx holds one pass, so 0 is its only valid index.
    ExpectEngineError(1, [&] { ctx.SelectVersion(1); });
}
