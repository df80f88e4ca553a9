/*
 * Stores two objects that point at each other into a byte vector, compares the exact bytes, then
 * loads them and checks that the cycle closes on the same object, which needs both branches of
 * Serialize to keep one field order.
 */
#include <gtest/gtest.h>

#include "platform/core/Archive.h"

namespace {
class CToy : public CObject {
    DECLARE_SERIAL(CToy)
public:
    int32_t value = 0;
    CToy* next = nullptr;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << value;
            ar.WriteObject(next);
        } else {
            ar >> value;
            next = ar.ReadObjectAs<CToy>();
        }
    }
};
IMPLEMENT_SERIAL(CToy, CObject, VERSIONABLE_SCHEMA | 600)
}  // namespace

TEST(ArchiveSmoke, CycleRoundTrips) {
    CToy a, b;
    // clang-format off
    a.value = 1; b.value = 2; a.next = &b; b.next = &a;
    // clang-format on
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        ar.WriteObject(&a);
    }
    // 0x58, 0x02 is schema 600, low byte first. The class name is stored once, and the closing
    // 0x02, 0x00 refers back to a, which ends the recursion.
    const std::vector<uint8_t> expect = {0xFF, 0xFF, 0x58, 0x02, 0x04, 0x00, 'C', 'T', 'o', 'y', 1, 0, 0, 0,
                                         0x01, 0x80, 2, 0, 0, 0, 0x02, 0x00};
    EXPECT_EQ(bytes, expect);
    CArchive in(bytes.data(), bytes.size());
    CToy* r = in.ReadObjectAs<CToy>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->value, 1);
    EXPECT_EQ(r->next->value, 2);
    EXPECT_EQ(r->next->next, r);
    // The neighbour is reached through r, so r has to go last.
    delete r->next;
    delete r;
}
