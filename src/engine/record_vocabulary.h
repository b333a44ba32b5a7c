// The words of the token record that every part of the engine (and the
// tests, and the key-container import) shares: the st2/st3 states, the
// token type numbers, the limits of its fields, the engine's clock and the
// time moved by drift.
#ifndef VARNOK_ENGINE_RECORD_VOCABULARY_H
#define VARNOK_ENGINE_RECORD_VOCABULARY_H

#include "varnok.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

enum st2_state : uint32_t {
    ST2_DISABLED = 0,
    ST2_ENABLED = 1,
    ST2_LOCKED = 2,
    ST2_HELD = 3,
    ST2_CONFIRM = 4, // enabled; the next success asks for a confirming OTP
};

enum st3_state : uint32_t {
    ST3_NONE = 0,
    ST3_CONFIRM_AWAITED = 1,
};

// pdata::type. 3, 4, 15, 16 and every value above 22 name no kind.
enum token_type_number : uint32_t {
    TOKEN_TYPE_HOTP = 0,
    TOKEN_TYPE_TOTP = 1,
    TOKEN_TYPE_RV5 = 2,
    TOKEN_TYPE_RV5SM3 = 5,
    TOKEN_TYPE_TOTPSM3 = 6,
    TOKEN_TYPE_MBHOTP = 7,
    TOKEN_TYPE_MBTOTP = 8,
    TOKEN_TYPE_MBRV5 = 9,
    TOKEN_TYPE_RV5H = 10,
    TOKEN_TYPE_RV5HSM3 = 11,
    TOKEN_TYPE_RV5TH = 12,
    TOKEN_TYPE_RV5TH_SM3 = 13,
    TOKEN_TYPE_RV5TH_SM3_KDZ = 14,
    // One kind under two numbers; algid picks the hash (the import gives 17
    // SM3 and 18 SHA-1).
    TOKEN_TYPE_VXTOTP_SM3 = 17,
    TOKEN_TYPE_VXTOTP_SHA1 = 18,
    TOKEN_TYPE_SMSOTP = 19,
    TOKEN_TYPE_NORMALCD = 20,
    TOKEN_TYPE_MATRIXCD = 21,
    TOKEN_TYPE_HACD = 22,
};

// Bytes of key and k2 a record holds.
constexpr uint32_t TOKEN_KEY_MAX = 64;

// A key of this length can be used (1..64 bytes).
inline bool usable_key_length(uint32_t len)
{
    return len >= 1 && len <= TOKEN_KEY_MAX;
}

// A death of at most this many seconds (1830 days) is a lifetime counted
// from birth, not a date.
constexpr uint32_t DEATH_LIFETIME_MAX = 158112000;

// max_repeat of a token whose failures are never counted.
constexpr uint32_t MAX_REPEAT_NEVER_COUNT = 0xffff;

// A password (OTP or response) the frame accepts: 4 to 8 characters.
constexpr std::size_t PASSWORD_LEN_MIN = 4;
constexpr std::size_t PASSWORD_LEN_MAX = 8;
// Characters of a PIN the record keeps.
constexpr std::size_t PIN_LEN_MAX = sizeof(pdata::pin) - 1;

// The engine's clock, for the operations that take no time argument.
inline varnok_time_t engine_clock()
{
    return static_cast<varnok_time_t>(std::time(nullptr));
}

// The low 32 bits of an operation's time: what the record's u32 times are
// compared with.
inline uint32_t now_low32(varnok_time_t now)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(now));
}

// drift (in steps) times the step in seconds: the 32-bit wrapping product,
// read as signed.
inline int32_t drift_seconds(int32_t drift, uint32_t step)
{
    return static_cast<int32_t>(static_cast<uint32_t>(drift) * step);
}

#endif
