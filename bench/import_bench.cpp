// Import of generated RFC 6030 containers (10,000 and 100,000 plain HOTP
// keys; 10,000 under AES-128-CBC with value MACs) through init_pskc and
// read_pskc_rec for every record, beside Expat's bare parse of the same
// file in the same 8192-byte chunks, and libpskc's parse and key walk when
// it is installed; and the import of one key in a container whose root
// carries an Id of 8 or 16 MiB, a start tag as large as the document.
// peak_kB is the peak resident memory one import adds to a fresh process,
// over one that does nothing.
#include "varnok.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#ifdef VARNOK_HAVE_LIBPSKC
#include <pskc/pskc.h>
#endif

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string base64(const unsigned char *data, std::size_t len)
{
    std::string out(4 * ((len + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char *>(&out[0]), data, static_cast<int>(len));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// IV followed by the AES-128-CBC cipher text of the bytes (PKCS#7 padding).
std::string aes128_cbc(const unsigned char key[16], const unsigned char *plain, int len)
{
    unsigned char buf[16 + 64 + 16];
    RAND_bytes(buf, 16);
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    int n1 = 0, n2 = 0;
    EVP_EncryptInit_ex(c, EVP_aes_128_cbc(), nullptr, key, buf);
    EVP_EncryptUpdate(c, buf + 16, &n1, plain, len);
    EVP_EncryptFinal_ex(c, buf + 16 + n1, &n2);
    EVP_CIPHER_CTX_free(c);
    return std::string(reinterpret_cast<char *>(buf), static_cast<std::size_t>(16 + n1 + n2));
}

const char header[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<KeyContainer Version=\"1.0\" xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc\"\n"
    "    xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"\n"
    "    xmlns:xenc=\"http://www.w3.org/2001/04/xmlenc#\">\n";
const char aes_method[] = "http://www.w3.org/2001/04/xmlenc#aes128-cbc";

// A container of n HOTP keys with random secrets; encrypted under key (with
// a random MAC key and a ValueMAC over IV and cipher text) when key is not
// NULL.
void write_container(const std::string &path, int n, const unsigned char *key)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        std::abort();
    std::fputs(header, f);
    unsigned char mac_key[20];
    RAND_bytes(mac_key, sizeof mac_key);
    if (key != nullptr) {
        const std::string wrapped = aes128_cbc(key, mac_key, sizeof mac_key);
        std::fprintf(f,
                     "  <EncryptionKey><ds:KeyName>bench-key</ds:KeyName></EncryptionKey>\n"
                     "  <MACMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#hmac-sha1\">\n"
                     "    <MACKey><xenc:EncryptionMethod Algorithm=\"%s\"/>\n"
                     "      <xenc:CipherData><xenc:CipherValue>%s</xenc:CipherValue>"
                     "</xenc:CipherData></MACKey>\n  </MACMethod>\n",
                     aes_method,
                     base64(reinterpret_cast<const unsigned char *>(wrapped.data()), wrapped.size())
                         .c_str());
    }
    for (int i = 0; i < n; i++) {
        unsigned char secret[20];
        RAND_bytes(secret, sizeof secret);
        std::string value;
        if (key == nullptr) {
            value = "<PlainValue>" + base64(secret, sizeof secret) + "</PlainValue>";
        } else {
            const std::string ct = aes128_cbc(key, secret, sizeof secret);
            const auto *ct_bytes = reinterpret_cast<const unsigned char *>(ct.data());
            unsigned char mac[20];
            unsigned mac_len = 0;
            HMAC(EVP_sha1(), mac_key, sizeof mac_key, ct_bytes, ct.size(), mac, &mac_len);
            value = std::string("<EncryptedValue><xenc:EncryptionMethod Algorithm=\"") +
                    aes_method + "\"/><xenc:CipherData><xenc:CipherValue>" +
                    base64(ct_bytes, ct.size()) +
                    "</xenc:CipherValue></xenc:CipherData></EncryptedValue><ValueMAC>" +
                    base64(mac, mac_len) + "</ValueMAC>";
        }
        std::fprintf(
            f,
            "  <KeyPackage>\n"
            "    <DeviceInfo><Manufacturer>Bench</Manufacturer>"
            "<SerialNo>%08d</SerialNo></DeviceInfo>\n"
            "    <Key Id=\"K%08d\" Algorithm=\"urn:ietf:params:xml:ns:keyprov:pskc:hotp\">\n"
            "      <AlgorithmParameters><ResponseFormat Length=\"6\" "
            "Encoding=\"DECIMAL\"/></AlgorithmParameters>\n"
            "      <Data><Secret>%s</Secret>"
            "<Counter><PlainValue>0</PlainValue></Counter></Data>\n"
            "    </Key>\n  </KeyPackage>\n",
            i, i, value.c_str());
    }
    std::fputs("</KeyContainer>\n", f);
    std::fclose(f);
}

// One plain HOTP key in a container whose KeyContainer Id is n bytes long.
void write_long_id_container(const std::string &path, std::size_t n)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        std::abort();
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<KeyContainer Version=\"1.0\" xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc\" Id=\"",
               f);
    const std::string piece(4096, 'i');
    for (std::size_t left = n; left > 0;) {
        const std::size_t k = left < piece.size() ? left : piece.size();
        std::fwrite(piece.data(), 1, k, f);
        left -= k;
    }
    std::fputs("\">\n  <KeyPackage>\n"
               "    <Key Id=\"K1\" Algorithm=\"urn:ietf:params:xml:ns:keyprov:pskc:hotp\">\n"
               "      <Data><Secret><PlainValue>MTIzNDU2Nzg5MDEyMzQ1Njc4OTA=</PlainValue>"
               "</Secret></Data>\n    </Key>\n  </KeyPackage>\n</KeyContainer>\n",
               f);
    std::fclose(f);
}

struct bench_files {
    std::string dir;
    std::string plain10k, plain100k, aes10k, key;

    bench_files()
    {
        char tmpl[] = "/tmp/varnok-import-bench-XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            std::abort();
        dir = tmpl;
        plain10k = dir + "/plain-10000.pskcxml";
        plain100k = dir + "/plain-100000.pskcxml";
        aes10k = dir + "/aes128-10000.pskcxml";
        key = dir + "/bench-key";
        unsigned char k[16];
        RAND_bytes(k, sizeof k);
        std::FILE *f = std::fopen(key.c_str(), "wb");
        if (f == nullptr || std::fwrite(k, 1, sizeof k, f) != sizeof k)
            std::abort();
        std::fclose(f);
        write_container(plain10k, 10000, nullptr);
        write_container(plain100k, 100000, nullptr);
        write_container(aes10k, 10000, k);
    }
    ~bench_files()
    {
        for (const std::string *p : {&plain10k, &plain100k, &aes10k, &key})
            std::remove(p->c_str());
        rmdir(dir.c_str());
    }
};

const bench_files &files()
{
    static const bench_files f;
    return f;
}

// The full import as a server runs it; answers the number of records.
long import_all(const std::string &path)
{
    void *handle = nullptr;
    unsigned count = 0;
    if (init_pskc(path.c_str(), nullptr, nullptr, &handle, &count) != 0)
        return -1;
    pdata rec;
    long texts = 0;
    for (unsigned i = 0; i < count; i++)
        if (read_pskc_rec(handle, &rec, i) == 0)
            texts += rec.text_area[0] != '\0';
    std::memset(&rec, 0, sizeof rec);
    uninit_pskc(handle);
    return texts;
}

void XMLCALL on_start(void *, const XML_Char *, const XML_Char **) {}
void XMLCALL on_end(void *, const XML_Char *) {}
void XMLCALL on_text(void *, const XML_Char *, int) {}

// Expat alone, as the import's reader feeds it.
long expat_parse(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return -1;
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, on_start, on_end);
    XML_SetCharacterDataHandler(p, on_text);
    char buf[8192];
    long ok = 1;
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        if (XML_Parse(p, buf, static_cast<int>(n), n == 0) != XML_STATUS_OK) {
            ok = -1;
            break;
        }
        if (n == 0)
            break;
    }
    XML_ParserFree(p);
    std::fclose(f);
    return ok;
}

#ifdef VARNOK_HAVE_LIBPSKC
// libpskc's parse from memory and a walk over every key's id, secret and
// counter (it does not decrypt: an encrypted secret reads as absent).
long libpskc_walk(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return -1;
    std::string doc;
    char buf[8192];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        doc.append(buf, n);
    std::fclose(f);
    pskc_t *c = nullptr;
    if (pskc_init(&c) != PSKC_OK)
        return -1;
    long keys = -1;
    if (pskc_parse_from_memory(c, doc.size(), doc.data()) == PSKC_OK) {
        keys = 0;
        for (std::size_t i = 0;; i++) {
            pskc_key_t *k = pskc_get_keypackage(c, i);
            if (k == nullptr)
                break;
            std::size_t len = 0;
            int present = 0;
            benchmark::DoNotOptimize(pskc_get_key_id(k));
            benchmark::DoNotOptimize(pskc_get_key_data_secret(k, &len));
            benchmark::DoNotOptimize(pskc_get_key_data_counter(k, &present));
            keys++;
        }
    }
    pskc_done(c);
    return keys;
}
#endif

// Peak memory is read in a fresh copy of this program: the copy finds its
// job in the environment, runs it before main, and writes its own peak
// resident size (VmHWM: a forked child's rusage would count the memory its
// parent held at the fork) to the pipe the job names.
const char child_job[] = "VARNOK_IMPORT_BENCH_JOB";

struct job_kind {
    const char *name;
    long (*run)(const std::string &);
};

long no_run(const std::string &)
{
    return 0;
}

const job_kind jobs[] = {
    {"none", no_run},
    {"import", import_all},
    {"expat", expat_parse},
#ifdef VARNOK_HAVE_LIBPSKC
    {"libpskc", libpskc_walk},
#endif
};

long own_peak_kb()
{
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

// The job "name fd path" of a child copy.
__attribute__((constructor)) void run_child_job()
{
    const char *job = std::getenv(child_job);
    if (job == nullptr)
        return;
    char name[16];
    int fd = -1, used = 0;
    if (std::sscanf(job, "%15s %d %n", name, &fd, &used) != 2)
        _exit(1);
    const std::string path = job + used;
#ifdef VARNOK_HAVE_LIBPSKC
    if (std::strcmp(name, "libpskc") == 0 && pskc_global_init() != PSKC_OK)
        _exit(1);
#endif
    for (const job_kind &j : jobs) {
        if (std::strcmp(name, j.name) != 0)
            continue;
        if (j.run(path) < 0)
            _exit(1);
        const long kb = own_peak_kb();
        _exit(write(fd, &kb, sizeof kb) == static_cast<ssize_t>(sizeof kb) ? 0 : 1);
    }
    _exit(1);
}

long peak_kb_of_child(const char *job, const std::string &path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const std::string setting = std::string(job) + " " + std::to_string(fds[1]) + " " + path;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv(child_job, setting.c_str(), 1);
        execl("/proc/self/exe", "varnok_bench", static_cast<char *>(nullptr));
        _exit(1);
    }
    close(fds[1]);
    long kb = -1;
    if (pid < 0 || read(fds[0], &kb, sizeof kb) != static_cast<ssize_t>(sizeof kb))
        kb = -1;
    close(fds[0]);
    int status = 0;
    if (pid > 0 &&
        (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0))
        kb = -1;
    return kb;
}

// Peak memory of one run in a fresh process, above an idle one's.
double added_peak_kb(const char *job, const std::string &path)
{
    const long idle = peak_kb_of_child("none", path);
    const long busy = peak_kb_of_child(job, path);
    return idle < 0 || busy < 0 ? -1.0 : static_cast<double>(busy - idle);
}

const std::string &container(int which)
{
    const bench_files &f = files();
    return which == 0 ? f.plain10k : which == 1 ? f.plain100k : f.aes10k;
}

const int key_counts[] = {10000, 100000, 10000};

void run_bench(benchmark::State &state, long (*run)(const std::string &), const char *job)
{
    const int which = static_cast<int>(state.range(0));
    const std::string &path = container(which);
    // One untimed run first: the files were just written, and the first
    // reads would time the disk and the page cache instead.
    if (run(path) < 0) {
        state.SkipWithError("the container was refused");
        return;
    }
    for (auto _ : state) {
        const long r = run(path);
        if (r < 0) {
            state.SkipWithError("the container was refused");
            return;
        }
        benchmark::DoNotOptimize(r);
    }
    state.counters["keys"] = key_counts[which];
    state.counters["s_per_10k_keys"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * key_counts[which] / 10000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_kB"] = added_peak_kb(job, path);
}

void import_container(benchmark::State &state)
{
    // The encrypted container names its key file, which lies beside it.
    run_bench(state, import_all, "import");
}

void expat_bare_parse(benchmark::State &state)
{
    run_bench(state, expat_parse, "expat");
}

#define CONTAINERS ArgName("container")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)

BENCHMARK(import_container)->CONTAINERS;
BENCHMARK(expat_bare_parse)->CONTAINERS;

// One run each: a start tag that Expat is handed in small pieces costs time
// quadratic in its length.
void import_long_attribute(benchmark::State &state)
{
    const std::size_t mib = static_cast<std::size_t>(state.range(0));
    const std::string path = files().dir + "/long-id-" + std::to_string(mib) + ".pskcxml";
    write_long_id_container(path, mib << 20);
    for (auto _ : state) {
        const long r = import_all(path);
        if (r != 1) {
            state.SkipWithError("the container was refused");
            break;
        }
    }
    state.counters["peak_kB"] = added_peak_kb("import", path);
    std::remove(path.c_str());
}
BENCHMARK(import_long_attribute)
    ->ArgName("attribute_MiB")
    ->Arg(8)
    ->Arg(16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

#ifdef VARNOK_HAVE_LIBPSKC
void libpskc_parse_and_walk(benchmark::State &state)
{
    static const bool ready = pskc_global_init() == PSKC_OK;
    if (!ready) {
        state.SkipWithError("pskc_global_init failed");
        return;
    }
    run_bench(state, libpskc_walk, "libpskc");
}
BENCHMARK(libpskc_parse_and_walk)->CONTAINERS;
#endif

} // namespace
