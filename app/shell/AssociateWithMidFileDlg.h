#pragma once
// "Associate Cantrix with .OND, .MID and .KAR Files": which types the
// desktop opens with this program. MIDI and karaoke files are one type, so
// their boxes go together.
#include <QDialog>

class QCheckBox;

namespace CX {

class CFileAssociations;

class CAssociateWithMidFileDlg : public QDialog {
public:
    explicit CAssociateWithMidFileDlg(CFileAssociations& associations, QWidget* parent = nullptr);

    QCheckBox* MidiBox() const { return m_midi; }
    QCheckBox* KarBox() const { return m_kar; }
    QCheckBox* SongBox() const { return m_song; }

    void accept() override;

private:
    CFileAssociations& m_associations;
    QCheckBox* m_midi;
    QCheckBox* m_kar;
    QCheckBox* m_song;
};

}  // namespace CX
