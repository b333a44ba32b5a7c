/*
 * Draws random bytes through one replaceable, process-wide function pointer. random_base64 draws
 * through kc_random_bytes too, so a replaced source reaches both.
 */
#include "container_import/random_source.h"

#include "algorithms/secure_memory.h"
#include "container_import/kc_base64.h"
#include "container_import/result_codes.h"

#include <openssl/rand.h>

#include <climits>

namespace {

int system_random(unsigned char *out, int len)
{
    return RAND_bytes(out, len);
}

kc_random_fn current_source = system_random;

} // namespace

int kc_random_bytes(unsigned char *out, std::size_t len)
{
    if (len == 0)
        return KC_OK;
    if (out == nullptr)
        return KC_RANDOM_FAILED;
    // The length is tested first, so the cast to int cannot overflow. The wipe covers all len
    // bytes because a failing source may have written some of them.
    if (len > static_cast<std::size_t>(INT_MAX) ||
        current_source(out, static_cast<int>(len)) != 1) {
        secure_wipe(out, len);
        return KC_RANDOM_FAILED;
    }
    return KC_OK;
}

kc_random_fn kc_set_random_source(kc_random_fn fn)
{
    const kc_random_fn previous = current_source;
    current_source = fn != nullptr ? fn : system_random;
    return previous;
}

int random_base64(unsigned char *out, uint32_t *len, char **text)
{
    if (out == nullptr || len == nullptr || text == nullptr)
        return KC_NO_RECORD;
    *text = nullptr;
    // Lengths 0 and 65 both become 64, so out needs room for 64 bytes then.
    if (*len < 1 || *len > 64)
        *len = 64;
    const int rc = kc_random_bytes(out, *len);
    if (rc != KC_OK)
        return rc;
    *text = base64_encode_lines(out, static_cast<int>(*len));
    return *text != nullptr ? KC_OK : KC_BASE64_ENCODE;
}
