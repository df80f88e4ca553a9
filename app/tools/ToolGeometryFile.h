#pragma once
// Test tooling: where the score's note heads and staff measures lie on the
// screen, so that a test driving the real program clicks at points the
// engine laid out. The program writes the file when CANTRIX_TEST_GEOMETRY
// names one, after every repaint of a score view and after its keys and clicks.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace KE {
class CTrack;
}

namespace CX {

class CCantrixView;

class CToolGeometryFile {
public:
    static constexpr const char* kVariable = "CANTRIX_TEST_GEOMETRY";

    struct SNoteHead {
        KE::CTrack* track = nullptr;
        int trackIndex = 0;
        long measure = 0;
        long ticks = 0;
        int pitch = 0;
        QPoint center;  // view pixels
    };
    struct SStaffMeasure {
        KE::CTrack* track = nullptr;
        int trackIndex = 0;
        long measure = 0;
        QRect rect;          // view pixels
        int topLine = 0;     // y of the top staff line, view pixels
        int bottomLine = 0;  // y of the bottom staff line
    };

    // A sign a click may select: a clef, key or meter, barline, rest or mark.
    struct SSign {
        QString kind;  // the engine's class name without its leading C
        long measure = -1;
        long ticks = -1;  // -1: the sign has no place of its own
        QPoint center;    // view pixels
    };

    // The note heads, staff measures and signs of the page the view shows.
    static std::vector<SNoteHead> NoteHeads(const CCantrixView& view);
    static std::vector<SStaffMeasure> StaffMeasures(const CCantrixView& view);
    static std::vector<SSign> Signs(const CCantrixView& view);

    // Writes the view's geometry in screen pixels, one item a line:
    //   view X Y W H
    //   measure TRACK MEASURE X Y W H TOPLINE BOTTOMLINE
    //   note TRACK MEASURE TICKS PITCH X Y
    //   sign KIND MEASURE TICKS X Y
    //   selected COUNT
    // then the caller's own lines (the tools' state).
    static bool Write(const CCantrixView& view, const QString& path, const QStringList& extra = {});
    // Writes after each repaint, key and click of the view, when the variable names a file.
    static void InstallIfAsked(CCantrixView* view, std::function<QStringList()> extra = {});
};

}  // namespace CX
