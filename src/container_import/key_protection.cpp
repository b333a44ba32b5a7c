/*
 * Fills a kc_protection record with the keys that open a container's values. kc_load_container_key
 * chooses by mode: a pre-shared key is read from its file, a password is stretched with PBKDF2,
 * and an RSA private key is loaded through kc_load_private_key. For the first two modes the MAC
 * key follows, and it needs the container key in place because it may itself be encrypted under
 * it. The record owns its texts, so they are replaced or released here together with their old
 * memory.
 */
#include "container_import/key_protection.h"

#include "algorithms/pbkdf2.h"
#include "algorithms/secure_memory.h"
#include "container_import/kc_base64.h"
#include "container_import/key_files.h"
#include "container_import/random_source.h"
#include "container_import/result_codes.h"
#include "engine/memory.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Puts a copy of text (NULL for NULL or empty) in place of the field's.
void replace_with_copy(char **field, const char *text)
{
    // The copy is made before the old text is freed, so text may be the field's own string.
    char *copy = dup_string(text);
    std::free(*field);
    *field = copy;
}

} // namespace

// Shared start of the pre-shared key and password modes. The cipher is checked before anything is
// written, so a refused one, such as RSA with its length of -1, leaves the record as it was. A
// NULL or empty key_name keeps the name already stored.
int kc_start_key_setup(kc_protection *p, int mode, int cipher_kind, const char *key_name,
                       int *key_len)
{
    if (p == nullptr)
        return KC_NO_PROTECTION;
    const int len = cipher_key_length(cipher_kind);
    if (len < 0)
        return KC_CIPHER_UNSUITED;
    p->mode = mode;
    p->cipher = cipher_kind;
    if (key_name != nullptr && key_name[0] != '\0')
        replace_with_copy(&p->key_name, key_name);
    *key_len = len;
    return KC_OK;
}

void kc_release_key_name(kc_protection *p)
{
    std::free(p->key_name);
    p->key_name = nullptr;
}

void kc_release_password(kc_protection *p)
{
    if (p->password != nullptr) {
        // The length has to be taken while the text is still intact, and the wipe must precede
        // free.
        secure_wipe(p->password, std::strlen(p->password));
        std::free(p->password);
        p->password = nullptr;
    }
}

// Takes exactly as many bytes as the cipher needs: for AES-128 the first 16, whatever follows them
// in the file. A file of 10 bytes gives KC_KEY_FILE_SHORT. On a failed read the whole key array is
// wiped and the key name dropped, so no partial key stays in the record.
int kc_read_psk_file(const char *path, int cipher_kind, const char *key_name, kc_protection *p)
{
    if (path == nullptr || path[0] == '\0')
        return KC_KEY_FILE_UNNAMED;
    int key_len = 0;
    int rc = kc_start_key_setup(p, PROTECT_PSK, cipher_kind, key_name, &key_len);
    if (rc != KC_OK)
        return rc;
    std::size_t got = 0;
    rc = kc_read_file_head(path, p->key, static_cast<std::size_t>(key_len), &got);
    if (rc == KC_OK && got < static_cast<std::size_t>(key_len))
        rc = KC_KEY_FILE_SHORT;
    if (rc != KC_OK) {
        secure_wipe(p->key, sizeof p->key);
        kc_release_key_name(p);
    }
    return rc;
}

int kc_protect_pbkdf2(const char *password_path, int cipher_kind, const char *key_name,
                      const char *salt_b64, kc_protection *p)
{
    if (password_path == nullptr || password_path[0] == '\0')
        return KC_KEY_FILE_UNNAMED;
    int key_len = 0;
    int rc = kc_start_key_setup(p, PROTECT_PASSWORD, cipher_kind, key_name, &key_len);
    if (rc != KC_OK)
        return rc;
    // A count of 0 means none was given; the default is stored in the record, so that it names the
    // count the key was derived with.
    if (p->iterations == 0)
        p->iterations = KC_DEFAULT_ITERATIONS;
    // A forged count would keep the import busy for hours.
    if (p->iterations > KC_MAX_ITERATIONS)
        return KC_BAD_ITERATION_COUNT;

    unsigned char salt[KC_SALT_MAX];
    uint32_t salt_len = 0;
    if (salt_b64 != nullptr) {
        const std::size_t text_len = std::strlen(salt_b64);
        // The decoder takes its length as an int, so a longer text is refused before the cast
        // could change its value.
        unsigned char *decoded =
            text_len <= INT_MAX
                ? base64_decode_text(salt_b64, static_cast<int>(text_len), &salt_len)
                : nullptr;
        if (decoded == nullptr || salt_len == 0) {
            std::free(decoded);
            return KC_BAD_SALT;
        }
        // Only the first KC_SALT_MAX bytes enter the derivation. The record keeps the full text,
        // which is cut in the same way when it is decoded again.
        if (salt_len > KC_SALT_MAX)
            salt_len = KC_SALT_MAX;
        std::memcpy(salt, decoded, salt_len);
        std::free(decoded);
        // kc_load_container_key passes the record's own salt, which is already in place and needs
        // no copy.
        if (salt_b64 != p->salt)
            replace_with_copy(&p->salt, salt_b64);
    } else {
        // Without a given salt a random one is made; its base64 text goes into the record, since
        // the same key cannot be derived again without it.
        salt_len = KC_SALT_MAX;
        char *text = nullptr;
        rc = random_base64(salt, &salt_len, &text);
        if (rc != KC_OK)
            return rc;
        std::free(p->salt);
        p->salt = text;
    }

    unsigned char password[KC_PASSWORD_MAX];
    std::size_t got = 0;
    rc = kc_read_file_head(password_path, password, sizeof password, &got);
    // An empty file is no password. Of a longer one, only the first KC_PASSWORD_MAX bytes are
    // used.
    if (rc == KC_OK && got == 0)
        rc = KC_KEY_FILE_SHORT;
    if (rc != KC_OK) {
        kc_release_password(p);
        return rc;
    }
    kc_release_password(p);
    // The record keeps the password as text, up to a NUL in it: bytes after
    // one would outlive the wipe, which goes by the text's length.
    const std::size_t text_len = strnlen(reinterpret_cast<const char *>(password), got);
    p->password = static_cast<char *>(alloc_zeroed(text_len + 1));
    std::memcpy(p->password, password, text_len);
    // The derivation takes all the bytes read, not the stored text: a file holding "abc" and a
    // line feed gives a password of four bytes, and bytes after a NUL count too.
    if (pbkdf2_hmac_sha1(password, static_cast<int>(got), salt, static_cast<int>(salt_len),
                         static_cast<int>(p->iterations), p->key, key_len) != 0)
        rc = KC_KEY_DERIVATION_FAILED;
    secure_wipe(password, sizeof password);
    return rc;
}

int load_mac_key(key_container *kc)
{
    if (kc == nullptr)
        return KC_NO_MAC_KEY;
    return kc_load_mac_key(&kc->protection, kc->mac_key_cipher_text);
}

// Needs p->key to be loaded already, since it is either copied or used to decrypt the MAC key.
// Modes other than pre-shared key and password answer KC_NO_MAC_KEY.
int kc_load_mac_key(kc_protection *p, const char *mac_key_cipher_text)
{
    const int key_len = cipher_key_length(p->cipher);
    if ((p->mode != PROTECT_PSK && p->mode != PROTECT_PASSWORD) || key_len < 0)
        return KC_NO_MAC_KEY;
    if (mac_key_cipher_text == nullptr) {
        // A container without a MAC key of its own uses the container key for both purposes; with
        // AES-256 that is 32 bytes, well within the array.
        std::memcpy(p->mac_key, p->key, static_cast<std::size_t>(key_len));
        p->mac_key_len = static_cast<uint32_t>(key_len);
        return KC_OK;
    }
    unsigned char *plain = nullptr;
    uint32_t plain_len = 0;
    const std::size_t text_len = std::strlen(mac_key_cipher_text);
    if (text_len > 0xFFFFFFFFu ||
        kc_decrypt_value(p, mac_key_cipher_text, static_cast<unsigned>(text_len), &plain,
                         &plain_len) != KC_OK)
        return KC_NO_MAC_KEY;
    // A decrypted key of 80 bytes is cut to the 64 that the array holds, but the wipe below still
    // covers all 80.
    const uint32_t kept = plain_len < uint32_t{KC_KEY_MAX} ? plain_len : uint32_t{KC_KEY_MAX};
    std::memcpy(p->mac_key, plain, kept);
    p->mac_key_len = kept;
    secure_wipe(plain, plain_len);
    std::free(plain);
    return KC_OK;
}

int kc_load_container_key(kc_protection *p, const char *mac_key_cipher_text,
                          const kc_key_source &source)
{
    switch (p->mode) {
    case PROTECT_NONE: return KC_OK;
    case PROTECT_PSK:
    case PROTECT_PASSWORD: break;
    case PROTECT_PUBLIC_KEY:
        // The private key comes only from the caller's path, with no fallback to a name in the
        // document, and no MAC key is loaded in this mode.
        return kc_load_private_key(source.key_path, CIPHER_RSA_1_5, p, source.key_secret);
    default: return KC_MODE_UNSUPPORTED;
    }
    // A path the caller gives is taken as it is; a name from the document
    // must be a plain file beside the container.
    std::string path;
    int rc = KC_OK;
    if (source.key_path != nullptr && source.key_path[0] != '\0')
        path = source.key_path;
    else
        rc = kc_document_key_file(source.container_path, p->key_name, &path);
    if (rc != KC_OK)
        return rc;
    // The NULL key name leaves the document's name in the record. The MAC key is loaded only once
    // this step has succeeded.
    rc = p->mode == PROTECT_PSK ? kc_read_psk_file(path.c_str(), p->cipher, nullptr, p)
                                : kc_protect_pbkdf2(path.c_str(), p->cipher, nullptr, p->salt, p);
    return rc != KC_OK ? rc : kc_load_mac_key(p, mac_key_cipher_text);
}

int kc_check_clear_secret(const kc_key_source &source, int32_t container_mode)
{
    // Whoever can edit the container in transit could plant a known secret
    // beside, or in place of, the protected ones, or leave one out (the
    // empty key's codes are known too).
    const bool key_given = (source.key_path != nullptr && source.key_path[0] != '\0') ||
                           (source.key_secret != nullptr && source.key_secret[0] != '\0');
    // The condition groups as (key_given or protected mode). A container of mode PROTECT_NONE
    // passes when the caller gave neither path nor pass phrase; either one alone is enough to
    // refuse it.
    return key_given || container_mode != PROTECT_NONE ? KC_CLEAR_SECRET_REFUSED : KC_OK;
}

int kc_decode_cipher_text(const char *text, std::size_t len, unsigned char **out, uint32_t *out_len)
{
    uint32_t n = 0;
    unsigned char *bytes =
        len <= INT_MAX ? base64_decode_text(text, static_cast<int>(len), &n) : nullptr;
    // A text that decodes to no bytes counts as a fault too. *out and *out_len are set only on
    // success, and the caller then frees the buffer.
    if (bytes == nullptr || n == 0) {
        std::free(bytes);
        return KC_BAD_CIPHER_TEXT;
    }
    *out = bytes;
    *out_len = n;
    return KC_OK;
}
