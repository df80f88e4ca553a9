#pragma once
// Transposing instruments: the fixed table of instruments and their
// transpositions (semitones the sounding pitch lies from the written one),
// the guess of an instrument from a staff name, and the dialog that picks
// one ("Select Type of Transposing Instrument").
#include <QString>

#include "app/shell/DialogWithHelp.h"

class QListWidget;

namespace CX {

struct STransposingInstrument {
    const char* name;
    int transposition;
};

class CTransposingInstrumentTypeDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 506;
    static constexpr int kInstrumentCount = 31;
    static const STransposingInstrument kInstruments[kInstrumentCount];

    // The best row for the staff name by shared word beginnings; row 0 ("no
    // transposition") when no row scores 5.
    static int FindInstrument(const QString& staffName);
    static int Score(const QString& staffName, const QString& instrument);
    // The best row's transposition; found when that row is not row 0.
    static int LookUpTransposition(const QString& staffName, bool& found);

    explicit CTransposingInstrumentTypeDlg(const QString& staffName, QWidget* parent = nullptr);

    int Transposition() const { return m_transposition; }
    QListWidget* List() const { return m_list; }

    // No row chosen closes as Cancel.
    void accept() override;

private:
    int m_transposition = 0;
    QListWidget* m_list = nullptr;
};

}  // namespace CX
