/*
 * Stretches a wait by a factor read from the environment on first use, then kept for the process's
 * life.
 */
#include "timing.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace harness {

namespace {

double scale_from_environment()
{
    const char* text = std::getenv("LINEVEC_TEST_TIME_SCALE");
    if (text == nullptr || *text == '\0')
        return 1.0;
    char* end = nullptr;
    double scale = std::strtod(text, &end);
    // The negated range also refuses NaN, which fails both comparisons; "2x" leaves `end` at the
    // x.
    if (*end != '\0' || !(scale > 0 && scale < 1000))
        throw std::invalid_argument(
            std::string("LINEVEC_TEST_TIME_SCALE is not a positive number: ") + text);
    return scale;
}

} // namespace

milliseconds scaled(milliseconds span)
{
    static const double scale = scale_from_environment();
    // The cast drops fractions: 5 ms at 0.5 gives 2.
    return milliseconds(static_cast<milliseconds::rep>(static_cast<double>(span.count()) * scale));
}

} // namespace harness
