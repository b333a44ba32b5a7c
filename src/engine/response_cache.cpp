/*
 * Keeps one accepted challenge and response inside the record, so that the same answer can be
 * taken again without a new verification. The functions share set_chp, which is both the time of
 * storing and the mark of a filled entry, zero meaning empty. A hit leaves set_chp alone, so
 * repeated use doesn't extend the lifetime.
 */
#include "engine/response_cache.h"

#include "algorithms/secure_memory.h"
#include "engine/copy_text_field.h"

namespace {

// Longest response the cache keeps; chp has room for more, never used.
constexpr std::size_t CACHED_RESPONSE_MAX = 10;

} // namespace

void response_cache_clear(pdata *rec)
{
    copy_text_field(rec->chlg, sizeof rec->chlg, nullptr);
    secure_wipe(rec->chp, sizeof rec->chp);
    rec->set_chp = 0;
}

int response_cache_reuse(pdata *rec, uint32_t now32, const char *challenge, const char *response)
{
    if (rec->set_chp == 0)
        return 0;
    // An entry stored at 1000 with a lifetime of 60 serves up to 1059 and is emptied at 1060.
    if (rec->chp_lifecycle == 0 || now32 >= rec->set_chp + rec->chp_lifecycle) {
        response_cache_clear(rec);
        return 0;
    }
    if (challenge == nullptr || response == nullptr)
        return 0;
    // Both compared in full, so the time says nothing about which differed.
    if ((ct_streq(rec->chlg, challenge) & ct_streq(rec->chp, response)) == 0)
        return 0;
    rec->login_err = 0;
    rec->last_succ = now32;
    return 1;
}

void response_cache_store(pdata *rec, uint32_t now32, const char *challenge, const char *response)
{
    if (rec->chp_lifecycle == 0) {
        if (rec->set_chp != 0)
            response_cache_clear(rec);
        return;
    }
    rec->set_chp = now32;
    copy_text_field(rec->chlg, sizeof rec->chlg, challenge);
    secure_wipe(rec->chp, sizeof rec->chp);
    copy_text_field(rec->chp, CACHED_RESPONSE_MAX + 1, response);
}
