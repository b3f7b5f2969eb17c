#pragma once
// Files other tools open: a picture's targets and nuclei as GeoJSON in the form QuPath imports
// and exports (File > Import objects), and its targets as a napari points table.
//
// Coordinates follow each tool's rule, fixed here:
// - GeoJSON gives positions as QuPath does, in pixels of the full picture from its top-left
//   corner, so that the centre of the pixel in column i and row j lies at (i + 0.5, j + 0.5);
// - napari's points give the pixel itself, axis-0 the row (y) and axis-1 the column (x).
// The batch tool gives a whole slide's rows on its full-resolution level, as both tools open it.
// Both are written as the shortest decimal that reads back as the same number (as the targets
// table writes them), with a decimal point, whatever the locale; outline corners are whole.
//
// GeoJSON: one FeatureCollection. Each feature has an id, a UUID that stays the same for the
// same picture and number. Each target is a Feature with a Point geometry, objectType
// "detection", name "Target N", a classification with the setup's name and the mark colour of
// the first type that counted it ("Type N" where the setup names none, "Unclassified" when none
// did) and as measurements its number (id, as in NAME.targets.csv), its type, its colour (R, G,
// B, H, S, L), the diameter and, when stains were measured, its optical densities and tier. Each
// nucleus the stain measurement found is a Feature with its outline Polygon (the pixel edges
// around it), or a Point where outlines were not kept (slides), classified by its tier
// (Negative, 1+, 2+, 3+) with its number (id, as in NAME.nuclei.csv), area, optical densities
// and tier as measurements. A property kind ("target" or "nucleus") tells them apart; a nucleus
// the user corrected has a property edited ("tier", "deleted" or "added"; nuclei added follow
// those found, with their outline).
#include "core/analysis/batch_analysis.h"
#include "core/analysis/targets_file_context.h"
#include "core/colour/type_looks.h"
#include "core/stain/stain_measurement.h"

#include <string>
#include <string_view>
#include <vector>

namespace tintara {

// extraColumns name the cells of each row's extra (as in the targets table); those that are
// numbers become measurements. nuclei may be nullptr.
// idSeed (the picture's file) makes each feature's id: a UUID that is the same for the same
// picture and target or nucleus number on every run (StableRegionId).
std::string TargetsGeoJson(const std::vector<TargetRow>& rows, const std::vector<std::string>& extraColumns,
                           int diameter, const TypeLooks& looks, const NucleiMeasurement* nuclei,
                           std::string_view idSeed = {});

// "index,axis-0,axis-1" and a row a target, lines ended by LF. With looks, a type column (the
// name the GeoJSON classifies the target by), and where extraColumns name a tier, a tier column:
// properties napari colours points by.
std::string NapariPointsCsv(const std::vector<TargetRow>& rows, const TypeLooks* looks = nullptr,
                            const std::vector<std::string>& extraColumns = {});

// The outline of each nucleus of labels (element k - 1 for nucleus k): the pixel corners around
// its largest connected part, a closed ring (first corner again at the end), straight runs
// written as their two ends.
std::vector<std::vector<std::pair<int, int>>> NucleusOutlines(const NucleusLabels& labels);

// The centres a GeoJSON text gives (a FeatureCollection, a Feature, a list of Features or a
// geometry): each Point, each point of a MultiPoint, and the centroid of each Polygon's outer
// ring and of each MultiPolygon's largest polygon, in the order written, with 0.5 taken off each
// so that they are pixel centres again; a ring's closing corner (the first written again) counts
// once. Targets are QuPath's detections and cells, its point annotations (what its counting tool
// places) and features that do not say what they are (other tools'); its other annotations
// (areas: regions, not targets), tiles and other objects are left out, and context's notes say
// how many. Features this program wrote for nuclei (property kind "nucleus") are left out too.
// Each centre keeps the number of its feature, and context's classes each centre's class (its
// classification's name) when any has one. False with the reason when the text is no GeoJSON of
// those. The text is read where it lies, so the memory taken beyond it is the centres' own.
bool GeoJsonCentres(std::string_view text, std::vector<TargetCentre>& centres, std::string& error,
                    TargetsFileContext* context = nullptr);

} // namespace tintara
