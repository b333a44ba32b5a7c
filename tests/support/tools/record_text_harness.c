/* Line-driven front end of encode_pdata / decode_pdata for
 * record_text_independent.py's differential check (not built by CMake):
 *   cc -std=c99 -Iinclude tests/support/tools/record_text_harness.c \
 *      -Lbuild -l:libvarnok.so.1 -o /tmp/record_text_harness
 * Lines: "setkey HEX", "encode name=hex ...", "decode TEXT"; key_len= or
 * k2_len= after the key bytes declares another length.
 * Integers are hex values, byte fields hex bytes (keys up to their length,
 * texts up to their NUL). */
/* The field lists read as tables, which clang-format would reflow. */
/* clang-format off */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "varnok.h"

/* Turns n hex digits into bytes, so "0aff" with n 4 stores 0a ff and returns 2. An odd n, more
   than cap bytes or a pair that sscanf cannot read gives -1; bytes stored before a bad pair stay
   in out. */
static int unhex(const char *s, size_t n, unsigned char *out, size_t cap) {
    size_t i;
    if (n % 2 || n / 2 > cap) return -1;
    for (i = 0; i < n / 2; i++) {
        unsigned v;
        if (sscanf(s + 2 * i, "%2x", &v) != 1) return -1;
        out[i] = (unsigned char)v;
    }
    return (int)(n / 2);
}

/* Each name here is both the pdata member and the name accepted on an encode line. print_record
   spells out its own sequence, so a new field has to be added there too. */
#define TEXTS(X) X(sn) X(uid) X(pin) X(cr_suite) X(sig_suite) X(ha_suite) \
    X(otp) X(chp) X(chlg)
#define INTS(X) X(type) X(otp_len) X(algid) X(t0) X(x) X(auth_wnd) \
    X(medium_wnd) X(sync_wnd) X(adj_period) X(birth) X(death) X(max_repeat) \
    X(lock_interval) X(st1) X(st2) X(st3) X(lock_time) X(login_err) \
    X(auth_base) X(last_succ) X(drft_time) X(cr_auth_wnd) X(cr_tmbase) \
    X(cr_base) X(upresp_len) X(st_new) X(puk_itv) X(puk2_itv) \
    X(otp_lifecycle) X(set_otp) X(chp_lifecycle) X(set_chp) X(key_len) X(k2_len)

static void set_field(pdata *r, const char *name, size_t nlen, const char *val, size_t vlen) {
    /* The number is parsed before the field is known, and byte fields ignore it. strtoull stops at
       the space after the value, so vlen is not needed: "1e" gives 30. */
    unsigned long long v = strtoull(val, NULL, 16);
/* Comparing the length first keeps "otp" from matching "otp_len". Clearing the array first ends a
   shorter text with NUL. */
#define T(f) if (nlen == strlen(#f) && !memcmp(name, #f, nlen)) { \
        memset(r->f, 0, sizeof r->f); unhex(val, vlen, (unsigned char *)r->f, sizeof r->f); return; }
#define I(f) if (nlen == strlen(#f) && !memcmp(name, #f, nlen)) { r->f = v; return; }
    TEXTS(T)
    INTS(I)
    if (nlen == 5 && !memcmp(name, "drift", 5)) { r->drift = (int32_t)(uint32_t)v; return; }
    /* The decoded byte count becomes key_len, so "key=3132" sets 2. A key_len= placed before it
       would be overwritten. */
    if (nlen == 3 && !memcmp(name, "key", 3)) { r->key_len = (uint32_t)unhex(val, vlen, r->key, 64); return; }
    if (nlen == 2 && !memcmp(name, "k2", 2)) { r->k2_len = (uint32_t)unhex(val, vlen, r->k2, 64); return; }
    if (nlen == 7 && !memcmp(name, "key_chk", 7)) { unhex(val, vlen, r->key_chk, 2); return; }
    if (nlen == 6 && !memcmp(name, "k2_chk", 6)) { unhex(val, vlen, r->k2_chk, 2); return; }
    /* Reached only when no field matched, since each match returns. Ending the run keeps a
       misspelt name from passing as a zero field. */
    fprintf(stderr, "unknown field %.*s\n", (int)nlen, name);
    exit(2);
}

static void put_hex(const char *name, const unsigned char *b, size_t n) {
    size_t i;
    printf(" %s=", name);
    for (i = 0; i < n; i++) printf("%02x", b[i]);
}

/* Same order as the Python model's field list. */
static void print_record(const pdata *r) {
/* Stops at the first NUL, so bytes behind it in the array do not show. */
#define PT(f) put_hex(#f, (const unsigned char *)r->f, strlen(r->f));
#define PI(f) printf(" %s=%llx", #f, (unsigned long long)r->f);
    PT(sn) put_hex("key", r->key, r->key_len); put_hex("key_chk", r->key_chk, 2);
    PT(uid) PT(pin) PI(type) PI(otp_len) PI(algid) PI(t0) PI(x) PI(auth_wnd)
    PI(medium_wnd) PI(sync_wnd) PI(adj_period) PI(birth) PI(death)
    PI(max_repeat) PI(lock_interval) PI(st1) PI(st2) PI(st3)
    printf(" drift=%llx", (unsigned long long)(long long)r->drift);
    PI(lock_time) PI(login_err) PI(auth_base) PI(last_succ) PI(drft_time)
    PI(cr_auth_wnd) PI(cr_tmbase) PI(cr_base) PI(upresp_len) PI(st_new)
    put_hex("k2", r->k2, r->k2_len); put_hex("k2_chk", r->k2_chk, 2);
    PI(puk_itv) PI(puk2_itv) PT(cr_suite) PT(sig_suite) PT(ha_suite)
    PI(otp_lifecycle) PI(set_otp) PT(otp) PI(chp_lifecycle) PI(set_chp)
    PT(chp) PT(chlg)
}

int main(void) {
    static char line[8192];
    static pdata rec;
    while (fgets(line, sizeof line, stdin)) {
        size_t n = strlen(line);
        /* Without this the newline would count as a digit of the last byte field, or become part
           of the text to decode. */
        if (n && line[n - 1] == '\n') line[--n] = 0;
        if (!strncmp(line, "setkey ", 7)) {
            unsigned char k[16];
            unhex(line + 7, 32, k, 16);
            printf("%d\n", set_key(k));
        } else if (!strncmp(line, "encode ", 7)) {
            char *p = line + 7;
            /* rec is static and reused, so clearing it makes unnamed fields zero instead of
               keeping values from an earlier line. */
            memset(&rec, 0, sizeof rec);
            while (*p) {
                char *eq = strchr(p, '='), *end;
                if (!eq) break;
                end = strchr(eq, ' ');
                if (!end) end = eq + strlen(eq);
                set_field(&rec, p, (size_t)(eq - p), eq + 1, (size_t)(end - eq - 1));
                /* Steps over the space, or stays on the final NUL to end the loop. In "type=1 x=a"
                   the second round starts at "x=a". */
                p = *end ? end + 1 : end;
            }
            printf("%d %s\n", encode_pdata(&rec), rec.text_area);
        } else if (!strncmp(line, "decode ", 7)) {
            int rc;
            /* The filler exposes fields that decode_pdata leaves alone: an untouched 32-bit
               integer prints as 5a5a5a5a, not as a plausible 0. */
            memset(&rec, 0x5a, sizeof rec);
            memset(rec.text_area, 0, sizeof rec.text_area);
            /* Copying one byte less than the cleared area keeps its final NUL. */
            strncpy(rec.text_area, line + 7, sizeof rec.text_area - 1);
            rc = decode_pdata(&rec);
            printf("%d", rc);
            if (rc == 0) print_record(&rec);
            printf("\n");
        }
        /* Output to a pipe is buffered in blocks, so a driver waiting for each answer would hang
           without the flush. */
        fflush(stdout);
    }
    return 0;
}
