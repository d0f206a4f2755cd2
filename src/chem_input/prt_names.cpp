/*
 * Replaces the names chosen for output by their positions in the chemical system. get_prt_dat
 * pairs each selection list with its section of the shared name table, and getind normalises and
 * looks up the entries, writing names and indices straight back into the run's own arrays. The
 * chemical set-up must have filled the names and counts beforehand, since an unmatched name ends
 * the run.
 */
#include "chem_input/prt_names.hpp"

#include <string>

#include "chem_input/name_conv.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_input {

namespace {

// The normal form of a stored name, kept as 20 characters.
std::string normal20(const std::string& name) {
    std::string buf = fmt::A(name, 20);
    name_conv(buf);
    return buf.substr(0, 20);
}

// Table entries are only brought to 20 characters, not normalised, so they must already be in
// normal form to match. The result counts from 1, which leaves 0 free for "not found".
i64 find(i64 ntab, std::span<const std::string> table, const std::string& name) {
    for (i64 k = 0; k < ntab; ++k)
        if (fmt::A(table[static_cast<std::size_t>(k)], 20) == name) return k + 1;
    return 0;
}

void check_sizes(i64 ntab, i64 nlist, std::size_t table, std::size_t list, std::size_t index) {
    if (ntab < 0 || nlist < 0 || static_cast<std::size_t>(ntab) > table || static_cast<std::size_t>(nlist) > list ||
        static_cast<std::size_t>(nlist) > index)
        stop("getind: counts " + std::to_string(ntab) + " and " + std::to_string(nlist) +
             " exceed the table or the lists");
}

}  // namespace

void getind(Run& r, i64 ntab, i64 nlist, std::span<const std::string> table, std::span<std::string> list,
            std::span<i64> index) {
    check_sizes(ntab, nlist, table.size(), list.size(), index.size());
    for (i64 k = 0; k < nlist; ++k) {
        std::string& name = list[static_cast<std::size_t>(k)];
        // The reference puts the normal form back into the caller's list, so later users see it
        // too.
        name = normal20(name);
        const i64 idx = find(ntab, table, name);
        if (idx == 0) {
            RecordFile& log = r.files.get("runlog.out");
            if (!log.is_open()) {   // normally still open for appending from the chemical set-up
                log.open();
                std::string skip;
                // Reads past the records already in the log so that the report lands after them.
                while (log.read(skip)) {
                }
            }
            log.write("");
            log.write("     species to print, " + name);
            log.write("       is not part of the chemical system - stop");
            // For a blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so the
            // message shows empty quotes.
            stop("species to print '" + name.substr(0, name.find_last_not_of(' ') + 1) +
                 "' is not part of the chemical system");
        }
        index[static_cast<std::size_t>(k)] = idx;
    }
}

void get_prt_dat(Run& r) {
    auto& c = r.chin;
    const i64 npri = c.solute11(1);
    const i64 naqx = c.ichemcons(1);
    // part of `names` searched for each list (0-based start) and its entry count
    const i64 start[5] = {0, 540, 270, 625, 610};
    // Aqueous species run through the primaries and then the complexes, so with npri = 5 complex 2
    // is found at position 7.
    const i64 count[5] = {npri, c.ichemcons(3), npri + naqx, c.ichemcons(11), c.ichemcons(12)};
    const std::span<const std::string> names(c.names.data(), static_cast<std::size_t>(c.names.size()));
    for (int l = 0; l < 5; ++l) {
        const PrtList& L = PRT_LISTS[l];
        const i64 n = c.wricon(L.count_word);
        if (n <= 0 || fmt::A(c.wricon2(L.name0), 20) == std::string(20, ' ')) continue;
        // Has to precede the spans below, which trust n for their length.
        if (n > L.most) stop("get_prt_dat: " + std::to_string(n) + " names exceed the list");
        const auto part = names.subspan(static_cast<std::size_t>(start[l]));
        const std::span<std::string> list(c.wricon2.data() + (L.name0 - 1), static_cast<std::size_t>(n));
        const std::span<i64> index(c.wricon.data() + (L.slot0 - 1), static_cast<std::size_t>(n));
        // Positions are relative to the section: mineral 3 is word 543 of the names, element 2 of
        // the part, and gets index 3. The minimum stops the search at the end of the names.
        getind(r, std::min<i64>(count[l], static_cast<i64>(part.size())), n, part, list, index);
    }
}

}  // namespace kx::chem_input
