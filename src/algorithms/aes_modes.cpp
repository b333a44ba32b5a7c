// AES modes of operation: CBC, CFB128 and ECB with a pad count.
#include "algorithms/aes.h"

#include "algorithms/secure_memory.h"

#include <cstring>

namespace {

// Each byte is read before the same index is written, so dst may be a or b.
void xor_block(uint8_t *dst, const uint8_t *a, const uint8_t *b)
{
    for (int i = 0; i < AES_BLOCK_SIZE; i++)
        dst[i] = static_cast<uint8_t>(a[i] ^ b[i]);
}

} // namespace

int aes_cbc_crypt(const aes_context *ctx, int mode, int len, uint8_t iv[16], const uint8_t *in,
                  uint8_t *out)
{
    if (len < 0 || len % AES_BLOCK_SIZE != 0)
        return -1;
    uint8_t block[AES_BLOCK_SIZE];
    for (int off = 0; off < len; off += AES_BLOCK_SIZE) {
        if (mode == AES_ENCRYPT) {
            // iv holds the previous ciphertext block, or the caller's value for the first one;
            // going through block leaves in unmodified unless out overlaps it.
            xor_block(block, in + off, iv);
            aes_crypt_block(ctx, mode, block, out + off);
            std::memcpy(iv, out + off, AES_BLOCK_SIZE);
        } else {
            // Kept before out, which may be in, is overwritten.
            uint8_t cipher[AES_BLOCK_SIZE];
            std::memcpy(cipher, in + off, AES_BLOCK_SIZE);
            aes_crypt_block(ctx, mode, cipher, block);
            xor_block(out + off, block, iv);
            std::memcpy(iv, cipher, AES_BLOCK_SIZE);
        }
    }
    // block last held plaintext mixed with the chaining value, or raw decipher output, so it is
    // cleared before returning.
    secure_wipe(block, sizeof block);
    return 0;
}

int aes_cfb128_crypt(const aes_context *ctx, int mode, int len, int *iv_off, uint8_t iv[16],
                     const uint8_t *in, uint8_t *out)
{
    if (len < 0 || iv_off == nullptr || *iv_off < 0 || *iv_off >= AES_BLOCK_SIZE)
        return -1;
    int n = *iv_off;
    for (int i = 0; i < len; i++) {
        // At offset 0 iv is a whole feedback block, and enciphering it in place yields 16 new key
        // stream bytes. A call entering at offset 5 first uses up iv[5] to iv[15].
        if (n == 0)
            aes_crypt_block(ctx, AES_ENCRYPT, iv, iv);
        // Saved first because out may be in, and decryption still needs this ciphertext byte for
        // the feedback.
        uint8_t c = in[i];
        out[i] = static_cast<uint8_t>(c ^ iv[n]);
        // The feedback is always the ciphertext byte.
        iv[n] = mode == AES_ENCRYPT ? out[i] : c;
        n = (n + 1) % AES_BLOCK_SIZE;
    }
    *iv_off = n;
    return 0;
}

int aes_ecb_crypt_padded(const aes_context *ctx, int mode, uint32_t *len, uint8_t *in, uint8_t *out)
{
    if (len == nullptr)
        return -1;
    uint32_t n = *len;
    if (mode == AES_ENCRYPT) {
        if (n == 0)
            return 0;
        // Larger n would wrap p: 0xFFFFFFF0 would round up to 2^32, which is 0 in 32 bits.
        if (n > UINT32_MAX - AES_BLOCK_SIZE)
            return -1;
        // n = 20 gives p = 32 and a count of 12; n = 32 gives p = 48 and a count of 16.
        uint32_t p = (n / AES_BLOCK_SIZE + 1) * AES_BLOCK_SIZE;
        in[p - 1] = static_cast<uint8_t>(p - n);
        *len = p;
        for (uint32_t off = 0; off < p; off += AES_BLOCK_SIZE)
            aes_crypt_block(ctx, mode, in + off, out + off);
        return 0;
    }
    if (n == 0 || n % AES_BLOCK_SIZE != 0)
        return -1;
    for (uint32_t off = 0; off < n; off += AES_BLOCK_SIZE)
        aes_crypt_block(ctx, mode, in + off, out + off);
    // With n = 32 and a last byte of 12, *len becomes 20. The other pad bytes are not compared,
    // since encryption leaves them as they stood.
    uint32_t c = out[n - 1];
    if (c < 1 || c > AES_BLOCK_SIZE) {
        *len = 0;
        return -1;
    }
    *len = n - c;
    return 0;
}
