/*
 * Sets OpenCV to one thread once per program, even when callers race.
 */
#include "core/stain/opencv_threads.h"

#include <opencv2/core.hpp>

#include <mutex>

namespace tintara {

void UseOneOpenCvThread()
{
    static std::once_flag once;
    std::call_once(once, [] { cv::setNumThreads(1); });
}

} // namespace tintara
