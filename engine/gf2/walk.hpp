#pragma once
// The order in which every kernel reads a step's entries. Internal to
// engine/gf2. Each kernel file is compiled for its own instruction set, so
// this code sits in an unnamed namespace: each file gets its own copy, and the
// linker cannot hand one file's copy to another.

#include <cstdint>
#include <type_traits>

#include "engine/gf2/kernel.hpp"

namespace mqkit::engine::gf2 {
namespace {

// Which of four accumulators a read goes to, known at compile time, so that
// consecutive reads do not wait on one another's XOR.
template <int N>
using Lane = std::integral_constant<int, N>;

// Calls read(lane, base, ahead, offset) for every entry of `step`, addresses
// in units of `unit` bytes (Tables): the entry is at base + offset bytes, and
// ahead + offset is the entry of the row key three on in the same column
// block, to be asked for early: its lines then arrive while the loops end and
// start (how far ahead pays is measured in README.md).
//
// Row keys go two at a time: both read the same column blocks from the later
// key's first one on, so one offset serves two reads and a step has half as
// many loop ends to mispredict.
template <class Read>
inline void for_each_entry(const Tables& t, const Step& step, int unit, Read&& read) {
    const int last = step.count - 1;
    const char* table = reinterpret_cast<const char*>(t.table);
    auto base_of = [&](int i) { return table + t.row_base[step.keys[i < last ? i : last]] * unit; };
    auto offset = [&](int column) { return static_cast<std::int64_t>(step.offsets[column]) * unit; };
    int i = 0;
    for (; i + 2 <= step.count; i += 2) {
        const char* first = base_of(i);
        const char* second = base_of(i + 1);
        const char* first_ahead = base_of(i + 3);
        const char* second_ahead = base_of(i + 4);
        int k = step.begins[i];
        for (; k < step.begins[i + 1]; ++k) read(Lane<2>{}, first, first_ahead, offset(k));
        for (; k + 2 <= step.columns; k += 2) {
            const std::int64_t o = offset(k), p = offset(k + 1);
            read(Lane<0>{}, first, first_ahead, o);
            read(Lane<1>{}, second, second_ahead, o);
            read(Lane<2>{}, first, first_ahead, p);
            read(Lane<3>{}, second, second_ahead, p);
        }
        if (k < step.columns) {
            const std::int64_t o = offset(k);
            read(Lane<0>{}, first, first_ahead, o);
            read(Lane<1>{}, second, second_ahead, o);
        }
    }
    if (i < step.count) {
        const char* only = base_of(i);
        for (int k = step.begins[i]; k < step.columns; ++k) read(Lane<0>{}, only, only, offset(k));
    }
}

}  // namespace
}  // namespace mqkit::engine::gf2
