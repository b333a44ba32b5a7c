#include "algorithms/otp_digits.h"

namespace {

// Indexed by digits when at most 10, else by 0.
const uint32_t digit_counts[11] = {6, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const uint32_t moduli[11] = {1000000u,  10u,        100u,        1000u,
                             10000u,    100000u,    1000000u,    10000000u,
                             100000000u, 1000000000u, 4294967295u};

uint32_t digits_index(uint32_t digits)
{
    return digits <= 10 ? digits : 0;
}

} // namespace

uint32_t otp_digit_count(uint32_t digits)
{
    return digit_counts[digits_index(digits)];
}

uint32_t otp_modulus(uint32_t digits)
{
    return moduli[digits_index(digits)];
}

void otp_write_digits(uint32_t code, uint32_t digits, char *out)
{
    uint32_t n = otp_digit_count(digits);
    out[n] = '\0';
    for (uint32_t i = n; i > 0; i--) {
        out[i - 1] = static_cast<char>('0' + code % 10);
        code /= 10;
    }
}

uint32_t otp_finish(uint32_t value, uint32_t digits, char *out)
{
    uint32_t code = value % otp_modulus(digits);
    if (out != nullptr)
        otp_write_digits(code, digits, out);
    return code;
}

uint32_t otp_refuse(char *out)
{
    if (out != nullptr)
        out[0] = '\0';
    return OTP_REFUSED;
}
