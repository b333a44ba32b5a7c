// Splitting and joining texts, and key-value lists.
#include "utlib/strings.h"

// Cuts text at separators and puts pieces together again. split_string moves start along s,
// keeping it at the first byte not yet consumed, and parse_key_values cuts its pairs with it in
// the default mode, which drops empty pieces. join_strings has one working form; the other turns a
// NULL separator into an empty one and calls it.
std::vector<std::string> split_string(const std::string &s, const std::string &sep, int max_count,
                                      bool keep_empty, bool any_of)
{
    std::vector<std::string> pieces;
    if (s.empty() || sep.empty())
        return pieces;
    const std::size_t sep_length = any_of ? 1 : sep.size();
    const auto find_sep = [&](std::size_t from) {
        return any_of ? s.find_first_of(sep, from) : s.find(sep, from);
    };
    const auto limit = static_cast<std::size_t>(max_count > 0 ? max_count : 0);
    std::size_t start = 0;
    for (std::size_t pos = find_sep(0); pos != std::string::npos; pos = find_sep(start)) {
        // Dropped empty pieces do not count towards the limit: ",a,b,c" with max_count 1 gives "a"
        // and "b,c".
        if (keep_empty || pos > start)
            pieces.push_back(s.substr(start, pos - start));
        start = pos + sep_length;
        if (limit != 0 && pieces.size() == limit)
            break;
    }
    if (keep_empty || start < s.size())
        pieces.push_back(s.substr(start));
    return pieces;
}

std::size_t join_strings(std::string &s, const std::vector<std::string> &items,
                         const std::string &sep)
{
    if (items.empty())
        return 0;
    // Built aside, so s may itself be one of items or sep.
    std::string text = items.front();
    for (std::size_t i = 1; i < items.size(); ++i)
        text.append(sep).append(items[i]);
    s.swap(text);
    return items.size();
}

std::size_t join_strings(std::string &s, const std::vector<std::string> &items, const char *sep)
{
    return join_strings(s, items, std::string(sep != nullptr ? sep : ""));
}

std::map<std::string, std::string>
parse_key_values(const std::string &s, const std::string &pair_sep, const std::string &kv_sep)
{
    std::map<std::string, std::string> values;
    if (pair_sep.empty() || kv_sep.empty())
        return values;
    for (const std::string &piece : split_string(s, pair_sep)) {
        // Only the first kv_sep cuts: "k=a=b" gives k the value "a=b". Without one, pos is npos
        // and the whole piece is the key.
        const std::size_t pos = piece.find(kv_sep);
        std::string key = piece.substr(0, pos);
        if (key.empty())
            continue;
        values[std::move(key)] =
            pos == std::string::npos ? std::string() : piece.substr(pos + kv_sep.size());
    }
    return values;
}
