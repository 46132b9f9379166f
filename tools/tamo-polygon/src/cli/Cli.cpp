#include "cli/Cli.h"

#include <iostream>
#include <new>
#include <optional>
#include <system_error>

#include "analysis/Analysis.h"
#include "analysis/Pipeline.h"
#include "cli/InputFile.h"
#include "cli/LayerCheck.h"
#include "cli/ListLayers.h"
#include "cli/RunStats.h"
#include "io/OutputSet.h"
#include "io/StandardOutput.h"
#include "readers/Plan.h"
#include "readers/ReadInput.h"
#include "text/Text.h"
#include "views/HtmlPage.h"
#include "views/LoopCsv.h"
#include "views/ReportWriter.h"
#include "views/SvgPicture.h"

#ifndef TAMO_POLYGON_VERSION
#error "TAMO_POLYGON_VERSION must be defined by the build"
#endif

namespace tamo::tool {

namespace {

// "SOURCE: N polygons done" on one terminal line, rewritten in place; cleared before anything
// else goes to the same stream and when the work ends.
class Progress {
public:
    Progress(std::ostream& err, bool enabled) : m_err(err), m_enabled(enabled) {}
    ~Progress() { Clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `done` counts the polygons of `source` reported so far. The line is rewritten for each of
    // the first hundred, then for every tenth up to a thousand and so on, about ninety times for
    // each tenfold, so that the terminal is never the bottleneck.
    void Update(const std::string& source, std::size_t done) {
        std::size_t step = 1;
        while (done / step >= 100) {
            step *= 10;
        }
        if (!m_enabled || done % step != 0) {
            return;
        }
        m_err << "\rtamo-polygon: " << PrintableText(source) << ": " << done
              << (done == 1 ? " polygon done" : " polygons done") << std::flush;
        m_shown = true;
    }

    void Clear() {
        if (m_shown) {
            m_err << "\r\033[K" << std::flush;
            m_shown = false;
        }
    }

private:
    std::ostream& m_err;
    bool m_enabled;
    bool m_shown = false;
};

// What a run writes: the report (into its file, or to standard output as it is made), the
// picture and the page. The files are looked at before any input is read, so that an output
// that is an input is never read, and opened before any work, so that an output that cannot be
// written fails at once; they get their content only when all went well.
class RunOutputs {
public:
    RunOutputs(const Options& options, std::istream& in, std::ostream& out)
        : m_files(options.outputPath, options.svgPath, options.htmlPath, options.csvPath),
          m_reportToFile(m_files.Has(OutputRole::Report)),
          m_standardOutput(out) {
        m_files.RefuseOverlaps(options.files, {&in == &std::cin, &out == &std::cout});
        m_files.Open();
        // The page is written into its temporary as the polygons come, and committed at the end.
        if (m_files.Has(OutputRole::Page)) {
            m_page.emplace(m_files.Stream(OutputRole::Page));
        }
        std::ostream& reportStream =
            m_reportToFile ? m_files.Stream(OutputRole::Report) : m_standardOutput.Stream();
        if (options.jsonSeq) {
            m_writer = MakeJsonSeqWriter(reportStream, TAMO_POLYGON_VERSION);
        } else if (options.json) {
            m_writer = MakeJsonWriter(reportStream, TAMO_POLYGON_VERSION);
        } else if (options.wide) {
            m_writer = MakeTextWriter(reportStream, options.all);
        } else {
            m_writer = MakeSummaryWriter(reportStream);
        }
        if (m_files.Has(OutputRole::Picture)) {
            m_picture.emplace(options.marks);
        }
        if (m_files.Has(OutputRole::LoopTable)) {
            m_loopTable.emplace(m_files.Stream(OutputRole::LoopTable));
        }
    }

    // The polygon's part of the report; on any thread (see ReportWriter::Format).
    std::string Format(const PolygonReport& report) const { return m_writer->Format(report); }

    void AddNote(const Note& note) {
        m_writer->AddNote(note);
        if (m_page) {
            m_page->AddNote(note);
        }
    }

    // `item` is a polygon, its report and the text Format gave for it.
    void Add(const PipelineItem& item) {
        m_writer->AddFormatted(item.report, item.text);
        if (!m_reportToFile) {
            m_standardOutput.WriteFull();
        }
        if (m_picture) {
            m_picture->Add(item.polygon, item.report);
        }
        if (m_page) {
            m_page->Add(item.polygon, item.report);
        }
        if (m_loopTable) {
            m_loopTable->Add(item.report);
        }
    }

    // Writes what standard output holds of the report, as before a failed run ends.
    void FlushStandardOutput() {
        if (!m_reportToFile) {
            m_standardOutput.Write();
        }
    }

    // Ends the report and puts every output out.
    void Finish() {
        m_writer->Finish();
        // Standard output first: it is the likeliest to fail (a full disk, a closed pipe), and
        // its failure then leaves the files as they were.
        FlushStandardOutput();
        m_files.Commit([this](OutputRole role, std::ostream& stream) {
            if (role == OutputRole::Picture) {
                m_picture->Render(stream);
            } else if (role == OutputRole::Page) {
                m_page->Finish();
            }
        });
    }

private:
    OutputSet m_files;
    const bool m_reportToFile;
    std::optional<HtmlPage> m_page;
    StandardOutput m_standardOutput;
    std::unique_ptr<ReportWriter> m_writer;
    std::optional<SvgPicture> m_picture;
    std::optional<LoopCsv> m_loopTable;
};

// Has `check` told of every layer the drawings read hold, as the listing lists them: their
// LAYER tables, the layers of their entities of model space (the polygons' are told as they
// are read). Only --layer patterns need it.
void WatchLayers(LayerCheck& check, InputOptions& readOptions) {
    if (readOptions.dxf.layers.empty()) {
        return;
    }
    readOptions.dxf.seen.begin = [&check] { check.Drawing(); };
    readOptions.dxf.seen.layer = [&check](const std::string& name) { check.Seen(name); };
    readOptions.dxf.seen.entity = [&check](const DxfEntitySeen& entity) {
        if (!entity.paperSpace) {
            check.Seen(entity.layer);
        }
    };
}

// `doing` is kept saying what the run does now, for a message if memory runs out.
int Process(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
            bool showProgress, std::string& doing) {
    const RunStats stats;
    doing = "opening the outputs";
    RunOutputs outputs(options, in, out);
    Progress progress(err, showProgress);
    doing = "starting the analysis";
    // Every item reaches this on the calling thread in input order, whatever the jobs: what is
    // written is the same for any number of them.
    const WarningRoute route;
    AnalysisPipeline pipeline(
        options.jobs == 0 ? DefaultJobs() : options.jobs,
        [&](PipelineItem& item) {
            // Warnings and notes are in the report alone, once: stderr is for errors and
            // progress (docs/report.md, "Messages").
            if (item.isNote) {
                outputs.AddNote(item.note);
                return;
            }
            const PolygonReport& report = item.report;
            outputs.Add(item);
            progress.Update(report.source, static_cast<std::size_t>(report.index) + 1);
        },
        // The report's text is made on the thread that analysed the polygon.
        [&outputs](PipelineItem& item) { item.text = outputs.Format(item.report); });

    // One pass: each polygon goes to the pipeline as soon as it has been read and checked, and
    // its report out as soon as it comes back, so that memory holds the polygons in flight, not
    // the file. A fault late in a file therefore comes after the answers about the polygons
    // before it: the output files are then left as they were, and standard output keeps what
    // it got, every polygon before the fault included.
    // The features read on the pipeline's threads fail there, and reach this thread from
    // Finish: standard output then keeps what it got, as for a fault found by the reader.
    const auto finishReading = [&] {
        try {
            pipeline.Finish();
        } catch (const InputError&) {
            progress.Clear();
            outputs.FlushStandardOutput();
            throw;
        }
    };
    // A feature's bytes are read on the pipeline's threads, with one job in their place (plans
    // and GeoJSON have no layers for the check).
    std::string reading;
    DeferSink defer;
    if (pipeline.HasThreads()) {
        defer = [&](DeferredRead&& read) { pipeline.SubmitRead(std::move(read), reading); };
    }
    InputOptions readOptions = ReadingOptions(options);
    LayerCheck check(options.layers);
    WatchLayers(check, readOptions);
    for (const std::string& file : options.files) {
        // The file as messages and the report name it, on one line whatever its name holds.
        const std::string source = file == "-" ? "<stdin>" : PrintableText(file);
        doing = "reading and analysing " + source;
        InputFile input(file, in, source);
        reading = source;
        check.BeginInput(source);
        pipeline.BeginInput();
        // Ends of lines and arcs join within the platform's length tolerance, as it stands now.
        readOptions.dxf.joinTolerance = LengthTolerance();
        try {
            ReadInput(
                input.Chunks(), source, readOptions,
                [&](PlanPolygon&& polygon) {
                    check.Seen(polygon.layer);
                    pipeline.SubmitPolygon(std::move(polygon), source, -1);
                },
                [&](const Note& note) { pipeline.SubmitNote(note); }, defer);
        } catch (const InputError&) {
            // What was read before the fault is answered first (an earlier failure of the
            // analysis, or of a feature read on a thread, takes its place), so that standard
            // output is the same for any jobs.
            finishReading();
            progress.Clear();
            outputs.FlushStandardOutput();
            throw;
        }
    }
    finishReading();
    progress.Clear();
    doing = "writing the outputs";
    outputs.Finish();
    if (const std::optional<std::string> unmatched = check.Message()) {
        err << "tamo-polygon: " << *unmatched << '\n';
        return kExitUnmatchedLayer;
    }
    stats.Report(err, pipeline.ReadSeconds());
    return kExitOk;
}

}  // namespace

std::string VersionText() {
    return std::string("tamo-polygon ") + TAMO_POLYGON_VERSION + "\n";
}

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, bool showProgress) {
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const UsageError& error) {
        err << "tamo-polygon: " << error.what() << " (try 'tamo-polygon --help')\n";
        return kExitBadInput;
    } catch (const std::bad_alloc&) {
        err << "tamo-polygon: out of memory while reading the options\n";
        return kExitBadInput;
    }
    std::string doing = "starting the run";
    try {
        if (options.help) {
            WriteStandardOutput(out, UsageText());
            return kExitOk;
        }
        if (options.version) {
            WriteStandardOutput(out, VersionText());
            return kExitOk;
        }
        if (options.listLayers) {
            doing = "listing the layers";
            ListLayers(options, in, out);
            return kExitOk;
        }
        return Process(options, in, out, err, showProgress, doing);
    } catch (const OutOfMemory& error) {
        err << "tamo-polygon: out of memory while " << error.what() << '\n';
        return kExitBadInput;
    } catch (const std::bad_alloc&) {
        // Anywhere else: the run is named by what it was doing.
        err << "tamo-polygon: out of memory while " << doing << '\n';
        return kExitBadInput;
    } catch (const std::system_error& error) {
        // A thread that cannot start (its stack cannot be mapped) is memory running out too.
        if (error.code() != std::errc::resource_unavailable_try_again) {
            err << "tamo-polygon: internal error: " << PrintableText(error.what()) << '\n';
            return kExitInternalError;
        }
        err << "tamo-polygon: out of memory while " << doing << '\n';
        return kExitBadInput;
    } catch (const WriteError& error) {
        err << "tamo-polygon: write error: " << error.what() << '\n';
        return kExitBadInput;
    } catch (const OutputError& error) {
        err << "tamo-polygon: error: " << error.what() << '\n';
        return kExitBadInput;
    } catch (const InputError& error) {
        err << "tamo-polygon: error: " << error.what() << '\n';
        return kExitBadInput;
    } catch (const std::exception& error) {
        err << "tamo-polygon: internal error: " << PrintableText(error.what()) << '\n';
        return kExitInternalError;
    }
}

}  // namespace tamo::tool
