// A staff's measure slots behave as a plain array of measure pointers
// (empty slots null) through every change a staff makes to them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "scrivel/layout/MeasureSlots.h"

using namespace KE;

namespace {

// Distinct addresses the slots only store, never read through.
CMeasure* fake(int n) { return reinterpret_cast<CMeasure*>(std::uintptr_t(n) * 64); }

void expectSame(const CMeasureSlots& slots, const std::vector<CMeasure*>& model) {
    ASSERT_EQ(slots.size(), model.size());
    EXPECT_EQ(slots.empty(), model.empty());
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(slots[i], model[i]) << "slot " << i;
    std::vector<CMeasure*> walked(slots.begin(), slots.end());
    EXPECT_EQ(walked, model);
}

TEST(MeasureSlotsTest, FollowsAPlainArrayThroughEveryChange) {
    CMeasureSlots slots;
    std::vector<CMeasure*> model;
    std::mt19937 random(7);
    int next = 1;
    for (int step = 0; step < 4000; ++step) {
        const int op = int(random() % 7);
        if (op == 0) {
            CMeasure* m = random() % 3 ? fake(next++) : nullptr;
            slots.push_back(m);
            model.push_back(m);
        } else if (op == 1) {
            // Mostly growth (a system spanning the song), now and then a cut.
            const size_t count = random() % 4 ? model.size() + random() % 40 : random() % (model.size() + 1);
            slots.resize(count);
            model.resize(count, nullptr);
        } else if ((op == 2 || op == 3) && !model.empty()) {
            const size_t at = random() % model.size();
            CMeasure* m = op == 2 ? fake(next++) : nullptr;
            slots.set(at, m);
            model[at] = m;
        } else if (op == 4 && !model.empty()) {
            const size_t count = random() % 11;
            slots.eraseFront(count);
            model.erase(model.begin(), model.begin() + ptrdiff_t(std::min(count, model.size())));
        } else if (op == 5 && !model.empty()) {
            CMeasure* wanted = model[random() % model.size()];
            const size_t found = slots.find(wanted);
            if (wanted) {
                ASSERT_LT(found, model.size());
                EXPECT_EQ(model[found], wanted);
            }
            EXPECT_EQ(slots.find(fake(next + 1)), model.size());
        } else if (op == 6 && random() % 50 == 0) {
            slots.clear();
            model.clear();
        }
        expectSame(slots, model);
    }
}

TEST(MeasureSlotsTest, EmptySlotsAtTheEdgesOfABlock) {
    CMeasureSlots slots;
    slots.resize(17);
    expectSame(slots, std::vector<CMeasure*>(17, nullptr));
    // The last slot of one block, the first of the next, then each emptied again.
    slots.set(7, fake(1));
    slots.set(8, fake(2));
    slots.set(16, fake(3));
    std::vector<CMeasure*> model(17, nullptr);
    model[7] = fake(1), model[8] = fake(2), model[16] = fake(3);
    expectSame(slots, model);
    for (size_t at : {7, 8, 16}) {
        slots.set(at, nullptr);
        model[at] = nullptr;
        expectSame(slots, model);
    }
    // Emptying an empty slot, and filling one again, keep the count right.
    slots.set(3, nullptr);
    slots.set(3, fake(4));
    slots.set(3, fake(5));
    model[3] = fake(5);
    expectSame(slots, model);
    slots.set(3, nullptr);
    model[3] = nullptr;
    expectSame(slots, model);
}

}  // namespace
