/*
 * Gives each undo test its own enabled manager and the means to check for reports and for objects
 * left alive. SetUp notes the s_alive counters, so the New methods tell only what the test itself
 * added. A test that provokes reports sets m_expectedAsserts to their number before TearDown
 * compares.
 */
#pragma once
#include <gtest/gtest.h>

#include "ToyObjects.h"
#include "undo/UndoAssert.h"
#include "undo/UndoAtom.h"
#include "undo/UndoTransaction.h"

namespace KE {

// Counts the library's consistency reports instead of aborting; a test that
// does not expect one fails.
class UndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_asserts = 0;
        // The lambda captures no fixture, so the count it raises must be static and be reset for
        // each test.
        m_oldHandler = SetUndoAssertHandler([](const char*, const char*, int) { ++s_asserts; });
        m_aliveValues = CToyValue::s_alive;
        m_aliveSelf = CToySelf::s_alive;
        m_aliveOwners = CToyOwner::s_alive;
    }
    void TearDown() override {
        SetUndoAssertHandler(m_oldHandler);
        EXPECT_EQ(m_expectedAsserts, s_asserts);
    }

    int NewValues() const { return CToyValue::s_alive - m_aliveValues; }
    int NewOwners() const { return CToyOwner::s_alive - m_aliveOwners; }
    int NewSelf() const { return CToySelf::s_alive - m_aliveSelf; }

    static int AtomCount(const CUndoTransaction* t) {
        int n = 0;
        for (const CUndoAtom* a = t->GetFirstAtom(); a; a = a->GetNext()) ++n;
        return n;
    }

    CUndoManager m_undo{1};
    int m_expectedAsserts = 0;
    static inline int s_asserts = 0;

private:
    UndoAssertHandler m_oldHandler = nullptr;
    int m_aliveValues = 0, m_aliveSelf = 0, m_aliveOwners = 0;
};

}  // namespace KE
