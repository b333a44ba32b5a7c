// The cryptography that opens a protected key container: the container key
// (a pre-shared key file, a password file through PBKDF2-HMAC-SHA1, or an
// RSA private key checked against the container's certificate), the
// value-MAC key, CBC decryption of values with the initialisation vector in
// front and block padding, RSA PKCS#1 v1.5 decryption, and value MACs
// (base64 of HMAC-SHA1). Every function answers a kc_result code; heap
// results are released by the caller with free.
#ifndef VARNOK_CONTAINER_IMPORT_KEY_PROTECTION_H
#define VARNOK_CONTAINER_IMPORT_KEY_PROTECTION_H

#include "container_import/kc_model.h"
#include "container_import/key_files.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum {
    KC_MAX_ITERATIONS = 10000000,  // PBKDF2 iteration counts above are refused
    KC_SALT_MAX = 64,              // salt bytes used, and made when none is given
    KC_KEY_FILE_MAX = 1024 * 1024, // private-key and certificate files read at most
    KC_VALUE_MAC_LEN = 20,         // HMAC-SHA1
};

// The common start of setting up a container key: KC_NO_PROTECTION for no
// record, KC_CIPHER_UNSUITED for a cipher without key length; otherwise
// mode and cipher are set, a non-empty key_name replaces the record's, and
// *key_len receives the cipher's key length.
int kc_start_key_setup(kc_protection *p, int mode, int cipher_kind, const char *key_name,
                       int *key_len);
// Release the record's key name, or its password (wiped first).
void kc_release_key_name(kc_protection *p);
void kc_release_password(kc_protection *p);

// Pre-shared key (mode 1): the first cipher_key_length(cipher_kind) bytes
// of the file at path become the container key; bytes after them are
// ignored. A non-empty key_name is copied into the record. KC_KEY_FILE_UNNAMED
// for no path, KC_NO_PROTECTION, KC_CIPHER_UNSUITED for a cipher without key
// length, KC_KEY_FILE_OPEN, KC_KEY_FILE_SHORT (the key name is released and
// the key wiped on both).
int kc_read_psk_file(const char *path, int cipher_kind, const char *key_name, kc_protection *p);

// Password-based key (mode 2): PBKDF2-HMAC-SHA1 of the password file's first
// bytes (at most KC_PASSWORD_MAX, taken as they are, line breaks included)
// over the salt, with the record's iteration count (0 means
// KC_DEFAULT_ITERATIONS, which is then stored), giving the cipher's key
// length. salt_b64 is decoded (at most its first KC_SALT_MAX bytes count)
// and kept as the record's salt; with no salt_b64 a random salt is made.
// Codes as kc_read_psk_file, and KC_BAD_SALT for a salt that does not
// decode, KC_BAD_ITERATION_COUNT for an iteration count above
// KC_MAX_ITERATIONS, KC_KEY_FILE_SHORT for an empty password file,
// KC_RANDOM_FAILED.
int kc_protect_pbkdf2(const char *password_path, int cipher_kind, const char *key_name,
                      const char *salt_b64, kc_protection *p);

// RSA private key (mode 3) from a PEM file (when its first 64 bytes are
// printable) or a PKCS#12 file, decrypted with pass_phrase; it is never
// asked for on a terminal. When the record holds a certificate text, the
// key must belong to that certificate. The record then owns the key.
// KC_KEY_FILE_UNNAMED (no path), KC_KEY_FILE_UNUSABLE (no file or an empty
// one at the path, or one over KC_KEY_FILE_MAX), KC_KEY_NOT_RSA,
// KC_NO_PROTECTION, KC_CIPHER_UNSUITED (cipher_kind not 5), KC_KEY_FILE_OPEN,
// KC_BAD_PRIVATE_KEY, KC_BAD_CERTIFICATE, KC_KEY_NOT_CERTIFIED.
int kc_load_private_key(const char *path, int cipher_kind, kc_protection *p,
                        const char *pass_phrase);

// The common start of loading an RSA key or certificate file: the checks of
// kc_load_private_key up to KC_CIPHER_UNSUITED, mode 3 and cipher 5 set,
// then the whole file in bytes (wipe them after use) and whether it is PEM
// text (its first 64 bytes printable).
int kc_read_rsa_file(const char *path, int cipher_kind, kc_protection *p,
                     std::vector<unsigned char> &bytes, bool *pem);

// The value-MAC key, once the container key is loaded (modes 1 and 2): the
// decrypted MAC-key cipher text of the container (at most KC_KEY_MAX bytes),
// or the container key itself when there is none. KC_OK, or KC_NO_MAC_KEY
// for any other mode or a MAC key that does not decrypt.
int load_mac_key(key_container *kc);

// load_mac_key for a protection record whose container carries the MAC-key
// cipher text mac_key_cipher_text (NULL for none).
int kc_load_mac_key(kc_protection *p, const char *mac_key_cipher_text);

// The container key of p's mode from source and, for modes 1 and 2, the
// value-MAC key (kc_load_mac_key): the caller's key or password file, else
// the one the record's key name gives beside the container
// (kc_document_key_file); the private key for mode 3. KC_OK, also for mode
// 0 (nothing loaded); KC_MODE_UNSUPPORTED for another mode; else the code of
// the step that failed.
int kc_load_container_key(kc_protection *p, const char *mac_key_cipher_text,
                          const kc_key_source &source);

// Whether a secret that arrives in the clear, or a package or token that
// brings no secret, may be imported: only when the caller gives no key material (key path and pass phrase NULL or empty) and
// the container names no key (container_mode 0). KC_OK, or
// KC_CLEAR_SECRET_REFUSED.
int kc_check_clear_secret(const kc_key_source &source, int32_t container_mode);

// The bytes of a cipher-text argument: base64 of the first len characters
// of text (line breaks and blanks allowed, base64_decode_text), in a new
// buffer *out of *out_len bytes released with free. KC_OK, or
// KC_BAD_CIPHER_TEXT (*out untouched) for a text that does not decode to
// at least one byte or is too long to decode.
int kc_decode_cipher_text(const char *text, std::size_t len, unsigned char **out,
                          uint32_t *out_len);

// Decrypts the base64 text of a value (initialisation vector, then the CBC
// cipher text) with the container key and strips the block padding: *out is
// a new buffer of the plain bytes, their count in *out_len when out_len is
// not NULL. KC_NO_PROTECTION, KC_NO_DATA, KC_NO_DECRYPT_OUTPUT,
// KC_BAD_CIPHER_TEXT (not base64, or a length the cipher cannot produce),
// KC_CIPHER_UNSUITED (not cipher 1 to 4), KC_BAD_PADDING.
int kc_decrypt_value(kc_protection *p, const char *text, unsigned text_len, unsigned char **out,
                     uint32_t *out_len);
// Ciphers a run fetches once from the cryptographic library: a context made
// from a built-in cipher fetches it again, which costs more than decrypting
// a value. The run owns the cache and empties it with kc_cipher_cache_clear.
struct kc_cipher_cache {
    EVP_CIPHER *cbc[4]; // cipher kinds 1 to 4, NULL until fetched
};
void kc_cipher_cache_clear(kc_cipher_cache *cache);

// The same for the decoded bytes raw (n of them), which stay the caller's,
// with the ciphers of cache (NULL: the library's built-in ones):
// KC_NO_PROTECTION, KC_NO_DECRYPT_OUTPUT, KC_BAD_CIPHER_TEXT (none, or a
// length the cipher cannot produce), KC_CIPHER_UNSUITED, KC_BAD_PADDING.
int kc_decrypt_bytes(kc_protection *p, const unsigned char *raw, uint32_t n, unsigned char **out,
                     uint32_t *out_len, kc_cipher_cache *cache);

// How the value MAC of a secret under a pre-shared key or password is
// checked when the secret is opened.
struct kc_value_mac_rule {
    int algorithm;         // the MAC algorithm of value_mac_verify
    bool required;         // a secret without a MAC text is refused
    bool over_cipher_text; // the container has its own MAC key: the MAC covers
                           // IV and cipher text, else the plain value
};

// Opens the base64 text of a secret protected under a pre-shared key or a
// password with p's container key (kc_decrypt_bytes with the ciphers of
// cache), checking its value MAC text mac (NULL or empty for none) under
// p's MAC key by rule: a MAC over IV and cipher text before anything is
// decrypted, one over the plain value after decryption. *out is a new
// buffer of the *out_len plain bytes, which the caller wipes and frees.
// KC_OK; KC_NO_PROTECTION, KC_NO_DATA; KC_MAC_MISMATCH for a MAC that is
// missing where required or does not match; else the codes of
// kc_decode_cipher_text, kc_decrypt_bytes and value_mac_verify. No plain
// bytes survive a failure.
int kc_open_secret(kc_protection *p, const char *text, const char *mac,
                   const kc_value_mac_rule &rule, kc_cipher_cache *cache, unsigned char **out,
                   uint32_t *out_len);

// CBC decryption of in (one block of initialisation vector, then whole
// blocks of cipher text) into out (in_len minus one block), padding kept.
// kc_cbc_decrypt takes cipher kinds 1 to 4 with their key lengths, else
// KC_CIPHER_UNSUITED; aes_cbc_decrypt_iv an AES key of 128, 192 or 256 bits.
// KC_BAD_CIPHER_TEXT for a length that is not one block and more whole
// blocks.
int kc_cbc_decrypt(int cipher_kind, const unsigned char *key, const unsigned char *in,
                   unsigned in_len, unsigned char *out);
int aes_cbc_decrypt_iv(const unsigned char *key, int key_bits, const unsigned char *in,
                       unsigned in_len, unsigned char *out);

// RSA PKCS#1 v1.5 decryption of a base64 text with the record's private key:
// *out is a new buffer of the plain bytes, *out_len their count.
// KC_NO_PROTECTION, KC_NO_KEY, KC_NO_DATA, KC_NO_DECRYPT_OUTPUT,
// KC_BAD_CIPHER_TEXT, KC_RSA_DECRYPT (also for a cipher text that is not
// exactly the key's size).
int kc_rsa_decrypt(kc_protection *p, const char *text, unsigned text_len, unsigned char **out,
                   uint32_t *out_len);

// *out = base64 of HMAC-SHA1 of data under key (28 characters); an earlier
// *out is released first. KC_NO_MAC_OUTPUT, KC_BAD_MAC_ALGORITHM (not
// MAC_HMAC_SHA1), KC_NO_KEY, KC_NO_DATA, KC_BASE64_ENCODE.
int value_mac_compute(int mac_algorithm, const unsigned char *key, int key_len,
                      const unsigned char *data, int data_len, char **out);

// KC_OK when expected (a ValueMAC text, line breaks and blanks allowed) is
// the base64 of the HMAC-SHA1 of data under key; the 20 bytes are compared
// in constant time. KC_MAC_MISMATCH otherwise; argument faults as
// value_mac_compute.
int value_mac_verify(int mac_algorithm, const unsigned char *key, int key_len,
                     const unsigned char *data, int data_len, const char *expected);

// The block size of cipher kinds 1 to 4 (8 or 16), else 0.
int kc_block_size(int cipher_kind);

// CBC over len bytes (whole blocks) of in into out, which may be in itself,
// without padding, for cipher kinds 1 to 4: triple-DES EDE3 with the three
// keys in key bytes 0-7, 8-15, 16-23, or AES of the kind's key length.
// KC_OK, KC_CIPHER_UNSUITED, or KC_BAD_CIPHER_TEXT for a length that is
// not whole blocks or that the cryptographic library refuses.
int kc_cbc_run(int cipher_kind, const unsigned char *key, const unsigned char *iv,
               const unsigned char *in, std::size_t len, unsigned char *out, bool encrypt);

#endif
