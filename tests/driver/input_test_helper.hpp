#pragma once
// A scratch run directory with a flow.inp, the files opened as the driver
// opens them before the flow input is read.
#include <unistd.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/messages.hpp"
#include "common/run.hpp"
#include "driver/input.hpp"

namespace kxtest {

inline std::string scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/' ) c = '_';
    auto dir = std::filesystem::temp_directory_path() / ("kx_input_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline std::string pad(std::string s, std::size_t w) {
    s.resize(w, ' ');
    return s;
}

struct InputRun {
    std::string dir;
    std::unique_ptr<kx::Run> r;
    std::ostringstream screen;

    // `records` is the flow input without its title record.
    explicit InputRun(const std::vector<std::string>& records, const std::string& title = "test problem") {
        dir = scratch_dir();
        {
            std::ofstream f(dir + "/flow.inp");
            f << title << '\n';
            for (const auto& rec : records) f << rec << '\n';
        }
        r = std::make_unique<kx::Run>(dir);
        r->screen = &screen;
        auto& inp = r->files.get("flow.inp");
        inp.open_old();
        std::string t;
        inp.read(t);
        r->drv.title = t;
        r->out().open_new();
        for (const char* name : {"VERS", "MESH", "INCON", "GENER", "FIXPT", "SAVE", "LINEQ", "TABLE"}) {
            auto& f = r->files.get(name);
            f.open();
            f.rewind();
        }
        r->vers.attach(&r->files.get("VERS"));
        r->drv.dtdmn.msec = 94000000;
    }

    ~InputRun() {
        r.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void run() { kx::driver::input(*r); }

    // The message of the stop that reading ends with ("" when it ends normally).
    std::string stop_message() {
        try {
            run();
        } catch (const kx::RunStop& s) {
            return s.what();
        }
        return "";
    }

    const std::vector<std::string>& lines(const std::string& name) { return r->files.get(name).lines(); }
    kx::driver::Storage& d() { return r->drv; }
};

}  // namespace kxtest

namespace kxtest {

// Builds a fixed-column record: put(col, text) writes text from column col on.
struct Line {
    std::string s;
    Line& put(std::size_t col, const std::string& text) {
        if (s.size() < col - 1 + text.size()) s.resize(col - 1 + text.size(), ' ');
        s.replace(col - 1, text.size(), text);
        return *this;
    }
    operator std::string() const { return s; }
};

// Right-adjusts text in a field of width w.
inline std::string R(const std::string& text, std::size_t w) {
    return text.size() >= w ? text : std::string(w - text.size(), ' ') + text;
}

}  // namespace kxtest
