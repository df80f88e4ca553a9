#pragma once
// The chord chart: the song's title and, for each lyric line, its chord
// names over it, in a document window of the main frame where the text can
// be edited (bold, size), printed and saved as rich or plain text. The chart
// is made once from the song; later edits of either leave the other alone.
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

#include "app/shell/ShellView.h"
#include "scrivel/chords/ChordChartBuilder.h"

class QMenuBar;
class QPrinter;
class QTextDocument;
class QTextEdit;

namespace KE {
class CSong;
class CTrack;
}  // namespace KE

namespace CX {

class CCantrixView;

class CChordChartView : public CShellView {
public:
    CChordChartView(const QString& title, const std::vector<KE::SChordChartLine>& lines, int pointSize,
                    QWidget* parent = nullptr);

    // The chart's rich text as it is first made: bold 18-point title, two
    // line breaks, the chart lines at the point size (no closing brace).
    static std::string BuildChartText(const std::string& title, const std::vector<KE::SChordChartLine>& lines,
                                      int pointSize);
    // The next size in twips for the font-size commands (unchanged when the
    // size cannot go down further).
    static int StepFontSize(int twips, bool increase);
    // The document as a complete RTF file, the user's edits included.
    static std::string DocumentToRtf(const QTextDocument& document);

    // ".rtf" (exactly) writes rich text, anything else plain text; false on a
    // write failure, with the reason.
    bool SaveTo(const QString& path, QString& error);
    // Prints the pages the printer's range names (all when none).
    void PrintTo(QPrinter& printer);
    void ChangeFontSize(bool increase);
    void ToggleBold();

    EViewKind Kind() const override { return EViewKind::ChordChart; }

    QTextEdit* Editor() const { return m_edit; }
    QMenuBar* MenuBar() const { return m_menuBar; }
    int PointSize() const { return m_pointSize; }
    int EntryCountTimesTwo() const { return m_entries2; }

    void OnSave();
    void OnPrint();

protected:
    // Activating the chart shows the main window's chord-chart bars.
    bool event(QEvent* e) override;
    // The chart's keys (Ctrl+S, Ctrl+P, Ctrl+B, Ctrl+Numpad+/-) go to the
    // chart while its text has the focus, ahead of the main window's.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QTextEdit* m_edit;
    QMenuBar* m_menuBar = nullptr;
    int m_pointSize;
    int m_entries2;
};

// Makes the view's chord chart (closing the one it had) for the lyric track
// (null: chords alone) and shows it as a child window of the main frame
// (a window of its own when no main frame holds the view); null without a
// song.
CChordChartView* OpenChordChart(CCantrixView* view, KE::CSong* song, const KE::CTrack* lyricTrack, int pointSize);

}  // namespace CX
