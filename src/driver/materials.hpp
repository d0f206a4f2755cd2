#pragma once
// Material (rock type) storage blocks: up to 101 slots, indexed 1..101.
#include <array>
#include <string>

#include "common/array.hpp"

namespace kx::driver {

template <class T>
using Mat = std::array<T, 102>;   // slot m at index m; index 0 unused

struct Solid {
    i64 nm = 0;
    Mat<double> drok{}, por{};
    std::array<Mat<double>, 4> per{};   // per[d][m], d = 1..3
    Mat<double> cwet{}, spht{};
};

struct Soli {
    Mat<double> compr{}, expan{}, cdry{}, tortuosity{}, klinkenberg{};
};

struct Rpcap {
    Mat<i64> irp{};
    std::array<Mat<double>, 8> rp{};          // rp[k][m], k = 1..7
    Mat<i64> pcap_type{};
    std::array<Mat<double>, 8> pcap_params{}; // pcap_params[k][m]
    i64 def_irp = 5;
    std::array<double, 8> def_rp{};
    i64 def_pcap_type = 1;
    std::array<double, 8> def_pcap{0, 0, 0, 1.0, 0, 0, 0, 0};
};

struct Materials {
    Mat<std::string> soch;
    Solid solid;
    Soli soli;
    std::array<Mat<double>, 4> solii{};     // arrays 1..3
    Mat<double> torpar_exponent{}, torpar_phic{};
    Rpcap rpcap;
    std::array<Mat<double>, 4> thermcon{};  // conductivity-model record values 1..3
    Arr<double> thermcon_elem;              // per-element conductivity (sized by the time loop)
    Mat<i64> thermflag_cond{}, thermflag_cap{};
    std::array<Mat<double>, 5> coefcprk{};  // heat-capacity coefficients 1..4
    Arr<double> coefcprk_elem;              // per-element heat capacity, then 4 coefficients
    std::array<std::array<double, 11>, 102> soin{};  // soin[m][1..10]
    double ref_tc = 0.0;
    std::array<double, 6> critp{}, vpoil{}, hcapl{}, denoil{}, visoil{};
    std::array<double, 5> hcoil{};
    std::array<double, 105> adsorp{};
    Materials() { soch.fill(std::string(5, ' ')); }
};

}  // namespace kx::driver
