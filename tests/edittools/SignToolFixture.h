#pragma once
// The note-tool view fixture with the sign tools (rests, grace notes, ties,
// beams, accents, ornaments) made by the program's sign-family factory, over
// a song of given notes; the helpers their tests share.
#include <gtest/gtest.h>

#include <QTest>

#include "app/tools/SignToolDialogs.h"
#include "app/tools/ToolFactory.h"
#include "app/view/QVView.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/symbols/Rest.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/edittools/NoteToolFixture.h"

namespace CX::signtest {

// One note of a test song: pitch, start and length in ticks.
struct SNote {
    int pitch;
    long start;
    long length;
};

// A format-0 song in 4/4 of the notes (in start order, none overlapping).
inline QString WriteNotes(const QString& name, const std::vector<SNote>& notes) {
    const QString path = test::ScratchPath(name + ".mid");
    QByteArray track;
    track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    long now = 0;
    for (const SNote& n : notes) {
        test::AppendVarLen(track, quint32(n.start - now));
        track.append('\x90').append(char(n.pitch)).append('\x50');
        test::AppendVarLen(track, quint32(n.length));
        track.append('\x80').append(char(n.pitch)).append('\x40');
        now = n.start + n.length;
    }
    track.append("\x00\xFF\x2F\x00", 4);
    return test::WriteFormat0File(path, track);
}

class SignToolFixture : public notetest::NoteViewFixture {
protected:
    // The song the test opens; the long C major song unless a test says otherwise.
    virtual QString SongPath() { return test::WriteLongSong(4); }

    void SetUp() override {
        RegisterDrawingLayers();
        OpenSong(SongPath());
        // The sign tools beside the note tool.
        MakeTools(&MakeSignFamilyTool);
        CSignToolDialogs::Current() = CSignToolDialogs();
    }
    void TearDown() override {
        CSignToolDialogs::Current() = CSignToolDialogs();
        NoteViewFixture::TearDown();
    }

    template <class T>
    T& ToolOf(CToolMgr::EKind kind) {
        auto* tool = dynamic_cast<T*>(m_tools->Tool(kind));
        EXPECT_NE(tool, nullptr);
        return *tool;
    }
    // Makes the tool current in the mouse mode asked for.
    void Use(CToolMgr::EKind kind, bool addMode) {
        if (addMode) {
            Score().ClearSelection(false);
            m_tools->MouseModes().OnAddMode();
        } else {
            m_tools->MouseModes().OnSelectMode();
        }
        m_tools->SetCurrentTool(m_tools->Tool(kind));
    }
    void Click(QPoint point) {
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, point);
        Settle();
    }
    void Command(int id) {
        m_frame.OnCmdMsg(id);
        Settle();
    }
    void Type(const QString& text) {
        for (QChar c : text) QTest::keyClick(m_view, c.toLatin1());
        QCoreApplication::processEvents();
        Settle();
    }
    KE::CChord* ChordAt(long measure, long ticks, int voice = 3) {
        Settle();
        for (int v = 0; v < 3; ++v) {
            if (voice != 3 && v != voice) continue;
            KE::CChordPtr ptr(&Score(), Track(), measure, KE::CSlice::FromTicks(ticks), v);
            if (auto* chord = dynamic_cast<KE::CChord*>(ptr.Resolve(false))) return chord;
        }
        return nullptr;
    }
    KE::CRest* RestAt(long measure, long ticks) { return dynamic_cast<KE::CRest*>(ChordAt(measure, ticks)); }
    // The centre of an object as hit tests see it, on the device.
    QPoint CentreOf(KE::COndrel* object) {
        auto dc = m_view->ClientContextForRegion();
        const KE::CRect b = object->GetAbsoluteHitBounds(dc.get());
        return m_view->PageToDevice(QRect(int(b.left), int(b.top), int(b.right - b.left), int(b.bottom - b.top)))
            .center();
    }
    void SelectObjects(std::initializer_list<KE::COndrel*> objects) {
        Score().ClearSelection(false);
        for (KE::COndrel* o : objects) {
            ASSERT_NE(o, nullptr);
            Score().SelectObject(o, 1);
        }
        m_tools->NotifySelectionChanged();
    }

    std::unique_ptr<CScriptedPrompt> m_prompt = std::make_unique<CScriptedPrompt>();
};

}  // namespace CX::signtest
