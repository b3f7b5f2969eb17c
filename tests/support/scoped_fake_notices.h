#pragma once
// The scripted notices installed as the running program's service for a test's scope.
#include "io/program/program_services.h"
#include "support/fake_notices.h"

namespace tintara::testing {

// Installs itself as the notice service for its lifetime and puts the previous one back.
class ScopedFakeNotices : public FakeNotices {
public:
    ScopedFakeNotices() : previous_(setNoticeService(this)) {}
    ~ScopedFakeNotices() override { setNoticeService(previous_); }
    ScopedFakeNotices(const ScopedFakeNotices&) = delete;
    ScopedFakeNotices& operator=(const ScopedFakeNotices&) = delete;

private:
    NoticeService* previous_;
};

} // namespace tintara::testing
