/*
 * Checks that a scripted prompt takes the place of the current prompt service while it lives,
 * records each question and gives the real service back when destroyed.
 */
#include <gtest/gtest.h>

#include "tests/appsupport/ScriptedPrompt.h"

namespace CX {

TEST(PromptServiceTest, ScriptedPromptAnswersInTurnAndRestoresTheRealOne) {
    CPromptService& real = CPromptService::Current();
    {
        CScriptedPrompt prompt;
        prompt.Queue(EPromptAnswer::No);
        EXPECT_EQ(&CPromptService::Current(), &prompt);
        EXPECT_EQ(CPromptService::Current().Ask("Save changes?", EPromptButtons::YesNoCancel), EPromptAnswer::No);
        // Nothing is queued any more, so the default answer, Yes, is expected.
        EXPECT_EQ(CPromptService::Current().Ask("Again?", EPromptButtons::YesNo), EPromptAnswer::Yes);
        ASSERT_EQ(prompt.Prompts().size(), 2u);
        EXPECT_EQ(prompt.Prompts()[0].text, "Save changes?");
    }
    EXPECT_EQ(&CPromptService::Current(), &real);
}

}  // namespace CX
