// The digits rule shared by every one-time-password routine: 1 to 10 digits,
// 0 and anything above 10 meaning 6; ten digits use the modulus 2^32 - 1.
#ifndef VARNOK_ALGORITHMS_OTP_DIGITS_H
#define VARNOK_ALGORITHMS_OTP_DIGITS_H

#include <cstdint>

// Returned by the OTP routines for an input they refuse; no digits setting
// can produce it, since the largest modulus is 4294967295.
constexpr uint32_t OTP_REFUSED = 0xFFFFFFFFu;

// Number of characters of a code's text (1 to 10); the text buffer needs one
// more byte for the NUL.
uint32_t otp_digit_count(uint32_t digits);

// The modulus of a code of the given digits setting.
uint32_t otp_modulus(uint32_t digits);

// Writes code as exactly otp_digit_count(digits) decimal digits with leading
// zeros and a NUL; code must be below otp_modulus(digits).
void otp_write_digits(uint32_t code, uint32_t digits, char *out);

// value reduced by the modulus; its text goes to out unless out is NULL.
uint32_t otp_finish(uint32_t value, uint32_t digits, char *out);

// What a refused input gives: the empty text (when out is given) and
// OTP_REFUSED.
uint32_t otp_refuse(char *out);

#endif
