#pragma once
// A score view over twelve 4/4 measures with the tool manager making the
// text family's tools, the text tools' dialogs scripted (unset: cancelled)
// and the helpers the text tool tests share: choosing a tool, clicking on
// the staff, the free texts of a measure and texts made as set-up steps.
#include <gtest/gtest.h>

#include <QTest>

#include "app/tools/TextTool.h"
#include "app/tools/TextToolDialogs.h"
#include "app/tools/ToolFactory.h"
#include "app/view/EditTextCtl.h"
#include "app/view/QVView.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/symbols/FreeText.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/edittools/NoteToolFixture.h"

namespace CX::texttest {

using notetest::Bytes;

class TextToolFixture : public notetest::NoteViewFixture {
protected:
    void SetUp() override {
        RegisterDrawingLayers();
        CTextToolDialogs::Install(&m_dialogs);
        CPromptService::SetCurrent(&m_prompt);
        OpenSong(test::WriteLongSong(12));
        MakeTools(&MakeTextFamilyTool);
    }
    void TearDown() override {
        if (CEditTextCtl* editor = CEditTextCtl::Find(*m_view)) editor->Tool() = {};
        NoteViewFixture::TearDown();
        CTextToolDialogs::Install(nullptr);
        CPromptService::SetCurrent(nullptr);
    }

    void ClickAt(long measure, long ticks, int steps = 1) { ClickPoint(At(measure, ticks, steps)); }
    void ClickPoint(QPoint point) {
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, point);
        QCoreApplication::processEvents();
        Settle();
    }
    // Types into the open editor and ends it with Esc.
    void TypeInEditor(const QString& text) {
        CEditTextCtl* editor = Editor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        Settle();
    }
    std::vector<KE::CFreeText*> FreeTexts(long measure) {
        Settle();
        std::vector<KE::CFreeText*> out;
        if (KE::CMeasure* m = KE::FindStaffMeasure(Score(), Track(), LONG(measure)))
            for (KE::COndrel* o : m->GetFreeTexts())
                if (auto* t = dynamic_cast<KE::CFreeText*>(o)) out.push_back(t);
        return out;
    }
    // A free text made as its own set-up step; its handle finds it again later.
    std::unique_ptr<KE::COndrelPtr> MakeFreeText(long measure, long ticks, const std::string& text, long size,
                                                 bool symbol = false) {
        std::unique_ptr<KE::COndrelPtr> handle;
        Prepare([&] {
            KE::CFreeText* t = KE::CFreeText::AddFreeText(Score(), Track(),
                                                          KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), symbol);
            ASSERT_NE(t, nullptr);
            t->SetText(text);
            if (size > 0) {
                KE::CFontDescription font = t->GetFontDescription();
                font.SetSize(size);
                t->SetFontDescription(font);
            }
            handle.reset(t->CreatePtr());
        });
        return handle;
    }
    void SelectOnly(std::initializer_list<KE::COndrelPtr*> handles) {
        Score().ClearSelection(false);
        for (KE::COndrelPtr* h : handles) {
            KE::COndrel* o = h->Resolve(false);
            ASSERT_NE(o, nullptr);
            Score().SelectObject(o, 1);
        }
    }

    CTextToolDialogs m_dialogs;
    CScriptedPrompt m_prompt;
};

}  // namespace CX::texttest
