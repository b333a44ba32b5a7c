/*
 * Computes and checks HMAC-SHA1 value MACs, and opens a secret by joining that check with
 * decryption. Computing and verifying share one argument check, so both report the same faults in
 * the same order. Opening decodes the text once, then verifies either the cipher bytes before
 * decryption or the plain bytes after it, and hands the result over only when every step has
 * succeeded.
 */
#include "container_import/key_protection.h"

#include "algorithms/secure_memory.h"
#include "algorithms/sha1.h"
#include "container_import/kc_base64.h"
#include "container_import/result_codes.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The order decides the code when several arguments are wrong: MAC_NONE is reported before a
// missing key, but any other unsuited algorithm only after key and data have passed.
int check_mac_arguments(int mac_algorithm, const unsigned char *key, int key_len,
                        const unsigned char *data, int data_len)
{
    if (mac_algorithm == MAC_NONE)
        return KC_BAD_MAC_ALGORITHM;
    if (key == nullptr || key_len <= 0)
        return KC_NO_KEY;
    if (data == nullptr || data_len <= 0)
        return KC_NO_DATA;
    if (mac_algorithm != MAC_HMAC_SHA1)
        return KC_BAD_MAC_ALGORITHM;
    return KC_OK;
}

} // namespace

int value_mac_compute(int mac_algorithm, const unsigned char *key, int key_len,
                      const unsigned char *data, int data_len, char **out)
{
    if (out == nullptr)
        return KC_NO_MAC_OUTPUT;
    // *out must be null or a heap pointer on entry, as it is freed even when the arguments are
    // then refused. After a failure it is null.
    std::free(*out);
    *out = nullptr;
    const int rc = check_mac_arguments(mac_algorithm, key, key_len, data, data_len);
    if (rc != KC_OK)
        return rc;
    unsigned char mac[KC_VALUE_MAC_LEN];
    hmac_sha1(key, key_len, data, data_len, mac, nullptr);
    *out = base64_encode_alloc(mac, sizeof mac);
    secure_wipe(mac, sizeof mac);
    return *out != nullptr ? KC_OK : KC_BASE64_ENCODE;
}

int value_mac_verify(int mac_algorithm, const unsigned char *key, int key_len,
                     const unsigned char *data, int data_len, const char *expected)
{
    const int rc = check_mac_arguments(mac_algorithm, key, key_len, data, data_len);
    if (rc != KC_OK)
        return rc;
    if (expected == nullptr)
        return KC_MAC_MISMATCH;
    const std::size_t text_len = std::strlen(expected);
    uint32_t given_len = 0;
    unsigned char *given =
        text_len <= INT_MAX ? base64_decode_text(expected, static_cast<int>(text_len), &given_len)
                            : nullptr;
    // The length must be settled before the comparison, which reads exactly 20 bytes from both
    // buffers.
    if (given == nullptr || given_len != KC_VALUE_MAC_LEN) {
        std::free(given);
        return KC_MAC_MISMATCH;
    }
    unsigned char mac[KC_VALUE_MAC_LEN];
    hmac_sha1(key, key_len, data, data_len, mac, nullptr);
    const int same = ct_equal(mac, given, sizeof mac);
    secure_wipe(mac, sizeof mac);
    std::free(given);
    return same ? KC_OK : KC_MAC_MISMATCH;
}

int kc_open_secret(kc_protection *p, const char *text, const char *mac,
                   const kc_value_mac_rule &rule, kc_cipher_cache *cache, unsigned char **out,
                   uint32_t *out_len)
{
    if (p == nullptr)
        return KC_NO_PROTECTION;
    if (text == nullptr || text[0] == '\0')
        return KC_NO_DATA;
    // An empty MAC text counts as none, so the required rule below covers both forms. A MAC that
    // is present is checked even where it is not required.
    if (mac != nullptr && mac[0] == '\0')
        mac = nullptr;
    if (mac == nullptr && rule.required)
        return KC_MAC_MISMATCH;
    const int key_len = static_cast<int>(p->mac_key_len);
    // The cipher text is decoded once, for the MAC and the decryption.
    unsigned char *cipher = nullptr;
    uint32_t cipher_len = 0;
    int rc = kc_decode_cipher_text(text, std::strlen(text), &cipher, &cipher_len);
    if (rc != KC_OK)
        return rc;
    // The decoded bytes still begin with the initialisation vector, so the MAC covers it too. A
    // mismatch leaves rc set, and the decryption below is skipped.
    if (mac != nullptr && rule.over_cipher_text)
        rc = value_mac_verify(rule.algorithm, p->mac_key, key_len, cipher,
                              static_cast<int>(cipher_len), mac);
    unsigned char *plain = nullptr;
    uint32_t plain_len = 0;
    if (rc == KC_OK)
        rc = kc_decrypt_bytes(p, cipher, cipher_len, &plain, &plain_len, cache);
    std::free(cipher);
    if (rc == KC_OK && mac != nullptr && !rule.over_cipher_text)
        rc = value_mac_verify(rule.algorithm, p->mac_key, key_len, plain,
                              static_cast<int>(plain_len), mac);
    // plain is non-null here only when the decryption worked and the MAC over the plain value then
    // failed; those bytes are wiped before the error is returned.
    if (rc != KC_OK) {
        if (plain != nullptr) {
            secure_wipe(plain, plain_len);
            std::free(plain);
        }
        return rc;
    }
    *out = plain;
    *out_len = plain_len;
    return KC_OK;
}
