// The maker's own key-container format ("tokenxml"): element ids, the
// reader's element table, and the records that hold one container in memory.
// Every record here is zero-filled when made; every text it owns is a heap
// string released with free (secrets wiped first).
#ifndef VARNOK_CONTAINER_IMPORT_TOKENXML_RECORDS_H
#define VARNOK_CONTAINER_IMPORT_TOKENXML_RECORDS_H

#include "container_import/kc_model.h"
#include "container_import/xml_reader.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

// Element ids of the reader's table; parameter elements run from
// tokenxml_specid to tokenxml_atid (not contiguously numbered in the table's
// row order, but every id of 283-311 is one).
enum tokenxml_element_id : int32_t {
    tokenxml_root = 256,
    tokenxml_encryptionkey = 266,
    tokenxml_mackey = 267,
    tokenxml_keyname = 268,
    tokenxml_salt = 269,
    tokenxml_iterationcount = 270,
    tokenxml_keylength = 271,
    tokenxml_cert = 272,
    tokenxml_tokenspec = 281,
    tokenxml_spec = 282,
    tokenxml_specid = 283,
    tokenxml_tokentype = 284,
    tokenxml_algid = 285,
    tokenxml_otplen = 286,
    tokenxml_begintime = 287,
    tokenxml_intervaltime = 288,
    tokenxml_signsuite = 289,
    tokenxml_cvssuite = 290,
    tokenxml_crsuite = 291,
    tokenxml_initauthnum = 292,
    tokenxml_maxauthcnt = 293,
    tokenxml_halen = 294,
    tokenxml_haformat = 295,
    tokenxml_cardrow = 296,
    tokenxml_cardcol = 297,
    tokenxml_rowstart = 298,
    tokenxml_colstart = 299,
    tokenxml_lifetime = 300,
    tokenxml_updatemode = 301,
    tokenxml_updatelimit = 302,
    tokenxml_updateresplen = 303,
    tokenxml_puk1mode = 304,
    tokenxml_puk1len = 305,
    tokenxml_puk1itv = 306,
    tokenxml_puk2mode = 307,
    tokenxml_puk2len = 308,
    tokenxml_puk2itv = 309,
    tokenxml_maxcounter = 310,
    tokenxml_atid = 311,
    tokenxml_seedfactor = 318,
    tokenxml_tokenlist = 319,
    tokenxml_token_element = 320,
    tokenxml_seed = 321,
    tokenxml_value = 322,
    tokenxml_macvalue = 323,
    tokenxml_birth = 324,
    tokenxml_death = 325,
};

// The reader's element table: every row in the empty namespace, the
// parameter elements those of tokenxml_parameters, a wildcard row that
// accepts (and drops the text of) any other element, then the end row.
extern const xml_element_def *const tokenxml_elements;

// The cipher kind a cipher word of the format names: CIPHER_NONE for
// "plain", CIPHER_UNKNOWN for a word the format does not know (NULL too).
int32_t tokenxml_cipher_kind(const char *word);

// Sizes of the fixed texts, NUL included.
inline constexpr unsigned tokenxml_id_size = 33;
inline constexpr unsigned tokenxml_suite_size = 65;
inline constexpr unsigned tokenxml_version_size = 17;

// One parameter block: a named profile (spec), or a token's own parameters.
// A plain value record: it owns nothing and is copied whole.
struct key_spec {
    char specid[tokenxml_id_size];
    int32_t tokentype;
    int32_t algid;
    int32_t otplen;
    char signsuite[tokenxml_suite_size];
    char cvssuite[tokenxml_suite_size];
    char crsuite[tokenxml_suite_size];
    int32_t halen;
    int32_t haformat;
    int32_t begintime;
    int32_t intervaltime;
    int32_t maxcounter;
    int64_t initauthnum;
    int32_t maxauthcnt;
    int32_t cardrow;
    int32_t cardcol;
    char rowstart[2];
    char colstart[2];
    int32_t lifetime;
    int32_t updatemode;
    int32_t updatelimit;
    int32_t updateresplen;
    int32_t puk1mode;
    int32_t puk1len;
    int32_t puk1itv;
    int32_t puk2mode;
    int32_t puk2len;
    int32_t puk2itv;
    int32_t atid;
};

// How a parameter element's text sets its key_spec field: a text cut to the
// field, a decimal number, the first character. The lifetime element is
// read into intervaltime, and only for an SMS one-time password (tokentype
// 19); the writer writes the lifetime field.
enum class tokenxml_field_kind { text, i32, i64, one_char, lifetime };

// One parameter element: its name and id, the key_spec field it names (kind,
// place and size), and the column of the writer's template tables that
// carries that field.
struct tokenxml_parameter {
    const char *element;
    int32_t id;
    tokenxml_field_kind kind;
    std::size_t offset;
    std::size_t size;
    const char *column;
};

// clang-format off
#define TOKENXML_PARAMETER(name, kind, column) \
    {#name, tokenxml_##name, tokenxml_field_kind::kind, offsetof(key_spec, name), \
     sizeof(key_spec::name), column}
// clang-format on

// Every parameter element, specid first, in the order of the template's
// columns (the element table takes them in the same order).
inline constexpr tokenxml_parameter tokenxml_parameters[] = {
    TOKENXML_PARAMETER(specid, text, "specid"),
    TOKENXML_PARAMETER(tokentype, i32, "tokentype"),
    TOKENXML_PARAMETER(algid, i32, "algid"),
    TOKENXML_PARAMETER(otplen, i32, "otplen"),
    TOKENXML_PARAMETER(begintime, i32, "begintime"),
    TOKENXML_PARAMETER(intervaltime, i32, "intervaltime"),
    TOKENXML_PARAMETER(maxcounter, i32, "maxcounter"),
    TOKENXML_PARAMETER(signsuite, text, "signsuite"),
    TOKENXML_PARAMETER(cvssuite, text, "cvssuite"),
    TOKENXML_PARAMETER(crsuite, text, "crsuite"),
    TOKENXML_PARAMETER(initauthnum, i64, "initauthnum"),
    TOKENXML_PARAMETER(maxauthcnt, i32, "maxauthcnt"),
    TOKENXML_PARAMETER(halen, i32, "halen"),
    TOKENXML_PARAMETER(haformat, i32, "haformat"),
    TOKENXML_PARAMETER(cardrow, i32, "cardrow"),
    TOKENXML_PARAMETER(cardcol, i32, "cardcol"),
    TOKENXML_PARAMETER(rowstart, one_char, "rowstart"),
    TOKENXML_PARAMETER(colstart, one_char, "colstart"),
    TOKENXML_PARAMETER(lifetime, lifetime, "lifetime"),
    TOKENXML_PARAMETER(updatemode, i32, "updatemode"),
    TOKENXML_PARAMETER(updatelimit, i32, "updatelimit"),
    TOKENXML_PARAMETER(updateresplen, i32, "upkresplen"),
    TOKENXML_PARAMETER(puk1mode, i32, "puk1mode"),
    TOKENXML_PARAMETER(puk1len, i32, "puk1len"),
    TOKENXML_PARAMETER(puk1itv, i32, "puk1itv"),
    TOKENXML_PARAMETER(puk2mode, i32, "puk2mode"),
    TOKENXML_PARAMETER(puk2len, i32, "puk2len"),
    TOKENXML_PARAMETER(puk2itv, i32, "puk2itv"),
    TOKENXML_PARAMETER(atid, i32, "atid"),
};

#undef TOKENXML_PARAMETER

inline constexpr std::size_t tokenxml_parameter_count = std::size(tokenxml_parameters);

// Whether the row's field is a text (text and one_char) rather than a number.
bool tokenxml_parameter_is_text(const tokenxml_parameter &p);
// The row's field in a block: its characters (the NUL may be missing), or
// its number.
const char *tokenxml_parameter_chars(const key_spec &spec, const tokenxml_parameter &p);
int64_t tokenxml_parameter_number(const key_spec &spec, const tokenxml_parameter &p);

// One token. seed holds the value text as read, and the secret as
// uppercase hexadecimal once imported; the token owns seed and macvalue.
struct tokenxml_token {
    uint32_t birth;
    uint32_t death;
    char sn[tokenxml_id_size];
    char *seed;
    char *macvalue;
    int32_t physicaltype;
    int32_t protection_mode; // the container's, when the seed around the kept value started;
                             // 0 for a value outside any seed
    key_spec spec;
    // Cipher kind named by the seed element whose value the token keeps
    // (a missing or empty cipher word reads as plain).
    int32_t seed_cipher;
    // 1 when sn was cut or a date could not be read or held
    // (pskc_record::unfit).
    uint32_t unfit;
};

using key_spec_list = std::vector<key_spec *>;
using tokenxml_token_list = std::vector<tokenxml_token *>;

// One container in memory.
struct tokenxml_context {
    char version[tokenxml_version_size];
    kc_protection protection;
    key_spec_list *specs;
    tokenxml_token_list *tokens;
    char *mackey;
};

// 0 with a new context in *out; 1 for a NULL out.
int new_tokenxml_context(tokenxml_context **out);
// Clears the protection record and releases everything the context holds;
// *p becomes NULL. Accepts NULL and *p NULL.
void free_tokenxml_context(tokenxml_context **p);

key_spec *new_key_spec();
tokenxml_token *new_tokenxml_token();
// Wipes and releases seed and macvalue, then the token; *p becomes NULL.
void free_tokenxml_token(tokenxml_token **p);

tokenxml_token_list *new_tokenxml_token_list();
// Appends; does nothing when either is NULL.
void push_record(tokenxml_token_list *list, tokenxml_token *token);
void free_key_spec_list(key_spec_list **p);
void free_tokenxml_token_list(tokenxml_token_list **p);

// The first block whose specid equals id (over the 33 bytes of the field);
// NULL for a NULL or empty list and for a NULL or empty id.
key_spec *find_key_spec(const key_spec_list *specs, const char *id);

#endif
