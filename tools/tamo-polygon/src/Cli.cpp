#include "Cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "Analysis.h"
#include "OutputFile.h"
#include "Pipeline.h"
#include "Plan.h"
#include "ReportWriter.h"
#include "SvgPicture.h"

#ifndef TAMO_POLYGON_VERSION
#error "TAMO_POLYGON_VERSION must be defined by the build"
#endif

namespace tamo::tool {

namespace fs = std::filesystem;

namespace {

std::string SystemReason() {
    return std::strerror(errno);
}

// A failed write to standard output; the message is the system's reason.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Standard output gets everything at once and is checked: a full disk, a closed descriptor or
// a reader that went away (EPIPE, with SIGPIPE ignored) is an error, not a silent loss.
void WriteStandardOutput(std::ostream& out, const std::string& text) {
    errno = 0;
    out << text << std::flush;
    if (!out) {
        throw WriteError(std::strerror(errno != 0 ? errno : EIO));
    }
}

// An output that is also an input, or the other output, would be overwritten by the run (or the
// run's input read half-replaced): refused before anything is read or written. Only a regular
// file counts; two outputs to one FIFO or device just follow each other.
void RefuseOverlaps(const Options& options, const std::optional<OutputFile>& reportFile,
                    const std::optional<OutputFile>& svgFile, const std::istream& in,
                    const std::ostream& out) {
    // File descriptors of the process's own standard streams, when the tool was given them.
    constexpr int kStandardInput = 0;
    constexpr int kStandardOutput = 1;
    const auto check = [&](const OutputFile& output, const std::string& path) {
        const auto refuse = [&](const std::string& what) {
            throw OutputError(PrintableText(path) + ": cannot write: same file as " + what);
        };
        for (const std::string& file : options.files) {
            if (file == "-") {
                if (&in == &std::cin && output.IsSameFileAsDescriptor(kStandardInput)) {
                    refuse("the standard input, which is read");
                }
            } else if (output.IsSameFileAs(file)) {
                refuse("the input " + PrintableText(file));
            }
        }
    };
    if (reportFile) {
        check(*reportFile, options.outputPath);
    }
    if (svgFile) {
        check(*svgFile, options.svgPath);
        if (reportFile && (svgFile->IsSameFileAs(options.outputPath) ||
                           svgFile->CanonicalTarget() == reportFile->CanonicalTarget())) {
            throw OutputError(PrintableText(options.svgPath) +
                              ": cannot write: same file as the report " +
                              PrintableText(options.outputPath));
        }
        if (!reportFile && &out == &std::cout && svgFile->IsSameFileAsDescriptor(kStandardOutput)) {
            throw OutputError(PrintableText(options.svgPath) +
                              ": cannot write: same file as the standard output, where the "
                              "report goes");
        }
    }
}

std::string ReadInput(const std::string& file, std::istream& in) {
    if (file == "-") {
        // std::cin reads through C's stdin, which keeps a read error (a closed descriptor, a
        // folder) that the stream itself takes for the end of the input.
        const bool cin = &in == &std::cin;
        if (cin) {
            std::clearerr(stdin);
        }
        errno = 0;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad() || (cin && std::ferror(stdin))) {
            throw InputError("<stdin>: cannot read: " +
                             (errno != 0 ? SystemReason() : std::string("read error")));
        }
        return text;
    }
    const std::string shown = PrintableText(file);
    std::error_code error;
    if (fs::is_directory(fs::path(file), error)) {
        throw InputError(shown + ": cannot read: is a folder");
    }
    errno = 0;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw InputError(shown + ": cannot open: " + SystemReason());
    }
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        throw InputError(shown + ": cannot read: " + SystemReason());
    }
    return text;
}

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

int Process(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
            bool showProgress) {
    // Looked at and opened before any work, so that an output that cannot be written fails at
    // once, and before any input is read, so that an output that is an input is never read.
    std::optional<OutputFile> reportFile;
    std::optional<OutputFile> svgFile;
    if (!options.outputPath.empty()) {
        reportFile.emplace(options.outputPath, PrintableText(options.outputPath));
    }
    if (!options.svgPath.empty()) {
        svgFile.emplace(options.svgPath, PrintableText(options.svgPath));
    }
    RefuseOverlaps(options, reportFile, svgFile, in, out);
    if (reportFile) {
        reportFile->Open();
    }
    if (svgFile) {
        svgFile->Open();
    }
    // Standard output gets the report only when all went well, like the files.
    std::ostringstream buffered;
    std::ostream& reportStream = reportFile ? reportFile->Stream() : buffered;
    const std::unique_ptr<ReportWriter> writer =
        options.json ? MakeJsonWriter(reportStream, TAMO_POLYGON_VERSION)
                     : MakeTextWriter(reportStream);
    std::optional<SvgPicture> picture;
    if (svgFile) {
        picture.emplace();
    }
    Progress progress(err, showProgress);
    // Every item reaches this on the calling thread in input order, whatever the jobs: what is
    // written is the same for any number of them.
    const WarningRoute route;
    AnalysisPipeline pipeline(
        options.jobs == 0 ? DefaultJobs() : options.jobs, [&](PipelineItem& item) {
            if (item.isNote) {
                progress.Clear();
                err << "tamo-polygon: note: " << item.note << '\n';
                writer->AddNote(item.note);
                return;
            }
            const PolygonReport& report = item.report;
            for (const WarningRecord& warning : report.warnings) {
                progress.Clear();
                err << WarningPlace(report, warning) << ": " << warning.text << '\n';
            }
            writer->Add(report);
            if (picture) {
                picture->Add(item.polygon, report);
            }
            progress.Update(report.source, static_cast<std::size_t>(report.index) + 1);
        });

    // Memory: each file is held once, as its JSON document (the text goes as soon as it is
    // parsed). Its polygons are then read from the document one at a time, and each one's
    // platform objects live only while it is asked about. A streaming (SAX) reader would save
    // the document too, but GeoJSON may name its "type" after its "features", so the format is
    // only known once the whole object has been read; the document is the simpler price.
    for (const std::string& file : options.files) {
        // The file as messages and the report name it, on one line whatever its name holds.
        const std::string source = file == "-" ? "<stdin>" : PrintableText(file);
        nlohmann::json document;
        {
            const std::string text = ReadInput(file, in);
            document = ParseJson(text, source);
        }
        // A first pass only checks, so that a fault anywhere in the file stops the run before
        // any of the file's answers or warnings are given.
        ForEachPolygon(document, source, [](PlanPolygon&&) {}, {});
        int index = 0;
        ForEachPolygon(
            document, source,
            [&](PlanPolygon&& polygon) {
                pipeline.SubmitPolygon(std::move(polygon), source, index++);
            },
            [&](const std::string& note) { pipeline.SubmitNote(note); });
    }
    pipeline.Finish();
    progress.Clear();
    writer->Finish();

    // Standard output first: it is the likeliest to fail (a full disk, a closed pipe), and its
    // failure then leaves the files as they were.
    if (!reportFile) {
        WriteStandardOutput(out, buffered.str());
    }
    if (svgFile) {
        svgFile->Stream() << picture->Render();
        svgFile->Commit();
    }
    if (reportFile) {
        reportFile->Commit();
    }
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
        } else if (name == "-o" || name == "--output") {
            options.outputPath = value();
        } else if (name == "--svg") {
            options.svgPath = value();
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
    if (!options.outputPath.empty() && !options.svgPath.empty()) {
        std::error_code error;
        // By name here ("x", "./x", "d/../x"); through links, once the files are looked at.
        // (weakly_canonical leaves a relative name alone when no part of it exists).
        const fs::path report =
            fs::weakly_canonical(fs::absolute(options.outputPath), error).lexically_normal();
        const fs::path svg =
            fs::weakly_canonical(fs::absolute(options.svgPath), error).lexically_normal();
        if (options.outputPath == options.svgPath || (!error && report == svg)) {
            throw UsageError("the report and the picture cannot go to the same file");
        }
    }
    return options;
}

std::string UsageText() {
    return "Usage: tamo-polygon [options] FILE...\n"
           "Reports what the shuttering add-in's polygon helpers answer about every polygon of\n"
           "each FILE: a plan or GeoJSON (told apart by content); '-' reads standard input.\n"
           "Units: millimetres.\n"
           "\n"
           "Options:\n"
           "  --json             write the report as JSON instead of a table\n"
           "  -o, --output FILE  write the report to FILE instead of standard output\n"
           "  --svg FILE         also draw the plan with the answers marked, as SVG\n"
           "  -j, --jobs N       analyse on N threads (default: one per hardware thread);\n"
           "                     the report is the same for any N\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "The library's warnings go to standard error (and into the JSON report).\n"
           "Exit status: 0 done, warnings included; 1 internal error; 2 bad options or bad\n"
           "input, in which case no output file is written.\n";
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
