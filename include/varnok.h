/*
 * varnok: one-time-password verification library.
 *
 * The caller owns every token record (`pdata`): it allocates the 1704 bytes,
 * stores the record's text form (`text_area` after encode_pdata) between
 * calls and decodes it again before the next operation.  The library keeps
 * no per-token state.  Every pointer argument is borrowed for the duration
 * of the call only; outputs are caller buffers of the sizes stated below.
 *
 * The stored text form is a secret: it holds the PIN in plain and every key
 * under one RC4 key stream of the process-wide record-cipher key, so it must
 * be protected like the keys themselves.
 *
 * Thread safety: calls on different records may run at the same time,
 * except that set_key must not overlap a call that encodes or decodes
 * a record (read_pskc_rec included) or makes a new key (update_key and the
 * checks of key-update types).
 */
#ifndef VARNOK_H
#define VARNOK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VARNOK_BUILDING)
#define VARNOK_API __attribute__((visibility("default")))
#else
#define VARNOK_API
#endif

/* Seconds since 1970-01-01 UTC, 64 bits wide. */
typedef int64_t varnok_time_t;

/* ---- Result codes of the token and record functions ------------------- */
// clang-format off
#define VARNOK_OK                0   /* success */
#define VARNOK_E_RECORD          1   /* NULL record; text form empty, damaged, too short or
                                        too long */
#define VARNOK_E_NO_LOGIN        2   /* set_user_login without a login */
#define VARNOK_E_PIN             3   /* wrong PIN */
#define VARNOK_E_PASSWORD        4   /* wrong password or response */
#define VARNOK_E_NOT_ASSIGNED    5   /* token not assigned to a user */
#define VARNOK_E_DISABLED        6   /* token disabled */
#define VARNOK_E_HELD            7   /* token held */
#define VARNOK_E_LOCKED          9   /* token locked */
#define VARNOK_E_UNSUPPORTED     10  /* type, operation, suite, purpose or PUK kind not
                                        supported */
#define VARNOK_E_VALIDITY        11  /* outside the validity period */
#define VARNOK_NEXT_REQUIRED     12  /* accepted; the next password must confirm */
#define VARNOK_E_REPLAY          13  /* replayed password */
#define VARNOK_E_KEY             14  /* key length outside 1..64, key check value mismatch,
                                        NULL key */
#define VARNOK_E_PASSWORD_LENGTH 15  /* password length outside 4..8 or no password */
#define VARNOK_E_OUTPUT          16  /* NULL output or empty text */
#define VARNOK_E_SUITE           17  /* challenge-response handle cannot be made */
#define VARNOK_E_INPUT           18  /* invalid challenge or input */
#define VARNOK_E_KEY_PENDING     19  /* refused while a new key is pending */
#define VARNOK_E_CARD            20  /* code card used up, index outside the card, counter
                                        too large */
#define VARNOK_E_CHALLENGE       21  /* challenge missing or too short (CHAP, MS-CHAP) */
#define VARNOK_E_RESPONSE        22  /* response missing or of the wrong length (CHAP, MS-CHAP);
                                        an LM response when PIN and OTP together exceed 14
                                        characters */
#define VARNOK_E_NO_UPDATE       23  /* update method needs a key update under way */
#define VARNOK_E_UPDATE_DONE     24  /* one-time key update already committed */
#define VARNOK_RESYNC_NEXT       400 /* resynchronisation: first OTP accepted, send the next */
/* Codes of the key-container import functions. */
#define VARNOK_E_IMPORT_ARGUMENT 16  /* a required argument is NULL */
#define VARNOK_E_IMPORT          500 /* the import failed */
#define VARNOK_E_IMPORT_INDEX    501 /* record index out of range */
// clang-format on

/* ---- Token record ----------------------------------------------------- */
/* The layout is part of the interface: fields in this order at their natural
 * alignment, 672 bytes, then the text area and 7 unused bytes.  Times are
 * seconds since 1970 (0 = not set); texts are NUL-terminated. */
typedef struct pdata {
    uint32_t type;          /* token type number (0 hotp, 1 totp, ...) */
    uint32_t st1;           /* 1 = assigned to a user */
    uint32_t st2;           /* 0 disabled, 1 enabled, 2 locked, 3 held, 4 enabled + confirm */
    uint32_t st3;           /* 1 while a confirming OTP is awaited */
    uint32_t birth;         /* start of validity; 0 = none */
    uint32_t death;         /* end of validity; 0 = none; <= 158112000 = lifetime from birth */
    uint32_t algid;         /* hash id: 0 SHA-1, 1 SHA-256, 2 SHA-512, 64/65/66 SM3 */
    uint32_t otp_len;       /* OTP digits; 0 = 6 */
    uint32_t t0;            /* time origin / first card index / SMS issue time */
    uint32_t x;             /* time step / card size / card uses / SMS validity */
    int32_t drift;          /* time steps the token runs ahead */
    uint32_t auth_wnd;      /* authentication window */
    uint32_t medium_wnd;    /* medium window */
    uint32_t sync_wnd;      /* synchronisation window */
    uint32_t cr_auth_wnd;   /* challenge-response counter window */
    uint32_t adj_period;    /* seconds without success before the search widens */
    uint32_t login_err;     /* consecutive failures */
    uint32_t max_repeat;    /* failures that lock; 0xffff = never */
    uint32_t lock_time;     /* time of the last lock, unlock, enable or disable */
    uint32_t lock_interval; /* seconds until a lock ends; 0xffffffff = never */
    uint32_t drft_time;     /* time of the last drift change */
    uint32_t last_succ;     /* time of the last success; 0 = none */
    uint32_t puk_itv;       /* PUK word 1 / card geometry / HA character set */
    uint32_t puk2_itv;      /* PUK word 2 / matrix first column and row */
    uint32_t upresp_len;    /* key-update response length / HA code length */
    uint32_t st_new;        /* key-update state, flag and method */
    uint64_t auth_base;     /* next counter / last step / card index */
    uint64_t cr_tmbase;     /* last challenge-response time step */
    uint64_t cr_base;       /* next challenge-response counter */
    uint32_t key_len;       /* bytes in key, 0..64 */
    uint8_t key[64];        /* token secret, plain */
    uint8_t key_chk[2];     /* key check value of key */
    char sn[33];            /* serial number */
    char cr_suite[65];      /* challenge-response suite */
    char sig_suite[65];     /* signature suite */
    char ha_suite[65];      /* HA-code suite */
    char uid[33];           /* user login */
    char pin[33];           /* PIN in plain; empty = none */
    uint32_t k2_len;        /* bytes in k2; 0 = nothing pending */
    uint8_t k2[64];         /* pending key or update material */
    uint8_t k2_chk[2];      /* key check value of k2 */
    uint32_t otp_lifecycle; /* OTP reuse lifetime in seconds; 0 = no reuse */
    uint32_t set_otp;       /* time the cached OTP was accepted */
    char otp[12];           /* cached OTP */
    uint32_t chp_lifecycle; /* response reuse lifetime in seconds */
    uint32_t set_chp;       /* time the cached response was accepted */
    char chlg[65];          /* challenge of the cached response */
    char chp[15];           /* cached response */
    char text_area[1025];   /* text form, written by encode_pdata, read by decode_pdata */
    uint8_t pdata_tail[7];  /* unused */
} pdata;

#define VARNOK_PDATA_SIZE     1704
#define VARNOK_TEXT_AREA_SIZE 1025

#if defined(__cplusplus)
#define VARNOK_STATIC_ASSERT(cond, name) static_assert(cond, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VARNOK_STATIC_ASSERT(cond, name) _Static_assert(cond, #name)
#else
#define VARNOK_STATIC_ASSERT(cond, name) typedef char varnok_assert_##name[(cond) ? 1 : -1]
#endif

#define VARNOK_FIELD_AT(field, off)                                                                \
    VARNOK_STATIC_ASSERT(offsetof(pdata, field) == (off), pdata_##field##_offset)

VARNOK_STATIC_ASSERT(sizeof(pdata) == VARNOK_PDATA_SIZE, pdata_size);
VARNOK_FIELD_AT(type, 0);
VARNOK_FIELD_AT(st1, 4);
VARNOK_FIELD_AT(st2, 8);
VARNOK_FIELD_AT(st3, 12);
VARNOK_FIELD_AT(birth, 16);
VARNOK_FIELD_AT(death, 20);
VARNOK_FIELD_AT(algid, 24);
VARNOK_FIELD_AT(otp_len, 28);
VARNOK_FIELD_AT(t0, 32);
VARNOK_FIELD_AT(x, 36);
VARNOK_FIELD_AT(drift, 40);
VARNOK_FIELD_AT(auth_wnd, 44);
VARNOK_FIELD_AT(medium_wnd, 48);
VARNOK_FIELD_AT(sync_wnd, 52);
VARNOK_FIELD_AT(cr_auth_wnd, 56);
VARNOK_FIELD_AT(adj_period, 60);
VARNOK_FIELD_AT(login_err, 64);
VARNOK_FIELD_AT(max_repeat, 68);
VARNOK_FIELD_AT(lock_time, 72);
VARNOK_FIELD_AT(lock_interval, 76);
VARNOK_FIELD_AT(drft_time, 80);
VARNOK_FIELD_AT(last_succ, 84);
VARNOK_FIELD_AT(puk_itv, 88);
VARNOK_FIELD_AT(puk2_itv, 92);
VARNOK_FIELD_AT(upresp_len, 96);
VARNOK_FIELD_AT(st_new, 100);
VARNOK_FIELD_AT(auth_base, 104);
VARNOK_FIELD_AT(cr_tmbase, 112);
VARNOK_FIELD_AT(cr_base, 120);
VARNOK_FIELD_AT(key_len, 128);
VARNOK_FIELD_AT(key, 132);
VARNOK_FIELD_AT(key_chk, 196);
VARNOK_FIELD_AT(sn, 198);
VARNOK_FIELD_AT(cr_suite, 231);
VARNOK_FIELD_AT(sig_suite, 296);
VARNOK_FIELD_AT(ha_suite, 361);
VARNOK_FIELD_AT(uid, 426);
VARNOK_FIELD_AT(pin, 459);
VARNOK_FIELD_AT(k2_len, 492);
VARNOK_FIELD_AT(k2, 496);
VARNOK_FIELD_AT(k2_chk, 560);
VARNOK_FIELD_AT(otp_lifecycle, 564);
VARNOK_FIELD_AT(set_otp, 568);
VARNOK_FIELD_AT(otp, 572);
VARNOK_FIELD_AT(chp_lifecycle, 584);
VARNOK_FIELD_AT(set_chp, 588);
VARNOK_FIELD_AT(chlg, 592);
VARNOK_FIELD_AT(chp, 657);
VARNOK_FIELD_AT(text_area, 672);
VARNOK_FIELD_AT(pdata_tail, 1697);

/* ---- Token operations ------------------------------------------------- */
/* Each dispatches on rec->type: a NULL record answers 1, a type that names
 * no kind (3, 4, 15, 16, above 22) or an operation the kind lacks answers 10.
 * Beside those, each declaration lists what the operation answers over all
 * kinds that have it.  Operations change the record in place whatever they
 * answer (defaults, counters, failure counts, locks, caches): encode and
 * store it after every call.  `now` is the caller's clock
 * (get_passcode_time).
 *
 * The rv5 family is rv5, rv5sm3, rv5h, rv5hsm3, rv5th, rv5th_sm3 and
 * rv5th_sm3_kdz (types 2, 5, 10-14).  Under a key-update method its
 * generating operations answer 19 while a new key is pending, and they and
 * its verifications answer 23 before the first update of server-1, server-2
 * and token-2.  13 comes from the kinds with a time step.
 *
 * Windows and guessing: a verification tries every candidate of its
 * windows, so a blind guess passes with a chance of about (candidates
 * tried) / 10^digits per attempt, and a refused attempt costs the whole
 * search.  The defaults try 201 candidates (event kinds, before the first
 * success), 41 (time kinds) and 41 x 41 (challenge-response with counter and
 * time).  Windows are stored in 16 bits: at the largest, 65535, an event or
 * time window tries 65536 candidates, and the challenge-response product
 * (counter window x time window) lets most 6-digit guesses pass while a
 * refused attempt takes seconds to minutes.  Keep windows small; an imported
 * MaxCounter becomes cr_auth_wnd. */

/* Verifies an OTP with the token PIN.  0, 3, 4, 5, 6, 7, 9, 11, 12, 13, 14, 15;
 * 20 from a code card used up (normalcd, hacd); 23 (rv5 family). */
VARNOK_API int check_password(varnok_time_t now, pdata *rec, const char *otp, const char *pin);
/* Writes the current OTP into out (otp_len + 1 bytes, at most 11).  0, 5, 6, 7,
 * 9, 11, 14; 19 and 23 (rv5 family); 20 off a code card (normalcd, hacd). */
VARNOK_API int genotp(varnok_time_t now, pdata *rec, char *out);
/* Resynchronises with one OTP: 400 asks for the next one, 0 completes.
 * Also 4, 5, 6, 7, 9, 11, 13, 14, 15; 23 (rv5 family).  A refused OTP is
 * not counted as a failure. */
VARNOK_API int resynch_token(varnok_time_t now, pdata *rec, const char *otp);
/* Resynchronises with two consecutive OTPs, otp1 the earlier.  0, 4, 5, 6, 7,
 * 9, 11, 13, 14, 15; 23 (rv5 family); refusals are not counted. */
VARNOK_API int resynch2_token(varnok_time_t now, pdata *rec, const char *otp1, const char *otp2);
/* Verifies a challenge-response password.  A suite with neither counter nor
 * time element accepts the same challenge and response again: the server
 * must never hand out a challenge twice.  Suites without a time element
 * (counter-only ones too) do not clear login_err on success.  A matrix card
 * (matrixcd) verifies only when its two-cell response fits the 4 to 8
 * characters the frame accepts, so cells of 2 to 4 digits: with otp_len 0
 * (6-digit cells) or 5 to 8, every response answers 15 and counts a
 * failure.  0, 3, 4, 5, 6, 7, 9, 10 (an empty cr_suite; not matrixcd), 11,
 * 12, 13, 14, 15, 17, 18; 20 (matrixcd used up); 23 (rv5 family).
 * rv5th_sm3_kdz answers 18 before any other check when the challenge makes
 * no digest question. */
VARNOK_API int check_chpass(varnok_time_t now, pdata *rec, const char *response, const char *pin,
                            const char *challenge);
/* Computes the response to challenge into out (at least 16 bytes).  0, 5, 6,
 * 7, 9, 10 (an empty cr_suite, matrixcd too), 11, 14, 17, 18; 19 and 23
 * (rv5 family); 20 (matrixcd used up).  rv5th_sm3_kdz answers 18 before any
 * other check when the challenge makes no digest question. */
VARNOK_API int gen_chpass(varnok_time_t now, pdata *rec, char *out, const char *challenge);
/* PUK code of PUK word 1 / word 2 into out (at least 16 bytes); rv5 family
 * only.  0, 10 (the word names no PUK kind, or 0 digits or a 0 interval), 14,
 * 17, 18, 23.  The token's state is not checked and the record is not
 * changed. */
VARNOK_API int get_puk(pdata *rec, const char *challenge, char *out);
VARNOK_API int get_puk2(pdata *rec, const char *challenge, char *out);
/* HA code for challenge into out: at least 16 bytes, and upresp_len + 1 for an
 * HA code card (hacd), whose codes are upresp_len characters.  0, 5, 6, 7, 9,
 * 10 (an empty ha_suite; not hacd), 11, 14, 17, 18; 19 and 23 (rv5 family);
 * 20 (hacd used up). */
VARNOK_API int gen_hacode(pdata *rec, const char *challenge, char *out);
/* Random challenge of the token's suite into out (at least 65 bytes).  0, 5,
 * 6, 7, 9, 10 (an empty cr_suite; not matrixcd), 11, 17, 18. */
VARNOK_API int gen_chlg(pdata *rec, char *out);
/* Verifies / computes a signature password over data, under sig_suite.
 * check_sigpass: 0, 3, 4, 5, 6, 7, 9, 10 (an empty sig_suite), 11, 12, 13,
 * 14, 15, 17, 18; 23 (rv5 family).  gen_sigpass: 0, 5, 6, 7, 9, 10, 11, 14,
 * 17, 18; 19 and 23 (rv5 family).  rv5th_sm3_kdz answers 18 before any
 * other check when the amount makes no digest question. */
VARNOK_API int check_sigpass(varnok_time_t now, pdata *rec, const char *response, const char *pin,
                             const char *data);
VARNOK_API int gen_sigpass(varnok_time_t now, pdata *rec, char *out, const char *data);
/* Key update step of the token's update method (out at least 65 bytes); the
 * rv5 family but rv5th.  Only the validity period is checked.  0, 10 (no
 * update method), 11, 14, 17, 18, 24; 16 without out (mutual-1, server-1,
 * server-2); 19 while a mutual-1 key is pending; 4, 9 and 13 from token-1's
 * check of its OTP (9 also for a locked token); 4 for a token-2 response
 * that does not match.  Never 23. */
VARNOK_API int update_key(pdata *rec, const char *challenge_or_otp, const char *data, char *out);
/* CHAP check: response is MD5(identifier, PIN, OTP, challenge) (RFC 1994).
 * 0, 4, 5, 6, 7, 9, 11, 12, 13, 14; 20 (normalcd, hacd used up); 21 for no
 * challenge; 22 for a response that is not 17 bytes; 23 (rv5 family). */
VARNOK_API int check_chap_pass(varnok_time_t now, pdata *rec, const unsigned char *challenge,
                               int challenge_len, const unsigned char *response, int response_len);
/* MS-CHAP v1 check; on success fills pw_hash[16] and session_key[16].  0, 4,
 * 5, 6, 7, 9, 11, 12, 13, 14; 20 (normalcd, hacd used up); 21 for a
 * challenge under 8 bytes; 22 for a response under 50 bytes, or an LM
 * response when PIN and OTP exceed 14 characters; 23 (rv5 family). */
VARNOK_API int check_mschap_pass(varnok_time_t now, pdata *rec, int use_lm,
                                 const unsigned char *challenge, int challenge_len,
                                 const unsigned char *response, int response_len,
                                 unsigned char *pw_hash, unsigned char *session_key);
/* Activation code of a mobile token (mbhotp, mbtotp, mbrv5) into out (26
 * bytes: 25 characters and a NUL).  The code carries the token's 10-byte
 * seed with its profile, expiry and counter, and is transposed by text;
 * extra (may be NULL) enters its check digits.  It holds the seed: treat it
 * as the secret it is.  The token's state is not checked and the record is
 * not changed.  0; 1 no serial number, or no profile fits the record; 10 not
 * a mobile type; 11 an expiry before 2010-01-02; 14 the seed is not 10
 * non-zero bytes; 16 text NULL or empty, or out NULL; 20 an mbhotp counter
 * above 999990. */
VARNOK_API int gen_ac(pdata *rec, const char *extra, const char *text, char *out);
/* The same code enciphered with AES-192 (ECB, one-byte pad count) under
 * PBKDF2-HMAC-SHA1 of text and salt (10 iterations, 24 bytes), as 44 base64
 * characters and a NUL into out (45 bytes).  The answers of gen_ac, and 16
 * also for a NULL or empty salt. */
VARNOK_API int gen_ac_cipher(pdata *rec, const char *extra, const char *text, const char *salt,
                             char *out);

/* ---- Record and setting functions ------------------------------------- */
/* Each answers 1 for a NULL record, else 0 unless stated. */

/* The text form in text_area is base64 (RFC 4648, "=" padding) of a
 * versioned big-endian binary record with a CRC-16, 156 to 820 characters
 * and a NUL.  The two key fields are enciphered with RC4 under the
 * process-wide record-cipher key (set_key), each from a fresh key schedule,
 * and each carries a 2-byte check value tied to that key.  A stored text is
 * a secret the caller must protect like the keys themselves: the PIN is in
 * it in plain, and both key fields lie under the same RC4 key stream. */
/* Writes the text form into text_area.  key_len or k2_len above 64 is set to
 * 64; the record's keys stay plain.  Lifetimes are stored in units of 30 s,
 * the windows, max_repeat, login_err, puk_itv and puk2_itv in 16 bits
 * (65536 becomes 0), texts at their maximum lengths.  14, with text_area
 * untouched, when key_chk (or k2_chk) is not the check value of key (k2)
 * under the current record-cipher key, such as a record built without its
 * check value or one decoded before set_key changed the key: the text would
 * never decode again, so keep the old one.  Keys of length 0 are not
 * checked; of a longer key, the 64 bytes kept.  1, with text_area
 * untouched, when type, otp_len, algid, st1, st2, st3, upresp_len or st_new
 * is above 255, or x above 65535: the text would give back another value.
 * All key fields of all records lie under the same RC4 key stream: one
 * token's known key and its stored text reveal that stream, and with it
 * every other record's keys.  Keep stored texts, as a whole, where the keys
 * themselves would be kept. */
VARNOK_API int encode_pdata(pdata *rec);
/* Rebuilds the fixed part from text_area, reading at most its 1025 bytes;
 * texts of the older layout (no version, no CRC) are read too.  1 for a text
 * that is empty, has no NUL in text_area, or is over-long, damaged or
 * malformed; 14 when a key's check value does not match the record-cipher
 * key (a text written under another key) or an older-layout text has no
 * key.  After 1 or 14 the fixed part may be cleared: do not use it. */
VARNOK_API int decode_pdata(pdata *rec);
/* Prints the record to standard output for debugging.  Keys appear only as
 * length and check value; the PIN, the cached OTP and the cached response
 * as one asterisk per character.  Nothing for NULL. */
VARNOK_API void dump_pdata(const pdata *rec);

/* st2 = 1, lock_time = now, login_err = last_succ = 0, st3 1 -> 0. */
VARNOK_API int enable_token(pdata *rec);
/* st2 = 0, lock_time = now. */
VARNOK_API int disable_token(pdata *rec);
/* Assigns the token: st1 = 1, uid = first 32 characters; 2 for no login. */
VARNOK_API int set_user_login(pdata *rec, const char *login);
/* Sets the PIN (first 32 characters); NULL or "" removes it.  A longer PIN
 * is kept cut, so the full PIN is then refused at login (3). */
VARNOK_API int set_pin(pdata *rec, const char *pin);
/* Stores the three windows as given; 0 means the kind's default.  The text
 * form keeps 16 bits of each: 65536 becomes 0, the default, after
 * encode_pdata and decode_pdata. */
VARNOK_API int set_wnd(pdata *rec, uint32_t auth, uint32_t medium, uint32_t sync);
/* max_repeat = n if n is 0xffff or at most 256, else 10.  0xffff never
 * counts failures; 0 locks at the first failure, as does a zero-filled
 * record (records from the import have 10). */
VARNOK_API int set_nextmode_threshold(pdata *rec, uint32_t n);
/* OTP / response reuse lifetime = n * 30 s for n <= 240, else 0 (cache emptied). */
VARNOK_API int set_otp_reused(pdata *rec, uint32_t n);
VARNOK_API int set_chpass_reused(pdata *rec, uint32_t n);
/* Replaces the process-wide 16-byte record-cipher key; 14 for NULL. */
VARNOK_API int set_key(const unsigned char *key);
/* The clock: time(NULL) as 64 bits. */
VARNOK_API varnok_time_t get_passcode_time(void);
/* Three-line version banner in a static buffer; do not free or write it.
 * Safe to call from several threads at once. */
VARNOK_API const char *get_version(void);

/* ---- Key-container import -------------------------------------------- */
/* A key container (PSKC of RFC 6030 or of its earlier draft dialect, or the
 * maker's tokenxml) becomes an import handle holding one import record per
 * token; read_pskc_rec turns each into a token record.  These three answer
 * 0, 16 (VARNOK_E_IMPORT_ARGUMENT), 500 (VARNOK_E_IMPORT), 501
 * (VARNOK_E_IMPORT_INDEX) and, from read_pskc_rec, 10 (VARNOK_E_UNSUPPORTED).
 * Separate handles are independent: imports may run on separate threads at
 * once (read_pskc_rec still must not overlap set_key). */

/* Reads the container at container_path.  key_path is the caller's key
 * material: the raw pre-shared key file, the password file (its bytes as
 * they are, at most 32), or the RSA private key (PEM or PKCS#12) with
 * key_secret its pass phrase (NULL for none).  A NULL or empty key_path
 * means the key or password file the container names, looked for in the
 * container's directory (the working directory when container_path has no
 * directory part); the container may name only a plain file there.
 * On 0, *handle is a new import handle, which the caller releases with
 * uninit_pskc, and *count (when count is not NULL) the number of records.
 * 16 when container_path or handle is NULL.  500 when the import fails: the
 * file cannot be read or is no key container, the key material is missing
 * or wrong, a value or value MAC does not check (or is missing where the
 * container declares a MAC method), the container is damaged or forged, or
 * it holds no token; nothing is imported then, nothing stays allocated, and
 * *handle is NULL.  A secret in the clear, or a token without one, counts as
 * forged when key_path or key_secret is given or the container names a key;
 * so does a value given twice (a second Secret or Data, or a PlainValue
 * beside an EncryptedValue), and a tokenxml number that is not wholly
 * decimal within its field.
 * What the import does not read it refuses whole (500): the RFC 6030
 * elements FriendlyName, ds:Signature, KeyProfileId and KeyReference and
 * every Policy child but StartDate and ExpiryDate; PBKDF2 parameters in the
 * XML Encryption 1.1 namespace (those of PKCS #5 are read); a MAC algorithm
 * other than HMAC-SHA1; an encrypted number whose plain value is not of 8
 * (Counter, MaxCounter) or 4 bytes; an unknown Algorithm; a document over
 * 256 MiB (268435456 bytes) or an element with over 1 MiB of text.
 * Exhausted memory ends the process (abort), never a result code: the peak
 * an import adds reaches about 5 times the file's size for PSKC (a file
 * that is one long start tag; PSKC is streamed package by package) and
 * about 25 times for tokenxml (held whole; tokens without content). */
VARNOK_API int init_pskc(const char *container_path, const char *key_path, const char *key_secret,
                         void **handle, unsigned *count);
/* Clears all 1704 bytes of rec and fills it with record index of the handle
 * as a new token record, not assigned and disabled (set_user_login and
 * enable_token make it usable), with the container's counter, time, card,
 * PUK, key-update and suite parameters, max_repeat 10 and locks that never
 * expire; its text form is written into text_area under the record-cipher
 * key set now, ready to store.  rec->key then holds the token secret in
 * plain: wipe the record once its text is stored.  16 for a NULL handle or
 * rec; 501 when index is not below the count (rec untouched); 10 for a
 * token whose algorithm has no token type here (a PIN key, a tokenxml type
 * or hash not listed), whose secret is longer than 64 bytes or serial
 * longer than 32, whose validity date cannot be read or held, whose
 * responses are not decimal, of a length check_password refuses or with a
 * check digit, or (HOTP and TOTP) whose suite names no HMAC-SHA1, -SHA256
 * or -SHA512 (rec all zero); the other records still convert. */
VARNOK_API int read_pskc_rec(void *handle, pdata *rec, unsigned index);
/* Releases the handle and every record in it (secrets wiped); the handle is
 * not used again.  16 for NULL. */
VARNOK_API int uninit_pskc(void *handle);

#ifdef __cplusplus
}
#endif

#endif /* VARNOK_H */
