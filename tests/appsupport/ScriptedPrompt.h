/*
 * Lets tests run code that prompts without anyone there to answer. While an object lives it is the
 * current prompt service, and Ask keeps what it was given for the test to inspect afterwards.
 */
#pragma once

#include <QString>
#include <deque>
#include <vector>

#include "app/shell/PromptService.h"

namespace CX {

// Installs itself for its lifetime: records every prompt and gives the queued
// answers in turn (the default button's answer once the queue is empty).
class CScriptedPrompt : public CPromptService {
public:
    struct Shown {
        QString text;
        EPromptButtons buttons;
        EPromptIcon icon;
    };

    CScriptedPrompt() { SetCurrent(this); }
    // The current service becomes null, not the one that was set before, so the lifetimes of two
    // such objects must not overlap.
    ~CScriptedPrompt() override { SetCurrent(nullptr); }

    void Queue(EPromptAnswer answer) { m_answers.push_back(answer); }
    const std::vector<Shown>& Prompts() const { return m_shown; }

    // A queued answer is returned as it is, without a check that the prompt's buttons offer it.
    EPromptAnswer Ask(const QString& text, EPromptButtons buttons, EPromptIcon icon, QWidget*) override {
        m_shown.push_back({text, buttons, icon});
        if (!m_answers.empty()) {
            EPromptAnswer a = m_answers.front();
            m_answers.pop_front();
            return a;
        }
        switch (buttons) {
        case EPromptButtons::Ok:
        case EPromptButtons::OkCancel:
            return EPromptAnswer::Ok;
        case EPromptButtons::YesNo:
        case EPromptButtons::YesNoCancel:
            return EPromptAnswer::Yes;
        case EPromptButtons::YesNoDefaultNo:
            return EPromptAnswer::No;
        case EPromptButtons::RetryCancel:
            return EPromptAnswer::Retry;
        }
        return EPromptAnswer::Ok;
    }

private:
    std::deque<EPromptAnswer> m_answers;
    std::vector<Shown> m_shown;
};

}  // namespace CX
