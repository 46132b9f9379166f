#include "Cli.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>

#include "Analysis.h"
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

// Output that appears whole or not at all: it is written to a temporary file in the target's
// folder (so that the rename stays on one file system) and renamed over the target on Commit.
// A file not committed, because of bad input or an exception, is removed again.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path) : m_path(path) {
        std::error_code error;
        if (fs::is_directory(fs::path(path), error)) {
            throw InputError(PrintableText(path) + ": cannot write: is a folder");
        }
        const fs::path target(path);
        std::random_device random;
        const std::string suffix = ".tmp-" + std::to_string(random()) + std::to_string(random());
        m_temporary = target.parent_path() / ("." + target.filename().string() + suffix);
        errno = 0;
        m_stream.open(m_temporary, std::ios::binary | std::ios::trunc);
        if (!m_stream) {
            throw InputError(PrintableText(path) + ": cannot write: " + SystemReason());
        }
    }

    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    ~AtomicFile() {
        if (!m_committed) {
            m_stream.close();
            std::error_code ignored;
            fs::remove(m_temporary, ignored);
        }
    }

    std::ostream& Stream() { return m_stream; }

    void Commit() {
        m_stream.close();
        if (!m_stream) {
            throw InputError(PrintableText(m_path) + ": cannot write: " + SystemReason());
        }
        std::error_code error;
        fs::rename(m_temporary, fs::path(m_path), error);
        if (error) {
            throw InputError(PrintableText(m_path) + ": cannot write: " + error.message());
        }
        m_committed = true;
    }

private:
    std::string m_path;
    fs::path m_temporary;
    std::ofstream m_stream;
    bool m_committed = false;
};

std::string ReadInput(const std::string& file, std::istream& in) {
    if (file == "-") {
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            throw InputError("<stdin>: cannot read");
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

// "polygon N of M" on one terminal line, rewritten in place; cleared before anything else goes
// to the same stream and when the work ends.
class Progress {
public:
    Progress(std::ostream& err, bool enabled) : m_err(err), m_enabled(enabled) {}
    ~Progress() { Clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Update(const std::string& source, std::size_t done, std::size_t total) {
        // About a hundred updates a file, so that the terminal is not the bottleneck.
        const std::size_t step = total / 100 + 1;
        if (!m_enabled || (done % step != 0 && done != total)) {
            return;
        }
        m_err << "\rtamo-polygon: " << PrintableText(source) << ": polygon " << done << " of "
              << total << std::flush;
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
    // Opened before any work, so that an output that cannot be written fails at once.
    std::optional<AtomicFile> reportFile;
    std::optional<AtomicFile> svgFile;
    if (!options.outputPath.empty()) {
        reportFile.emplace(options.outputPath);
    }
    if (!options.svgPath.empty()) {
        svgFile.emplace(options.svgPath);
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
        const std::size_t total = ForEachPolygon(document, source, [](PlanPolygon&&) {}, {});
        int index = 0;
        ForEachPolygon(
            document, source,
            [&](PlanPolygon&& polygon) {
                const PolygonReport report = Analyse(polygon, source, index++);
                for (const WarningRecord& warning : report.warnings) {
                    progress.Clear();
                    err << WarningPlace(report, warning) << ": " << warning.text << '\n';
                }
                writer->Add(report);
                if (picture) {
                    picture->Add(polygon, report);
                }
                progress.Update(source, static_cast<std::size_t>(index), total);
            },
            [&](const std::string& note) {
                progress.Clear();
                err << "tamo-polygon: note: " << note << '\n';
                writer->AddNote(note);
            });
    }
    progress.Clear();
    writer->Finish();

    if (svgFile) {
        svgFile->Stream() << picture->Render();
        svgFile->Commit();
    }
    if (reportFile) {
        reportFile->Commit();
    } else {
        out << buffered.str() << std::flush;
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
        const auto value = [&]() -> std::string {
            std::string result;
            if (equals != std::string::npos) {
                result = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                result = args[++i];
            } else {
                throw UsageError("option '" + name + "' needs a file name");
            }
            if (result.empty()) {
                throw UsageError("option '" + name + "' needs a file name");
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
    if (!options.outputPath.empty() && !options.svgPath.empty()) {
        std::error_code error;
        const fs::path report = fs::weakly_canonical(options.outputPath, error);
        const fs::path svg = fs::weakly_canonical(options.svgPath, error);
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
    if (options.help) {
        out << UsageText();
        return kExitOk;
    }
    if (options.version) {
        out << VersionText();
        return kExitOk;
    }
    try {
        return Process(options, in, out, err, showProgress);
    } catch (const InputError& error) {
        err << "tamo-polygon: error: " << error.what() << '\n';
        return kExitBadInput;
    } catch (const std::exception& error) {
        err << "tamo-polygon: internal error: " << PrintableText(error.what()) << '\n';
        return kExitInternalError;
    }
}

}  // namespace tamo::tool
