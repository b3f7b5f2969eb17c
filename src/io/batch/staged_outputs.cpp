#include "io/batch/staged_outputs.h"

#include "core/analysis/calibration_columns.h"
#include "core/analysis/exchange_files.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tintara::batchjob {

bool writeOutput(StagedOutputs& staged, const std::string& dir, const std::string& name, const std::string& bytes,
                 std::string& error)
{
    error = staged.write(dir + "/" + name, bytes);
    return error.empty();
}

// The files a picture's analysis writes, for removing those an earlier run left of a picture
// that has no good row: the table then says it failed, and no older files beside it say otherwise.
void removeOutputs(const BatchOptions& options, const std::string& name)
{
    QDir dir(QString::fromStdString(options.outDir));
    const QString base = QString::fromStdString(name);
    for (const char* suffix : kOutputSuffixes) {
        const QString name = base + suffix;
        const QFileInfo info(dir.filePath(name));
        // A read-only one is kept, as its user wishes.
        if (info.isSymLink() || (info.isFile() && (options.overwrite || !IsReadOnlyFile(dir.filePath(name).toStdString()))))
            dir.remove(name);
    }
}

// The targets table's columns with those of a known pixel size (x_um and y_um after the rest),
// and its rows with their cells.
void AddMicronColumns(std::vector<TargetRow>& rows, std::vector<std::string>& columns, double microns)
{
    if (!(microns > 0))
        return;
    columns.push_back("x_um");
    columns.push_back("y_um");
    for (TargetRow& r : rows) {
        r.extra.resize(columns.size() - 2);
        r.extra.push_back(MicronsText(r.x, microns));
        r.extra.push_back(MicronsText(r.y, microns));
    }
}

// Where the targets file gives its objects' classes (QuPath's), the targets table gains class
// after the other columns: the class of the object each target was placed on, guarded as a text
// cell. Targets are placed in the order of the file's objects.
void AddClassColumn(std::vector<TargetRow>& rows, std::vector<std::string>& columns,
                    const std::vector<std::string>& classes)
{
    if (classes.empty())
        return;
    columns.push_back("class");
    for (TargetRow& r : rows) {
        r.extra.resize(columns.size() - 1);
        const size_t at = static_cast<size_t>(r.id - 1);
        r.extra.push_back(at < classes.size() ? FileNameCell(classes[at]) : std::string());
    }
}

// Where the setup names any type, the targets table ends with type_names: the names of the types
// each target counts as ("Type N" for one the setup leaves unnamed), ";" between them, guarded as
// a text cell. A setup without names keeps the table as it always was.
std::string TargetsCsvNamed(std::vector<TargetRow> rows, std::vector<std::string> columns, const std::string& file,
                            const TypeLooks& looks)
{
    if (std::all_of(looks.names.begin(), looks.names.end(), [](const std::string& n) { return n.empty(); }))
        return TargetsCsv(rows, file, columns);
    columns.push_back("type_names");
    for (TargetRow& r : rows) {
        std::string names;
        for (const int t : r.types) {
            if (t < 1 || t > 6)
                continue;
            const std::string& name = looks.names[static_cast<size_t>(t - 1)];
            names += (names.empty() ? "" : ";") + (name.empty() ? "Type " + std::to_string(t) : name);
        }
        r.extra.resize(columns.size() - 1);
        r.extra.push_back(FileNameCell(names));
    }
    return TargetsCsv(rows, file, columns);
}

// The files for other tools --export asks for, staged with the picture's others. False with
// error when one cannot be written.
bool writeExports(StagedOutputs& staged, const BatchOptions& options, const std::string& name,
                  const std::vector<TargetRow>& rows, const std::vector<std::string>& columns, int diameter,
                  const TypeLooks& looks, const NucleiMeasurement* nuclei, const std::string& file, std::string& error)
{
    for (const std::string& format : options.exports) {
        const bool ok = format == "geojson"
                            ? writeOutput(staged, options.outDir, name + ".geojson",
                                          TargetsGeoJson(rows, columns, diameter, looks, nuclei, file), error)
                            : writeOutput(staged, options.outDir, name + ".napari.csv",
                                          NapariPointsCsv(rows, &looks, columns), error);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace tintara::batchjob
