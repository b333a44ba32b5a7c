#include "container_export/output_protection.h"

#include "algorithms/hex.h"
#include "algorithms/pbkdf2.h"
#include "algorithms/secure_memory.h"
#include "container_export/generator_common.h"
#include "container_import/key_protection.h"
#include "container_import/random_source.h"
#include "container_import/result_codes.h"
#include "engine/memory.h"
#include "utlib/private_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// 16 random bytes become a password of 32 hexadecimal digits.
enum { PASSWORD_BYTES = 16 };

// Writes a key or password file for the owner alone, whole or not at all.
int write_key_file(const char *path, const void *data, std::size_t len)
{
    if (write_private_file(path, std::string_view(static_cast<const char *>(data), len), 0600))
        return KC_OK;
    return write_failure_code(errno, KEY_FILE_WRITE_FAILURES);
}

// The container key of modes 1 and 2 and its length; KC_MODE_UNSUPPORTED
// for any other mode, KC_CIPHER_UNSUITED for a cipher without key length.
int container_key(const kc_protection *p, int *key_len)
{
    if (p->mode != PROTECT_PSK && p->mode != PROTECT_PASSWORD)
        return KC_MODE_UNSUPPORTED;
    *key_len = cipher_key_length(p->cipher);
    return *key_len > 0 ? KC_OK : KC_CIPHER_UNSUITED;
}

} // namespace

int kc_generate_psk_file(const char *key_name, int cipher_kind, kc_protection *p, const char *path)
{
    if (key_name == nullptr || key_name[0] == '\0')
        return KC_NO_KEY_NAME;
    int key_len = 0;
    int rc = kc_start_key_setup(p, PROTECT_PSK, cipher_kind, key_name, &key_len);
    if (rc != KC_OK)
        return rc;
    rc = kc_random_bytes(p->key, static_cast<std::size_t>(key_len));
    if (rc == KC_OK && path != nullptr && path[0] != '\0')
        rc = write_key_file(path, p->key, static_cast<std::size_t>(key_len));
    // The whole key array is wiped, not just key_len bytes, and the name is released so that a
    // failed setup keeps neither.
    if (rc != KC_OK) {
        secure_wipe(p->key, sizeof p->key);
        kc_release_key_name(p);
    }
    return rc;
}

int kc_generate_pbe(const char *key_name, int cipher_kind, kc_protection *p, const char *path)
{
    if (key_name == nullptr || key_name[0] == '\0')
        return KC_NO_KEY_NAME;
    int key_len = 0;
    int rc = kc_start_key_setup(p, PROTECT_PASSWORD, cipher_kind, key_name, &key_len);
    if (rc != KC_OK)
        return rc;

    unsigned char salt[KC_SALT_MAX];
    uint32_t salt_len = KC_SALT_MAX;
    char *salt_text = nullptr;
    rc = random_base64(salt, &salt_len, &salt_text);
    // salt_text starts as null, so p->salt never keeps the freed pointer even when no salt could
    // be made.
    std::free(p->salt);
    p->salt = salt_text;

    unsigned char bits[PASSWORD_BYTES];
    char digits[2 * PASSWORD_BYTES + 1];
    if (rc == KC_OK)
        rc = kc_random_bytes(bits, sizeof bits);
    if (rc == KC_OK) {
        uint32_t room = sizeof digits;
        bin_to_hex(bits, sizeof bits, digits, &room);
        kc_release_password(p);
        p->password = static_cast<char *>(alloc_zeroed(sizeof digits));
        std::memcpy(p->password, digits, sizeof digits);
        p->iterations = KC_DEFAULT_ITERATIONS;
        // The file gets the 32 digits without the closing NUL.
        if (path != nullptr && path[0] != '\0')
            rc = write_key_file(path, digits, 2 * PASSWORD_BYTES);
    }
    // The key is derived from the digits as text, the same bytes the file receives, not from the
    // 16 bytes behind them. The salt goes in as raw bytes, while p->salt holds its base64 text.
    if (rc == KC_OK &&
        pbkdf2_hmac_sha1(reinterpret_cast<const uint8_t *>(digits), 2 * PASSWORD_BYTES, salt,
                         static_cast<int>(salt_len), KC_DEFAULT_ITERATIONS, p->key, key_len) != 0)
        rc = KC_CIPHER_UNSUITED;
    // The local copies are wiped on success and failure alike; p->password keeps the one that is
    // still needed.
    secure_wipe(bits, sizeof bits);
    secure_wipe(digits, sizeof digits);
    if (rc != KC_OK) {
        kc_release_key_name(p);
        std::free(p->salt);
        p->salt = nullptr;
        kc_release_password(p);
        secure_wipe(p->key, sizeof p->key);
    }
    return rc;
}

int kc_generate_mac_key(kc_protection *p, unsigned char *mac_key, uint32_t *len, char **cipher_b64)
{
    if (p == nullptr)
        return KC_NO_PROTECTION;
    int key_len = 0;
    int rc = container_key(p, &key_len);
    if (rc != KC_OK)
        return rc;
    if (mac_key == nullptr || len == nullptr || cipher_b64 == nullptr)
        return KC_NO_ENCRYPT_OUTPUT;
    // A length outside 1 to KC_KEY_MAX becomes KC_KEY_MAX, so mac_key needs room for that many
    // bytes unless the caller sets a valid length.
    if (*len < 1 || *len > KC_KEY_MAX)
        *len = KC_KEY_MAX;
    rc = kc_random_bytes(mac_key, *len);
    if (rc != KC_OK) {
        *cipher_b64 = nullptr;
        return rc;
    }
    return kc_encrypt_b64(p->cipher, p->key, mac_key, *len, cipher_b64);
}

int kc_encrypt_value(kc_protection *p, const unsigned char *data, int len, char **out_b64)
{
    if (p == nullptr)
        return KC_NO_PROTECTION;
    // Refused before the cast to unsigned, which would turn -1 into a huge length. The output is
    // set to null so that the caller holds no stale pointer.
    if (len < 0) {
        if (out_b64 != nullptr)
            *out_b64 = nullptr;
        return KC_NO_DATA;
    }
    return kc_encrypt_b64(p->cipher, p->key, data, static_cast<unsigned>(len), out_b64);
}

int kc_encrypt_own_key(kc_protection *p, char **out_b64)
{
    if (p == nullptr)
        return KC_NO_PROTECTION;
    int key_len = 0;
    const int rc = container_key(p, &key_len);
    if (rc != KC_OK)
        return rc;
    // The key is encrypted under itself, and just the key_len bytes the cipher uses go in, not the
    // whole array.
    return kc_encrypt_b64(p->cipher, p->key, p->key, static_cast<unsigned>(key_len), out_b64);
}
