// The flows of a large mesh's connections are formed in parallel; the assembled
// system must be the one the serial loop gives, bit for bit.
#include <gtest/gtest.h>

#include <omp.h>

#include "assembly_fixture.hpp"
#include "flow/multi.hpp"

namespace kx::test {
namespace {

// The system of a 14 x 14 x 12 mesh assembled on 1 and on 8 threads; the
// elements past `nela` are inactive (fixed states).
void serial_and_parallel_agree(i64 inactive_layers) {
    const i64 nx = 14, ny = 14, nz = 12, nel = nx * ny * nz;
    const i64 ncon = (nx - 1) * ny * nz + nx * (ny - 1) * nz + nx * ny * (nz - 1);
    const i64 nela = nel - inactive_layers * nx * ny;
    Mini m(nel, ncon, 0, 4, 6, nela);
    m.rock(1, 2600.0, 0.2, 1e-13, 2.5, 1000.0);
    m.linear_pcap(1, 1e4);
    auto id = [&](i64 i, i64 j, i64 k) { return 1 + i + nx * (j + ny * k); };
    for (i64 k = 0; k < nz; ++k)
        for (i64 j = 0; j < ny; ++j)
            for (i64 i = 0; i < nx; ++i) {
                const i64 n = id(i, j, k);
                const double f = static_cast<double>((n * 37) % 101) / 101.0;
                const bool gas = (n % 3) != 0;
                m.element(n, "E" + std::to_string(n % 10000), 1, 10.0, 0.2, 1e7 + 1e4 * f, 0.03,
                          gas ? 10.2 + 0.5 * f : 0.01 * f, 45.0 + 10.0 * f);
            }
    i64 c = 0;
    for (i64 k = 0; k < nz; ++k)
        for (i64 j = 0; j < ny; ++j)
            for (i64 i = 0; i < nx; ++i) {
                if (i + 1 < nx) m.connection(++c, id(i, j, k), id(i + 1, j, k), 1.0, 1.0, 4.0, 0.0, 1);
                if (j + 1 < ny) m.connection(++c, id(i, j, k), id(i, j + 1, k), 1.0, 1.0, 4.0, 0.0, 2);
                if (k + 1 < nz) m.connection(++c, id(i, j, k), id(i, j, k + 1), 1.0, 1.0, 4.0, -1.0, 3);
            }
    ASSERT_EQ(c, ncon);
    m.r().drv.cyc.gf = 9.81;
    m.start();
    auto& f = m.r().flw;
    kx::flow::multi(m.r());   // the first assembly is always serial
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    kx::flow::multi(m.r());
    const std::vector<double> l3(f.l3.data(), f.l3.data() + f.l3.size()), p4(f.p4.data(), f.p4.data() + f.p4.size());
    const std::vector<i64> l1(f.l1.data(), f.l1.data() + f.l1.size()), l2(f.l2.data(), f.l2.data() + f.l2.size());
    const i64 nz1 = m.r().drv.ammis.nz;
    omp_set_num_threads(8);
    kx::flow::multi(m.r());
    omp_set_num_threads(saved);
    ASSERT_EQ(m.r().drv.ammis.nz, nz1);
    for (i64 k = 1; k <= nz1; ++k) {
        ASSERT_EQ(f.l1(k), l1[static_cast<std::size_t>(k - 1)]) << k;
        ASSERT_EQ(f.l2(k), l2[static_cast<std::size_t>(k - 1)]) << k;
        ASSERT_EQ(f.l3(k), l3[static_cast<std::size_t>(k - 1)]) << k;
    }
    for (i64 k = 1; k <= nela * 4; ++k) ASSERT_EQ(f.p4(k), p4[static_cast<std::size_t>(k - 1)]) << k;
}

TEST(AssemblyParallel, ManyThreadsGiveTheSerialSystem) { serial_and_parallel_agree(0); }

TEST(AssemblyParallel, ManyThreadsGiveTheSerialSystemWithInactiveElements) {
    // the last layers fixed: their connections carry no off-diagonal blocks
    serial_and_parallel_agree(2);
}

}  // namespace
}  // namespace kx::test
