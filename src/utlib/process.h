// Small process-level helpers of a server program, in plain C style. The
// library itself calls none of them: they are for a server's own start-up
// and logging code.
#ifndef VARNOK_UTLIB_PROCESS_H
#define VARNOK_UTLIB_PROCESS_H

#include <cstddef>
#include <ctime>

// Clears 64 bytes of buf and writes t in local time as
// "YYYY-MM-DD hh:mm:ss"; 0, or -1 for a NULL buf or a failed conversion.
int format_local_time(std::time_t t, char *buf);

// Writes the server's three-line banner to standard error and ends the
// process with status 0.
[[noreturn]] void print_server_banner();

// malloc / calloc that end the process with status -1 instead of answering
// NULL.
void *xmalloc_or_exit(std::size_t size);
void *xcalloc_or_exit(std::size_t count, std::size_t size);

// Switches the process to the named user: its supplementary groups, then
// its group, then its user id. 0, or -1 at the first step that fails.
int drop_privileges(const char *user);

// Detaches the process from its terminal: fork, setsid and fork again (each
// parent ends with _exit (0)), chdir ("/") unless keep_dir, and standard
// input, output and error onto /dev/null unless keep_fds. 0 in the detached
// process, -1 when a step fails.
int daemonize(int keep_dir, int keep_fds);

#endif
