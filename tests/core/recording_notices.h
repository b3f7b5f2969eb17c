/*
 * Installs itself as the notice service for its lifetime and, when destroyed, puts back the
 * service it replaced, so instances must end in the reverse order of their creation. Each kind of
 * box is appended to its own list. Yes-no and OK-cancel questions share one list and one scripted
 * answer, and both file dialogs return fileAnswer.
 */
#pragma once
// A notice service for tests: records every box it is asked to show and answers as scripted.
#include "support/core/notices.h"

#include <string>
#include <vector>

namespace tintara::testkit {

class RecordingNotices : public NoticeService {
public:
    RecordingNotices() { previous_ = setNoticeService(this); }
    ~RecordingNotices() override { setNoticeService(previous_); }
    // Copying is deleted because two objects would each restore the same previous service.
    RecordingNotices(const RecordingNotices&) = delete;
    RecordingNotices& operator=(const RecordingNotices&) = delete;

    void showErrorBox(const std::string& text) override { errors.push_back(text); }
    // The position and the other arguments are ignored: only the prompt is kept, and the box
    // always reports OK.
    int showPositioned(const std::string& prompt, int, const std::string&, int, int, int) override
    {
        notices.push_back(prompt);
        return kResultOk;
    }
    int showMessage(const std::string& prompt, int, const std::string&) override
    {
        messages.push_back(prompt);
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
    FileDialogAnswer openFileDialog(const FileDialogRequest&) override { return fileAnswer; }
    FileDialogAnswer saveFileDialog(const FileDialogRequest&) override { return fileAnswer; }

    std::vector<std::string> errors;
    std::vector<std::string> notices;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    // Starts false, so every question is answered no or cancel until a test sets it.
    bool answerYes = false;
    FileDialogAnswer fileAnswer;

private:
    NoticeService* previous_ = nullptr;
};

} // namespace tintara::testkit
