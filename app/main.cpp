#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Ondrel");
    QApplication::setApplicationName("Cantrix");
    return 0;
}
