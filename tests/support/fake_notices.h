#pragma once
// A scripted stand-in for the boxes and dialogs that answer the user. It records everything that
// was shown and answers as the test scripted it, so nothing ever waits for a person:
//
//     tintara::testing::FakeNotices ui;            // handed to what reports, or installed as the
//                                                   // program's service by ScopedFakeNotices
//     ui.answers = {true};                          // the next question is answered Yes
//     ui.openAnswers.push_back({true, "/tmp/a.ini", 1});
//     ... run the code ...
//     EXPECT_EQ(ui.lastNotice().prompt, "Save picture complete");
//
// Unscripted questions are answered with defaultAnswer, unscripted dialogs are cancelled and
// positioned notices return kResultOk.
#include "core/base/notices.h"

#include <deque>
#include <string>
#include <vector>

namespace tintara::testing {

struct ShownNotice {
    std::string prompt;
    int style = 0;
    std::string title;
    int left = 0;
    int top = 0;
    int timeoutMs = 0;
};

struct AskedQuestion {
    enum Kind { YesNo, OkCancel };
    Kind kind = YesNo;
    std::string prompt;
    std::string title;
    bool enterMeansNo = false; // asked to throw work away: Enter answers No (Cancel)
};

class FakeNotices : public NoticeService {
public:
    // What was shown, in order.
    std::vector<std::string> errors;
    std::vector<ShownNotice> notices;
    std::vector<ShownNotice> messages; // the ordinary centred boxes, which also count as notices
    std::vector<AskedQuestion> questions;
    std::vector<FileDialogRequest> openRequests;
    std::vector<FileDialogRequest> saveRequests;

    // The script, used up from the front.
    std::deque<bool> answers;
    bool defaultAnswer = false;
    std::deque<int> noticeResults;
    std::deque<FileDialogAnswer> openAnswers;
    std::deque<FileDialogAnswer> saveAnswers;

    // The screen the standard position is computed for.
    ScreenMetrics screen{1024, 768, 15, 15};
    std::string title = "Tintara";

    void showErrorBox(const std::string& text) override { errors.push_back(text); }
    int showPositioned(const std::string& prompt, int style, const std::string& boxTitle, int left, int top,
                       int timeoutMs) override
    {
        notices.push_back({prompt, style, boxTitle, left, top, timeoutMs});
        return take(noticeResults, static_cast<int>(kResultOk));
    }
    int showMessage(const std::string& prompt, int style, const std::string& boxTitle) override
    {
        messages.push_back({prompt, style, boxTitle});
        return NoticeService::showMessage(prompt, style, boxTitle);
    }
    bool askYesNo(const std::string& prompt, const std::string& boxTitle) override
    {
        questions.push_back({AskedQuestion::YesNo, prompt, boxTitle});
        return take(answers, defaultAnswer);
    }
    bool askOkCancel(const std::string& prompt, const std::string& boxTitle) override
    {
        questions.push_back({AskedQuestion::OkCancel, prompt, boxTitle});
        return take(answers, defaultAnswer);
    }
    bool askToDiscard(const std::string& prompt, const std::string& boxTitle, bool okCancel) override
    {
        questions.push_back({okCancel ? AskedQuestion::OkCancel : AskedQuestion::YesNo, prompt, boxTitle, true});
        return take(answers, defaultAnswer);
    }
    FileDialogAnswer openFileDialog(const FileDialogRequest& request) override
    {
        openRequests.push_back(request);
        return take(openAnswers, FileDialogAnswer{});
    }
    FileDialogAnswer saveFileDialog(const FileDialogRequest& request) override
    {
        saveRequests.push_back(request);
        return take(saveAnswers, FileDialogAnswer{});
    }
    std::string applicationTitle() const override { return title; }
    void standardPosition(int& left, int& top, int leftOffset = 130) const override
    {
        standardMessagePosition(screen, left, top, leftOffset);
    }

    // Conveniences for the usual checks.
    std::string lastError() const { return errors.empty() ? std::string() : errors.back(); }
    ShownNotice lastNotice() const { return notices.empty() ? ShownNotice{} : notices.back(); }
    std::vector<std::string> noticePrompts() const { return promptsOf(notices); }
    bool sawNotice(const std::string& prompt) const
    {
        for (const auto& n : notices)
            if (n.prompt == prompt)
                return true;
        return false;
    }
    bool nothingShown() const
    {
        return errors.empty() && notices.empty() && questions.empty() && openRequests.empty() && saveRequests.empty();
    }

private:
    static std::vector<std::string> promptsOf(const std::vector<ShownNotice>& shown)
    {
        std::vector<std::string> prompts;
        for (const auto& n : shown)
            prompts.push_back(n.prompt);
        return prompts;
    }
    template <typename T, typename D>
    static T take(std::deque<T>& script, D fallback)
    {
        if (script.empty())
            return T(fallback);
        T next = script.front();
        script.pop_front();
        return next;
    }
};

} // namespace tintara::testing
