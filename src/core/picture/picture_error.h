#pragma once
// The error an image class raises for a bad setting, with the number, text and source its
// callers report.
#include <stdexcept>
#include <string>

namespace tintara {

class ImagingError : public std::runtime_error {
public:
    ImagingError(long number, const std::string& description, const std::string& source)
        : std::runtime_error(description), number_(number), description_(description), source_(source)
    {
    }
    long Number() const { return number_; }
    const std::string& Description() const { return description_; }
    const std::string& Source() const { return source_; }

private:
    long number_;
    std::string description_;
    std::string source_;
};

} // namespace tintara
