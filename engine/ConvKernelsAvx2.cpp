// The convolution loops for AVX2 processors. This file alone is compiled with -mavx2
// (never -mfma), and only runs after bestLevel() has found AVX2 at run time.
#define MGNN_KERNEL_NAMESPACE avx2
#include "engine/ConvKernelsImpl.h"
