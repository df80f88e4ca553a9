#pragma once
// "Hide Lyrics in Selected Staves": the staves of a part whose lyrics are
// hidden. The staves of the view's staff range and those already hiding
// their lyrics start selected.
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QListWidget;

namespace KE {
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

class CHideLyricsDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2044;

    // `rangeFirst` and `rangeLast` bound the view's staff range (null: none);
    // with `visibleOnly` hidden staves are not offered.
    CHideLyricsDlg(const QString& caption, KE::CStaffArrangement& part, bool visibleOnly, KE::CTrack* rangeFirst,
                   KE::CTrack* rangeLast, QWidget* parent = nullptr);

    // The chosen tracks; with nothing selected OK leaves the list as it was.
    void SetTracks(std::vector<KE::CTrack*> tracks) { m_tracks = std::move(tracks); }
    const std::vector<KE::CTrack*>& Tracks() const { return m_tracks; }
    QListWidget* StaffList() const { return m_list; }

    void accept() override;

private:
    std::vector<KE::CTrack*> m_tracks;
    QListWidget* m_list = nullptr;
};

}  // namespace CX
