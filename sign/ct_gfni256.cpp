// GFNI kernels on 32-byte registers (ct_gfni.inc), compiled for AVX2 and GFNI.

#include "sign/ct_gfni.inc"

namespace mqkit::sign::ct {
const Kernels gfni256_kernels = {prepare, scatter, gather, product};
}
