#pragma once
// Small path, text, file and timing procedures shared by every part of the program.
#include "core/program/app_state.h"

#include <array>
#include <chrono>
#include <functional>
#include <string>

namespace tintara {

// Puts path first in the recent-pictures list (three settings keys), removing it from the older
// entries; an empty path changes nothing.
void AddRecentFile(SettingsStore& store, const std::string& path);

// The three recent-picture entries, newest first, and putting them back as they were (so that a
// picture which then failed to open does not stay in the list).
std::array<std::string, 3> RecentFiles(const SettingsStore& store);
void RestoreRecentFiles(SettingsStore& store, const std::array<std::string, 3>& entries);

// Empties TargetColors and the sort lists to one cleared element each.
void ResetTargetArrays(AppState& state);

// Collapses doubled separators ("\\\\" or "//") in one pass; a path that began with a doubled
// separator (a network path) keeps its prefix.
std::string NormalizePath(const std::string& path);

// The text up to the first character of code 30 or less among the first n characters, where n is
// the length of the trimmed text.
std::string TextBeforeControlChar(const std::string& text);

// Whole file as bytes; the empty text when it does not exist, cannot be read, is not a regular
// file or is larger than any file the program keeps.
std::string ReadWholeFile(const std::string& path);

// The file's lines joined without separators; the empty text when it does not exist.
std::string ReadTextJoined(const std::string& path);

// Non-overlapping occurrences of find in text, counted from the start; 0 for an empty text.
long CountOccurrences(const std::string& text, const std::string& find);

// Fields first+1 .. last (1-based) of text with their inner separators; last is raised to
// first + 1 when smaller. first >= 32767 gives the empty text.
std::string GetFieldRange(const std::string& text, int first, int separatorCode, int& last);

// What Pause waits with: a clock in seconds and a pump that lets pending events run. The program
// installs its event loop; tests install a fake clock.
struct PauseHooks {
    std::function<double()> secondsNow;
    std::function<void()> pumpEvents;
};
void setPauseHooks(PauseHooks hooks);
void Pause(int seconds);

} // namespace tintara
