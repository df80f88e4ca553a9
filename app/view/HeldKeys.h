#pragma once
// Which keys are down now: the view's letter and function-key chords (Z with
// an arrow zooms, R stretches, P clicks the cursor) ask it, since Qt cannot
// ask a key's state. One application event filter keeps the set; repeats of
// a held key change nothing.
#include <QObject>
#include <QSet>

namespace CX {

class CHeldKeys : public QObject {
public:
    // Installs the filter on the application the first time.
    static CHeldKeys& Instance();

    bool IsDown(int key) const { return m_down.contains(key); }
    // Tests and focus changes.
    void Press(int key) { m_down.insert(key); }
    void Release(int key) { m_down.remove(key); }
    void Clear() { m_down.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CHeldKeys() = default;
    QSet<int> m_down;
};

}  // namespace CX
