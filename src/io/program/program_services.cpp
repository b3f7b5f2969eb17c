#include "io/program/program_services.h"

namespace tintara {

namespace {

MemorySettingsStore& builtInStore()
{
    static MemorySettingsStore store;
    return store;
}

StderrNoticeService& builtInNotices()
{
    static StderrNoticeService service;
    return service;
}

SettingsStore* g_store = nullptr;
NoticeService* g_notices = nullptr;

// The program's state reaches the store installed at the time of each call, so tests and the
// start-up may replace it whenever they like.
class CurrentStore : public SettingsStore {
public:
    std::string get(const std::string& section, const std::string& key) const override
    {
        return settings().get(section, key);
    }
    void set(const std::string& section, const std::string& key, const std::string& value) override
    {
        settings().set(section, key, value);
    }
    void beginBatch() override { settings().beginBatch(); }
    void endBatch() override { settings().endBatch(); }
};

class CurrentNotices : public NoticeService {
public:
    void showErrorBox(const std::string& text) override { notices().showErrorBox(text); }
    int showPositioned(const std::string& prompt, int style, const std::string& title, int left, int top,
                       int timeoutMs) override
    {
        return notices().showPositioned(prompt, style, title, left, top, timeoutMs);
    }
    bool askYesNo(const std::string& prompt, const std::string& title) override
    {
        return notices().askYesNo(prompt, title);
    }
    bool askOkCancel(const std::string& prompt, const std::string& title) override
    {
        return notices().askOkCancel(prompt, title);
    }
    bool askToDiscard(const std::string& prompt, const std::string& title, bool okCancel) override
    {
        return notices().askToDiscard(prompt, title, okCancel);
    }
    FileDialogAnswer openFileDialog(const FileDialogRequest& request) override
    {
        return notices().openFileDialog(request);
    }
    FileDialogAnswer saveFileDialog(const FileDialogRequest& request) override
    {
        return notices().saveFileDialog(request);
    }
    int showMessage(const std::string& prompt, int style, const std::string& title) override
    {
        return notices().showMessage(prompt, style, title);
    }
    std::string applicationTitle() const override { return notices().applicationTitle(); }
    void standardPosition(int& left, int& top, int leftOffset) const override
    {
        notices().standardPosition(left, top, leftOffset);
    }
};

} // namespace

AnalysisSession& programSession()
{
    static CurrentStore store;
    static CurrentNotices service;
    // The program's start-up prepares the readers and arrays itself.
    static AnalysisSession session(store, service, AnalysisSession::Start::AsConstructed);
    return session;
}

AppState& appState() { return programSession().state(); }

TargetEditor& targetEditor() { return programSession().editor(); }

SettingsStore& settings() { return g_store ? *g_store : builtInStore(); }

SettingsStore* setSettingsStore(SettingsStore* store)
{
    SettingsStore* previous = g_store ? g_store : &builtInStore();
    g_store = store;
    return previous;
}

NoticeService& notices() { return g_notices ? *g_notices : builtInNotices(); }

NoticeService* setNoticeService(NoticeService* service)
{
    NoticeService* previous = g_notices ? g_notices : &builtInNotices();
    g_notices = service;
    return previous;
}

void ReportError(const std::string& moduleName, const std::string& procedureName, long errorNumber,
                 const std::string& errorDescription)
{
    ReportError(notices(), moduleName, procedureName, errorNumber, errorDescription);
}

int MsgBoxPos(const std::string& prompt, int style, std::string& title, int left, int top, int timeoutMs)
{
    return MsgBoxPos(notices(), prompt, style, title, left, top, timeoutMs);
}

int MsgBox(const std::string& prompt, int style, const std::string& title)
{
    return MsgBox(notices(), prompt, style, title);
}

int ShowNotice(const std::string& prompt, int style, int timeoutMs, int leftOffset)
{
    return ShowNotice(notices(), prompt, style, timeoutMs, leftOffset);
}

} // namespace tintara
