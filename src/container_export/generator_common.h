// Rules that the container generators and writers share: the generator
// protection types, which container versions can be written, the plain
// bytes of a record's secret, the key or password file a generator uses or
// makes itself, the UTC time text of written containers, the value-MAC key
// of a protected container, the protected form of a secret, the codes of a
// file that could not be written, and the writing of a whole container file.
#ifndef VARNOK_CONTAINER_EXPORT_GENERATOR_COMMON_H
#define VARNOK_CONTAINER_EXPORT_GENERATOR_COMMON_H

#include "container_import/kc_model.h"
#include "container_import/result_codes.h"
#include "container_import/xml_reader.h"
#include "utlib/vedov.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The codes for a file that could not be written: no_room when the disk or
// quota ran out, the file grew too large or the device failed (errno
// ENOSPC, EDQUOT, EFBIG, EIO), other for any other errno. Each kind of file
// has its pair:
struct write_failure_codes {
    int no_room;
    int other;
};
// the draft PSKC container,
inline constexpr write_failure_codes CONTAINER_WRITE_FAILURES{KC_FILE_WRITE, KC_FILE_OPEN};
// the template containers (RFC 6030 PSKC, tokenxml), one code whatever errno,
inline constexpr write_failure_codes TEMPLATE_WRITE_FAILURES{KC_FILE_WRITE, KC_FILE_WRITE};
// and the key and password files a generator makes.
inline constexpr write_failure_codes KEY_FILE_WRITE_FAILURES{KC_KEY_FILE_SHORT, KC_KEY_FILE_OPEN};

// The code of codes for a write that failed with errno err.
int write_failure_code(int err, const write_failure_codes &codes);

// The protection mode and cipher kind of a generator protection type.
struct generator_protection {
    int32_t mode;
    int32_t cipher;
};

// Generator protection types 0 to 9: 0 none; 1-4 a pre-shared key with
// tripledes-cbc, aes128-cbc, aes192-cbc, aes256-cbc; 5 the RSA key of a
// certificate; 6-9 a password (PBKDF2) with the same four ciphers. True with
// *out set, false for type 10 and above.
bool find_generator_protection(unsigned type, generator_protection *out);

// 0 when text (NULL counts as empty) is a version that can be written: 3 to
// 6 characters, split at '.' with empty pieces dropped into exactly two
// pieces of 1-2 and 1-3 decimal digits ("1.0", "10.125", "1..0"); else -1.
int check_pskc_version(const char *text);

// The file name of a generated key or password file, from the file-name
// part of the container path: up to its last '.' and "_KEY.bin"
// (tokens.xml: tokens_KEY.bin; tokens: tokens_KEY.bin), or
// "VELTRAX_OTP_KC_KEY.bin" when that '.' is the name's first character.
// The file lives beside the container (kc_key_file_place); containers
// whose names differ only after that '.' share it, so a generated one
// replaces only the key of the container it rewrites (generation_output).
std::string key_file_name(const char *container_path);

// The key name a container of mode names: the file-name part of key_path
// when one is given (not NULL or empty), else key_file_name(container_path);
// empty for modes other than 1 and 2, which have no key file.
std::string protection_key_name(int mode, const char *container_path, const char *key_path);

// The plain bytes of a record's secret, wiped when they go.
class plain_secret {
public:
    plain_secret() = default;
    plain_secret(const plain_secret &) = delete;
    plain_secret &operator=(const plain_secret &) = delete;
    ~plain_secret() { clear(); }

    // The bytes of a hexadecimal text, two digits a byte in either case and
    // an odd last digit a byte of its own ("abc" gives AB 0C). False, with
    // nothing kept, for a NULL or empty text, one whose byte count an int
    // cannot hold, or any character that is not a hexadecimal digit.
    bool from_hex(const char *text);
    void clear();

    const unsigned char *data() const { return bytes_.data(); }
    int len() const { return static_cast<int>(bytes_.size()); }

private:
    std::vector<unsigned char> bytes_;
};

// The files of one generation: the container and, when the call makes one,
// its key or password file. Each is written whole under a name nobody can
// guess beside its place (staged), and both are put in place only when both
// are written, one right after the other; what is staged and not placed
// goes when this goes. Two generations for one container path, or for two
// paths whose key files share a name, must not run at once.
class generation_output {
public:
    explicit generation_output(const char *container_path);
    generation_output(const generation_output &) = delete;
    generation_output &operator=(const generation_output &) = delete;
    ~generation_output();

    // The name to write the container under.
    const std::string &container_stage() const { return container_stage_; }

    // The name to write a new key or password file under, whose place is
    // place (beside the container).
    const std::string &stage_key_file(const std::string &place);
    // Once the staged key file is written: KC_OK when its place is free or
    // holds the key of the container at the container path, the one this
    // generation replaces (that container, a regular file, imports with at
    // least one token under the file at the place and not under the staged
    // key); else KC_KEY_PLACE_TAKEN.
    int claim_key_place();

    // The key file (when one is staged), then the container, in place.
    // KC_OK; KC_KEY_FILE_OPEN when the key file cannot be put in place, or
    // the code of container_codes for the errno of the failed rename when
    // the container cannot: what lay at both places then lies there again.
    int place(const write_failure_codes &container_codes);

private:
    void put_back_key();

    std::string container_path_;
    std::string container_stage_;
    std::string key_place_;
    std::string key_stage_;
    std::string aside_; // a second link to the key this generation replaces
    bool placed_ = false;
};

// Room for a time text: 20 characters and the NUL.
enum { ISO8601_UTC_SIZE = 21 };

// Writes the UTC time of seconds as "YYYY-MM-DDThh:mm:ssZ" into buf (at
// least ISO8601_UTC_SIZE bytes) and returns buf; an empty text when the
// time has no calendar date of four-digit year.
char *format_iso8601_utc(std::time_t seconds, char *buf);

// The value-MAC key of a container under protection modes 1 and 2 (any
// other mode answers KC_NO_MAC_KEY). For RFC 6030 output (rfc6030
// non-zero) a random 20-byte MAC key whose encryption under the container
// key becomes the container's MAC-key cipher text (codes of
// kc_generate_mac_key); for draft output a copy of the container key.
int setup_mac_key(key_container *kc, int rfc6030);

// The value-MAC key of protection record p under modes 1 and 2 (any other
// mode answers KC_NO_MAC_KEY): with generate non-zero a random 20-byte key
// whose encryption under the container key replaces *cipher_text (codes of
// kc_generate_mac_key); with zero a copy of the container key, *cipher_text
// untouched.
int set_value_mac_key(kc_protection *p, int generate, char **cipher_text);

// The key material of p's mode, which is set: nothing for mode 0; the
// certificate at key_path for mode 3; for modes 1 and 2 the key or password
// file at key_path, or a new one named key_name (protection_key_name) whose
// place is beside container_path, staged in *output (claim_key_place), then
// the value-MAC key (set_value_mac_key with generate, into
// *mac_key_cipher_text). KC_MODE_UNSUPPORTED for another mode, else the
// codes of those steps (KC_KEY_PLACE_TAKEN among them).
int set_up_protection(kc_protection *p, char **mac_key_cipher_text, const char *container_path,
                      const char *key_path, const std::string &key_name, int generate,
                      generation_output *output);

// The text of a secret as a container carries it under p: base64 of the
// bytes (mode 0), RSA PKCS#1 v1.5 (mode 3), or the CBC text with its value
// MAC (HMAC-SHA1) in *mac for modes 1 and 2: over initialisation vector and
// cipher text when mac_over_cipher (the container carries a MAC key of its
// own), else over the plain bytes. KC_MODE_UNSUPPORTED for another mode,
// else the codes of the encryption and the MAC; *text is set as soon as the
// secret is encrypted.
int protect_secret_text(kc_protection *p, const plain_secret &secret, bool mac_over_cipher,
                        char **text, char **mac);

// Writes a whole document as the file at path for the owner alone (0600,
// whole or not at all) and wipes text, which may hold secrets. KC_OK;
// KC_DOCUMENT_TOO_LARGE for more than max_size bytes; the code of codes
// when the file could not be written. Nothing is written on a failure.
int write_container_text(const char *path, std::string &text, std::size_t max_size,
                         const write_failure_codes &codes);

// The engine's render (no trailer) written by write_container_text with
// TEMPLATE_WRITE_FAILURES.
int write_rendered_container(utlib::Vedov &engine, const char *path, std::size_t max_size);

#endif
