#pragma once
// The files of one picture of a tintara-batch run, staged beside their places and put in place
// together, and the tables among them that both the picture job and the slide job write.
#include "io/batch/batch_job.h"
#include "io/batch/batch_pictures.h"
#include "core/base/atomic_file.h"
#include "core/base/temporary_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tintara::batchjob {

// The files of one picture, each written under a temporary name beside its place (and synced)
// and put in place together once all of them are written: until then, and when one of them
// cannot be written, the files of an earlier analysis of the picture stay as they were.
class StagedOutputs {
public:
    // overwrite: a read-only file in a place is replaced all the same (--overwrite).
    explicit StagedOutputs(bool overwrite = false) : overwrite_(overwrite) {}
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;
    ~StagedOutputs()
    {
        for (const Staged& s : staged_) {
            ::unlink(s.temporary.c_str());
            ForgetTemporary(s.temporary);
        }
    }

    std::string write(const std::string& path, std::string_view bytes)
    {
        // A result file made read-only is one its user means to keep.
        if (!overwrite_ && IsReadOnlyFile(path))
            return path + " is read-only, which keeps it as it is (--overwrite replaces it)";
        std::string temporary = OutputTemporaryPattern(path);
        const int fd = ::mkstemp(temporary.data());
        if (fd < 0)
            return "cannot create a file beside " + path + ": " + std::strerror(errno);
        RememberTemporary(temporary);
        staged_.push_back({temporary, path});
        size_t written = 0;
        int code = 0;
        while (written < bytes.size() && code == 0) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno != EINTR)
                code = errno;
            else if (n == 0)
                code = ENOSPC; // nothing taken: no room
            else if (n > 0)
                written += static_cast<size_t>(n);
        }
        if (code == 0 && ::fsync(fd) != 0 && errno != EINVAL)
            code = errno;
        if (::close(fd) != 0 && code == 0)
            code = errno;
        if (code != 0)
            return "cannot write " + path + ": " + std::strerror(code);
        // mkstemp makes the file private; give it the permissions of the file it replaces (a private
        // result stays private), or the usual ones of a new file.
        ::chmod(temporary.c_str(), ReplacementPermissions(path));
        return {};
    }

    // The files written so far: their temporary names and their places.
    std::vector<std::pair<std::string, std::string>> files() const
    {
        std::vector<std::pair<std::string, std::string>> all;
        for (const Staged& s : staged_)
            all.emplace_back(s.temporary, s.path);
        return all;
    }

    // Puts every file in its place (a link planted there is replaced, never written through).
    std::string commit()
    {
        std::string error;
        for (const Staged& s : staged_) {
            if (error.empty() && std::rename(s.temporary.c_str(), s.path.c_str()) != 0)
                error = "cannot replace " + s.path + ": " + std::strerror(errno);
            else if (error.empty())
                step("in place", s.path);
            if (!error.empty())
                ::unlink(s.temporary.c_str());
            ForgetTemporary(s.temporary);
        }
        staged_.clear();
        return error;
    }

    OutputWriter writer()
    {
        return [this](const std::string& path, std::string_view bytes) { return write(path, bytes); };
    }

private:
    struct Staged {
        std::string temporary, path;
    };
    std::vector<Staged> staged_;
    bool overwrite_ = false;
};

bool writeOutput(StagedOutputs& staged, const std::string& dir, const std::string& name, const std::string& bytes,
                 std::string& error);

// The files a picture's analysis writes, for removing those an earlier run left of a picture
// that has no good row: the table then says it failed, and no older files beside it say otherwise.
void removeOutputs(const BatchOptions& options, const std::string& name);

// The targets table's columns with those of a known pixel size (x_um and y_um after the rest),
// and its rows with their cells.
void AddMicronColumns(std::vector<TargetRow>& rows, std::vector<std::string>& columns, double microns);

// Where the targets file gives its objects' classes (QuPath's), the targets table gains class
// after the other columns: the class of the object each target was placed on.
void AddClassColumn(std::vector<TargetRow>& rows, std::vector<std::string>& columns,
                    const std::vector<std::string>& classes);

// Where the setup names any type, the targets table ends with type_names: the names of the types
// each target counts as ("Type N" for one the setup leaves unnamed), ";" between them, guarded as
// a text cell. A setup without names keeps the table as it always was.
std::string TargetsCsvNamed(std::vector<TargetRow> rows, std::vector<std::string> columns, const std::string& file,
                            const TypeLooks& looks);

// The files for other tools --export asks for, staged with the picture's others. False with
// error when one cannot be written.
bool writeExports(StagedOutputs& staged, const BatchOptions& options, const std::string& name,
                  const std::vector<TargetRow>& rows, const std::vector<std::string>& columns, int diameter,
                  const TypeLooks& looks, const NucleiMeasurement* nuclei, const std::string& file, std::string& error);

} // namespace tintara::batchjob
