#pragma once
// The running program's one analysis session, settings store and notice service, and the short
// forms of the notices that report through that service. Only the program's own layers use
// these; core procedures are handed what they need.
#include "core/analysis/analysis_session.h"
#include "core/base/notices.h"
#include "core/base/settings_store.h"
#include "core/program/app_state.h"
#include "core/program/setup_file_rules.h"
#include "core/targets/target_editor.h"

#include <string>

namespace tintara {

// The program's analysis: the picture's targets, readers and results, which every window works
// on and observes. Its store and notices are always those installed below, also when they are
// replaced later.
AnalysisSession& programSession();

// Its state, and the targets of the main picture with their editing.
AppState& appState();
TargetEditor& targetEditor();

// The settings store in use; a memory store until the program installs its file-backed one.
SettingsStore& settings();
// Installs a store (not owned); nullptr restores the built-in memory store. Returns the previous one.
SettingsStore* setSettingsStore(SettingsStore* store);

// The notice service in use; until one is installed, one that writes to the error stream and
// answers "no" / "cancel", so nothing ever blocks.
NoticeService& notices();
// Installs a service (not owned); nullptr restores the default. Returns the previous one.
NoticeService* setNoticeService(NoticeService* service);

// The notices of core/base/notices.h through the program's service.
void ReportError(const std::string& moduleName, const std::string& procedureName, long errorNumber,
                 const std::string& errorDescription);
int MsgBoxPos(const std::string& prompt, int style, std::string& title, int left, int top, int timeoutMs);
int MsgBox(const std::string& prompt, int style, const std::string& title = std::string());
int ShowNotice(const std::string& prompt, int style = kMsgInformation, int timeoutMs = 4000, int leftOffset = 130);

} // namespace tintara
