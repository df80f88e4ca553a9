#pragma once
// What printing, page setup and the MusicXML export need of a score view.
// The score view implements it; tests use a small view over a song.
#include <QRectF>

class QPainter;
class QPrinter;
class QWidget;

namespace KE {
class CScore;
class CSong;
class CUndoManager;
}  // namespace KE

namespace CX {

class CShellDocument;

class CPrintTarget {
public:
    virtual ~CPrintTarget() = default;

    virtual KE::CSong* PrintSong() = 0;
    virtual KE::CScore* PrintScore() = 0;
    virtual KE::CUndoManager* PrintUndoManager() = 0;
    virtual QWidget* PrintWidget() = 0;
    virtual CShellDocument* PrintDocument() { return nullptr; }
    virtual bool IsPlaying() const { return false; }

    // Page view (pages of the printed paper) against window view.
    virtual bool IsPageView() const = 0;
    // Switches the view's layout; `repaginate` lays the score out again.
    virtual void SetPageView(bool pageView) = 0;
    // The shown page as the index of its first measure, so that a
    // re-pagination keeps the view on the same music.
    virtual int ShownFirstMeasure() const { return 0; }
    virtual void ShowMeasure(int /*measure*/) {}
    // Re-engraves everything and lays the pages out again (blocking).
    virtual void ReEngraveAndLayOut() = 0;
    // Page view lays out on this printer's page at its resolution while it
    // prints (null: on its own page again); with layOut the pages are made
    // anew at once (blocking).
    virtual void UsePrinter(QPrinter* /*printer*/, bool /*layOut*/) {}
    // Draws page `index` as page view draws it, filling `target` device pixels.
    virtual void DrawPrintedPage(int index, QPainter& painter, const QRectF& target);
    // The document's path and title for proposed file names.
    virtual QString DocumentPath() const { return {}; }
};

}  // namespace CX
