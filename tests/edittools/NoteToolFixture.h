#pragma once
// A main frame holding a product score view over its own song document
// (edits re-engrave through the document, undo runs in the view's edit
// cycle) and the tool manager with the note tool; the helpers the note tool
// tests share: finding note heads, selecting them, points on the staff, the
// song file's bytes, the undo list, set-up steps, keys routed as the program
// routes them and the in-place editor; the other tool families' fixtures put
// their factory's tools on it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/document/DocumentTemplates.h"
#include "app/document/QVDoc.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/QVApp.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/NoteTool.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/EditTextCtl.h"
#include "app/view/HeldKeys.h"
#include "app/view/QVView.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX::notetest {

using Bytes = std::vector<std::uint8_t>;

// The product view, told by the test whether the song plays.
class CPlayableView : public CCantrixView {
public:
    using CCantrixView::CCantrixView;
    bool IsPlaying() const override { return playing; }
    bool playing = false;
};

class NoteViewFixture : public ::testing::Test {
protected:
    void OpenSong(const QString& path) {
        std::unique_ptr<CQVDoc> document = CDocumentTemplates::OpenDocument(path);
        ASSERT_TRUE(document);
        m_doc = document.get();
        m_view = new CPlayableView(std::move(document));
        m_frame.resize(1000, 760);
        m_child = m_frame.AddChild(m_view);
        m_child->showMaximized();
        m_view->OnInitialUpdate();
        Settle();
        m_view->JoinEditCycle();
        MakeTools();
    }
    // A new tool manager on the view (the old one goes first, as it leaves
    // the view): the family's tools, and the note tool where the family
    // makes none.
    void MakeTools(const CToolMgr::CToolFactory& family = {}) {
        m_tools.reset();
        m_noteTool = nullptr;
        m_tools = std::make_unique<CToolMgr>(m_frame, [this, family](CToolMgr::EKind kind, CToolMgr& manager) {
            std::unique_ptr<CTool> tool = family ? family(kind, manager) : nullptr;
            if (!tool && kind == CToolMgr::kNote) {
                auto note = std::make_unique<CNoteTool>(manager);
                m_noteTool = note.get();
                tool = std::move(note);
            }
            return tool;
        });
        m_tools->AttachView(m_view);
    }
    void SetUp() override {
        // The layers the program registers at start.
        RegisterDrawingLayers();
        // C D E F | G A B C' | B A G F | ... in quarters, 4/4.
        OpenSong(test::WriteLongSong(4));
    }
    void TearDown() override {
        CHeldKeys::Instance().Clear();
        m_tools.reset();
        delete m_child;
        m_view = nullptr;
    }

    CCantrixView& View() { return *m_view; }
    KE::CScore& Score() { return *m_view->GetScore(); }
    KE::CSong& Song() { return *m_view->GetSong(); }
    KE::CUndoManager& Undo() { return *Song().GetActiveUndoManager(); }
    void Settle() { m_view->GetScore()->WaitForLayout(); }
    KE::CPage* Page() const { return dynamic_cast<KE::CPage*>(m_view->GetCurrentPage()); }
    KE::CTrack* Track() {
        KE::CTrackList* list = Song().GetTrackList();
        for (KE::POSITION pos = list->GetHeadPosition(); pos;) {
            KE::CTrack* track = list->GetNext(pos);
            if (!track->IsConductor()) return track;
        }
        return nullptr;
    }
    Bytes SongBytes() {
        Bytes out;
        Song().SaveToMemory(out);
        return out;
    }
    std::string UndoName() {
        char name[128] = {};
        Undo().GetUndoName(name, sizeof name);
        return name;
    }
    KE::CNoteHead* Head(long measure, long ticks, int pitch) {
        Settle();
        for (int voice = 0; voice < 3; ++voice) {
            KE::CNoteHeadPtr ptr(&Score(), Track(), measure, KE::CSlice::FromTicks(ticks), voice, pitch);
            if (auto* head = dynamic_cast<KE::CNoteHead*>(ptr.Resolve(false))) return head;
        }
        return nullptr;
    }
    void Select(std::initializer_list<KE::CNoteHead*> heads) {
        Score().ClearSelection(false);
        for (KE::CNoteHead* head : heads) {
            ASSERT_NE(head, nullptr);
            Score().SelectObject(head, 1);
        }
    }
    // A device point on the staff at the time, `steps` staff steps below the top line.
    QPoint At(long measure, long ticks, int steps) {
        Settle();
        KE::CPoint p;
        EXPECT_TRUE(Page()->GetStaffPointOfLocation(Track(), KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), p));
        const QRect one = m_view->PageToDevice(QRect(int(p.x), int(p.y), 1, 1));
        const QRect step = m_view->PageToDevice(QRect(int(p.x), int(p.y), 1, 16));
        return one.topLeft() + QPoint(2, steps * step.height());
    }
    // Runs a set-up change of the song as its own step.
    template <class F>
    void Prepare(F&& change) {
        ASSERT_EQ(m_view->EditLink()->Cycle().BeginEdit("Setup", 0, false), 1);
        change();
        m_view->EditLink()->Cycle().EndEdit(-1, true);
        m_view->EngraveAndLayout(0, true);
        Settle();
    }
    void AddNote(long measure, long ticks, int pitch, long length) {
        Prepare([&] {
            KE::SNewNote note;
            note.start = KE::CLocation(measure, KE::CSlice::FromTicks(ticks));
            note.length = length;
            note.pitch = pitch;
            ASSERT_TRUE(KE::CTrackNoteEditing::AddNoteToTrack(*Track(), note, false));
        });
    }
    // The song's undo steps, as the undo list counts them.
    int Steps() { return Undo().GetCount(); }
    // A key to the view as the program routes it.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(m_view, &press);
        // The view hands keys the tool router left to the program's main
        // frame, which a test has not: the frame's route is called here.
        const bool ctrlArrow = (mods & Qt::ControlModifier) && (key == Qt::Key_Up || key == Qt::Key_Down);
        if (key != Qt::Key_Return && key != Qt::Key_Escape && !ctrlArrow)
            m_frame.RouteKeyDown(m_view, key, mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QCoreApplication::sendEvent(m_view, &release);
        QCoreApplication::processEvents();
        Settle();
    }
    // The view's in-place editor while it edits, else null.
    CEditTextCtl* Editor() {
        CEditTextCtl* editor = CEditTextCtl::Find(*m_view);
        return editor && editor->IsActive() ? editor : nullptr;
    }
    void UndoOnce() {
        m_view->EditLink()->Cycle().UndoRedo(true, 1);
        Settle();
    }
    void RedoOnce() {
        m_view->EditLink()->Cycle().UndoRedo(false, 1);
        Settle();
    }
    // Undo gives the file before back, redo the one after.
    void ExpectUndoRedoExact(const Bytes& before) {
        const Bytes after = SongBytes();
        EXPECT_NE(after, before);
        UndoOnce();
        EXPECT_EQ(SongBytes(), before) << "after undo";
        RedoOnce();
        EXPECT_EQ(SongBytes(), after) << "after redo";
    }

    // The tool of the kind made current, in add or select mode.
    template <class T>
    T& Choose(CToolMgr::EKind kind, bool addMode) {
        T* tool = dynamic_cast<T*>(m_tools->Tool(kind));
        EXPECT_NE(tool, nullptr);
        if (addMode)
            m_tools->MouseModes().OnAddMode();
        else
            m_tools->MouseModes().OnSelectMode();
        m_tools->SwitchToTool(tool);
        return *tool;
    }

    CQVApp m_app;
    CCantrixMainFrame m_frame;
    CQVDoc* m_doc = nullptr;
    CPlayableView* m_view = nullptr;
    CChildFrame* m_child = nullptr;
    std::unique_ptr<CToolMgr> m_tools;
    CNoteTool* m_noteTool = nullptr;
};

}  // namespace CX::notetest
