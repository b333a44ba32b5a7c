/* Import: a key container becomes one stored token record per token.
 *
 *   import CONTAINER [KEY-OR-PASSWORD-FILE [STORE]]
 *
 * CONTAINER is a PSKC (RFC 6030 or the draft dialect) or tokenxml file.
 * The key or password file is needed for a protected container; without
 * it the file the container names is looked for beside the container.
 * Each token is listed with its serial number, kind and type number, and
 * its record's text form goes into STORE (default tokens.txt) as one line
 * "serial text": what a server keeps in its database.  The texts hold the
 * token secrets under the record-cipher key, so the store is created
 * readable by its owner only.  A real server sets its own record-cipher key
 * with set_key before it imports (see quickstart.c); this example uses the
 * key the library was built with. */
#define _POSIX_C_SOURCE 200809L
#include <varnok.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char *kind_name(uint32_t type)
{
    static const char *const names[] = {
        "hotp",           "totp",      "rv5",           "",         "",     "rv5sm3",
        "totpsm3",        "mbhotp",    "mbtotp",        "mbrv5",    "rv5h", "rv5hsm3",
        "rv5th",          "rv5th_sm3", "rv5th_sm3_kdz", "",         "",     "vxtotp (SM3)",
        "vxtotp (SHA-1)", "smsotp",    "normalcd",      "matrixcd", "hacd",
    };
    return type < sizeof names / sizeof names[0] && names[type][0] != '\0' ? names[type] : "?";
}

/* The serial number comes from the container: blanks and control
 * characters in it would break the store's line format. */
static void printable_serial(const char *sn, char out[33])
{
    size_t i;
    for (i = 0; i < 32 && sn[i] != '\0'; i++)
        out[i] = sn[i] > ' ' && sn[i] < 0x7f ? sn[i] : '_';
    out[i] = '\0';
}

/* The store, created (or emptied) with mode 0600 whatever the umask. */
static FILE *open_store(const char *path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return NULL;
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        close(fd);
        return NULL;
    }
    return fdopen(fd, "w");
}

int main(int argc, char **argv)
{
    const char *store_path = argc > 3 ? argv[3] : "tokens.txt";
    void *handle = NULL;
    unsigned count = 0;
    unsigned stored = 0;
    FILE *store;
    int rc;

    if (argc < 2 || argc > 4) {
        fprintf(stderr, "usage: %s CONTAINER [KEY-OR-PASSWORD-FILE [STORE]]\n", argv[0]);
        return 2;
    }
    rc = init_pskc(argv[1], argc > 2 ? argv[2] : NULL, NULL, &handle, &count);
    if (rc != VARNOK_OK) {
        fprintf(stderr, "%s: not imported (%d)\n", argv[1], rc);
        return 1;
    }
    store = open_store(store_path);
    if (store == NULL) {
        perror(store_path);
        uninit_pskc(handle);
        return 1;
    }

    printf("%u token(s) in %s\n", count, argv[1]);
    for (unsigned i = 0; i < count; i++) {
        pdata rec;
        char serial[33];
        rc = read_pskc_rec(handle, &rec, i);
        if (rc == VARNOK_E_UNSUPPORTED) {
            printf("  token %u: its algorithm has no token type here, skipped\n", i);
            continue;
        }
        if (rc != VARNOK_OK) {
            fprintf(stderr, "token %u: %d\n", i, rc);
            break;
        }
        printable_serial(rec.sn, serial);
        printf("  %-32s %-16s type %u\n", serial, kind_name(rec.type), rec.type);
        /* A new record is neither assigned nor enabled: the server does that
         * (set_user_login, enable_token) when it hands the token out. */
        fprintf(store, "%s %s\n", serial, rec.text_area);
        stored++;
        memset(&rec, 0, sizeof rec); /* the record holds the secret in plain */
    }
    uninit_pskc(handle);
    if (fclose(store) != 0) {
        perror(store_path);
        return 1;
    }
    printf("%u record(s) stored in %s\n", stored, store_path);
    return rc == VARNOK_OK || rc == VARNOK_E_UNSUPPORTED ? 0 : 1;
}
