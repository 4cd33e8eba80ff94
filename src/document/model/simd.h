#pragma once

// SSE2, on every x86-64 processor, where the compiler targets it: the scanning loops take
// sixteen bytes at a time there, and one at a time elsewhere.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELMOR_SSE2 1
#endif
