#pragma once
// Chooses a source staff, a target staff and a region for copying objects of
// one kind between staves ("Copy Lyrics Between Staves"). Measures are shown
// as measure index + 1.
#include <QString>

#include "app/shell/DialogWithHelp.h"
#include "scrivel/foundation/Location.h"

class QComboBox;
class QLineEdit;

namespace KE {
class CSong;
class CTrack;
}  // namespace KE

namespace CX {

class CCopyObjectForRangeDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1795;

    // `to` may be null: no target is preselected.
    CCopyObjectForRangeDlg(const QString& caption, int objectKind, KE::CSong& song, KE::CTrack* from, KE::CTrack* to,
                           const KE::CLocation& fromLocation, const KE::CLocation& toLocation,
                           QWidget* parent = nullptr);

    int ObjectKind() const { return m_objectKind; }
    KE::CTrack* FromStaff() const { return m_fromStaff; }
    KE::CTrack* ToStaff() const { return m_toStaff; }
    const KE::CLocation& FromLocation() const { return m_fromLocation; }
    const KE::CLocation& ToLocation() const { return m_toLocation; }

    QComboBox* FromCombo() const { return m_fromCombo; }
    QComboBox* ToCombo() const { return m_toCombo; }
    // Measure, beat and tick fields: 0..2 the "from" row, 3..5 the "to" row.
    QLineEdit* Field(int index) const { return m_fields[index]; }

    void accept() override;

private:
    void showLocation(const KE::CLocation& location, int first);
    KE::CLocation locationOf(int measure, int beat, int tick) const;

    int m_objectKind;
    KE::CSong& m_song;
    KE::CTrack* m_fromStaff;
    KE::CTrack* m_toStaff;
    KE::CLocation m_fromLocation, m_toLocation;
    QComboBox* m_fromCombo = nullptr;
    QComboBox* m_toCombo = nullptr;
    QLineEdit* m_fields[6] = {};
};

}  // namespace CX
