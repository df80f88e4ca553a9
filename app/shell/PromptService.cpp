/*
 * Turns the program's own prompt values into a modal Qt message box and its result back into an
 * EPromptAnswer. Callers reach Ask through Current, which picks the installed service if there is
 * one and the built-in one otherwise.
 */
#include "app/shell/PromptService.h"

#include <QApplication>
#include <QMessageBox>

namespace CX {

namespace {

// Not owned: whoever installs a service keeps it alive until SetCurrent replaces it.
CPromptService* g_installed = nullptr;

QMessageBox::StandardButtons ButtonsOf(EPromptButtons buttons) {
    switch (buttons) {
    case EPromptButtons::Ok:
        return QMessageBox::Ok;
    case EPromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case EPromptButtons::YesNo:
    case EPromptButtons::YesNoDefaultNo:
        return QMessageBox::Yes | QMessageBox::No;
    case EPromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case EPromptButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    // Reached only by a value outside the enumeration; the box still gets a button to close it.
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(EPromptIcon icon) {
    switch (icon) {
    case EPromptIcon::None:
        return QMessageBox::NoIcon;
    case EPromptIcon::Information:
        return QMessageBox::Information;
    case EPromptIcon::Warning:
        return QMessageBox::Warning;
    case EPromptIcon::Error:
        return QMessageBox::Critical;
    case EPromptIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

EPromptAnswer CPromptService::Ask(const QString& text, EPromptButtons buttons, EPromptIcon icon, QWidget* parent) {
    QMessageBox box(IconOf(icon), QApplication::applicationDisplayName(), text, ButtonsOf(buttons), parent);
    // Without this the choice of default button is left to Qt.
    if (buttons == EPromptButtons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return EPromptAnswer::Ok;
    case QMessageBox::Yes:
        return EPromptAnswer::Yes;
    case QMessageBox::No:
        return EPromptAnswer::No;
    case QMessageBox::Retry:
        return EPromptAnswer::Retry;
    // Whatever is not one of the four buttons above counts as Cancel.
    default:
        return EPromptAnswer::Cancel;
    }
}

CPromptService& CPromptService::Current() {
    // Made at the first call. The choice is made anew at every call, so a reference kept by a
    // caller does not follow a later SetCurrent.
    static CPromptService real;
    return g_installed ? *g_installed : real;
}

void CPromptService::SetCurrent(CPromptService* service) { g_installed = service; }

}  // namespace CX
