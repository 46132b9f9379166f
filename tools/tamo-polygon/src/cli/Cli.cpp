#include "cli/Cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "BrelMathInterface/Constants.h"
#include "analysis/Analysis.h"
#include "analysis/Pipeline.h"
#include "io/OutputSet.h"
#include "io/StandardOutput.h"
#include "readers/Plan.h"
#include "readers/ReadInput.h"
#include "text/Text.h"
#include "views/HtmlPage.h"
#include "views/ReportWriter.h"
#include "views/SvgPicture.h"

#ifndef TAMO_POLYGON_VERSION
#error "TAMO_POLYGON_VERSION must be defined by the build"
#endif

namespace tamo::tool {

namespace fs = std::filesystem;

namespace {

std::string SystemReason() {
    return std::strerror(errno);
}

// One input, read in pieces as the reader asks for them. A read error (a closed standard
// input, a folder, an I/O error) is bad input, named as the file.
class Input {
public:
    Input(const std::string& file, std::istream& in, const std::string& source) : m_source(source) {
        if (file == "-") {
            // std::cin reads through C's stdin, which keeps a read error (a closed descriptor, a
            // folder) that the stream itself takes for the end of the input.
            m_cin = &in == &std::cin;
            if (m_cin) {
                std::clearerr(stdin);
            }
            m_stream = &in;
        } else {
            std::error_code error;
            if (fs::is_directory(fs::path(file), error)) {
                throw InputError(m_source + ": cannot read: is a folder");
            }
            errno = 0;
            m_file.open(file, std::ios::binary);
            if (!m_file) {
                throw InputError(m_source + ": cannot open: " + SystemReason());
            }
            m_stream = &m_file;
            // Only a regular file reads the same twice; see kMaxHeldFeatureBytes.
            m_rewindable = fs::is_regular_file(fs::path(file), error);
        }
    }

    ChunkedInput Chunks() {
        ChunkedInput chunks;
        chunks.read = [this](char* buffer, std::size_t size) { return Read(buffer, size); };
        if (m_rewindable) {
            chunks.rewind = [this] {
                m_file.clear();
                m_file.seekg(0);
                return static_cast<bool>(m_file);
            };
        }
        return chunks;
    }

private:
    std::size_t Read(char* buffer, std::size_t size) {
        errno = 0;
        m_stream->read(buffer, static_cast<std::streamsize>(size));
        const auto got = static_cast<std::size_t>(m_stream->gcount());
        if (m_stream->bad() || (m_cin && std::ferror(stdin))) {
            throw InputError(m_source + ": cannot read: " +
                             (errno != 0 ? SystemReason() : std::string("read error")));
        }
        return got;
    }

    std::string m_source;
    std::ifstream m_file;
    std::istream* m_stream = nullptr;
    bool m_cin = false;
    bool m_rewindable = false;
};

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

std::string WarningPlace(const PolygonReport& report, const WarningRecord& warning) {
    std::string place = PrintableText(report.source) + ": polygon " + std::to_string(report.index) +
                        " " + QuotedName(report.name);
    if (warning.loop >= 0) {
        place += ", loop " + std::to_string(warning.loop);
    }
    return place;
}

// What a run writes: the report (into its file, or to standard output as it is made), the
// picture and the page. The files are looked at before any input is read, so that an output
// that is an input is never read, and opened before any work, so that an output that cannot be
// written fails at once; they get their content only when all went well.
class RunOutputs {
public:
    RunOutputs(const Options& options, std::istream& in, std::ostream& out)
        : m_files(options.outputPath, options.svgPath, options.htmlPath),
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
        m_writer = options.json ? MakeJsonWriter(reportStream, TAMO_POLYGON_VERSION)
                                : MakeTextWriter(reportStream, options.all);
        if (m_files.Has(OutputRole::Picture)) {
            m_picture.emplace(options.marks);
        }
    }

    // The polygon's part of the report; on any thread (see ReportWriter::Format).
    std::string Format(const PolygonReport& report) const { return m_writer->Format(report); }

    void AddNote(const std::string& note) {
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
};

int Process(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
            bool showProgress) {
    RunOutputs outputs(options, in, out);
    Progress progress(err, showProgress);
    // Every item reaches this on the calling thread in input order, whatever the jobs: what is
    // written is the same for any number of them.
    const WarningRoute route;
    AnalysisPipeline pipeline(
        options.jobs == 0 ? DefaultJobs() : options.jobs,
        [&](PipelineItem& item) {
            if (item.isNote) {
                progress.Clear();
                err << "tamo-polygon: note: " << item.note << '\n';
                outputs.AddNote(item.note);
                return;
            }
            const PolygonReport& report = item.report;
            for (const WarningRecord& warning : report.warnings) {
                progress.Clear();
                err << WarningPlace(report, warning) << ": " << warning.text << '\n';
            }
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
    InputOptions readOptions;
    readOptions.plan.nameProperty = options.nameProperty;
    readOptions.dxf.nest = options.nest;
    readOptions.dxf.layers = options.layers;
    for (const std::string& file : options.files) {
        // The file as messages and the report name it, on one line whatever its name holds.
        const std::string source = file == "-" ? "<stdin>" : PrintableText(file);
        Input input(file, in, source);
        int index = 0;
        // Ends of lines and arcs join within the platform's length tolerance, as it stands now.
        readOptions.dxf.joinTolerance = brel::Constants::LENGTH_EPS;
        try {
            ReadInput(
                input.Chunks(), source, readOptions,
                [&](PlanPolygon&& polygon) {
                    pipeline.SubmitPolygon(std::move(polygon), source, index++);
                },
                [&](const std::string& note) { pipeline.SubmitNote(note); });
        } catch (const InputError&) {
            // What was read before the fault is answered first (an earlier failure of the
            // analysis takes its place), so that standard output is the same for any jobs.
            pipeline.Finish();
            progress.Clear();
            outputs.FlushStandardOutput();
            throw;
        }
    }
    pipeline.Finish();
    progress.Clear();
    outputs.Finish();
    return kExitOk;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        // A value either follows as the next argument or is attached with '='.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const auto value = [&](const char* what = "a file name") -> std::string {
            std::string result;
            if (equals != std::string::npos) {
                result = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                result = args[++i];
            } else {
                throw UsageError("option '" + name + "' needs " + what);
            }
            if (result.empty()) {
                throw UsageError("option '" + name + "' needs " + what);
            }
            return result;
        };
        const auto noValue = [&]() {
            if (equals != std::string::npos) {
                throw UsageError("option '" + name + "' takes no value");
            }
        };
        if (arg == "--") {
            onlyFiles = true;
        } else if (name == "-h" || name == "--help") {
            noValue();
            options.help = true;
        } else if (name == "--version") {
            noValue();
            options.version = true;
        } else if (name == "--json") {
            noValue();
            options.json = true;
        } else if (name == "--all") {
            noValue();
            options.all = true;
        } else if (name == "--nest") {
            noValue();
            options.nest = true;
        } else if (name == "--layer") {
            options.layers.push_back(value("a layer name or pattern"));
        } else if (name == "--name-property") {
            options.nameProperty = value("a property name");
        } else if (name == "-o" || name == "--output") {
            options.outputPath = value();
        } else if (name == "--svg") {
            options.svgPath = value();
        } else if (name == "--marks") {
            try {
                options.marks = ParseMarks(value("a list of marks"));
            } catch (const std::invalid_argument& error) {
                throw UsageError("option '" + name + "': " + error.what());
            }
        } else if (name == "--html") {
            options.htmlPath = value();
        } else if (name == "-j" || name == "--jobs") {
            const std::string what = "a whole number of jobs from 1 to " + std::to_string(kMaxJobs);
            const std::string text = value(what.c_str());
            const bool digits =
                text.size() <= 4 &&
                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
            const unsigned long jobs = digits ? std::stoul(text) : 0;
            if (jobs < 1 || jobs > kMaxJobs) {
                throw UsageError("option '" + name + "' needs " + what + ", not '" +
                                 PrintableText(text) + "'");
            }
            options.jobs = static_cast<unsigned>(jobs);
        } else {
            throw UsageError("unknown option '" + PrintableText(name) + "'");
        }
    }
    if (options.help || options.version) {
        return options;
    }
    if (options.files.empty()) {
        throw UsageError("no input file");
    }
    if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
        throw UsageError("standard input ('-') can be read only once");
    }
    // By name here ("x", "./x", "d/../x"); through links, once the files are looked at.
    // (weakly_canonical leaves a relative name alone when no part of it exists).
    const std::pair<const std::string*, const char*> named[] = {{&options.outputPath, "the report"},
                                                                {&options.svgPath, "the picture"},
                                                                {&options.htmlPath, "the page"}};
    for (std::size_t i = 0; i < std::size(named); ++i) {
        for (std::size_t j = i + 1; j < std::size(named); ++j) {
            const std::string& a = *named[i].first;
            const std::string& b = *named[j].first;
            if (a.empty() || b.empty()) {
                continue;
            }
            std::error_code error;
            const fs::path first = fs::weakly_canonical(fs::absolute(a), error).lexically_normal();
            const fs::path second = fs::weakly_canonical(fs::absolute(b), error).lexically_normal();
            if (a == b || (!error && first == second)) {
                throw UsageError(std::string(named[i].second) + " and " + named[j].second +
                                 " cannot go to the same file");
            }
        }
    }
    return options;
}

std::string UsageText() {
    return "Usage: tamo-polygon [options] FILE...\n"
           "Reports what the shuttering add-in's polygon helpers answer about every polygon of\n"
           "each FILE: a plan, GeoJSON or DXF (ASCII, R12 on; binary refused), told apart by\n"
           "content; '-' reads standard input. Units: millimetres (DXF by its $INSUNITS).\n"
           "\n"
           "Options:\n"
           "  --json             write the report as JSON instead of a table\n"
           "  --all              the table shows every polygon, not only those with warnings,\n"
           "                     refused closings or loops changed by regularising\n"
           "  --name-property KEY  name GeoJSON features by properties.KEY (default: name),\n"
           "                     else by their id\n"
           "  --layer PATTERN    DXF: read only layers that match PATTERN (* any run, ? any\n"
           "                     one character, case ignored); repeatable; plans and GeoJSON\n"
           "                     have no layers and are read whole (with a note)\n"
           "  --nest             DXF: group closed loops by containment, a loop inside an\n"
           "                     outline and running the other way being its hole (else each\n"
           "                     loop is a polygon); plans and GeoJSON keep their loops\n"
           "  -o, --output FILE  write the report to FILE instead of standard output\n"
           "  --svg FILE         also draw the plan with the answers marked, as SVG\n"
           "  --marks LIST       what the picture marks, of box,centroid,long-edge,closing,\n"
           "                     labels,arrows or all (default: all up to 300 loops, else\n"
           "                     closing,labels); problems are always marked\n"
           "  --html FILE        also write one self-contained page of the plan to explore:\n"
           "                     pan, zoom, every answer on hover, search, the problems\n"
           "  -j, --jobs N       analyse on N threads (default: one per hardware thread);\n"
           "                     the report is the same for any N\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "The library's warnings go to standard error (and into the JSON report).\n"
           "Exit status: 0 done, warnings included; 1 internal error; 2 bad options or bad\n"
           "input, in which case no output file is written (standard output keeps the\n"
           "report as far as it got).\n";
}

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
    }
    try {
        if (options.help) {
            WriteStandardOutput(out, UsageText());
            return kExitOk;
        }
        if (options.version) {
            WriteStandardOutput(out, VersionText());
            return kExitOk;
        }
        return Process(options, in, out, err, showProgress);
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
