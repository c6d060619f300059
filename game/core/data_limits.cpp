/*
 * Holds a value to its limit and logs the file, the key and both numbers whenever it replaces one.
 */
#include "game/core/data_limits.h"

#include <cmath>

#include "engine/app/log.h"

int32_t tslData_LimitCount(int32_t a_value, int32_t a_limit, const char* a_file, const char* a_key)
{
    // Only the upper side is held; negative counts pass unchanged.
    if (a_value <= a_limit)
        return a_value;
    qerr_printf("[%s] '%s' %d is above the limit %d; %d is used\n", a_file ? a_file : "", a_key ? a_key : "", a_value,
                a_limit, a_limit);
    return a_limit;
}

float tslData_LimitMagnitude(float a_value, float a_limit, const char* a_file, const char* a_key)
{
    // Negated so that a NaN, which compares false, is returned as it is.
    if (!(std::fabs(a_value) > a_limit))
        return a_value;
    // Keeps the sign: -5 with limit 3 becomes -3.
    const float held = std::copysign(a_limit, a_value);
    qerr_printf("[%s] '%s' %g is beyond the limit %g; %g is used\n", a_file ? a_file : "", a_key ? a_key : "",
                static_cast<double>(a_value), static_cast<double>(a_limit), static_cast<double>(held));
    return held;
}
