#pragma once

#include <QColor>
#include <QMap>
#include <QToolBar>
#include <QVector>
#include <functional>

#include "app/shell/CommandId.h"
#include "app/shell/CommandTarget.h"

class QAction;
class QLabel;
class QSlider;
class QSpinBox;
class QToolButton;

namespace CX {

class CMainFrame;

// The transport bar above a score view: playback and recording, the
// metronome, the tempo figure with a percentage that scales the tempo while
// playing, the volume, page and window view, the mouse modes, undo and redo,
// zoom and the song clock.
class CMainToolBar : public QToolBar, public CCommandTarget {
public:
    static constexpr int kSongTime = CommandId::ToolbarSongTime;
    static constexpr int kMetronome = CommandId::ToolbarMetronome;
    static constexpr int kTempoFigure = CommandId::ToolbarTempo;
    static constexpr int kMinPercent = 10;
    static constexpr int kMaxPercent = 300;

    // The buttons in order; 0 is a separator.
    static const std::vector<int>& ButtonIds();

    explicit CMainToolBar(CMainFrame* frame, QWidget* parent = nullptr);

    bool OnCommand(int id) override;

    // The bar's widgets, its buttons made (see BuildButtons).
    QAction* Action(int id) const;
    QToolButton* Button(int id) const;
    // Keeps only the song time and the first two transport buttons.
    void ShowMinimalButtons();

    // ---- tempo percent
    void SetTempoPercent(int percent);
    // 0 up one, 1 down one, 2 back to 100.
    void StepTempoPercent(int how);
    int GetTempoPercent() const;
    void ApplyTempoScale();
    QSpinBox* PercentBox() const;

    // ---- tempo figure
    // Beats per minute of the beat from microseconds per quarter note; a
    // tempo under 1000 counts as one millisecond.
    static int TempoFigure(int microsPerQuarter, int beatLength);
    // The command whose icon shows the beat note of the length.
    static int BeatIconCommand(int beatLength);
    void ShowTempo(int microsPerQuarter, int beatLength);
    void UpdateTempoFigure();
    QString TempoText() const;
    int TempoIconCommand() const { return m_iconCommand; }
    int BeatLength() const { return m_beatLength; }
    // From the frame's idle update: the tempo where the active view plays.
    void OnIdleUpdate();

    // ---- volume
    // 0 up two, 1 down two, 2 back to 50.
    void StepVolume(int how);
    int GetVolume() const;
    QSlider* VolumeSlider() const;

    // ---- song clock
    void ShowSongTime(int seconds, bool blank = false);
    void ClearSongTime() { ShowSongTime(0, true); }
    QString SongTimeText() const;
    QColor SongTimeColor() const;

    // Pressed looks and tooltips from the frame's and the view's state.
    void UpdateButtonStates();

    // ---- what the score view and the sequencer supply
    // Tempo in force and beat length where the active view plays.
    void SetTempoSource(std::function<bool(int& microsPerQuarter, int& beatLength)> source) {
        m_tempoSource = std::move(source);
    }
    // Receives the tempo scale (100 / percent) while playing.
    void SetTempoScaleSink(std::function<void(double)> sink) { m_scaleSink = std::move(sink); }
    // The tempo scale now (fast forward shows below 0.201).
    void SetTempoScaleQuery(std::function<double()> query) { m_scaleQuery = std::move(query); }
    void SetVolumeSink(std::function<void(int)> sink) { m_volumeSink = std::move(sink); }
    void SetRecordingQuery(std::function<bool()> query) { m_recording = std::move(query); }
    // Opens the tempo dialog with the percent.
    void SetTempoDialog(std::function<void(int percent)> open) { m_tempoDialog = std::move(open); }

    // The bar starts hidden: its buttons are made as it is first shown on a
    // visible frame or asked for, or once the frame has painted; its
    // pictures, some looked up in the desktop's icon theme, as it is first shown.
    void BuildButtons();
    bool ButtonsBuilt() const { return m_built; }
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void AddButton(int id);
    // The action of a button already made; never makes the buttons.
    QAction* made(int id) const { return m_actions.value(id); }
    void MakeIcons();
    void OnTriggered(int id);
    void SetButtonTip(int id, const QString& text);
    void SetPressed(int id, bool on);

    CMainFrame* m_frame;
    QMap<int, QAction*> m_actions;
    QVector<int> m_iconsToMake;
    QLabel* m_songTime = nullptr;
    QSpinBox* m_percent = nullptr;
    QSlider* m_volume = nullptr;
    int m_tempoPercent = 100;
    int m_beatLength = 480;
    int m_figure = 120;
    int m_iconCommand = CommandId::ToolbarBeatIcon4021;
    bool m_built = false;
    // The clock's time until its label is made.
    int m_songSeconds = 0;
    bool m_songBlank = false;
    std::function<bool(int&, int&)> m_tempoSource;
    std::function<void(double)> m_scaleSink;
    std::function<double()> m_scaleQuery;
    std::function<void(int)> m_volumeSink;
    std::function<bool()> m_recording;
    std::function<void(int)> m_tempoDialog;
};

}  // namespace CX
