#pragma once
// The note-tool view fixture with the spanning tools (hairpins, octave lines,
// pedal marks, lines, slurs) made by the program's span-family factory, and
// what their tests share: drags from a press to a release, and the marks of
// a class on the page.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

#include "app/tools/SpanningTool.h"
#include "app/tools/ToolFactory.h"
#include "app/view/HeldKeys.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/symbols/SpanningObject.h"
#include "tests/edittools/SignToolFixture.h"

namespace CX::spantest {

class SpanToolFixture : public signtest::SignToolFixture {
protected:
    void SetUp() override {
        SignToolFixture::SetUp();
        MakeTools(&MakeSpanFamilyTool);
        CHeldKeys::Instance().Clear();
    }
    void TearDown() override {
        CHeldKeys::Instance().Clear();
        SignToolFixture::TearDown();
    }

    // The drawn first pieces of the class on the page, in page order.
    template <class T>
    std::vector<T*> Marks() {
        Settle();
        std::vector<T*> out;
        KE::CDescendentIterator it;
        for (KE::COndrel* o = Page()->GetFirstDescendentOfClass(it, T::GetThisClass(), true, 1, false); o;
             o = Page()->GetNextDescendent(it))
            if (auto* t = dynamic_cast<T*>(o); t && t->IsFirstOfSpan()) out.push_back(t);
        std::sort(out.begin(), out.end(), [](T* a, T* b) { return a->GetStartLocation() < b->GetStartLocation(); });
        return out;
    }
    // A press, moves on the way and the release, as the hand does it.
    void Drag(QPoint from, std::initializer_list<QPoint> path) {
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, from);
        QPoint last = from;
        for (QPoint p : path) {
            QTest::mouseMove(m_view, p);
            last = p;
        }
        m_dragging = m_view->IsHandleDragging();
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, last);
        Settle();
    }
    // A key as the frame routes it to the current tool.
    bool Key(int key) {
        const bool handled = m_tools->GetActiveTool()->OnKeyDown(m_view, key, false, false, false);
        Settle();
        return handled;
    }
    // A key held (as "e" with an arrow) while the arrow is pressed.
    void HeldKeyAndArrow(int held, int arrow) {
        CHeldKeys::Instance().Press(held);
        m_tools->GetActiveTool()->OnKeyDown(m_view, arrow, false, false, false);
        CHeldKeys::Instance().Release(held);
        Settle();
    }
    void SelectMarks(const std::vector<KE::COndrel*>& marks) {
        Score().ClearSelection(false);
        for (KE::COndrel* m : marks) Score().SelectObject(m, 0);
        m_tools->NotifySelectionChanged();
    }

    // Whether the view was still dragging just before the release.
    bool m_dragging = false;
};

}  // namespace CX::spantest
