// The convolution loops for the x86-64 baseline (SSE2): 4-float vectors, 4 output
// channels by 2 vectors of columns in registers.
#define MGNN_KERNEL_NAMESPACE sse2
#define MGNN_KERNEL_LANES 4
#define MGNN_UNIT_COLUMNS 2
#define MGNN_STRIDED_COLUMNS 1
#include "engine/ConvKernelsImpl.h"
