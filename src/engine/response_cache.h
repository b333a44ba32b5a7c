// The response reuse cache of a token record (chp_lifecycle, set_chp, chlg,
// chp): one accepted question and response stay acceptable for
// chp_lifecycle seconds without moving any counter.
#ifndef VARNOK_ENGINE_RESPONSE_CACHE_H
#define VARNOK_ENGINE_RESPONSE_CACHE_H

#include "varnok.h"

#include <cstdint>

// 1 when a live entry holds this challenge and response: the call is a
// reuse, login_err is cleared and last_succ set. Otherwise 0; an entry whose
// lifetime is over, or any entry once reuse is off, is emptied.
int response_cache_reuse(pdata *rec, uint32_t now32, const char *challenge, const char *response);

// After an accepted response: keeps it (challenge cut to 64, response to 10
// characters) when reuse is on, else empties the cache.
void response_cache_store(pdata *rec, uint32_t now32, const char *challenge, const char *response);

void response_cache_clear(pdata *rec);

#endif
