#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace CX {

class CShellDocument;

// View kinds the window's bars are chosen by.
enum class EViewKind { StartPage = 0, Score = 1, WebPage = 3, Html = 7, ChordChart = 8 };

// What the frames need of a view until the score view exists. Every child
// frame holds one view; the start page is a view of kind StartPage.
class CShellView : public QWidget {
public:
    using QWidget::QWidget;

    virtual EViewKind Kind() const = 0;
    virtual CShellDocument* Document() const { return nullptr; }
    // The view's own command handling, ahead of its document.
    virtual bool OnCommand(int /*id*/) { return false; }

    virtual bool IsPrinting() const { return false; }
    virtual bool IsTextEditorActive() const { return false; }
    virtual void StartPractice(int /*mode*/) {}
    // Re-engraves from the measure (10000: everything) and re-paginates.
    virtual void ReEngrave(int /*measure*/) {}
    // Empties the score's object selection and the region selection.
    virtual void ClearSelections() {}
    // Scrolls back into the valid range after a layout finished.
    virtual void ShowMeasure(int /*measure*/) {}
    // An idle step: a view that shows no page yet waits for a running layout,
    // or else engraves and lays out the whole score again.
    virtual void RefreshIfNoPage() {}

    // Current page index and page count (-1 while the layout worker runs);
    // false when the view has no pages.
    virtual bool GetPageInfo(int& /*index*/, int& /*count*/) const { return false; }
    virtual bool IsPageView() const { return true; }
    virtual int FirstPageNumber() const { return 1; }
    virtual void GoToPage(int /*index*/) {}

    // Texts of the status bar's location panes.
    virtual QString TrackUnderMouseText() const { return {}; }
    virtual QString LocationUnderMouseText() const { return {}; }
    // Besides the mouse's place, what those texts depend on: the page shown
    // (its index, its measures and the layout's generation of it, which moves
    // when a layout may have changed what the page holds; a layout that only
    // made the page object anew leaves it), its scroll and zoom. `live` while
    // they follow what moves by itself (a playback), so that they are asked
    // for at every idle update.
    struct SUnderMouse {
        int pageIndex = -1;
        long firstMeasure = -1;
        long measureCount = 0;
        unsigned long long generation = 0;
        int scrollX = 0;
        int scrollY = 0;
        double zoom = 0;
        bool pageView = true;
        bool live = true;
        bool operator==(const SUnderMouse&) const = default;
    };
    virtual SUnderMouse UnderMouseContext() const { return {}; }
    // What the main toolbar's song clock shows while this view is active:
    // the last time its own playback or count-in showed.
    virtual int SongTimeSeconds() const { return 0; }

    // The song's parts for the menu bar's part selector.
    virtual QStringList PartNames() const { return {}; }
    virtual int CurrentPart() const { return 0; }
    virtual void SelectPart(int /*index*/) {}
};

}  // namespace CX
