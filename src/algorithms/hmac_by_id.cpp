#include "algorithms/hmac_by_id.h"

#include "algorithms/secure_memory.h"
#include "algorithms/sha1.h"
#include "algorithms/sha256.h"
#include "algorithms/sha512.h"
#include "algorithms/sm3.h"

#include <cstring>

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

    hash_selection sel;
    hash_select(hash_id, &sel);

    uint8_t k0[HASH_MAX_BLOCK] = {0};
    if (key_len > sel.block_len)
        sel.hash(key, static_cast<int>(key_len), k0, nullptr);
    else
        std::memcpy(k0, key, key_len);

    // One pad block followed by the message, or by the inner digest.
    uint8_t work[HASH_MAX_BLOCK + HMAC_BY_ID_MAX_INPUT];
    for (uint32_t i = 0; i < sel.block_len; i++)
        work[i] = k0[i] ^ 0x36;
    std::memcpy(work + sel.block_len, msg, msg_len);
    sel.hash(work, static_cast<int>(sel.block_len + msg_len), out, out_len);

    for (uint32_t i = 0; i < sel.block_len; i++)
        work[i] = k0[i] ^ 0x5c;
    std::memcpy(work + sel.block_len, out, sel.digest_len);
    sel.hash(work, static_cast<int>(sel.block_len + sel.digest_len), out, out_len);

    uint32_t used = sel.block_len + (msg_len > sel.digest_len ? msg_len : sel.digest_len);
    secure_wipe(work, used);
    secure_wipe(k0, sizeof k0);
}
