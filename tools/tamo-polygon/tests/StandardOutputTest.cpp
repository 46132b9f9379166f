// StandardOutput: the report goes out a piece at a time as it is written, however much is written
// at once, so that what is held stays one piece; a failed write is an error, not a short report.
#include "io/StandardOutput.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "io/Piece.h"

namespace tamo::tool {
namespace {

TEST(StandardOutputTest, WritesAPieceAtATimeWhateverIsWrittenAtOnce) {
    std::ostringstream out;
    StandardOutput output(out);
    const std::string text(10 * kPieceBytes + 123, 'x');
    output.Stream() << text;  // one write of ten pieces, as a table of every polygon is written
    EXPECT_GE(out.str().size(), text.size() - kPieceBytes);  // at most one piece held
    output.WriteFull();
    output.Write();
    EXPECT_EQ(out.str().size(), text.size());
    EXPECT_TRUE(out.str() == text);
}

TEST(StandardOutputTest, AFailedWriteIsAnError) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);  // as a closed descriptor or a full disk leaves the stream
    StandardOutput output(out);
    output.Stream() << std::string(2 * kPieceBytes, 'x');
    EXPECT_THROW(output.WriteFull(), WriteError);
    EXPECT_THROW(output.Write(), WriteError);
}

}  // namespace
}  // namespace tamo::tool
