#include "io/OutputSet.h"

#include "text/Text.h"

namespace tamo::tool {

namespace {

// How messages name each role's output, by role.
constexpr const char* kRoleNames[] = {"the report", "the picture", "the page", "the CSV table"};

// The order in which the outputs are completed and then put out.
constexpr OutputRole kCommitOrder[] = {OutputRole::Picture, OutputRole::Page, OutputRole::LoopTable,
                                       OutputRole::Report};

// The process's own standard descriptors.
constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

constexpr std::size_t Index(OutputRole role) {
    return static_cast<std::size_t>(role);
}

}  // namespace

OutputSet::OutputSet(const std::string& reportPath, const std::string& picturePath,
                     const std::string& pagePath, const std::string& loopTablePath) {
    const std::string* const paths[kRoles] = {&reportPath, &picturePath, &pagePath, &loopTablePath};
    for (std::size_t i = 0; i < kRoles; ++i) {
        m_outputs[i].path = *paths[i];
        if (!paths[i]->empty()) {
            m_outputs[i].file.emplace(*paths[i], PrintableText(*paths[i]));
        }
    }
}

bool OutputSet::Has(OutputRole role) const {
    return m_outputs[Index(role)].file.has_value();
}

std::ostream& OutputSet::Stream(OutputRole role) {
    return m_outputs[Index(role)].file->Stream();
}

void OutputSet::RefuseOverlaps(const std::vector<std::string>& inputs,
                               StandardStreams streams) const {
    const bool reportToStandardOutput = streams.output && !Has(OutputRole::Report);
    for (std::size_t i = 0; i < kRoles; ++i) {
        if (!m_outputs[i].file) {
            continue;
        }
        const OutputFile& output = *m_outputs[i].file;
        const auto refuse = [&](const std::string& what) {
            throw OutputError(PrintableText(m_outputs[i].path) + ": cannot write: same file as " +
                              what);
        };
        for (const std::string& input : inputs) {
            if (input == "-") {
                if (streams.input && output.IsSameFileAsDescriptor(kStandardInput)) {
                    refuse("the standard input, which is read");
                }
            } else if (output.IsSameFileAs(input) || output.IsSameFifoAs(input)) {
                refuse("the input " + PrintableText(input));
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (!m_outputs[j].file) {
                continue;
            }
            const OutputFile& earlier = *m_outputs[j].file;
            // Two tests, since neither covers the other: the identity (device and inode) finds
            // an existing file under any name, a hard link included, but a file that does not
            // exist yet has none; the target's resolved name finds a new file named two ways,
            // such as a dangling symlink and the name it points at.
            if (output.IsSameFileAs(earlier) ||
                output.CanonicalTarget() == earlier.CanonicalTarget()) {
                refuse(std::string(kRoleNames[j]) + " " + PrintableText(m_outputs[j].path));
            }
        }
        if (reportToStandardOutput && output.IsSameFileAsDescriptor(kStandardOutput)) {
            refuse("the standard output, where the report goes");
        }
    }
}

void OutputSet::Open() {
    for (Output& output : m_outputs) {
        if (output.file) {
            output.file->Open();
        }
    }
}

void OutputSet::Commit(const std::function<void(OutputRole, std::ostream&)>& complete) {
    for (const OutputRole role : kCommitOrder) {
        std::optional<OutputFile>& file = m_outputs[Index(role)].file;
        if (file) {
            complete(role, file->Stream());
            file->Prepare();
        }
    }
    // Renames cannot leave a target part-written; what is written in place can, so it goes last.
    for (const bool inPlace : {false, true}) {
        for (const OutputRole role : kCommitOrder) {
            std::optional<OutputFile>& file = m_outputs[Index(role)].file;
            if (file && file->WritesInPlace() == inPlace) {
                file->Commit();
            }
        }
    }
}

}  // namespace tamo::tool
