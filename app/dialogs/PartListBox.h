#pragma once
// A list of the song's parts by name that hands the chosen ones back. Dialogs
// that act on several parts at once fill it when they open, wire their
// select-all and select-none buttons to it and collect the choice on OK.
#include <QListWidget>

#include <vector>

namespace KE {
class CSong;
class CStaffArrangement;
}  // namespace KE

namespace CX {

class CStaffArrangementListBox : public QListWidget {
public:
    explicit CStaffArrangementListBox(QWidget* parent = nullptr);

    // The parts in part-list order; with `bridgePartsOnly` only those the
    // accompaniment exchange made. In multiple mode all start selected.
    void FillWithParts(KE::CSong* song, bool singleSelection, bool bridgePartsOnly = false);
    void SelectAllParts();
    void SelectNoParts();
    // Empties `parts`, then appends the chosen parts in list order.
    void GetSelectedParts(std::vector<KE::CStaffArrangement*>& parts) const;
    bool IsSingleSelection() const { return m_single; }
    KE::CStaffArrangement* PartAt(int row) const;

private:
    bool m_single = false;
};

}  // namespace CX
