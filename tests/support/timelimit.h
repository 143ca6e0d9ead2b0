#pragma once

// Time limits in tests are set for the plain build; sanitizers slow every line down several
// times, so there the limits only guard against a lost order of growth.
#ifdef ORVANE_SANITIZED
inline constexpr int TimeLimitScale = 10;
#else
inline constexpr int TimeLimitScale = 1;
#endif
