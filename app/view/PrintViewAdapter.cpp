/*
 * Forwards the printing interface to a live score view. Calls that change the layout wait until it
 * is finished, because the print run reads page counts and draws pages straight afterwards.
 */
#include "app/view/PrintViewAdapter.h"

#include <QPainter>

#include "app/document/QVDoc.h"
#include "app/view/QVView.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

KE::CSong* CPrintViewAdapter::PrintSong() { return m_view.GetSong(); }
KE::CScore* CPrintViewAdapter::PrintScore() { return m_view.GetScore(); }
// Null without a song; callers then work without undo transactions.
KE::CUndoManager* CPrintViewAdapter::PrintUndoManager() {
    return m_view.GetSong() ? m_view.GetSong()->GetUndoManager() : nullptr;
}
QWidget* CPrintViewAdapter::PrintWidget() { return &m_view; }
CShellDocument* CPrintViewAdapter::PrintDocument() { return m_view.Document(); }
bool CPrintViewAdapter::IsPlaying() const { return m_view.IsPlaying(); }
bool CPrintViewAdapter::IsPageView() const { return m_view.IsPageView(); }

void CPrintViewAdapter::SetPageView(bool pageView) {
    // Page view is entered by calling the view's SetPageView at all; the false passed to it is not
    // the on/off state. SetWindowView is the way back.
    if (pageView)
        m_view.SetPageView(false);
    else
        m_view.SetWindowView();
    m_view.WaitForLayoutAndRefresh();
}

int CPrintViewAdapter::ShownFirstMeasure() const { return int(m_view.GetCurrentPageMeasure()); }
void CPrintViewAdapter::ShowMeasure(int measure) { m_view.ShowMeasure(measure); }

void CPrintViewAdapter::ReEngraveAndLayOut() {
    m_view.EngraveAndLayout(10000, true);
    m_view.WaitForLayoutAndRefresh();
}

void CPrintViewAdapter::UsePrinter(QPrinter* printer, bool layOut) {
    m_view.SetPrinter(printer);
    // Outside page view there are no pages to redo, so the printer is just handed over, ready for
    // a later switch.
    if (layOut && m_view.IsPageView()) m_view.LayOutPagesAgain();
}

void CPrintViewAdapter::DrawPrintedPage(int index, QPainter& painter, const QRectF& target) {
    // The page was laid out on this paper: it fills the target.
    if (m_view.GetScore() && m_view.GetSong() && m_view.GetSong()->GetCurrentStaffArrangement())
        CPrintTarget::DrawPrintedPage(index, painter, target);
}

// Empty when the view has no document or one that is not a CQVDoc.
QString CPrintViewAdapter::DocumentPath() const {
    auto* document = dynamic_cast<CQVDoc*>(m_view.Document());
    return document ? document->GetPathName() : QString();
}

}  // namespace CX
