/*
 * Turns a 32-bit value into a fixed-length decimal code: the value is reduced by a table modulus,
 * then written from the last digit back to the first. Both tables are read through one index
 * function, so the length of the text and the modulus agree for each digits setting.
 */
#include "algorithms/otp_digits.h"

namespace {

// Indexed by digits when at most 10, else by 0.
const uint32_t digit_counts[11] = {6, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// Ten digits would need 10^10, which doesn't fit in 32 bits, so that entry is the largest
// uint32_t.
const uint32_t moduli[11] = {1000000u, 10u,       100u,       1000u,       10000u,     100000u,
                             1000000u, 10000000u, 100000000u, 1000000000u, 4294967295u};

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
    // Two digits per step from the back: verification windows format a code
    // for every candidate.
    static const char pairs[] = "00010203040506070809101112131415161718192021222324"
                                "25262728293031323334353637383940414243444546474849"
                                "50515253545556575859606162636465666768697071727374"
                                "75767778798081828384858687888990919293949596979899";
    uint32_t n = otp_digit_count(digits);
    out[n] = '\0';
    for (; n >= 2; n -= 2) {
        // With code 75 and 3 digits, this step writes "75" to out[1] and out[2] and leaves code 0;
        // the single step below then adds the leading '0', giving "075".
        const char *p = pairs + 2 * (code % 100);
        out[n - 2] = p[0];
        out[n - 1] = p[1];
        code /= 100;
    }
    // An odd length leaves one digit. Code is below 10 by now only because the caller passed it
    // below the modulus.
    if (n == 1)
        out[0] = static_cast<char>('0' + code);
}

uint32_t otp_finish(uint32_t value, uint32_t digits, char *out)
{
    // For example, 1234567890 with 6 digits gives 567890.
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
