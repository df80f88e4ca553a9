#pragma once
// "Anticipate Page Turn": how many ticks before a page's first note the page
// turns while a song plays. The arrows step through the usual note lengths;
// any other number may be typed.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace CX {

class CAppSettings;

class CPageTurnDlg : public QDialog {
public:
    static constexpr int kStepCount = 10;
    static constexpr int kSteps[kStepCount] = {120, 180, 240, 360, 480, 720, 960, 1440, 1920, 2880};
    // Where the arrows stand when the value is none of the steps.
    static constexpr int kMiddleStep = 4;
    static constexpr int kDefaultTicks = 480;

    // settings may be null: then the default buttons do nothing.
    CPageTurnDlg(int ticks, CAppSettings* settings, QWidget* parent = nullptr);

    int GetTicks() const { return m_ticks; }
    int GetStepIndex() const { return m_step; }
    // One arrow step: the next (or previous) value of the table.
    void Step(bool up);
    void SaveAsDefault();
    void RestoreDefault();

    QLineEdit* TicksEdit() const { return m_edit; }
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }
    QPushButton* SaveDefaultButton() const { return m_save; }
    QPushButton* RestoreDefaultButton() const { return m_restore; }

private:
    void show(int ticks);
    void onTextEdited(const QString& text);

    CAppSettings* m_settings;
    int m_ticks = 0;
    int m_step = kMiddleStep;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_restore = nullptr;
    QWidget* m_preview = nullptr;
};

}  // namespace CX
