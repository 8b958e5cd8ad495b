// Reads the stored list of flat rows in pieces side by side and whole: both must give the same
// rows, or both nothing. First the input's own bytes, with the size that makes pieces lowered so
// that short inputs are cut too. Then, for one input in eight, a list of a mebibyte and more
// built from choices the input makes, whose texts hold commas, brackets, quotes and escapes,
// some lists with a flaw that only the whole reading would notice.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "model/FlatKeysAndActionRow.h"

namespace {

void compare(std::string_view text, std::size_t bytesPerPiece, std::optional<std::size_t> expectedRows = std::nullopt) {
    bool lackedInPieces = false, lackedWhole = false;
    const auto inPieces = tavlin::flatRowsFromRawValue(text, &lackedInPieces, bytesPerPiece);
    const auto whole = tavlin::flatRowsFromRawValue(text, &lackedWhole, SIZE_MAX);
    if (inPieces.has_value() != whole.has_value()) std::abort();
    // A list built without flaws reads: else the built rows test nothing.
    if (expectedRows && (!whole || whole->size() != *expectedRows)) std::abort();
    if (!whole) return;
    if (inPieces->size() != whole->size() || lackedInPieces != lackedWhole) std::abort();
    // A row stored without an identifier gets a new one at each reading.
    for (std::size_t i = 0; i < whole->size(); ++i) {
        auto row = (*inPieces)[i];
        row.id = (*whole)[i].id;
        if (!(row == (*whole)[i])) std::abort();
    }
}

// The input's bytes one by one, then a sequence seeded by them.
class Choices {
public:
    Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
        for (std::size_t i = 0; i < size; ++i) state_ = (state_ ^ data[i]) * 0x100000001b3ULL;
    }
    std::size_t below(std::size_t bound) {
        if (at_ < size_) return data_[at_++] % bound;
        state_ += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return (z ^ (z >> 31)) % bound;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::uint64_t state_ = 0xcbf29ce484222325ULL;
};

// A stored text: pieces of JSON string content, escapes among them. Quotes come in pairs, and
// `between` holds what between them would end the element and begin another at the depth of
// the text's field, were the quotes taken for the string's ends.
std::string storedText(Choices& choose, std::string_view between) {
    static constexpr std::string_view parts[] = {",",   "[", "]",   "{",         "}",           "\\\\",    "\\u00e9", "\\/",
                                                 "\\n", "a", "b c", "\\\"q\\\"", "\\\"],[\\\"", "\\u005c", ""};
    std::string text;
    for (std::size_t n = choose.below(12); n > 0; --n) {
        const std::size_t part = choose.below(std::size(parts));
        if (part + 1 < std::size(parts)) text += parts[part];
        else text.append("\\\"").append(between).append("\\\"");
    }
    return text;
}

std::string builtList(Choices& choose, std::size_t& rows, bool& flawed) {
    static constexpr std::string_view hex = "0123456789ABCDEF";
    const std::size_t least = (std::size_t{1} << 20) + choose.below(std::size_t{1} << 16);
    std::string text = "[";
    rows = 0;
    // One list in four has one flaw, at a row chosen ahead: an empty element, a row left open
    // or a trailing element.
    const std::size_t flaw = choose.below(12);
    const std::size_t flawAt = 1 + choose.below(2048);
    flawed = flaw < 3;
    while (text.size() < least) {
        if (rows > 0) {
            text += ',';
            if (choose.below(512) == 0) text.append(choose.below(std::size_t{1} << 17), ' ');
            if (rows == flawAt && flaw == 0) text.append(choose.below(std::size_t{1} << 19), ' ') += ',';
            if (rows == flawAt && flaw == 1) text.erase(text.rfind('}'), 1); // past any spaces
        }
        text += '{';
        if (choose.below(8) != 0) {
            text += "\"id\":\"";
            for (const std::size_t length : {8, 4, 4, 4, 12}) {
                if (length != 8) text += '-';
                for (std::size_t i = 0; i < length; ++i) text += hex[choose.below(16)];
            }
            text += "\",";
        }
        text += R"("enabled":)";
        text += choose.below(2) ? "true" : "false";
        text += R"(,"applicationScope":{")";
        text += choose.below(2) ? "only" : "allBut";
        text += R"(":{"paths":[")" + storedText(choose, "]}}},{{{[") + R"("]}},"keys":[)" + std::to_string(choose.below(50));
        text += R"(],"action":{"openURL":{"url":")" + storedText(choose, "}}},{{{") + R"("},"description":")";
        text += storedText(choose, "}},{{");
        text += R"("},"leaderKey":{"hold":{"info":{"keepPressFunction":false,"keyCode":50}}},)";
        text += R"("endLeaderKeyStatusAfterActionExecution":true})";
        ++rows;
    }
    if (flaw == 2) text += ',';
    return text + "]";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the bytes per piece: 1 to 256, from one element a piece to few cuts.
    compare(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), std::size_t{data[0]} + 1);

    // One input in eight: a large list takes as long as some hundred short inputs.
    if (data[size - 1] % 8 != 0) return 0;
    Choices choose(data, size);
    std::size_t rows = 0;
    bool flawed = false;
    const std::string list = builtList(choose, rows, flawed);
    // The pieces as the program cuts them, or from two to the most.
    const std::size_t bytesPerPiece = choose.below(2) ? std::size_t{512} << 10 : list.size() / (2 + choose.below(3));
    compare(list, bytesPerPiece, flawed ? std::nullopt : std::optional(rows));
    return 0;
}
