/*
 * Opens one command-line input and hands it to a reader as callbacks that deliver bytes on demand.
 * The constructor picks the given stream for "-" or opens the named file; Chunks wraps Read, and a
 * rewind where the file allows one. Failures become InputError prefixed with the source name.
 * ReadingOptions separately translates parsed options into the readers' settings.
 */
#include "cli/InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "model/PlanPolygon.h"
#include "readers/LengthUnits.h"

namespace tamo::tool {

namespace fs = std::filesystem;

namespace {

std::string SystemReason() {
    return std::strerror(errno);
}

}  // namespace

InputOptions ReadingOptions(const Options& options) {
    InputOptions reading;
    reading.plan.nameProperty = options.nameProperty;
    reading.dxf.nest = options.nest;
    reading.dxf.flatten = options.flatten;
    reading.dxf.regions = options.regions;
    reading.dxf.gap = options.gap;
    reading.dxf.layers = options.layers;
    // Left alone when the option is absent, so the reader's own default stands.
    if (options.curveTolerance) {
        reading.dxf.curveTolerance = *options.curveTolerance;
    }
    if (const LengthUnit* unit = UnitNamed(options.units)) {
        reading.dxf.units = unit->insunits;
        reading.plan.unitInMillimetres = unit->millimetres;
        reading.plan.unitGiven = true;
    }
    return reading;
}

InputFile::InputFile(const std::string& file, std::istream& in, const std::string& source)
    : m_source(source) {
    if (file == "-") {
        // std::cin reads through C's stdin, which keeps a read error (a closed descriptor, a
        // folder) that the stream itself takes for the end of the input.
        m_cin = &in == &std::cin;
        if (m_cin) {
            std::clearerr(stdin);
        }
        m_stream = &in;
    } else {
        // With an error code a missing path just yields false here, and the open below reports the
        // system's reason.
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

ChunkedInput InputFile::Chunks() {
    ChunkedInput chunks;
    // Both callbacks hold `this`, so the InputFile must outlive the ChunkedInput.
    chunks.read = [this](char* buffer, std::size_t size) { return Read(buffer, size); };
    if (m_rewindable) {
        chunks.rewind = [this] {
            // Reading to the end leaves failbit set, which would make seekg fail; clear it first.
            m_file.clear();
            m_file.seekg(0);
            return static_cast<bool>(m_file);
        };
    }
    return chunks;
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    errno = 0;
    m_stream->read(buffer, static_cast<std::streamsize>(size));
    const auto got = static_cast<std::size_t>(m_stream->gcount());
    // A short last piece sets only eofbit and failbit, so it is returned normally, and 0 means the
    // end.
    if (m_stream->bad() || (m_cin && std::ferror(stdin))) {
        throw InputError(m_source + ": cannot read: " +
                         (errno != 0 ? SystemReason() : std::string("read error")));
    }
    return got;
}

}  // namespace tamo::tool
