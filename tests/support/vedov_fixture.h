// A template engine with a fixed clock and a small set of data, shared by
// the template tests.
#ifndef VARNOK_TESTS_VEDOV_FIXTURE_H
#define VARNOK_TESTS_VEDOV_FIXTURE_H

#include "utlib/vedov.h"

#include <ctime>
#include <string>
#include <utility>
#include <vector>

using Messages = std::vector<std::pair<int, std::string>>;

// 2013-01-05 09:05:07 in local time, whatever the time zone.
inline std::time_t fixed_render_time()
{
    struct tm local {};
    local.tm_year = 2013 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    local.tm_isdst = -1;
    return mktime(&local);
}

inline Messages messages_of(const utlib::Vedov &v)
{
    return Messages(v.errors().begin(), v.errors().end());
}

// The table names, comma-separated.
inline std::string table_names(const utlib::Vedov &v)
{
    std::string names;
    const char *sep = "";
    for (const auto &entry : v.tables()) {
        names += sep + entry.first;
        sep = ",";
    }
    return names;
}

// The variables who, a, zero, dz, n7, ORDER; the table t (name, n) with three
// rows, u (v) with two, e (f) with none.
inline void fill_sample_data(utlib::Vedov &v)
{
    v.set_clock(fixed_render_time);
    v.set_var("who", "world");
    v.set_var("a", "1");
    v.set_var("zero", "0");
    v.set_var("dz", "00");
    v.set_var("n7", "007");
    v.set_var("ORDER", "asc");
    v.table("t", "name", "n", nullptr);
    v.set_row("t", "alpha", "1", nullptr);
    v.set_row("t", "beta", "2", nullptr);
    v.set_row("t", "gamma", "3", nullptr);
    v.table("u", "v", nullptr);
    v.set_row("u", "x", nullptr);
    v.set_row("u", "y", nullptr);
    v.table("e", "f", nullptr);
}

#endif
