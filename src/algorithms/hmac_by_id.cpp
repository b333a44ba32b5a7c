#include "algorithms/hmac_by_id.h"

#include "algorithms/sha1.h"
#include "algorithms/sha256.h"
#include "algorithms/sha512.h"
#include "algorithms/sm3.h"

void hash_select(uint32_t hash_id, hash_selection *sel)
{
    switch (hash_id) {
    case HASH_ID_SHA256:
        *sel = {32, 64, sha256};
        break;
    case HASH_ID_SHA512:
        *sel = {64, 128, sha512};
        break;
    case HASH_ID_SM3_20:
        *sel = {20, 64, sm3_20};
        break;
    case HASH_ID_SM3_24:
        *sel = {24, 64, sm3_24};
        break;
    case HASH_ID_SM3:
        *sel = {32, 64, sm3};
        break;
    default:
        *sel = {20, 64, sha1};
        break;
    }
}

uint32_t digest_length(uint32_t hash_id)
{
    switch (hash_id) {
    case HASH_ID_SHA1:
    case HASH_ID_SM3_20:
        return 20;
    case HASH_ID_SHA256:
    case HASH_ID_SM3:
        return 32;
    case HASH_ID_SHA512:
        return 64;
    case HASH_ID_SM3_24:
        return 24;
    default:
        return 0;
    }
}

void hmac_by_id(const uint8_t *key, uint32_t key_len, const uint8_t *msg, uint32_t msg_len,
                uint32_t hash_id, uint8_t *out, uint32_t *out_len)
{
    if (key == nullptr || msg == nullptr || out == nullptr || key_len == 0 ||
        key_len > HMAC_BY_ID_MAX_INPUT || msg_len == 0 || msg_len > HMAC_BY_ID_MAX_INPUT)
        return;

    // The bounds keep both lengths well inside the hashes' int lengths.
    int klen = static_cast<int>(key_len), mlen = static_cast<int>(msg_len);
    switch (hash_id) {
    case HASH_ID_SHA256:
        hmac_sha256(key, klen, msg, mlen, out, out_len);
        break;
    case HASH_ID_SHA512:
        hmac_sha512(key, klen, msg, mlen, out, out_len);
        break;
    case HASH_ID_SM3_20:
    case HASH_ID_SM3_24:
    case HASH_ID_SM3:
        sm3_hmac_ex(key, klen, msg, mlen, out, out_len, hash_id);
        break;
    default:
        hmac_sha1(key, klen, msg, mlen, out, out_len);
        break;
    }
}
