#pragma once
// "Chord Name": a chord symbol's text typed by the user, previewed as it
// will be drawn, with buttons that insert the special symbols' characters.
#include <QString>

#include "app/shell/DialogWithHelp.h"

class QLineEdit;

namespace CX {

class CMusicPicture;

class CChordNameTextDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 426;
    explicit CChordNameTextDlg(const QString& text = QString(), QWidget* parent = nullptr);

    QString ChordText() const { return m_text; }
    QLineEdit* Edit() const { return m_edit; }
    CMusicPicture* Preview() const { return m_preview; }
    // Replaces the edit's selection with the text and gives it the focus.
    void Insert(const QString& text);
    void accept() override;

private:
    QLineEdit* m_edit;
    CMusicPicture* m_preview;
    QString m_text;
};

}  // namespace CX
