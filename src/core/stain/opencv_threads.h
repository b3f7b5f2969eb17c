#pragma once
// OpenCV's image steps run on the calling thread only. The batch tool already analyses one picture
// per core; OpenCV's own pool on top would put several threads on each core, and would make the time
// of one picture depend on what else runs.
namespace tintara {

// Called before the first OpenCV step; the setting is made once per program.
void UseOneOpenCvThread();

} // namespace tintara
