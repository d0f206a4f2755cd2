// Fuzz harness of a whole short flow run: the input as flow.inp, read,
// checked and loaded as the run driver does, then at most three time steps
// of at most eight Newton iterations (so that every input ends quickly). The
// CO2 table is the shipped one.
#include <filesystem>

#include "driver/banner.hpp"
#include "driver/input.hpp"
#include "driver/rfile.hpp"
#include "flow/cycit.hpp"
#include "fuzz_run.hpp"
#include "solvers/sinsub.hpp"

#ifndef KX_CO2TAB
#error "KX_CO2TAB must name the shipped CO2 table"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kxfuzz::start("flow.inp", data, size);
    std::error_code ec;
    std::filesystem::create_symlink(KX_CO2TAB, kxfuzz::run_dir() + "/CO2TAB", ec);
    kxfuzz::FuzzRun f;
    kxfuzz::guarded([&] {
        auto& r = f.r();
        auto& d = r.drv;
        auto& inp = r.files.get("flow.inp");
        inp.open_old();
        std::string title;
        if (!inp.read(title)) return;
        d.title = title;
        f.open_fixed();
        d.ff = '\f';
        kx::driver::input(r);
        kx::driver::check_dimensions(r);
        kx::driver::flop(r);
        if (d.v.skip != 0) return;
        kx::driver::rfile(r);
        if (d.v.skip != 0) return;
        if (d.plotting.nx * d.plotting.ny * d.plotting.nz == 0) {
            d.plotting.nx = d.nn.nel;
            d.plotting.ny = d.plotting.nz = 1;
        }
        kx::solvers::sinsub(r);
        d.dtdmn.mcyc = d.dtdmn.mcyc > 0 && d.dtdmn.mcyc < 3 ? d.dtdmn.mcyc : 3;
        if (d.svz.noite > 8) d.svz.noite = 8;
        d.dtdmn.msec = 20;
        kx::flow::cycit(r);
    });
    return 0;
}
