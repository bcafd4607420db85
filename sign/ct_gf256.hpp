#pragma once
// Constant-time GF(256) products of secret scalars and secret byte vectors,
// one kernel set per instruction set, the set chosen at run time. No branch
// and no memory address depends on a scalar or on a byte of a vector; only
// lengths, counts and strides (public sizes) steer the loops.
//
// The kernels take scalars in a prepared form, made once and used for many
// vectors: key generation multiplies every vector by whole rows of the secret
// map, and signing multiplies many vectors by the same vinegar values.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mqkit::sign::ct {

// A scalar as one kernel set keeps it. AVX2: its products with the sixteen
// low nibbles (bytes 0-15) and the sixteen high nibbles (16-31), looked up with
// byte shuffles inside registers; GFNI: the scalar in every byte; portable:
// the scalar in byte 0. Over GF(16) (ct_gf16.cpp): the same tables for AVX2,
// the product's affine matrix for GFNI, the scalar's bit masks for portable.
struct alignas(32) Prepared {
    std::uint8_t bytes[32];
};

struct Kernels {
    // out[j] = s[j] prepared, j < count.
    void (*prepare)(Prepared* out, const std::uint8_t* s, std::size_t count);
    // One vector, many scalars: (out + j*stride)[0 .. len) ^= s[j] * v[0 .. len), j < count.
    void (*scatter)(std::uint8_t* out, std::size_t stride, const std::uint8_t* v, const Prepared* s,
                    std::size_t count, std::size_t len);
    // Many vectors, many scalars: out[0 .. len) ^= sum over j < count of s[j] * (v + j*stride)[0 .. len).
    void (*gather)(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s,
                   std::size_t count, std::size_t len);
    // Many vectors, a matrix of scalars, several outputs: for c < outputs,
    // (out + c*out_stride)[0 .. len) ^= sum over j < count of s[j*s_stride + c] * (v + j*v_stride)[0 .. len).
    // The outputs stay in registers while each vector is loaded once for them.
    void (*product)(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v, std::size_t v_stride,
                    const Prepared* s, std::size_t s_stride, std::size_t count, std::size_t outputs, std::size_t len);
    // A set's own GF(256) solver for rows of at most 128 bytes (ct_solve.hpp
    // calls it, with its contract), or none.
    std::uint64_t (*solve)(std::uint8_t* rows, int size, std::size_t row_bytes, std::uint8_t* solution) = nullptr;
};

// One kernel set: its name (the vector engine's: portable, avx2, gfni256,
// gfni512), its kernels, whether this processor runs it. The sets are a
// table of the engines' registry (ct_backends.cpp).
struct Backend {
    const char* name;
    Kernels kernels;
    bool on_this_processor;
    // The same products over GF(16) = GF(2)[x]/(x^4 + x + 1), scalars 0..15,
    // on vectors whose bytes hold an element in each nibble: one element a
    // byte (values 0..15) or two, packed as the standard UOV packs them.
    Kernels gf16;
    bool runs_here() const { return on_this_processor; }
};

// Every set this build has, the portable one first and the fastest last.
std::span<const Backend> backends();

// The set in use: the fastest one this processor runs, unless use() chose another.
const Kernels& kernels();
const char* kernels_name();
// The set in use for the field of that order (256 or 16).
const Kernels& kernels(int field);

// Makes the set of that name the one in use (tests, benchmarks); false, and
// nothing changes, when the build has no such set or the processor cannot run
// it. The name "gfni" is taken for gfni256.
bool use(std::string_view name);

// Lengths the batched layouts pad their vectors to: a whole number of the
// widest kernel's 16-byte halves, so that no kernel runs a partial tail.
constexpr std::size_t padded(std::size_t bytes) { return (bytes + 15) / 16 * 16; }

}  // namespace mqkit::sign::ct
