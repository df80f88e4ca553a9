#pragma once
// "Remove Measures": the range of measures the score view's command deletes
// from every staff. Shows displayed measure numbers; after OK the two values
// are measure indexes (counted from 0).
#include "app/shell/DialogWithHelp.h"

class QLineEdit;

namespace KE {
class CSong;
}

namespace CX {

class CDeleteMeasureDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1605;

    // `firstNumber`/`lastNumber`: the song's displayed numbering; the range
    // comes in as indexes.
    CDeleteMeasureDlg(int firstNumber, int lastNumber, int fromIndex, int toIndex, QWidget* parent = nullptr);
    // The song's numbering, the whole song's last measure as the range.
    explicit CDeleteMeasureDlg(KE::CSong& song, QWidget* parent = nullptr);

    // Measure indexes after Accepted (displayed numbers while open).
    int From() const { return m_from; }
    int To() const { return m_to; }
    int FirstNumber() const { return m_firstNumber; }
    int LastNumber() const { return m_lastNumber; }

    QLineEdit* FromEdit() const { return m_fromEdit; }
    QLineEdit* ToEdit() const { return m_toEdit; }

    void accept() override;

    // Runs the dialog over the view's range (indexes in and out); false when cancelled.
    static bool Ask(KE::CSong& song, int& fromIndex, int& toIndex, QWidget* parent = nullptr);

private:
    void build();
    bool readFields();

    int m_firstNumber;
    int m_lastNumber;
    int m_from;
    int m_to;
    QLineEdit* m_fromEdit = nullptr;
    QLineEdit* m_toEdit = nullptr;
};

}  // namespace CX
