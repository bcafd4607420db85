#pragma once
// The smallest processor check the engine needs (engine/dispatch has none
// yet to share): whether the processor and the operating system run AVX2 and
// AVX-512F. x86 builds only.

namespace mqkit::engine::gf2 {

bool cpu_has_avx2();
bool cpu_has_avx512();

}  // namespace mqkit::engine::gf2
