#include "cli/Cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "BrelMathInterface/Constants.h"
#include "analysis/Analysis.h"
#include "analysis/Pipeline.h"
#include "io/OutputFile.h"
#include "io/Piece.h"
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

// An output file with the path it was given and what messages call it.
struct NamedOutput {
    const OutputFile& file;
    const std::string& path;
    const char* what;  // "the report", "the picture", "the page"
};

// An output that is also an input, or another output, would be overwritten by the run (or the
// run's input read half-replaced): refused before anything is read or written. Only a regular
// file counts; two outputs to one FIFO or device just follow each other. `reportToStandardOutput`
// when the report goes to standard output, which no output file may then be.
void RefuseOverlaps(const Options& options, const std::vector<NamedOutput>& outputs,
                    bool reportToStandardOutput, const std::istream& in, const std::ostream& out) {
    // File descriptors of the process's own standard streams, when the tool was given them.
    constexpr int kStandardInput = 0;
    constexpr int kStandardOutput = 1;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const OutputFile& output = outputs[i].file;
        const auto refuse = [&](const std::string& what) {
            throw OutputError(PrintableText(outputs[i].path) + ": cannot write: same file as " +
                              what);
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
        for (std::size_t j = 0; j < i; ++j) {
            if (output.IsSameFileAs(outputs[j].path) ||
                output.CanonicalTarget() == outputs[j].file.CanonicalTarget()) {
                refuse(std::string(outputs[j].what) + " " + PrintableText(outputs[j].path));
            }
        }
        if (reportToStandardOutput && &out == &std::cout &&
            output.IsSameFileAsDescriptor(kStandardOutput)) {
            refuse("the standard output, where the report goes");
        }
    }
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

// The report on its way to standard output: gathered into pieces of about kPiece bytes, each
// written and checked as it fills, so that what is held is one piece whatever the report's size.
class StandardOutput {
public:
    static constexpr std::size_t kPiece = kPieceBytes;

    explicit StandardOutput(std::ostream& out) : m_out(out) {}

    std::ostream& Stream() { return m_piece; }

    void WriteFull() {
        if (static_cast<std::size_t>(m_piece.tellp()) >= kPiece) {
            Write();
        }
    }

    void Write() {
        WriteStandardOutput(m_out, m_piece.str());
        m_piece.str("");
    }

private:
    std::ostream& m_out;
    std::ostringstream m_piece;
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

int Process(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
            bool showProgress) {
    // Looked at and opened before any work, so that an output that cannot be written fails at
    // once, and before any input is read, so that an output that is an input is never read.
    std::optional<OutputFile> reportFile;
    std::optional<OutputFile> svgFile;
    std::optional<OutputFile> pageFile;
    if (!options.outputPath.empty()) {
        reportFile.emplace(options.outputPath, PrintableText(options.outputPath));
    }
    if (!options.svgPath.empty()) {
        svgFile.emplace(options.svgPath, PrintableText(options.svgPath));
    }
    if (!options.htmlPath.empty()) {
        pageFile.emplace(options.htmlPath, PrintableText(options.htmlPath));
    }
    std::vector<NamedOutput> outputs;
    if (reportFile) {
        outputs.push_back({*reportFile, options.outputPath, "the report"});
    }
    if (svgFile) {
        outputs.push_back({*svgFile, options.svgPath, "the picture"});
    }
    if (pageFile) {
        outputs.push_back({*pageFile, options.htmlPath, "the page"});
    }
    RefuseOverlaps(options, outputs, !reportFile, in, out);
    if (reportFile) {
        reportFile->Open();
    }
    if (svgFile) {
        svgFile->Open();
    }
    // The page is written into its temporary as the polygons come, and committed at the end.
    std::optional<HtmlPage> page;
    if (pageFile) {
        pageFile->Open();
        page.emplace(pageFile->Stream());
    }
    // The files get the report only when all went well; standard output gets it as it is made.
    StandardOutput standardOutput(out);
    std::ostream& reportStream = reportFile ? reportFile->Stream() : standardOutput.Stream();
    const std::unique_ptr<ReportWriter> writer =
        options.json ? MakeJsonWriter(reportStream, TAMO_POLYGON_VERSION)
                     : MakeTextWriter(reportStream, options.all);
    std::optional<SvgPicture> picture;
    if (svgFile) {
        picture.emplace(options.marks);
    }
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
                writer->AddNote(item.note);
                if (page) {
                    page->AddNote(item.note);
                }
                return;
            }
            const PolygonReport& report = item.report;
            for (const WarningRecord& warning : report.warnings) {
                progress.Clear();
                err << WarningPlace(report, warning) << ": " << warning.text << '\n';
            }
            writer->AddFormatted(report, item.text);
            if (!reportFile) {
                standardOutput.WriteFull();
            }
            if (picture) {
                picture->Add(item.polygon, report);
            }
            if (page) {
                page->Add(item.polygon, report);
            }
            progress.Update(report.source, static_cast<std::size_t>(report.index) + 1);
        },
        // The report's text is made on the thread that analysed the polygon.
        [&writer](PipelineItem& item) { item.text = writer->Format(item.report); });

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
            if (!reportFile) {
                standardOutput.Write();
            }
            throw;
        }
    }
    pipeline.Finish();
    progress.Clear();
    writer->Finish();

    // Standard output first: it is the likeliest to fail (a full disk, a closed pipe), and its
    // failure then leaves the files as they were.
    if (!reportFile) {
        standardOutput.Write();
    }
    if (svgFile) {
        picture->Render(svgFile->Stream());
        svgFile->Commit();
    }
    if (pageFile) {
        page->Finish();
        pageFile->Commit();
    }
    if (reportFile) {
        reportFile->Commit();
    }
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
