// The convolution loops for the x86-64 baseline (SSE2).
#define MGNN_KERNEL_NAMESPACE sse2
#include "engine/ConvKernelsImpl.h"
