#pragma once
// Chooses one staff of the part; the list names the shown staves' tracks in
// part order.
#include <QString>

#include "app/shell/DialogWithHelp.h"

class QLabel;
class QListWidget;

namespace KE {
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

class CSelectTrackDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 430;

    CSelectTrackDlg(const QString& caption, KE::CStaffArrangement* part, KE::CTrack* preset, QWidget* parent = nullptr);

    void SetPrompt(const QString& prompt);
    KE::CTrack* Track() const { return m_track; }
    QListWidget* List() const { return m_list; }
    void accept() override;

private:
    QLabel* m_prompt = nullptr;
    QListWidget* m_list = nullptr;
    KE::CTrack* m_track = nullptr;
};

}  // namespace CX
