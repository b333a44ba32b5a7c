// The OTP reuse cache of a token record (otp_lifecycle, set_otp, otp): an
// accepted OTP stays acceptable for otp_lifecycle seconds without moving
// any counter. Every OTP verification begins with otp_cache_reuse and keeps
// what it accepted with otp_cache_store.
#ifndef VARNOK_ENGINE_OTP_CACHE_H
#define VARNOK_ENGINE_OTP_CACHE_H

#include "engine/primitives.h"
#include "varnok.h"

#include <cstdint>

// true when a live cached OTP answers the input under the method: the
// verification is then accepted (login_err cleared, last_succ set) and
// nothing else changes. A cache whose lifetime is over, or any cache once
// reuse is off, is emptied.
bool otp_cache_reuse(pdata *rec, uint32_t now32, const char *input, uint32_t input_len,
                     const token_primitives *p, int method, void *method_args);

// After a verification accepted candidate (answer 0): keeps it when reuse is
// on, else empties a filled cache.
void otp_cache_store(pdata *rec, uint32_t now32, const char *candidate);

void otp_cache_clear(pdata *rec);

#endif
