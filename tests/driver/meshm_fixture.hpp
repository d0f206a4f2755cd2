#pragma once
// Test support for the mesh generator: a run in a scratch directory with
// flow.inp, flow.out and MESH open, and an independent reader of the mesh-file
// layout (the loader's fixed columns) for checking what the generators wrote.
#include <unistd.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"
#include "driver/meshm.hpp"

namespace meshm_test {

using kx::i64;

// Relative precision of a value read back from an E10.4 field (four digits)
// and from an ES10.4 field (five digits).
inline constexpr double E4 = 5e-4;
inline constexpr double ES4 = 5e-5;

struct MeshRun {
    std::filesystem::path dir;
    kx::Run r;

    static std::filesystem::path scratch() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        auto d = std::filesystem::temp_directory_path() / ("kx_meshm_" + std::to_string(::getpid())) /
                 (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }

    MeshRun() : dir(scratch()), r(dir.string()) {
        r.out().open_new();
        r.files.get("MESH").open_new();
    }
    ~MeshRun() {
        r.files.flush_all_reporting();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::filesystem::remove(dir.parent_path(), ec);   // once empty
    }

    // Puts `lines` into flow.inp, positioned at its start, and runs the MESHM block.
    void input(const std::vector<std::string>& lines) {
        kx::RecordFile& f = r.files.get("flow.inp");
        f.open_new();
        for (const auto& l : lines) f.write(l);
        f.rewind();
    }
    void run(const std::vector<std::string>& lines) {
        input(lines);
        kx::driver::meshm(r);
    }
    // The message of the stop that running `lines` ends with ("" when none).
    std::string stop_message(const std::vector<std::string>& lines) {
        try {
            run(lines);
        } catch (const kx::RunStop& s) {
            return s.what();
        }
        return "";
    }
    const std::vector<std::string>& file(const std::string& name) { return r.files.get(name).lines(); }
    const std::vector<std::string>& listing() { return file("flow.out"); }
    bool listed(const std::string& line) {
        for (const auto& l : listing())
            if (l == line) return true;
        return false;
    }
};

struct Element {
    std::string name;
    std::string material;   // columns 16-20 as they stand
    double vol = 0, ahtx = 0, x = 0, y = 0, z = 0;
};

struct Connection {
    std::string n1, n2;
    i64 isot = 0;
    double d1 = 0, d2 = 0, area = 0, beta = 0;
};

struct Mesh {
    std::vector<Element> el;
    std::vector<Connection> cn;
    i64 nela = 0;   // elements before the first one of zero or negative volume
    const Element* find(const std::string& name) const {
        for (const auto& e : el)
            if (e.name == name) return &e;
        return nullptr;
    }
};

inline double real10(const std::string& rec, int col, i64 line) {
    const std::string f = kx::fmt::field(rec, col, 10);
    const auto v = kx::fmt::read_real(f, 4);
    EXPECT_TRUE(v.has_value()) << "line " << line << " columns " << col << "-" << col + 9 << ": '" << f << "'";
    return v.value_or(0.0);
}

// Reads a mesh file with the fixed columns of the loader: header, element
// records up to a blank name, header, connection records up to a blank
// first name or an index section.
inline Mesh parse(const std::vector<std::string>& lines) {
    Mesh m;
    std::size_t k = 0;
    auto next = [&]() -> const std::string& {
        static const std::string none;
        if (k >= lines.size()) {
            ADD_FAILURE() << "mesh file ends early at record " << k + 1;
            return none;
        }
        return lines[k++];
    };
    next();
    bool active = true;
    for (;;) {
        if (k >= lines.size()) return m;
        const std::string& rec = next();
        const i64 ln = static_cast<i64>(k);
        if (kx::fmt::field(rec, 1, 5) == "     ") break;
        Element e;
        e.name = kx::fmt::field(rec, 1, 5);
        e.material = kx::fmt::field(rec, 16, 5);
        e.vol = real10(rec, 21, ln);
        e.ahtx = real10(rec, 31, ln);
        e.x = real10(rec, 51, ln);
        e.y = real10(rec, 61, ln);
        e.z = real10(rec, 71, ln);
        if (e.vol <= 0.0) active = false;
        if (active) ++m.nela;
        m.el.push_back(e);
    }
    next();
    for (;;) {
        if (k >= lines.size()) {
            ADD_FAILURE() << "connection records do not end with a blank record";
            return m;
        }
        const std::string& rec = next();
        const i64 ln = static_cast<i64>(k);
        const std::string n1 = kx::fmt::field(rec, 1, 5);
        if (n1 == "     " || n1 == "+++  ") break;
        Connection c;
        c.n1 = n1;
        c.n2 = kx::fmt::field(rec, 6, 5);
        const auto iso = kx::fmt::read_int(kx::fmt::field(rec, 26, 5));
        EXPECT_TRUE(iso.has_value()) << "line " << ln;
        c.isot = iso.value_or(-1);
        c.d1 = real10(rec, 31, ln);
        c.d2 = real10(rec, 41, ln);
        c.area = real10(rec, 51, ln);
        c.beta = real10(rec, 61, ln);
        m.cn.push_back(c);
    }
    return m;
}

// Material number as the loader resolves it: columns 19-20 when 16-18 are blank.
inline i64 material_number(const Element& e) {
    if (e.material.substr(0, 3) != "   ") return -1;
    return kx::fmt::read_int(e.material.substr(3, 2)).value_or(-1);
}

inline std::string pad(std::string s, std::size_t w) {
    s.resize(w, ' ');
    return s;
}

// A fixed-column record from (column, text) pieces.
inline std::string rec(std::initializer_list<std::pair<int, std::string>> pieces) {
    std::string s;
    for (const auto& [col, text] : pieces) {
        if (s.size() < static_cast<std::size_t>(col - 1)) s.resize(static_cast<std::size_t>(col - 1), ' ');
        s.replace(static_cast<std::size_t>(col - 1), text.size(), text);
    }
    return s;
}

}  // namespace meshm_test
