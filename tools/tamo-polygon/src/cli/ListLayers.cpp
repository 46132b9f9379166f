/*
 * Reads every input through the same readers as a run, but feeds what they deliver into one
 * LayerListing instead of an analysis. The reader's sinks report drawings, layers and entities;
 * the ReadInput callbacks add polygons and notes. The finished text goes to the report file or to
 * `out`, and the output set is committed last, so an exception on the way skips the commit.
 */
#include "cli/ListLayers.h"

#include <iostream>
#include <string>

#include "analysis/Analysis.h"
#include "cli/InputFile.h"
#include "io/OutputSet.h"
#include "io/StandardOutput.h"
#include "readers/ReadInput.h"
#include "text/Text.h"
#include "views/LayerListing.h"

#ifndef TAMO_POLYGON_VERSION
#error "TAMO_POLYGON_VERSION must be defined by the build"
#endif

namespace tamo::tool {

void ListLayers(const Options& options, std::istream& in, std::ostream& out) {
    OutputSet files(options.outputPath, "", "");
    files.RefuseOverlaps(options.files, {&in == &std::cin, &out == &std::cout});
    files.Open();

    LayerListing listing;
    InputOptions readOptions = ReadingOptions(options);
    readOptions.dxf.seen.begin = [&listing] { listing.Drawing(); };
    readOptions.dxf.seen.layer = [&listing](const std::string& name) { listing.DefineLayer(name); };
    readOptions.dxf.seen.entity = [&listing](const DxfEntitySeen& entity) {
        listing.CountEntity(entity.layer, entity.type, entity.paperSpace, entity.skipped);
    };
    for (const std::string& file : options.files) {
        const std::string source = file == "-" ? "<stdin>" : PrintableText(file);
        // The sinks carry no source name, so the listing must be told of the input before
        // ReadInput starts calling them.
        listing.BeginInput(source);
        InputFile input(file, in, source);
        // As a run reads it: ends of lines and arcs join within the platform's length tolerance.
        readOptions.dxf.joinTolerance = LengthTolerance();
        ReadInput(
            input.Chunks(), source, readOptions,
            [&listing](PlanPolygon&& polygon) { listing.CountPolygon(polygon); },
            [&listing](const Note& note) { listing.AddNote(note); });
    }

    const std::string text = options.json ? listing.Json(TAMO_POLYGON_VERSION) : listing.Text();
    if (files.Has(OutputRole::Report)) {
        files.Stream(OutputRole::Report) << text;
    } else {
        WriteStandardOutput(out, text);
    }
    // The text has already been streamed or written, so the callback has nothing to add.
    files.Commit([](OutputRole, std::ostream&) {});
}

}  // namespace tamo::tool
