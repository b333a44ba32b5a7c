/*
 * Decrypts values that carry their initialisation vector in front of the cipher text, and runs
 * bare CBC passes in either direction, for triple-DES and AES. A base64 text is decoded first; the
 * bytes then go through length checks, one cipher run with the library's own padding switched off,
 * and a padding check made here before the plain bytes are copied out. Every cipher run ends in
 * one shared routine, so its length limits and error handling sit in one place. Fetched ciphers
 * live in a cache the caller owns, and the code keeps no state of its own.
 */
#include "container_import/key_protection.h"

#include "algorithms/secure_memory.h"
#include "container_import/result_codes.h"
#include "engine/memory.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The null for an unknown kind is what callers turn into block size 0 or KC_CIPHER_UNSUITED. The
// returned ciphers belong to the library and are not freed.
const EVP_CIPHER *cbc_cipher(int cipher_kind)
{
    switch (cipher_kind) {
    case CIPHER_TRIPLEDES_CBC: return EVP_des_ede3_cbc();
    case CIPHER_AES128_CBC: return EVP_aes_128_cbc();
    case CIPHER_AES192_CBC: return EVP_aes_192_cbc();
    case CIPHER_AES256_CBC: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

// 1 when the last byte p of the n plain bytes is a valid pad count (1 <= p
// <= block, p < n) and the p - 1 bytes before it equal p. The walk covers the
// last block whatever p is, so its time does not tell where a fault is.
int padding_ok(const unsigned char *plain, std::size_t n, unsigned block)
{
    const unsigned p = plain[n - 1];
    // The p >= n test also refuses a text that is nothing but padding: n = 8 with p = 8 fails. An
    // accepted text therefore keeps at least one byte, which the copy in kc_decrypt_bytes relies
    // on.
    unsigned bad = static_cast<unsigned>(p == 0) | static_cast<unsigned>(p > block) |
                   static_cast<unsigned>(p >= n);
    const std::size_t span = n < block ? n : block;
    for (std::size_t i = 1; i <= span; i++) {
        // in_pad is all ones for the i-th byte from the end when i <= p.
        const unsigned in_pad = 0u - static_cast<unsigned>(i <= p);
        // With p = 3 the mask is all ones for i = 1 to 3 and zero from i = 4 on, so only the last
        // three bytes can set bits in bad.
        bad |= in_pad & (plain[n - i] ^ p);
    }
    return bad == 0;
}

} // namespace

int kc_block_size(int cipher_kind)
{
    const EVP_CIPHER *cipher = cbc_cipher(cipher_kind);
    return cipher != nullptr ? EVP_CIPHER_get_block_size(cipher) : 0;
}

namespace {

// The cipher of a kind from the cache, fetched into it the first time; the
// built-in one without a cache or when the fetch fails.
const EVP_CIPHER *cached_cipher(kc_cipher_cache *cache, int cipher_kind)
{
    const EVP_CIPHER *builtin = cbc_cipher(cipher_kind);
    if (cache == nullptr || builtin == nullptr)
        return builtin;
    // The null test above has already limited cipher_kind to the four known kinds, which keeps
    // this index within 0 to 3. A further kind needs a larger array as well as a new case in
    // cbc_cipher.
    EVP_CIPHER *&slot = cache->cbc[cipher_kind - CIPHER_TRIPLEDES_CBC];
    if (slot == nullptr) {
        // The fetch returns a reference that the cache now owns until kc_cipher_cache_clear
        // releases it.
        slot = EVP_CIPHER_fetch(nullptr, OBJ_nid2sn(EVP_CIPHER_get_nid(builtin)), nullptr);
        // The slot stays null after a failed fetch, so the next call tries again. The error queue
        // is cleared because the built-in cipher still lets the decryption go on.
        if (slot == nullptr) {
            ERR_clear_error();
            return builtin;
        }
    }
    return slot;
}

int cbc_run(const EVP_CIPHER *cipher, const unsigned char *key, const unsigned char *iv,
            const unsigned char *in, std::size_t len, unsigned char *out, bool encrypt)
{
    if (cipher == nullptr || key == nullptr || iv == nullptr)
        return KC_CIPHER_UNSUITED;
    const std::size_t block = static_cast<std::size_t>(EVP_CIPHER_get_block_size(cipher));
    // The library takes the length as an int, hence the INT_MAX limit. A length of 0 passes here;
    // the decrypting callers refuse it beforehand.
    if (len % block != 0 || len > static_cast<std::size_t>(INT_MAX) || in == nullptr ||
        out == nullptr)
        return KC_BAD_CIPHER_TEXT;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int done = 0;
    int last = 0;
    // The chain stops at the first failure, so a null context is not used. Padding must be off
    // before the update: otherwise decryption would hold back the last block and strip it in the
    // final step, and done + last would no longer equal len.
    const bool ok = ctx != nullptr &&
                    EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                    EVP_CipherUpdate(ctx, out, &done, in, static_cast<int>(len)) == 1 &&
                    EVP_CipherFinal_ex(ctx, out + done, &last) == 1 &&
                    static_cast<std::size_t>(done + last) == len;
    // Freeing the context wipes the key schedule.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        ERR_clear_error();
        return KC_BAD_CIPHER_TEXT;
    }
    return KC_OK;
}

} // namespace

void kc_cipher_cache_clear(kc_cipher_cache *cache)
{
    if (cache == nullptr)
        return;
    // Each slot goes back to null, so the cache can be filled again or cleared twice without a
    // double free.
    for (EVP_CIPHER *&c : cache->cbc) {
        EVP_CIPHER_free(c);
        c = nullptr;
    }
}

int kc_cbc_run(int cipher_kind, const unsigned char *key, const unsigned char *iv,
               const unsigned char *in, std::size_t len, unsigned char *out, bool encrypt)
{
    return cbc_run(cbc_cipher(cipher_kind), key, iv, in, len, out, encrypt);
}

int kc_cbc_decrypt(int cipher_kind, const unsigned char *key, const unsigned char *in,
                   unsigned in_len, unsigned char *out)
{
    const unsigned block = static_cast<unsigned>(kc_block_size(cipher_kind));
    if (block == 0)
        return KC_CIPHER_UNSUITED;
    // One block alone would be a vector with nothing to decrypt. For AES, 16 bytes are refused, 32
    // give 16 plain bytes, and 40 fail as not whole blocks.
    if (in == nullptr || in_len <= block || in_len % block != 0)
        return KC_BAD_CIPHER_TEXT;
    return kc_cbc_run(cipher_kind, key, in, in + block, in_len - block, out, false);
}

int aes_cbc_decrypt_iv(const unsigned char *key, int key_bits, const unsigned char *in,
                       unsigned in_len, unsigned char *out)
{
    switch (key_bits) {
    case 128: return kc_cbc_decrypt(CIPHER_AES128_CBC, key, in, in_len, out);
    case 192: return kc_cbc_decrypt(CIPHER_AES192_CBC, key, in, in_len, out);
    case 256: return kc_cbc_decrypt(CIPHER_AES256_CBC, key, in, in_len, out);
    default: return KC_CIPHER_UNSUITED;
    }
}

int kc_decrypt_value(kc_protection *p, const char *text, unsigned text_len, unsigned char **out,
                     uint32_t *out_len)
{
    if (p == nullptr)
        return KC_NO_PROTECTION;
    if (text == nullptr || text[0] == '\0' || text_len == 0)
        return KC_NO_DATA;
    if (out == nullptr)
        return KC_NO_DECRYPT_OUTPUT;
    unsigned char *raw = nullptr;
    uint32_t n = 0;
    int rc = kc_decode_cipher_text(text, text_len, &raw, &n);
    if (rc != KC_OK)
        return rc;
    // No cache is passed, so this path uses the built-in ciphers. raw holds only cipher text and
    // is freed without a wipe.
    rc = kc_decrypt_bytes(p, raw, n, out, out_len, nullptr);
    std::free(raw);
    return rc;
}

int kc_decrypt_bytes(kc_protection *p, const unsigned char *raw, uint32_t n, unsigned char **out,
                     uint32_t *out_len, kc_cipher_cache *cache)
{
    if (p == nullptr)
        return KC_NO_PROTECTION;
    if (out == nullptr)
        return KC_NO_DECRYPT_OUTPUT;
    if (raw == nullptr || n == 0)
        return KC_BAD_CIPHER_TEXT;
    // The vector and at least one block: triple-DES needs more than 8 bytes,
    // AES at least 17, in whole blocks.
    const unsigned block = static_cast<unsigned>(kc_block_size(p->cipher));
    if (block == 0)
        return KC_CIPHER_UNSUITED;
    if (n <= block || n % block != 0)
        return KC_BAD_CIPHER_TEXT;
    const std::size_t plain_len = n - block;
    // The decryption goes to a scratch buffer, so *out is set only after the padding has been
    // accepted and stays untouched on failure.
    unsigned char *plain = static_cast<unsigned char *>(alloc_zeroed(plain_len));
    int rc =
        cbc_run(cached_cipher(cache, p->cipher), p->key, raw, raw + block, n - block, plain, false);
    if (rc == KC_OK && !padding_ok(plain, plain_len, block))
        rc = KC_BAD_PADDING;
    if (rc != KC_OK) {
        secure_wipe(plain, plain_len);
        std::free(plain);
        return rc;
    }
    // The last byte is the pad count, already checked to be below plain_len. For example, 24 raw
    // triple-DES bytes give 16 plain bytes; a last byte of 5 leaves 11.
    const std::size_t kept = plain_len - plain[plain_len - 1];
    unsigned char *result = static_cast<unsigned char *>(alloc_zeroed(kept));
    std::memcpy(result, plain, kept);
    secure_wipe(plain, plain_len);
    std::free(plain);
    *out = result;
    if (out_len != nullptr)
        *out_len = static_cast<uint32_t>(kept);
    return KC_OK;
}
