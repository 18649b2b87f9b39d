// The convolution loops for AVX-512 processors: 16-float vectors and 32 registers, so
// 4 output channels by 4 vectors of columns stay in registers. This file alone is
// compiled with -mavx512f; floating-point contraction stays off, so no multiply and add
// are fused. It runs only after bestLevel() has found AVX-512 at run time.
#define MGNN_KERNEL_NAMESPACE avx512
#define MGNN_KERNEL_LANES 16
#define MGNN_UNIT_COLUMNS 4
#define MGNN_STRIDED_COLUMNS 2
#include "engine/ConvKernelsImpl.h"
