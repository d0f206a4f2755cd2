// Connections without diffusion or printout take their flow states phase by
// phase; with the flow printout on they go state by state. Both must give the
// same system and leave the same per-connection words, bit for bit.
#include <gtest/gtest.h>

#include <omp.h>

#include <vector>

#include "assembly_fixture.hpp"
#include "flow/multi.hpp"

namespace kx::test {
namespace {

struct Assembled {
    std::vector<i64> l1, l2;
    std::vector<double> l3, p4, afactor, afactord, afactorr, porvel, solute1, compo, c8;
};

template <class T>
std::vector<T> words(const Arr<T>& a, i64 n) {
    std::vector<T> v;
    for (i64 k = 1; k <= n; ++k) v.push_back(a(k));
    return v;
}

Assembled assemble(Mini& m, i64 mop3) {
    auto& r = m.r();
    r.drv.svz.mop[3] = mop3;
    // words the assembly may leave as they are get a mark, so that both
    // paths must store (or skip) the same ones
    auto& fw = r.flw;
    for (auto* a : {&fw.afactor, &fw.afactord, &fw.afactorr, &fw.porvel, &fw.solute1, &fw.compo})
        for (i64 k = 1; k <= a->size(); ++k) (*a)(k) = 0.5;
    flow::multi(r);
    const auto& f = r.flw;
    const i64 nz = r.drv.ammis.nz, ncon = r.drv.nn.ncon, nph = r.drv.nn.nph;
    return {words(f.l1, nz),           words(f.l2, nz),           words(f.l3, nz),
            words(f.p4, r.drv.bc * r.drv.nn.neq), words(f.afactor, ncon), words(f.afactord, ncon),
            words(f.afactorr, r.drv.nn.nel),      words(f.porvel, ncon * nph), words(f.solute1, ncon * nph),
            words(f.compo, ncon * nph),           words(f.c8, ncon)};
}

// A 5 x 4 x 3 mesh of brine and two-phase elements, some with solid salt, the
// top layer fixed, and connections of every kind the area factors know: ISOT
// 1 to 3, the saturation (-1) and relative-permeability (-4) area factors, the
// saturation-dependent element factors of -11, a radiative one and one of zero
// permeability.
class AssemblyPaths : public ::testing::TestWithParam<i64> {};

TEST_P(AssemblyPaths, PhaseByPhaseGivesTheStateByStateSystem) {
    const i64 neq = GetParam();
    const i64 nx = 5, ny = 4, nz = 3, nel = nx * ny * nz;
    const i64 ncon = (nx - 1) * ny * nz + nx * (ny - 1) * nz + nx * ny * (nz - 1);
    Mini m(nel, ncon, 0, neq, 6, nel - nx * ny);
    m.rock(1, 2600.0, 0.2, 1e-13, 2.5, 1000.0);
    m.linear_pcap(1, 1e4);
    auto id = [&](i64 i, i64 j, i64 k) { return 1 + i + nx * (j + ny * k); };
    for (i64 n = 1; n <= nel; ++n) {
        const double f = static_cast<double>((n * 37) % 101) / 101.0;
        const bool gas = n % 3 != 0;
        const double salt = n % 7 == 0 ? 10.02 : 0.03;   // solid salt in every seventh element
        m.element(n, "E" + std::to_string(n), 1, 10.0, 0.2, 1e7 + 1e4 * f, salt, gas ? 10.2 + 0.5 * f : 0.01 * f,
                  45.0 + 10.0 * f);
    }
    i64 c = 0;
    const i64 kinds[] = {1, -1, -4, -11, 1, 2};
    for (i64 k = 0; k < nz; ++k)
        for (i64 j = 0; j < ny; ++j)
            for (i64 i = 0; i < nx; ++i) {
                const i64 n = id(i, j, k);
                if (i + 1 < nx) m.connection(++c, n, id(i + 1, j, k), 1.0, 1.0, 4.0, 0.0, kinds[n % 6]);
                if (j + 1 < ny) m.connection(++c, n, id(i, j + 1, k), 1.0, 1.0, 4.0, 0.0, n % 5 == 0 ? 10 : 2);
                if (k + 1 < nz) m.connection(++c, n, id(i, j, k + 1), 1.0, 1.0, 4.0, -1.0, 3, n % 4 == 0 ? 0.5 : 0.0);
            }
    ASSERT_EQ(c, ncon);
    m.r().drv.cyc.gf = 9.81;
    m.start();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    flow::multi(m.r());
    const Assembled plain = assemble(m, 0);
    const Assembled printed = assemble(m, 6);
    omp_set_num_threads(saved);
    EXPECT_EQ(plain.l1, printed.l1);
    EXPECT_EQ(plain.l2, printed.l2);
    // compared as numbers: the zero-flow entries must match in sign as well
    auto same = [](const std::vector<double>& a, const std::vector<double>& b, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (std::size_t k = 0; k < a.size(); ++k)
            ASSERT_TRUE(a[k] == b[k] && std::signbit(a[k]) == std::signbit(b[k]))
                << what << " word " << k + 1 << ": " << a[k] << " against " << b[k];
    };
    same(plain.l3, printed.l3, "Jacobian");
    same(plain.p4, printed.p4, "residual");
    same(plain.afactor, printed.afactor, "afactor");
    same(plain.afactord, printed.afactord, "afactord");
    same(plain.afactorr, printed.afactorr, "afactorr");
    same(plain.porvel, printed.porvel, "porvel");
    same(plain.solute1, printed.solute1, "solute1");
    same(plain.compo, printed.compo, "compo");
    same(plain.c8, printed.c8, "heat flow");
    // the mesh exercises both: gas flowing through some connections, immobile at others
    i64 flowing = 0, still = 0;
    for (std::size_t k = 0; k < plain.compo.size(); k += 3) (plain.compo[k] != 0.0 ? flowing : still) += 1;
    EXPECT_GT(flowing, 0);
    EXPECT_GT(still, 0);
}

INSTANTIATE_TEST_SUITE_P(HeatAndIsothermal, AssemblyPaths, ::testing::Values(4, 3));

}  // namespace
}  // namespace kx::test
