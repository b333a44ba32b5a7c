#include "container_export/output_protection.h"

#include "algorithms/secure_memory.h"
#include "container_import/kc_base64.h"
#include "container_import/key_protection.h"
#include "container_import/random_source.h"
#include "container_import/result_codes.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

// A random vector of one block at out, then the CBC cipher text of the len
// bytes of in (whole blocks) after it.
int cbc_encrypt_iv(int cipher_kind, const unsigned char *key, const unsigned char *in,
                   std::size_t len, unsigned char *out)
{
    const int block = kc_block_size(cipher_kind);
    if (block == 0)
        return KC_CIPHER_UNSUITED;
    // Drawn straight into the output, where the next step also reads it as the vector; a failed
    // draw stops before anything is encrypted.
    const int rc = kc_random_bytes(out, static_cast<std::size_t>(block));
    if (rc != KC_OK)
        return rc;
    return kc_cbc_run(cipher_kind, key, out, in, len, out + block, true);
}

} // namespace

int padded_cipher_size(int cipher_kind, int len)
{
    if (len < 0)
        return 0;
    const long long n = len;
    long long size = 0;
    switch (cipher_kind) {
    // A full block is added to whole-block input: 5 bytes give 8 + 8 = 16, and 8 bytes give 16 + 8
    // = 24.
    case CIPHER_TRIPLEDES_CBC: size = ((n + (n % 8 != 0 ? 7 : 15)) & ~7LL) + 8; break;
    case CIPHER_AES128_CBC:
    case CIPHER_AES192_CBC:
    case CIPHER_AES256_CBC: size = ((n + (n % 16 != 0 ? 15 : 31)) & ~15LL) + 16; break;
    case CIPHER_RSA_1_5: size = (n + 1023) / 1024 * 1024; break;
    default: return 0;
    }
    // The sum is made in long long, so a length near INT_MAX ends here as 0 instead of
    // overflowing.
    return size <= INT_MAX ? static_cast<int>(size) : 0;
}

int aes_cbc_encrypt_iv(const unsigned char *key, int key_bits, const unsigned char *in,
                       unsigned len, unsigned char *out)
{
    switch (key_bits) {
    case 128: return cbc_encrypt_iv(CIPHER_AES128_CBC, key, in, len, out);
    case 192: return cbc_encrypt_iv(CIPHER_AES192_CBC, key, in, len, out);
    case 256: return cbc_encrypt_iv(CIPHER_AES256_CBC, key, in, len, out);
    default: return KC_CIPHER_UNSUITED;
    }
}

int kc_encrypt_b64(int cipher_kind, const unsigned char *key, const unsigned char *data,
                   unsigned len, char **out_b64)
{
    if (out_b64 == nullptr)
        return KC_NO_ENCRYPT_OUTPUT;
    *out_b64 = nullptr;
    if (data == nullptr || len == 0)
        return KC_NO_DATA;
    const int block = kc_block_size(cipher_kind);
    const int size = len <= static_cast<unsigned>(INT_MAX)
                         ? padded_cipher_size(cipher_kind, static_cast<int>(len))
                         : 0;
    if (block == 0 || size == 0)
        return KC_CIPHER_UNSUITED;
    if (key == nullptr)
        return KC_NO_KEY;
    // Every added byte holds the count of added bytes; a whole block when
    // the length is already a multiple.
    const std::size_t padded_len = static_cast<std::size_t>(size - block);
    const unsigned char pad = static_cast<unsigned char>(padded_len - len);
    std::vector<unsigned char> padded(padded_len, pad);
    std::memcpy(padded.data(), data, len);
    std::vector<unsigned char> raw(static_cast<std::size_t>(size));
    int rc = cbc_encrypt_iv(cipher_kind, key, padded.data(), padded_len, raw.data());
    secure_wipe(padded.data(), padded.size());
    if (rc == KC_OK) {
        *out_b64 = base64_encode_lines(raw.data(), size);
        if (*out_b64 == nullptr)
            rc = KC_BASE64_ENCODE;
    }
    return rc;
}
