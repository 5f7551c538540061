#pragma once
// What the build under test takes. A build for the local stand-in service
// (every build but an optimised one, KWANTEL_FOR_STAND_IN) takes the
// stand-in's plain-HTTP pages on this computer: the bank's sandbox consent
// page and the address look-up. An optimised build refuses them, as the
// shipped program does. A test that needs them says so and is skipped in
// such a build, where a test of the refusal runs instead.
#include <QTest>

#ifndef KWANTEL_FOR_STAND_IN
#error "tests/CMakeLists.txt gives the test programs KWANTEL_FOR_STAND_IN"
#endif

namespace testing {
inline constexpr bool kForStandIn = KWANTEL_FOR_STAND_IN != 0;
} // namespace testing

#define KWANTEL_NEEDS_STAND_IN_BUILD()                                                                       \
    do {                                                                                                     \
        if (!testing::kForStandIn)                                                                           \
            QSKIP("needs a build for the local stand-in (its plain-HTTP pages); this build refuses them");   \
    } while (false)

#define KWANTEL_NEEDS_OTHER_BUILD()                                                                          \
    do {                                                                                                     \
        if (testing::kForStandIn)                                                                            \
            QSKIP("checks the refusal of a build that is not for the local stand-in");                       \
    } while (false)
