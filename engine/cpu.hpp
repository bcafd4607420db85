#pragma once
// What this processor and its operating system run, for both evaluation
// engines: one probe, made once.

namespace mqkit::engine {

// The instruction sets the x86 backends need; the AVX ones count only when the
// operating system saves their registers. All false in builds without the x86
// backends (MQKIT_ENGINE_X86 unset: other processors, other compilers,
// Windows), so only the portable backends run there.
struct Cpu {
    bool avx2 = false;
    bool avx512f = false;
    bool avx512bw = false;
    bool avx512vl = false;
    bool avx512vbmi = false;
    bool gfni = false;
    bool aes = false;   // AES-NI
    bool vaes = false;  // AESENC on 256- and 512-bit registers
};

const Cpu& cpu();

// Whether this build compiled the x86 backends of the engines.
#if defined(MQKIT_ENGINE_X86)
inline constexpr bool kX86Backends = true;
#else
inline constexpr bool kX86Backends = false;
#endif

}  // namespace mqkit::engine
