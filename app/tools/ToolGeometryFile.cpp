/*
 * Writes a text file that tells where the measures, note heads and signs of the current page lie
 * on the screen. When an environment variable gives a path, an event filter on the view asks for a
 * write after paints and after key or mouse releases. The write collects the three lists afresh
 * from the page, in the view's own pixels, and adds the view's global origin while printing.
 * Nothing is kept between writes except the flag that one is already due.
 */
#include "app/tools/ToolGeometryFile.h"

#include <QEvent>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include "app/view/CantrixView.h"
#include "platform/core/AtomicFile.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/EngraveLink.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/DynamicMark.h"
#include "scrivel/symbols/KeySig.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/Tie.h"

namespace CX {

namespace {

// Two 32-unit staff steps from line to line.
constexpr int kStaffSpace = 64;

// Counts from 0 in the song's track order, so the third track gives 2. A missing song, a null
// track and a track that the walk does not meet all give -1.
int trackIndexOf(const CCantrixView& view, const KE::CTrack* track) {
    KE::CSong* song = view.GetSong();
    if (!song || !track) return -1;
    KE::POSITION pos = nullptr;
    int index = 0;
    for (KE::CTrack* t = song->GetFirstTrack(pos, 1); t; t = song->GetNextTrack(pos), ++index)
        if (t == track) return index;
    return -1;
}

// Without a page or a class nothing is visited. The visitor's return leaves only that one object,
// so a visitor that bails out skips its object and the walk goes on.
template <class Visit>
void forEachOfClass(const CCantrixView& view, const CRuntimeClass* cls, bool exact, long route, Visit visit) {
    KE::CScorePage* page = view.GetCurrentPage();
    if (!page || !cls) return;
    KE::CDescendentIterator it;
    for (KE::COndrel* o = page->GetFirstDescendentOfClass(it, cls, true, route, exact); o;
         o = page->GetNextDescendent(it))
        visit(o);
}

}  // namespace

std::vector<CToolGeometryFile::SNoteHead> CToolGeometryFile::NoteHeads(const CCantrixView& view) {
    std::vector<SNoteHead> heads;
    KE::CScoreServices* services = KE::CScoreServices::Get();
    if (!services) return heads;
    auto dc = view.ClientContextForRegion();
    forEachOfClass(view, services->NoteHeadClass(), true, 1, [&](KE::COndrel* head) {
        SNoteHead h;
        KE::COndrel* chord = services->GetChordOfNoteHead(head);
        // The chord's track is preferred; a head without a chord answers for itself.
        h.track = chord ? chord->GetTrack() : head->GetTrack();
        h.trackIndex = trackIndexOf(view, h.track);
        KE::CLocation location;
        // The engraving link is asked first, then the chord's own location. A head that gets a
        // location from neither is left out of the list, because it would have no measure or ticks
        // to report.
        if (KE::CEngraveLink* link = head->GetEngrave(); !link || !link->GetSliceLocation(location))
            if (!chord || !chord->GetOwnLocation(location)) return;
        h.measure = location.m_measure;
        h.ticks = location.m_slice.ToTicks();
        h.pitch = int(services->GetPitch(head));
        // The hit bounds are the head's own; the drawn ones reach along the stem.
        const CRect b = head->GetAbsoluteHitBounds(dc.get());
        h.center = view.PageToDevice(QRect(b.left, b.top, b.Width(), b.Height())).center();
        heads.push_back(h);
    });
    return heads;
}

std::vector<CToolGeometryFile::SStaffMeasure> CToolGeometryFile::StaffMeasures(const CCantrixView& view) {
    std::vector<SStaffMeasure> measures;
    KE::CScoreServices* services = KE::CScoreServices::Get();
    // The location finder below needs a KE::CPage as its root, so any other kind of page gives an
    // empty list.
    auto* page = dynamic_cast<KE::CPage*>(view.GetCurrentPage());
    if (!services || !page) return measures;
    auto dc = view.ClientContextForRegion();
    forEachOfClass(view, services->MeasureClass(), true, 0, [&](KE::COndrel* object) {
        auto* measure = dynamic_cast<KE::CMeasure*>(object);
        SStaffMeasure m;
        m.track = measure ? measure->GetTrack() : nullptr;
        m.trackIndex = trackIndexOf(view, m.track);
        // This test also guards the cast above: a failed cast leaves the track null, which makes
        // the index -1, so the measure pointer is not used below unless it is valid.
        if (m.trackIndex < 0) return;
        m.measure = measure->GetMeasureIndex();
        const KE::CLocation location(m.measure, KE::CSlice::FromTicks(0));
        const CRect b = measure->GetAbsoluteBounds(dc.get());
        m.rect = view.PageToDevice(QRect(b.left, b.top, b.Width(), b.Height()));
        // The location finder's distance from the staff's top at the measure's middle gives the top line.
        KE::CFindLocationRequest request;
        request.root = page;
        request.x = (b.left + b.right) / 2;
        request.y = (b.top + b.bottom) / 2;
        request.dc = dc.get();
        request.trackHint = m.track;
        KE::CFindLocation find(request);
        // The lines are taken only when the finder landed on this measure's own track, since an
        // offset into a neighbouring staff would place them wrongly. Otherwise both keep their
        // initial values and the measure is still listed.
        if (find.Find() && find.m_track == m.track) {
            // Going up from the probed point by its offset in the staff gives the top line, and
            // four spaces of 64 units reach the bottom one. With y 1000 and an offset of 128, the
            // rectangle starts at 872 and is 256 high.
            const QRect lines = view.PageToDevice(QRect(request.x, request.y - find.m_yInStaff, 1, 4 * kStaffSpace));
            m.topLine = lines.top();
            m.bottomLine = lines.bottom();
        }
        measures.push_back(m);
    });
    return measures;
}

std::vector<CToolGeometryFile::SSign> CToolGeometryFile::Signs(const CCantrixView& view) {
    std::vector<SSign> signs;
    KE::CScorePage* page = view.GetCurrentPage();
    if (!page) return signs;
    auto dc = view.ClientContextForRegion();
    // The signs come out grouped by class in this order, not in their order on the page.
    for (const CRuntimeClass* cls :
         {&KE::CClef::classCClef, &KE::CKeySig::classCKeySig, &KE::CMeter::classCMeter, &KE::CBarline::classCBarline,
          &KE::CRest::classCRest, &KE::CArticulation::classCArticulation, &KE::CDynamicMark::classCDynamicMark,
          &KE::CTie::classCTie}) {
        forEachOfClass(view, cls, true, 1, [&](KE::COndrel* o) {
            SSign s;
            // Drops the first character of the class name, so "CClef" is written as "Clef".
            s.kind = QString::fromLatin1(cls->m_lpszClassName + 1);
            KE::CLocation location;
            if (o->GetLocation(location)) {
                s.measure = location.m_measure;
                // A slice that is not normal is not converted to ticks; -1 marks it.
                s.ticks = location.m_slice.IsNormal() ? location.m_slice.ToTicks() : -1;
            }
            // A device point whose page point hits the sign itself: a tie's
            // arc misses its bounds' middle, and a page point may not survive
            // the rounding to pixels.
            const CRect b = o->GetAbsoluteHitBounds(dc.get());
            // The sign's own hit test over the grid; the page's walk for the answer only.
            auto hitsAt = [&](QPoint device) {
                const QPoint p = view.DeviceToPage(device);
                LONG part = 0;
                // Both tests must agree: where the page answers with another sign of the same
                // class, the point is refused, even if it lies on this one.
                return o->HitTest(p.x(), p.y(), 0, 0, dc.get(), part, KE::kOriginSentinel) &&
                       page->FindObjectAtAbsPoint(dc.get(), p.x(), p.y(), nullptr, cls, 0) == o;
            };
            auto deviceOf = [&](LONG x, LONG y) { return view.PageToDevice(QRect(x, y, 1, 1)).topLeft(); };
            QPoint at = deviceOf((b.left + b.right) / 2, (b.top + b.bottom) / 2);
            bool found = hitsAt(at);
            // Tries 31 by 31 points inside the bounds, row by row from the top, and leaves out the
            // edges. Multiplying before dividing keeps small signs from collapsing to one point:
            // for a width of 10, step 16 gives 5. Both loops stop on a hit, which leaves the point
            // in "at".
            for (int i = 1; i < 32 && !found; ++i)
                for (int j = 1; j < 32 && !found; ++j) {
                    at = deviceOf(b.left + b.Width() * j / 32, b.top + b.Height() * i / 32);
                    found = hitsAt(at);
                }
            // After a failed search "at" holds the last grid point, so the middle is restored and
            // the sign is listed all the same.
            if (!found) at = deviceOf((b.left + b.right) / 2, (b.top + b.bottom) / 2);
            s.center = at;
            signs.push_back(s);
        });
    }
    return signs;
}

// Each line starts with a word that tells its kind, followed by fields separated by spaces.
// Positions are moved by the view's origin, widths and heights are not: x 30 in a view at 200 is
// written as 230. The result is that of the file write.
bool CToolGeometryFile::Write(const CCantrixView& view, const QString& path, const QStringList& extra) {
    QString text;
    QTextStream out(&text);
    const QPoint origin = view.mapToGlobal(QPoint(0, 0));
    out << "view " << origin.x() << ' ' << origin.y() << ' ' << view.width() << ' ' << view.height() << '\n';
    for (const SStaffMeasure& m : StaffMeasures(view))
        out << "measure " << m.trackIndex << ' ' << m.measure << ' ' << m.rect.x() + origin.x() << ' '
            << m.rect.y() + origin.y() << ' ' << m.rect.width() << ' ' << m.rect.height() << ' '
            << m.topLine + origin.y() << ' ' << m.bottomLine + origin.y() << '\n';
    for (const SNoteHead& h : NoteHeads(view))
        out << "note " << h.trackIndex << ' ' << h.measure << ' ' << h.ticks << ' ' << h.pitch << ' '
            << h.center.x() + origin.x() << ' ' << h.center.y() + origin.y() << '\n';
    for (const SSign& s : Signs(view))
        out << "sign " << s.kind << ' ' << s.measure << ' ' << s.ticks << ' ' << s.center.x() + origin.x() << ' '
            << s.center.y() + origin.y() << '\n';
    out << "selected " << (view.GetScore() ? view.GetScore()->GetSelectionCount() : 0) << '\n';
    for (const QString& line : extra) out << line << '\n';
    out.flush();
    // The byte array is named so that its buffer outlives the call that reads it.
    const QByteArray bytes = text.toUtf8();
    return CAtomicFile::Write(QFile::encodeName(path).toStdString(), bytes.constData(), std::size_t(bytes.size()));
}

namespace {

// Writes once the event that asked for it is handled.
class CGeometryWatch : public QObject {
public:
    // The view becomes the parent and deletes the watch with itself, so the plain view pointer
    // stays valid for the watch's working life.
    CGeometryWatch(CCantrixView* view, QString path, std::function<QStringList()> extra)
        : QObject(view), m_view(view), m_path(std::move(path)), m_extra(std::move(extra)) {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // After a paint, and after input that may change only the tools' state.
        const QEvent::Type type = event->type();
        const bool due = type == QEvent::Paint || type == QEvent::KeyRelease || type == QEvent::MouseButtonRelease;
        // Requests that come while a write is due are folded into it: three paints before the
        // timer fires give one write.
        if (watched == m_view && due && !m_pending) {
            m_pending = true;
            // The filter runs before the view handles the event, so writing here would show the
            // old state. A zero timer waits for the event loop, and with the watch as its context
            // it is dropped if the watch is destroyed first.
            QTimer::singleShot(0, this, [this] {
                // Cleared before the write, so that an event arriving during it can ask for
                // another.
                m_pending = false;
                // Calling an empty std::function throws, so a missing callback is replaced by an
                // empty list.
                CToolGeometryFile::Write(*m_view, m_path, m_extra ? m_extra() : QStringList());
            });
        }
        // False lets the view handle the event as usual.
        return false;
    }

private:
    CCantrixView* m_view;
    QString m_path;
    std::function<QStringList()> m_extra;
    bool m_pending = false;
};

}  // namespace

// An unset or empty variable, or a null view, installs nothing. The callback runs again at each
// write, so whatever it refers to must live as long as the view.
void CToolGeometryFile::InstallIfAsked(CCantrixView* view, std::function<QStringList()> extra) {
    const QString path = qEnvironmentVariable(kVariable);
    if (view && !path.isEmpty()) new CGeometryWatch(view, path, std::move(extra));
}

}  // namespace CX
