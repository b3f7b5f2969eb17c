#pragma once
// A notice service for window tests: records what was shown and answers as the test says.
#include "support/core/notices.h"

#include <deque>
#include <string>
#include <vector>

namespace tintara::test {

struct ShownNotice {
    std::string prompt;
    int style = 0;
    int timeoutMs = 0;
};

class ScriptedNotices : public NoticeService {
public:
    ScriptedNotices() { previous_ = setNoticeService(this); }
    ~ScriptedNotices() override { setNoticeService(previous_); }

    void showErrorBox(const std::string& text) override { errors.push_back(text); }
    int showPositioned(const std::string& prompt, int style, const std::string&, int, int, int timeoutMs) override
    {
        shown.push_back({prompt, style, timeoutMs});
        return kResultOk;
    }
    bool askYesNo(const std::string& prompt, const std::string&) override
    {
        questions.push_back(prompt);
        return answerYes;
    }
    bool askOkCancel(const std::string& prompt, const std::string&) override
    {
        questions.push_back(prompt);
        return answerYes;
    }
    FileDialogAnswer openFileDialog(const FileDialogRequest& request) override { return answerFile(request); }
    FileDialogAnswer saveFileDialog(const FileDialogRequest& request) override { return answerFile(request); }

    bool sawPrompt(const std::string& prompt) const
    {
        for (const auto& n : shown)
            if (n.prompt == prompt)
                return true;
        return false;
    }

    std::vector<ShownNotice> shown;
    std::vector<std::string> errors;
    std::vector<std::string> questions;
    std::vector<FileDialogRequest> fileRequests;
    std::deque<std::string> fileAnswers; // empty text = the user cancelled
    bool answerYes = true;

private:
    FileDialogAnswer answerFile(const FileDialogRequest& request)
    {
        fileRequests.push_back(request);
        FileDialogAnswer answer;
        if (!fileAnswers.empty()) {
            answer.path = fileAnswers.front();
            fileAnswers.pop_front();
            answer.accepted = !answer.path.empty();
        }
        return answer;
    }

    NoticeService* previous_ = nullptr;
};

} // namespace tintara::test
