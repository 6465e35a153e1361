// Checks that code compiled with the project's options rounds a product before it adds to it, as
// CMakeLists.txt asks with -ffp-contract=off. Without that flag GCC (and clang within an
// expression) fuses a * b + c into one multiply-add, rounded once, wherever the code may use the
// FMA instructions: in a build for the machine (-march=native), and here in the function below,
// which may use them as all code of such a build may. The file is compiled optimised in every
// tree (tests/CMakeLists.txt), as GCC fuses only when it optimises.
//
// Exits 0 when the product is rounded on its own, 1 when it is not, 77 (skipped) on an x86
// processor without FMA, where the check cannot run.
#include <cmath>
#include <cstdio>

namespace
{
#if defined(__x86_64__) || defined(__i386__)
#define QUOBBLE_MAY_USE_FMA __attribute__ ((target ("fma")))
#else
#define QUOBBLE_MAY_USE_FMA // every other target the project builds for has FMA in its base set
#endif

QUOBBLE_MAY_USE_FMA __attribute__ ((noinline)) float multiplyAdd (float a, float b, float c) { return a * b + c; }

float roundedProductPlus (float a, float b, float c)
{
    const volatile float product = a * b; // a store rounds the product to float
    return product + c;
}

// Read at run time, so that the compiler cannot fold the arithmetic away. (1 + 2^-12)^2 is
// 1 + 2^-11 + 2^-24: rounded to float it loses the 2^-24, which a fused multiply-add keeps.
volatile float a = 1.0f + 0x1p-12f;
volatile float b = 1.0f + 0x1p-12f;
volatile float c = -(1.0f + 0x1p-11f);
} // namespace

int main()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (! __builtin_cpu_supports ("fma"))
    {
        std::puts ("FloatContraction: skipped: this processor has no FMA instructions");
        return 77;
    }
#endif
    const float x = a, y = b, z = c;
    const float expected = roundedProductPlus (x, y, z);
    const float fused = std::fma (x, y, z);
    if (fused == expected)
    {
        std::printf ("FloatContraction: the values do not tell a fused result (%a) from a rounded one\n",
                     (double) fused);
        return 1;
    }
    const float computed = multiplyAdd (x, y, z);
    if (computed != expected)
    {
        std::printf ("FloatContraction: a * b + c gave %a, the fused result %a, instead of %a: the build contracts "
                     "multiply-adds (is -ffp-contract=off missing?)\n",
                     (double) computed, (double) fused, (double) expected);
        return 1;
    }
    std::printf ("FloatContraction: a * b + c rounds the product first (%a; fused it would be %a)\n", (double) computed,
                 (double) fused);
    return 0;
}
