#pragma once
// A check list of MIDI ports kept in byte order of their names (a name
// that begins another comes first), each item carrying its port.
#include <QListWidget>

namespace KE {
class CWindowsMidiPort;
}

namespace CX {

class CPortListBox : public QListWidget {
public:
    explicit CPortListBox(QWidget* parent = nullptr) : QListWidget(parent) {}

    // Adds the port in its sorted place.
    void AddPort(KE::CWindowsMidiPort* port, bool checked);
    KE::CWindowsMidiPort* PortAt(int row) const;
    bool IsChecked(int row) const;
    // Byte-wise comparison of two names, shorter first on a common start.
    static bool Before(const QByteArray& a, const QByteArray& b);
};

}  // namespace CX
