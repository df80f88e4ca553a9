// The archive against byte fixtures spelled out from the stored layout itself
// (not produced by our writer), and against damaged input.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Archive.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds fixtures field by field, little-endian.
struct B {
    // The bytes so far. The builder methods return the builder itself, so a fixture reads as one
    // chain in stored order.
    Bytes v;
    // clang-format off
    B& b(std::uint8_t x) { v.push_back(x); return *this; }
    // clang-format on
    B& w(std::uint16_t x) { return b(x & 0xFF).b(x >> 8); }
    // The low word goes first: 70000 is 0x00011170 and gives 70 11 01 00.
    B& d(std::uint32_t x) { return w(x & 0xFFFF).w(x >> 16); }
    // clang-format off
    B& raw(std::string_view s) { v.insert(v.end(), s.begin(), s.end()); return *this; }
    B& fill(std::uint8_t x, size_t n) { v.insert(v.end(), n, x); return *this; }
    // clang-format on
    B& newClass(std::string_view name, std::uint16_t schema = 600) {
        // A class seen for the first time: the tag 0xFFFF, its schema, the length of its name, and
        // the name without a terminator. The default of 600 is the schema the versionable test
        // classes are declared with.
        return w(0xFFFF).w(schema).w(std::uint16_t(name.size())).raw(name);
    }
    // Lets a chain stand where Bytes is expected; the builder keeps its own copy.
    operator Bytes() const { return v; }
};

// A node with two links. The order value, p, q is the stored layout, so storing and loading must
// keep it alike; p's whole subtree comes before q, which also decides the indices in the fixtures.
class CFixA : public CObject {
    DECLARE_SERIAL(CFixA)
public:
    UINT schema = 0;
    std::int32_t value = 0;
    CObject* p = nullptr;  // any stored class
    CObject* q = nullptr;  // a CFixA
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << value;
            ar.WriteObject(p);
            ar.WriteObject(q);
        } else {
            // Taken before anything else is read: the archive hands the schema out once, and
            // reading a nested object would bring in another record's schema.
            schema = ar.GetObjectSchema();
            ar >> value;
            p = ar.ReadObject(nullptr);
            // Naming the class makes the archive refuse other kinds, while a derived CFixB still
            // passes. The null above accepts any stored class.
            q = ar.ReadObject(RUNTIME_CLASS(CFixA));
        }
    }
};
// The versionable flag is what lets records with other schemas, such as 500 and 512 below, load
// into this class.
IMPLEMENT_SERIAL(CFixA, CObject, VERSIONABLE_SCHEMA | 600)

class CFixB : public CFixA {
    DECLARE_SERIAL(CFixB)
public:
    std::string name;
    void Serialize(CArchive& ar) override {
        // The base part comes first on both sides, so a CFixB record is a CFixA record with the
        // name appended.
        CFixA::Serialize(ar);
        if (ar.IsStoring())
            ar << name;
        else
            ar >> name;
    }
};
IMPLEMENT_SERIAL(CFixB, CFixA, VERSIONABLE_SCHEMA | 600)

class CFixLeaf : public CObject {
    // A leaf adds no fields, so its record is its tag alone: two bytes once the class has been
    // named.
    DECLARE_SERIAL(CFixLeaf)
};
IMPLEMENT_SERIAL(CFixLeaf, CObject, VERSIONABLE_SCHEMA | 600)

// Not versionable: only records of schema 3 are accepted.
class CFixFixed : public CObject {
    DECLARE_SERIAL(CFixFixed)
};
IMPLEMENT_SERIAL(CFixFixed, CObject, 3)

// Frees whatever a load created (the test classes own nothing).
struct LoadScope {
    // Declared before the archive because members are built in that order and the archive reads
    // from this buffer, which must outlive it.
    Bytes bytes;
    CArchive ar;
    explicit LoadScope(Bytes b) : bytes(std::move(b)), ar(bytes.data(), bytes.size()) {}
    ~LoadScope() {
        // Deletes from the archive's own list rather than by following p and q: the graphs share
        // objects and hold cycles, and after a failed read there may be no root to start from.
        for (CObject* o : ar.LoadedObjects()) delete o;
    }
};

// Runs the callback on an archive that stores into an empty buffer. An exception from the callback
// passes through to the caller, which the nesting test uses.
Bytes Store(const std::function<void(CArchive&)>& write) {
    Bytes out;
    CArchive ar(out);
    write(ar);
    return out;
}

// ---------------------------------------------------------------- scalars

struct ScalarCase {
    // A value with its stored bytes. Writer and reader are each held against the fixture, not
    // against each other, so an error made alike on both sides still shows.
    const char* name;
    std::function<void(CArchive&)> write;
    std::function<void(CArchive&)> readAndCheck;
    Bytes expect;
};

TEST(ArchiveFormat, ScalarsAndCountsMatchTheirFixtures) {
    // A count below 0xFFFF is a plain word. 0xFFFF marks the long form, so the count 0xFFFF itself
    // must already use it: the mark, then a dword. Among the floats, 1.5f is 0x3FC00000 and gives
    // 00 00 C0 3F.
    const std::vector<ScalarCase> cases = {
        {"byte", [](CArchive& a) { a << std::uint8_t(0xAB); }, [](CArchive& a) { EXPECT_EQ(a.ReadByte(), 0xAB); },
         B().b(0xAB)},
        {"signed byte", [](CArchive& a) { a << std::int8_t(-2); },
         // clang-format off
         [](CArchive& a) { std::int8_t x; a >> x; EXPECT_EQ(x, -2); }, B().b(0xFE)},
        {"word", [](CArchive& a) { a << WORD(0x1234); },
         [](CArchive& a) { EXPECT_EQ(a.ReadWord(), 0x1234); }, B().b(0x34).b(0x12)},
        {"short", [](CArchive& a) { a << std::int16_t(-2); },
         [](CArchive& a) { EXPECT_EQ(a.ReadShort(), -2); }, B().b(0xFE).b(0xFF)},
        // clang-format on
        {"dword", [](CArchive& a) { a << DWORD(0x12345678); },
         [](CArchive& a) { EXPECT_EQ(a.ReadDWord(), 0x12345678u); }, B().b(0x78).b(0x56).b(0x34).b(0x12)},
        {"long", [](CArchive& a) { a << LONG(-2); }, [](CArchive& a) { EXPECT_EQ(a.ReadLong(), -2); },
         B().b(0xFE).fill(0xFF, 3)},
        {"64-bit", [](CArchive& a) { a << std::uint64_t(0x0102030405060708ull); },
         // clang-format off
         [](CArchive& a) { std::uint64_t x; a >> x; EXPECT_EQ(x, 0x0102030405060708ull); },
         // clang-format on
         B().b(8).b(7).b(6).b(5).b(4).b(3).b(2).b(1)},
        {"signed 64-bit", [](CArchive& a) { a << std::int64_t(-3); },
         // clang-format off
         [](CArchive& a) { std::int64_t x; a >> x; EXPECT_EQ(x, -3); }, B().b(0xFD).fill(0xFF, 7)},
        {"float", [](CArchive& a) { a << 1.5f; },
         [](CArchive& a) { float x; a >> x; EXPECT_EQ(x, 1.5f); }, B().b(0).b(0).b(0xC0).b(0x3F)},
        {"double", [](CArchive& a) { a << -2.0; },
         [](CArchive& a) { double x; a >> x; EXPECT_EQ(x, -2.0); }, B().fill(0, 7).b(0xC0)},
        {"count 0", [](CArchive& a) { a.WriteCount(0); },
         [](CArchive& a) { EXPECT_EQ(a.ReadCount(0), 0u); }, B().w(0)},
        // clang-format on
        {"count 0xFFFE", [](CArchive& a) { a.WriteCount(0xFFFE); },
         [](CArchive& a) { EXPECT_EQ(a.ReadCount(0), 0xFFFEu); }, B().w(0xFFFE)},
        {"count 0xFFFF", [](CArchive& a) { a.WriteCount(0xFFFF); },
         [](CArchive& a) { EXPECT_EQ(a.ReadCount(0), 0xFFFFu); }, B().w(0xFFFF).d(0xFFFF)},
        {"count 70000", [](CArchive& a) { a.WriteCount(70000); },
         [](CArchive& a) { EXPECT_EQ(a.ReadCount(0), 70000u); }, B().w(0xFFFF).d(70000)},
        {"null object", [](CArchive& a) { a.WriteObject(nullptr); },
         [](CArchive& a) { EXPECT_EQ(a.ReadObject(nullptr), nullptr); }, B().w(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Store(c.write), c.expect);
        CArchive in(c.expect.data(), c.expect.size());
        c.readAndCheck(in);
        // Nothing may be left over; a reader that took too few bytes would pass the value check
        // and misplace whatever follows.
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
}

// ---------------------------------------------------------------- strings

TEST(ArchiveFormat, StringsMatchTheirFixtures) {
    auto text = [](size_t n) { return std::string(n, 'a'); };
    struct Case {
        const char* name;
        std::string utf8;
        Bytes expect;
    };
    // Each character is three bytes of UTF-8 but one UTF-16 unit, and the stored length counts
    // units: 300, not 900. That is past the one-byte form, so a second 0xFF and a word follow the
    // wide mark.
    std::string wide300;
    for (int i = 0; i < 300; ++i) wide300 += "\xE6\x97\xA5";  // U+65E5
    B wide300Bytes;
    wide300Bytes.b(0xFF).w(0xFFFE).b(0xFF).w(300);
    for (int i = 0; i < 300; ++i) wide300Bytes.w(0x65E5);

    // Lengths up to 254 take one byte, and longer ones 0xFF and a word. The word 0xFFFE is the
    // wide mark and 0xFFFF leads to a dword, so 65533 is the last length that fits the word. Text
    // is stored wide when a character is not in Windows-1252; one outside the BMP counts as two
    // units, so "G" and the clef make 3.
    const std::vector<Case> cases = {
        {"empty", "", B().b(0)},
        {"254", text(254), B().b(254).raw(text(254))},
        {"255", text(255), B().b(0xFF).w(255).raw(text(255))},
        {"65533", text(65533), B().b(0xFF).w(0xFFFD).raw(text(65533))},
        {"65534", text(65534), B().b(0xFF).w(0xFFFF).d(65534).raw(text(65534))},
        {"65535", text(65535), B().b(0xFF).w(0xFFFF).d(65535).raw(text(65535))},
        {"70000", text(70000), B().b(0xFF).w(0xFFFF).d(70000).raw(text(70000))},
        {"Windows-1252 letters", "Caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9C", B().b(7).raw("Caf\xE9 \x80\x93")},
        {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC", B().b(0xFF).w(0xFFFE).b(2).w(0x65E5).w(0x672C)},
        {"outside the BMP", "G\xF0\x9D\x84\x9E", B().b(0xFF).w(0xFFFE).b(3).w('G').w(0xD834).w(0xDD1E)},
        {"long wide", wide300, wide300Bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Store([&](CArchive& a) { a.WriteString(c.utf8); }), c.expect);
        CArchive in(c.expect.data(), c.expect.size());
        EXPECT_EQ(in.ReadString(), c.utf8);
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
}

// Only reading is checked, since the writer would pick a shorter or narrower form for most of
// these texts.
TEST(ArchiveFormat, ReaderAcceptsEveryLengthFormAndWideTextThatFitsWindows1252) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string utf8;
    };
    B wideFFFE;
    // The second 0xFFFE is a length, not a mark: after the wide mark the prefix is read afresh,
    // and there 0xFFFE is an ordinary word count.
    wideFFFE.b(0xFF).w(0xFFFE).b(0xFF).w(0xFFFE).fill('z', 0xFFFE * 2);
    // The prefix is 1 + 2 + 1 + 2 = 6 bytes. From there the high byte of each unit is cleared,
    // which turns the pairs 7A 7A into 7A 00, the letter z.
    for (size_t i = 6; i < wideFFFE.v.size(); i += 2) wideFFFE.v[i + 1] = 0;
    // A lone surrogate has no UTF-8 form and reads as U+FFFD, while the undefined byte 0x81 keeps
    // its own code point, U+0081.
    const std::vector<Case> cases = {
        {"3-byte prefix for a short text", B().b(0xFF).w(3).raw("abc"), "abc"},
        {"7-byte prefix for a short text", B().b(0xFF).w(0xFFFF).d(3).raw("abc"), "abc"},
        {"wide ASCII", B().b(0xFF).w(0xFFFE).b(3).w('A').w('B').w('C'), "ABC"},
        {"wide with a 3-byte prefix", B().b(0xFF).w(0xFFFE).b(0xFF).w(1).w(0xE9), "\xC3\xA9"},
        {"wide with a 7-byte prefix", B().b(0xFF).w(0xFFFE).b(0xFF).w(0xFFFF).d(1).w(0x20AC), "\xE2\x82\xAC"},
        {"wide of 0xFFFE units", wideFFFE, std::string(0xFFFE, 'z')},
        {"lone surrogate", B().b(0xFF).w(0xFFFE).b(1).w(0xD800), "\xEF\xBF\xBD"},
        {"undefined Windows-1252 byte", B().b(1).b(0x81), "\xC2\x81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CArchive in(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(in.ReadString(), c.utf8);
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
}

// ---------------------------------------------------------------- objects

// a1 {1, b1, a2}; b1 {2, null, a1, "é"}; a2 {3, b1, b2}; b2 {4, null, null, "日"}
// Indices: class CFixA 1, a1 2, class CFixB 3, b1 4, a2 5, b2 6.
Bytes GraphFixture() {
    // Classes and objects draw on one run of indices, in the order they are first met. A tag of 0
    // is null, a plain index names an object already met, and an index with the bit 0x8000 names a
    // known class, with a new object's fields after it. So 0x8003 is class CFixB and 4 is b1.
    return B()
        // clang-format off
        .newClass("CFixA").d(1)                     // a1
        .newClass("CFixB").d(2).w(0).w(2).b(1).b(0xE9)  // b1: back-reference to a1
        .w(0x8001).d(3)                             // a2: class CFixA seen before
        .w(4)                                       // a2.p: b1 again
        .w(0x8003).d(4).w(0).w(0)                   // b2: class CFixB seen before
        .b(0xFF).w(0xFFFE).b(1).w(0x65E5);
    // clang-format on
}

TEST(ArchiveFormat, ObjectGraphMatchesItsFixture) {
    CFixA a1, a2;
    CFixB b1, b2;
    // clang-format off
    a1.value = 1; a1.p = &b1; a1.q = &a2;
    // b1 points back to a1, whose record is still open at that moment, so an object needs its
    // index before its fields are written or read.
    b1.value = 2; b1.q = &a1; b1.name = "\xC3\xA9";
    a2.value = 3; a2.p = &b1; a2.q = &b2;
    b2.value = 4; b2.name = "\xE6\x97\xA5";
    // clang-format on
    EXPECT_EQ(Store([&](CArchive& a) { a.WriteObject(&a1); }), GraphFixture());

    const Bytes bytes = GraphFixture();
    LoadScope in(bytes);
    auto* r1 = in.ar.ReadObjectAs<CFixA>();
    EXPECT_EQ(in.ar.BytesLeft(), 0u);
    ASSERT_TRUE(r1 && r1->IsExactly(RUNTIME_CLASS(CFixA)));
    // a2 is reached through q and b1 through p; the casts also check the loaded classes.
    auto* r2 = DYNAMIC_DOWNCAST(CFixA, r1->q);
    auto* rb1 = DYNAMIC_DOWNCAST(CFixB, r1->p);
    ASSERT_TRUE(r2 && rb1);
    auto* rb2 = DYNAMIC_DOWNCAST(CFixB, r2->q);
    ASSERT_TRUE(rb2);
    EXPECT_EQ(r1->value, 1);
    EXPECT_EQ(rb1->value, 2);
    EXPECT_EQ(r2->value, 3);
    EXPECT_EQ(rb2->value, 4);
    // Addresses are compared, not values: a reference must give back the very object already
    // loaded.
    EXPECT_EQ(rb1->q, r1);
    EXPECT_EQ(r2->p, rb1);
    EXPECT_EQ(rb1->p, nullptr);
    EXPECT_EQ(rb1->name, "\xC3\xA9");
    EXPECT_EQ(rb2->name, "\xE6\x97\xA5");
    EXPECT_EQ(r1->schema, 600u);
    EXPECT_EQ(rb2->schema, 600u);
    // One object for each of the four records; neither the references nor the two classes add to
    // the list.
    EXPECT_EQ(in.ar.LoadedObjects().size(), 4u);
}

TEST(ArchiveFormat, IndicesAbove0x7FFFUseTheBigTag) {
    // Leaf i has index i + 2, because the class took 1. The small tag ends at 0x7FFE, since 0x7FFF
    // is the mark of the big tag.
    constexpr size_t kLeaves = 0x8000;  // leaves take indices 2 .. 0x8001
    // Sized once and never grown, because the archive recognises a stored object by its address.
    std::vector<CFixLeaf> leaves(kLeaves);
    CFixA big1, big2;
    big1.value = 7;
    big1.p = &leaves[0];
    big2.value = 8;
    big2.p = &big1;

    B fx;
    fx.w(0x8000).newClass("CFixLeaf");
    // The class has index 1, so its references stay small however many leaves there are.
    for (size_t i = 1; i < kLeaves; ++i) fx.w(0x8001);
    // 0x7FFC + 2 = 0x7FFE still fits the small tag; the next index, 0x7FFF, equals the mark and
    // needs the dword.
    fx.w(0x7FFE);                         // leaves[0x7FFC], the last small index
    fx.w(0x7FFF).d(0x7FFF);               // leaves[0x7FFD]
    fx.w(0x7FFF).d(0x8001);               // leaves[0x7FFF]
    // A class named for the first time needs no index in its tag, so this record looks the same at
    // any index. The 2 is big1's p, leaves[0], and the 0 its q.
    fx.newClass("CFixA").d(7).w(2).w(0);  // class 0x8002, big1 0x8003
    // In the dword the class bit is the top one: 0x80000000 with index 0x8002.
    fx.w(0x7FFF).d(0x80008002u).d(8);     // big2: class reference by the big tag
    fx.w(0x7FFF).d(0x8003).w(0);          // big2.p = big1

    const Bytes stored = Store([&](CArchive& a) {
        a.WriteCount(kLeaves);
        for (auto& l : leaves) a.WriteObject(&l);
        a.WriteObject(&leaves[0x7FFC]);
        a.WriteObject(&leaves[0x7FFD]);
        a.WriteObject(&leaves[0x7FFF]);
        a.WriteObject(&big1);
        a.WriteObject(&big2);
    });
    EXPECT_EQ(stored, Bytes(fx));

    LoadScope in(fx);
    // Two is the smallest size of a leaf record, its tag, and the archive holds the count against
    // the bytes that remain.
    size_t n = in.ar.ReadCount(2);
    ASSERT_EQ(n, kLeaves);
    std::vector<CObject*> read;
    for (size_t i = 0; i < n; ++i) read.push_back(in.ar.ReadObject(RUNTIME_CLASS(CFixLeaf)));
    EXPECT_EQ(in.ar.ReadObject(nullptr), read[0x7FFC]);
    EXPECT_EQ(in.ar.ReadObject(nullptr), read[0x7FFD]);
    EXPECT_EQ(in.ar.ReadObject(nullptr), read[0x7FFF]);
    auto* r1 = in.ar.ReadObjectAs<CFixA>();
    auto* r2 = in.ar.ReadObjectAs<CFixA>();
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(r1->p, read[0]);
    EXPECT_EQ(r2->value, 8);
    EXPECT_EQ(r2->p, r1);
    EXPECT_EQ(in.ar.BytesLeft(), 0u);
}

// An object forgotten after its record is written as a new record the next
// time (an object made later at its address); its index stays taken, and
// every object not forgotten is still written as a reference, however
// crowded the table is around the forgotten ones.
TEST(ArchiveFormat, AForgottenObjectIsWrittenAgainAndTheOthersStayReferences) {
    constexpr size_t kLeaves = 3000;  // side by side: their slots collide
    std::vector<CFixLeaf> leaves(kLeaves);
    // Every third object, and a solid run of a hundred, so both scattered gaps and a long one open
    // up between neighbours.
    const auto forgotten = [](size_t i) { return i % 3 == 0 || (i >= 1000 && i < 1100); };
    // Three passes: store all, forget some, store all again. The second storing shows which ones
    // the archive still knows.
    const Bytes stored = Store([&](CArchive& a) {
        for (auto& l : leaves) a.WriteObject(&l);
        for (size_t i = 0; i < kLeaves; ++i)
            if (forgotten(i)) a.ForgetStoredObject(&leaves[i]);
        for (auto& l : leaves) a.WriteObject(&l);
    });

    LoadScope in(stored);
    std::vector<CObject*> first, second;
    for (size_t i = 0; i < kLeaves; ++i) first.push_back(in.ar.ReadObject(RUNTIME_CLASS(CFixLeaf)));
    // The second pass gives back the earlier pointer for a reference and a new object for a new
    // record.
    for (size_t i = 0; i < kLeaves; ++i) second.push_back(in.ar.ReadObject(RUNTIME_CLASS(CFixLeaf)));
    EXPECT_EQ(in.ar.BytesLeft(), 0u);
    size_t again = 0;
    for (size_t i = 0; i < kLeaves; ++i) {
        ASSERT_NE(second[i], nullptr);
        EXPECT_EQ(second[i] == first[i], !forgotten(i)) << i;
        // Adds one for each forgotten leaf: 1000 multiples of three and the 67 others in the run
        // make 1067, so 4067 objects are loaded in all.
        again += forgotten(i);
    }
    EXPECT_EQ(in.ar.LoadedObjects().size(), kLeaves + again);
}

TEST(ArchiveFormat, OlderSchemaReachesEveryObjectOfTheClass) {
    // Two CFixA records of schema 500: the second names its class by reference
    // and must still see 500, not the schema this program writes.
    const Bytes bytes = B().newClass("CFixA", 500).d(1).w(0).w(0x8001).d(2).w(0).w(0);
    LoadScope in(bytes);
    auto* a = in.ar.ReadObjectAs<CFixA>();
    ASSERT_TRUE(a);
    // The second record is the first one's q, so it is read while the first is still open.
    auto* second = DYNAMIC_DOWNCAST(CFixA, a->q);
    ASSERT_TRUE(second);
    EXPECT_EQ(a->schema, 500u);
    EXPECT_EQ(second->schema, 500u);
}

TEST(ArchiveFormat, ClassRecordAloneSetsTheObjectSchema) {
    const Bytes bytes = B().newClass("CFixA", 512).w(0x8001);
    // A plain archive is enough here: class records create no objects that would need freeing.
    CArchive in(bytes.data(), bytes.size());
    EXPECT_EQ(in.ReadClass(RUNTIME_CLASS(CFixA)), RUNTIME_CLASS(CFixA));
    EXPECT_EQ(in.GetObjectSchema(), 512u);
    // The schema is handed out once; asking again gives UINT(-1) until another record is read.
    EXPECT_EQ(in.GetObjectSchema(), UINT(-1));
    UINT schema = 0;
    // With an out parameter the schema comes back directly, for a class named by reference too.
    EXPECT_EQ(in.ReadClass(nullptr, &schema), RUNTIME_CLASS(CFixA));
    EXPECT_EQ(schema, 512u);

    // Writing follows the same rule: the full record the first time, a two-byte reference after
    // that.
    EXPECT_EQ(Store([](CArchive& a) {
                  a.WriteClass(RUNTIME_CLASS(CFixA));
                  a.WriteClass(RUNTIME_CLASS(CFixA));
              }),
              Bytes(B().newClass("CFixA").w(0x8001)));
}

// ---------------------------------------------------------------- damage

// The whole fixture as one reader sees it: the graph, a text and a count.
Bytes DamageFixture() {
    B b;
    // Replaces the builder's empty buffer with the graph, and the chain below appends to it.
    b.v = GraphFixture();
    // The first text is stored wide although both characters fit Windows-1252, and the count 0 is
    // in its long form, so these longer layouts are cut and flipped as well.
    b.b(0xFF).w(0xFFFE).b(2).w('o').w(0x2122).b(3).raw("end").w(0xFFFF).d(0);
    return b;
}

// Must read in the order DamageFixture stores. The results are dropped, since only success or the
// exception matters.
void ReadDamageFixture(CArchive& ar) {
    ar.ReadObjectAs<CFixA>();
    ar.ReadString();
    ar.ReadString();
    ar.ReadCount();
}

TEST(ArchiveDamage, EveryPrefixOfAValidArchiveFails) {
    const Bytes full = DamageFixture();
    {
        // The undamaged bytes must read to their end first; otherwise the failures of the prefixes
        // would prove nothing.
        LoadScope in(full);
        ReadDamageFixture(in.ar);
        EXPECT_EQ(in.ar.BytesLeft(), 0u);
    }
    // From the empty input up to one byte short of the whole.
    for (size_t n = 0; n < full.size(); ++n) {
        Bytes prefix(full.begin(), full.begin() + n);
        LoadScope in(prefix);
        EXPECT_THROW(ReadDamageFixture(in.ar), CArchiveException) << "prefix of " << n << " bytes";
    }
}

// A damaged byte either fails with the archive's own exception, naming where,
// or still reads as a whole fixture: the reader takes exactly its bytes.
// Nothing else escapes (no other exception, no read past the end).
TEST(ArchiveDamage, FlippedBytesGiveAnArchiveErrorOrAValidRead) {
    const Bytes full = DamageFixture();
    int refused = 0, read = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        // One low bit, one middle bit, the top bit and the whole byte, so that lengths, indices
        // and the class bit of a tag are hit in different ways.
        for (std::uint8_t mask : {0x01, 0x10, 0x80, 0xFF}) {
            SCOPED_TRACE("byte " + std::to_string(i) + " ^ " + std::to_string(mask));
            Bytes bad = full;
            bad[i] ^= mask;
            LoadScope in(bad);
            try {
                ReadDamageFixture(in.ar);
                // A changed value byte is the harmless case: 1 ^ 0x01 makes a1's value 0 and the
                // layout stays the same, so the read must still end at the last byte.
                EXPECT_EQ(in.ar.BytesLeft(), 0u);
                ++read;
            } catch (const CArchiveException& e) {
                EXPECT_NE(std::string(e.what()).find("(at byte "), std::string::npos) << e.what();
                ++refused;
            } catch (const std::exception& e) {
                ADD_FAILURE() << "not an archive error: " << e.what();
            }
        }
    }
    // Both outcomes occur, so neither branch above goes untested.
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
}

TEST(ArchiveDamage, MalformedRecordsNameTheirCause) {
    struct Case {
        const char* name;
        Bytes bytes;
        CArchiveException::Cause cause;
    };
    // Each input breaks one rule. After newClass("CFixA") the class is 1 and the object 2, so a
    // tag of 1 names a class where an object is due, and 0x8002 an object where a class is due. A
    // CFixLeaf then takes 3 and 4: 4 is a valid object, but not one that q accepts. The CFixB rows
    // pass the class check because CFixB derives from CFixA, so their failure lies in the string.
    const std::vector<Case> cases = {
        {"nothing", {}, CArchiveException::endOfFile},
        {"half a tag", B().b(0xFF), CArchiveException::endOfFile},
        {"unregistered class", B().newClass("CNope"), CArchiveException::badClass},
        {"class name too long", B().newClass(std::string(64, 'C')), CArchiveException::badClass},
        {"empty class name", B().newClass(""), CArchiveException::badClass},
        {"class name cut short", B().w(0xFFFF).w(600).w(5).raw("CFi"), CArchiveException::endOfFile},
        {"not a stored class", B().newClass("CObject"), CArchiveException::badClass},
        {"object not read yet", B().w(5), CArchiveException::badIndex},
        {"class not read yet", B().w(0x8001), CArchiveException::badIndex},
        {"big object not read yet", B().w(0x7FFF).d(0x9000), CArchiveException::badIndex},
        {"big class not read yet", B().w(0x7FFF).d(0x80009000u), CArchiveException::badIndex},
        {"object reference naming a class", B().newClass("CFixA").d(1).w(1), CArchiveException::badIndex},
        {"class reference naming an object", B().newClass("CFixA").d(1).w(0x8002), CArchiveException::badIndex},
        {"class of the wrong kind", B().newClass("CFixA").d(1).w(0).newClass("CFixLeaf"), CArchiveException::badClass},
        {"reference to an object of the wrong kind", B().newClass("CFixA").d(1).newClass("CFixLeaf").w(4),
         CArchiveException::badClass},
        {"other class of the wrong kind", B().newClass("CFixA").d(1).w(0).newClass("CFixFixed", 3),
         CArchiveException::badClass},
        {"string longer than the data", B().newClass("CFixB").d(1).w(0).w(0).b(0xFF).w(300).raw("ab"),
         CArchiveException::endOfFile},
        {"wide string longer than the data", B().newClass("CFixB").d(1).w(0).w(0).b(0xFF).w(0xFFFE).b(9).w('a'),
         CArchiveException::endOfFile},
        {"huge string length", B().newClass("CFixB").d(1).w(0).w(0).b(0xFF).w(0xFFFF).d(0xFFFFFFFFu),
         CArchiveException::badFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Frees the objects made before the error, such as the first CFixA of the later rows.
        LoadScope in(c.bytes);
        try {
            in.ar.ReadObjectAs<CFixA>();
            ADD_FAILURE() << "no error";
        } catch (const CArchiveException& e) {
            // The cause is compared, not the message, so a row cannot pass by failing for another
            // reason.
            EXPECT_EQ(e.m_cause, c.cause) << e.what();
        }
    }
}

// A damaged class name may hold any byte; the message shows them all and
// still names the position.
TEST(ArchiveDamage, UnknownClassNamesAreShownPrintable) {
    // Three words and four bytes of name make 10 bytes, the position the message gives.
    const Bytes bytes = B().w(0xFFFF).w(600).w(4).b('C').b(0).b(0x0A).b(0xE9);
    LoadScope in(bytes);
    try {
        in.ar.ReadObject(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
        // The printable C stays as it is; the other bytes appear as a backslash, an x and two hex
        // digits, and the zero byte does not cut the message short.
        EXPECT_STREQ(e.what(), "unknown class \"C\\x00\\x0A\\xE9\" (at byte 10)");
    }
}

TEST(ArchiveDamage, SchemaOfAClassWithoutVersionsMustMatch) {
    // Two records that differ only in their schema, so the refusal of the second can come from
    // nothing else.
    const Bytes good = B().newClass("CFixFixed", 3);
    const Bytes bad = B().newClass("CFixFixed", 2);
    {
        LoadScope in(good);
        EXPECT_NE(in.ar.ReadObject(RUNTIME_CLASS(CFixFixed)), nullptr);
    }
    LoadScope in(bad);
    try {
        in.ar.ReadObject(RUNTIME_CLASS(CFixFixed));
        ADD_FAILURE() << "no error";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
    }
}

TEST(ArchiveDamage, CountsBeyondTheDataAreRefusedBeforeAnyAllocation) {
    struct Case {
        Bytes bytes;
        size_t minElement;
    };
    // The third row claims 60 elements of at least 2 bytes, 120 in all, with 100 present; the last
    // claims 3 bytes with 2 present.
    const std::vector<Case> cases = {
        {B().w(0xFFFF).d(0xFFFFFFFFu), 1},
        {B().w(0xFFFF).d(0x10000000u).fill(0, 100), 1},
        {B().w(60).fill(0, 100), 2},
        {B().w(3).fill(0, 2), 1},
    };
    for (const auto& c : cases) {
        CArchive in(c.bytes.data(), c.bytes.size());
        EXPECT_THROW(in.ReadCount(c.minElement), CArchiveException);
    }
    const Bytes zeroSized = B().w(500);
    CArchive in(zeroSized.data(), zeroSized.size());
    // A minimum size of 0 turns the check against the data off, so a count of 500 with nothing
    // behind it is accepted.
    EXPECT_EQ(in.ReadCount(0), 500u);
}

TEST(ArchiveDamage, NestingIsBoundedTheSameWayOnBothSides) {
    // a[i].p = a[i+1], values 0, 1, 2...; every q null.
    auto chain = [&](int depth) {
        B b;
        // The first record names the class in full and the later ones refer to it. Since p comes
        // before q, each object opens inside the one before it and the q tags only follow as the
        // nesting unwinds.
        b.newClass("CFixA").d(0);
        for (int i = 1; i < depth; ++i) b.w(0x8001).d(i);
        b.w(0);                                  // innermost p
        for (int i = 0; i < depth; ++i) b.w(0);  // every q, innermost first
        return Bytes(b);
    };
    {
        // Exactly at the limit a chain still loads; one object more must fail.
        const Bytes ok = chain(CArchive::kMaxDepth);
        LoadScope in(ok);
        EXPECT_NE(in.ar.ReadObjectAs<CFixA>(), nullptr);
        EXPECT_EQ(in.ar.BytesLeft(), 0u);
    }
    {
        const Bytes deep = chain(CArchive::kMaxDepth + 1);
        LoadScope in(deep);
        try {
            in.ar.ReadObjectAs<CFixA>();
            ADD_FAILURE() << "no error";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::tooDeep);
        }
    }
    std::vector<CFixA> objs(CArchive::kMaxDepth + 1);
    for (size_t i = 0; i < objs.size(); ++i) {
        // Values start at -1 so that the chain from objs[1] counts from 0, as the fixture does.
        objs[i].value = std::int32_t(i) - 1;
        if (i + 1 < objs.size()) objs[i].p = &objs[i + 1];
    }
    // From objs[1] the chain is kMaxDepth long and must match the fixture; from objs[0] it is one
    // longer and the writer refuses it, so nothing is stored that the reader would not take back.
    EXPECT_EQ(Store([&](CArchive& a) { a.WriteObject(&objs[1]); }), chain(CArchive::kMaxDepth));
    EXPECT_THROW(Store([&](CArchive& a) { a.WriteObject(&objs[0]); }), CArchiveException);
}

}  // namespace
