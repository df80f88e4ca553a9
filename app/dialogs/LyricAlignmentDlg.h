#pragma once
// "Align Lyrics With Notes": how far (in ticks) a lyric may move left or
// right to meet its note.
#include "app/shell/DialogWithHelp.h"

namespace CX {

class CTickSpin;

class CLyricAlignmentDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 30300;

    CLyricAlignmentDlg(int left = 240, int right = 240, QWidget* parent = nullptr);

    // The arrows' position after a typed limit: the first step at least as
    // long as the note the limit stands for, else the last.
    static int PositionForLimit(int limit);
    // The note a limit shows (0: none).
    static int NoteForLimit(int limit);

    int Left() const { return m_left; }
    int Right() const { return m_right; }
    CTickSpin* LeftSpin() const { return m_leftSpin; }
    CTickSpin* RightSpin() const { return m_rightSpin; }

    void accept() override;

private:
    int m_left;
    int m_right;
    CTickSpin* m_leftSpin = nullptr;
    CTickSpin* m_rightSpin = nullptr;
};

}  // namespace CX
