#pragma once
// The program's QApplication: every event is delivered through the
// application object's guard, so that an exception escaping a handler rolls
// the open edit back and is reported instead of ending the program.
#include <QApplication>

namespace CX {

class CShellApplication : public QApplication {
public:
    CShellApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace CX
