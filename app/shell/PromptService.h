#pragma once

#include <QString>

class QWidget;

namespace CX {

// YesNoDefaultNo: Yes and No, with No the button Enter presses.
enum class EPromptButtons { Ok, OkCancel, YesNo, YesNoDefaultNo, YesNoCancel, RetryCancel };
enum class EPromptIcon { None, Information, Warning, Error, Question };
enum class EPromptAnswer { Ok, Cancel, Yes, No, Retry };

// Every message box of the program goes through the current prompt service,
// so that tests can read what would have been shown and answer it.
class CPromptService {
public:
    virtual ~CPromptService() = default;

    virtual EPromptAnswer Ask(const QString& text, EPromptButtons buttons = EPromptButtons::Ok,
                              EPromptIcon icon = EPromptIcon::None, QWidget* parent = nullptr);

    // The service in use; the one that shows real message boxes unless a test
    // installed its own. Passing nullptr goes back to the real one.
    static CPromptService& Current();
    static void SetCurrent(CPromptService* service);
};

}  // namespace CX
