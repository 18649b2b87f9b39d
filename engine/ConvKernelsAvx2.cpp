// The convolution loops for AVX2 processors: 8-float vectors. This file alone is
// compiled with -mavx2 (never FMA), and runs only after bestLevel() has found AVX2.
#define MGNN_KERNEL_NAMESPACE avx2
#define MGNN_KERNEL_LANES 8
#ifndef MGNN_AVX2_UNIT_COLUMNS
 #define MGNN_AVX2_UNIT_COLUMNS 2
#endif
#ifndef MGNN_AVX2_STRIDED_COLUMNS
 #define MGNN_AVX2_STRIDED_COLUMNS 2
#endif
#define MGNN_UNIT_COLUMNS MGNN_AVX2_UNIT_COLUMNS
#define MGNN_STRIDED_COLUMNS MGNN_AVX2_STRIDED_COLUMNS
#include "engine/ConvKernelsImpl.h"
