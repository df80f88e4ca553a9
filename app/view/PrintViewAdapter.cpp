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
KE::CUndoManager* CPrintViewAdapter::PrintUndoManager() {
    return m_view.GetSong() ? m_view.GetSong()->GetUndoManager() : nullptr;
}
QWidget* CPrintViewAdapter::PrintWidget() { return &m_view; }
CShellDocument* CPrintViewAdapter::PrintDocument() { return m_view.Document(); }
bool CPrintViewAdapter::IsPlaying() const { return m_view.IsPlaying(); }
bool CPrintViewAdapter::IsPageView() const { return m_view.IsPageView(); }

void CPrintViewAdapter::SetPageView(bool pageView) {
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

void CPrintViewAdapter::DrawPrintedPage(int index, QPainter& painter, const QRectF& target) {
    KE::CScore* score = m_view.GetScore();
    KE::CSong* song = m_view.GetSong();
    if (!score || !song || !song->GetCurrentStaffArrangement()) return;
    // The paper's width in inches gives the device resolution of the target.
    double w = 0, h = 0;
    KE::GetPaperInches(song->GetCurrentStaffArrangement()->GetPageOptions(), w, h);
    painter.save();
    painter.translate(target.topLeft());
    CQVView::DrawScorePage(*score, index, painter, w > 0 ? target.width() / w : 600.0);
    painter.restore();
}

QString CPrintViewAdapter::DocumentPath() const {
    auto* document = dynamic_cast<CQVDoc*>(m_view.Document());
    return document ? document->GetPathName() : QString();
}

}  // namespace CX
