#pragma once
// The steps the edit benchmarks take on a score view: the layout and repaint
// an edit is timed until, the undo between runs, the song's file bytes that
// show an edit and its undo really happened, mouse events sent to the view,
// the song's first staff track and the page's first note head with its centre.
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/NoteHead.h"

namespace benchview {

// The view's layout finished and the view repainted: where a timed edit ends.
inline void Settle(CX::CCantrixView& view) {
    view.GetScore()->WaitForLayout();
    view.repaint();
}

// The view's Undo command, settled.
inline void Undo(CX::CCantrixView& view) {
    view.OnCommand(CX::CEditCycle::kUndoCommand);
    Settle(view);
}

inline std::vector<std::uint8_t> SongBytes(KE::CSong& song) {
    std::vector<std::uint8_t> out;
    song.SaveToMemory(out);
    return out;
}

// The song's first track that is not the conductor; null when it has none.
inline KE::CTrack* FirstStaffTrack(KE::CSong& song) {
    KE::CTrackList* list = song.GetTrackList();
    for (KE::POSITION pos = list->GetHeadPosition(); pos;)
        if (KE::CTrack* t = list->GetNext(pos); !t->IsConductor()) return t;
    return nullptr;
}

inline void SendMouse(QWidget& target, QEvent::Type type, QPoint point, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QMouseEvent event(type, point, target.mapToGlobal(point), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

// A left-button press and release at the point.
inline void Click(QWidget& target, QPoint point) {
    SendMouse(target, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
}

// The first note head of the view's current page; null when it has none.
inline KE::CNoteHead* FirstNoteHead(CX::CCantrixView& view) {
    KE::CDescendentIterator it;
    return dynamic_cast<KE::CNoteHead*>(
        view.GetCurrentPage()->GetFirstDescendentOfClass(it, &KE::CNoteHead::classCNoteHead, true, 1, true));
}

// The centre of an object as hit tests see it, on the device.
inline QPoint HitCentre(CX::CCantrixView& view, KE::COndrel* object) {
    auto dc = view.ClientContextForRegion();
    const KE::CRect b = object->GetAbsoluteHitBounds(dc.get());
    return view.PageToDevice(QRect(int(b.left), int(b.top), int(b.Width()), int(b.Height()))).center();
}

}  // namespace benchview
