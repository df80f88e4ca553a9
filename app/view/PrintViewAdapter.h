/*
 * Declares the adapter that lets print code work on a score view through CPrintTarget alone. It
 * holds no state beyond the view, so adapters can be made on the stack for a single command.
 */
#pragma once
// The score view as printing, page setup and the MusicXML export see it.
#include "app/view/PrintTarget.h"

namespace CX {

class CQVView;

class CPrintViewAdapter : public CPrintTarget {
public:
    explicit CPrintViewAdapter(CQVView& view) : m_view(view) {}

    KE::CSong* PrintSong() override;
    KE::CScore* PrintScore() override;
    KE::CUndoManager* PrintUndoManager() override;
    QWidget* PrintWidget() override;
    CShellDocument* PrintDocument() override;
    bool IsPlaying() const override;
    bool IsPageView() const override;
    void SetPageView(bool pageView) override;
    int ShownFirstMeasure() const override;
    void ShowMeasure(int measure) override;
    void ReEngraveAndLayOut() override;
    void UsePrinter(QPrinter* printer, bool layOut) override;
    void DrawPrintedPage(int index, QPainter& painter, const QRectF& target) override;
    QString DocumentPath() const override;

private:
    // Not owned; the view has to outlive the adapter.
    CQVView& m_view;
};

}  // namespace CX
