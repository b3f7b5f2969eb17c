#pragma once
// The fields of one whole slide of a tintara-batch run, analysed on the threads the run gives it.
#include "io/batch/batch_job.h"
#include "io/batch/batch_run.h"
#include "core/analysis/slide_fields.h"
#include "core/stain/stain_tables.h"
#include "io/batch/batch_pictures.h"
#include "io/batch/worker_pool.h"
#include "io/picture/image_pixels.h"
#include "io/picture/library_warnings.h"
#include "io/picture/picture_file.h"
#include "io/slide/slide_file.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <new>
#include <optional>

namespace tintara::batchjob {

// Micrometres per pixel of a slide's full-resolution level: --pixel-size, else what the slide
// records (openslide.mpp-x), else 0.
inline double SlideMicrons(const SlideFile& slide, const BatchOptions& options)
{
    return options.pixelSize > 0 ? options.pixelSize : slide.micronsPerPixel();
}

// What one field of a slide gives: its targets, on the field, and why it failed.
struct FieldResult {
    std::vector<TargetRow> targets;
    std::string error;
    // With stains: the nuclei whose centre lies in the field, placed on the level, and their tiers.
    std::vector<NucleusValues> nuclei;
    std::vector<int> tiers;
};

// The fields of one slide being analysed: handed out in order, to as many threads as the run
// gives the slide, each thread with its own reading of the slide.
class SlideFieldRun {
public:
    // stains: the setup every field is measured with (its white fixed), when stains are measured;
    // margin: the pixels read around each field for finding its nuclei.
    SlideFieldRun(const PictureJob& job, const BatchOptions& options, const PictureSettings& settings, BatchRun& run,
                  std::vector<SlideField>& fields, const std::vector<TargetCentre>& slideCentres,
                  const PictureStainSetup* stains = nullptr, int margin = 0)
        : job_(job), options_(options), settings_(settings), run_(run), fields_(fields), slideCentres_(slideCentres),
          results_(fields.size()), started_(std::chrono::steady_clock::now()), lastLine_(started_), stains_(stains),
          margin_(margin)
    {
        if (stains)
            measuredWith_ = *stains;
    }

    // With stains and Otsu's threshold: the threshold of the whole slide, from the histograms of
    // every field's relief (each read with its margin, as it is measured; background fields left
    // out), in a pass over the fields before the one that measures them, so the nuclei found do
    // not depend on the field size. An error text, empty on success.
    std::string settleThreshold(SlideFile& slide, unsigned threads, double micronsPerPixel)
    {
        if (!stains_ || stains_->setup.nuclei.threshold)
            return {};
        std::string error;
        if (!MakeStainMatrix(stains_->findWith, matrix_, error) ||
            !InPixels(stains_->setup.nuclei, micronsPerPixel, pixels_, error))
            return error;
        thresholdPass_ = true;
        histograms_.assign(fields_.size(), ThresholdHistogram{});
        error = analyse(slide, threads);
        thresholdPass_ = false;
        if (!error.empty())
            return error;
        ThresholdHistogram slideHistogram;
        for (const ThresholdHistogram& h : histograms_)
            slideHistogram.add(h);
        histograms_ = {};
        measuredWith_.setup.nuclei.threshold = NucleusThreshold(slideHistogram);
        return {};
    }

    // Analyses every field on threads threads (the calling one with the slide it opened), and
    // gives the slide's error: the first failed field's in field order, as one thread would have
    // met it, else "not finished" when a stop came first.
    std::string analyse(SlideFile& slide, unsigned threads)
    {
        WorkerPool pool(fields_.size());
        pool_ = &pool;
        stopped_ = false;
        done_ = 0;
        pool.run(threads, [this, &slide](bool ownThread) {
            if (!ownThread) {
                work(slide);
                return;
            }
            // OpenSlide reads one slide from several threads; a reading of its own keeps each
            // thread's errors its own. One that cannot open leaves its share to the rest.
            SlideFile own;
            if (own.open(job_.path)) {
                own.shareTilesWith(slide); // a tile two fields share is decoded once
                work(own);
            }
        });
        pool_ = nullptr;
        if (const std::string failure = pool.failure(); !failure.empty())
            return failure;
        for (size_t k = 0; k < fields_.size(); ++k)
            if (!results_[k].error.empty())
                return "field at " + std::to_string(fields_[k].x) + "," + std::to_string(fields_[k].y) + ": " +
                       results_[k].error;
        if (stopped_ || pool.handedOut() < fields_.size())
            return "not finished: the run stopped while this slide was being analysed";
        return {};
    }

    // Every field's targets, field after field, numbered on and placed on the level.
    std::vector<TargetRow> targets()
    {
        std::vector<TargetRow> all;
        for (size_t k = 0; k < fields_.size(); ++k) {
            for (TargetRow& target : results_[k].targets) {
                target.id = static_cast<int>(all.size()) + 1;
                target.x += static_cast<double>(fields_[k].x);
                target.y += static_cast<double>(fields_[k].y);
                all.push_back(std::move(target));
            }
            results_[k].targets = {};
        }
        return all;
    }

    // Every field's nuclei, field after field, as one measurement of the slide: its tiers summed
    // over the fields.
    NucleiMeasurement nuclei() const
    {
        NucleiMeasurement all;
        all.ok = true;
        std::string error;
        if (stains_)
            MakeStainMatrix(stains_->setup.set, all.matrix, error);
        std::vector<double> areas;
        for (const FieldResult& r : results_) {
            all.nuclei.insert(all.nuclei.end(), r.nuclei.begin(), r.nuclei.end());
            all.tiers.insert(all.tiers.end(), r.tiers.begin(), r.tiers.end());
            for (const NucleusValues& v : r.nuclei)
                areas.push_back(static_cast<double>(v.area));
        }
        all.scores = ScoreTiers(all.tiers, areas);
        return all;
    }

    // The fields with more nuclei than become targets.
    int crowdedFields() const
    {
        int crowded = 0;
        for (const FieldResult& r : results_)
            crowded += r.nuclei.size() > static_cast<size_t>(kMaxNucleusTargets) ? 1 : 0;
        return crowded;
    }

private:
    std::optional<size_t> take()
    {
        return pool_->take([this](size_t) {
            if (!run_.stopAsked())
                return true;
            stopped_ = true;
            return false;
        });
    }

    void done(size_t k)
    {
        if (!results_[k].error.empty())
            pool_->halt(); // the fields in hand are finished, no new one is started
        const std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        if (options_.quiet || thresholdPass_)
            return;
        // A line a second at most, and the last one.
        const auto now = std::chrono::steady_clock::now();
        if (done_ < fields_.size() && now - lastLine_ < std::chrono::seconds(1))
            return;
        lastLine_ = now;
        run_.say(FieldProgressLine(
            done_, fields_.size(), job_.path,
            std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count()));
    }

    void work(SlideFile& slide)
    {
        // One field buffer for the thread, filled again for each field (unless the analysis kept
        // the last one): no new pages to fault in for every field.
        QImage buffer;
        while (const std::optional<size_t> k = take()) {
            try {
                results_[*k].error = thresholdPass_ ? fieldHistogram(slide, fields_[*k], histograms_[*k])
                                                    : analyseField(slide, fields_[*k], results_[*k], buffer);
            } catch (const std::bad_alloc&) {
                results_[*k].error = "not enough memory for the field";
            } catch (const std::exception& e) {
                results_[*k].error = std::string("the analysis stopped: ") + e.what();
            }
            done(*k);
        }
    }

    // One field: judged on the smallest level, read alone and analysed as a picture of its size.
    std::string analyseField(SlideFile& slide, SlideField& field, FieldResult& result, QImage& picture)
    {
        const PictureBeingRead named(QString::fromStdString(FileNameText(job_.path))); // on this field's thread
        if (std::string error = judgeBackground(slide, field); !error.empty() || field.skipped)
            return error;
        const bool fromFile = centresFromFile(options_);
        std::vector<TargetCentre> centres;
        if (fromFile)
            centres = fieldCentres(field);
        std::optional<MeasuredStains> stain;
        if (stains_) {
            stain.emplace();
            if (std::string error = readStainedField(slide, field, picture, *stain); !error.empty())
                return error;
            result.nuclei = stain->nuclei.nuclei;
            result.tiers = stain->nuclei.tiers;
            std::vector<double> areas;
            for (const NucleusValues& v : result.nuclei)
                areas.push_back(static_cast<double>(v.area));
            FillStainSummary(stains_->setCell, stains_->setup, ScoreTiers(result.tiers, areas), field.numbers);
            if (!fromFile && options_.targets == TargetSource::Nuclei)
                for (const TargetCentre& c : NucleusTargetCentres(stain->nuclei))
                    centres.push_back({c.x - static_cast<double>(field.x), c.y - static_cast<double>(field.y)});
        } else {
            if (!slide.readRegionInto(field.level, field.x, field.y, field.width, field.height, picture))
                return slide.error();
        }
        const bool given = fromFile || (stain && options_.targets == TargetSource::Nuclei);
        if (!given && options_.targets == TargetSource::Detect)
            field.detectionScale = DetectionScale(*settings_.detection, picture.width());
        PipelineInput in;
        in.targets = given ? PipelineTargets::Given : pipelineTargets(options_);
        in.centres = std::move(centres);
        in.measured = stain ? &*stain : nullptr;
        // A field without a target (none detected, none in the targets file) counts nothing.
        in.allowNoTargets = true;
        PipelineResult analysed = analysePixels(picture, options_, settings_, std::move(in));
        if (!analysed.error.empty())
            return analysed.error;
        if (analysed.noTargets) {
            field.numbers.targets = 0;
            return {};
        }
        FillSummaryNumbers(analysed.numbers, field.numbers);
        if (analysed.unplacedCentres > 0 && options_.targets == TargetSource::Detect)
            run_.say("tintara-batch: warning: " + job_.path + ": the field at " + std::to_string(field.x) + "," +
                     std::to_string(field.y) + ": " + std::to_string(analysed.unplacedCentres) + " of the " +
                     std::to_string(analysed.centresFound) + " objects found are left out: at most " +
                     std::to_string(kMaxTargets) + " targets are placed on a field");
        result.targets = std::move(analysed.analysis->rows);
        return {};
    }

    // Whether the field is background (skipped set), judged where it costs least: the field's
    // place on the smallest level. An error text, empty on success.
    std::string judgeBackground(SlideFile& slide, SlideField& field)
    {
        const std::vector<SlideLevel>& levels = slide.levels();
        const SlideLevel& level = levels[static_cast<size_t>(field.level)];
        const int smallest = static_cast<int>(levels.size()) - 1;
        const double toSmallest = level.downsample / levels.back().downsample;
        const auto sx = static_cast<int64_t>(static_cast<double>(field.x) * toSmallest);
        const auto sy = static_cast<int64_t>(static_cast<double>(field.y) * toSmallest);
        const int sw = std::max(1, static_cast<int>(static_cast<double>(field.width) * toSmallest + 0.5));
        const int sh = std::max(1, static_cast<int>(static_cast<double>(field.height) * toSmallest + 0.5));
        const QImage overview = slide.readRegion(smallest, sx, sy, sw, sh);
        if (overview.isNull())
            return slide.error();
        field.skipped = NearWhiteShare(overview) > options_.tissueThreshold;
        return {};
    }

    // The field with its margin, white-balanced, and where that read lies on the level.
    std::string readWide(SlideFile& slide, const SlideField& field, QImage& wide, int64_t& left, int64_t& top)
    {
        const SlideLevel& level = slide.levels()[static_cast<size_t>(field.level)];
        left = std::max<int64_t>(0, field.x - margin_);
        top = std::max<int64_t>(0, field.y - margin_);
        const int64_t right = std::min<int64_t>(level.width, field.x + field.width + margin_);
        const int64_t bottom = std::min<int64_t>(level.height, field.y + field.height + margin_);
        wide = slide.readRegion(field.level, left, top, static_cast<int>(right - left), static_cast<int>(bottom - top));
        if (wide.isNull())
            return slide.error();
        whiteBalance(wide, options_);
        return {};
    }

    // The histogram of a field's relief (read as it is measured), for the slide's threshold.
    std::string fieldHistogram(SlideFile& slide, SlideField& field, ThresholdHistogram& histogram)
    {
        if (std::string error = judgeBackground(slide, field); !error.empty() || field.skipped)
            return error;
        QImage wide;
        int64_t left = 0, top = 0;
        if (std::string error = readWide(slide, field, wide, left, top); !error.empty())
            return error;
        StainPlanes planes;
        ComputeStainPlanes(ViewOfImage(wide), StainConverter(stains_->setup.white, matrix_), planes);
        wide = QImage();
        std::vector<float> channel, relief;
        NucleusReliefOf(planes, matrix_, pixels_, channel, relief);
        AddToHistogram(relief, planes.width, static_cast<int>(field.x - left), static_cast<int>(field.y - top),
                       field.width, field.height, histogram);
        return {};
    }

    // A field with stains, read with its margin so that the nuclei on its edge are found whole, and
    // white-balanced; its nuclei found on the whole read and kept when their centre lies in the
    // field (so each nucleus of the slide belongs to one field), placed on the level. picture is
    // then the field itself.
    std::string readStainedField(SlideFile& slide, const SlideField& field, QImage& picture, MeasuredStains& stain)
    {
        QImage wide;
        int64_t left = 0, top = 0;
        if (std::string error = readWide(slide, field, wide, left, top); !error.empty())
            return error;
        stain.settled = measuredWith_;
        const NucleiMeasurement found =
            MeasureNuclei(ViewOfImage(wide), measuredWith_.setup, micronsPerPixel(slide, field), &measuredWith_.findWith);
        if (!found.ok)
            return found.error;
        stain.nuclei.ok = true;
        stain.nuclei.matrix = found.matrix;
        stain.nuclei.white = found.white;
        stain.left = static_cast<double>(field.x);
        stain.top = static_cast<double>(field.y);
        for (size_t k = 0; k < found.nuclei.size(); ++k) {
            NucleusValues v = found.nuclei[k];
            const double cx = std::floor(v.x + 0.5) + static_cast<double>(left);
            const double cy = std::floor(v.y + 0.5) + static_cast<double>(top);
            if (cx < static_cast<double>(field.x) || cx >= static_cast<double>(field.x + field.width) ||
                cy < static_cast<double>(field.y) || cy >= static_cast<double>(field.y + field.height))
                continue;
            v.x += static_cast<double>(left);
            v.y += static_cast<double>(top);
            stain.nuclei.nuclei.push_back(v);
            stain.nuclei.tiers.push_back(found.tiers[k]);
        }
        picture = wide.copy(static_cast<int>(field.x - left), static_cast<int>(field.y - top), field.width,
                            field.height);
        if (picture.isNull())
            return "not enough memory for the field";
        return {};
    }

    // The targets of the targets file inside the field, on the field.
    std::vector<TargetCentre> fieldCentres(const SlideField& field) const
    {
        std::vector<TargetCentre> centres;
        for (const TargetCentre& c : slideCentres_)
            if (c.x >= static_cast<double>(field.x) && c.x < static_cast<double>(field.x + field.width) &&
                c.y >= static_cast<double>(field.y) && c.y < static_cast<double>(field.y + field.height))
                centres.push_back({c.x - static_cast<double>(field.x), c.y - static_cast<double>(field.y)});
        return centres;
    }

    double micronsPerPixel(const SlideFile& slide, const SlideField& field) const
    {
        const double microns = SlideMicrons(slide, options_);
        return microns > 0 ? microns * slide.levels()[static_cast<size_t>(field.level)].downsample : 0;
    }

    const PictureJob& job_;
    const BatchOptions& options_;
    const PictureSettings& settings_;
    BatchRun& run_;
    std::vector<SlideField>& fields_;             // each written by the thread that took it
    const std::vector<TargetCentre>& slideCentres_;
    std::vector<FieldResult> results_;            // likewise
    const std::chrono::steady_clock::time_point started_;

    WorkerPool* pool_ = nullptr; // the fields of the pass under way
    bool stopped_ = false;       // a stop was asked for: set by the pool's gate, under its lock
    std::mutex mutex_;           // what follows
    size_t done_ = 0;
    std::chrono::steady_clock::time_point lastLine_;
    const PictureStainSetup* stains_;
    int margin_;
    PictureStainSetup measuredWith_;             // stains_ with the slide's threshold
    bool thresholdPass_ = false;                 // the pass that settles the threshold
    std::vector<ThresholdHistogram> histograms_; // each written by the thread that took its field
    StainMatrix matrix_;
    NucleusSettings pixels_;
};

} // namespace tintara::batchjob
