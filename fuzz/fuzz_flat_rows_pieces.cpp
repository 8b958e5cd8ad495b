// Reads arbitrary bytes as the stored list of flat rows twice: in pieces side by side, with the
// size that makes pieces lowered so that short inputs are cut too, and whole. Both must give the
// same rows, or both nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/FlatKeysAndActionRow.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the bytes per piece: 1 to 256, from one element a piece to few cuts.
    const std::size_t bytesPerPiece = std::size_t{data[0]} + 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    bool lackedInPieces = false, lackedWhole = false;
    const auto inPieces = tavlin::flatRowsFromRawValue(text, &lackedInPieces, bytesPerPiece);
    const auto whole = tavlin::flatRowsFromRawValue(text, &lackedWhole, SIZE_MAX);
    if (inPieces.has_value() != whole.has_value()) std::abort();
    if (!whole) return 0;
    if (inPieces->size() != whole->size() || lackedInPieces != lackedWhole) std::abort();
    // A row stored without an identifier gets a new one at each reading.
    for (std::size_t i = 0; i < whole->size(); ++i) {
        auto row = (*inPieces)[i];
        row.id = (*whole)[i].id;
        if (!(row == (*whole)[i])) std::abort();
    }
    return 0;
}
