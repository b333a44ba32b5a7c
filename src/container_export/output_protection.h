// The cryptography with which the generators protect what they write: a
// random pre-shared key and its key file, password-based protection with a
// random password file and salt, the RSA certificate whose key encrypts the
// secrets, a random MAC key, and values encrypted with block padding and
// triple-DES or AES in CBC mode behind a random initialisation vector, or
// with RSA PKCS#1 v1.5, each as base64 in lines of 64 characters. The
// import's decryption reads all of it. Every function answers a kc_result
// code; texts come back on the heap, released with free.
#ifndef VARNOK_CONTAINER_EXPORT_OUTPUT_PROTECTION_H
#define VARNOK_CONTAINER_EXPORT_OUTPUT_PROTECTION_H

#include "container_import/kc_model.h"

#include <cstdint>

// Mode 1 with a random key of the cipher's length, written raw to path
// (owner-only, whole or not at all) unless path is NULL or empty.
// KC_NO_KEY_NAME, KC_NO_PROTECTION, KC_CIPHER_UNSUITED, KC_RANDOM_FAILED,
// KC_KEY_FILE_OPEN (cannot be created), KC_KEY_FILE_SHORT (not written
// completely); on the last three the key name is released and the key
// wiped.
int kc_generate_psk_file(const char *key_name, int cipher_kind, kc_protection *p, const char *path);

// Mode 2 with 64 random salt bytes (kept as base64 text), a random password
// of 32 lowercase hexadecimal digits written to path unless path is NULL or
// empty, KC_DEFAULT_ITERATIONS, and the PBKDF2-HMAC-SHA1 key of the cipher's
// length. Codes as kc_generate_psk_file; on a failure after the key name is
// set, key name, salt and password are released.
int kc_generate_pbe(const char *key_name, int cipher_kind, kc_protection *p, const char *path);

// Mode 3 with the RSA public key of the PEM or DER certificate at cert_path.
// The record's certificate text is made from the parsed certificate (DER,
// base64 in lines of 64 characters), never copied from the file, which may
// hold a private key as well. KC_KEY_FILE_UNNAMED (no path),
// KC_KEY_FILE_UNUSABLE (no or an empty regular file, or one over
// KC_KEY_FILE_MAX), KC_NO_PROTECTION,
// KC_CIPHER_UNSUITED (not 5), KC_KEY_FILE_OPEN, KC_BAD_CERTIFICATE (not a
// certificate, or its key is not RSA), KC_BASE64_ENCODE.
int kc_load_certificate(const char *cert_path, int cipher_kind, kc_protection *p);

// A random MAC key of *len bytes (outside 1..64: 64, written back) into
// mac_key, and in *cipher_b64 its encryption under the container key (modes
// 1 and 2, else KC_MODE_UNSUPPORTED). KC_NO_PROTECTION, KC_NO_ENCRYPT_OUTPUT,
// KC_RANDOM_FAILED, and the codes of kc_encrypt_b64.
int kc_generate_mac_key(kc_protection *p, unsigned char *mac_key, uint32_t *len, char **cipher_b64);

// kc_encrypt_b64 with the record's cipher and container key.
// KC_NO_PROTECTION for no record.
int kc_encrypt_value(kc_protection *p, const unsigned char *data, int len, char **out_b64);

// The container key (modes 1 and 2, else KC_MODE_UNSUPPORTED) encrypted
// under itself.
int kc_encrypt_own_key(kc_protection *p, char **out_b64);

// RSA PKCS#1 v1.5 of data with the record's public key, as base64 lines.
// KC_NO_PROTECTION, KC_NO_KEY, KC_NO_DATA, KC_NO_ENCRYPT_OUTPUT,
// KC_CIPHER_UNSUITED (the record's cipher is not 5), KC_RSA_ENCRYPT,
// KC_BASE64_ENCODE.
int kc_rsa_encrypt_b64(kc_protection *p, const unsigned char *data, int len, char **out_b64);

// Pads data to whole blocks (always adding 1 to a block of bytes, each
// holding their count), encrypts it in CBC mode behind a random vector and
// gives vector and cipher text as base64 lines in *out_b64 (NULL on
// failure). KC_NO_ENCRYPT_OUTPUT, KC_NO_DATA, KC_CIPHER_UNSUITED (not 1 to
// 4), KC_NO_KEY, KC_RANDOM_FAILED, KC_BASE64_ENCODE.
int kc_encrypt_b64(int cipher_kind, const unsigned char *key, const unsigned char *data,
                   unsigned len, char **out_b64);

// AES-CBC of len bytes (whole blocks) of in under a key of 128, 192 or 256
// bits, with a random 16-byte vector written first: out gets 16 + len
// bytes. KC_OK, KC_CIPHER_UNSUITED, KC_BAD_CIPHER_TEXT (not whole blocks),
// KC_RANDOM_FAILED.
int aes_cbc_encrypt_iv(const unsigned char *key, int key_bits, const unsigned char *in,
                       unsigned len, unsigned char *out);

// RSA PKCS#1 v1.5 of data with the record's public key into out, whose room
// *out_len gives; *out_len then holds the block's length (the key's size).
// KC_NO_PROTECTION, KC_NO_DATA, KC_NO_ENCRYPT_OUTPUT, KC_RSA_ENCRYPT (also
// for data longer than the key size less 11, or too little room).
int kc_rsa_encrypt(kc_protection *p, const unsigned char *data, unsigned len, unsigned char *out,
                   int *out_len);

// Bytes of one encrypted value of len plain bytes: vector and padded cipher
// text for ciphers 1 to 4, len rounded up to 1024 for 5; 0 for any other
// cipher, a negative len, or a size beyond int.
int padded_cipher_size(int cipher_kind, int len);

#endif
