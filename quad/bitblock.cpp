#include "quad/bitblock.hpp"

#include <string>

namespace mqkit::quad {

namespace {

// Appends bits [first, last) of row 0 of `vector` to `text` in the block
// layout, where `first` is the index of the first bit appended.
void append_bits(std::string& text, const mzd_t* vector, rci_t first, rci_t last, rci_t total) {
    for (rci_t i = first; i < last; ++i) {
        text.push_back(mzd_read_bit(vector, 0, i) ? '1' : '0');
        if (i == total - 1) break;  // the last bit has no separator
        const rci_t count = i + 1;
        if (count % 4 == 0) text.push_back(' ');
        if (count % 120 == 0) text.append("\n ");
    }
}

}  // namespace

void print_bit_block(std::ostream& out, const mzd_t* vector) {
    const rci_t total = vector->ncols;
    constexpr rci_t chunk = 1 << 16;  // bits per write; keeps the buffer small for long vectors
    std::string text;
    text.reserve(chunk + chunk / 4 + chunk / 60 + 8);
    for (rci_t first = 0; first < total; first += chunk) {
        const rci_t last = (total - first > chunk) ? first + chunk : total;
        text.clear();
        append_bits(text, vector, first, last, total);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
}

std::string bit_block(const mzd_t* vector) {
    std::string text;
    append_bits(text, vector, 0, vector->ncols, vector->ncols);
    return text;
}

void attach_result_file(std::ofstream& file, const std::string& path) {
    if (file.is_open()) file.close();
    file.clear();
    file.open(path, std::ios::out | std::ios::trunc);
}

}  // namespace mqkit::quad
