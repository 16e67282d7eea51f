// How long the tests wait, in one place. LINEVEC_TEST_TIME_SCALE, a positive
// number (default 1), stretches every limit and window on a slow machine.
#pragma once

#include <chrono>

namespace harness {

using std::chrono::milliseconds;

// `span` times LINEVEC_TEST_TIME_SCALE.
milliseconds scaled(milliseconds span);

// The longest that something which must happen may take: a program starting,
// writing what it owes, taking its input, ending.
inline milliseconds soon()
{
    return scaled(milliseconds(20000));
}

// How long a program is given to do what it must not do yet: write early,
// take a key, or end.
inline milliseconds quiet()
{
    return scaled(milliseconds(300));
}

} // namespace harness
