#pragma once
// The part selector: a drop-down list of the song's parts that makes the
// chosen one current. Its listing rule (the first "Conductor" part first,
// the others by name, the reserved temporary part never) is shared with
// the parts dialog.
#include <QComboBox>

#include <vector>

namespace KE {
class CListStaffArrangement;
class CSong;
class CStaffArrangement;
}  // namespace KE

namespace CX {

class CCantrixView;

class CPartComboBox : public QComboBox {
public:
    static constexpr const char* kTemporaryPartName = "<~TemporaryPart~>";

    explicit CPartComboBox(QWidget* parent = nullptr);

    // The parts in listing order.
    static std::vector<KE::CStaffArrangement*> ListedParts(const KE::CListStaffArrangement* parts);

    // Rebuilds the list and selects the current part (the first item when it
    // is not listed).
    void FillParts(KE::CSong* song);
    KE::CStaffArrangement* PartAt(int index) const;
    // Makes the chosen part current in one "Select Part" step; null when
    // nothing happened (the song plays, or no part is chosen).
    KE::CStaffArrangement* SelectPart(CCantrixView& view);
    // The same on a song without a view (its own transaction).
    static bool MakePartCurrent(KE::CSong& song, KE::CStaffArrangement* part);
};

}  // namespace CX
